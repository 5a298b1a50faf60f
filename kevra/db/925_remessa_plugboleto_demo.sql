-- Demo data of the boleto service's instruction wizard: company 1 also collects through
-- Banco Inter with a PlugBoleto account of manual mode ("PM"). Its titles have pending
-- instructions of four service codes (registration, write-off, change of due date and
-- rebate), so that "Novo" on that account makes one remittance per code.

INSERT INTO kevra_fin.banco (codigo_banco, nome, layout_arquivo_remessa, prefixo_remessa, extensao_remessa, prefixo_retorno,
                             extensao_retorno)
VALUES (77, 'BANCO INTER S.A.', 'CNAB400', 'BI', 'REM', 'BI', 'RET');

INSERT INTO kevra_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia, digito, nome, cnpj)
VALUES (9, 77, 1, '9', 'Belo Horizonte', '00.416.968/0001-01');

INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, digito,
                                      nome, codigo_cedente, digito_cedente, identificacao_empresa_cobranca,
                                      codigo_empresa_banco, aceite_cobranca, nome_beneficiario, tipo_cnpj_remessa,
                                      layout_remessa, dias_receb_apos_vencimento, imprime_sacador_avalista, tipo_remessa,
                                      gerar_remessa_xml_nfe)
VALUES (9, 1, 9, '7654321', '0', 'Inter PlugBoleto', '7654321', '0', '0001765432100', '7654321', 'N',
        'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 'PM', 0);

UPDATE kevra_fin.banco SET sequencial_conta_corrente = 9 WHERE codigo_banco = 77;

INSERT INTO kevra_fin.carteira (codigo_carteira, descricao, carteira_impressao, carteira_remessa, variacao, imprime_boleto,
                                especie_boleto, instrucao_1, instrucao_2, dias_protesto, dias_devolucao, tipo_cobranca)
VALUES (77, 'Inter 112', '112', NULL, NULL, 1, '01', '00', '00', NULL, 30, 0);

INSERT INTO kevra_fin.especie_cobranca (id_especie_cobranca, descricao, codigo_carteira, sequencial_conta_corrente,
                                        cobranca_registrada, impressao_vencimento_fat)
VALUES (9, 'Cobrança Inter PlugBoleto', 77, 9, 1, 'A');

INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao, nao_enviar, liquida_titulo)
SELECT 77, m.instrucao, m.codigo, 0, CASE WHEN m.instrucao = 50 THEN 1 ELSE 0 END
  FROM (VALUES (1, '01'), (2, '02'), (4, '04'), (5, '05'), (6, '06'), (9, '09'), (10, '18'), (31, '31'),
               (50, '06'), (51, '02')) AS m (instrucao, codigo);

INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, valor, mora_diaria, multa, desconto, situacao_aprovacao,
                                      id_integracao_plugboleto)
SELECT 1100 + n, 1, 1, t.numero, t.cliente, t.especie, 9, 77, 9, lpad((77000 + n)::text, 11, '0'),
       TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2027-01-10 00:00:00' + n * INTERVAL '5 day',
       TIMESTAMP '2027-01-10 00:00:00' + n * INTERVAL '5 day', t.valor, 0.0333, 2, 0, 'A', 'pb-demo-' || n
  FROM (VALUES (1, 'I-9001-01', 101, 'DM', 1200.00),
               (2, 'I-9001-02', 101, 'DM', 1200.00),
               (3, 'I-9002-01', 102, 'DS', 860.50),
               (4, 'I-9003-01', 104, 'DM', 2475.00),
               (5, 'I-9004-01', 105, 'DM', 3300.00),
               (6, 'I-9005-01', 106, 'DS', 415.90)) AS t (n, numero, cliente, especie, valor);

-- Pending: three registrations, a write-off, a change of due date and a rebate.
INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao) VALUES
    (301, 1101, 1, NULL, TIMESTAMP '2026-12-01 09:00:00', 'kevra', NULL, 'A'),
    (302, 1102, 1, NULL, TIMESTAMP '2026-12-01 09:05:00', 'kevra', NULL, 'A'),
    (303, 1103, 1, NULL, TIMESTAMP '2026-12-01 09:10:00', 'kevra', NULL, 'A'),
    (304, 1104, 2, NULL, TIMESTAMP '2026-12-04 15:30:00', 'kevra', NULL, 'A'),
    (305, 1105, 6, NULL, TIMESTAMP '2026-12-07 11:20:00', 'kevra', '20/02/2027', 'A'),
    (306, 1106, 4, NULL, TIMESTAMP '2026-12-09 16:45:00', 'kevra', '40,00', 'A');
