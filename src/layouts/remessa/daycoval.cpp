/*
 * Builds four CNAB 400 layouts that share a header, an invoice record and the settings made in
 * layout(), and differ just in the detail table. The details form a chain: the Sofisa detail is
 * altered into daycoval::Detalhe, from which DetalheV1 and Detalhe102018 both derive, and
 * DetalheV2 derives from Detalhe102018. A change to a table therefore reaches the writers below it
 * unless they replace the same field. Tables and layouts are function-local statics, built on
 * first use, so a base table exists before the one that alters it.
 */
#include "layouts/remessa/daycoval.h"

#include "core/texto_banco.h"
#include "layouts/remessa/sofisa.h"

#include <cmath>

using namespace kt::layouts;

namespace {

const Coluna kCarteira("CARTEIRA_REMESSA");
const Coluna kBanco("CODIGO_BANCO");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNossoNumeroBradesco("NOSSO_NUMERO_BRADESCO");
const Coluna kNossoNumeroCorrespondente("NOSSO_NUMERO_BCOCORRESPONDENTE");
const Coluna kUsoBanco("USO_BANCO_COBRANCA");
const Coluna kInstrucao("CODIGO_INSTRUCAO_COBRANCA");
const Coluna kDesconto("VALOR_DESCONTO");
const Coluna kAbatimento("VALOR_ABATIMENTO");
const Coluna kDataDesconto("DATA_DESCONTO");
const Coluna kDataVencimento("DATA_VENCIMENTO");
const Coluna kNotaSaida("NOTA_SAIDA");

const QString kDaycoval = QStringLiteral("o Banco Daycoval");

bool carteira4(Linha& l) { return l.Texto(kCarteira) == u"4"; }

// Bradesco's number for a title collected through Bradesco, else the title's own.
QString nossoNumero(Linha& l) { return MaiusculasAscii(SemCorte(l.Texto(l.Texto(kBanco) == u"237" ? kNossoNumeroBradesco : kNossoNumero), 13)); }
QString usoBanco(Linha& l) { return MaiusculasAscii(l.Texto(kUsoBanco).left(24)); }

// Discount and rebate together, whole cents.
double totalDesconto(Linha& l) { return l.Numero(kDesconto) + l.Numero(kAbatimento); }
// Goes through an integer because QString::number on a double keeps six significant digits by
// default: 1234567 cents would come out as "1.23457e+06" instead of "1234567".
QString digitos(double centavos) { return QString::number(std::llround(centavos)); }

bool bancoDaycoval(Linha& l) { return l.Texto(kBanco) == u"707"; }

// Registration of a title collected through a correspondent: the host's occurrence codes
// come zero-filled ("01").
bool registroCorrespondente(Linha& l)
{
    return !bancoDaycoval(l) && l.Form().RetZero(l.Texto(kInstrucao), 2) == u"01";
}

const Tabela& Cabecalho()
{
    // Replaces positions 77 to 94 alone; the 14-character text leaves the filling of the other
    // four to Regra::S.
    static const Tabela t = sofisa::Cabecalho().Altera({Fixo(77, 18, Regra::S, QStringLiteral("707DAYCOVAL SA"))});
    return t;
}

const Tabela& Registro4()
{
    // Blanks 82 to 394, so the record keeps the Sofisa fields before 82 and in the last six
    // positions.
    static const Tabela t = sofisa::Registro4().Altera({Brancos(82, 313)});
    return t;
}

const Tabela& DetalheV1()
{
    // The rebate travels inside the discount field, so its own field at 206 is zeroed to keep it
    // from being counted twice: a discount of 1500 and a rebate of 500 cents give "2000" at 180.
    static const Tabela t = daycoval::Detalhe().Altera({
        Zeros(161, 13),
        Calculado(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO"), [](Linha& l) { return digitos(totalDesconto(l)); }),
        Zeros(206, 13),
    });
    return t;
}

const Tabela& Detalhe102018()
{
    // The bank-number block of 63 to 107 depends here on the collecting bank and the occurrence,
    // not on portfolio "4" as in the base detail.
    static const Tabela t = daycoval::Detalhe().Altera({
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR2")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA_SACADOR")),
        Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
            // Bank 707 sends the title's own number; any other bank code sends the correspondent's
            // number, whatever the occurrence.
            return l.Texto(bancoDaycoval(l) ? kNossoNumero : kNossoNumeroCorrespondente);
        }, Maiusculas),
        Calculado(71, 13, Regra::K, QStringLiteral("NOSSO_NUMERO_BRADESCO"),
                  [](Linha& l) { return registroCorrespondente(l) ? nossoNumero(l) : QString(13, u' '); }),
        Calculado(84, 24, Regra::S, QStringLiteral("USO_BANCO_COBRANCA"),
                  [](Linha& l) { return registroCorrespondente(l) ? usoBanco(l) : QString(); }),
        Zeros(161, 13),
        Calculado(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO"), [](Linha& l) {
            // The rebate is sent just with occurrence "04"; under any other code the field is 13
            // zeros even when the row has a rebate.
            return l.Form().RetZero(l.Texto(kInstrucao), 2) == u"04" ? l.Texto(kAbatimento) : QString(13, u'0');
        }),
        Recorte(352, 30, Regra::S, QStringLiteral("SACADOR_AVALISTA_PREENCHIDO"), kNome),
    });
    return t;
}

const Tabela& DetalheV2()
{
    static const Tabela t = Detalhe102018().Altera({
        Calculado(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO"), [](Linha& l) {
            // A discount needs a date, so "000000" gives way to the due date when the total is
            // positive. The total includes the rebate: a row with no discount and a rebate of 500
            // also gets the due date. Any other date text goes out as it is.
            const QString data = l.Texto(kDataDesconto);
            return totalDesconto(l) > 0 && data == u"000000" ? l.Texto(kDataVencimento) : data;
        }),
        Calculado(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO"), [](Linha& l) { return digitos(totalDesconto(l)); }),
    });
    return t;
}

LayoutRemessa layout(const Tabela& detalhe)
{
    // The invoice record follows the detail just for rows whose NOTA_SAIDA is not null; the detail
    // has no such condition.
    LayoutRemessa l = LayoutCnab400(kDaycoval, {FormatoRemessa::Cnab400}, Cabecalho(),
                                    {{detalhe, {}}, {Registro4(), [](Linha& l) { return !l.Nulo(kNotaSaida); }}});
    // A title collected by Bradesco goes with Bradesco's number, whose check digit may be "P".
    l.letrasDoDigito = QStringLiteral("P");
    return l;
}

} // namespace

namespace kt::layouts::daycoval {

const Tabela& Detalhe()
{
    // Positions 63 to 107 are one block: 8 zeros, 13 for the number and 24 for the bank text.
    // Outside portfolio "4" the number is given as 13 explicit blanks, while the bank text is
    // returned empty and its filling left to Regra::S.
    static const Tabela t = sofisa::Detalhe().Altera({
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
        Literal(63, 8, QStringLiteral("00000000")),
        Calculado(71, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"),
                  [](Linha& l) { return carteira4(l) ? nossoNumero(l) : QString(13, u' '); }),
        Calculado(84, 24, Regra::S, QStringLiteral("USO_BANCO_COBRANCA"),
                  [](Linha& l) { return carteira4(l) ? usoBanco(l) : QString(); }),
        Recorte(108, 1, Regra::S, QStringLiteral("CARTEIRA_REMESSA"), Maiusculas),
        Literal(140, 3, QStringLiteral("707")),
        Literal(148, 2, QStringLiteral("01")),
        Recorte(150, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"), Maiusculas),
        Literal(157, 4, QStringLiteral("0000")),
        Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(315, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(352, 30, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kNome),
    });
    return t;
}

} // namespace kt::layouts::daycoval

void GeraRemessaCobrancaDaycoval(TContextoRemessa*& form)
{
    static const LayoutRemessa l = layout(daycoval::Detalhe());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaDaycovalv1(TContextoRemessa*& form)
{
    static const LayoutRemessa l = layout(DetalheV1());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaDaycovalv102018(TContextoRemessa*& form)
{
    static const LayoutRemessa l = layout(Detalhe102018());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaDaycovalV2(TContextoRemessa*& form)
{
    static const LayoutRemessa l = layout(DetalheV2());
    GeraRemessa(*form, l);
}
