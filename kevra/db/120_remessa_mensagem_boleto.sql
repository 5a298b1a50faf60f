-- Boleto messages the host stores per title: each print of a boleto keeps its whole
-- message text; the Banco Paulista writer copies the newest one into the remittance.
CREATE TABLE kevra_fin.titulo_receber_boleto (
    sequencial_titulo_receber_boleto  numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber         numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber,
    data_criacao                      timestamp(0) NOT NULL,
    mensagem_completa                 varchar(4000)
);

CREATE INDEX titulo_receber_boleto_titulo ON kevra_fin.titulo_receber_boleto (sequencial_titulo_receber, data_criacao);
