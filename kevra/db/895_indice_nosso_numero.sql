-- Titles by their bank number compared as a number (the digits of NUMERO_TITULO_BANCO,
-- leading zeros not counting), as a return's matching asks for a line without a title key:
-- without this index every such line reads the whole title table. The expression is the one
-- the matching's statement writes, character for character; built-in functions only, so
-- the index does not depend on how a host declares its own routines. Run again, it changes
-- nothing; a host database made before takes it by running this file once.
CREATE INDEX IF NOT EXISTS titulo_receber_nosso_numero
    ON kevra_fin.titulo_receber ((CAST(NULLIF(regexp_replace(numero_titulo_banco, '[^0-9]', '', 'g'), '') AS numeric)));
