-- What the boleto message of the Caixa and Sicredi remittances reads: the bank row's
-- template, the title's sales agent and the sales orders a title links to.
ALTER TABLE kevra_fin.banco ADD COLUMN IF NOT EXISTS observacao_boleto varchar(2000);
ALTER TABLE kevra_fin.titulo_receber ADD COLUMN IF NOT EXISTS codigo_representante numeric(10,0);
CREATE TABLE IF NOT EXISTS kevra_ven.pedido (
    sequencial_pedido  numeric(10,0) PRIMARY KEY,
    numero_pedido      numeric(10,0) NOT NULL
);
