-- Titles by the other numbers a return line may name them by, so that a line asking for
-- one reads the titles that have it and not the whole title table. The expressions are
-- those the matching's statements write, character for character, with built-in
-- functions only. Run again, it changes nothing; a host database made before takes them
-- by running this file once.

-- The factoring company's identifier, when it holds digits alone, as a number.
CREATE INDEX IF NOT EXISTS titulo_receber_identificador_banco
    ON kevra_fin.titulo_receber ((CASE WHEN trim(identificador_titulo_banco) ~ '^[0-9]+$'
                                       THEN CAST(trim(identificador_titulo_banco) AS numeric) END));

-- The stored bank number as the bank prints it, for a portfolio whose boleto the bank prints.
CREATE INDEX IF NOT EXISTS titulo_receber_numero_banco_texto
    ON kevra_fin.titulo_receber ((trim(numero_titulo_banco)));

-- A bank's open titles: the number the company's remittance computes for a boleto it prints
-- is the host's to compute, so a line is compared with those of the titles still open only.
CREATE INDEX IF NOT EXISTS titulo_receber_abertos_banco
    ON kevra_fin.titulo_receber (codigo_banco) WHERE data_baixa IS NULL;
