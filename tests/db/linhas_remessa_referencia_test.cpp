// The remittance rows (qryRemessaCNAB400) against the statement they came from before it was
// reorganised for speed: every remittance of the demo and of the fixtures, for its own bank
// and, on a few of them, for every bank the bank-number rule names, must give the same rows
// in the same order, with the same columns (name, type, size) and values. Also the check
// digit routine of the Bradesco family against the general modulo 11 routine, and rows that
// follow what the host's routines answer.
#include "core/db/query.h"
#include "core/global_library.h"
#include "remessa/linhas_remessa.h"
#include "support/banco_teste.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <vector>

using namespace kt;

namespace {

// The reference: the row statement as it was, columns, counters and all, computed row by row
// with window aggregates and the host's routines, with the main address's city as the rows
// take it now (the postal code compared by its digits, here over the whole table; the
// customer's own city and state where the table has none). Kept here only to compare with.
const char* const kReferencia = R"ref(/*PRG# 7572*/
SELECT cc.codigo_cedente AS codigo_cedente,
       cc.digito_cedente AS digito_cedente,
       pkg_remessa.formata_codigo_cedente(t.codigo_banco, NULLIF(concat(cc.codigo_cedente, cc.digito_cedente), '')) AS codigo_cedente_formatado,
       CAST(d2.tipo_empresa AS varchar) AS tipo_inscricao_empresa,
       CAST('02' AS varchar) AS tipo_inscricao_agencia,
       kevra.so_numero(emp.cgc) AS inscricao_empresa,
       kevra.so_numero(CASE WHEN d2.avalista THEN COALESCE(cc.cpf_cnpj_avalista, emp.cgc) ELSE emp.cgc END) AS inscricao_empresa_sacador,
       kevra.so_numero(ag.cnpj) AS inscricao_agencia,
       emp.razao_social AS nome_empresa,
       cc.nome_empresa_mae AS nome_empresa_mae,
       bc.nome AS nome_banco,
       CAST(CASE WHEN d2.avalista THEN '04' ELSE d2.tipo_empresa END AS varchar) AS tipo_inscricao_sacador,
       CAST(CASE WHEN d2.avalista
            THEN CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '03' WHEN 'J' THEN '04' END
            ELSE d2.tipo_empresa END AS varchar) AS tipo_inscricao_sacador2,
       CAST(CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END AS varchar) AS tipo_inscricao_sacador3,
       CAST(CASE WHEN NOT d2.avalista THEN d2.tipo_empresa
            WHEN COALESCE(NULLIF(cc.boleto_responsabilidade, ''), 'S') = 'B'
            THEN CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END
            ELSE CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '03' WHEN 'J' THEN '04' END END AS varchar) AS tipo_inscricao_sacador4,
       emp.endereco AS logradouro_sacador,
       emp.bairro AS bairro_sacador,
       emp.cidade AS cidade_sacador,
       emp.uf AS estado_sacador,
       CAST(NULLIF(translate(emp.cep, '.-', ''), '') AS varchar) AS cep_sacador,
       ag.codigo_agencia AS prefixo_agencia,
       ag.digito AS digito_agencia,
       CAST(NULLIF(trim(cc.numero_conta), '') AS varchar) AS conta_corrente,
       cc.digito AS digito_conta_corrente,
       cc.identificacao_empresa_cobranca AS identificacao_empresa_cobranca,
       cc.codigo_empresa_banco AS codigo_empresa_banco,
       cc.aceite_cobranca AS aceite_cobranca,
       cc.uso_banco_cobranca AS uso_banco_cobranca,
       cc.nome_beneficiario AS nome_beneficiario,
       cc.tipo_cnpj_remessa AS tipo_cnpj_remessa,
       cc.layout_remessa AS layout_remessa,
       cc.dias_receb_apos_vencimento AS dias_receb_apos_vencimento,
       cc.numeracao_remessa_anual AS numeracao_remessa_anual,
       cc.sequencial_conta_corrente AS sequencial_conta_corrente,
       cc.utiliza_cobrebemx AS utiliza_cobrebemx,
       COALESCE(cc.imprime_sacador_avalista, 0)::numeric(1,0) AS imprime_sacador_avalista,
       cc.sacador_avalista AS sacador_avalista,
       cc.tipo_pessoa_avalista AS tipo_pessoa_avalista,
       CASE WHEN d2.avalista THEN cc.sacador_avalista ELSE emp.razao_social END AS sacador_avalista_preenchido,
       CAST(CASE cc.tipo_pessoa_avalista WHEN 'J' THEN '01' WHEN 'F' THEN '02' END AS varchar) AS tipo_inscricao_sac_avalista,
       CAST(CASE cc.tipo_pessoa_avalista WHEN 'J' THEN '02' WHEN 'F' THEN '01' END AS varchar) AS tipo_inscricao_sac_avalista637,
       CAST(CASE cc.tipo_pessoa_avalista WHEN 'F' THEN '01' WHEN 'J' THEN '02' END AS varchar) AS tipo_inscricao_sac_aval_240,
       kevra.so_numero(COALESCE(cc.cpf_cnpj_avalista, emp.cgc)) AS cpf_cnpj_avalista,
       CAST(CASE WHEN cc.utiliza_cobrebemx = 1 THEN cc.prefixo_boleto END AS varchar) AS prefixo_boleto,
       ag.codigo_agencia AS codigo_agencia_pbx,
       ag.digito AS digito_agenciaa_pbx,
       CAST(NULLIF(trim(cc.numero_conta), '') AS varchar) AS conta_correntea_pbx,
       cc.digito AS digito_conta_correntea_pbx,
       ec.codigo_carteira AS codigo_carteira,
       CAST(CASE WHEN par.banco = 224 AND t.codigo_banco = 237 THEN '6' ELSE d2.carteira END AS varchar) AS carteira_impressao,
       CAST(COALESCE(NULLIF(ca.carteira_remessa, ''), ca.carteira_impressao) AS varchar) AS carteira_remessa,
       CAST(CASE WHEN ca.carteira_impressao = '358' THEN 'D' ELSE 'I' END AS varchar) AS tipo_carteira,
       ca.instrucao_1 AS instrucao_1,
       ca.instrucao_2 AS instrucao_2,
       ca.variacao AS variacao_carteira,
       ca.imprime_boleto AS imprime_boleto,
       ca.dias_protesto AS dias_protesto,
       ca.dias_devolucao AS dias_devolucao,
       CAST(CASE WHEN cc.utiliza_cobrebemx = 0 THEN ca.especie_boleto ELSE 'DM' END AS varchar) AS especie_boleto,
       (CASE par.banco
            WHEN 745 THEN CASE ca.tipo_cobranca WHEN 0 THEN 1 WHEN 1 THEN 2 END
            WHEN 320 THEN CASE ca.tipo_cobranca WHEN 0 THEN 1 WHEN 1 THEN 4 END
            ELSE ca.tipo_cobranca END)::numeric(1,0) AS tipo_cobranca,
       CAST(lpad(COALESCE(ca.dias_protesto, 0)::text, 3, '0') AS varchar) AS dias_protesto_formatado,
       (CASE WHEN COALESCE(ca.dias_protesto, 0) > 0 THEN 1 ELSE 2 END)::numeric(1,0) AS protestar,
       ec.cobranca_registrada AS cobranca_registrada,
       ec.impressao_vencimento_fat AS impressao_vencimento_fat,
       t.id_especie_cobranca AS id_especie_cobranca,
       pkg_instrucao_cobranca.troca_instrucao_cobranca(par.banco, i.codigo_instrucao_cobranca, 'REM') AS codigo_instrucao_cobranca,
       ib.codigo_instrucao AS codigo_instrucao,
       COALESCE(ib.retorna_tit_carteira_cobranca, 0)::numeric(1,0) AS retorna_tit_carteira_cobranca,
       ib.tipo_cobranca1 AS tipo_cobranca1,
       ib.tipo_cobranca2 AS tipo_cobranca2,
       i.complemento AS complemento,
       i.sequencial_remessa AS sequencial_remessa,
       CAST(to_char(i.data, 'YYYYMMDD') AS varchar) AS data_instrucao,
       kevra_fin.apenas_instrucao_abatimento(i.sequencial_remessa, i.sequencial_titulo_receber,
            i.codigo_instrucao_cobranca) AS possue_apenas_inst_abatimento,
       t.sequencial_titulo_receber AS sequencial_titulo_receber,
       t.numero_titulo AS numero_titulo,
       t.codigo_banco AS codigo_banco,
       t.banco_correspondente AS banco_correspondente,
       t.nosso_numero_bcocorrespondente AS nosso_numero_bcocorrespondente,
       t.qr_code_copia_cola AS qr_code_copia_cola,
       t.qr_code_id_location AS qr_code_id_location,
       t.qr_code_id_tx AS qr_code_id_tx,
       t.qr_code_chave_pix AS qr_code_chave_pix,
       t.numero_titulo_banco AS numero_titulo_banco,
       CAST(CASE WHEN ns.sequencial_nota_saida IS NOT NULL THEN trim(ns.nota_saida::text)
            ELSE COALESCE(NULLIF(trim(substr(t.numero_titulo, 1,
                 length(t.numero_titulo) - strpos(reverse(translate(t.numero_titulo, './\ ', '----')), '-'))), ''),
                 t.numero_titulo) END AS varchar) AS nota_fiscal,
       CAST(to_char(cc.sequencial_conta_corrente, 'FM0000000000') || to_char(t.sequencial_titulo_receber, 'FM000000000000000') AS varchar) AS seu_numero,
       CAST(to_char(t.sequencial_titulo_receber, 'FM00000000000') AS varchar) AS chave,
       CAST(COALESCE(NULLIF(t.identificador_titulo_banco, ''), '000000000') AS varchar) AS identificador_titulo_banco,
       CAST(substr(kevra_fin.parcela(t.sequencial_titulo_receber), 2, 2) AS varchar) AS parcela,
       CAST(NULLIF(trim(CASE ca.imprime_boleto
  WHEN 0 THEN d2.nnb0
  WHEN 1 THEN CASE
    WHEN par.banco = 1 THEN pkg_remessa.numero_titulo_brasil(COALESCE(d.nnb, '0'),
         length(trim(CASE WHEN cc.layout_remessa = 1 THEN cc.codigo_empresa_banco ELSE cc.prefixo_boleto END)))
    WHEN par.banco = 104 THEN substr(trim(pkg_remessa.numero_titulo_banco_cef(d2.carteira, COALESCE(d.nnb, '0'),
         cc.utiliza_cobrebemx)), 3, 15)
    WHEN par.banco IN (237, 633, 229, 133, 107) THEN pkg_remessa.numero_titulo_bradesco(d2.carteira, d.nnb)
    WHEN par.banco = 329 THEN pkg_remessa.numero_titulo_qi_quata(d2.carteira, d.nnb)
    WHEN par.banco = 457 THEN pkg_remessa.numero_titulo_uy3(d2.carteira, d.nnb)
    WHEN par.banco = 94 THEN pkg_remessa.numero_titulo_finaxis(d2.carteira, d.nnb)
    WHEN par.banco = 604 THEN CASE WHEN t.codigo_banco = 604
         THEN pkg_remessa.numero_titulo_industrial(ag.codigo_agencia, ca.carteira_impressao, d.nnb)
         ELSE pkg_remessa.numero_titulo_bradesco(COALESCE(ca.carteira_impressao, NULLIF(trim(ca.carteira_remessa), '')),
              d.nnb) END
    WHEN par.banco = 653 THEN pkg_remessa.numero_titulo_voiter(COALESCE(d.nnb, '0'))
    WHEN par.banco = 246 THEN CASE WHEN t.codigo_banco = 237
         THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb)
         ELSE pkg_remessa.numero_titulo_abc_brasil(ag.codigo_agencia, ca.carteira_impressao, d.nnb) END
    WHEN par.banco = 212 THEN pkg_remessa.numero_titulo_original(ag.codigo_agencia, ca.carteira_impressao, d.nnb)
    WHEN par.banco = 623 THEN CASE WHEN t.codigo_banco = 237
         THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb) END
    WHEN par.banco = 348 THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb)
    WHEN par.banco = 224 THEN CASE
         WHEN t.codigo_banco = 224 THEN pkg_remessa.numero_titulo_fibra(ag.codigo_agencia, ca.carteira_impressao, d.nnb)
         WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(d2.carteira, d.nnb)
         ELSE d2.nnb0 END
    WHEN par.banco = 320 THEN '0' || pkg_remessa.numero_titulo_bicbanco(ag.codigo_agencia, d.nnb)
    WHEN par.banco = 707 THEN CASE WHEN t.codigo_banco = 707 THEN d.nnb
         ELSE pkg_remessa.numero_titulo_bradesco(ca.variacao, d.nnb) END
    WHEN par.banco = 409 THEN pkg_remessa.numero_titulo_unibanco(COALESCE(d.nnb, '0'))
    WHEN par.banco = 422 THEN pkg_remessa.numero_titulo_safra(COALESCE(d.nnb, '0'))
    WHEN par.banco = 453 THEN pkg_remessa.numero_titulo_rural(cc.identificacao_empresa_cobranca,
         right(d2.nnb0, 7))
    WHEN par.banco = 745 THEN pkg_remessa.numero_titulo_citibank(COALESCE(d.nnb, '0'))
    WHEN par.banco IN (353, 33, 4) THEN pkg_remessa.numero_titulo_santander(COALESCE(d.nnb, '0'))
    WHEN par.banco = 637 THEN CASE
         WHEN t.codigo_banco = 237 THEN pkg_remessa.numero_titulo_bradesco(trim(ca.carteira_impressao), d.nnb)
         WHEN t.codigo_banco = 33 THEN pkg_remessa.numero_titulo_santander(COALESCE(d.nnb, '0'))
         WHEN t.codigo_banco = 341 THEN d.nnb
         ELSE pkg_remessa.numero_titulo_hsbc(COALESCE(d.nnb, '0')) END
    WHEN par.banco = 748 THEN pkg_remessa.numero_titulo_sicredi(ag.codigo_agencia, cc.posto_agencia,
         COALESCE(cc.codigo_cedente, cc.numero_conta), d.nnb)
    WHEN par.banco = 756 THEN pkg_remessa.numero_titulo_sicoob(ag.codigo_agencia,
         NULLIF(concat(cc.codigo_cedente, cc.digito_cedente), ''), d.nnb)
    WHEN par.banco = 643 THEN pkg_remessa.numero_titulo_pine(ag.codigo_agencia, ca.carteira_impressao, d.nnb)
    WHEN par.banco = 21 THEN pkg_remessa.numero_titulo_banestes(COALESCE(d.nnb, '0'))
    WHEN par.banco = 274 THEN pkg_remessa.numero_titulo_bmp(d2.carteira, d.nnb)
    WHEN par.banco = 594 THEN pkg_remessa.numero_titulo_asa(ag.codigo_agencia, ca.carteira_impressao, d.nnb)
    WHEN par.banco = 336 THEN pkg_remessa.numero_titulo_c6bank(d2.carteira, d.nnb)
    ELSE d2.nnb0 END
END), '') AS varchar) AS nosso_numero,
       CASE WHEN t.codigo_banco IN (237, 457) OR t.banco_correspondente = 238
            THEN pkg_remessa.numero_titulo_bradesco(ca.carteira_impressao, d.nnb) END AS nosso_numero_bradesco,
       CASE WHEN t.codigo_banco = 341
            THEN pkg_remessa.numero_titulo_itau(ag.codigo_agencia, cc.numero_conta, ca.carteira_impressao, d.nnb) END AS nosso_numero_credit_partners,
       CAST(NULLIF(substr(concat(t.codigo_banco, bt.nome), 1, 18), '') AS varchar) AS desc_banco,
       CAST(NULLIF(substr(concat(t.banco_correspondente, bc.nome), 1, 18), '') AS varchar) AS desc_banco_correspondente,
       CAST(NULLIF(trim(pkg_remessa.formata_data_remessa(t.codigo_banco, r.data)), '') AS varchar) AS data_remessa,
       r.numero_remessa AS numero_remessa,
       CAST(to_char(r.data, 'DDMMYYYY') AS varchar) AS data_remessa_240,
       CAST(to_char(r.data, 'DDMMYYYYHH24MISS') AS varchar) AS data_hora_remessa_240,
       br.codigo_banco AS codigo_banco_remessa,
       br.nome AS nome_banco_remessa,
       br.densidade_gravacao AS densidade_gravacao,
       br.versao_leiaute_arquivo AS versao_leiaute_arquivo,
       br.versao_leiaute_lote AS versao_leiaute_lote,
       (CASE WHEN par.banco IN (246, 104, 107) THEN 1
            WHEN par.banco IN (422, 655, 453, 707, 749, 637, 643, 4, 623) THEN 0
            ELSE 9 END)::numeric(1,0) AS moeda,
       CAST(to_char(t.data_emissao, 'DDMMYY') AS varchar) AS data_emissao,
       CAST(to_char(t.data_emissao, 'DDMMYYYY') AS varchar) AS data_emissao_240,
       CAST(to_char(d.vencimento, 'DDMMYY') AS varchar) AS data_vencimento,
       CAST(to_char(d.vencimento, 'DDMMYYYY') AS varchar) AS data_vencimento_240,
       CAST(to_char(d.vencimento + INTERVAL '1 day', 'DDMMYY') AS varchar) AS data_multa,
       CAST(to_char(d.vencimento + INTERVAL '1 day', 'DDMMYYYY') AS varchar) AS data_multa_240,
       CAST(CASE WHEN COALESCE(t.mora_diaria, 0) = 0 THEN '000000' ELSE to_char(t.data_vencimento, 'DDMMYY') END AS varchar) AS data_mora,
       CAST(COALESCE(to_char(t.data_desconto, 'DDMMYY'), '000000') AS varchar) AS data_desconto,
       CAST(COALESCE(to_char(t.data_desconto, 'DDMMYYYY'), '00000000') AS varchar) AS data_desconto_240,
       CAST(to_char(r.data, 'DD/MM/YYYY') AS varchar) AS data_remessa_cbx,
       CAST(to_char(t.data_emissao, 'DD/MM/YYYY') AS varchar) AS data_emissao_cbx,
       CAST(to_char(d.vencimento, 'DD/MM/YYYY') AS varchar) AS data_vencimento_cbx,
       CAST(CASE WHEN d.cbx THEN replace(trim_scale(t.valor)::text, '.', ',') ELSE to_char(t.valor, 'FM00000000000V99') END AS varchar) AS valor,
       CAST(to_char(pkg_titulo_receber.valor_aberto(t.sequencial_titulo_receber), 'FM00000000000V99') AS varchar) AS valor_aberto,
       round(d.multa_valor, 2)::numeric(15,2) AS valor_multa,
       CAST(to_char(round(d.multa_valor, 2), 'FM00000000V99') AS varchar) AS valor_multa_formatado,
       round(round(d.multa_valor, 2) / 30, 2)::numeric(15,2) AS valor_multa_diaria,
       round(d.multa_percentual, 2)::numeric(15,2) AS porcentagem_multa,
       CAST(lpad(replace(to_char(trunc(round(d.multa_percentual, 2), 2), 'FM9999999990.00'), '.', ''), 4, '0') AS varchar) AS porcentagem_multa_char,
       CAST(to_char(d.multa_percentual, 'FM0000000000000V99') AS varchar) AS porcentagem_multa_2c,
       CAST(to_char(d.multa_percentual, 'FM000000000V9999') AS varchar) AS porcentagem_multa_4c,
       CASE WHEN d.cbx THEN round(d.mora_valor, 2) ELSE d.mora_valor END AS valor_mora_diaria_s_formato,
       CAST(CASE WHEN d.cbx THEN replace(trim_scale(round(d.mora_valor, 2))::text, '.', ',') ELSE to_char(d.mora_valor, 'FM00000000000V99') END AS varchar) AS valor_mora_diaria,
       CAST(to_char(d.mora_valor, 'FM0000000000000V99') AS varchar) AS valor_mora_diaria_133,
       CASE WHEN par.banco = 756 THEN round(d.mora_percentual, 2)
            WHEN d.cbx THEN d.mora_percentual
            ELSE round(d.mora_percentual * 100) END AS porcentagem_mora_diaria,
       CAST(CASE WHEN par.banco = 1 THEN to_char(round(d.mora_percentual * 30, 2), 'FM0000000000000V99')
            ELSE to_char(30 * CASE WHEN d.cbx AND par.banco <> 756 THEN d.mora_percentual ELSE round(d.mora_percentual, 2) END, 'FM00000000000V99') END AS varchar) AS porcentagem_mora_mes,
       CAST(CASE WHEN d.cbx THEN replace(trim_scale(t.valor * t.desconto / 100)::text, '.', ',') ELSE to_char(t.valor * t.desconto / 100, 'FM00000000000V99') END AS varchar) AS valor_desconto,
       t.desconto AS porcentagem_desconto,
       CAST(CASE WHEN par.banco = 604 THEN to_char(COALESCE(t.abatimento, 0), 'FM00000000000V99')
            ELSE CASE WHEN d.cbx THEN replace(trim_scale(COALESCE(CASE WHEN i.situacao_aprovacao = 'A' THEN kevra_fin.valor_abatimento_remessa(i.sequencial_remessa,
                 t.sequencial_titulo_receber, i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca,
                 ib.codigo_instrucao) ELSE 0 END, 0))::text, '.', ',') ELSE to_char(COALESCE(CASE WHEN i.situacao_aprovacao = 'A' THEN kevra_fin.valor_abatimento_remessa(i.sequencial_remessa,
                 t.sequencial_titulo_receber, i.sequencial_instrucao_receber, i.codigo_instrucao_cobranca,
                 ib.codigo_instrucao) ELSE 0 END, 0), 'FM00000000000V99') END END AS varchar) AS valor_abatimento,
       c.codigo_cliente AS codigo_cliente,
       c.razao_social AS razao_social_cliente,
       CAST(CASE c.tipo_pessoa WHEN 'F' THEN '01' WHEN 'J' THEN '02' ELSE '03' END AS varchar) AS tipo_inscricao_cliente,
       CAST(CASE c.tipo_pessoa WHEN 'J' THEN '01' WHEN 'F' THEN '02' END AS varchar) AS tipo_inscricao_cliente_na,
       CAST(NULLIF(replace(translate(c.cgc, '.-/ ', ''), 'CPF', ''), '') AS varchar) AS cpf_cnpj_cliente,
       CAST(CASE WHEN d.cobranca THEN concat(c.endereco_cobranca, ' ', c.numero_cobranca)
            ELSE concat(c.endereco, ' ', c.numero) END AS varchar) AS endereco_cliente,
       CAST(CASE WHEN d.cobranca
            THEN concat(substr(c.endereco_cobranca, 1, greatest(24 - COALESCE(length(c.numero_cobranca), 0), 0)),
                        ' ', c.numero_cobranca)
            ELSE concat(substr(c.endereco, 1, greatest(24 - COALESCE(length(c.numero), 0), 0)), ' ', c.numero) END AS varchar) AS endereco_cliente_formatado,
       CAST(CASE WHEN d.cobranca THEN c.bairro_cobranca ELSE c.bairro END AS varchar) AS bairro_cliente,
       CAST(CASE WHEN d.cobranca THEN COALESCE(NULLIF(c.cidade_cobranca, ''), ' ')
            ELSE COALESCE(NULLIF(ci.descricao, ''), NULLIF(c.cidade, '')) END AS varchar) AS cidade_cliente,
       CAST(CASE WHEN d.cobranca THEN COALESCE(NULLIF(c.uf_cobranca, ''), c.uf)
            ELSE COALESCE(NULLIF(ci.uf, ''), NULLIF(c.uf, '')) END AS varchar) AS uf_cliente,
       CAST(NULLIF(replace(CASE WHEN d.cobranca THEN c.cep_cobranca ELSE c.cep END, '-', ''), '') AS varchar) AS cep_cliente,
       CAST(NULLIF(trim(translate(CASE WHEN d.cobranca THEN c.fone_cobranca ELSE c.fone END, '-)(', '')), '') AS varchar) AS fone_cliente,
       CAST(COALESCE(NULLIF(translate(t.observacao, chr(13) || chr(10), '  '), ''), ' ') AS varchar) AS observacao,
       ns.chave_acesso_nfe AS chave_acesso_nfe,
       ns.nota_saida AS nota_saida,
       ns.serie AS serie,
       ns.valor_total AS valor_total_nota,
       CAST(to_char(ns.valor_total, 'FM00000000000V99') AS varchar) AS valor_total_nota_formatado,
       CAST(to_char(ns.data_emissao, 'DDMMYYYY') AS varchar) AS data_emissao_nota,
       CAST(to_char(ns.data_emissao, 'DDMMYY') AS varchar) AS data_emissao_ns,
       s.calculo_mora AS calculo_mora,
       s.calculo_multa AS calculo_multa,
       CAST(to_char(row_number() OVER ordem + 1, 'FM000000') AS varchar) AS sequencial_linha,
       CAST(to_char(count(*) OVER todas + 2, 'FM000000') AS varchar) AS total_linhas,
       (dense_rank() OVER titulos + dense_rank() OVER titulos_desc - 1)::numeric(10,0) AS qtd_titulos,
       (sum(t.valor) OVER todas)::numeric(17,2) AS valor_total_titulos,
       CAST(to_char(3 * count(*) FILTER (WHERE ca.tipo_cobranca = 0) OVER todas, 'FM000000') AS varchar) AS qtde_cobranca_simples,
       CAST(to_char(3 * count(*) FILTER (WHERE ca.tipo_cobranca = 1) OVER todas, 'FM000000') AS varchar) AS qtde_cobranca_caucionada,
       CAST(to_char(3 * count(*) FILTER (WHERE ca.tipo_cobranca = 2) OVER todas, 'FM000000') AS varchar) AS qtde_cobranca_descontada,
       CAST(to_char(3 * count(*) FILTER (WHERE ca.tipo_cobranca = 4) OVER todas, 'FM000000') AS varchar) AS qtde_cobranca_vinculada,
       CAST(to_char(COALESCE(sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 0) OVER todas, 0), 'FM000000000000000V99') AS varchar) AS valor_cobranca_simples,
       CAST(to_char(COALESCE(sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 1) OVER todas, 0), 'FM000000000000000V99') AS varchar) AS valor_cobranca_caucionada,
       CAST(to_char(COALESCE(sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 2) OVER todas, 0), 'FM000000000000000V99') AS varchar) AS valor_cobranca_descontada,
       CAST(to_char(COALESCE(sum(t.valor) FILTER (WHERE ca.tipo_cobranca = 4) OVER todas, 0), 'FM000000000000000V99') AS varchar) AS valor_cobranca_vinculada,
       CAST(to_char(statement_timestamp(), 'DD/MM/YYYY') AS varchar) AS data_processamento
  FROM (SELECT CAST(:SEQUENCIAL_REMESSA AS numeric) AS remessa, CAST(:CODIGO_BANCO AS numeric) AS banco) par
  JOIN kevra_fin.instrucao_titulo i ON i.sequencial_remessa = par.remessa
  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
  JOIN kevra_fin.instrucao_banco ib ON ib.codigo_banco = par.banco
                                   AND ib.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca
  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber
  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente
  JOIN kevra_fin.remessa r ON r.sequencial_remessa = i.sequencial_remessa
  JOIN kevra_fin.especie_titulo e ON e.codigo_especie = t.codigo_especie
  JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca
  JOIN kevra_fin.carteira ca ON ca.codigo_carteira = ec.codigo_carteira
  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = r.sequencial_conta_corrente
  JOIN kevra_fin.agencia ag ON ag.sequencial_agencia = cc.sequencial_agencia
  JOIN kevra_fis.empresa emp ON emp.codigo_empresa = cc.codigo_empresa
  JOIN kevra_fin.parametros pr ON pr.codigo_empresa = t.codigo_empresa
  CROSS JOIN kevra.config_kevra s
  JOIN kevra_fin.banco br ON br.codigo_banco = par.banco
  LEFT JOIN kevra_fin.banco bt ON bt.codigo_banco = t.codigo_banco
  LEFT JOIN kevra_fin.banco bc ON bc.codigo_banco = t.banco_correspondente
  LEFT JOIN LATERAL (SELECT ci.descricao, ci.uf
                       FROM kevra.cep cp
                       JOIN kevra.cidade ci ON ci.codigo_cidade = cp.codigo_cidade
                      WHERE regexp_replace(cp.cep, '[^0-9]', '', 'g') = regexp_replace(c.cep, '[^0-9]', '', 'g')
                      ORDER BY position('-' IN cp.cep) > 0 DESC, cp.cep = c.cep DESC
                      LIMIT 1) ci ON true
  LEFT JOIN LATERAL (SELECT n.sequencial_nota_saida, n.nota_saida, n.serie, n.data_emissao, n.valor_total,
                            n.chave_acesso_nfe
                       FROM kevra_fin.relacionamento_titulo_receber rt
                       JOIN kevra_mat.nota_saida n ON n.sequencial_nota_saida = rt.sequencial_nota_saida
                      WHERE rt.sequencial_titulo_receber = t.sequencial_titulo_receber
                      ORDER BY n.sequencial_nota_saida
                      LIMIT 1) ns ON true
CROSS JOIN LATERAL (SELECT
       cc.utiliza_cobrebemx IS DISTINCT FROM 0 AS cbx,
       NULLIF(trim(concat(c.endereco_cobranca, ' ', c.numero_cobranca)), '') IS NOT NULL AS cobranca,
       CASE WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original ELSE t.data_vencimento END
            AS vencimento_titulo,
       CASE WHEN i.codigo_instrucao_cobranca = 6 THEN CAST(NULLIF(trim(i.complemento), '') AS timestamp(0))
            WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original
            ELSE t.data_vencimento END AS vencimento,
       CASE WHEN s.calculo_mora = 'METODO_C' THEN t.valor * t.mora_diaria / 100 ELSE t.mora_diaria END AS mora_valor,
       CASE WHEN s.calculo_mora = 'METODO_C' THEN t.mora_diaria ELSE t.mora_diaria / NULLIF(t.valor, 0) * 100 END
            AS mora_percentual,
       CASE WHEN s.calculo_multa = 'METODO_A' THEN t.valor * t.multa / 100 ELSE t.multa END AS multa_valor,
       CASE WHEN s.calculo_multa = 'METODO_A' THEN t.multa ELSE t.multa / NULLIF(t.valor, 0) * 100 END
            AS multa_percentual,
       NULLIF(t.numero_titulo_banco, '') AS nnb
   ) d
CROSS JOIN LATERAL (SELECT
       CASE WHEN d.nnb IS NULL OR d.nnb = '.' THEN '0' ELSE d.nnb END AS nnb0,
       COALESCE(NULLIF(trim(ca.carteira_remessa), ''), ca.carteira_impressao) AS carteira,
       CASE emp.tipo_pessoa WHEN 'F' THEN '01' WHEN 'J' THEN '02' END AS tipo_empresa,
       COALESCE(cc.imprime_sacador_avalista = 1, false) AS avalista
   ) d2
 WHERE i.situacao_aprovacao = 'A'
   AND ic.gera_remessa = 1
   AND ib.nao_enviar IS DISTINCT FROM 1
   AND kevra_fin.possue_instrucao_remessa(i.sequencial_remessa, i.sequencial_titulo_receber,
                                          i.codigo_instrucao_cobranca, ib.codigo_instrucao) = 0
WINDOW ordem AS (ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber),
       todas AS (),
       titulos AS (ORDER BY t.sequencial_titulo_receber),
       titulos_desc AS (ORDER BY t.sequencial_titulo_receber DESC)
 ORDER BY t.sequencial_titulo_receber, i.sequencial_instrucao_receber)ref";

class LinhasRemessaReferencia : public ::testing::Test {
protected:
    // Google Test runs this once, before the first test of the suite, and not before each test. A
    // test that changed the loaded rows would therefore change what the following ones see.
    static void SetUpTestSuite()
    {
        // The connection is made before the two scripts are loaded. By the time this function
        // returns, the tests count on finding remittances 97401, 97402, 97501 and 97502 with rows,
        // along with bank and instruction records for each bank number the tests ask for.
        teste::ConectaTeste();
        teste::CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa.sql"));
        teste::CarregaFixtureSql(QStringLiteral("remessa/linhas_remessa_casos.sql"));
    }
};

// Runs a statement held as text with the two values that both versions of the rows depend on. It
// serves the reference; the statement under test gets its text and values from
// PreparaRemessaCNAB400 instead, so the two sides share nothing but the arguments.
void abre(Query& q, const QString& sql, double remessa, double banco)
{
    // Closing first lets a caller pass a Query that is still open from an earlier run, as the text
    // and the parameters are about to change.
    q.Close();
    q.SetSQL(sql);
    // The text has to be set before this, since the parameter names are those written in it. The
    // reference casts both values to numeric in its subquery par, so a double is enough here: the
    // sequence and bank numbers are whole and far below the size at which a double loses units.
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(remessa);
    q.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco);
    q.Open();
}

// Returns the number of rows compared.
int comparaComReferencia(double remessa, double banco)
{
    // The trace adds the remittance and the bank to each failure reported until this function
    // returns. Callers run it in loops over many pairs, and a column name and row number alone
    // would not tell which pair failed. Format 'f' with no decimals prints 97401 as "97401" and
    // not in exponent form.
    SCOPED_TRACE(QStringLiteral("remessa %1, banco %2").arg(remessa, 0, 'f', 0).arg(banco, 0, 'f', 0).toStdString());
    Query ref(&Conexao());
    // The reference works out its totals with window functions, so each row carries figures about
    // the whole set. With three rows, sequencial_linha runs 000002, 000003, 000004 and
    // total_linhas is 000005 on each. The number of distinct titles comes from two ranks, as
    // PostgreSQL has no count(DISTINCT) over a window: for the second of three titles, 2 from the
    // start plus 2 from the end minus 1 gives 3, and a title with two instructions still counts
    // once.
    abre(ref, QString::fromUtf8(kReferencia), remessa, banco);
    Query q(&Conexao());
    // Both result sets stay open side by side from here to the end, because the loops below read
    // them in step. The processing date in the reference is formatted down to the day, so the
    // moments that pass between the two runs do not show in it within one date.
    PreparaRemessaCNAB400(q, remessa, banco);
    q.Open();

    // These are EXPECT and not ASSERT because the ASSERT macros return without a value, which does
    // not compile in a function that returns int. The stop is made by hand below.
    EXPECT_EQ(q.FieldCount(), ref.FieldCount());
    // The count checks the joins and the selection. The reference gives one row per approved
    // instruction that passes its filter, so a title with two such instructions has two rows. The
    // lookups of the city and of the invoice are cut to one record each and do not multiply them,
    // while a title lacking either keeps its row with those columns taken from elsewhere or null.
    EXPECT_EQ(q.RecordCount(), ref.RecordCount());
    // With different counts the loops below would index fields or rows that one side does not
    // have. Returning 0 also makes the pair count as one without rows, so the callers' own checks
    // on the result see it too.
    if (q.FieldCount() != ref.FieldCount() || q.RecordCount() != ref.RecordCount())
        return 0;
    // Columns are paired by position, so two columns that changed places fail on the name even if
    // their values happen to agree. This part also runs when both sides have no rows, which means
    // that a remittance with nothing to send still has its columns checked.
    for (int c = 0; c < ref.FieldCount(); ++c) {
        const FieldDef& a = ref.Fields(c).Def();
        const FieldDef& b = q.Fields(c).Def();
        EXPECT_EQ(b.name.toStdString(), a.name.toStdString()) << "coluna " << c;
        // The type, size, precision and scale matter as well as the values. The casts in the
        // reference settle them: valor_multa is numeric(15,2) and moeda is numeric(1,0), for
        // example. If a rewritten expression loses its cast, the value can stay equal while the
        // column's declaration changes, and these four checks are what shows it.
        EXPECT_EQ(b.type, a.type) << a.name.toStdString();
        EXPECT_EQ(b.size, a.size) << a.name.toStdString();
        EXPECT_EQ(b.precision, a.precision) << a.name.toStdString();
        EXPECT_EQ(b.scale, a.scale) << a.name.toStdString();
    }
    // Record numbers start at 1, so the loop includes RecordCount itself. Rows are paired by
    // position and not looked up by key, which makes the order part of the comparison: by title
    // and, within a title, by instruction. That pair must stay the sort of the statement under
    // test, since sequencial_linha numbers the rows along it.
    for (int linha = 1; linha <= ref.RecordCount(); ++linha) {
        ref.SetRecNo(linha);
        q.SetRecNo(linha);
        for (int c = 0; c < ref.FieldCount(); ++c) {
            // The fields are fetched after both record numbers have been set, so a and b belong to
            // the same row of each side.
            const Field& a = ref.Fields(c);
            const Field& b = q.Fields(c);
            // Null is checked apart from the value. The reference turns many empty texts into
            // NULL, such as an empty postal code, but leaves others as a single space, such as
            // observacao. A NULL in place of an empty text is therefore a difference, and this
            // line reports it whatever the comparison of the values makes of it.
            EXPECT_EQ(b.IsNull(), a.IsNull()) << "linha " << linha << ", " << a.FieldName().toStdString();
            // Values are compared exactly, with no tolerance, so rounding has to happen at the
            // same step on both sides. The daily fine shows why: the reference rounds the fine to
            // two decimals first and divides by 30 afterwards. The message prints the value under
            // test first and the reference second.
            EXPECT_EQ(b.Value(), a.Value()) << "linha " << linha << ", " << a.FieldName().toStdString() << ": "
                                            << b.AsString().toStdString() << " / " << a.AsString().toStdString();
        }
    }
    // A mismatch in a column or a value does not stop the loops, so this line is reached with
    // failures already recorded. The result tells the caller that there were rows to compare, not
    // that they were equal.
    return ref.RecordCount();
}

TEST_F(LinhasRemessaReferencia, CadaRemessaParaSeuBanco)
{
    // This query stays open and keeps its place while comparaComReferencia opens two others on the
    // same connection at each step.
    Query remessas(&Conexao());
    // The list comes from the table and not from constants, so a remittance added to the fixtures
    // is compared without touching this test. The first column goes in as the remittance and the
    // second as the bank, in that order.
    remessas.SetSQL(QStringLiteral("SELECT sequencial_remessa, codigo_banco FROM kevra_fin.remessa ORDER BY 1"));
    remessas.Open();
    // Two counts are kept because an empty remittance compares equal without testing a single
    // value. The first adds up the rows compared, and the second counts the remittances that had
    // at least one.
    int linhas = 0, comLinhas = 0;
    for (remessas.First(); !remessas.Eof(); remessas.Next()) {
        const int n = comparaComReferencia(remessas.Fields(0).AsFloat(), remessas.Fields(1).AsFloat());
        linhas += n;
        // The comparison is evaluated before the addition, so this adds 1 for a remittance with
        // rows and 0 for one without.
        comLinhas += n > 0;
    }
    // The demo's and the fixtures' remittances: most of them have rows.
    EXPECT_GE(comLinhas, 15);
    // The two minimums keep the test from passing on an empty or half loaded database, where zero
    // rows against zero rows would agree throughout. They are lower limits, so adding fixtures
    // does not break them, but removing some may.
    EXPECT_GE(linhas, 40);
}

// Bank numbers, currency, collection types and interest by the bank the rows are asked for.
TEST_F(LinhasRemessaReferencia, CadaBancoDaRegraDoNossoNumero)
{
    // The bank asked for is independent of the bank stored in the title, and several branches of
    // the reference look at both: asked for 604, a title of bank 604 is numbered by one routine
    // and a title of another bank by a different one. The numbers 341 and 999 match no branch on
    // the bank asked for, so they exercise the final ELSE, which gives the stored number or '0'. A
    // branch added for a new bank needs its number here.
    const double bancos[] = {1,   4,   21,  33,  94,  104, 107, 133, 212, 224, 229, 237, 246, 274, 320, 329, 336, 341,
                             348, 353, 409, 422, 453, 457, 594, 604, 623, 633, 637, 643, 653, 707, 745, 748, 756, 999};
    // The bank asked for changes more than the title number. For collection type 1, bank 745 gives
    // 2, bank 320 gives 4 and the others keep 1. The monthly interest differs as well: with a
    // daily rate of 0.033, bank 1 multiplies first and rounds 0.99, while an account with
    // utiliza_cobrebemx at 0 under another bank rounds to 0.03 first and gets 0.90.
    for (double remessa : {97401.0, 97402.0, 97501.0, 97502.0}) {
        // Each pair must give rows, or the branch for that bank would go untested. The reference
        // joins the bank table and the bank's instructions on the number asked for, so a number in
        // the list without records in both gives no rows and fails here. The pair is repeated in
        // the message because the trace set inside comparaComReferencia has ended by the time this
        // check is made.
        for (double banco : bancos)
            EXPECT_GT(comparaComReferencia(remessa, banco), 0) << remessa << " " << banco;
    }
}

// The Bradesco family's number: the number in 11 digits and the modulo 11 digit (weights 2
// to 7 from the right) of wallet and number, as the host's general routine works it out,
// for numbers and wallets of every length, with other characters, empty and null.
TEST_F(LinhasRemessaReferencia, NumeroBradescoComoORestoModulo11)
{
    // The whole comparison runs inside the database and comes back as one row of counts, which
    // spares 24000 separate calls from the test.
    Query q(&Conexao());
    // The CASE takes the first condition that fits: 97 gives NULL, 89 an empty text, 22 gives
    // 'x22' and 26 gives '26-26'. The remaining numbers are set to a length of g modulo 16, where
    // lpad both fills and cuts: 31 becomes thirteen nines followed by 31, 17 is cut to '1' and 16
    // to nothing. That covers texts shorter and longer than the 11 digits kept. IS DISTINCT FROM
    // counts NULL against a value as a difference and NULL against NULL as equal; a plain <> would
    // drop both from the count.
    q.SetSQL(QStringLiteral(
        "WITH e AS (SELECT c, n\n"
        "             FROM (VALUES (NULL::varchar), (''), ('09'), ('2'), (' 1 9 '), ('abc'), ('123'), ('0')) w (c)\n"
        "            CROSS JOIN (SELECT CASE WHEN g % 97 = 0 THEN NULL WHEN g % 89 = 0 THEN ''\n"
        "                                    WHEN g % 11 = 0 THEN 'x' || g WHEN g % 13 = 0 THEN g || '-' || g\n"
        "                                    ELSE lpad(g::text, (g % 16)::int, '9') END::varchar AS n\n"
        "                          FROM generate_series(1, 3000) g) x),\n"
        "     r AS (SELECT c, n, pkg_remessa.numero_titulo_bradesco(c, n) AS obtido,\n"
        "                  CASE WHEN n IS NOT NULL THEN pkg_remessa.digitos(n, 11) || CASE m WHEN 0 THEN '0' WHEN 1 THEN 'P'\n"
        "                                                                              ELSE (11 - m)::varchar END END\n"
        "                      AS esperado\n"
        "             FROM e CROSS JOIN LATERAL (SELECT pkg_remessa.resto_modulo11(pkg_remessa.digitos(c, 2)\n"
        "                                                                         || pkg_remessa.digitos(n, 11), 7) AS m) s)\n"
        "SELECT count(*) AS casos, count(*) FILTER (WHERE obtido IS DISTINCT FROM esperado) AS diferentes,\n"
        "       count(*) FILTER (WHERE obtido LIKE '%P') AS com_p, count(DISTINCT right(obtido, 1)) AS digitos,\n"
        "       min(CASE WHEN obtido IS DISTINCT FROM esperado THEN concat(c, '/', n, ': ', obtido, ' em vez de ', esperado) END)\n"
        "           AS exemplo\n"
        "  FROM r"));
    q.Open();
    // Eight wallets times 3000 numbers. This fixes the size of the set, since zero differences
    // would also be the answer if the generated set were empty.
    EXPECT_EQ(q.FieldByName(QStringLiteral("casos")).AsInteger(), 24000);
    // On failure the message shows one case that differs, the smallest as text, in the form
    // wallet/number: obtained, then expected. A NULL wallet appears there as nothing before the
    // slash, because concat skips nulls.
    EXPECT_EQ(q.FieldByName(QStringLiteral("diferentes")).AsInteger(), 0)
        << q.FieldByName(QStringLiteral("exemplo")).AsString().toStdString();
    // Every check digit turns up, 'P' among them.
    EXPECT_GT(q.FieldByName(QStringLiteral("com_p")).AsInteger(), 0);
    // Eleven endings are possible: remainder 0 gives '0', remainder 1 gives 'P', and remainders 2
    // to 10 give 9 down to 1. NULL results are not counted by count(DISTINCT), so all eleven have
    // to come from real numbers.
    EXPECT_EQ(q.FieldByName(QStringLiteral("digitos")).AsInteger(), 11);

    // Worked by hand, weights 2 7 6 5 4 3 2 7 6 5 4 3 2 over wallet (2 digits) and number (11).
    struct Caso {
        // The text is pasted into the statement as it is, so a string carries its own single
        // quotes and a bare NULL stands for the null value.
        const char* carteira; // SQL literals
        const char* numero;
        // Twelve characters when there is a result: the number cut or filled with zeros to 11
        // digits, then the check digit.
        const char* esperado; // nullptr: NULL
    };
    // The expected side of the query above leans on the database's digitos and resto_modulo11;
    // these results do not, so an error shared by the routines would still show here. The digit is
    // 11 minus the remainder, except for 0 and 1: for wallet 09 and number 12345 the remainder is
    // 3, 11 - 3 = 8, and the 8 goes after 00000012345. Wallet 123 is cut to 23 and adds 2 x 2 + 3
    // x 7 = 25 to the 219 of its number, which makes the 244.
    const Caso casos[] = {
        {"'09'", "'12345'", "000000123458"},        // 63 + 6 + 10 + 12 + 12 + 10 = 113, remainder 3
        {"'09'", "'2'", "00000000002P"},            // 63 + 4 = 67, remainder 1
        {"'09'", "'7'", "000000000070"},            // 63 + 14 = 77, remainder 0
        {"NULL", "'1'", "000000000019"},            // wallet 00: 2, remainder 2
        {"'19'", "'A-12.3'", "000000001237"},       // digits only: 2 + 63 + 4 + 6 + 6 = 81, remainder 4
        {"'09'", "''", "000000000003"},             // no digits: 63, remainder 8
        {"'123'", "'123456789012'", "234567890129"}, // the rightmost digits: 244, remainder 2
        {"'09'", "NULL", nullptr},
    };
    for (const Caso& c : casos) {
        Query u(&Conexao());
        // The casts make both arguments varchar, the bare NULL included. Passing the two texts in
        // one call to arg fills both places in a single pass, so nothing inside the first text can
        // be taken for the second marker.
        u.SetSQL(QStringLiteral("SELECT pkg_remessa.numero_titulo_bradesco(CAST(%1 AS varchar), CAST(%2 AS varchar)) AS v")
                     .arg(QString::fromLatin1(c.carteira), QString::fromLatin1(c.numero)));
        u.Open();
        const Field& v = u.FieldByName(QStringLiteral("v"));
        // The null case is split off because comparing a std::string with a null char pointer is
        // undefined behaviour. A null wallet still gives a number, as the case with wallet NULL
        // shows; it is a null number that gives NULL. The else without braces belongs to this if,
        // as the Google Test macros are written to allow it.
        if (!c.esperado)
            EXPECT_TRUE(v.IsNull()) << c.carteira << "/" << c.numero;
        else
            EXPECT_EQ(v.AsString().toStdString(), c.esperado) << c.carteira << "/" << c.numero;
    }
}

} // namespace

// The rows take the host's answers as they come: with the host's routines answering
// something else, the rows follow them (the statement must not work the answers out on its
// own). The routines are put back as they were however the test ends.
TEST_F(LinhasRemessaReferencia, AsLinhasSeguemAsRotinasDoHost)
{
    // First run with the routines as they are, to learn how many rows this remittance has for bank
    // 237. The second run must give the same number.
    Query q(&Conexao());
    PreparaRemessaCNAB400(q, 97401, 237);
    q.Open();
    const int linhas = q.RecordCount();
    // With no rows the loop further down would check nothing and the test would pass. ASSERT ends
    // the test here, before the guard exists and before any routine has been replaced, so there is
    // nothing to put back at this point.
    ASSERT_GT(linhas, 0);
    q.Close();

    teste::RotinasTrocadas guarda({QStringLiteral("pkg_instrucao_cobranca.troca_instrucao_cobranca"),
                            QStringLiteral("kevra_fin.parcela"), QStringLiteral("pkg_titulo_receber.valor_aberto"),
                            QStringLiteral("kevra_fin.apenas_instrucao_abatimento"),
                            QStringLiteral("kevra_fin.valor_abatimento_remessa"),
                            QStringLiteral("kevra_fin.possue_instrucao_remessa")});
    // The argument types must match the real routines: with other types PostgreSQL would create a
    // second function of the same name and leave the first in use. It also refuses a replacement
    // that changes the return type or drops a default, hence the DEFAULT NULL on the last
    // parameter. The answers differ from one another, so a column fed by the wrong routine shows
    // up below.
    teste::ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION pkg_instrucao_cobranca.troca_instrucao_cobranca(p_banco numeric, p_codigo numeric,"
        " p_tipo varchar) RETURNS varchar LANGUAGE sql STABLE AS $$ SELECT 'Q' || p_codigo::varchar $$;"
        "CREATE OR REPLACE FUNCTION kevra_fin.parcela(p_titulo numeric) RETURNS varchar LANGUAGE sql STABLE"
        " AS $$ SELECT ' 42'::varchar $$;"
        "CREATE OR REPLACE FUNCTION pkg_titulo_receber.valor_aberto(p_titulo numeric) RETURNS numeric LANGUAGE sql"
        " STABLE AS $$ SELECT 123.45 $$;"
        "CREATE OR REPLACE FUNCTION kevra_fin.apenas_instrucao_abatimento(p_remessa numeric, p_titulo numeric,"
        " p_instrucao numeric) RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT 7::numeric $$;"
        "CREATE OR REPLACE FUNCTION kevra_fin.valor_abatimento_remessa(p_remessa numeric, p_titulo numeric,"
        " p_instrucao_receber numeric, p_instrucao numeric, p_codigo_instrucao_banco varchar DEFAULT NULL)"
        " RETURNS numeric LANGUAGE sql STABLE AS $$ SELECT 67.89 $$;"));
    // The rows are asked for again from the start, since the earlier result was computed with the
    // real routines.
    PreparaRemessaCNAB400(q, 97401, 237);
    q.Open();
    // The five routines replaced so far feed columns and take no part in choosing the rows, so the
    // count must not move. possue_instrucao_remessa, which does choose them, still has its real
    // body at this point.
    EXPECT_EQ(q.RecordCount(), linhas);
    for (q.First(); !q.Eof(); q.Next()) {
        EXPECT_TRUE(q.FieldByName(QStringLiteral("codigo_instrucao_cobranca")).AsString().startsWith(u'Q'));
        EXPECT_EQ(q.FieldByName(QStringLiteral("parcela")).AsString().toStdString(), "42");
        // The amount is written without a decimal mark, as 11 digits for the whole part and 2 for
        // the cents: 123.45 becomes 0000000012345.
        EXPECT_EQ(q.FieldByName(QStringLiteral("valor_aberto")).AsString().toStdString(), "0000000012345");
        EXPECT_EQ(q.FieldByName(QStringLiteral("possue_apenas_inst_abatimento")).AsInteger(), 7);
        // In the same format 67.89 becomes 0000000006789, which contains 6789. An account whose
        // utiliza_cobrebemx is not 0 gets 67,89 with a comma in the reference, and that would not
        // match, so this check relies on the account of remittance 97401 having it at 0. Bank 604
        // would not do either, as its rows take the rebate stored in the title and not the
        // routine's answer.
        EXPECT_TRUE(q.FieldByName(QStringLiteral("valor_abatimento")).AsString().contains(QStringLiteral("6789")))
            << q.FieldByName(QStringLiteral("valor_abatimento")).AsString().toStdString();
    }
    // The result is closed before the routine that decides which rows exist is replaced; the next
    // run starts afresh.
    q.Close();

    // The selection: an instruction the host says another one carries is not sent.
    teste::ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION kevra_fin.possue_instrucao_remessa(p_remessa numeric, p_titulo numeric,"
        " p_instrucao numeric, p_codigo_instrucao_banco varchar DEFAULT NULL) RETURNS numeric LANGUAGE sql STABLE"
        " AS $$ SELECT 1::numeric $$"));
    PreparaRemessaCNAB400(q, 97401, 237);
    q.Open();
    // The result has to be truly empty. The totals come from window functions, which add no row of
    // their own, so no line with zero counts is left when there is nothing to send.
    EXPECT_EQ(q.RecordCount(), 0);
}
