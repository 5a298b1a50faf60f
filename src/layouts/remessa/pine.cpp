// Banco Pine and Banco Fibra versions 4 and 5: the Fibra records with the fine in 87-107
// and the invoice record 4 after the detail of each row with an invoice; every line is
// numbered by its place in the file.
#include "layouts/remessa/fibra.h"

#include "core/texto_banco.h"

using namespace kt::layouts;

namespace {


const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kCodigoBanco("CODIGO_BANCO");
const Coluna kCodigoEmpresaBanco("CODIGO_EMPRESA_BANCO");
const Coluna kIdentificacao("IDENTIFICACAO_EMPRESA_COBRANCA");
const Coluna kNotaSaida("NOTA_SAIDA");

// Key of a working value that Pine's preparation step sets once and that both its header and its
// detail read.
const QString kCodigoEmpresa = QStringLiteral("codigo da empresa");

// 63-73 of Fibra V4 and V5: the bank number for titles of the wallet that asks for it.
Campo nossoNumeroDaCarteira(const QString& carteira)
{
    // The wallet is captured by value because the field outlives this call inside a static table.
    // For another wallet the text is empty and rule K fills the positions.
    return Calculado(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"), [carteira](Linha& l) {
        return fibra::Carteira(l) == carteira ? MaiusculasAscii(SemCorte(l.Texto(kNossoNumero), 11)) : QString();
    });
}

const Tabela& DetalheV4()
{
    // Common base of the three writers below. The changes are gathered in one list, starting from
    // the fine fields, and applied to the Fibra detail together; the number fields at 63 and 74
    // end at 86, right before the fine at 87.
    static const Tabela t = [] {
        std::vector<Campo> mudancas = fibra::MultaPine();
        mudancas.push_back(nossoNumeroDaCarteira(QStringLiteral("6")));
        mudancas.push_back(Recorte(74, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas));
        mudancas.push_back(Recorte(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO"), Maiusculas));
        mudancas.push_back(NumeroDoRegistro(395, 6, Regra::K));
        return fibra::Detalhe().Altera(std::move(mudancas));
    }();
    return t;
}

// Both records are driven by the same row: the detail comes unconditionally, and the invoice
// record follows only where NOTA_SAIDA is not null.
LayoutRemessa layoutPine(const QString& banco, Tabela cabecalho, const Tabela& detalhe)
{
    return LayoutCnab400(banco, {FormatoRemessa::Cnab400}, std::move(cabecalho),
                          {
                              {detalhe, {}},
                              {sofisa::Registro4(), [](Linha& l) { return !l.Nulo(kNotaSaida); }},
                          });
}

} // namespace

void GeraRemessaCobrancaPine(TContextoRemessa*& form)
{
    // Built on the first call and shared by later ones, so it must hold nothing that belongs to
    // one file; the company code goes through the row object instead.
    static const LayoutRemessa layout = [] {
        // The 8-digit code and the 12 blanks together take positions 27 to 46, the same span that
        // version 5 fills with a single 20-character field.
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            DoValor(27, 8, Regra::K, kCodigoEmpresa),
            Brancos(35, 12),
            Literal(77, 18, QStringLiteral("643PINE S/A       ")),
        });
        // These changes are laid over the version 4 detail. The number at 63 no longer depends on
        // the wallet, and the second number field at 74 becomes blanks.
        const Tabela detalhe = DetalheV4().Altera({
            DoValor(18, 20, Regra::S, kCodigoEmpresa),
            Recorte(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Brancos(74, 13),
            Recorte(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
            // The title's bank, three digits.
            DaColuna(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
            Literal(148, 2, QStringLiteral("01")),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), fibra::AceiteMaiusculo),
            DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
            DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        });
        LayoutRemessa l = layoutPine(QStringLiteral("o Banco Pine S/A"), cabecalho, detalhe);
        // The company's code at Pine, else its identification, once for the whole file.
        l.prepara = [](Linha& linha) {
            // Without rows there is no column to take the code from, so the working value stays
            // unset.
            if (linha.Linhas().IsEmpty())
                return;
            const QString codigo = linha.Texto(kCodigoEmpresaBanco);
            // The one value is written in two shapes: under rule K in 8 positions of the header,
            // and under rule S in 20 positions of each detail.
            linha.DefineValor(kCodigoEmpresa, codigo.isEmpty() ? linha.Texto(kIdentificacao) : codigo);
        };
        return l;
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaFibraV4(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = layoutPine(QStringLiteral("o Banco Fibra"), fibra::Cabecalho(), DetalheV4());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaFibraV5(TContextoRemessa*& form)
{
    // Version 5 keeps the version 4 fields it does not name. It moves the wallet condition at 63
    // from "6" to "D" and takes the company's inscription and identification from the row.
    static const LayoutRemessa layout = layoutPine(
        QStringLiteral("o Banco Fibra"),
        fibra::Cabecalho().Altera({DaColuna(27, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"))}),
        DetalheV4().Altera({
            DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR2")),
            DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA_SACADOR")),
            DaColuna(18, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            nossoNumeroDaCarteira(QStringLiteral("D")),
            // Fibra's own titles carry no bank number here.
            Calculado(74, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
                // Bank 224 gives an empty text for rule K to fill; a title of another bank writes
                // its number here in upper case.
                return l.Numero(kCodigoBanco) == 224 ? QString() : MaiusculasAscii(SemCorte(l.Texto(kNossoNumero), 13));
            }),
        }));
    GeraRemessa(*form, layout);
}
