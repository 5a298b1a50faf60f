-- What the settlement of a return row writes: the title's return columns, the returned
-- instructions, invoice receipts, bank movements with their title receipts and the
-- relation of a rebate instruction to its receipt; and the host's switch of the title
-- table's due-date validation.

-- ---------------------------------------------------------------- title and instructions
ALTER TABLE kevra_fin.titulo_receber
    ADD COLUMN IF NOT EXISTS carteira_retorno_banco       numeric(5,0),
    ADD COLUMN IF NOT EXISTS retornado_carteira_cobranca  numeric(1,0),
    ADD COLUMN IF NOT EXISTS usuario_retorno_carteira     varchar(30),
    ADD COLUMN IF NOT EXISTS data_retorno_carteira        timestamp(0);

ALTER TABLE kevra_fin.instrucao_titulo
    ADD COLUMN IF NOT EXISTS sequencial_retorno  numeric(10,0),
    ADD COLUMN IF NOT EXISTS observacao          varchar(1024);

-- The return rows (the return windows define the whole table; this keeps the file
-- loadable on its own).
CREATE TABLE IF NOT EXISTS kevra_fin.arquivo_retorno (
    id_arquivo_retorno         numeric(10,0) PRIMARY KEY,
    sequencial_retorno         numeric(10,0),
    sequencial_titulo_receber  numeric(10,0),
    situacao                   varchar(1)
);

-- ---------------------------------------------------------------- receipts
CREATE TABLE kevra_fin.recebimento_fatura (
    sequencial_recebimento_fatura  numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber      numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber,
    codigo_tipo_baixa              numeric(4,0),
    data                           timestamp(0),
    data_base                      timestamp(0),
    valor_bruto                    numeric(15,2),
    valor_liquido                  numeric(15,2),
    acrescimo1                     numeric(15,2),
    acrescimo2                     numeric(15,2),
    desconto1                      numeric(15,2),
    desconto2                      numeric(15,2),
    conta_acrescimo1               numeric(10,0),
    conta_acrescimo2               numeric(10,0),
    conta_desconto1                numeric(10,0),
    conta_desconto2                numeric(10,0)
);
CREATE SEQUENCE kevra_fin.sq_recebimento_fatura START 1000;

CREATE TABLE kevra_fin.movimento_bancario (
    sequencial_movimento_bancario  numeric(10,0) PRIMARY KEY,
    origem                         varchar(1),
    codigo_historico               numeric(6,0),
    valor                          numeric(15,2),
    sequencial_conta_corrente      numeric(10,0),
    data                           timestamp(0),
    documento                      varchar(30),
    codigo_especie_movimento       varchar(5),
    codigo_empresa                 numeric(8,0)
);
CREATE SEQUENCE kevra_fin.sq_movimento_bancario START 1000;

CREATE TABLE IF NOT EXISTS kevra_fin.recebimento_titulo (
    id_recebimento_titulo      numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber  numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber
);
ALTER TABLE kevra_fin.recebimento_titulo
    ADD COLUMN IF NOT EXISTS sequencial_movimento_bancario  numeric(10,0),
    ADD COLUMN IF NOT EXISTS codigo_tipo_baixa              numeric(4,0),
    ADD COLUMN IF NOT EXISTS data                           timestamp(0),
    ADD COLUMN IF NOT EXISTS valor_bruto                    numeric(15,2),
    ADD COLUMN IF NOT EXISTS valor_liquido                  numeric(15,2),
    ADD COLUMN IF NOT EXISTS acrescimo1                     numeric(15,2),
    ADD COLUMN IF NOT EXISTS conta_acrescimo1               numeric(10,0),
    ADD COLUMN IF NOT EXISTS desconto1                      numeric(15,2),
    ADD COLUMN IF NOT EXISTS conta_desconto1                numeric(10,0),
    ADD COLUMN IF NOT EXISTS usuario                        varchar(30);
CREATE SEQUENCE IF NOT EXISTS kevra_fin.sq_receb_titulo START 1000;

CREATE TABLE kevra_fin.relac_abatimento_cobranca (
    id_relac_abatimento_cobranca  numeric(10,0) PRIMARY KEY,
    sequencial_instrucao_receber  numeric(10,0) NOT NULL REFERENCES kevra_fin.instrucao_titulo,
    id_recebimento_titulo         numeric(10,0) NOT NULL REFERENCES kevra_fin.recebimento_titulo
);
CREATE SEQUENCE kevra_fin.sq_relac_abatimento_cobranca START 1000;

-- A receipt settles the principal it carries (VALOR_BRUTO): the title's VALOR_RECEBIDO
-- grows by it, and the title is written off on the receipt's date once nothing is open.
CREATE FUNCTION kevra_fin.recebimento_baixa_titulo() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE kevra_fin.titulo_receber
       SET valor_recebido = COALESCE(valor_recebido, 0) + COALESCE(NEW.valor_bruto, 0)
     WHERE sequencial_titulo_receber = NEW.sequencial_titulo_receber;
    UPDATE kevra_fin.titulo_receber
       SET data_baixa = COALESCE(NEW.data, date_trunc('day', clock_timestamp()))
     WHERE sequencial_titulo_receber = NEW.sequencial_titulo_receber
       AND data_baixa IS NULL
       AND valor - COALESCE(abatimento, 0) - COALESCE(valor_recebido, 0) <= 0;
    RETURN NEW;
END;
$$;
CREATE TRIGGER recebimento_titulo_baixa AFTER INSERT ON kevra_fin.recebimento_titulo
    FOR EACH ROW EXECUTE FUNCTION kevra_fin.recebimento_baixa_titulo();
CREATE TRIGGER recebimento_fatura_baixa AFTER INSERT ON kevra_fin.recebimento_fatura
    FOR EACH ROW EXECUTE FUNCTION kevra_fin.recebimento_baixa_titulo();

-- ---------------------------------------------------------------- due-date validation
-- PKG_TITULO_RECEBER.SET_VALIDA_VENCIMENTO: 0 suspends, any other value restores the
-- check that a title's due date is not moved before its issue date. The switch lives in
-- the session (and goes back with a rolled-back transaction). PL/pgSQL keeps its plan for
-- the session: processing calls it twice for every row it settles.
CREATE FUNCTION pkg_titulo_receber.set_valida_vencimento(p_valida numeric) RETURNS void
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.valida_vencimento', CASE WHEN COALESCE(p_valida, 1) = 0 THEN '0' ELSE '1' END, false);
END;
$$;

CREATE FUNCTION pkg_titulo_receber.get_valida_vencimento() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN current_setting('kevra.valida_vencimento', true) = '0' THEN 0 ELSE 1 END::numeric;
$$;

CREATE FUNCTION kevra_fin.titulo_receber_valida_vencimento() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF pkg_titulo_receber.get_valida_vencimento() = 1
       AND NEW.data_vencimento < NEW.data_emissao THEN
        RAISE EXCEPTION 'Data de vencimento anterior à data de emissão do título %', NEW.sequencial_titulo_receber;
    END IF;
    RETURN NEW;
END;
$$;
CREATE TRIGGER titulo_receber_valida_vencimento BEFORE UPDATE OF data_vencimento ON kevra_fin.titulo_receber
    FOR EACH ROW EXECUTE FUNCTION kevra_fin.titulo_receber_valida_vencimento();
