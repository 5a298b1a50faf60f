-- Demo rows of the generation: each demo account's collection species is in homologation
-- with its bank, so the first generation of a pair seals its settings (and warns); account
-- 1 sends the NF-e files of its remittances with its auto text.

INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente, id_especie_cobranca, homologado)
SELECT id_especie_cobranca, sequencial_conta_corrente, id_especie_cobranca, 0
  FROM kevra_fin.especie_cobranca
 WHERE id_especie_cobranca BETWEEN 1 AND 5;

INSERT INTO kevra.processo_notificacao (id_processo_notificacao, descricao, remetente_default)
VALUES (1, 'Remessa de XML ao banco', 'nfe@tecidossaojoao.com.br');
INSERT INTO kevra.auto_texto (id_auto_texto, descricao, assunto, mensagem, id_processo_notificacao)
VALUES (1, 'XML da remessa', 'XML da remessa de <DATA_REMESSA>',
        'Conta <CONTA_REMESSA>, agência <AGENCIA_REMESSA>. Anexo: <LISTA_ANEXO>', 1);

UPDATE kevra_fin.conta_corrente SET id_auto_texto = 1 WHERE sequencial_conta_corrente = 1;
