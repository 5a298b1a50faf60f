-- Remittance side of the host: banks, agencies and accounts, wallets and species, titles
-- and their customers, collection instructions and their bank mappings, remittances, the
-- invoices behind the titles, postal codes and cities, guarantors.
--
-- Types follow the connection's type mapping: flags and small codes are numeric(p,0)
-- (p <= 2 an 8-bit, <= 4 a 16-bit, <= 8 a 32-bit integer), keys numeric(10,0), amounts
-- and rates numeric with decimals (floating point), dates timestamp(0).

-- ---------------------------------------------------------------- company and host
ALTER TABLE kevra.config_kevra
    ADD COLUMN calculo_mora          varchar(10),   -- 'METODO_C': MORA_DIARIA is a daily percentage
    ADD COLUMN calculo_multa         varchar(10),   -- 'METODO_A': MULTA is a percentage
    ADD COLUMN aprovacao_pagamento   numeric(1,0) DEFAULT 0;

-- The host keeps the company's tax number as CGC; cnpj is the same value.
ALTER TABLE kevra_fis.empresa
    ADD COLUMN cgc          varchar(18) GENERATED ALWAYS AS (cnpj) STORED,
    ADD COLUMN tipo_pessoa  varchar(1) DEFAULT 'J',
    ADD COLUMN endereco     varchar(100),
    ADD COLUMN numero       varchar(10),
    ADD COLUMN bairro       varchar(60),
    ADD COLUMN cidade       varchar(60),
    ADD COLUMN uf           varchar(2),
    ADD COLUMN cep          varchar(10);

CREATE TABLE kevra.cidade (
    codigo_cidade  numeric(7,0) PRIMARY KEY,
    descricao      varchar(60) NOT NULL,
    uf             varchar(2) NOT NULL
);

-- Postal codes as the host writes them ('01310-100').
CREATE TABLE kevra.cep (
    cep            varchar(10) PRIMARY KEY,
    codigo_cidade  numeric(7,0) NOT NULL REFERENCES kevra.cidade,
    logradouro     varchar(100),
    bairro         varchar(60)
);

-- Registered entities (guarantors among them); CPF_CNPJ holds digits only.
CREATE TABLE kevra_ven.entidade (
    codigo_entidade  numeric(10,0) PRIMARY KEY,
    razao_social     varchar(100) NOT NULL,
    tipo_entidade    varchar(1),
    cpf_cnpj         varchar(14),
    rg_inscricao     varchar(20),
    endereco         varchar(100),
    numero           varchar(10),
    bairro           varchar(60),
    cep              varchar(10)
);
CREATE INDEX entidade_cpf_cnpj ON kevra_ven.entidade (cpf_cnpj);

-- ---------------------------------------------------------------- banks and accounts
CREATE TABLE kevra_fin.banco (
    codigo_banco                  numeric(5,0) PRIMARY KEY,
    nome                          varchar(60) NOT NULL,
    layout_arquivo_remessa        varchar(20),
    remessa_cobranca_eletronica   varchar(100),   -- name of the layout export
    prefixo_remessa               varchar(20),
    extensao_remessa              varchar(10),
    retorno_cobranca_eletronica   varchar(100),
    prefixo_retorno               varchar(20),
    extensao_retorno              varchar(10),
    densidade_gravacao            varchar(5),
    versao_leiaute_arquivo        varchar(3),
    versao_leiaute_lote           varchar(3),
    sequencial_conta_corrente     numeric(10,0)   -- the bank's default account
);

CREATE TABLE kevra_fin.agencia (
    sequencial_agencia  numeric(10,0) PRIMARY KEY,
    codigo_banco        numeric(5,0) NOT NULL REFERENCES kevra_fin.banco,
    codigo_agencia      numeric(5,0) NOT NULL,
    digito              varchar(1),
    nome                varchar(60),
    cnpj                varchar(18),
    UNIQUE (codigo_banco, codigo_agencia)
);

CREATE TABLE kevra_fin.conta_corrente (
    sequencial_conta_corrente       numeric(10,0) PRIMARY KEY,
    codigo_empresa                  numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    sequencial_agencia              numeric(10,0) NOT NULL REFERENCES kevra_fin.agencia,
    numero_conta                    varchar(15) NOT NULL,
    digito                          varchar(2),
    nome                            varchar(60),
    ativa                           varchar(1) DEFAULT 'S',
    codigo_cedente                  varchar(20),
    digito_cedente                  varchar(2),
    posto_agencia                   varchar(5),
    identificacao_empresa_cobranca  varchar(20),
    codigo_empresa_banco            varchar(20),
    aceite_cobranca                 varchar(1),
    uso_banco_cobranca              varchar(25),
    nome_beneficiario               varchar(60),
    nome_empresa_mae                varchar(60),
    tipo_cnpj_remessa               varchar(2),
    layout_remessa                  numeric(1,0) DEFAULT 1,   -- 0 CNAB240, 1 CNAB 400, 2 CNAB 444, 3 CNAB240 Autbank
    dias_receb_apos_vencimento      numeric(3,0),
    numeracao_remessa_anual         numeric(1,0) DEFAULT 0,
    utiliza_cobrebemx               numeric(1,0) DEFAULT 0,
    prefixo_boleto                  varchar(10),
    imprime_sacador_avalista        numeric(1,0),
    sacador_avalista                varchar(60),
    tipo_pessoa_avalista            varchar(1),
    cpf_cnpj_avalista               varchar(18),
    boleto_responsabilidade         varchar(1),
    tipo_remessa                    varchar(2) DEFAULT 'MM',  -- MM module, PM/PA boleto service
    diretorio_remessa_conta         varchar(255),
    remessa_cobranca_eletronica     varchar(100),
    prefixo_remessa                 varchar(20),
    extensao_remessa                varchar(10),
    ignorar_prefixo_remessa         numeric(1,0),
    ignorar_extensao_remessa        numeric(1,0),
    retorno_cobranca_eletronica     varchar(100),
    prefixo_retorno                 varchar(20),
    extensao_retorno                varchar(10),
    seq_conta_credito               numeric(10,0),
    cobranca_caucionada             numeric(1,0),
    retorno_data_baixa_titulo       numeric(1,0),
    dias_credito_caucionada         numeric(3,0),
    valida_prefixo_ext_retorno      numeric(1,0),
    valor_liquidar_retorno          varchar(1),
    email_notificacao               varchar(255),
    gerar_remessa_xml_nfe           numeric(1,0),
    id_auto_texto                   numeric(10,0)
);
CREATE INDEX conta_corrente_agencia ON kevra_fin.conta_corrente (sequencial_agencia);
CREATE INDEX conta_corrente_numero ON kevra_fin.conta_corrente (codigo_empresa, numero_conta);

CREATE TABLE kevra_fin.parametros (
    codigo_empresa                numeric(8,0) PRIMARY KEY REFERENCES kevra_fis.empresa,
    diretorio_remessa             varchar(255),
    diretorio_retorno             varchar(255),
    banco_padrao                  numeric(5,0),
    codigo_instrucao_baixa_banco  numeric(4,0)
);

-- ---------------------------------------------------------------- wallets and species
CREATE TABLE kevra_fin.carteira (
    codigo_carteira     numeric(5,0) PRIMARY KEY,
    descricao           varchar(60),
    carteira_impressao  varchar(5),
    carteira_remessa    varchar(5),
    variacao            varchar(5),
    imprime_boleto      numeric(1,0) DEFAULT 0,   -- 1 the company prints the boleto, 0 the bank
    especie_boleto      varchar(5),
    instrucao_1         varchar(2),
    instrucao_2         varchar(2),
    dias_protesto       numeric(3,0),
    dias_devolucao      numeric(3,0),
    tipo_cobranca       numeric(1,0)              -- 0 simple, 1 pledged, 2 discounted, 4 linked
);

CREATE TABLE kevra_fin.especie_cobranca (
    id_especie_cobranca        numeric(10,0) PRIMARY KEY,
    descricao                  varchar(60) NOT NULL,
    codigo_carteira            numeric(5,0) REFERENCES kevra_fin.carteira,
    sequencial_conta_corrente  numeric(10,0) REFERENCES kevra_fin.conta_corrente,
    cobranca_registrada        numeric(1,0),
    impressao_vencimento_fat   varchar(1)    -- 'O': the boleto shows the original due date
);

CREATE TABLE kevra_fin.especie_titulo (
    codigo_especie    varchar(5) PRIMARY KEY,
    descricao         varchar(60) NOT NULL,
    remessa_bancaria  numeric(1,0) DEFAULT 1
);

-- ---------------------------------------------------------------- customers and titles
CREATE TABLE kevra_fin.cliente (
    codigo_cliente     numeric(10,0) PRIMARY KEY,
    razao_social       varchar(100) NOT NULL,
    tipo_pessoa        varchar(1),
    cgc                varchar(20),
    endereco           varchar(100),
    numero             varchar(10),
    bairro             varchar(60),
    cidade             varchar(60),
    uf                 varchar(2),
    cep                varchar(10),
    fone               varchar(20),
    endereco_cobranca  varchar(100),
    numero_cobranca    varchar(10),
    bairro_cobranca    varchar(60),
    cidade_cobranca    varchar(60),
    uf_cobranca        varchar(2),
    cep_cobranca       varchar(10),
    fone_cobranca      varchar(20)
);

CREATE TABLE kevra_fin.titulo_receber (
    sequencial_titulo_receber       numeric(10,0) PRIMARY KEY,
    codigo_empresa                  numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    codigo_empresa_local            numeric(8,0),
    numero_titulo                   varchar(20) NOT NULL,
    codigo_cliente                  numeric(10,0) NOT NULL REFERENCES kevra_fin.cliente,
    codigo_especie                  varchar(5) REFERENCES kevra_fin.especie_titulo,
    id_especie_cobranca             numeric(10,0) REFERENCES kevra_fin.especie_cobranca,
    codigo_indice                   numeric(3,0) DEFAULT 1,
    codigo_banco                    numeric(5,0),
    banco_correspondente            numeric(5,0),
    sequencial_conta_corrente       numeric(10,0),
    seq_conta_correspondente        numeric(10,0),
    numero_titulo_banco             varchar(20),
    nosso_numero_bcocorrespondente  varchar(20),
    identificador_titulo_banco      varchar(25),
    data_emissao                    timestamp(0),
    data_vencimento                 timestamp(0),
    data_vencimento_original        timestamp(0),
    data_desconto                   timestamp(0),
    data_baixa                      timestamp(0),
    valor                           numeric(15,2) NOT NULL,
    mora_diaria                     numeric(15,4) NOT NULL DEFAULT 0,   -- daily rate or amount (CALCULO_MORA)
    multa                           numeric(15,4) NOT NULL DEFAULT 0,   -- fine rate or amount (CALCULO_MULTA)
    desconto                        numeric(7,4) NOT NULL DEFAULT 0,    -- discount percentage
    abatimento                      numeric(15,2),
    valor_recebido                  numeric(15,2),
    valor_estorno_parcial           numeric(15,2),
    observacao                      varchar(2000),
    situacao_aprovacao              varchar(1),
    sequencial_bordero              numeric(10,0),
    homologacao                     numeric(1,0) DEFAULT 0,
    tipo_remessa                    varchar(2),
    id_integracao_plugboleto        varchar(40),
    qr_code_copia_cola              varchar(500),
    qr_code_id_location             varchar(100),
    qr_code_id_tx                   varchar(50),
    qr_code_chave_pix               varchar(100)
);
CREATE INDEX titulo_receber_cliente ON kevra_fin.titulo_receber (codigo_cliente);
CREATE INDEX titulo_receber_numero ON kevra_fin.titulo_receber (codigo_empresa, numero_titulo);

-- ---------------------------------------------------------------- invoices
CREATE TABLE kevra_mat.nota_saida (
    sequencial_nota_saida  numeric(10,0) PRIMARY KEY,
    codigo_empresa         numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    nota_saida             numeric(9,0) NOT NULL,
    serie                  varchar(3),
    data_emissao           timestamp(0),
    valor_total            numeric(15,2),
    situacao               varchar(1),     -- 'C' cancelled, 'R' refused
    chave_acesso_nfe       varchar(44)
);

-- A title's links to its invoices and orders.
CREATE TABLE kevra_fin.relacionamento_titulo_receber (
    sequencial_relacionamento  numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber  numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber,
    sequencial_nota_saida      numeric(10,0) REFERENCES kevra_mat.nota_saida,
    sequencial_pedido          numeric(10,0)
);
CREATE INDEX relacionamento_titulo ON kevra_fin.relacionamento_titulo_receber (sequencial_titulo_receber);

CREATE TABLE kevra_nfe.nota_fiscal (
    id_nota_fiscal         numeric(10,0) PRIMARY KEY,
    sequencial_nota_saida  numeric(10,0) REFERENCES kevra_mat.nota_saida,
    chave_acesso           varchar(44),
    numero_documento       numeric(9,0),
    serie                  varchar(3),
    situacao               varchar(1),     -- 'A' authorized, 'D' denied
    forma_emissao          numeric(1,0),
    arquivo_nfe            text
);
CREATE INDEX nota_fiscal_nota_saida ON kevra_nfe.nota_fiscal (sequencial_nota_saida);

-- ---------------------------------------------------------------- instructions and remittances
CREATE TABLE kevra_fin.instrucao_cobranca (
    codigo_instrucao_cobranca  numeric(4,0) PRIMARY KEY,
    descricao                  varchar(60) NOT NULL,
    gera_remessa               numeric(1,0) DEFAULT 1,
    tipo_complemento           varchar(1),     -- 'D' date, 'N' number, 'T' text
    ocorrencia_plugboleto      numeric(3,0),   -- 99 registration, 98 write-off, 0-2 changes
    atualiza_titulo            numeric(1,0) DEFAULT 0,
    campo_modificacao          varchar(1),     -- 'A' rebate, 'V' due date...
    tipo_modificacao           varchar(1)
);

-- How a bank codes each of the host's instructions.
CREATE TABLE kevra_fin.instrucao_banco (
    codigo_banco                   numeric(5,0) NOT NULL REFERENCES kevra_fin.banco,
    codigo_instrucao_cobranca      numeric(4,0) NOT NULL REFERENCES kevra_fin.instrucao_cobranca,
    codigo_instrucao               varchar(3) NOT NULL,   -- the bank's occurrence code
    nao_enviar                     numeric(1,0) DEFAULT 0,
    retorna_tit_carteira_cobranca  numeric(1,0),
    tipo_cobranca1                 varchar(2),
    tipo_cobranca2                 varchar(2),
    aguarda_confirmacao_entrada    numeric(1,0),
    instrucao_confirmacao_entrada  numeric(4,0),
    liquida_titulo                 numeric(1,0),
    PRIMARY KEY (codigo_banco, codigo_instrucao_cobranca)
);

CREATE TABLE kevra_fin.remessa (
    sequencial_remessa         numeric(10,0) PRIMARY KEY,
    codigo_empresa             numeric(8,0) NOT NULL REFERENCES kevra_fis.empresa,
    codigo_banco               numeric(5,0) NOT NULL REFERENCES kevra_fin.banco,
    sequencial_conta_corrente  numeric(10,0) REFERENCES kevra_fin.conta_corrente,
    data                       timestamp(0) NOT NULL,
    numero_remessa             numeric(10,0),
    identificador_remessa      varchar(20),
    nome_arquivo               varchar(255),
    data_envio                 timestamp(0),
    usuario                    varchar(30),
    id_layout_rem              numeric(10,0),
    situacao                   varchar(1),     -- 'G' generated, 'E' sent, 'F' failed (boleto service)
    arquivo                    text,
    mensagem                   varchar(4000)
);
CREATE INDEX remessa_conta ON kevra_fin.remessa (sequencial_conta_corrente, data);
CREATE SEQUENCE kevra_fin.sq_remessa START 1000;

-- A title's collection instructions; a pending one has no remittance yet.
CREATE TABLE kevra_fin.instrucao_titulo (
    sequencial_instrucao_receber  numeric(10,0) PRIMARY KEY,
    sequencial_titulo_receber     numeric(10,0) NOT NULL REFERENCES kevra_fin.titulo_receber,
    codigo_instrucao_cobranca     numeric(4,0) NOT NULL REFERENCES kevra_fin.instrucao_cobranca,
    sequencial_remessa            numeric(10,0) REFERENCES kevra_fin.remessa,
    data                          timestamp(0) NOT NULL,
    usuario                       varchar(30),
    complemento                   varchar(100),
    situacao_aprovacao            varchar(1),     -- 'A' approved
    sequencial_bordero            numeric(10,0),
    id_boletim_ocorrencia_dev     numeric(10,0)
);
CREATE INDEX instrucao_titulo_remessa ON kevra_fin.instrucao_titulo (sequencial_remessa, sequencial_titulo_receber);
CREATE INDEX instrucao_titulo_titulo ON kevra_fin.instrucao_titulo (sequencial_titulo_receber);
CREATE SEQUENCE kevra_fin.sq_instrucao_titulo START 1000;
