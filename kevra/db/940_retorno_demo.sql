-- Demo returns of company 1: a Bradesco file imported and waiting to be processed, an Itaú
-- return registered with no file yet, a Bradesco file already processed, and a Bradesco
-- return with no file yet (the README's import example, kevra/host/exemplos/CB101201.RET). The rows
-- name the demo titles of 910_remessa_demo.sql by the control field the remittance wrote
-- (account key in 10 digits, title key in 15).

UPDATE kevra_fin.conta_corrente SET layout_retorno = 1 WHERE sequencial_conta_corrente <= 5;

INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente, data, nome_arquivo,
                               excluido) VALUES
    (1, 1, 237, 1, TIMESTAMP '2026-12-08 10:12:40', '.', 0),
    (2, 1, 341, 2, TIMESTAMP '2026-12-09 09:30:05', '.', 0),
    (3, 1, 237, 1, TIMESTAMP '2026-12-05 16:45:00', 'CB051201.RET', 0),
    (4, 1, 237, 1, TIMESTAMP '2026-12-10 08:05:00', '.', 0);

INSERT INTO kevra_fin.log_retorno (id_log_retorno, sequencial_retorno, data, arquivo, estrutura, registros, importados, rejeitados,
                                   processado, excluido) VALUES
    (1, 1, TIMESTAMP '2026-12-08 10:14:02', '/home/kevra/retorno/CB081201.RET', 'OK', 3, 0, 0, 0, 0),
    (3, 3, TIMESTAMP '2026-12-05 16:46:10', '/home/kevra/retorno/CB051201.RET', 'OK', 2, 2, 0, 1, 0);

INSERT INTO kevra_fin.arquivo_retorno (id_arquivo_retorno, sequencial_retorno, codigo_empresa, linha, codigo_ocorrencia,
                                       descricao_ocorrencia, motivo_rejeicao, seu_numero, nosso_numero, numero_titulo,
                                       carteira_banco, data_movimento, data_credito, data_vencimento, valor_pago, valor_despesa,
                                       valor_encargos, valor_desconto, valor_acrescimo, valor_bruto, valor_titulo,
                                       sequencial_titulo_receber, sequencial_conta_corrente, sequencial_conta_original,
                                       numero_conta_corrente, digito_conta_corrente, numero_agencia, digito_agencia,
                                       carteira_titulo, vencido, atualiza_nosso_numero, executa_ret_instrucao,
                                       executa_mov_bancario, processado, rejeitado, situacao, excluido, seleciona, conciliado,
                                       complemento)
SELECT r.id, r.retorno, 1, r.linha, r.ocorrencia, r.descricao, r.motivo,
       lpad('1', 10, '0') || lpad(r.titulo::text, 15, '0'), t.numero_titulo_banco, t.numero_titulo,
       9, r.movimento, r.credito, t.data_vencimento, r.pago, r.despesa, 0, 0, 0, r.pago, t.valor,
       r.titulo, 1, 1, 12345, 6, 3393, 5, 9, 0, 0, 1, r.liquida, r.processado, 0, r.situacao, 0, 0, 'S', NULL
  FROM (VALUES
        (1, 1, 2, 2, 'Entrada Confirmada', NULL, 1001, TIMESTAMP '2026-12-07 00:00:00', NULL::timestamp, 0.00, 2.45, 0, 0, NULL),
        (2, 1, 3, 6, 'Liquidação', NULL, 1002, TIMESTAMP '2026-12-07 00:00:00', TIMESTAMP '2026-12-08 00:00:00', 1500.00, 2.45, 1, 0,
         NULL),
        (3, 1, 4, 3, 'Entrada Rejeitada', 'Nosso número inválido', 1003, TIMESTAMP '2026-12-07 00:00:00', NULL, 0.00, 0.00, 0, 0,
         NULL),
        (4, 3, 2, 2, 'Entrada Confirmada', NULL, 1003, TIMESTAMP '2026-12-04 00:00:00', NULL, 0.00, 2.45, 0, 1, 'O'),
        (5, 3, 3, 2, 'Entrada Confirmada', NULL, 1004, TIMESTAMP '2026-12-04 00:00:00', NULL, 0.00, 2.45, 0, 1, 'O'))
       AS r (id, retorno, linha, ocorrencia, descricao, motivo, titulo, movimento, credito, pago, despesa, liquida, processado,
             situacao)
  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = r.titulo;
