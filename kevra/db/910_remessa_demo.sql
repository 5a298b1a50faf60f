-- Demo data of the remittance side: company 1 collects through Bradesco, Itaú, Sofisa,
-- Rendimento and Bocom BBM. Each account has one remittance with instructions attached
-- and further pending instructions that a new remittance can take.

UPDATE kevra.config_kevra SET calculo_mora = 'METODO_C', calculo_multa = 'METODO_A', aprovacao_pagamento = 0;

UPDATE kevra_fis.empresa
   SET tipo_pessoa = 'J', endereco = 'Rua Oriente', numero = '750', bairro = 'Brás',
       cidade = 'São Paulo', uf = 'SP', cep = '03016-000'
 WHERE codigo_empresa = 1;
UPDATE kevra_fis.empresa
   SET tipo_pessoa = 'J', endereco = 'Avenida das Indústrias', numero = '1200', bairro = 'Distrito Industrial',
       cidade = 'Campinas', uf = 'SP', cep = '13069-380'
 WHERE codigo_empresa = 12;

INSERT INTO kevra.cidade (codigo_cidade, descricao, uf) VALUES
    (3550308, 'São Paulo', 'SP'),
    (3509502, 'Campinas', 'SP'),
    (3304557, 'Rio de Janeiro', 'RJ'),
    (3106200, 'Belo Horizonte', 'MG'),
    (4106902, 'Curitiba', 'PR'),
    (4314902, 'Porto Alegre', 'RS');

INSERT INTO kevra.cep (cep, codigo_cidade, logradouro, bairro) VALUES
    ('01310-100', 3550308, 'Avenida Paulista', 'Bela Vista'),
    ('03016-000', 3550308, 'Rua Oriente', 'Brás'),
    ('13015-904', 3509502, 'Rua Barão de Jaguara', 'Centro'),
    ('20040-002', 3304557, 'Rua da Assembleia', 'Centro'),
    ('30130-010', 3106200, 'Avenida Afonso Pena', 'Centro'),
    ('80010-000', 4106902, 'Rua XV de Novembro', 'Centro'),
    ('90010-150', 4314902, 'Rua dos Andradas', 'Centro Histórico');

-- The guarantor of the Bocom BBM account.
INSERT INTO kevra_ven.entidade (codigo_entidade, razao_social, tipo_entidade, cpf_cnpj, rg_inscricao,
                                endereco, numero, bairro, cep) VALUES
    (501, 'Açoforte Fomento Mercantil Ltda', 'J', '45678901000175', '110.042.490.114',
     'Rua Barão de Jaguara', '1481', 'Centro', '13015-904');

-- ---------------------------------------------------------------- banks, agencies, accounts
INSERT INTO kevra_fin.banco (codigo_banco, nome, layout_arquivo_remessa, remessa_cobranca_eletronica, prefixo_remessa,
                             extensao_remessa, retorno_cobranca_eletronica, prefixo_retorno, extensao_retorno,
                             densidade_gravacao, versao_leiaute_arquivo, versao_leiaute_lote) VALUES
    (237, 'BANCO BRADESCO S.A.', 'CNAB400', 'ex_gera_remessa_cobranca_bradesco', 'CB', 'REM',
     'ex_importa_retorno_cobranca_bradesco', 'CB', 'RET', '01600', '084', '042'),
    (341, 'BANCO ITAU S.A.', 'CNAB400', 'ex_gera_remessa_cobranca_itau_jan00', 'IT', 'REM',
     'ex_importa_retorno_cobranca_itau_jan00', 'IT', 'RET', '01600', '040', '030'),
    (637, 'BANCO SOFISA S.A.', 'CNAB400', 'ex_gera_remessa_cobranca_sofisa', 'SF', 'REM',
     'ex_importa_retorno_cobranca_sofisa', 'SF', 'RET', '01600', '040', '030'),
    (633, 'BANCO RENDIMENTO S.A.', 'CNAB400', 'ex_gera_remessa_cobranca_rendimento', 'RD', 'REM',
     'ex_importa_retorno_cobranca_rendimento', 'RD', 'RET', '01600', '040', '030'),
    (107, 'BANCO BOCOM BBM S.A.', 'CNAB400', 'ex_gera_remessa_cobranca_bocombbm', 'BB', 'REM',
     'ex_importa_retorno_cobranca_bocombbm', 'BB', 'RET', '01600', '040', '030');

INSERT INTO kevra_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia, digito, nome, cnpj) VALUES
    (1, 237, 3393, '5', 'Brás', '60.746.948/3393-07'),
    (2, 341, 912, NULL, 'Paulista', '60.701.190/0912-40'),
    (3, 637, 1, '9', 'Matriz', '60.889.128/0001-80'),
    (4, 633, 19, '0', 'São Paulo', '68.900.810/0019-17'),
    (5, 107, 1, '8', 'Centro', '15.114.366/0001-69');

INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, digito,
                                      nome, codigo_cedente, digito_cedente, identificacao_empresa_cobranca,
                                      codigo_empresa_banco, aceite_cobranca, nome_beneficiario, tipo_cnpj_remessa,
                                      layout_remessa, dias_receb_apos_vencimento, imprime_sacador_avalista,
                                      sacador_avalista, tipo_pessoa_avalista, cpf_cnpj_avalista, boleto_responsabilidade,
                                      email_notificacao, gerar_remessa_xml_nfe) VALUES
    (1, 1, 1, '0012345', '6', 'Bradesco Cobrança', '4567890', '1', '00090339300123456',
     '00000000000004567890', 'N', 'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, NULL, NULL, NULL, NULL,
     'cobranca@tecidossaojoao.com.br', 1),
    (2, 1, 2, '45678', '9', 'Itaú Cobrança', '45678', '9', '091245678',
     '0912456789', 'N', 'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, NULL, NULL, NULL, NULL, NULL, 0),
    (3, 1, 3, '102030', '4', 'Sofisa Garantida', '1020304', '2', '00010203040000000000',
     '1020304', 'N', 'Comércio de Tecidos São João Ltda', '02', 1, 15, 0, NULL, NULL, NULL, NULL, NULL, 0),
    (4, 1, 4, '778899', '1', 'Rendimento Cobrança', '778899', '1', '00190778899',
     '7788991', 'N', 'Comércio de Tecidos São João Ltda', '02', 2, 15, 0, NULL, NULL, NULL, NULL, NULL, 0),
    (5, 1, 5, '334455', '0', 'Bocom BBM Cedida', '3344550', '7', '00010334455000000000',
     '3344550', 'N', 'Comércio de Tecidos São João Ltda', '02', 1, 10, 1,
     'Açoforte Fomento Mercantil Ltda', 'J', '45.678.901/0001-75', 'B', NULL, 0);

UPDATE kevra_fin.banco b SET sequencial_conta_corrente = c.sequencial_conta_corrente
  FROM kevra_fin.conta_corrente c JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia
 WHERE a.codigo_banco = b.codigo_banco;

INSERT INTO kevra_fin.parametros (codigo_empresa, diretorio_remessa, diretorio_retorno, banco_padrao, codigo_instrucao_baixa_banco)
VALUES (1, NULL, NULL, 237, 2), (12, NULL, NULL, NULL, 2);

-- ---------------------------------------------------------------- wallets, species, instructions
INSERT INTO kevra_fin.carteira (codigo_carteira, descricao, carteira_impressao, carteira_remessa, variacao, imprime_boleto,
                                especie_boleto, instrucao_1, instrucao_2, dias_protesto, dias_devolucao, tipo_cobranca) VALUES
    (9, 'Bradesco 09', '09', NULL, NULL, 1, '01', '00', '00', 5, 60, 0),
    (109, 'Itaú 109', '109', NULL, NULL, 1, '01', '00', '00', NULL, 30, 0),
    (11, 'Sofisa garantida', '1', NULL, NULL, 0, '01', '00', '00', 3, 30, 1),
    (12, 'Rendimento simples', '3', '03', NULL, 1, '01', '00', '00', NULL, 30, 0),
    (13, 'Bocom BBM cedida', '1', NULL, '019', 1, '01', '00', '00', 5, 30, 2);

INSERT INTO kevra_fin.especie_cobranca (id_especie_cobranca, descricao, codigo_carteira, sequencial_conta_corrente,
                                        cobranca_registrada, impressao_vencimento_fat) VALUES
    (1, 'Cobrança Bradesco carteira 09', 9, 1, 1, 'A'),
    (2, 'Cobrança Itaú carteira 109', 109, 2, 1, 'A'),
    (3, 'Cobrança garantida Sofisa', 11, 3, 1, 'O'),
    (4, 'Cobrança simples Rendimento', 12, 4, 1, 'A'),
    (5, 'Cobrança cedida Bocom BBM', 13, 5, 1, 'A');

INSERT INTO kevra_fin.especie_titulo (codigo_especie, descricao, remessa_bancaria) VALUES
    ('DM', 'Duplicata Mercantil', 1),
    ('DS', 'Duplicata de Serviço', 1),
    ('CH', 'Cheque', 0);

INSERT INTO kevra_fin.instrucao_cobranca (codigo_instrucao_cobranca, descricao, gera_remessa, tipo_complemento,
                                          ocorrencia_plugboleto, atualiza_titulo, campo_modificacao, tipo_modificacao) VALUES
    (1, 'Entrada de Títulos', 1, NULL, 99, 0, NULL, NULL),
    (2, 'Pedido de Baixa', 1, NULL, 98, 0, NULL, NULL),
    (4, 'Concessão de Abatimento', 1, 'N', 2, 1, 'A', 'A'),
    (5, 'Cancelamento de Abatimento', 1, NULL, NULL, 1, 'A', 'S'),
    (6, 'Alteração de Vencimento', 1, 'D', 0, 1, 'V', 'U'),
    (9, 'Protestar', 1, NULL, NULL, 0, NULL, NULL),
    (10, 'Sustar Protesto e Baixar', 1, NULL, NULL, 0, NULL, NULL),
    (31, 'Alteração de Outros Dados', 1, 'T', 1, 0, NULL, NULL),
    (50, 'Liquidação', 0, NULL, NULL, 0, NULL, NULL),
    (51, 'Entrada Confirmada', 0, NULL, NULL, 0, NULL, NULL);

-- The bank codes of the host's instructions; Sofisa takes no protest orders by file.
INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao, nao_enviar, liquida_titulo)
SELECT b.codigo_banco, m.instrucao, m.codigo,
       CASE WHEN b.codigo_banco = 637 AND m.instrucao = 9 THEN 1 ELSE 0 END,
       CASE WHEN m.instrucao = 50 THEN 1 ELSE 0 END
  FROM kevra_fin.banco b
 CROSS JOIN (VALUES (1, '01'), (2, '02'), (4, '04'), (5, '05'), (6, '06'), (9, '09'), (10, '18'), (31, '31'),
                    (50, '06'), (51, '02')) AS m (instrucao, codigo);

-- ---------------------------------------------------------------- customers, invoices, titles
INSERT INTO kevra_fin.cliente (codigo_cliente, razao_social, tipo_pessoa, cgc, endereco, numero, bairro, cidade, uf, cep, fone,
                               endereco_cobranca, numero_cobranca, bairro_cobranca, cidade_cobranca, uf_cobranca,
                               cep_cobranca, fone_cobranca) VALUES
    (101, 'Confecções Bela Vista Ltda', 'J', '23.456.789/0001-95', 'Avenida Paulista', '1578', 'Bela Vista', 'São Paulo',
     'SP', '01310-100', '(11) 3251-4000', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (102, 'Moda Carioca Comércio de Roupas Ltda', 'J', '34.567.890/0001-30', 'Rua da Assembleia', '10', 'Centro',
     'Rio de Janeiro', 'RJ', '20040-002', '(21) 2532-1100', 'Rua do Ouvidor', '50', 'Centro', 'Rio de Janeiro', 'RJ',
     '20040-030', '(21) 2533-0099'),
    (103, 'José Antônio da Silva', 'F', '123.456.789-09', 'Avenida Afonso Pena', '867', 'Centro', 'Belo Horizonte',
     'MG', '30130-010', '(31) 3274-5000', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (104, 'Armarinho Curitibano Ltda', 'J', '45.678.012/0001-08', 'Rua XV de Novembro', '300', 'Centro', 'Curitiba',
     'PR', '80010-000', '(41) 3322-7788', NULL, NULL, NULL, NULL, NULL, NULL, NULL),
    (105, 'Tecelagem Gaúcha S.A.', 'J', '56.789.123/0001-08', 'Rua dos Andradas', '1234', 'Centro Histórico',
     'Porto Alegre', 'RS', '90010-150', '(51) 3228-9000', 'Caixa Postal 1001', NULL, 'Centro', 'Porto Alegre', 'RS',
     '90001-970', NULL),
    (106, 'Maria Aparecida Souza', 'F', 'CPF 987.654.321-00', 'Rua Barão de Jaguara', '1010', 'Centro', 'Campinas',
     'SP', '13015-904', '(19) 3231-4455', NULL, NULL, NULL, NULL, NULL, NULL, NULL);

INSERT INTO kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, valor_total,
                                  situacao, chave_acesso_nfe) VALUES
    (7001, 1, 12345, '1', TIMESTAMP '2026-11-20 00:00:00', 3000.00, 'N', '35261112345678000195550010000123451123456780'),
    (7002, 1, 12346, '1', TIMESTAMP '2026-11-21 00:00:00', 1850.40, 'N', '35261112345678000195550010000123461123456781'),
    (7003, 1, 12347, '1', TIMESTAMP '2026-11-22 00:00:00', 980.00, 'N', '35261112345678000195550010000123471123456782'),
    (7004, 1, 12348, '1', TIMESTAMP '2026-11-24 00:00:00', 4420.00, 'N', '35261112345678000195550010000123481123456783'),
    (7005, 1, 12349, '1', TIMESTAMP '2026-11-25 00:00:00', 2600.00, 'N', '35261112345678000195550010000123491123456784');

INSERT INTO kevra_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, chave_acesso, numero_documento, serie, situacao,
                                   forma_emissao, arquivo_nfe)
SELECT sequencial_nota_saida, sequencial_nota_saida, chave_acesso_nfe, nota_saida, serie, 'A', 1,
       '<?xml version="1.0" encoding="UTF-8"?><nfeProc versao="4.00"><NFe><infNFe Id="NFe' || chave_acesso_nfe
       || '"/></NFe></nfeProc>'
  FROM kevra_mat.nota_saida;

-- Titles: customer, account, bank, species and dates vary so that every writer meets
-- billing addresses, persons, discounts, fines and interest.
INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, data_desconto, valor, mora_diaria, multa, desconto,
                                      abatimento, observacao, situacao_aprovacao)
SELECT 1000 + n, 1, 1, t.numero, t.cliente, 'DM', t.conta, t.banco, t.conta, t.nosso,
       TIMESTAMP '2026-11-20 00:00:00' + (n % 5) * INTERVAL '1 day',
       TIMESTAMP '2026-12-20 00:00:00' + (n % 7) * INTERVAL '5 day',
       TIMESTAMP '2026-12-20 00:00:00' + (n % 7) * INTERVAL '5 day',
       CASE WHEN n % 3 = 0 THEN TIMESTAMP '2026-12-10 00:00:00' END,
       t.valor, 0.0333, 2, CASE WHEN n % 3 = 0 THEN 1.5 ELSE 0 END, NULL,
       CASE WHEN n % 4 = 0 THEN 'Pedido ' || n || E'\r\nEntregar na expedição' END, 'A'
  FROM (VALUES
        (1, '12345-01', 101, 1, 237, '00000000101', 1500.00),
        (2, '12345-02', 101, 1, 237, '00000000102', 1500.00),
        (3, '12346-01', 102, 1, 237, '00000000103', 1850.40),
        (4, '12347-01', 103, 1, 237, '00000000104', 980.00),
        (5, '12348-01', 104, 2, 341, '00000105', 2210.00),
        (6, '12348-02', 104, 2, 341, '00000106', 2210.00),
        (7, '12349-01', 105, 2, 341, '00000107', 2600.00),
        (8, 'S-2026-0815', 106, 3, 637, NULL, 745.90),
        (9, 'S-2026-0816', 102, 3, 637, NULL, 3120.00),
        (10, 'S-2026-0817', 101, 3, 637, NULL, 1290.00),
        (11, 'R-5501/1', 103, 4, 633, '0000000111', 890.00),
        (12, 'R-5501/2', 103, 4, 633, '0000000112', 890.00),
        (13, 'R-5502/1', 105, 4, 633, '0000000113', 4100.00),
        (14, 'B-7710-1', 104, 5, 107, '00000000114', 5300.00),
        (15, 'B-7710-2', 104, 5, 107, '00000000115', 5300.00),
        (16, 'B-7711-1', 106, 5, 107, '00000000116', 630.25)) AS t (n, numero, cliente, conta, banco, nosso, valor);

INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, sequencial_nota_saida)
VALUES (1, 1001, 7001), (2, 1002, 7001), (3, 1003, 7002), (4, 1004, 7003), (5, 1005, 7004), (6, 1006, 7004),
       (7, 1007, 7005);

-- ---------------------------------------------------------------- remittances and instructions
INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,
                               numero_remessa, identificador_remessa) VALUES
    (1, 1, 237, 1, TIMESTAMP '2026-12-01 09:15:30', 1, '0112001'),
    (2, 1, 341, 2, TIMESTAMP '2026-12-01 09:20:11', 1, '0112001'),
    (3, 1, 637, 3, TIMESTAMP '2026-12-01 10:02:45', 1, '0112001'),
    (4, 1, 633, 4, TIMESTAMP '2026-12-01 10:30:00', 1, '0112001'),
    (5, 1, 107, 5, TIMESTAMP '2026-12-01 11:45:09', 1, '0112001');

-- Registrations in each account's remittance; later instructions still pending.
INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao)
SELECT 100 + n, 1000 + n, 1, CASE WHEN n IN (2, 6, 10, 12, 15) THEN NULL ELSE t.remessa END,
       TIMESTAMP '2026-11-28 08:00:00' + n * INTERVAL '10 minute', 'kevra', NULL, 'A'
  FROM (VALUES (1, 1), (2, 1), (3, 1), (4, 1), (5, 2), (6, 2), (7, 2), (8, 3), (9, 3), (10, 3),
               (11, 4), (12, 4), (13, 4), (14, 5), (15, 5), (16, 5)) AS t (n, remessa);

INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao) VALUES
    (201, 1003, 6, NULL, TIMESTAMP '2026-12-02 14:00:00', 'kevra', '15/01/2027', 'A'),
    (202, 1004, 4, NULL, TIMESTAMP '2026-12-02 14:05:00', 'kevra', '50,00', 'A'),
    (203, 1007, 2, NULL, TIMESTAMP '2026-12-02 14:10:00', 'kevra', NULL, 'A'),
    (204, 1009, 9, NULL, TIMESTAMP '2026-12-02 14:15:00', 'kevra', NULL, 'A'),
    (205, 1013, 6, NULL, TIMESTAMP '2026-12-02 14:20:00', 'kevra', '10/02/2027', 'A'),
    (206, 1014, 31, NULL, TIMESTAMP '2026-12-02 14:25:00', 'kevra', 'Endereço atualizado', 'A');
