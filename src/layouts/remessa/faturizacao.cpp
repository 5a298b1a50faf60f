// The "FATURIZACAO" layout: Factoring NA (version "V.1.5") and Credit Partners ("V.2.6"),
// which names the company as the identified party and adds the invoice record 4 and the
// fine record 3 to a title.
#include "layouts/remessa/factoring.h"

#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

using namespace kt::layouts;

namespace {

const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kApenasAbatimento("POSSUE_APENAS_INST_ABATIMENTO");
const Coluna kTipoCobranca("TIPO_COBRANCA");
const Coluna kDesconto("VALOR_DESCONTO");
const Coluna kAbatimento("VALOR_ABATIMENTO");
const Coluna kTipoAvalista("TIPO_INSCRICAO_SAC_AVALISTA");
const Coluna kCpfCnpjAvalista("CPF_CNPJ_AVALISTA");
const Coluna kTipoEmpresa("TIPO_INSCRICAO_EMPRESA");
const Coluna kTipoCliente("TIPO_INSCRICAO_CLIENTE");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNossoNumeroCredit("NOSSO_NUMERO_CREDIT_PARTNERS");
const Coluna kNotaSaida("NOTA_SAIDA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");

Campo texto(int inicio, int largura, const QString& coluna) { return Recorte(inicio, largura, Regra::S, coluna, kNome); }
Campo zeros(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::K, coluna); }
Campo n(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::N, coluna); }

// With a rebate-only instruction absent and collection type 2 the rebate goes in the
// discount.
bool abatimentoNoDesconto(Linha& l) { return l.Numero(kApenasAbatimento) == 0 && l.Numero(kTipoCobranca) == 2; }

// Goes to 180-192 of Factoring NA's detail. It asks the same test as abatimento, so the rebate
// lands in one of the two fields. With discount 10, rebate 5, collection type 2 and no rebate-only
// instruction this gives 15 and abatimento gives 0; with type 1 they give 10 and 5.
QString desconto(Linha& l)
{
    return TextoDoValor(abatimentoNoDesconto(l) ? l.Numero(kDesconto) + l.Numero(kAbatimento) : l.Numero(kDesconto));
}

// The other half of desconto, for 206-218. Both must keep the same condition, or a rebate would be
// counted in both fields or in neither.
QString abatimento(Linha& l) { return TextoDoValor(abatimentoNoDesconto(l) ? 0.0 : l.Numero(kAbatimento)); }

// "01" for a company ("02"), "02" otherwise.
QString tipoInvertido(Linha& l, const Coluna& c) { return l.Texto(c) == u"02" ? QStringLiteral("01") : QStringLiteral("02"); }

// Also the base of Credit Partners' header. The fields listed here start at 12, and
// AberturaCabecalho supplies those before. From 12 on each field starts where the previous one
// ends, up to 400, so a change of width means adjusting a neighbour too.
const Tabela& Cabecalho()
{
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("FATURIZACAO")),
        Literal(27, 4, QStringLiteral("0001")),
        Literal(31, 2, QStringLiteral("00")),
        Recorte(33, 6, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(39, 8),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA")),
        Literal(77, 3, QStringLiteral("999")),
        Fixo(80, 15, Regra::S, QStringLiteral("NAFM")),
        zeros(95, 6, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 280),
        Literal(381, 5, QStringLiteral("V.1.5")),
        Literal(386, 9, QStringLiteral("000000000")),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// Written once for each row, so 395-400 can take the row's own SEQUENCIAL_LINHA. The client's
// registration appears twice, in 2-17 and in 219-234. An edit here also reaches Credit Partners in
// the positions that DetalheCreditPartners does not replace.
const Tabela& Detalhe()
{
    // The fields run without a gap from 1 to 400. The guarantor's type and number are read when
    // ImprimeAvalista holds; otherwise N receives an empty text. IMPRIME_BOLETO 1 is written as 2,
    // and any other value as 1.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        n(2, 2, QStringLiteral("TIPO_INSCRICAO_CLIENTE_NA")),
        n(4, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Literal(18, 4, QStringLiteral("0001")),
        Literal(22, 2, QStringLiteral("00")),
        Recorte(24, 6, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(30, 8),
        DaColuna(38, 25, Regra::S, QStringLiteral("SEU_NUMERO")),
        Calculado(63, 17, Regra::S, QStringLiteral("NOSSO_NUMERO"), factoring::NumeroDoBanco12),
        Brancos(80, 3),
        Calculado(83, 1, Regra::Texto, QStringLiteral("IMPRIME_BOLETO"),
                  [](Linha& l) { return QString(l.Numero(kImprimeBoleto) == 1 ? u'2' : u'1'); }),
        Literal(84, 3, QStringLiteral("001")),
        Literal(87, 8, QStringLiteral("00000000")),
        Brancos(95, 14),
        zeros(109, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        zeros(121, 6, QStringLiteral("DATA_VENCIMENTO")),
        n(127, 13, QStringLiteral("VALOR")),
        Literal(140, 8, QStringLiteral("00000000")),
        Brancos(148, 3),
        zeros(151, 6, QStringLiteral("DATA_EMISSAO")),
        Literal(157, 2, QStringLiteral("00")),
        Literal(159, 2, QStringLiteral("00")),
        n(161, 13, QStringLiteral("VALOR_MORA_DIARIA")),
        zeros(174, 6, QStringLiteral("DATA_DESCONTO")),
        Calculado(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO"), desconto),
        Brancos(193, 13),
        Calculado(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO"), abatimento),
        n(219, 2, QStringLiteral("TIPO_INSCRICAO_CLIENTE_NA")),
        n(221, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        DaColuna(235, 40, Regra::UAR, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        DaColuna(275, 40, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE")),
        texto(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        zeros(327, 8, QStringLiteral("CEP_CLIENTE")),
        texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        texto(350, 2, QStringLiteral("UF_CLIENTE")),
        Calculado(352, 18, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
        Calculado(370, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_SAC_AVALISTA"),
                  [](Linha& l) { return ImprimeAvalista(l) ? l.Texto(kTipoAvalista) : QString(); }),
        Calculado(372, 14, Regra::N, QStringLiteral("CPF_CNPJ_AVALISTA"),
                  [](Linha& l) { return ImprimeAvalista(l) ? l.Texto(kCpfCnpjAvalista) : QString(); }),
        Literal(386, 6, QStringLiteral("000000")),
        Literal(392, 2, QStringLiteral("00")),
        Brancos(394, 1),
        n(395, 6, QStringLiteral("SEQUENCIAL_LINHA")),
    });
    return t;
}

// Credit Partners' bank number: with a boleto, NOSSO_NUMERO and the check digit of the
// collecting bank's number (the last character of NOSSO_NUMERO_CREDIT_PARTNERS) in 9
// digits; without one, "00".
QString numeroCreditPartners(Linha& l)
{
    // Tests for zero, as position 83 of DetalheCreditPartners does, so "00" goes out with flag 1
    // and a real number with flag 2.
    if (l.Numero(kImprimeBoleto) == 0)
        return QStringLiteral("00");
    // NOSSO_NUMERO "1234567" and a collecting number ending in 9 join to "12345679", written as
    // "012345679". SemCorte comes before the fit, so a text of more than 9 positions is refused
    // instead of losing digits. When the collecting number is empty, right(1) is empty too and no
    // digit is added.
    const QString numero = l.Texto(kNossoNumero) + l.Texto(kNossoNumeroCredit).right(1);
    return Formata(Regra::K, Recorta(SemCorte(numero, 9), 9, Maiusculas), 9);
}

// Replaces four fields of Factoring NA's header at their own positions: the company's name, the
// bank's name where "NAFM" stood, the version, and the remittance number in nine positions that
// were zeros. Altera is called on a const table, so the base keeps its fields.
const Tabela& CabecalhoCreditPartners()
{
    static const Tabela t = Cabecalho().Altera({
        texto(47, 30, QStringLiteral("NOME_EMPRESA")),
        texto(80, 15, QStringLiteral("NOME_BANCO")),
        Literal(381, 5, QStringLiteral("V.2.6")),
        zeros(386, 9, QStringLiteral("NUMERO_REMESSA")),
    });
    return t;
}

// Puts the company in 2-17, where Factoring NA has the client, and turns the registration types
// round: a company of type "02" is written "01". Discount and rebate come straight from their
// columns, without the transfer that desconto and abatimento make.
const Tabela& DetalheCreditPartners()
{
    // The replacements keep the outer limits of the fields they take over: the three blanks from
    // 148 become two positions of ESPECIE_BOLETO and one blank. 395-400 takes the record's
    // ordinal, because a row can write three records here and its single SEQUENCIAL_LINHA would
    // number them alike.
    static const Tabela t = Detalhe().Altera({
        Calculado(2, 2, Regra::Texto, QStringLiteral("TIPO_INSCRICAO_EMPRESA"), [](Linha& l) { return tipoInvertido(l, kTipoEmpresa); }),
        Recorte(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Calculado(63, 17, Regra::S, QStringLiteral("NOSSO_NUMERO"), numeroCreditPartners),
        Calculado(83, 1, Regra::Texto, QStringLiteral("IMPRIME_BOLETO"),
                  [](Linha& l) { return QString(l.Numero(kImprimeBoleto) != 0 ? u'2' : u'1'); }),
        Recorte(87, 8, Regra::K, QStringLiteral("IDENTIFICADOR_TITULO_BANCO")),
        Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        zeros(127, 13, QStringLiteral("VALOR")),
        Recorte(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
        Brancos(150, 1),
        zeros(161, 13, QStringLiteral("VALOR_MORA_DIARIA")),
        zeros(180, 13, QStringLiteral("VALOR_DESCONTO")),
        Literal(193, 13, QStringLiteral("0000000000000")),
        zeros(206, 13, QStringLiteral("VALOR_ABATIMENTO")),
        Calculado(219, 2, Regra::Texto, QStringLiteral("TIPO_INSCRICAO_CLIENTE"), [](Linha& l) { return tipoInvertido(l, kTipoCliente); }),
        zeros(221, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Recorte(352, 18, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kNome),
        Calculado(370, 2, Regra::Texto, QStringLiteral("TIPO_INSCRICAO_SAC_AVALISTA"), [](Linha& l) {
            // Under Regra::Texto the function does the fitting itself, so both branches must
            // return exactly two positions.
            return ImprimeAvalista(l) ? Formata(Regra::K, l.Texto(kTipoAvalista), 2) : QStringLiteral("  ");
        }),
        Calculado(372, 14, Regra::Texto, QStringLiteral("CPF_CNPJ_AVALISTA"), [](Linha& l) {
            // left(14) cuts a longer text before the fit; a CPF of 11 digits, 12345678901, becomes
            // 00012345678901. When no guarantor is printed the 14 positions are blank.
            return ImprimeAvalista(l) ? Formata(Regra::K, l.Texto(kCpfCnpjAvalista).left(14), 14) : QString(14, u' ');
        }),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// Record 4 follows the title's record 1 when NOTA_SAIDA is not null. It repeats NUMERO_TITULO in
// 2-11, the column that the detail writes in 111-120, which ties the two together. The 44
// positions from 74 are the length of an NF-e access key.
const Tabela& NotaFiscal()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("4")),
        Recorte(2, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        Recorte(12, 9, Regra::S, QStringLiteral("NOTA_SAIDA")),
        Recorte(21, 3, Regra::S, QStringLiteral("SERIE")),
        Brancos(24, 50),
        Recorte(74, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE")),
        Brancos(118, 44),
        n(162, 6, QStringLiteral("DATA_EMISSAO_NS")),
        texto(168, 40, QStringLiteral("NOME_EMPRESA")),
        zeros(208, 14, QStringLiteral("INSCRICAO_EMPRESA")),
        zeros(222, 8, QStringLiteral("CEP_SACADOR")),
        zeros(230, 13, QStringLiteral("VALOR_TOTAL_NOTA_FORMATADO")),
        Brancos(243, 152),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// Record 3 comes after the invoice record, or right after the title when there is no invoice.
// PORCENTAGEM_MULTA decides whether it is written, while PORCENTAGEM_MULTA_CHAR supplies the four
// positions, so the row has to carry both columns in agreement.
const Tabela& Multa()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("3")),
        Recorte(2, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        n(12, 4, QStringLiteral("PORCENTAGEM_MULTA_CHAR")),
        Brancos(16, 379),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

} // namespace

void GeraRemessaCobrancaFactoringNA(TContextoRemessa*& form)
{
    // Built on the first call and shared by later ones, so it must hold nothing taken from form.
    // The empty condition beside Detalhe() excludes no row.
    static const LayoutRemessa l =
        ComDigitoBradesco(ComMotivos(LayoutCnab400(QStringLiteral("a Factoring NA"), {FormatoRemessa::Cnab400}, Cabecalho(),
                                                   {{Detalhe(), {}}}, TrailerTotalLinhas(Regra::K)),
                                     RecusasFactoringNa()));
    GeraRemessa(*form, l);
}

// Up to three records a title, numbered by their ordinal in the file; the trailer carries
// the number of lines.
void GeraRemessaCobrancaCreditPartners(TContextoRemessa*& form)
{
    // Its refusals name Banco Industrial do Brasil, whose layout it is.
    static const LayoutRemessa l =
        ComMotivos(LayoutCnab400(QStringLiteral("o Banco Industrial do Brasil"), {FormatoRemessa::Cnab400}, CabecalhoCreditPartners(),
                                 {
                                     {DetalheCreditPartners(), {}},
                                     {NotaFiscal(), [](Linha& x) { return !x.Nulo(kNotaSaida); }},
                                     {Multa(), [](Linha& x) { return x.Numero(kPorcentagemMulta) > 0; }},
                                 },
                                 Trailer400()),
                   RecusasCreditPartners());
    GeraRemessa(*form, l);
}
