-- Migration 003: Sicoob's payments in the ledger of posted payments
-- (kevra_fin.pagamento_lancado) brought to the one identity of this version.
--
-- Run once, as the owner of the host's objects, after 002 and before the module of this
-- version is used (psql -v ON_ERROR_STOP=1 -f 003_identidade_sicoob.sql). Running it again
-- changes nothing: a row already in the identity of this version is left as it is.
--
-- What changes: 'N' rows of Sicoob (bank 756) whose number came from its CNAB 240 return,
-- stored whole by earlier readers (38-57: the number and its check digit, then the parcel,
-- the modality and the form type; more than 11 letters and digits), get the number as the
-- bank's CNAB 400 return gives it (63-73, the number without its check digit), as
-- layouts/numero_banco.cpp (NumeroCanonico) now gives it for both layouts: the first 10
-- letters and digits less the last, digits only, without leading zeros.
-- A payment that an earlier version posted twice under two identities (once from each
-- layout) keeps its first row under the identity of this version; the later rows stay, for
-- the receipts they made, marked as second postings of it ('#' and their return and line
-- after the identity).
BEGIN;

WITH novas AS (
    SELECT p.ctid AS linha_fisica, p.codigo_banco, p.sequencial_conta_corrente, p.codigo_ocorrencia, p.data_ocorrencia, p.valor,
           p.numero_pagamento AS antiga,
           'N' || n.numero AS nova,
           p.data_lancamento, p.sequencial_retorno, p.linha
      FROM kevra_fin.pagamento_lancado p
     CROSS JOIN LATERAL (
           SELECT regexp_replace(upper(COALESCE(p.nosso_numero, '')), '[^0-9A-Z]', '', 'g') AS t) a
     CROSS JOIN LATERAL (
           SELECT ltrim(regexp_replace(left(a.t, 9), '[A-Z]', '', 'g'), '0') AS numero) n
     WHERE p.codigo_banco = 756 AND p.numero_pagamento LIKE 'N%' AND strpos(p.numero_pagamento, '#') = 0
       AND length(a.t) > 11 AND n.numero <> ''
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
