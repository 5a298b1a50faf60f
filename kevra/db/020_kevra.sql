-- Core objects of the host: session set-up, the current company, the user's rights,
-- the module's key-list table, configuration and companies.

-- Every session gets a number of its own at set-up; private tables are kept apart by it.
CREATE SEQUENCE kevra.seq_sessao;

-- KEVRA.SET_NLS_PARAMETERS: the host's session settings. Also numbers the session and
-- leaves a trail of the set-up steps in kevra.trilha_conexao.
CREATE PROCEDURE kevra.set_nls_parameters()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.sessao', nextval('kevra.seq_sessao')::text, false);
    PERFORM set_config('DateStyle', 'ISO, DMY', false);
    PERFORM set_config('kevra.trilha_conexao', 'nls:' || current_user, false);
END;
$$;

-- PKG_KEVRA.SET_EMPRESA / GET_EMPRESA: the connection's company, held for the session.
CREATE PROCEDURE pkg_kevra.set_empresa(p_empresa numeric)
LANGUAGE plpgsql AS $$
BEGIN
    -- 0 (or null) is no company; any other must be one of the companies.
    IF COALESCE(p_empresa, 0) <> 0 AND NOT EXISTS (SELECT 1 FROM kevra_fis.empresa WHERE codigo_empresa = p_empresa) THEN
        RAISE EXCEPTION 'A empresa % não está cadastrada.', p_empresa USING ERRCODE = 'no_data_found';
    END IF;
    PERFORM set_config('kevra.empresa', COALESCE(p_empresa, 0)::text, false);
    PERFORM set_config('kevra.trilha_conexao',
        COALESCE(NULLIF(current_setting('kevra.trilha_conexao', true), '') || ';', '') || 'empresa:' || COALESCE(p_empresa, 0)::text,
        false);
END;
$$;

CREATE FUNCTION pkg_kevra.get_empresa() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(current_setting('kevra.empresa', true), ''), '0')::numeric
$$;

-- The user's rights: one row per login name; 1 denies. No row means no restriction (NULL).
CREATE TABLE kevra.direito_usuario (
    usuario    varchar(30) PRIMARY KEY,
    no_insert  numeric(1,0),
    no_update  numeric(1,0),
    no_delete  numeric(1,0)
);

CREATE FUNCTION pkg_kevra.get_no_insert() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER AS $$
    SELECT no_insert FROM kevra.direito_usuario WHERE usuario = session_user
$$;
CREATE FUNCTION pkg_kevra.get_no_update() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER AS $$
    SELECT no_update FROM kevra.direito_usuario WHERE usuario = session_user
$$;
CREATE FUNCTION pkg_kevra.get_no_delete() RETURNS numeric
LANGUAGE sql STABLE SECURITY DEFINER AS $$
    SELECT no_delete FROM kevra.direito_usuario WHERE usuario = session_user
$$;

-- KEVRA.CLAUSULA_IN: the key lists of a connection, invisible to every other one.
CREATE TABLE kevra.clausula_in_sessao (
    sessao    bigint NOT NULL DEFAULT current_setting('kevra.sessao')::bigint,
    chave     numeric(10,0) NOT NULL,
    numero    numeric,
    data      timestamp(0),
    caracter  varchar(4000)
);
CREATE INDEX clausula_in_sessao_chave ON kevra.clausula_in_sessao (sessao, chave);

CREATE VIEW kevra.clausula_in AS
    SELECT chave, numero, data, caracter
      FROM kevra.clausula_in_sessao
     WHERE sessao = current_setting('kevra.sessao', true)::bigint;

-- KEVRA.CONFIG_KEVRA: the host's configuration, one row.
CREATE TABLE kevra.config_kevra (
    id_config              numeric(4,0) PRIMARY KEY DEFAULT 1,
    ativa_log_auditoria    numeric(1,0) DEFAULT 0,
    versao_sistema         varchar(20),
    data_atualizacao       timestamp(0),
    diretorio_temporario   varchar(255)
);

-- KEVRA_FIS.EMPRESA: the companies, with the logo printed on reports.
CREATE TABLE kevra_fis.empresa (
    codigo_empresa  numeric(8,0) PRIMARY KEY,
    razao_social    varchar(100) NOT NULL,
    nome_fantasia   varchar(60),
    cnpj            varchar(18),
    logotipo        bytea
);

-- KEVRA_FIN.HOMOLOGACAO_BOLETO: the homologated boleto settings per account and species.
CREATE TABLE kevra_fin.homologacao_boleto (
    id_homologacao_boleto      numeric(10,0) PRIMARY KEY,
    sequencial_conta_corrente  numeric(10,0) NOT NULL,
    id_especie_cobranca        numeric(10,0) NOT NULL,
    versao_patch               varchar(30),
    homologado                 numeric(1,0),
    chave_remessa_retorno      varchar(4000),
    data_homologacao           timestamp(0),
    usuario_homologacao        varchar(30),
    UNIQUE (sequencial_conta_corrente, id_especie_cobranca)
);
CREATE SEQUENCE kevra_fin.seq_homologacao_boleto;
