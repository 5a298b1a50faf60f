-- What the generation of a remittance file and the e-mail of its NF-e files use of the
-- host: the guard on the titles' remittance type and the auto texts and notification processes of the accounts.

-- The host lets the remittance type of a title change only in replication mode
-- (pkg_rpl, in 400_remessa_janelas.sql): its replication triggers stand aside then.
CREATE FUNCTION kevra_fin.titulo_receber_tipo_remessa() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.tipo_remessa IS DISTINCT FROM OLD.tipo_remessa AND NOT pkg_rpl.replication_mode() THEN
        RAISE EXCEPTION 'TIPO_REMESSA do título % só pode ser alterado em modo de replicação',
            OLD.sequencial_titulo_receber;
    END IF;
    RETURN NEW;
END;
$$;

CREATE TRIGGER titulo_receber_tipo_remessa BEFORE UPDATE OF tipo_remessa ON kevra_fin.titulo_receber
    FOR EACH ROW EXECUTE FUNCTION kevra_fin.titulo_receber_tipo_remessa();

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
