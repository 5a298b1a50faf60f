-- KEVRA.NOTIFICACAO and its attachments: messages the host sends (e-mail), queued by the module.
CREATE TABLE kevra.notificacao (
    id_notificacao           numeric(10,0) PRIMARY KEY,
    id_processo_notificacao  numeric(10,0),
    data_criacao             timestamp(0) NOT NULL,
    usuario_criacao          varchar(30) NOT NULL,
    tipo                     varchar(1) NOT NULL,
    remetente                varchar(200),
    destinatario             varchar(4000),
    assunto                  varchar(400),
    mensagem                 text,
    enviado                  numeric(1,0) NOT NULL DEFAULT 0,
    data_envio               timestamp(0),
    tabela                   varchar(60),
    chave                    varchar(100),
    codigo_empresa           numeric(8,0)
);
CREATE SEQUENCE kevra.sq_notificacao;

CREATE TABLE kevra.notificacao_anexo (
    id_notificacao_anexo  numeric(10,0) PRIMARY KEY,
    id_notificacao        numeric(10,0) NOT NULL REFERENCES kevra.notificacao,
    anexo                 bytea,
    nome_arquivo          varchar(255) NOT NULL
);
CREATE SEQUENCE kevra.sq_notificacao_anexo;
