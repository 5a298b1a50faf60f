-- Demo data of every bank layout: company 1 has one account for each remittance writer of
-- the module (and one for each bank the generic CNAB 240 writer writes for), at the bank
-- whose reader reads its returns. Each account names its writer and its reader
-- (CONTA_CORRENTE.REMESSA_COBRANCA_ELETRONICA and RETORNO_COBRANCA_ELETRONICA), its layout
-- item, the prefix and extension of its files (checked on import), one wallet and one
-- collection species in homologation; it has three open titles, a remittance 62nn that
-- registers them, and a return 62nn registered with no file yet, so that "Gerar Arquivo"
-- on the remittance writes the bank's file, and "Importar Arquivo" on the return reads
-- the bank's answer to it.
--
-- Keys: account, agency, wallet, species, remittance and return 6200 + n; titles and
-- their instructions 620000 + 10 n + k (k = 1 to 3). The account number is 62000 + n and
-- the file prefix is the one the table gives; the main README lists the accounts by bank.

CREATE TEMPORARY TABLE demo_layout (
    n         int PRIMARY KEY,
    escritor  text NOT NULL, -- the writer's export
    leitor    text,          -- the reader's export; none: no reader of the bank reads the layout
    banco     int NOT NULL,
    nome      text NOT NULL, -- the bank's name, for a bank not yet in the demo
    item      int NOT NULL,  -- LAYOUT_REMESSA: 0 CNAB240, 1 CNAB 400, 2 CNAB 444
    prefixo   text NOT NULL,
    carteira  text NOT NULL  -- the wallet the boleto prints
);

INSERT INTO demo_layout (n, escritor, leitor, banco, nome, item, prefixo, carteira) VALUES
    -- Bradesco's CNAB 400 and the funds and factoring companies on it
    (1, 'ex_gera_remessa_cobranca_bradesco', 'ex_importa_retorno_cobranca_bradesco', 237, 'BANCO BRADESCO S.A.', 1, 'BD', '09'),
    (2, 'ex_gera_remessa_cobranca_athena', 'ex_importa_retorno_cobranca_athena', 237, 'BANCO BRADESCO S.A.', 1, 'AT', '09'),
    (3, 'ex_gera_remessa_cobranca_sulinvest', 'ex_importa_retorno_cobranca_sulinvest', 237, 'BANCO BRADESCO S.A.', 1, 'SI', '09'),
    (4, 'ex_gera_remessa_cobranca_vale_cred', 'ex_importa_retorno_cobranca_vale_cred', 237, 'BANCO BRADESCO S.A.', 1, 'VC', '09'),
    (5, 'ex_gera_remessa_cobranca_bradesco_factoring', 'ex_importa_retorno_RedFactoring', 237, 'BANCO BRADESCO S.A.', 1, 'RF', '09'),
    (6, 'ex_gera_remessa_cobranca_bradesco_sacador', 'ex_importa_retorno_cobranca_bradesco', 237, 'BANCO BRADESCO S.A.', 1, 'BS', '09'),
    (7, 'ex_gera_remessa_cobranca_bradesco_sacador_registro7', 'ex_importa_retorno_cobranca_bradesco', 237, 'BANCO BRADESCO S.A.', 1, 'B7', '09'),
    (8, 'ex_gera_remessa_cobranca_sifra_bradesco', 'ex_importa_retorno_cobranca_bradesco', 237, 'BANCO BRADESCO S.A.', 1, 'SB', '09'),
    (9, 'ex_gera_remessa_cobranca_qi_quata', 'ex_importa_retorno_cobranca_qi_quata', 329, 'QI SOCIEDADE DE CREDITO DIRETO S.A.', 1, 'QI', '09'),
    (10, 'ex_gera_remessa_cobranca_qi_quata_v2', 'ex_importa_retorno_cobranca_qi_quata', 329, 'QI SOCIEDADE DE CREDITO DIRETO S.A.', 1, 'Q2', '09'),
    (11, 'ex_gera_remessa_cobranca_uy3', 'ex_importa_retorno_cobranca_uy3', 457, 'UY3 SOCIEDADE DE CREDITO DIRETO S.A.', 1, 'U3', '09'),
    (12, 'ex_gera_remessa_cobranca_finaxis', 'ex_importa_retorno_cobranca_finaxis', 94, 'BANCO FINAXIS S.A.', 1, 'FX', '09'),
    (13, 'ex_gera_remessa_cobranca_ouribank', 'ex_importa_retorno_cobranca_ouribank', 712, 'BANCO OURINVEST S.A.', 1, 'OU', '09'),
    (14, 'ex_gera_remessa_cobranca_bradesco_generica', 'ex_importa_retorno_cobranca_bradesco_generica', 133, 'CRESOL CONFEDERACAO', 1, 'CR', '09'),
    (15, 'ex_gera_remessa_cobranca_bocombbm', 'ex_importa_retorno_cobranca_bocombbm', 33, 'BANCO SANTANDER (BRASIL) S.A.', 1, 'BM', '1'),
    (16, 'ex_gera_remessa_cobranca_bocombradesco', 'ex_importa_retorno_cobranca_bocombbm', 33, 'BANCO SANTANDER (BRASIL) S.A.', 1, 'BC', '1'),
    (17, 'ex_gera_remessa_cobranca_BMP', 'ex_importa_retorno_cobranca_BMP', 274, 'BMP SOCIEDADE DE CREDITO DIRETO S.A.', 1, 'BP', '09'),
    (18, 'ex_gera_remessa_cobranca_sifra_opiniao', 'ex_importa_retorno_cobranca_sifra_opiniao', 348, 'BANCO XP S.A.', 1, 'SO', '09'),
    (19, 'ex_gera_remessa_cobranca_factoring_na', 'ex_importa_retorno_cobranca_factoring_na', 237, 'BANCO BRADESCO S.A.', 1, 'FN', '09'),
    (20, 'ex_gera_remessa_cobranca_trend_bank', 'ex_importa_retorno_cobranca_trend_bank', 237, 'BANCO BRADESCO S.A.', 1, 'TR', '09'),
    -- Sofisa's family
    (21, 'ex_gera_remessa_cobranca_sofisa', 'ex_importa_retorno_cobranca_sofisa', 637, 'BANCO SOFISA S.A.', 1, 'S1', '1'),
    (22, 'ex_gera_remessa_cobranca_sofisav2', 'ex_importa_retorno_cobranca_sofisa_v2', 637, 'BANCO SOFISA S.A.', 1, 'S2', '1'),
    (23, 'ex_gera_remessa_cobranca_sofisav2_sacador', 'ex_importa_retorno_cobranca_sofisa_v2', 637, 'BANCO SOFISA S.A.', 1, 'S3', '1'),
    (24, 'ex_gera_remessa_cobranca_sofisav3_sacador', 'ex_importa_retorno_cobranca_sofisa_v2', 637, 'BANCO SOFISA S.A.', 1, 'S4', '1'),
    (25, 'ex_gera_remessa_cobranca_sofisav4_sacador', 'ex_importa_retorno_cobranca_sofisa_v2', 637, 'BANCO SOFISA S.A.', 1, 'S5', '1'),
    (26, 'ex_gera_remessa_cobranca_rendimento', 'ex_importa_retorno_cobranca_rendimento', 633, 'BANCO RENDIMENTO S.A.', 1, 'R1', '3'),
    (27, 'ex_gera_remessa_cobranca_rendimento_v2', 'ex_importa_retorno_cobranca_rendimento', 633, 'BANCO RENDIMENTO S.A.', 1, 'R2', '3'),
    (28, 'ex_gera_remessa_cobranca_bocombbm107', 'ex_importa_retorno_cobranca_bocombbm107', 107, 'BANCO BOCOM BBM S.A.', 1, 'BB', '1'),
    (29, 'ex_gera_remessa_cobranca_voiter', 'ex_importa_retorno_cobranca_voiter', 653, 'BANCO VOITER S.A.', 1, 'VO', '1'),
    (30, 'ex_gera_remessa_cobranca_prosper', 'ex_importa_retorno_cobranca_prosper', 638, 'BANCO PROSPER S.A.', 1, 'PS', '1'),
    -- Itaú's family
    (31, 'ex_gera_remessa_cobranca_itau_jan00', 'ex_importa_retorno_cobranca_itau_jan00', 341, 'BANCO ITAU S.A.', 1, 'I1', '109'),
    (32, 'ex_gera_remessa_cobranca_itau_jan00Evolut', 'ex_importa_retorno_cobranca_itau_novoCNAB400', 341, 'BANCO ITAU S.A.', 1, 'I2', '109'),
    (33, 'ex_gera_remessa_cobranca_itau_jan00_qrcodepix', 'ex_importa_retorno_cobranca_itau_jan00', 341, 'BANCO ITAU S.A.', 1, 'I3', '109'),
    (34, 'ex_gera_remessa_cobranca_itau_novoCNAB400', 'ex_importa_retorno_cobranca_itau_novoCNAB400', 341, 'BANCO ITAU S.A.', 1, 'I4', '109'),
    (35, 'ex_gera_remessa_cobranca_ubspactual', 'ex_importa_retorno_cobranca_ubspactual', 208, 'BANCO BTG PACTUAL S.A.', 1, 'UB', '109'),
    (36, 'ex_gera_remessa_cobranca_c6bank', 'ex_importa_retorno_cobranca_c6bank', 336, 'BANCO C6 S.A.', 1, 'C6', '10'),
    (37, 'ex_gera_remessa_cobranca_cruzeirodosul', 'ex_importa_retorno_cobranca_cruzeirodosul', 229, 'BANCO CRUZEIRO DO SUL S.A.', 1, 'CS', '109'),
    (38, 'ex_gera_remessa_cobranca_creditpartners', 'ex_importa_retorno_cobranca_creditpartners', 341, 'BANCO ITAU S.A.', 1, 'CP', '109'),
    -- Fibra's family
    (39, 'ex_gera_remessa_cobranca_fibra', 'ex_importa_retorno_cobranca_fibra', 224, 'BANCO FIBRA S.A.', 1, 'F1', '1'),
    (40, 'ex_gera_remessa_cobranca_fibra_v3', 'ex_importa_retorno_cobranca_fibrav3', 224, 'BANCO FIBRA S.A.', 1, 'F3', '1'),
    (41, 'ex_gera_remessa_cobranca_fibra_v4', 'ex_importa_retorno_cobranca_fibrav4', 224, 'BANCO FIBRA S.A.', 1, 'F4', '1'),
    (42, 'ex_gera_remessa_cobranca_fibra_v5', 'ex_importa_retorno_cobranca_fibrav4', 224, 'BANCO FIBRA S.A.', 1, 'F5', '1'),
    (43, 'ex_gera_remessa_cobranca_banconordeste', 'ex_importa_retorno_cobranca_banconordeste', 4, 'BANCO DO NORDESTE DO BRASIL S.A.', 1, 'NE', '21'),
    (44, 'ex_gera_remessa_cobranca_indusval', 'ex_importa_retorno_cobranca_indusval', 653, 'BANCO VOITER S.A.', 1, 'IV', '1'),
    (45, 'ex_gera_remessa_cobranca_pine', 'ex_importa_retorno_cobranca_pine', 643, 'BANCO PINE S.A.', 1, 'PI', '1'),
    (46, 'ex_gera_remessa_cobranca_abc_brasil', 'ex_importa_retorno_cobranca_abc_brasil', 246, 'BANCO ABC BRASIL S.A.', 1, 'A1', '1'),
    (47, 'ex_gera_remessa_cobranca_abc_brasilv2', 'ex_importa_retorno_cobranca_abc_brasil', 246, 'BANCO ABC BRASIL S.A.', 1, 'A2', '1'),
    -- CitiBank's family
    (48, 'ex_gera_remessa_cobranca_citibank', 'ex_importa_retorno_cobranca_citibank', 745, 'BANCO CITIBANK S.A.', 1, 'CI', '1'),
    (49, 'ex_gera_remessa_cobranca_hsbc', 'ex_importa_retorno_cobranca_hsbc', 399, 'HSBC BANK BRASIL S.A.', 1, 'HS', 'CSB'),
    (50, 'ex_gera_remessa_cobranca_unibanco', 'ex_importa_retorno_cobranca_unibanco', 409, 'UNIBANCO S.A.', 1, 'UI', '1'),
    (51, 'ex_gera_remessa_cobranca_rural', 'ex_importa_retorno_cobranca_rural', 453, 'BANCO RURAL S.A.', 1, 'RU', '1'),
    (52, 'ex_gera_remessa_cobranca_bic', 'ex_importa_retorno_cobranca_bic', 320, 'BANCO BIC S.A.', 1, 'BI', '1'),
    -- Caixa, Sicredi, Safra, Daycoval, the AutBank correspondent
    (53, 'ex_gera_remessa_cobranca_caixa', 'ex_importa_retorno_cobranca_caixa', 104, 'CAIXA ECONOMICA FEDERAL', 1, 'CX', '14'),
    (54, 'ex_gera_remessa_cobranca_caixav2', 'ex_importa_retorno_cobranca_caixav2', 104, 'CAIXA ECONOMICA FEDERAL', 1, 'C2', '14'),
    (55, 'ex_gera_remessa_cobranca_caixav3', 'ex_importa_retorno_cobranca_caixa', 104, 'CAIXA ECONOMICA FEDERAL', 1, 'C3', '14'),
    (56, 'ex_gera_remessa_cobranca_sicredi', 'ex_importa_retorno_cobranca_sicredi', 748, 'BANCO COOPERATIVO SICREDI S.A.', 1, 'SC', '1'),
    (57, 'ex_gera_remessa_cobranca_sicrediv1', 'ex_importa_retorno_cobranca_sicredi_v2', 748, 'BANCO COOPERATIVO SICREDI S.A.', 1, 'SV', '1'),
    (58, 'ex_gera_remessa_cobranca_safra', 'ex_importa_retorno_cobranca_safra', 422, 'BANCO SAFRA S.A.', 1, 'SA', '1'),
    (59, 'ex_gera_remessa_cobranca_safrav1', 'ex_importa_retorno_cobranca_safrav1', 422, 'BANCO SAFRA S.A.', 1, 'SF', '1'),
    (60, 'ex_gera_remessa_cobranca_safrav2', 'ex_importa_retorno_cobranca_safra', 422, 'BANCO SAFRA S.A.', 1, 'SG', '1'),
    (61, 'ex_gera_remessa_cobranca_safrav3', 'ex_importa_retorno_cobranca_safrav1', 422, 'BANCO SAFRA S.A.', 1, 'SH', '1'),
    (62, 'ex_gera_remessa_cobranca_daycoval', 'ex_importa_retorno_cobranca_daycoval', 707, 'BANCO DAYCOVAL S.A.', 1, 'D1', '1'),
    (63, 'ex_gera_remessa_cobranca_daycovalv1', 'ex_importa_retorno_cobranca_daycoval', 707, 'BANCO DAYCOVAL S.A.', 1, 'D2', '1'),
    (64, 'ex_gera_remessa_cobranca_daycovalv2', 'ex_importa_retorno_cobranca_daycoval', 707, 'BANCO DAYCOVAL S.A.', 1, 'D3', '1'),
    (65, 'ex_gera_remessa_cobranca_daycoval_102018', 'ex_importa_retorno_cobranca_daycoval_102018', 707, 'BANCO DAYCOVAL S.A.', 1, 'D4', '1'),
    (66, 'ex_gera_remessa_cobranca_correspondente_autbank', 'ex_importa_retorno_cobranca_correspondente_autbank', 623, 'BANCO PAN S.A.', 1, 'AB', '1'),
    -- Santander and Banespa, Banco do Brasil and its fund
    (67, 'ex_gera_remessa_cobranca_santander', 'ex_importa_retorno_cobranca_santander', 33, 'BANCO SANTANDER (BRASIL) S.A.', 1, 'ST', '101'),
    (68, 'ex_gera_remessa_cobranca_santanderV2_0', 'ex_importa_retorno_cobranca_banespa', 33, 'BANCO SANTANDER (BRASIL) S.A.', 1, 'SW', '101'),
    (69, 'ex_gera_remessa_cobranca_banespa', 'ex_importa_retorno_cobranca_banespa', 33, 'BANCO SANTANDER (BRASIL) S.A.', 1, 'BE', '101'),
    (70, 'ex_gera_remessa_cobranca_brasil', 'ex_importa_retorno_cobranca_brasil', 1, 'BANCO DO BRASIL S.A.', 1, 'BR', '17'),
    (71, 'ex_gera_remessa_cobranca_brasil_cbr641_7pos', 'ex_importa_retorno_cobranca_brasil', 1, 'BANCO DO BRASIL S.A.', 1, 'B8', '17'),
    (72, 'ex_gera_remessa_cobranca_fidcs_exodus', 'ex_importa_retorno_cobranca_fidcs_exodus', 1, 'BANCO DO BRASIL S.A.', 1, 'EX', '17'),
    -- Industrial do Brasil, Banestes, Paulista, Votorantim, Sicoob
    (73, 'ex_gera_remessa_cobranca_industrial_brasil', 'ex_importa_retorno_cobranca_industrial_brasil', 604, 'BANCO INDUSTRIAL DO BRASIL S.A.', 1, 'IB', '1'),
    (74, 'ex_gera_remessa_cobranca_industrial_brasilv2', 'ex_importa_retorno_cobranca_industrial_brasil', 604, 'BANCO INDUSTRIAL DO BRASIL S.A.', 1, 'I5', '1'),
    (75, 'ex_gera_remessa_cobranca_industrial_brasilv3', 'ex_importa_retorno_cobranca_industrial_brasil', 604, 'BANCO INDUSTRIAL DO BRASIL S.A.', 1, 'I6', '1'),
    (76, 'ex_gera_remessa_cobranca_banestes', 'ex_importa_retorno_cobranca_banestes', 604, 'BANCO INDUSTRIAL DO BRASIL S.A.', 1, 'BT', '1'),
    (77, 'ex_gera_remessa_cobranca_paulista', 'ex_importa_retorno_cobranca_paulista', 604, 'BANCO INDUSTRIAL DO BRASIL S.A.', 1, 'PA', '1'),
    (78, 'ex_gera_remessa_cobranca_votorantim', 'ex_importa_retorno_cobranca_votorantim', 655, 'BANCO VOTORANTIM S.A.', 1, 'VT', '1'),
    (79, 'ex_gera_remessa_cobranca_sicoob', 'ex_importa_retorno_cobranca_sicoob', 756, 'BANCO COOPERATIVO DO BRASIL S.A.', 1, 'SK', '1'),
    (80, 'ex_gera_remessa_cobranca_sicoob', 'ex_importa_retorno_cobranca_sicoob', 756, 'BANCO COOPERATIVO DO BRASIL S.A.', 0, 'SL', '1'),
    -- The FEBRABAN CNAB 240 for four banks
    (81, 'ex_gera_remessa_cobranca_cnab240', 'ex_importa_retorno_cobranca_cnab240', 1, 'BANCO DO BRASIL S.A.', 0, 'P1', '17'),
    (82, 'ex_gera_remessa_cobranca_cnab240', 'ex_importa_retorno_cobranca_cnab240', 237, 'BANCO BRADESCO S.A.', 0, 'P2', '09'),
    (83, 'ex_gera_remessa_cobranca_cnab240', 'ex_importa_retorno_cobranca_cnab240', 341, 'BANCO ITAU S.A.', 0, 'P3', '109'),
    (84, 'ex_gera_remessa_cobranca_cnab240', 'ex_importa_retorno_cobranca_cnab240', 33, 'BANCO SANTANDER (BRASIL) S.A.', 0, 'P4', '101'),
    -- Writers whose returns no reader of the module reads, and Kobold's, whose factoring
    -- company returns through Itaú
    (85, 'ex_gera_remessa_cobranca_itau', NULL, 341, 'BANCO ITAU S.A.', 0, 'IL', '109'),
    (86, 'ex_gera_remessa_cobranca_real', NULL, 356, 'BANCO REAL S.A.', 1, 'RL', '57'),
    (87, 'ex_gera_remessa_cobranca_intercap', NULL, 630, 'BANCO INTERCAP S.A.', 1, 'IC', '1'),
    (88, 'ex_gera_remessa_cobranca_zfac', NULL, 902, 'ZFAC FOMENTO MERCANTIL', 1, 'ZC', '1'),
    (89, 'ex_gera_remessa_cobranca_kobold', 'ex_importa_retorno_cobranca_kobold', 341, 'BANCO ITAU S.A.', 1, 'KO', '109');

-- ---------------------------------------------------------------- banks, agencies, accounts
-- A bank already in the demo keeps its row; a new one names the first of its writers and
-- readers, as the host's bank row does, and the prefix and extension of its files.
INSERT INTO kevra_fin.banco (codigo_banco, nome, layout_arquivo_remessa, remessa_cobranca_eletronica, prefixo_remessa,
                             extensao_remessa, retorno_cobranca_eletronica, prefixo_retorno, extensao_retorno,
                             densidade_gravacao, versao_leiaute_arquivo, versao_leiaute_lote)
SELECT DISTINCT ON (d.banco) d.banco, d.nome, CASE WHEN d.item = 0 THEN 'CNAB240' ELSE 'CNAB400' END,
       d.escritor, d.prefixo, 'REM', d.leitor, d.prefixo, 'RET', '01600', '040', '030'
  FROM demo_layout d
 ORDER BY d.banco, d.escritor <> 'ex_gera_remessa_cobranca_santander', d.n
ON CONFLICT (codigo_banco) DO NOTHING;

-- Banestes and Banco Paulista register through Banco Industrial do Brasil, whose code their
-- readers look titles and accounts up with; the names of their returns are checked by their
-- own codes' prefixes.
INSERT INTO kevra_fin.banco (codigo_banco, nome, layout_arquivo_remessa, prefixo_remessa, extensao_remessa, prefixo_retorno,
                             extensao_retorno, densidade_gravacao, versao_leiaute_arquivo, versao_leiaute_lote) VALUES
    (21, 'BANESTES S.A. BANCO DO ESTADO DO ESPIRITO SANTO', 'CNAB400', 'BT', 'REM', 'BT', 'RET', '01600', '040', '030'),
    (611, 'BANCO PAULISTA S.A.', 'CNAB400', 'PA', 'REM', 'PA', 'RET', '01600', '040', '030')
ON CONFLICT (codigo_banco) DO NOTHING;

INSERT INTO kevra_fin.agencia (sequencial_agencia, codigo_banco, codigo_agencia, digito, nome, cnpj)
SELECT 6200 + d.n, d.banco, 2000 + d.n, (d.n % 10)::text, 'Demonstração ' || d.prefixo, NULL
  FROM demo_layout d;

INSERT INTO kevra_fin.conta_corrente (sequencial_conta_corrente, codigo_empresa, sequencial_agencia, numero_conta, digito,
                                      nome, codigo_cedente, digito_cedente, identificacao_empresa_cobranca,
                                      codigo_empresa_banco, uso_banco_cobranca, aceite_cobranca, nome_beneficiario,
                                      tipo_cnpj_remessa, layout_remessa, layout_retorno, dias_receb_apos_vencimento,
                                      imprime_sacador_avalista, gerar_remessa_xml_nfe, remessa_cobranca_eletronica,
                                      retorno_cobranca_eletronica, prefixo_remessa, extensao_remessa, prefixo_retorno,
                                      extensao_retorno, valida_prefixo_ext_retorno)
-- Named after the writer, its export's name after "ex_gera_remessa_cobranca_" (25 characters).
SELECT 6200 + d.n, 1, 6200 + d.n, (62000 + d.n)::text, (d.n % 10)::text,
       'Demonstração ' || substr(d.escritor, 26), (6200000 + d.n)::text, (d.n % 10)::text,
       '0' || lpad(d.carteira, 3, '0') || lpad((2000 + d.n)::text, 5, '0') || lpad((62000 + d.n)::text, 7, '0') || (d.n % 10),
       lpad((6200000 + d.n)::text, 20, '0'), NULL, 'N', 'Comércio de Tecidos São João Ltda',
       '02', d.item, d.item, 30, 0, 0, d.escritor, d.leitor, d.prefixo, 'REM', d.prefixo, 'RET', 1
  FROM demo_layout d;

-- The company's code and identification at the banks whose files give them fewer
-- positions than the demo's twenty and seventeen (Banco do Brasil's agreement has exactly
-- seven digits).
UPDATE kevra_fin.conta_corrente c
   SET codigo_empresa_banco = lpad((62000 + a.n)::text, a.largura, '0')
  FROM (VALUES (20, 8), (30, 12), (37, 12), (45, 8), (51, 10), (53, 6), (54, 7), (55, 6), (70, 7), (71, 7), (72, 7),
               (78, 8)) AS a (n, largura)
 WHERE c.sequencial_conta_corrente = 6200 + a.n;

-- Banco do Brasil's CNAB 240 agreement (the boleto's prefix) has seven digits.
UPDATE kevra_fin.conta_corrente SET prefixo_boleto = '6200081' WHERE sequencial_conta_corrente = 6281;

-- Sicredi's beneficiary code has five digits.
UPDATE kevra_fin.conta_corrente SET codigo_cedente = (62000 + sequencial_conta_corrente - 6200)::text
 WHERE sequencial_conta_corrente IN (6256, 6257);

UPDATE kevra_fin.conta_corrente c
   SET identificacao_empresa_cobranca = right(c.identificacao_empresa_cobranca, a.largura)
  FROM (VALUES (39, 12), (40, 12), (41, 12), (52, 10), (58, 14), (59, 14), (60, 14), (61, 14), (77, 10)) AS a (n, largura)
 WHERE c.sequencial_conta_corrente = 6200 + a.n;

-- Readers that check a return's name by the prefix of another bank than the account's: Bocom
-- BBM's by Bocom BBM's own code while its accounts are at Santander, C6 Bank's by Itaú's,
-- Credit Partners' by Bradesco's, Banestes' and Banco Paulista's by their own codes while
-- their accounts are at Banco Industrial do Brasil. Their accounts' returns
-- are named so.
UPDATE kevra_fin.conta_corrente c
   SET prefixo_retorno = b.prefixo_retorno, extensao_retorno = b.extensao_retorno
  FROM (VALUES (15, 107), (16, 107), (36, 341), (38, 237), (76, 21), (77, 611)) AS a (n, banco)
  JOIN kevra_fin.banco b ON b.codigo_banco = a.banco
 WHERE c.sequencial_conta_corrente = 6200 + a.n;

-- ---------------------------------------------------------------- wallets, species, instructions
INSERT INTO kevra_fin.carteira (codigo_carteira, descricao, carteira_impressao, carteira_remessa, variacao, imprime_boleto,
                                especie_boleto, instrucao_1, instrucao_2, dias_protesto, dias_devolucao, tipo_cobranca)
SELECT 6200 + d.n, 'Carteira ' || d.carteira || ' ' || d.prefixo, d.carteira, NULL, NULL, 1, '01', '00', '00', NULL, 30, 0
  FROM demo_layout d;

-- Wallets the bank prints the boletos of, where the number the company would work out for
-- them does not fit the layout's field; HSBC's wallet by its digit, Sicredi's species by its
-- letter.
UPDATE kevra_fin.carteira SET imprime_boleto = 0 WHERE codigo_carteira - 6200 IN (15, 16, 29, 43, 69, 73, 76);
UPDATE kevra_fin.carteira SET carteira_impressao = '1' WHERE codigo_carteira = 6249;
UPDATE kevra_fin.carteira SET especie_boleto = 'A' WHERE codigo_carteira IN (6256, 6257);

-- Itaú's legacy writer and Real's write the wallet's own code: Itaú's 109, Real's 6.
INSERT INTO kevra_fin.carteira (codigo_carteira, descricao, carteira_impressao, carteira_remessa, variacao, imprime_boleto,
                                especie_boleto, instrucao_1, instrucao_2, dias_protesto, dias_devolucao, tipo_cobranca)
VALUES (6, 'Real 6', '6', NULL, NULL, 1, '01', '00', '00', NULL, 30, 0);

INSERT INTO kevra_fin.especie_cobranca (id_especie_cobranca, descricao, codigo_carteira, sequencial_conta_corrente,
                                        cobranca_registrada, impressao_vencimento_fat)
SELECT 6200 + d.n, 'Cobrança ' || substr(d.escritor, 26), CASE d.n WHEN 85 THEN 109 WHEN 86 THEN 6 ELSE 6200 + d.n END, 6200 + d.n, 1, 'A'
  FROM demo_layout d;

-- In homologation with its bank: the first generation seals the account's settings.
INSERT INTO kevra_fin.homologacao_boleto (id_homologacao_boleto, sequencial_conta_corrente, id_especie_cobranca, homologado)
SELECT 6200 + d.n, 6200 + d.n, 6200 + d.n, 0
  FROM demo_layout d;

-- The bank codes of the host's instructions for the banks new here.
INSERT INTO kevra_fin.instrucao_banco (codigo_banco, codigo_instrucao_cobranca, codigo_instrucao, nao_enviar, liquida_titulo)
SELECT b.banco, m.instrucao, m.codigo, 0, CASE WHEN m.instrucao = 50 THEN 1 ELSE 0 END
  FROM (SELECT DISTINCT banco FROM demo_layout UNION VALUES (21), (611)) b
 CROSS JOIN (VALUES (1, '01'), (2, '02'), (4, '04'), (5, '05'), (6, '06'), (9, '09'), (10, '18'), (31, '31'),
                    (50, '06'), (51, '02')) AS m (instrucao, codigo)
ON CONFLICT (codigo_banco, codigo_instrucao_cobranca) DO NOTHING;

-- ---------------------------------------------------------------- titles, remittances, returns
-- Three titles per account, of three customers (a company, a person, one with a billing
-- address), numbered 62nn-k; their bank numbers nnk00 (five digits, which every layout's
-- field holds with its check digit), the third's the first nn3jj whose Bradesco check
-- digit, on the account's wallet, is "P", the letter that digit takes where it would be 10,
-- so that every bank numbering its titles as Bradesco does meets it.
INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,
                                      codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco,
                                      sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento,
                                      data_vencimento_original, valor, mora_diaria, multa, desconto, situacao_aprovacao)
SELECT 620000 + 10 * d.n + k, 1, 1, '62' || lpad(d.n::text, 2, '0') || '-' || k, (ARRAY[101, 103, 102])[k], 'DM',
       6200 + d.n, d.banco, 6200 + d.n,
       CASE WHEN k < 3 THEN lpad((1000 * d.n + 100 * k)::text, 8, '0')
            ELSE (SELECT x FROM (SELECT lpad((1000 * d.n + 300 + j)::text, 8, '0') AS x FROM generate_series(0, 99) AS j) AS c
                   WHERE right(pkg_remessa.numero_titulo_bradesco(d.carteira, c.x), 1) = 'P'
                   ORDER BY x LIMIT 1) END,
       TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2027-01-10 00:00:00' + (10 * k) * INTERVAL '1 day',
       TIMESTAMP '2027-01-10 00:00:00' + (10 * k) * INTERVAL '1 day',
       (ARRAY[1250.00, 489.90, 3075.35])[k], 0.0333, 2, 0, 'A'
  FROM demo_layout d
 CROSS JOIN generate_series(1, 3) AS k;

INSERT INTO kevra_fin.remessa (sequencial_remessa, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,
                               numero_remessa, identificador_remessa)
SELECT 6200 + d.n, 1, d.banco, 6200 + d.n, TIMESTAMP '2026-12-16 09:00:00' + d.n * INTERVAL '1 minute', 1, '1612001'
  FROM demo_layout d;

INSERT INTO kevra_fin.instrucao_titulo (sequencial_instrucao_receber, sequencial_titulo_receber, codigo_instrucao_cobranca,
                                        sequencial_remessa, data, usuario, complemento, situacao_aprovacao)
SELECT 620000 + 10 * d.n + k, 620000 + 10 * d.n + k, 1, 6200 + d.n,
       TIMESTAMP '2026-12-15 10:00:00' + (10 * d.n + k) * INTERVAL '1 minute', 'kevra', NULL, 'A'
  FROM demo_layout d
 CROSS JOIN generate_series(1, 3) AS k;

INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente, data, nome_arquivo,
                               excluido)
SELECT 6200 + d.n, 1, d.banco, 6200 + d.n, TIMESTAMP '2026-12-16 14:00:00' + d.n * INTERVAL '1 minute', '.', 0
  FROM demo_layout d
 WHERE d.leitor IS NOT NULL;

DROP TABLE demo_layout;
