-- Demo data: two companies and the configuration row.
INSERT INTO kevra.config_kevra (id_config, ativa_log_auditoria, versao_sistema, data_atualizacao)
VALUES (1, 0, '7.3.12', TIMESTAMP '2026-11-30 18:00:00');

INSERT INTO kevra_fis.empresa (codigo_empresa, razao_social, nome_fantasia, cnpj)
VALUES (1, 'Comércio de Tecidos São João Ltda', 'Tecidos São João', '12.345.678/0001-95'),
       (12, 'Indústria Metalúrgica Açoforte S.A.', 'Açoforte', '98.765.432/0001-98');
