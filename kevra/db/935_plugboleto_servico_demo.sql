-- Demo rows that reach the boleto service flows (kevra_host --servico-demo answers as the
-- service on loopback): the titles of the "PM" account 9 and the "PA" account 10 are
-- homologated, so "Gerar Arquivo" / "Enviar Arquivo" is not refused for their species, and
-- remittance 90 of account 9 (7654321) registers two titles of its own.

UPDATE kevra_fin.titulo_receber SET homologacao = 1 WHERE sequencial_conta_corrente IN (9, 10);

INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, valor, mora_diaria, multa, desconto, situacao_aprovacao,
                                      id_integracao_plugboleto, homologacao)
SELECT 1120 + n, 1, 1, t.numero, t.cliente, 'DM', 9, 77, 9, lpad((77200 + n)::text, 11, '0'),
       TIMESTAMP '2026-12-03 00:00:00', TIMESTAMP '2027-01-25 00:00:00', TIMESTAMP '2027-01-25 00:00:00', t.valor, 0.0333, 2, 0,
       'A', 'pb-demo-2' || n, 1
  FROM (VALUES (1, 'I-9201-01', 101, 640.00),
               (2, 'I-9202-01', 102, 1875.40)) AS t (n, numero, cliente, valor);

INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,
                               numero_remessa, identificador_remessa) VALUES
    (90, 1, 77, 9, TIMESTAMP '2026-12-03 09:00:00', 1, '0312001');

INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao) VALUES
    (321, 1121, 1, 90, TIMESTAMP '2026-12-03 09:00:00', 'kevra', NULL, 'A'),
    (322, 1122, 1, 90, TIMESTAMP '2026-12-03 09:05:00', 'kevra', NULL, 'A');
