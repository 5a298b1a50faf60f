-- What the remittance list, its detail window and the instruction attachment read and
-- call besides the remittance tables of 100_: the companies a login may use and their
-- branches, the employee flag that allows undoing a sent remittance, collection
-- parameters and borderos that point to remittances, shipping lists, returned goods and
-- title conversions (the attachment's eligibility), the boleto service's occurrence view,
-- the replication switch and the procedures that detach instructions from a remittance.

-- ---------------------------------------------------------------- companies and users
-- The companies each login may work with; KEVRA.EMPRESAS_PERMITIDAS shows the current
-- login's.
CREATE TABLE kevra.empresa_usuario (
    usuario         varchar(30) NOT NULL,
    codigo_empresa  numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    PRIMARY KEY (usuario, codigo_empresa)
);

CREATE VIEW kevra.empresas_permitidas AS
    SELECT codigo_empresa FROM kevra.empresa_usuario WHERE usuario = session_user;

-- A company (CODIGO_EMPRESA) and one of its branches (CODIGO_EMPRESA_FILIAL): the branch
-- may use the company's bank accounts.
CREATE TABLE kevra_fis.filial (
    codigo_empresa         numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    codigo_empresa_filial  numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    PRIMARY KEY (codigo_empresa, codigo_empresa_filial)
);

-- Employees by database login; 1 in PERMITE_DESFAZER_REMESSA_BANC lets the login undo a
-- remittance that was already sent to the bank.
CREATE TABLE kevra_rh.funcionario (
    codigo_funcionario             numeric(10,0) PRIMARY KEY,
    nome                           varchar(100) NOT NULL,
    username                       varchar(30) UNIQUE,
    permite_desfazer_remessa_banc  numeric(1,0) DEFAULT 0
);

-- ---------------------------------------------------------------- remittance companions
-- Collection parameters of the boleto service; a remittance they point to is never
-- removed as empty.
CREATE TABLE kevra_fin.parametros_cobranca (
    id_parametros_cobranca     numeric(10,0) PRIMARY KEY,
    codigo_empresa             numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    sequencial_conta_corrente  numeric(10,0) REFERENCES kevra_fin.conta_corrente,
    sequencial_remessa         numeric(10,0) REFERENCES kevra_fin.remessa,
    descricao                  varchar(100)
);
CREATE INDEX parametros_cobranca_remessa ON kevra_fin.parametros_cobranca (sequencial_remessa);

-- Borderos: the titles negotiated together (TITULO_RECEBER.SEQUENCIAL_BORDERO).
CREATE TABLE kevra_fin.bordero (
    sequencial_bordero  numeric(10,0) PRIMARY KEY,
    codigo_empresa      numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    data                timestamp(0) NOT NULL,
    codigo_banco        numeric(5,0) REFERENCES kevra_fin.banco,
    codigo_factoring    numeric(10,0)
);
CREATE INDEX titulo_receber_bordero ON kevra_fin.titulo_receber (sequencial_bordero);

-- The order behind an invoice.
ALTER TABLE kevra_mat.nota_saida ADD COLUMN sequencial_pedido numeric(10,0);

-- Shipping lists and the orders they carry; a list with DATA_BAIXA is closed.
CREATE TABLE kevra_ven.romaneio (
    sequencial_romaneio  numeric(10,0) PRIMARY KEY,
    codigo_empresa       numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    data                 timestamp(0) NOT NULL,
    data_baixa           timestamp(0)
);
CREATE TABLE kevra_ven.item_romaneio (
    sequencial_item_romaneio  numeric(10,0) PRIMARY KEY,
    sequencial_romaneio       numeric(10,0) NOT NULL REFERENCES kevra_ven.romaneio,
    sequencial_pedido         numeric(10,0) NOT NULL
);
CREATE INDEX item_romaneio_pedido ON kevra_ven.item_romaneio (sequencial_pedido);

-- Entry notes: ORIGEM 'D' a return of goods; SITUACAO 'A' its electronic invoice is
-- authorized. The documents of an entry note name the sale notes it returns.
CREATE TABLE kevra_mat.nota_entrada (
    sequencial_nota_entrada  numeric(10,0) PRIMARY KEY,
    codigo_empresa           numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    origem                   varchar(1),
    situacao                 varchar(1)
);
CREATE TABLE kevra_mat.nota_entrada_documentos (
    sequencial_nota_entrada  numeric(10,0) NOT NULL REFERENCES kevra_mat.nota_entrada,
    nota_saida_relacionada   numeric(10,0) NOT NULL REFERENCES kevra_mat.nota_saida,
    PRIMARY KEY (sequencial_nota_entrada, nota_saida_relacionada)
);

-- Return reports of an order, with the entry note that took the goods back.
CREATE TABLE kevra_ven.boletim_ocorrencia_dev (
    id_boletim_ocorrencia_dev  numeric(10,0) PRIMARY KEY,
    sequencial_pedido          numeric(10,0) NOT NULL,
    sequencial_nota_entrada    numeric(10,0) REFERENCES kevra_mat.nota_entrada
);

-- Title conversions: the destination title and its origin titles.
CREATE TABLE kevra_fin.conversao_titulo_receber (
    sequencial_conversao       numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber  numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber
);
CREATE TABLE kevra_fin.item_conversao_receber (
    sequencial_item_conversao  numeric(10,0) PRIMARY KEY,
    sequencial_conversao       numeric(10,0) NOT NULL REFERENCES kevra_fin.conversao_titulo_receber,
    sequencial_titulo_receber  numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber
);

-- ---------------------------------------------------------------- boleto service
-- The service occurrences the host knows.
CREATE VIEW kevra_fin.v_tipo_instrucao_plugboleto AS
    SELECT CAST(v.ocorrencia AS numeric(3,0)) AS ocorrencia_plugboleto, CAST(v.descricao AS varchar(60)) AS descricao
      FROM (VALUES (99, 'Registro de Títulos'),
                   (98, 'Baixa de Títulos'),
                   (0, 'Alteração de Vencimento'),
                   (1, 'Alteração de Valor'),
                   (2, 'Concessão de Abatimento')) AS v (ocorrencia, descricao);

-- ---------------------------------------------------------------- host packages
-- PKG_RPL: the session's replication switch, around writes that replicate a change made
-- elsewhere (pkg_rpl.replication_mode() reads it).
CREATE PROCEDURE pkg_rpl.enable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.modo_replicacao', '1', false);
END;
$$;

CREATE PROCEDURE pkg_rpl.disable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.modo_replicacao', '0', false);
END;
$$;

CREATE FUNCTION pkg_rpl.replication_mode() RETURNS boolean
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(current_setting('kevra.modo_replicacao', true), ''), '0') = '1'
$$;

-- PKG_INSTRUCAO_TITULO.REMOVE_INSTRUCAO_REMESSA: without an argument it detaches from
-- their remittance the instructions listed under key 0 of the session's CLAUSULA_IN; with
-- a remittance it detaches every instruction of that remittance.
CREATE PROCEDURE pkg_instrucao_titulo.remove_instrucao_remessa()
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE kevra_fin.instrucao_titulo
       SET sequencial_remessa = NULL
     WHERE sequencial_instrucao_receber IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 0);
END;
$$;

CREATE PROCEDURE pkg_instrucao_titulo.remove_instrucao_remessa(p_sequencial_remessa numeric)
LANGUAGE plpgsql AS $$
BEGIN
    UPDATE kevra_fin.instrucao_titulo
       SET sequencial_remessa = NULL
     WHERE sequencial_remessa = p_sequencial_remessa;
END;
$$;
