-- Migration 002: the rows of the ledger of posted payments (kevra_fin.pagamento_lancado)
-- brought to the payment's identity of this version (kevra/db/660_pagamento_lancado.sql).
--
-- Run once, as the owner of the host's objects, after 001 and before the module of this
-- version is used (psql -v ON_ERROR_STOP=1 -f 002_identidade_pagamento.sql). Running it
-- again changes nothing: a row already in the identity of this version is left as it is.
--
-- What changes:
--   - 'N' rows: the bank's number as the bank defines it, whatever layout of the bank the
--     line came in (layouts/numero_banco.cpp, NumeroCanonico): Bradesco's and Itaú's CNAB
--     240 fields, stored whole by earlier readers, lose the portfolio, the zeros and the
--     check digit the layout adds (Bradesco: texts longer than 11 letters and digits; Itaú:
--     longer than 8); Santander's numbers lose their check digit (and the generic CNAB 240
--     field, longer than 13, keeps only its first 13: the number and its digit). Other
--     banks' numbers stay their letters and digits without leading zeros, as they were.
--   - 'T' rows (a line without a bank number, keyed by its title and control field): the
--     control field alone, marked 'C'; the title is no part of a payment's identity.
-- A payment that an earlier version posted twice under two identities (one payment read
-- through two layouts of its bank) keeps its first row under the identity of this version;
-- the later rows stay, for the receipts they made, marked as second postings of it
-- ('#' and their return and line after the identity).
BEGIN;

WITH novas AS (
    SELECT p.ctid AS linha_fisica, p.codigo_banco, p.sequencial_conta_corrente, p.codigo_ocorrencia, p.data_ocorrencia, p.valor,
           p.numero_pagamento AS antiga,
           CASE
               WHEN p.numero_pagamento LIKE 'T%' THEN
                   'C' || substr(p.numero_pagamento, strpos(p.numero_pagamento, '/') + 1)
               WHEN p.numero_pagamento LIKE 'N%' AND n.numero <> '' THEN 'N' || n.numero
               ELSE p.numero_pagamento
           END AS nova,
           p.data_lancamento, p.sequencial_retorno, p.linha
      FROM kevra_fin.pagamento_lancado p
     CROSS JOIN LATERAL (
           SELECT regexp_replace(upper(COALESCE(p.nosso_numero, '')), '[^0-9A-Z]', '', 'g') AS t) a
     CROSS JOIN LATERAL (
           SELECT ltrim(CASE
                            WHEN p.codigo_banco = 237 AND length(a.t) > 11 THEN
                                right(regexp_replace(left(a.t, length(a.t) - 1), '[A-Z]', '', 'g'), 11)
                            WHEN p.codigo_banco = 341 AND length(a.t) > 8 THEN
                                right(regexp_replace(left(a.t, length(a.t) - 1), '[A-Z]', '', 'g'), 8)
                            WHEN p.codigo_banco = 33 AND length(a.t) > 13 THEN
                                regexp_replace(left(a.t, 12), '[A-Z]', '', 'g')
                            WHEN p.codigo_banco = 33 AND length(a.t) > 0 THEN
                                regexp_replace(left(a.t, length(a.t) - 1), '[A-Z]', '', 'g')
                            ELSE a.t
                        END, '0') AS numero) n
     WHERE strpos(p.numero_pagamento, '#') = 0
),
-- Rows whose identity changes, and of each new identity the row that keeps it: a row that
-- holds it already, else the first posted.
mudam AS (
    SELECT v.*,
           EXISTS (SELECT 1 FROM kevra_fin.pagamento_lancado o
                    WHERE o.codigo_banco = v.codigo_banco AND o.sequencial_conta_corrente = v.sequencial_conta_corrente
                      AND o.numero_pagamento = v.nova AND o.codigo_ocorrencia = v.codigo_ocorrencia
                      AND o.data_ocorrencia = v.data_ocorrencia AND o.valor = v.valor) AS ja_tem,
           row_number() OVER (PARTITION BY v.codigo_banco, v.sequencial_conta_corrente, v.nova, v.codigo_ocorrencia,
                                           v.data_ocorrencia, v.valor
                              ORDER BY v.data_lancamento, v.sequencial_retorno, v.linha, v.antiga) AS ordem
      FROM novas v
     WHERE v.nova <> v.antiga
)
UPDATE kevra_fin.pagamento_lancado p
   SET numero_pagamento = CASE WHEN m.ja_tem OR m.ordem > 1
                               THEN left(m.nova, 60) || '#' || m.sequencial_retorno || '/' || COALESCE(m.linha, 0)
                               ELSE m.nova END
  FROM mudam m
 WHERE p.ctid = m.linha_fisica;

COMMIT;
