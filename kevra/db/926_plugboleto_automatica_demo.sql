-- Demo data of an automatic boleto service account ("PA"): company 1's second Banco Inter
-- account sends its instructions without waiting for the service's files. Two titles wait
-- for their registration; the "PM" account 9 of 925 keeps the manual mode.

INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, digito,
                                      nome, codigo_cedente, digito_cedente, identificacao_empresa_cobranca,
                                      codigo_empresa_banco, aceite_cobranca, nome_beneficiario, tipo_cnpj_remessa,
                                      layout_remessa, dias_receb_apos_vencimento, imprime_sacador_avalista, tipo_remessa,
                                      gerar_remessa_xml_nfe)
VALUES (10, 1, 9, '7654330', '5', 'Inter PlugBoleto Automático', '7654330', '5', '0001765433000', '7654330', 'N',
        'Comércio de Tecidos São João Ltda', '02', 1, 30, 0, 'PA', 0);

INSERT INTO kevra_fin.especie_cobranca (id_especie_cobranca, descricao, codigo_carteira, sequencial_conta_corrente,
                                        cobranca_registrada, impressao_vencimento_fat)
VALUES (10, 'Cobrança Inter PlugBoleto Automático', 77, 10, 1, 'A');

INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, valor, mora_diaria, multa, desconto, situacao_aprovacao,
                                      id_integracao_plugboleto)
SELECT 1110 + n, 1, 1, t.numero, t.cliente, 'DM', 10, 77, 10, lpad((77100 + n)::text, 11, '0'),
       TIMESTAMP '2026-12-02 00:00:00', TIMESTAMP '2027-01-20 00:00:00', TIMESTAMP '2027-01-20 00:00:00', t.valor, 0.0333, 2, 0,
       'A', 'pa-demo-' || n
  FROM (VALUES (1, 'I-9101-01', 101, 980.00),
               (2, 'I-9102-01', 104, 1530.25)) AS t (n, numero, cliente, valor);

INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao) VALUES
    (311, 1111, 1, NULL, TIMESTAMP '2026-12-02 10:00:00', 'kevra', NULL, 'A'),
    (312, 1112, 1, NULL, TIMESTAMP '2026-12-02 10:05:00', 'kevra', NULL, 'A');
