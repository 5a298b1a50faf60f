-- Migration 001: the ledger of posted bank payments, kevra_fin.pagamento_lancado
-- (kevra/db/660_pagamento_lancado.sql), for a host database made before it existed.
--
-- Run once, as the owner of the host's objects, before the module of this version is
-- used (psql -v ON_ERROR_STOP=1 -f 001_pagamento_lancado.sql), then 002. Running it again
-- changes nothing: the table is made only when it is missing, and a payment or a return
-- row already in it is not taken again.
--
-- It also takes into the ledger the payments that returns processed before it posted, so
-- that the same payment imported again is refused from the first day as it was before:
-- every row of a processed return, not excluded, that settles (EXECUTA_MOV_BANCARIO 1)
-- and that the return's log items say was posted (an item of the row's title with
-- LIQUIDADO 1 or a partial settlement). Those rows carry no receipt (the old rows do not
-- say which one). A payment posted twice before the ledger is taken once, from the first
-- return that posted it.
BEGIN;

CREATE TABLE IF NOT EXISTS kevra_fin.pagamento_lancado (
    codigo_banco                   numeric(5,0) NOT NULL,
    sequencial_conta_corrente      numeric(10,0) NOT NULL,
    numero_pagamento               varchar(80) NOT NULL,
    codigo_ocorrencia              numeric(3,0) NOT NULL,
    data_ocorrencia                timestamp(0) NOT NULL,
    valor                          numeric(15,2) NOT NULL,
    nosso_numero                   varchar(30),
    sequencial_titulo_receber      numeric(10,0),
    sequencial_retorno             numeric(10,0) NOT NULL,
    id_arquivo_retorno             numeric(10,0),
    linha                          numeric(6,0),
    sequencial_movimento_bancario  numeric(10,0),
    id_recebimento_titulo          numeric(10,0),
    sequencial_recebimento_fatura  numeric(10,0),
    data_lancamento                timestamp(0) NOT NULL DEFAULT clock_timestamp(),
    usuario                        varchar(30) DEFAULT session_user,
    CONSTRAINT pagamento_lancado_identidade PRIMARY KEY (codigo_banco, sequencial_conta_corrente, numero_pagamento,
                                                         codigo_ocorrencia, data_ocorrencia, valor)
);
CREATE INDEX IF NOT EXISTS pagamento_lancado_retorno ON kevra_fin.pagamento_lancado (sequencial_retorno, linha);

-- The module reads the ledger and adds to it; it never changes or removes a row.
GRANT SELECT, INSERT ON kevra_fin.pagamento_lancado TO kevra_user;
REVOKE UPDATE, DELETE, TRUNCATE ON kevra_fin.pagamento_lancado FROM kevra_user;

-- The payments posted before the ledger, identified as the processing identifies them
-- (retorno/bloco_liquidacao.cpp, kIdentidadePagamento).
INSERT INTO kevra_fin.pagamento_lancado
       (codigo_banco, sequencial_conta_corrente, numero_pagamento, codigo_ocorrencia, data_ocorrencia, valor,
        nosso_numero, sequencial_titulo_receber, sequencial_retorno, id_arquivo_retorno, linha, usuario)
SELECT i.codigo_banco, i.sequencial_conta_corrente, i.numero_pagamento, i.codigo_ocorrencia, i.data_ocorrencia, i.valor,
       i.nosso_numero, i.sequencial_titulo_receber, i.sequencial_retorno, i.id_arquivo_retorno, i.linha, 'migracao 001'
  FROM (SELECT r.codigo_banco,
               COALESCE(NULLIF(a.sequencial_conta_original, 0), NULLIF(a.sequencial_conta_corrente, 0), 0) AS sequencial_conta_corrente,
               CASE WHEN ltrim(regexp_replace(upper(COALESCE(a.nosso_numero, '')), '[^0-9A-Z]', '', 'g'), '0') <> ''
                    THEN 'N' || ltrim(regexp_replace(upper(a.nosso_numero), '[^0-9A-Z]', '', 'g'), '0')
                    ELSE 'T' || CAST(COALESCE(a.sequencial_titulo_receber, 0) AS bigint) || '/'
                         || regexp_replace(COALESCE(a.seu_numero, ''), '\s', '', 'g')
               END AS numero_pagamento,
               COALESCE(a.codigo_ocorrencia, 0) AS codigo_ocorrencia,
               date_trunc('day', COALESCE(a.data_movimento, a.data_credito, a.data_operacao,
                                          TIMESTAMP '1900-01-01 00:00:00')) AS data_ocorrencia,
               round(COALESCE(a.valor_pago, 0), 2) AS valor,
               a.nosso_numero, a.sequencial_titulo_receber, a.sequencial_retorno, a.id_arquivo_retorno, a.linha
          FROM kevra_fin.arquivo_retorno a
          JOIN kevra_fin.retorno r ON r.sequencial_retorno = a.sequencial_retorno
         WHERE a.executa_mov_bancario = 1
           AND COALESCE(a.excluido, 0) = 0
           AND (r.situacao_plugboleto = 'Processado'
                OR EXISTS (SELECT 1 FROM kevra_fin.log_retorno l
                            WHERE l.sequencial_retorno = a.sequencial_retorno AND l.processado = 1))
           AND EXISTS (SELECT 1 FROM kevra_fin.log_retorno l
                         JOIN kevra_fin.log_retorno_item it ON it.id_log_retorno = l.id_log_retorno
                        WHERE l.sequencial_retorno = a.sequencial_retorno
                          AND it.sequencial_titulo_receber = a.sequencial_titulo_receber
                          AND (it.liquidado = 1 OR it.motivo = 'Liquidação Parcial'))) i
  -- A return row the ledger holds already, under any identity (a later migration may have
  -- brought it to another), is not taken again.
 WHERE NOT EXISTS (SELECT 1 FROM kevra_fin.pagamento_lancado p
                    WHERE p.sequencial_retorno = i.sequencial_retorno AND p.id_arquivo_retorno = i.id_arquivo_retorno)
 ORDER BY i.sequencial_retorno, i.linha, i.id_arquivo_retorno
    ON CONFLICT DO NOTHING;

COMMIT;
