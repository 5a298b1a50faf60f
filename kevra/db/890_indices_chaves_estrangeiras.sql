-- The indexes a host has on its foreign keys: every column that names a row of another
-- table is searched by that row (a title's receipts, an instruction's rebates, a return's
-- rows), and without its index each such question reads the whole table, which on a
-- database of years costs seconds a question. (The keys already led by an index of their
-- own tables are not repeated here.)
CREATE INDEX IF NOT EXISTS auto_texto_id_processo_notificacao ON kevra.auto_texto (id_processo_notificacao);
CREATE INDEX IF NOT EXISTS cep_codigo_cidade ON kevra.cep (codigo_cidade);
CREATE INDEX IF NOT EXISTS empresa_usuario_codigo_empresa ON kevra.empresa_usuario (codigo_empresa);
CREATE INDEX IF NOT EXISTS bordero_codigo_banco ON kevra_fin.bordero (codigo_banco);
CREATE INDEX IF NOT EXISTS bordero_codigo_empresa ON kevra_fin.bordero (codigo_empresa);
CREATE INDEX IF NOT EXISTS conta_corrente_retorno_codigo_carteira ON kevra_fin.conta_corrente_retorno (codigo_carteira);
CREATE INDEX IF NOT EXISTS conta_corrente_retorno_codigo_historico ON kevra_fin.conta_corrente_retorno (codigo_historico);
CREATE INDEX IF NOT EXISTS conta_corrente_retorno_sequencial_conta_liquidacao ON kevra_fin.conta_corrente_retorno (sequencial_conta_liquidacao);
CREATE INDEX IF NOT EXISTS conversao_titulo_receber_sequencial_titulo_receber ON kevra_fin.conversao_titulo_receber (sequencial_titulo_receber);
CREATE INDEX IF NOT EXISTS desconto_duplicata_factoring_codigo_factoring ON kevra_fin.desconto_duplicata_factoring (codigo_factoring);
CREATE INDEX IF NOT EXISTS especie_cobranca_codigo_carteira ON kevra_fin.especie_cobranca (codigo_carteira);
CREATE INDEX IF NOT EXISTS especie_cobranca_sequencial_conta_corrente ON kevra_fin.especie_cobranca (sequencial_conta_corrente);
CREATE INDEX IF NOT EXISTS instrucao_banco_codigo_instrucao_cobranca ON kevra_fin.instrucao_banco (codigo_instrucao_cobranca);
CREATE INDEX IF NOT EXISTS instrucao_titulo_codigo_instrucao_cobranca ON kevra_fin.instrucao_titulo (codigo_instrucao_cobranca);
CREATE INDEX IF NOT EXISTS item_conversao_receber_sequencial_conversao ON kevra_fin.item_conversao_receber (sequencial_conversao);
CREATE INDEX IF NOT EXISTS item_conversao_receber_sequencial_titulo_receber ON kevra_fin.item_conversao_receber (sequencial_titulo_receber);
CREATE INDEX IF NOT EXISTS parametros_rec_historico ON kevra_fin.parametros (rec_historico);
CREATE INDEX IF NOT EXISTS parametros_cobranca_codigo_empresa ON kevra_fin.parametros_cobranca (codigo_empresa);
CREATE INDEX IF NOT EXISTS parametros_cobranca_sequencial_conta_corrente ON kevra_fin.parametros_cobranca (sequencial_conta_corrente);
CREATE INDEX IF NOT EXISTS recebimento_fatura_sequencial_titulo_receber ON kevra_fin.recebimento_fatura (sequencial_titulo_receber);
CREATE INDEX IF NOT EXISTS recebimento_titulo_sequencial_titulo_receber ON kevra_fin.recebimento_titulo (sequencial_titulo_receber);
CREATE INDEX IF NOT EXISTS relac_abatimento_cobranca_id_recebimento_titulo ON kevra_fin.relac_abatimento_cobranca (id_recebimento_titulo);
CREATE INDEX IF NOT EXISTS relac_abatimento_cobranca_sequencial_instrucao_receber ON kevra_fin.relac_abatimento_cobranca (sequencial_instrucao_receber);
CREATE INDEX IF NOT EXISTS relacionamento_titulo_receber_sequencial_nota_saida ON kevra_fin.relacionamento_titulo_receber (sequencial_nota_saida);
CREATE INDEX IF NOT EXISTS remessa_codigo_banco ON kevra_fin.remessa (codigo_banco);
CREATE INDEX IF NOT EXISTS remessa_codigo_empresa ON kevra_fin.remessa (codigo_empresa);
CREATE INDEX IF NOT EXISTS retorno_codigo_banco ON kevra_fin.retorno (codigo_banco);
CREATE INDEX IF NOT EXISTS retorno_sequencial_conta_corrente ON kevra_fin.retorno (sequencial_conta_corrente);
CREATE INDEX IF NOT EXISTS titulo_receber_codigo_especie ON kevra_fin.titulo_receber (codigo_especie);
CREATE INDEX IF NOT EXISTS titulo_receber_id_especie_cobranca ON kevra_fin.titulo_receber (id_especie_cobranca);
CREATE INDEX IF NOT EXISTS filial_codigo_empresa_filial ON kevra_fis.filial (codigo_empresa_filial);
CREATE INDEX IF NOT EXISTS nota_entrada_codigo_empresa ON kevra_mat.nota_entrada (codigo_empresa);
CREATE INDEX IF NOT EXISTS nota_entrada_documentos_nota_saida_relacionada ON kevra_mat.nota_entrada_documentos (nota_saida_relacionada);
CREATE INDEX IF NOT EXISTS nota_saida_codigo_empresa ON kevra_mat.nota_saida (codigo_empresa);
CREATE INDEX IF NOT EXISTS boletim_ocorrencia_dev_sequencial_nota_entrada ON kevra_ven.boletim_ocorrencia_dev (sequencial_nota_entrada);
CREATE INDEX IF NOT EXISTS item_romaneio_sequencial_romaneio ON kevra_ven.item_romaneio (sequencial_romaneio);
CREATE INDEX IF NOT EXISTS romaneio_codigo_empresa ON kevra_ven.romaneio (codigo_empresa);
CREATE INDEX IF NOT EXISTS notificacao_anexo_id_notificacao ON kevra.notificacao_anexo (id_notificacao);
