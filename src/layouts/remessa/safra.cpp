/*
 * Builds four variants of Banco Safra's 400-position remittance as tables of fields and gives them
 * to GeraRemessa. The details form a chain: version 1 alters the template's, version 2 alters
 * version 1's, version 3 alters version 2's, so a change in one reaches those after it unless they
 * replace the same positions. The predicates at the top are shared by the tables and by the
 * layouts, which keeps a rebate from being written both in the detail and in record 6. Tables and
 * layouts are static, built on first use.
 */
#include "layouts/remessa/safra.h"

#include "core/formato.h"
#include "core/texto_banco.h"

#include <cmath>

using namespace kt::layouts;

namespace {

const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kTipoCobranca("TIPO_COBRANCA");
const Coluna kInstrucao("CODIGO_INSTRUCAO_COBRANCA");
// This column and VALOR_MULTA_DIARIA are used as amounts with decimals and go through
// semSeparador.
const Coluna kMora("VALOR_MORA_DIARIA_S_FORMATO");
const Coluna kMultaDiaria("VALOR_MULTA_DIARIA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kDataMulta("DATA_MULTA");
const Coluna kDataDesconto("DATA_DESCONTO");
const Coluna kDataVencimento("DATA_VENCIMENTO");
// Discount and rebate are already in cents when they reach digitos: 250 is written as "250". They
// must not be mixed with the interest columns, which hold decimals.
const Coluna kDesconto("VALOR_DESCONTO");
const Coluna kAbatimento("VALOR_ABATIMENTO");
// Has decimals, unlike the discount and the rebate: the trailer multiplies it by 100.
const Coluna kTotalTitulos("VALOR_TOTAL_TITULOS");

const QString kSafra = QStringLiteral("o Banco Safra");

bool temProtesto(Linha& l) { return l.Inteiro(kDiasProtesto) != 0; }
// The code is compared as a number, so "01" counts as 1.
bool ehRegistro(Linha& l) { return l.Numero(kInstrucao) == 1; }
bool temMulta(Linha& l) { return l.Numero(kPorcentagemMulta) > 0; }
bool temJuros(Linha& l) { return l.Numero(kMora) > 0; }

// The rebate of a registration travels in record 6, not in the detail.
bool temRegistro6(Linha& l) { return ehRegistro(l) && l.Numero(kAbatimento) > 0; }

// A whole number of cents in plain digits.
QString digitos(double centavos) { return QString::number(std::llround(centavos)); }

// An amount with two decimals, separator dropped: 1.83 gives "183".
QString semSeparador(double valor) { return SomenteNumeros(kt::FormatFloat(QStringLiteral("0.00"), valor)); }

QString dataDoDesconto(Linha& l, double desconto)
{
    // The text "000000" stands for no date. A discount without a date takes the due date: with
    // "000000", a discount of 500 and a due date of "150824" the result is "150824". With a
    // discount of zero "000000" stays. What counts as the discount is the caller's choice: version
    // 1 passes discount plus rebate, version 2 the discount alone.
    const QString data = l.Texto(kDataDesconto);
    return data == u"000000" && desconto > 0 ? l.Texto(kDataVencimento) : data;
}

Campo numeroRemessa(bool cortado)
{
    // Both forms cover 392-394, so cortado can swap one for the other with Altera and leave the
    // neighbouring fields alone.
    return cortado ? Recorte(392, 3, Regra::K, QStringLiteral("NUMERO_REMESSA"))
                   : DaColuna(392, 3, Regra::K, QStringLiteral("NUMERO_REMESSA"));
}

const Tabela& Cabecalho()
{
    // The list begins at 12: AberturaCabecalho supplies 1-11. The record number is fixed because
    // the header is the first record.
    static const Tabela t(400, AberturaCabecalho({
        Literal(12, 8, QStringLiteral("COBRANCA")),
        Brancos(20, 7),
        DaColuna(27, 14, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(41, 6),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Literal(77, 14, QStringLiteral("422BANCO SAFRA")),
        Brancos(91, 4),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 291),
        numeroRemessa(false),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The base of the other versions' details. 106-107 and 159-160 both depend on temProtesto, so
    // the days and the "10" appear together or not at all. 382-391 is a field of its own, which
    // version 1 splits into seven blanks and the bank code.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
        DaColuna(18, 14, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(32, 6),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 9, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Brancos(72, 30),
        Literal(102, 1, QStringLiteral("0")),
        DaColuna(103, 2, Regra::K, QStringLiteral("MOEDA")),
        Brancos(105, 1),
        Calculado(106, 2, Regra::K, QStringLiteral("DIAS_PROTESTO"),
                  [](Linha& l) { return temProtesto(l) ? l.Texto(kDiasProtesto) : QStringLiteral("00"); }),
        Calculado(108, 1, Regra::Texto, QStringLiteral("TIPO_COBRANCA"), [](Linha& l) {
            // Type 0 gives "1", types 1 and 4 give "2", other values give "0".
            const int tipo = l.Inteiro(kTipoCobranca);
            return QString(tipo == 0 ? u'1' : tipo == 1 || tipo == 4 ? u'2' : u'0');
        }),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("422")),
        Zeros(143, 5),
        Literal(148, 2, QStringLiteral("01")),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Literal(157, 2, QStringLiteral("01")),
        Calculado(159, 2, Regra::Texto, QStringLiteral("DIAS_PROTESTO"),
                  [](Linha& l) { return temProtesto(l) ? QStringLiteral("10") : QStringLiteral("00"); }),
        Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA_S_FORMATO"),
                  [](Linha& l) { return semSeparador(l.Numero(kMora) + l.Numero(kMultaDiaria)); }),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(235, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(315, 10, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
        Brancos(325, 2),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
        Brancos(352, 30),
        Brancos(382, 10),
        numeroRemessa(false),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

const Tabela& Trailer()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("9")),
        Brancos(2, 367),
        DaColuna(369, 8, Regra::K, QStringLiteral("QTD_TITULOS")),
        Calculado(377, 15, Regra::K, QStringLiteral("VALOR_TOTAL_TITULOS"), [](Linha& l) {
            // The format has 15 zeros, the width of the field: a total of 1234.56 becomes 123456
            // and then "000000000123456".
            return kt::FormatFloat(QStringLiteral("000000000000000"), l.Numero(kTotalTitulos) * 100);
        }),
        numeroRemessa(false),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// Version 1's interest, its remittance bank and its discount with the rebate inside.
const Tabela& DetalheV1()
{
    // The discount at 180-192 includes the rebate, so 206-218 must be zeros or the rebate would be
    // counted twice: discount 500 and rebate 250 give 750 at 180-192. The date at 174-179 is
    // chosen with the same sum, so a rebate alone is enough to bring in the due date.
    static const Tabela t = Detalhe().Altera({
        Calculado(157, 2, Regra::Texto, QStringLiteral("VALOR_MORA_DIARIA_S_FORMATO"),
                  [](Linha& l) { return temJuros(l) ? QStringLiteral("01") : QStringLiteral("08"); }),
        Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA_S_FORMATO"), [](Linha& l) {
            // The sum is rounded, not its parts, and before formatting: 1.50 and 0.33 give 1.83
            // and then "183".
            return semSeparador(ArredondaDecimais(2, l.Numero(kMora) + l.Numero(kMultaDiaria)));
        }),
        Calculado(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO"),
                  [](Linha& l) { return dataDoDesconto(l, l.Numero(kDesconto) + l.Numero(kAbatimento)); }),
        Calculado(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO"),
                  [](Linha& l) { return digitos(l.Numero(kDesconto) + l.Numero(kAbatimento)); }),
        Zeros(206, 13),
        Brancos(382, 7),
        DaColuna(389, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
    });
    return t;
}

// Version 2: the discount alone, the rebate in the detail or in record 6.
const Tabela& DetalheV2()
{
    // Interest at 157-173 and the bank code at 389-391 are still version 1's; only the three
    // fields below change.
    static const Tabela t = DetalheV1().Altera({
        Calculado(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO"),
                  [](Linha& l) { return dataDoDesconto(l, l.Numero(kDesconto)); }),
        Calculado(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO"), [](Linha& l) { return digitos(l.Numero(kDesconto)); }),
        Calculado(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO"), [](Linha& l) {
            // The same predicate decides whether record 6 is written, so the rebate appears in one
            // place. A rebate of 250 in a registration gives zeros here and 250 in record 6; under
            // another instruction it gives 250 here and no record 6.
            return temRegistro6(l) ? QString(13, u'0') : digitos(l.Numero(kAbatimento));
        }),
    });
    return t;
}

// The two instruction codes of version 3 (157-160) for a registration.
QString instrucoesV3(Linha& l)
{
    // Each path returns exactly four characters, two codes of two, which 157-160 needs under
    // Regra::Texto.
    if (!ehRegistro(l))
        return QStringLiteral("0000");
    const bool multa = temMulta(l);
    const bool juros = temJuros(l);
    const auto codigos = [](const char* a, const char* b) { return QString::fromLatin1(a) + QLatin1String(b); };
    // Outside type 0 protest is not looked at: the first code is for interest and the second for
    // the fine. Interest and fine together give "0116", a fine alone "0016".
    if (l.Inteiro(kTipoCobranca) != 0)
        return codigos(juros ? "01" : "00", multa ? "16" : "00");
    // Protest takes the second code, so interest and fine have to share the first: both give
    // "1610", interest alone "0110", and without interest "0810".
    if (temProtesto(l))
        return codigos(multa && juros ? "16" : juros ? "01" : "08", "10");
    if (juros)
        return codigos("01", multa ? "16" : "00");
    return QStringLiteral("0800");
}

// Version 3's 206-218: the rebate; without one, a registration's fine (date, percentage
// with two decimals in four digits, three zeros); a percentage of 100 or more does not fit
// its four digits and is refused.
QString abatimentoOuMultaV3(Linha& l)
{
    // A rebate that goes to record 6 counts as zero here, which leaves the positions free for the
    // fine of the same registration.
    const double abatimento = temRegistro6(l) ? 0 : l.Numero(kAbatimento);
    if (abatimento != 0)
        return digitos(abatimento);
    if (temMulta(l) && ehRegistro(l)) {
        // The parts add up to 6 + 4 + 3 = 13 positions. A fine of 2 percent from "150824" becomes
        // "2.00", "200", "0200" and in the end "1508240200000". 99.99 is the largest percentage
        // that still fits, as "9999".
        const QString percentual = SomenteNumeros(kt::FormatFloat(QStringLiteral("####0.00"), l.Numero(kPorcentagemMulta)));
        return l.Form().RetZero(l.Texto(kDataMulta), 6) + Formata(Regra::N, SemCorte(percentual, 4), 4) + QStringLiteral("000");
    }
    return QString(13, u'0');
}

const Tabela& DetalheV3()
{
    // One field of four positions takes the place of the two codes at 157-158 and 159-160. The
    // interest at 161-173 leaves out VALOR_MULTA_DIARIA, which versions 1 and 2 add, because here
    // the fine has its own place at 206-218. Discount and its date come from version 2.
    static const Tabela t = DetalheV2().Altera({
        Calculado(157, 4, Regra::Texto, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"), instrucoesV3),
        Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA_S_FORMATO"),
                  [](Linha& l) { return semSeparador(ArredondaDecimais(2, l.Numero(kMora))); }),
        Calculado(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO"), abatimentoOuMultaV3),
    });
    return t;
}

const Tabela& Registro6()
{
    // Written only for rows where temRegistro6 holds, so the rebate at 87-101 is above zero. It
    // has its own record number and therefore shifts the numbers of the records after it.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("6")),
        Zeros(2, 1),
        Zeros(3, 15),
        Zeros(18, 8),
        Zeros(26, 1),
        Zeros(27, 15),
        Zeros(42, 8),
        Brancos(50, 37),
        Calculado(87, 15, Regra::K, QStringLiteral("VALOR_ABATIMENTO"), [](Linha& l) { return digitos(l.Numero(kAbatimento)); }),
        Brancos(102, 290),
        numeroRemessa(false),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

LayoutRemessa layout(Tabela cabecalho, std::vector<RegistroRemessa> porLinha, Tabela trailer)
{
    // The tables arrive by value: callers pass references to the shared statics, which are copied,
    // and the copies are then moved into the layout. The statics stay intact for the other
    // versions.
    return LayoutCnab400(kSafra, {FormatoRemessa::Cnab400}, std::move(cabecalho), std::move(porLinha), std::move(trailer));
}

// Version 1 cuts the remittance number to three characters in every record.
Tabela cortado(const Tabela& t) { return t.Altera({numeroRemessa(true)}); }

} // namespace

void GeraRemessaCobrancaSafra(TContextoRemessa*& form)
{
    // The template writes one record per row and keeps discount and rebate in their own positions,
    // so it has no use for record 6.
    static const LayoutRemessa l = layout(Cabecalho(), {{Detalhe(), {}}}, Trailer());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaSafrav1(TContextoRemessa*& form)
{
    // cortado has to wrap all three tables, or the remittance number would follow different rules
    // within one file. Record 6 is left out because the rebate is already inside the discount.
    static const LayoutRemessa l = layout(cortado(Cabecalho()), {{cortado(DetalheV1()), {}}}, cortado(Trailer()));
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaSafrav2(TContextoRemessa*& form)
{
    // Record 6 follows the detail of its own row. Its condition must remain the one DetalheV2
    // tests, otherwise a rebate would be lost or written twice.
    static const LayoutRemessa l = layout(Cabecalho(), {{DetalheV2(), {}}, {Registro6(), temRegistro6}}, Trailer());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaSafrav3(TContextoRemessa*& form)
{
    // Same records and condition as version 2; abatimentoOuMultaV3 relies on temRegistro6 as well.
    static const LayoutRemessa l = layout(Cabecalho(), {{DetalheV3(), {}}, {Registro6(), temRegistro6}}, Trailer());
    GeraRemessa(*form, l);
}
