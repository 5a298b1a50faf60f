-- What the processing of a return reads besides the tables of 600_-620_: how the company
-- treats a surcharge, the settlement types, the factoring companies and the settlement
-- type of a title discounted with one, and the account's choice of the settlement date.

-- ---------------------------------------------------------------- company parameters
-- TIPO_ACRESCIMO_COBRANCA: 'N' a surcharge on a title paid on time is not accepted, 'T' no
-- surcharge is accepted; the row is then not settled. TIPO_BAIXA_DESCONTO_DUPLICATA: the
-- settlement type of a discounted title when its factoring company has none of its own.
-- ID_PARAMETRO names the company's parameters row (its company code).
ALTER TABLE kevra_fin.parametros
    ADD COLUMN IF NOT EXISTS tipo_acrescimo_cobranca        varchar(1),
    ADD COLUMN IF NOT EXISTS tipo_baixa_desconto_duplicata  numeric(4,0),
    ADD COLUMN IF NOT EXISTS id_parametro                   numeric(10,0) GENERATED ALWAYS AS (codigo_empresa) STORED;

-- RETORNO_DATA_BAIXA_TITULO: 'C' settles a title on the line's credit date, anything else
-- on its movement date.
ALTER TABLE kevra_fin.conta_corrente
    ALTER COLUMN retorno_data_baixa_titulo TYPE varchar(1) USING retorno_data_baixa_titulo::text;

-- ---------------------------------------------------------------- settlement types
-- TIPO 'N': a settlement of this type is an invoice receipt (RECEBIMENTO_FATURA).
CREATE TABLE IF NOT EXISTS kevra_fin.tipo_baixa (
    codigo_tipo_baixa  numeric(4,0) PRIMARY KEY,
    descricao          varchar(60) NOT NULL,
    tipo               varchar(1)
);

-- ---------------------------------------------------------------- factoring companies
CREATE TABLE IF NOT EXISTS kevra_fin.factoring (
    codigo_factoring  numeric(10,0) PRIMARY KEY,
    razao_social      varchar(100) NOT NULL
);

-- The settlement type of the titles a company discounted with a factoring company.
CREATE TABLE IF NOT EXISTS kevra_fin.desconto_duplicata_factoring (
    id_desconto_duplicata_factoring  numeric(10,0) PRIMARY KEY,
    id_parametro                     numeric(10,0) NOT NULL,
    codigo_factoring                 numeric(10,0) NOT NULL REFERENCES kevra_fin.factoring,
    tipo_baixa                       numeric(4,0)
);
CREATE INDEX IF NOT EXISTS desconto_duplicata_factoring_parametro
    ON kevra_fin.desconto_duplicata_factoring (id_parametro, codigo_factoring);
