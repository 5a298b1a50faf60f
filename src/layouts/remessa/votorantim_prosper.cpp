/*
 * Writes the CNAB 400 remittances of two banks from tables of fields, each field giving a start
 * counted from 1, a width and a source: a literal, a filler, a column or a small calculation. A
 * header table and a detail table per bank are built on first call and kept for the life of the
 * program. An entry routine joins its bank's two tables with a trailer into a layout, also built
 * once, and passes it with the caller's form to GeraRemessa, which does the writing. The tables
 * hold column names and no row values, so the same layout serves later remittances.
 */
#include "layouts/remessa/votorantim_prosper.h"

#include "core/texto_banco.h"

using namespace kt::layouts;

namespace {

// Used by diasProtesto to choose Votorantim's instruction. The number of days itself goes out
// separately, by column name, at 375 in Votorantim's detail and at 392 in Prosper's.
const Coluna kDiasProtesto("DIAS_PROTESTO");

// Names and address parts of both banks go through here, so a change to the kNome treatment
// reaches both files. Document numbers and the acceptance flag call Recorte directly instead.
Campo texto(int inicio, int largura, const QString& coluna) { return Recorte(inicio, largura, Regra::S, coluna, kNome); }
Campo zeros(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::K, coluna); }

// DIAS_PROTESTO read as an integer; empty reads 0.
int diasProtesto(Linha& l) { return TrimControles(l.Texto(kDiasProtesto)).toInt(); }

// The fields listed begin at 12, so positions 1 to 11 are left to AberturaCabecalho. From there
// they run without a gap: 100 + 6 = 106, 106 + 284 = 390, and the last field, 395 + 6, ends at
// 400.
const Tabela& CabecalhoVotorantim()
{
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("COBRANCA")),
        Brancos(27, 20),
        texto(47, 30, QStringLiteral("NOME_EMPRESA")),
        Literal(77, 23, QStringLiteral("655BANCO VOTORANTIM S/A")),
        zeros(100, 6, QStringLiteral("DATA_REMESSA")),
        Brancos(106, 284),
        Literal(390, 5, QStringLiteral("CL001")),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// The fields touch one another from 1 to 400, so a changed width has to be made up in a neighbour
// or the later starts move: 88 + 6 = 94, 94 + 13 = 107. DATA_VENCIMENTO goes out twice, at 88 and
// again at 369, before the days of protest.
const Tabela& DetalheVotorantim()
{
    // The instruction at 126 follows DIAS_PROTESTO: 10 gives "81", while empty, 0, a negative
    // number or a text toInt cannot read gives "05". The instruction at 124 is "05" whatever the
    // days.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        zeros(2, 2, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
        Brancos(18, 2),
        Brancos(20, 10),
        DaColuna(30, 8, Regra::S, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 10, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        zeros(73, 3, QStringLiteral("CARTEIRA_IMPRESSAO")),
        zeros(76, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(78, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        zeros(88, 6, QStringLiteral("DATA_VENCIMENTO")),
        zeros(94, 13, QStringLiteral("VALOR")),
        Literal(107, 3, QStringLiteral("655")),
        Literal(110, 5, QStringLiteral("00001")),
        Literal(115, 2, QStringLiteral("01")),
        Recorte(117, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"), Maiusculas),
        zeros(118, 6, QStringLiteral("DATA_EMISSAO")),
        Literal(124, 2, QStringLiteral("05")),
        Calculado(126, 2, Regra::Texto, QStringLiteral("DIAS_PROTESTO"),
                  [](Linha& l) { return diasProtesto(l) > 0 ? QStringLiteral("81") : QStringLiteral("05"); }),
        Brancos(128, 10),
        zeros(138, 13, QStringLiteral("VALOR_MORA_DIARIA")),
        zeros(151, 6, QStringLiteral("DATA_DESCONTO")),
        zeros(157, 13, QStringLiteral("VALOR_DESCONTO")),
        Literal(170, 13, QStringLiteral("0000000000000")),
        zeros(183, 13, QStringLiteral("VALOR_ABATIMENTO")),
        zeros(196, 2, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        zeros(198, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        texto(212, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        texto(252, 40, QStringLiteral("ENDERECO_CLIENTE")),
        texto(292, 12, QStringLiteral("BAIRRO_CLIENTE")),
        zeros(304, 8, QStringLiteral("CEP_CLIENTE")),
        texto(312, 15, QStringLiteral("CIDADE_CLIENTE")),
        texto(327, 2, QStringLiteral("UF_CLIENTE")),
        Brancos(329, 40),
        zeros(369, 6, QStringLiteral("DATA_VENCIMENTO")),
        zeros(375, 2, QStringLiteral("DIAS_PROTESTO")),
        zeros(377, 1, QStringLiteral("MOEDA")),
        Brancos(378, 17),
        zeros(395, 6, QStringLiteral("SEQUENCIAL_LINHA")),
    });
    return t;
}

// Prosper's header carries no file identification after the record type.
const Tabela& CabecalhoProsper()
{
    // Here the company code takes 27 to 38 and the date stands at 95, not at 100 as in
    // Votorantim's header. The first field is given outright instead of through AberturaCabecalho.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("0")),
        Brancos(2, 25),
        zeros(27, 12, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(39, 8),
        texto(47, 30, QStringLiteral("NOME_EMPRESA")),
        Brancos(77, 18),
        zeros(95, 6, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 8),
        zeros(109, 2, QStringLiteral("USO_BANCO_COBRANCA")),
        Zeros(111, 12),
        Brancos(123, 272),
        Literal(395, 6, QStringLiteral("000001")),
    });
    return t;
}

// The order is close to Votorantim's but the positions are not, so a field cannot be moved between
// the two tables unchanged: the company code has 12 positions here and 8 there, the payer's name
// 30 here and 40 there.
const Tabela& DetalheProsper()
{
    // Both instructions, at 157 and 159, are a fixed "00" and do not look at DIAS_PROTESTO; the
    // days still go out at 392.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Brancos(2, 2),
        zeros(4, 14, QStringLiteral("INSCRICAO_EMPRESA")),
        zeros(18, 12, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(30, 8),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 12, Regra::S, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Brancos(75, 8),
        Zeros(83, 3),
        Brancos(86, 21),
        zeros(107, 2, QStringLiteral("CARTEIRA_IMPRESSAO")),
        zeros(109, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        zeros(121, 6, QStringLiteral("DATA_VENCIMENTO")),
        zeros(127, 13, QStringLiteral("VALOR")),
        Brancos(140, 8),
        Literal(148, 2, QStringLiteral("01")),
        Recorte(150, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"), Maiusculas),
        zeros(151, 6, QStringLiteral("DATA_EMISSAO")),
        Literal(157, 2, QStringLiteral("00")),
        Literal(159, 2, QStringLiteral("00")),
        zeros(161, 13, QStringLiteral("VALOR_MORA_DIARIA")),
        zeros(174, 6, QStringLiteral("DATA_DESCONTO")),
        zeros(180, 13, QStringLiteral("VALOR_DESCONTO")),
        Brancos(193, 13),
        zeros(206, 13, QStringLiteral("VALOR_ABATIMENTO")),
        zeros(219, 2, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        zeros(221, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        texto(235, 30, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        Brancos(265, 10),
        texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        texto(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        zeros(327, 8, QStringLiteral("CEP_CLIENTE")),
        texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        texto(350, 2, QStringLiteral("UF_CLIENTE")),
        Brancos(352, 30),
        Brancos(382, 4),
        zeros(386, 6, QStringLiteral("DATA_VENCIMENTO")),
        zeros(392, 2, QStringLiteral("DIAS_PROTESTO")),
        Brancos(394, 1),
        zeros(395, 6, QStringLiteral("SEQUENCIAL_LINHA")),
    });
    return t;
}

} // namespace

// The form must point to a context, since it is dereferenced without a test.
void GeraRemessaCobrancaVotorantim(TContextoRemessa*& form)
{
    // Being static, the layout is put together on the first call only; nothing that varies between
    // remittances may be placed in it.
    static const LayoutRemessa l = LayoutCnab400(QStringLiteral("o Banco Votorantim"), {FormatoRemessa::Cnab400}, CabecalhoVotorantim(),
                                                 {{DetalheVotorantim(), {}}}, TrailerTotalLinhas(Regra::K));
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaProsper(TContextoRemessa*& form)
{
    // The layout is separate from Votorantim's; the two differ in the bank's name and in the
    // tables, and share the form of the trailer.
    static const LayoutRemessa l = LayoutCnab400(QStringLiteral("o Banco Prosper"), {FormatoRemessa::Cnab400}, CabecalhoProsper(),
                                                 {{DetalheProsper(), {}}}, TrailerTotalLinhas(Regra::K));
    GeraRemessa(*form, l);
}
