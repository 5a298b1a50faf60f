-- Return side of the host: the returns (one per bank file), their rows, the import log
-- with its items and error rows, and the columns the return windows read on tables of
-- the remittance side.
--
-- Types follow the connection's type mapping (see 100_remessa_tabelas.sql): flags and
-- small codes numeric(p,0), keys numeric(10,0), amounts numeric(15,2) (floating point),
-- dates timestamp(0).

-- ---------------------------------------------------------------- columns of the remittance side
ALTER TABLE kevra_fin.conta_corrente
    ADD COLUMN IF NOT EXISTS layout_retorno numeric(1,0) DEFAULT 1;   -- 0 CNAB240, 1 CNAB 400, 2 CNAB 444, 3 CNAB240 Autbank

-- A settlement by PIX of the title, through the boleto's QR code.
ALTER TABLE kevra_fin.instrucao_titulo
    ADD COLUMN IF NOT EXISTS id_titulo_receber_histbolecode numeric(10,0);

-- ---------------------------------------------------------------- returns
CREATE TABLE kevra_fin.retorno (
    sequencial_retorno         numeric(10,0) PRIMARY KEY,
    codigo_empresa             numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    codigo_banco               numeric(5,0) NOT NULL REFERENCES kevra_fin.banco,
    sequencial_conta_corrente  numeric(10,0) REFERENCES kevra_fin.conta_corrente,
    data                       timestamp(0) NOT NULL,
    nome_arquivo               varchar(255),
    excluido                   numeric(1,0) DEFAULT 0,   -- 1 ignored: every row excluded
    arquivo_retorno            text,                     -- the whole file, once processed
    situacao_plugboleto        varchar(20),              -- 'Processado' once the service's rows are settled
    token_retorno_plugboleto   varchar(100)              -- the service's protocol of the uploaded file
);
CREATE INDEX retorno_empresa_banco ON kevra_fin.retorno (codigo_empresa, codigo_banco, data);
CREATE SEQUENCE kevra_fin.sq_retorno START 1000;

-- One row per detail line of the file (per title for CNAB 240), or per movement the
-- boleto service reports.
CREATE TABLE kevra_fin.arquivo_retorno (
    id_arquivo_retorno           numeric(10,0) PRIMARY KEY,
    sequencial_retorno           numeric(10,0) NOT NULL REFERENCES kevra_fin.retorno,
    codigo_empresa               numeric(8,0),
    linha                        numeric(6,0),
    codigo_ocorrencia            numeric(3,0),
    descricao_ocorrencia         varchar(100),
    motivo_rejeicao              varchar(4000),
    seu_numero                   varchar(40),
    nosso_numero                 varchar(30),
    nosso_numero_correspondente  varchar(30),
    numero_titulo                varchar(20),
    identificacao_empresa        varchar(30),
    identificador_titulo_banco   numeric(18,0),
    codigo_empresa_banco         numeric(18,0),
    carteira_banco               numeric(5,0),
    tipo_cobranca1               numeric(2,0),
    tipo_cobranca2               numeric(2,0),
    data_movimento               timestamp(0),
    data_credito                 timestamp(0),
    data_operacao                timestamp(0),
    data_vencimento              timestamp(0),
    valor_pago                   numeric(15,2),
    valor_despesa                numeric(15,2),
    valor_encargos               numeric(15,2),
    valor_desconto               numeric(15,2),
    valor_acrescimo              numeric(15,2),
    valor_bruto                  numeric(15,2),
    valor_titulo                 numeric(15,2),
    sequencial_titulo_receber    numeric(10,0),   -- 0: no title found
    sequencial_conta_corrente    numeric(10,0),   -- the account credited; 0: none
    sequencial_conta_original    numeric(10,0),   -- the account the line belongs to
    numero_conta_corrente        numeric(15,0),
    digito_conta_corrente        numeric(2,0),
    numero_agencia               numeric(5,0),
    digito_agencia               numeric(2,0),
    carteira_titulo              numeric(5,0),
    vencido                      numeric(1,0),
    codigo_tipo_baixa            numeric(5,0),
    codigo_historico             numeric(5,0),
    conta_acrescimo1             numeric(10,0),
    conta_desconto1              numeric(10,0),
    codigo_especie_movimento     varchar(5),
    atualiza_nosso_numero        numeric(1,0),
    obs_importacao               varchar(4000),
    executa_ret_instrucao        numeric(1,0),
    executa_mov_bancario         numeric(1,0),
    processado                   numeric(1,0),
    rejeitado                    numeric(1,0),
    situacao                     varchar(1),      -- 'O' processed, 'R' rejected
    excluido                     numeric(1,0),
    seleciona                    numeric(1,0),
    conciliado                   varchar(1),      -- 'S' reconciled, 'N' not (service rows)
    complemento                  varchar(100),
    motivo_protesto              varchar(100)
);
-- The return's rows, and within it a title's: processing updates a title's row of the
-- return once per row, which must not scan the whole return.
CREATE INDEX arquivo_retorno_retorno ON kevra_fin.arquivo_retorno (sequencial_retorno, sequencial_titulo_receber);
-- The rows of a bank number (the boleto service's rows replace the earlier rows of their
-- bank number in the return). Whether a payment was posted already is the ledger's
-- (660_pagamento_lancado.sql), not these rows'.
CREATE INDEX arquivo_retorno_pagamento ON kevra_fin.arquivo_retorno (nosso_numero, codigo_ocorrencia);
CREATE SEQUENCE kevra_fin.sq_arquivo_retorno START 1000;

-- ---------------------------------------------------------------- import log
-- One row per return, reused by every later import of it.
CREATE TABLE kevra_fin.log_retorno (
    id_log_retorno      numeric(10,0) PRIMARY KEY,
    sequencial_retorno  numeric(10,0) NOT NULL REFERENCES kevra_fin.retorno,
    data                timestamp(0),
    arquivo             varchar(255),
    estrutura           varchar(10),
    registros           numeric(10,0),
    importados          numeric(10,0),
    rejeitados          numeric(10,0),
    processado          numeric(1,0),
    excluido            numeric(10,0) DEFAULT 0   -- rows excluded when the return was ignored
);
CREATE INDEX log_retorno_retorno ON kevra_fin.log_retorno (sequencial_retorno);
CREATE SEQUENCE kevra_fin.sq_log_retorno START 1000;

-- One item per processed or ignored row.
CREATE TABLE kevra_fin.log_retorno_item (
    id_log_retorno_item        numeric(10,0) PRIMARY KEY,
    id_log_retorno             numeric(10,0) NOT NULL REFERENCES kevra_fin.log_retorno,
    sequencial_titulo_receber  numeric(10,0),
    codigo_ocorrencia          numeric(3,0),
    descricao_ocorrencia       varchar(100),
    data_vencimento            timestamp(0),
    data_liquidacao            timestamp(0),
    valor_titulo               numeric(15,2),
    acrescimo                  numeric(15,2),
    desconto                   numeric(15,2),
    valor_pago                 numeric(15,2),
    motivo                     varchar(60),
    liquidado                  numeric(1,0),
    carteira_banco             numeric(5,0)
);
CREATE INDEX log_retorno_item_log ON kevra_fin.log_retorno_item (id_log_retorno);
CREATE SEQUENCE kevra_fin.sq_log_retorno_item START 1000;

CREATE TABLE kevra_fin.log_retorno_erro (
    id_log_retorno_erro  numeric(10,0) PRIMARY KEY,
    id_log_retorno       numeric(10,0) NOT NULL REFERENCES kevra_fin.log_retorno,
    linha                numeric(6,0),
    mensagem             varchar(4000)
);
CREATE INDEX log_retorno_erro_log ON kevra_fin.log_retorno_erro (id_log_retorno);
CREATE SEQUENCE kevra_fin.sq_log_retorno_erro START 1000;
