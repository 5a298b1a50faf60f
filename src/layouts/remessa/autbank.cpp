// Banks that collect through a correspondent, on the AutBank CNAB 400 layout: the
// remittance's bank picks the bank-number block (623 and 212 with the fine, the others
// with the correspondent's numbers), Banco Original (212) adds an assignment-of-credit
// record after each detail and Itaú (341) gets fixed portfolio and currency.
#include "layouts/remessa/daycoval.h"

#include "core/texto_banco.h"
#include "layouts/remessa/sofisa.h"

using namespace kt::layouts;

namespace {

const Coluna kIdentificacao("IDENTIFICACAO_EMPRESA_COBRANCA");
const Coluna kDescBanco("DESC_BANCO");
const Coluna kDescCorrespondente("DESC_BANCO_CORRESPONDENTE");
const Coluna kBancoRemessa("CODIGO_BANCO_REMESSA");
const Coluna kBancoTitulo("CODIGO_BANCO");
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kPorcentagemMulta4c("PORCENTAGEM_MULTA_4C");
const Coluna kMoeda("MOEDA");

const QString kBanco = QStringLiteral("banco da remessa");

// The remittance's bank, the same on every row; from the bank settings when there are no rows.
void prepara(Linha& l)
{
    int banco = 0;
    if (!l.Linhas().IsEmpty()) {
        banco = l.Inteiro(kBancoRemessa);
    } else if (kt::Field* f = l.Form().Q_Banco().FindField(QStringLiteral("CODIGO_BANCO"))) {
        banco = f->AsInteger();
    }
    l.DefineValor(kBanco, QString::number(banco));
}

int banco(Linha& l) { return l.Valor(kBanco).toInt(); }
bool comMulta(Linha& l) { return banco(l) == 623 || banco(l) == 212; }

// Banco Original fills the company's identification with blanks, the others with zeros.
Campo identificacao(int inicio)
{
    return Calculado(inicio, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"), [](Linha& l) {
        const QString id = l.Texto(kIdentificacao).left(20);
        return banco(l) == 212 ? id : l.Form().RetZero(id, 20);
    });
}

QString nossoNumero(Linha& l, int largura) { return MaiusculasAscii(SemCorte(l.Texto(kNossoNumero), largura)); }
bool carteira6(Linha& l) { return l.Texto(kCarteira) == u"6"; }

const Tabela& Cabecalho()
{
    static const Tabela t = sofisa::Cabecalho().Altera({
        identificacao(27),
        Calculado(77, 18, Regra::A, QStringLiteral("DESC_BANCO_CORRESPONDENTE"), [](Linha& l) {
            const QString correspondente = l.Texto(kDescCorrespondente);
            return comMulta(l) && correspondente.isEmpty() ? l.Texto(kDescBanco) : correspondente;
        }),
    });
    return t;
}

// Positions 063-107 are the bank-number block; the rest is Daycoval's detail with the
// company's own registration.
const Tabela& Detalhe()
{
    static const Tabela t = daycoval::Detalhe().Altera({
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        identificacao(18),
        // The block of every bank but 623 and 212.
        // A title of bank 237 carries its number whole in 71-83 (which refuses a longer
        // one): here only its first 8 characters repeat it.
        Calculado(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
            if (banco(l) == 341 || !carteira6(l))
                return QString();
            return l.Inteiro(kBancoTitulo) == 237 ? MaiusculasAscii(l.Texto(kNossoNumero).left(8)) : nossoNumero(l, 8);
        }),
        Calculado(71, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
            if (banco(l) == 341)
                return nossoNumero(l, 8);
            return l.Inteiro(kBancoTitulo) == 237 ? nossoNumero(l, 13) : QString(13, u' ');
        }),
        Brancos(84, 3),
        Brancos(87, 21),
        Calculado(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO"),
                  [](Linha& l) { return banco(l) == 341 ? QStringLiteral("A") : l.Texto(kCarteira); }),
        DaColuna(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
        DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        Calculado(352, 30, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
        Calculado(394, 1, Regra::K, QStringLiteral("MOEDA"), [](Linha& l) {
            return banco(l) == 341 || banco(l) == 212 ? QStringLiteral("1") : l.Texto(kMoeda);
        }),
    });
    return t;
}

// The block of banks 623 and 212: the nosso número of portfolio 6 and the fine.
const Tabela& DetalheComMulta()
{
    static const Tabela t = Detalhe().Altera({
        Calculado(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"),
                  [](Linha& l) { return carteira6(l) ? nossoNumero(l, 11) : QString(); }),
        Brancos(74, 13),
        Brancos(87, 3),
        Calculado(90, 18, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"), [](Linha& l) {
            if (!(l.Numero(kPorcentagemMulta) > 0))
                return QString(18, u' ');
            const QString multa = MaiusculasAscii(l.Texto(kPorcentagemMulta4c).left(13));
            return u'2' + Formata(Regra::K, multa, 13) + QStringLiteral("01  ");
        }),
    });
    return t;
}

const Tabela& CessaoDeCredito()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("2")),
        Literal(2, 1, QStringLiteral("0")),
        Literal(3, 36, QStringLiteral("Credito cedido ao Banco Original S/A")),
        Brancos(39, 356),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

} // namespace

void GeraRemessaCobrancaCorrespondenteAutBank(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        LayoutRemessa r = LayoutCnab400(QStringLiteral("o Banco informado"), {FormatoRemessa::Cnab400}, Cabecalho(),
                                         {
                                             {DetalheComMulta(), comMulta},
                                             {Detalhe(), [](Linha& l) { return !comMulta(l); }},
                                             {CessaoDeCredito(), [](Linha& l) { return banco(l) == 212; }},
                                         });
        r.prepara = prepara;
        return r;
    }();
    GeraRemessa(*form, l);
}
