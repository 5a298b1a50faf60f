-- Homologation of an account's boleto settings: the seal kept on each (account, species)
-- pair while it is in homologation, the history of the seals, and the differences that
-- the last check of a connection found.

ALTER TABLE kevra_fin.homologacao_boleto
    ADD COLUMN data_chave_remessa_ret     timestamp(0),
    ADD COLUMN usuario_chave_remessa_ret  varchar(30),
    ADD COLUMN versao_chave_remessa_ret   numeric(4,0);

-- One row per seal written by a remittance ('R').
CREATE SEQUENCE kevra_fin.sq_historico_homologacao;

CREATE TABLE kevra_fin.historico_homologacao (
    id_historico_homologacao   numeric(10,0) PRIMARY KEY,
    sequencial_conta_corrente  numeric(10,0) NOT NULL,
    id_especie_cobranca        numeric(10,0) NOT NULL,
    tipo                       varchar(1) NOT NULL,
    sequencial_titulo_receber  numeric(10,0),
    sequencial_remessa         numeric(10,0),
    usuario                    varchar(30),
    data                       timestamp(0)
);
CREATE INDEX historico_homologacao_par ON kevra_fin.historico_homologacao (sequencial_conta_corrente, id_especie_cobranca);

-- KEVRA_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO: the differences of the last check, private to
-- the connection as the key lists of KEVRA.CLAUSULA_IN are (a check empties only its own).
CREATE TABLE kevra_fin.divergencia_homologacao_boleto_sessao (
    sessao                     bigint NOT NULL DEFAULT current_setting('kevra.sessao')::bigint,
    sequencial_conta_corrente  numeric(10,0),
    id_especie_cobranca        numeric(10,0),
    sequencial_titulo_receber  numeric(10,0),
    campo_alterado             varchar(200),
    valor_antigo               varchar(4000),
    valor_novo                 varchar(4000)
);
CREATE INDEX divergencia_homologacao_sessao ON kevra_fin.divergencia_homologacao_boleto_sessao (sessao);

CREATE VIEW kevra_fin.divergencia_homologacao_boleto AS
    SELECT sequencial_conta_corrente, id_especie_cobranca, sequencial_titulo_receber, campo_alterado, valor_antigo,
           valor_novo
      FROM kevra_fin.divergencia_homologacao_boleto_sessao
     WHERE sessao = current_setting('kevra.sessao', true)::bigint;
