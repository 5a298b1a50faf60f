#include "layouts/contexto_remessa.h"

#include "core/texto_banco.h"

#include <algorithm>
#include <cstring>

namespace {

// Field values are a few characters long: copied in 8-byte pieces they cost less than a
// call to memcpy, whose start-up dominates at these sizes.
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void copiaCurta(QChar* destino, const QChar* origem, qsizetype n)
{
    if (n > 64) {
        std::memcpy(destino, origem, static_cast<size_t>(n) * sizeof(QChar));
        return;
    }
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4)
        std::memcpy(destino + i, origem + i, 4 * sizeof(QChar));
    for (; i < n; ++i)
        destino[i] = origem[i];
}

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("no-tree-loop-distribute-patterns")))
#endif
void preenche(QChar* destino, QChar c, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        destino[i] = c;
}

// Appends: n copies of antes, the text, m copies of depois.
void acrescenta(QString& destino, QChar antes, qsizetype n, QStringView texto, QChar depois, qsizetype m)
{
    n = std::max<qsizetype>(n, 0);
    m = std::max<qsizetype>(m, 0);
    const qsizetype inicio = destino.size();
    destino.resize(inicio + n + texto.size() + m);
    QChar* p = destino.data() + inicio;
    preenche(p, antes, n);
    copiaCurta(p + n, texto.data(), texto.size());
    preenche(p + n + texto.size(), depois, m);
}

} // namespace

void TContextoRemessa::AcrescentaFormatado(QString& destino, QStringView Dado, QChar tipoDado, int qtdPosicoes,
                                           bool cortar)
{
    const QStringView t = SemControlesNasPontas(Dado);
    const qsizetype n = t.size();
    const qsizetype falta = std::max<qsizetype>(0, qtdPosicoes - n);
    // With cortar the result has at most qtdPosicoes characters (none for a width of 0 or less).
    const qsizetype limite = cortar ? std::max(0, qtdPosicoes) : n + falta;
    // The pieces: padding before the text ("N"), the text, padding after it ("A").
    qsizetype antes = 0, texto = 0, depois = 0;
    if (tipoDado == u'N') {
        antes = std::min(falta, limite);
        texto = std::min(n, limite - antes);
    } else if (tipoDado == u'A') {
        texto = std::min(n, limite);
        depois = std::min(falta, limite - texto);
    } else {
        texto = cortar ? std::min(n, limite) : n;
    }
    acrescenta(destino, u'0', antes, t.left(texto), u' ', depois);
}

void TContextoRemessa::AcrescentaRetZero(QString& destino, QStringView ZEROS, int QUANT)
{
    acrescenta(destino, u'0', QUANT - ZEROS.size(), ZEROS, u' ', 0);
}

void TContextoRemessa::AcrescentaRetSpace(QString& destino, QStringView SPACE, int QUANT)
{
    acrescenta(destino, u'0', 0, SPACE, u' ', QUANT - SPACE.size());
}

QString TContextoRemessa::FormataCampo(const QString& Dado, QChar tipoDado, int qtdPosicoes, bool cortar) const
{
    QString r;
    AcrescentaFormatado(r, Dado, tipoDado, qtdPosicoes, cortar);
    return r;
}

QString TContextoRemessa::RetZero(const QString& ZEROS, int QUANT) const
{
    QString r;
    AcrescentaRetZero(r, ZEROS, QUANT);
    return r;
}

QString TContextoRemessa::RetSpace(const QString& SPACE, int QUANT) const
{
    QString r;
    AcrescentaRetSpace(r, SPACE, QUANT);
    return r;
}

int TContextoRemessa::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    return ::ExibeMensagem(Msg, tipoMensagem);
}
