// Banco Bocom BBM (107): the family's records with the invoice record 4 after every
// detail; the NF-e key travels there, so "CNAB 400" and "CNAB 444" write the same file.
#include "layouts/remessa/sofisa.h"

#include "layouts/conferencia_titulo.h"

#include <cmath>

using namespace kt::layouts;

namespace {

const Coluna kValorMulta("VALOR_MULTA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kImprimeBoleto("IMPRIME_BOLETO");

// The fine amount, not the percentage, decides whether there is a fine. Positions 90 and 91-103
// both ask this function, so the flag and the percentage cannot disagree.
bool temMulta(Linha& l) { return l.Numero(kValorMulta) > 0; }

// The fine percentage with two implied decimals, at least four digits.
QString percentualMulta(Linha& l)
{
    if (!temMulta(l))
        return QString();
    // Rounds before the cast because a binary product can fall just under the whole number: 0.29 *
    // 100 is 28.999..., which truncation would turn into 28. A percentage of 2.5 gives 250 and
    // then "0250"; rightJustified only pads, so 100 goes on as the five digits "10000".
    const auto centesimos = static_cast<qint64>(std::nearbyint(l.Numero(kPorcentagemMulta) * 100));
    return QString::number(centesimos).rightJustified(4, u'0');
}

const Tabela& Cabecalho()
{
    static const Tabela t = sofisa::Cabecalho().Altera({
        Recorte(27, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        BancoDaLinha(Regra::A, QString()),
        Brancos(101, 8),
        Literal(109, 2, QStringLiteral("MX")),
        DaColuna(111, 7, Regra::N, QStringLiteral("NUMERO_REMESSA")),
        Brancos(118, 277),
    });
    return t;
}

const Tabela& Detalhe()
{
    // Position 90 gets "2" with a fine and "0" without one; 108 gets "4" when IMPRIME_BOLETO is
    // not zero and "3" otherwise. Positions not listed, such as 106-107, stay as the Sofisa detail
    // has them.
    static const Tabela t = sofisa::Detalhe().Altera({
        Literal(2, 2, QStringLiteral("02")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Zeros(63, 11),
        Literal(74, 1, QStringLiteral("0")),
        Recorte(75, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Recorte(87, 3, Regra::K, QStringLiteral("CARTEIRA_REMESSA"), Maiusculas),
        Calculado(90, 1, Regra::Texto, QStringLiteral("VALOR_MULTA"), [](Linha& l) { return QString(temMulta(l) ? u'2' : u'0'); }),
        Calculado(91, 13, Regra::K, QStringLiteral("PORCENTAGEM_MULTA"), percentualMulta),
        Literal(104, 2, QStringLiteral("01")),
        Calculado(108, 1, Regra::Texto, QStringLiteral("IMPRIME_BOLETO"),
                  [](Linha& l) { return QString(l.Inteiro(kImprimeBoleto) != 0 ? u'4' : u'3'); }),
        Literal(148, 2, QStringLiteral("01")),
        DaColuna(151, 6, Regra::N, QStringLiteral("DATA_EMISSAO")),
        Brancos(157, 4),
        DaColuna(161, 13, Regra::N, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO")),
        Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(315, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(352, 30, Regra::S, QStringLiteral("SACADOR_AVALISTA_PREENCHIDO"), kNome),
    });
    return t;
}

const Tabela& Registro4()
{
    // The changed fields run without a gap from 2 to 241, so a new width moves every field after
    // it: the key starts at 38, takes 44 positions and ends at 81, and the zeros start at 82.
    static const Tabela t = sofisa::Registro4().Altera({
        DaColuna(2, 15, Regra::K, QStringLiteral("NOTA_SAIDA")),
        DaColuna(17, 13, Regra::N, QStringLiteral("VALOR_TOTAL_NOTA_FORMATADO")),
        DaColuna(30, 8, Regra::N, QStringLiteral("DATA_EMISSAO_NOTA")),
        DaColuna(38, 44, Regra::N, QStringLiteral("CHAVE_ACESSO_NFE")),
        Zeros(82, 160),
    });
    return t;
}

} // namespace

void GeraRemessaCobrancaBocomBBM107(TContextoRemessa*& form)
{
    // The refusals name the remittance's bank as the rows give it.
    kt::DataSet& linhas = form->qryRemessaCNAB400();
    // Goes to the first row so that Eof tells whether there is one; without rows the name stays
    // empty and the column is not read.
    linhas.First();
    const QString banco = linhas.Eof() ? QString() : linhas.FieldByName(QStringLiteral("NOME_BANCO_REMESSA")).AsString();
    // Built on each call, not kept static, because it holds a bank name read from this
    // remittance's rows: a static layout would go on naming the bank of the first call. The tables
    // it uses are still built once.
    GeraRemessa(*form, ComDigitoBradesco(ComMotivos(LayoutCnab400(QStringLiteral("o ") + banco,
                                                                  {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, Cabecalho(),
                                                                  {{Detalhe(), {}}, {Registro4(), {}}}),
                                                    RecusasBocomBBM107())));
}
