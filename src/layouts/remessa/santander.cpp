/*
 * Builds Santander's 400-position remittance and its Banespa variant as tables of fields, with one
 * detail per row between header and trailer. The plain writer uses the three tables as they are;
 * the other two replace some positions with Altera, so a change to a base table reaches them
 * wherever they don't replace it. Acceptance and guarantor fields are borrowed from Itaú. Each
 * writer keeps its layout in a static built on its first call.
 */
#include "layouts/remessa/santander.h"

#include "core/formato.h"
#include "core/texto_banco.h"
#include "layouts/remessa/itau.h"

namespace kt::layouts::santander {

namespace {


const Coluna kValorMulta("VALOR_MULTA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kContaCorrente("CONTA_CORRENTE");
const Coluna kDigitoConta("DIGITO_CONTA_CORRENTE");
const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kPrefixoAgencia("PREFIXO_AGENCIA");
const Coluna kDigitoAgencia("DIGITO_AGENCIA");
const Coluna kValorTotal("VALOR_TOTAL_TITULOS");
const Coluna kQtdTitulos("QTD_TITULOS");

const QString kBanco = QStringLiteral("o Banco Santander Banespa");

// Positions 383-385: the account's last digit and check digit behind a marker, for
// accounts of nine characters or more with their digit.
Campo Complemento(QChar marca)
{
    // The result has three characters on both paths, as Regra::Texto needs here: the marker, the
    // account's last digit and the check digit. Account "12345678" with digit "9" has nine
    // characters and gives "I89" with the marker I.
    return Calculado(383, 3, Regra::Texto, QStringLiteral("COMPLEMENTO_CONTA_CORRENTE"), [marca](Linha& l) {
        const QString digito = l.Texto(kDigitoConta);
        if (TrimControles(l.Texto(kContaCorrente)).size() + TrimControles(digito).size() < 9)
            return QStringLiteral("   ");
        // Ten digits with zeros on the left put the last digit at index 9: 12345678 becomes
        // "0012345678" and gives "8". This holds for accounts of up to ten digits.
        const QString conta = FormatFloat(QStringLiteral("0000000000"), l.Numero(kContaCorrente));
        // Formata keeps the check digit one position wide even when the column is empty, so the
        // field does not shrink to two.
        return marca + conta.mid(9, 1) + Formata(Regra::S, MaiusculasAscii(digito.left(1)), 1);
    });
}

const Tabela& Cabecalho()
{
    // AberturaCabecalho supplies 1-11, as the list begins at 12. The bank's text is shorter than
    // its 18 positions, so it goes through Fixo, which takes a rule, and not through Literal.
    static const Tabela t(400, AberturaCabecalho({
        Literal(12, 15, QStringLiteral("COBRANCA       ")),
        Recorte(27, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Fixo(77, 18, Regra::S, QStringLiteral("033SANTANDER")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Zeros(101, 16),
        Brancos(117, 275),
        Literal(392, 3, QStringLiteral("000")),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The account is split over two places. 30-37 takes its first nine characters, zero-filled to
    // nine, and keeps eight: "12345678" becomes "012345678" and then "01234567". The digit dropped
    // there, "8", is the one Complemento writes at 384, so the two fields must be changed
    // together.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Calculado(30, 8, Regra::Texto, QStringLiteral("CONTA_CORRENTE"),
                  [](Linha& l) { return Formata(Regra::K, l.Texto(kContaCorrente).left(9), 9).left(8); }),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        // Read as a whole number: leading zeros and blanks go, then the first eight digits.
        Calculado(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"),
                  [](Linha& l) { return SemCorte(QString::number(l.Dado(kNossoNumero).AsLargeInt()), 8); }),
        Literal(71, 6, QStringLiteral("000000")),
        Brancos(77, 1),
        Calculado(78, 1, Regra::Texto, QStringLiteral("VALOR_MULTA"),
                  [](Linha& l) { return l.Numero(kValorMulta) > 0 ? QStringLiteral("4") : QStringLiteral("0"); }),
        Calculado(79, 4, Regra::K, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) {
                      // Depends on VALOR_MULTA, like the mark at 78, so "4" and the percentage go
                      // together. The percentage has two decimals without separator: 2.5 gives
                      // "0250".
                      return l.Numero(kValorMulta) > 0 ? FormatFloat(QStringLiteral("0000"), l.Numero(kPorcentagemMulta) * 100)
                                                       : QStringLiteral("0000");
                  }),
        Literal(83, 2, QStringLiteral("00")),
        Zeros(85, 13),
        Brancos(98, 4),
        Literal(102, 6, QStringLiteral("000000")),
        Recorte(108, 1, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("033")),
        Calculado(143, 5, Regra::K, QStringLiteral("PREFIXO_AGENCIA"),
                  [](Linha& l) {
                      // The agency goes only when IMPRIME_BOLETO is 1: prefix "0123" and digit "4"
                      // give "01234". Otherwise the empty text is filled with zeros by Regra::K.
                      return l.Inteiro(kImprimeBoleto) == 1 ? l.Texto(kPrefixoAgencia) + l.Texto(kDigitoAgencia) : QString();
                  }),
        Recorte(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
        itau::Aceite(),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Recorte(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        Recorte(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(235, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(315, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
        itau::Sacador(352, 30),
        Brancos(382, 1),
        Complemento(u'I'),
        Brancos(386, 6),
        DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        Brancos(394, 1),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

const Tabela& Trailer()
{
    // The trailer's own record number is written twice. At 2-7 it serves as the count of records
    // in the file, header and trailer included, since this is the last one. The total is
    // multiplied by 100 to drop the decimals: 12.34 gives "0000000001234".
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("9")),
        NumeroDoRegistro(2, 6),
        Calculado(8, 13, Regra::K, QStringLiteral("VALOR_TOTAL_TITULOS"),
                  [](Linha& l) { return FormatFloat(QStringLiteral("0000000000000"), l.Numero(kValorTotal) * 100); }),
        Zeros(21, 374),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

LayoutRemessa Layout(const Tabela& cabecalho, const Tabela& detalhe, const Tabela& trailer)
{
    // The empty condition makes the detail go out for each row.
    return LayoutCnab400(kBanco, {FormatoRemessa::Cnab400}, cabecalho, {{detalhe, {}}}, trailer);
}

} // namespace

} // namespace kt::layouts::santander

using namespace kt::layouts;

void GeraRemessaCobrancaSantander(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = santander::Layout(santander::Cabecalho(), santander::Detalhe(), santander::Trailer());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSantanderV2_0(TContextoRemessa*& form)
{
    // One field of 20 positions replaces the company code at 18-29 and the account at 30-37, so
    // here the account no longer comes from CONTA_CORRENTE in those positions. Complemento at
    // 383-385 stays.
    static const LayoutRemessa layout = santander::Layout(
        santander::Cabecalho(),
        santander::Detalhe().Altera({Recorte(18, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"))}),
        santander::Trailer());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBanespa(TContextoRemessa*& form)
{
    // Header blanks from 109 to 394 also cover the base's "000" at 392-394. In the detail the
    // company code takes 18-37, the agency is fixed zeros whatever IMPRIME_BOLETO says, and the
    // marker is a small i. The trailer counts titles from QTD_TITULOS instead of records, and has
    // blanks where the base has zeros.
    static const LayoutRemessa layout = santander::Layout(
        santander::Cabecalho().Altera({
            DaColuna(27, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Literal(101, 8, QStringLiteral("01600BPI")),
            Brancos(109, 286),
        }),
        santander::Detalhe().Altera({
            DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
            DaColuna(18, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            DaColuna(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO")),
            Literal(143, 5, QStringLiteral("00000")),
            santander::Complemento(u'i'),
        }),
        santander::Trailer().Altera({
            Calculado(2, 6, Regra::K, QStringLiteral("QTD_TITULOS"),
                      [](Linha& l) { return kt::FormatFloat(QStringLiteral("000000"), l.Numero(santander::kQtdTitulos)); }),
            Brancos(21, 374),
        }));
    GeraRemessa(*form, layout);
}
