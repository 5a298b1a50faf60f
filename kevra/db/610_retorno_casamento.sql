-- What the matching of return lines to titles and accounts reads besides the remittance
-- tables of 100_ and the title receipts of 620_: the bank histories, the company parameters
-- that complete a return row, and the host's table function that names the settlement
-- account, history and settlement type of an account, a title and a bank portfolio
-- (PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO), with the table it reads.

-- ---------------------------------------------------------------- bank histories
-- KEVRA_FIN.HISTORICO_BANCARIO: the histories of bank movements; CODIGO_ESPECIE_MOVIMENTO is
-- the movement species a movement of that history takes.
CREATE TABLE IF NOT EXISTS kevra_fin.historico_bancario (
    codigo_historico          numeric(6,0) PRIMARY KEY,
    descricao                 varchar(60) NOT NULL,
    codigo_especie_movimento  varchar(5)
);

-- ---------------------------------------------------------------- company parameters
-- What a settlement by return takes from the parameters of the title's local company:
-- the bank history and settlement type (unless the account's return configuration names
-- its own), the surcharge and discount accounts, and how a discount is handled ('I': by a
-- rebate instruction, INSTRUCAO_ABATIMENTO_COBRANCA; 'N': not accepted).
ALTER TABLE kevra_fin.parametros
    ADD COLUMN IF NOT EXISTS rec_historico                  numeric(6,0) REFERENCES kevra_fin.historico_bancario,
    ADD COLUMN IF NOT EXISTS rec_tipo_baixa                 numeric(4,0),
    ADD COLUMN IF NOT EXISTS rec_acrescimo1                 numeric(10,0),
    ADD COLUMN IF NOT EXISTS rec_desconto1                  numeric(10,0),
    ADD COLUMN IF NOT EXISTS tipo_desconto_cobranca         varchar(1),
    ADD COLUMN IF NOT EXISTS instrucao_abatimento_cobranca  numeric(4,0);

-- ---------------------------------------------------------------- return configuration
-- How the returns of an account settle: per portfolio of the title's collection species
-- and per bank portfolio of the line (NULL: any), the account credited instead of the
-- line's own, and the history and settlement type of the settlement.
CREATE TABLE IF NOT EXISTS kevra_fin.conta_corrente_retorno (
    id_conta_corrente_retorno    numeric(10,0) PRIMARY KEY,
    sequencial_conta_corrente    numeric(10,0) NOT NULL REFERENCES kevra_fin.conta_corrente,
    codigo_carteira              numeric(5,0) REFERENCES kevra_fin.carteira,
    carteira_banco               numeric(5,0),
    sequencial_conta_liquidacao  numeric(10,0) REFERENCES kevra_fin.conta_corrente,
    codigo_historico             numeric(6,0) REFERENCES kevra_fin.historico_bancario,
    codigo_tipo_baixa            numeric(4,0)
);
CREATE INDEX IF NOT EXISTS conta_corrente_retorno_conta ON kevra_fin.conta_corrente_retorno (sequencial_conta_corrente);

-- PKG_CONTA_CORRENTE.PPL_CONTA_CORRENTE_RETORNO: one row for an existing account, none for a
-- key without one. CODIGO_CARTEIRA is the portfolio of the title's collection species (NULL
-- without title or species); the other columns come from the account's return
-- configuration that fits that portfolio and the bank portfolio (0 or NULL: none given),
-- the most specific first (the title's portfolio weighs more than the bank's), then the
-- lowest key; all NULL when none fits. CODIGO_ESPECIE_MOVIMENTO is that of the configured history.
CREATE OR REPLACE FUNCTION pkg_conta_corrente.ppl_conta_corrente_retorno(p_conta numeric, p_titulo numeric,
                                                                         p_carteira_banco numeric)
RETURNS TABLE (sequencial_conta_liquidacao numeric, codigo_historico numeric, codigo_especie_movimento varchar,
               codigo_tipo_baixa numeric, codigo_carteira numeric)
LANGUAGE sql STABLE PARALLEL SAFE AS $$
    SELECT r.sequencial_conta_liquidacao, r.codigo_historico, h.codigo_especie_movimento, r.codigo_tipo_baixa,
           k.codigo_carteira
      FROM kevra_fin.conta_corrente c
      LEFT JOIN LATERAL (SELECT e.codigo_carteira
                           FROM kevra_fin.titulo_receber t
                           JOIN kevra_fin.especie_cobranca e ON e.id_especie_cobranca = t.id_especie_cobranca
                          WHERE t.sequencial_titulo_receber = p_titulo) k ON true
      LEFT JOIN LATERAL (SELECT cr.sequencial_conta_liquidacao, cr.codigo_historico, cr.codigo_tipo_baixa
                           FROM kevra_fin.conta_corrente_retorno cr
                          WHERE cr.sequencial_conta_corrente = c.sequencial_conta_corrente
                            AND (cr.codigo_carteira IS NULL OR cr.codigo_carteira = k.codigo_carteira)
                            AND (cr.carteira_banco IS NULL OR cr.carteira_banco = NULLIF(p_carteira_banco, 0))
                          ORDER BY cr.codigo_carteira IS NULL, cr.carteira_banco IS NULL, cr.id_conta_corrente_retorno
                          LIMIT 1) r ON true
      LEFT JOIN kevra_fin.historico_bancario h ON h.codigo_historico = r.codigo_historico
     WHERE c.sequencial_conta_corrente = p_conta
$$;
