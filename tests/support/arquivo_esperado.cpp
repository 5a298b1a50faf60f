/*
 * Turns a fixture into expected records, encodes them as the bytes of a file, and explains the
 * first difference from a written one. le parses a fixture line by line; for @copia it goes
 * through outro, which calls le for the other fixture and keeps the result in a map shared by the
 * whole read. ArquivoIgualAo lets the byte comparison decide and goes back to the decoded text
 * only to build a message, using the field positions and annotations that le stored with each
 * record.
 */
#include "support/arquivo_esperado.h"
#include "support/caminhos.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace kt::teste {

namespace {

[[noreturn]] void falha(const QString& fixture, int linha, const QString& motivo)
{
    throw std::runtime_error(QStringLiteral("%1:%2: %3").arg(fixture).arg(linha).arg(motivo).toStdString());
}

QString caminhoFixture(const QString& fixture) { return QDir(::kt::teste::PastaFixtures()).filePath(fixture); }

// Declared ahead because outro and le call each other: a copied fixture may itself copy from
// another.
std::vector<RegistroEsperado> le(const QString& fixture, std::map<QString, std::vector<RegistroEsperado>>& lidos);

const std::vector<RegistroEsperado>& outro(const QString& fixture, std::map<QString, std::vector<RegistroEsperado>>& lidos)
{
    // The returned reference points into the map, whose elements stay in place when later fixtures
    // are added.
    auto it = lidos.find(fixture);
    if (it == lidos.end())
        it = lidos.emplace(fixture, le(fixture, lidos)).first;
    return it->second;
}

std::vector<RegistroEsperado> le(const QString& fixture, std::map<QString, std::vector<RegistroEsperado>>& lidos)
{
    QFile f(caminhoFixture(fixture));
    if (!f.open(QIODevice::ReadOnly))
        falha(fixture, 0, QStringLiteral("não abre"));
    const QString conteudo = QString::fromUtf8(f.readAll());
    const QString pasta = QFileInfo(fixture).path();

    // Groups: 1 and 2 are the first and last position, 3 the value between bars, 5 the letter B or
    // Z; 4 and 6 take the free text after them. "5-7 |ABC| nome" gives 5, 7 and "ABC". The bars
    // keep leading and trailing spaces of a value from being trimmed with the line.
    static const QRegularExpression campoRe(QStringLiteral(R"(^(\d+)(?:-(\d+))?\s+(?:\|([^|]*)\|(.*)|([BZ])\b(.*))$)"));
    std::vector<RegistroEsperado> registros;
    // Declared lengths, index by index with registros; they can be checked only at the end, once
    // the fields have filled the records.
    std::vector<int> tamanhos;
    int numero = 0;
    for (QString linha : conteudo.split(u'\n')) {
        ++numero;
        if (linha.endsWith(u'\r'))
            linha.chop(1);
        const QString t = linha.trimmed();
        if (t.isEmpty() || t.startsWith(u'#'))
            continue;
        if (t.startsWith(QStringLiteral("@registro "))) {
            const QStringList p = t.split(u' ', Qt::SkipEmptyParts);
            if (p.size() < 2)
                falha(fixture, numero, QStringLiteral("@registro <tamanho> <descrição>"));
            registros.push_back({p.mid(2).join(u' '), QString(), {}});
            tamanhos.push_back(p[1].toInt());
            continue;
        }
        if (t.startsWith(QStringLiteral("@copia "))) {
            const QStringList p = t.split(u' ', Qt::SkipEmptyParts);
            if (p.size() < 4)
                falha(fixture, numero, QStringLiteral("@copia <arquivo> <registro> <tamanho> <descrição>"));
            // Records are numbered from 1. Text that is not a number converts to 0, which the
            // range check below refuses.
            const int n = p[2].toInt();
            // A dot copies from this same fixture, so only records that come before this line can
            // be named, as they stand here.
            const bool mesmo = p[1] == u".";
            const std::vector<RegistroEsperado>& origem =
                mesmo ? registros : outro(QDir::cleanPath(pasta + u'/' + p[1]), lidos);
            if (n < 1 || n > static_cast<int>(origem.size()))
                falha(fixture, numero, QStringLiteral("registro %1 não existe em %2").arg(n).arg(p[1]));
            // Copied before the push_back: origem may be registros itself, and its growth would
            // leave a reference to the element dangling. The fields come along with their
            // annotations, so a difference in an untouched field is reported at the line it was
            // copied from.
            RegistroEsperado r = origem[static_cast<size_t>(n - 1)];
            r.descricao = p.mid(4).join(u' ');
            registros.push_back(std::move(r));
            tamanhos.push_back(p[3].toInt());
            continue;
        }
        const auto m = campoRe.match(t);
        if (!m.hasMatch())
            falha(fixture, numero, QStringLiteral("linha não reconhecida: %1").arg(t));
        if (registros.empty())
            falha(fixture, numero, QStringLiteral("campo antes de @registro"));
        const int inicio = m.captured(1).toInt();
        // A single position is a field of width 1; 10-14 has width 5.
        const int fim = m.captured(2).isEmpty() ? inicio : m.captured(2).toInt();
        const int largura = fim - inicio + 1;
        if (largura <= 0)
            falha(fixture, numero, QStringLiteral("posições invertidas"));
        QString valor;
        // The start is -1 when the line has no bars, which tells a B or Z field from an empty
        // value. B fills the whole width with spaces and Z with zeros.
        if (m.capturedStart(3) >= 0)
            valor = m.captured(3);
        else
            valor = QString(largura, m.captured(5) == u"B" ? u' ' : u'0');
        if (valor.size() != largura)
            falha(fixture, numero, QStringLiteral("o valor tem %1 caracteres, as posições %2-%3 pedem %4")
                                       .arg(valor.size()).arg(inicio).arg(fim).arg(largura));
        RegistroEsperado& r = registros.back();
        const int atual = static_cast<int>(r.texto.size());
        // With 20 characters so far, a field at 21 is appended and one at 22 fails, as it would
        // leave a gap. A field 15-24 overwrites the 6 positions 15 to 20 with its 10 characters,
        // and the record grows to 24.
        if (inicio == atual + 1) {
            r.texto += valor;
        } else if (inicio <= atual) {
            // Replaces positions already there; the rest of a value that runs past the
            // end of the record extends it.
            r.texto.replace(inicio - 1, std::min(largura, atual - inicio + 1), valor);
            // Drops each older field that shares a position with the new one, so that a position
            // is reported under one field at most.
            std::erase_if(r.campos, [&](const CampoEsperado& c) { return c.inicio <= fim && inicio <= c.fim; });
        } else {
            falha(fixture, numero, QStringLiteral("as posições %1-%2 não continuam o registro de %3 caracteres")
                                       .arg(inicio).arg(fim).arg(atual));
        }
        r.campos.push_back({inicio, fim, QStringLiteral("%1:%2: %3").arg(fixture).arg(numero).arg(t)});
    }
    for (size_t i = 0; i < registros.size(); ++i)
        if (registros[i].texto.size() != tamanhos[i])
            falha(fixture, 0, QStringLiteral("o registro %1 (%2) tem %3 caracteres, declarado %4")
                                  .arg(i + 1).arg(registros[i].descricao).arg(registros[i].texto.size()).arg(tamanhos[i]));
    return registros;
}

} // namespace

// The map lives for one call: a fixture copied from several times is parsed once, and the next
// call reads the disk again.
std::vector<RegistroEsperado> LeArquivoEsperado(const QString& fixture)
{
    std::map<QString, std::vector<RegistroEsperado>> lidos;
    return le(fixture, lidos);
}

QByteArray BytesEsperados(const std::vector<RegistroEsperado>& registros)
{
    QStringEncoder cp1252("windows-1252");
    QByteArray r;
    for (const RegistroEsperado& reg : registros) {
        r += cp1252.encode(reg.texto);
        // The last record gets its CR LF too; no records give an empty array.
        r += "\r\n";
    }
    return r;
}

::testing::AssertionResult ArquivoIgualAo(const QByteArray& obtido, const QString& fixture)
{
    std::vector<RegistroEsperado> esperado;
    // A malformed fixture becomes a failed assertion with its file and line, instead of an
    // exception that leaves the test.
    try {
        esperado = LeArquivoEsperado(fixture);
    } catch (const std::exception& e) {
        return ::testing::AssertionFailure() << e.what();
    }
    const QByteArray bytes = BytesEsperados(esperado);
    if (obtido == bytes)
        return ::testing::AssertionSuccess();

    QStringDecoder cp1252("windows-1252");
    const QString texto = cp1252.decode(obtido);
    if (!obtido.isEmpty() && !obtido.endsWith("\r\n"))
        return ::testing::AssertionFailure() << "o arquivo não termina em CR LF";
    QStringList linhas = texto.split(QStringLiteral("\r\n"));
    // The final CR LF leaves an empty piece after it: "A", CR LF, "B", CR LF splits into A, B and
    // an empty string. An empty file splits into one empty string, so it ends up with no records.
    linhas.removeLast();
    for (const QString& l : linhas)
        if (l.contains(u'\r') || l.contains(u'\n'))
            return ::testing::AssertionFailure() << "quebra de linha que não é CR LF: " << l.toStdString();
    // Compares only the records both sides have; a missing or extra one is left to the count check
    // after the loop.
    for (size_t i = 0; i < esperado.size() && i < static_cast<size_t>(linhas.size()); ++i) {
        const QString& e = esperado[i].texto;
        const QString& o = linhas[static_cast<qsizetype>(i)];
        if (e == o)
            continue;
        // p counts from 0 and fixture positions from 1, hence p + 1: AB12 against AB92 stops at p
        // = 2, position 3. When one record is the start of the other, p stops at the shorter
        // length.
        qsizetype p = 0;
        while (p < e.size() && p < o.size() && e[p] == o[p])
            ++p;
        QString campo = QStringLiteral("(além do registro esperado)");
        for (const CampoEsperado& c : esperado[i].campos)
            if (p + 1 >= c.inicio && p + 1 <= c.fim)
                campo = c.anotacao;
        return ::testing::AssertionFailure()
               << "registro " << i + 1 << " (" << esperado[i].descricao.toStdString() << "), posição " << p + 1
               << ", campo " << campo.toStdString() << "\n  esperado: [" << e.mid(p, 60).toStdString()
               << "]\n  escrito:  [" << o.mid(p, 60).toStdString() << "]\n  tamanhos: esperado " << e.size()
               << ", escrito " << o.size();
    }
    if (esperado.size() != static_cast<size_t>(linhas.size()))
        return ::testing::AssertionFailure() << "o arquivo tem " << linhas.size() << " registros, esperados "
                                             << esperado.size();
    // Reached when the decoded records and their count agree, so the difference is one that
    // decoding hides.
    return ::testing::AssertionFailure() << "os bytes diferem (codificação)";
}

// A file that cannot be opened gives the same empty result as an empty file, so a caller cannot
// tell them apart.
QByteArray LeArquivo(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

} // namespace kt::teste
