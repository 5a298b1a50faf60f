-- Demo data of the remittance windows: the login kevra works with both companies and may
-- undo a sent remittance; company 1 negotiated the Sofisa title S-2026-0817 in a bordero,
-- so the attachment by bordero has something to take. The pending instructions of
-- 910_remessa_demo.sql are what a new remittance of each account can attach.

INSERT INTO kevra.empresa_usuario (usuario, codigo_empresa) VALUES ('kevra', 1), ('kevra', 12);

INSERT INTO kevra_rh.funcionario (codigo_funcionario, nome, username, permite_desfazer_remessa_banc)
VALUES (1, 'Operador Kevra', 'kevra', 1);

INSERT INTO kevra_fin.bordero (sequencial_bordero, codigo_empresa, data, codigo_banco)
VALUES (3001, 1, TIMESTAMP '2026-12-03 00:00:00', 637);

UPDATE kevra_fin.titulo_receber SET sequencial_bordero = 3001 WHERE sequencial_titulo_receber = 1010;
