/*
 * Supplies the pieces that 400-column remittance layouts share: header opening, payer block, bank
 * name, trailer, and the text cleaning their fields use. Positions are a start column counted from
 * 1 and a width. A calculated field stores a lambda that reads its columns from the Linha when
 * called, so building a table reads no data. Cut fields pass through PrimeirosDoCampo, which
 * decides by kind of content whether to shorten, and then Recorta, which cleans.
 */
#include "layouts/campos_remessa.h"

#include "core/formato.h"
#include "core/texto_banco.h"

#include <cmath>
#include <limits>

namespace kt::layouts {

namespace {

const Coluna kImprimeSacador("IMPRIME_SACADOR_AVALISTA");
const Coluna kSacador("SACADOR_AVALISTA");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kDescBanco("DESC_BANCO");
const Coluna kDescCorrespondente("DESC_BANCO_CORRESPONDENTE");
const Coluna kTotalLinhas("TOTAL_LINHAS");

} // namespace

// Swaps each character for a blank instead of removing it, so the length stays: "A-1/b" becomes "A
// 1 b".
QString SomenteAlfanumericos(const QString& texto)
{
    QString r = texto;
    for (QChar& c : r) {
        const char16_t u = c.unicode();
        const bool fica = (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
        if (!fica)
            c = u' ';
    }
    return r;
}

QString Recorta(QString v, int largura, unsigned limpeza)
{
    v.truncate(largura);
    if (limpeza & Maiusculas)
        v = MaiusculasAscii(v);
    if (limpeza & SemAcentos)
        v = RetiraAcentos(v);
    // Must follow the accent step: a letter still accented here is outside ASCII and would become
    // a blank.
    if (limpeza & Alfanumericos)
        v = SomenteAlfanumericos(v);
    return v;
}

Campo Recorte(int inicio, int largura, Regra regra, const QString& coluna, unsigned limpeza)
{
    return Recorte(inicio, largura, regra, coluna, [c = Coluna(coluna)](Linha& l) { return l.Texto(c); }, limpeza);
}

Campo Recorte(int inicio, int largura, Regra regra, const QString& nome, Gancho valor, unsigned limpeza)
{
    // The column name is more than a label: it sets the kind of content, and with it whether a
    // long value is cut.
    const Conteudo conteudo = ConteudoDoNome(nome);
    return Calculado(inicio, largura, regra, nome, [valor = std::move(valor), largura, conteudo, limpeza](Linha& l) {
        // Cut first, as the layout asks; the cleaning then keeps the length.
        return Recorta(PrimeirosDoCampo(valor(l), largura, conteudo), std::numeric_limits<int>::max(), limpeza);
    });
}

QString PrimeirosDoCampo(QString valor, int largura, Conteudo conteudo)
{
    // An agency, an account or a check digit is cut where the layout takes its first w
    // characters on purpose (an agency of four read in three); the fitting rule alone
    // never cuts it (NaoSeCorta).
    if (conteudo == Conteudo::Conta || conteudo == Conteudo::Codigo) {
        // Tested before NaoSeCorta, which would return the value whole: "1234" in width 3 gives
        // "123".
        valor.truncate(largura);
        return valor;
    }
    // An amount, a date, a document or a nosso número is never cut: its rule refuses it
    // whole when it is too long.
    if (NaoSeCorta(conteudo))
        return valor;
    valor.truncate(largura);
    return valor;
}

Campo BancoDaLinha(Regra regra, const QString& padrao)
{
    return Calculado(77, 18, regra, QStringLiteral("DESC_BANCO_CORRESPONDENTE"), [padrao](Linha& l) {
        QString banco = l.Texto(kDescCorrespondente);
        if (banco.isEmpty())
            banco = l.Texto(kDescBanco);
        return banco.isEmpty() ? padrao : banco;
    });
}

bool ImprimeAvalista(Linha& l) { return l.Inteiro(kImprimeSacador) == 1; }

QString NomeAvalista(Linha& l) { return ImprimeAvalista(l) ? l.Texto(kSacador) : QString(); }

// Anything but exactly "S", an empty column included, gives "N".
QString Aceite(Linha& l) { return l.Vista(kAceite) == u"S" ? QStringLiteral("A") : QStringLiteral("N"); }

// Fills columns 1 to 11, so the fields in resto must start at 12.
std::vector<Campo> AberturaCabecalho(std::vector<Campo> resto)
{
    std::vector<Campo> r{
        Literal(1, 1, QStringLiteral("0")),
        Literal(2, 1, QStringLiteral("1")),
        Literal(3, 7, QStringLiteral("REMESSA")),
        Literal(10, 2, QStringLiteral("01")),
    };
    r.reserve(r.size() + resto.size());
    for (Campo& c : resto)
        r.push_back(std::move(c));
    return r;
}

// Covers columns 219 to 351. The two widths may total at most 52, or the district would run over
// CEP_CLIENTE at 327. With 37 and 10, the district starts at 312 and blanks fill 322 to 326; with
// 40 and 12 no filler is added.
std::vector<Campo> Pagador400(int larguraEndereco, int larguraBairro)
{
    const int bairro = 275 + larguraEndereco;
    const int depoisDoBairro = bairro + larguraBairro;
    std::vector<Campo> r{
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(235, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Recorte(275, larguraEndereco, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(bairro, larguraBairro, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
    };
    if (depoisDoBairro < 327)
        r.push_back(Brancos(depoisDoBairro, 327 - depoisDoBairro));
    r.push_back(DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")));
    r.push_back(Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome));
    r.push_back(Recorte(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome));
    return r;
}

std::vector<Campo> Juntos(std::vector<Campo> antes, std::vector<Campo> bloco, std::vector<Campo> depois)
{
    antes.reserve(antes.size() + bloco.size() + depois.size());
    for (Campo& c : bloco)
        antes.push_back(std::move(c));
    for (Campo& c : depois)
        antes.push_back(std::move(c));
    return antes;
}

const Tabela& Trailer400()
{
    // Built on the first call and shared afterwards; the widths 1 + 393 + 6 make up the 400
    // columns.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("9")),
        Brancos(2, 393),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

Tabela TrailerTotalLinhas(Regra regra)
{
    // With no lines there is no row to read TOTAL_LINHAS from, hence the fixed text.
    return Trailer400().Altera({Calculado(395, 6, regra, QStringLiteral("TOTAL_LINHAS"), [](Linha& l) {
        return l.Linhas().IsEmpty() ? QStringLiteral("000002") : l.Texto(kTotalLinhas);
    })});
}

QString TextoDoValor(double valor)
{
    // Whole numbers of cents: the same digits as FloatToStr, without its general formatting
    // (what QString::number writes, a minus sign and the digits).
    if (std::floor(valor) == valor && std::fabs(valor) < 1e15) {
        // Below 1e15 a double holds whole numbers exactly, so the cast loses nothing, and 15
        // digits plus a sign fit the buffer. NaN and infinities fail the test above and go to
        // FloatToStr.
        const qint64 n = static_cast<qint64>(valor);
        quint64 resto = n < 0 ? static_cast<quint64>(-n) : static_cast<quint64>(n);
        char16_t digitos[20];
        char16_t* fim = digitos + 20;
        char16_t* q = fim;
        // Digits are written backwards from the end of the buffer: 150 stores 0, 5, 1. Testing
        // after the first pass lets zero give "0".
        do {
            *--q = static_cast<char16_t>(u'0' + resto % 10);
            resto /= 10;
        } while (resto);
        if (n < 0)
            *--q = u'-';
        return QString(reinterpret_cast<const QChar*>(q), fim - q);
    }
    return FloatToStr(valor);
}

} // namespace kt::layouts
