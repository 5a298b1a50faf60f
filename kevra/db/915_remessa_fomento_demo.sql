-- Demo data of the remittance writers of Banco Votorantim, Banco Prosper and the factoring
-- companies ZFAC, TrendBank, Kobold, Factoring NA and Credit Partners: company 1 has one
-- account at each, whose own writer export (CONTA_CORRENTE.REMESSA_COBRANCA_ELETRONICA)
-- writes its CNAB 400 files, and one remittance per account holding a registration, a
-- change of due date and a write-off still to be sent, so that "Gerar Arquivo" on it
-- writes the file. The remittances are 98521 to 98527 (account 21 to 27), in the range the
-- window tests keep when they clear the remittances they made. Banco Votorantim keeps its clearing code 655; the other collectors have
-- codes of the host's bank table, 901 to 906, that name no bank of the clearing house.

INSERT INTO kevra_fin.banco (codigo_banco, nome, layout_arquivo_remessa, prefixo_remessa, extensao_remessa,
                             prefixo_retorno, extensao_retorno, densidade_gravacao, versao_leiaute_arquivo,
                             versao_leiaute_lote) VALUES
    (655, 'BANCO VOTORANTIM S.A.', 'CNAB400', 'VT', 'REM', 'VT', 'RET', '01600', '040', '030'),
    (901, 'BANCO PROSPER S.A.', 'CNAB400', 'PR', 'REM', 'PR', 'RET', '01600', '040', '030'),
    (902, 'ZFAC FOMENTO MERCANTIL', 'CNAB400', 'ZF', 'REM', 'ZF', 'RET', '01600', '040', '030'),
    (903, 'TRENDBANK FOMENTO', 'CNAB400', 'TB', 'REM', 'TB', 'RET', '01600', '040', '030'),
    (904, 'KOBOLD FACTORING', 'CNAB400', 'KB', 'REM', 'KB', 'RET', '01600', '040', '030'),
    (905, 'FACTORING NA', 'CNAB400', 'NA', 'REM', 'NA', 'RET', '01600', '040', '030'),
    (906, 'CREDIT PARTNERS FOMENTO', 'CNAB400', 'CP', 'REM', 'CP', 'RET', '01600', '040', '030');

INSERT INTO kevra_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia, digito, nome, cnpj) VALUES
    (21, 655, 1, '0', 'São Paulo', '59.588.111/0001-03'),
    (22, 901, 1, '1', 'Rio de Janeiro', '74.828.799/0001-45'),
    (23, 902, 1, '2', 'São Paulo', '12.345.987/0001-60'),
    (24, 903, 1, '3', 'Campinas', '23.456.098/0001-71'),
    (25, 904, 1, '4', 'Curitiba', '34.567.109/0001-82'),
    (26, 905, 1, '5', 'Porto Alegre', '45.678.210/0001-93'),
    (27, 906, 1, '6', 'Belo Horizonte', '56.789.321/0001-04');

INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, digito,
                                      nome, codigo_cedente, digito_cedente, identificacao_empresa_cobranca,
                                      codigo_empresa_banco, uso_banco_cobranca, aceite_cobranca, nome_beneficiario,
                                      tipo_cnpj_remessa, layout_remessa, dias_receb_apos_vencimento,
                                      imprime_sacador_avalista, gerar_remessa_xml_nfe, remessa_cobranca_eletronica) VALUES
    (21, 1, 21, '0655210', '7', 'Votorantim Cobrança', '655210', '7', '00065521000000000000', '65521070', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_votorantim'),
    (22, 1, 22, '0901220', '3', 'Prosper Cobrança', '901220', '3', '00090122000000000000', '901220', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_prosper'),
    (23, 1, 23, '0902230', '1', 'ZFAC Fomento', '902230', '1', '00090223000000000000', '90223010', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_zfac'),
    (24, 1, 24, '0903240', '8', 'TrendBank Fomento', '903240', '8', '00090324000000000000', '90324080', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_trend_bank'),
    (25, 1, 25, '0904250', '5', 'Kobold Factoring', '904250', '5', '00090425000000000000', '90425050', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_kobold'),
    (26, 1, 26, '0905260', '2', 'Factoring NA', '905260', '2', '00090526000000000000', '905260', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_factoring_na'),
    (27, 1, 27, '0906270', '9', 'Credit Partners Fomento', '906270', '9', '00090627000000000000', '906270', '9', 'N',
     'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 0, 'ex_gera_remessa_cobranca_creditpartners');

UPDATE kevra_fin.banco b SET sequencial_conta_corrente = c.sequencial_conta_corrente
  FROM kevra_fin.conta_corrente c JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia
 WHERE a.codigo_banco = b.codigo_banco AND b.codigo_banco IN (655, 901, 902, 903, 904, 905, 906);

-- One wallet per account; the collector registers the title and the company prints its boleto.
INSERT INTO kevra_fin.carteira (codigo_carteira, descricao, carteira_impressao, carteira_remessa, variacao, imprime_boleto,
                                especie_boleto, instrucao_1, instrucao_2, dias_protesto, dias_devolucao, tipo_cobranca)
SELECT 20 + n, d, '1', NULL, NULL, 1, '01', '00', '00', 5, 30, 2
  FROM (VALUES (1, 'Votorantim cedida'), (2, 'Prosper cedida'), (3, 'ZFAC fomento'), (4, 'TrendBank fomento'),
               (5, 'Kobold fomento'), (6, 'Factoring NA fomento'), (7, 'Credit Partners fomento')) AS c (n, d);

INSERT INTO kevra_fin.especie_cobranca (id_especie_cobranca, descricao, codigo_carteira, sequencial_conta_corrente,
                                        cobranca_registrada, impressao_vencimento_fat)
SELECT 20 + n, 'Cobrança ' || d, 20 + n, 20 + n, 1, 'A'
  FROM (VALUES (1, 'Votorantim'), (2, 'Prosper'), (3, 'ZFAC'), (4, 'TrendBank'), (5, 'Kobold'), (6, 'Factoring NA'),
               (7, 'Credit Partners')) AS c (n, d);

INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao, nao_enviar, liquida_titulo)
SELECT b.codigo_banco, m.instrucao, m.codigo, 0, CASE WHEN m.instrucao = 50 THEN 1 ELSE 0 END
  FROM kevra_fin.banco b
 CROSS JOIN (VALUES (1, '01'), (2, '02'), (4, '04'), (5, '05'), (6, '06'), (9, '09'), (10, '18'), (31, '31'),
                    (50, '06'), (51, '02')) AS m (instrucao, codigo)
 WHERE b.codigo_banco IN (655, 901, 902, 903, 904, 905, 906);

-- The invoices of the titles sent in these remittances, with their NF-e.
INSERT INTO kevra_mat.nota_saida (sequencial_nota_saida, codigo_empresa, nota_saida, serie, data_emissao, valor_total,
                                  situacao, chave_acesso_nfe)
SELECT 7020 + n, 1, 12400 + n, '1', TIMESTAMP '2026-12-01 00:00:00' + n * INTERVAL '1 day', 1000.00 + 250 * n, 'N',
       '352612123456780001955500100001240' || n || '1' || lpad((12345670 + n)::text, 8, '0') || (n % 10)
  FROM generate_series(1, 7) AS n;

INSERT INTO kevra_nfe.nota_fiscal (id_nota_fiscal, sequencial_nota_saida, chave_acesso, numero_documento, serie, situacao,
                                   forma_emissao, arquivo_nfe)
SELECT sequencial_nota_saida, sequencial_nota_saida, chave_acesso_nfe, nota_saida, serie, 'A', 1,
       '<?xml version="1.0" encoding="UTF-8"?><nfeProc versao="4.00"><NFe><infNFe Id="NFe' || chave_acesso_nfe
       || '"/></NFe></nfeProc>'
  FROM kevra_mat.nota_saida
 WHERE sequencial_nota_saida BETWEEN 7021 AND 7027;

-- Three titles per account (k 1 to 3): the first is registered by the remittance, the
-- second has its due date moved, the third is written off; the customers vary.
INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, data_desconto, valor, mora_diaria, multa, desconto,
                                      abatimento, situacao_aprovacao)
SELECT 1200 + 10 * c.n + k, 1, 1, 'F' || (12400 + c.n) || '-0' || k, 101 + (c.n + k) % 6, 'DM', 20 + c.n, c.banco,
       20 + c.n, lpad((c.n * 1000 + k)::text, 8, '0'),
       TIMESTAMP '2026-12-01 00:00:00' + c.n * INTERVAL '1 day',
       TIMESTAMP '2027-01-05 00:00:00' + (c.n + 10 * k) * INTERVAL '1 day',
       TIMESTAMP '2027-01-05 00:00:00' + (c.n + 10 * k) * INTERVAL '1 day',
       CASE WHEN k = 1 THEN TIMESTAMP '2026-12-28 00:00:00' END,
       round((1000.00 + 250 * c.n) / 3, 2), 0.0333, 2, CASE WHEN k = 1 THEN 1.5 ELSE 0 END, NULL, 'A'
  FROM (VALUES (1, 655), (2, 901), (3, 902), (4, 903), (5, 904), (6, 905), (7, 906)) AS c (n, banco)
 CROSS JOIN generate_series(1, 3) AS k;

INSERT INTO kevra_fin.relacionamento_titulo_receber (sequencial_relacionamento, sequencial_titulo_receber, sequencial_nota_saida)
SELECT 20 + 10 * n + k, 1200 + 10 * n + k, 7020 + n
  FROM generate_series(1, 7) AS n CROSS JOIN generate_series(1, 3) AS k;

INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,
                               numero_remessa, identificador_remessa)
SELECT 98520 + n, 1, banco, 20 + n, TIMESTAMP '2026-12-14 09:00:00' + n * INTERVAL '7 minute', 1, '1412001'
  FROM (VALUES (1, 655), (2, 901), (3, 902), (4, 903), (5, 904), (6, 905), (7, 906)) AS c (n, banco);

INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao)
SELECT 400 + 10 * n + k, 1200 + 10 * n + k, i.codigo, 98520 + n,
       TIMESTAMP '2026-12-12 10:00:00' + (10 * n + k) * INTERVAL '3 minute', 'kevra', i.complemento, 'A'
  FROM generate_series(1, 7) AS n
 CROSS JOIN (VALUES (1, 1, NULL), (2, 6, '10/03/2027'), (3, 2, NULL)) AS i (k, codigo, complemento);
