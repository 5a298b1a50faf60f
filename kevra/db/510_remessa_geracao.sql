-- What the generation of a remittance file and the e-mail of its NF-e files use of the
-- host: the replication switch around the titles' remittance type, the boleto service's
-- instruction types, and the auto texts and notification processes of the accounts.

-- PKG_RPL: the host's replication mode, held for the session. The host lets the remittance
-- type of a title change only in that mode (its replication triggers stand aside then).
CREATE PROCEDURE pkg_rpl.enable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.replication_mode', '1', false);
END;
$$;

CREATE PROCEDURE pkg_rpl.disable_replication_mode()
LANGUAGE plpgsql AS $$
BEGIN
    PERFORM set_config('kevra.replication_mode', '0', false);
END;
$$;

CREATE FUNCTION pkg_rpl.replication_mode() RETURNS numeric
LANGUAGE sql STABLE AS $$
    SELECT COALESCE(NULLIF(current_setting('kevra.replication_mode', true), ''), '0')::numeric
$$;

CREATE FUNCTION kevra_fin.titulo_receber_tipo_remessa() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.tipo_remessa IS DISTINCT FROM OLD.tipo_remessa AND pkg_rpl.replication_mode() <> 1 THEN
        RAISE EXCEPTION 'TIPO_REMESSA do título % só pode ser alterado em modo de replicação',
            OLD.sequencial_titulo_receber;
    END IF;
    RETURN NEW;
END;
$$;

CREATE TRIGGER titulo_receber_tipo_remessa BEFORE UPDATE OF tipo_remessa ON kevra_fin.titulo_receber
    FOR EACH ROW EXECUTE FUNCTION kevra_fin.titulo_receber_tipo_remessa();

-- KEVRA_FIN.V_TIPO_INSTRUCAO_PLUGBOLETO: the instruction types the boleto service takes,
-- by their service occurrence code.
CREATE VIEW kevra_fin.v_tipo_instrucao_plugboleto AS
    SELECT t.ocorrencia_plugboleto, t.descricao
      FROM (VALUES (99::numeric(3,0), 'Registro de Boletos'::varchar(60)),
                   (98, 'Baixa de Boletos'),
                   (0, 'Alteração de Vencimento'),
                   (1, 'Alteração de Valor'),
                   (2, 'Concessão de Abatimento')) AS t (ocorrencia_plugboleto, descricao);

-- KEVRA.PROCESSO_NOTIFICACAO and KEVRA.AUTO_TEXTO: the host's notification processes (with
-- their default sender) and the texts (subject and message with placeholders) that an
-- account's e-mails use.
CREATE TABLE kevra.processo_notificacao (
    id_processo_notificacao  numeric(10,0) PRIMARY KEY,
    descricao                varchar(100) NOT NULL,
    remetente_default        varchar(200)
);

CREATE TABLE kevra.auto_texto (
    id_auto_texto            numeric(10,0) PRIMARY KEY,
    descricao                varchar(100) NOT NULL,
    assunto                  varchar(400),
    mensagem                 text,
    id_processo_notificacao  numeric(10,0) REFERENCES kevra.processo_notificacao
);
