-- Demo rows of the return matching: the history of a settlement by return and the
-- companies' defaults for it, so that a demo return line completes from its title.
INSERT INTO kevra_fin.historico_bancario (codigo_historico, descricao, codigo_especie_movimento)
VALUES (1, 'Recebimento de títulos por retorno bancário', 'CRT');

UPDATE kevra_fin.parametros
   SET rec_historico = 1, rec_tipo_baixa = 1, instrucao_abatimento_cobranca = 4
 WHERE codigo_empresa IN (1, 12);
