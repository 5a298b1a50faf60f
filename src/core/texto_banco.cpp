/*
 * Cleans, converts and splits the texts of bank files, encodes and decodes them as Windows-1252,
 * and opens and reads the files themselves. Encoding goes through byte1252, directly or by a table
 * built from it once, and decoding uses the same 32-entry list in the other direction. Both keep
 * one byte per UTF-16 unit, so positions in a record do not move. Reading runs from LeArquivoTexto
 * through LeArquivoBytes to the AbreArquivoComum that returns a descriptor, where anything but a
 * regular file is refused by exception.
 */
#include "core/texto_banco.h"

#include "core/erros.h"
#include "core/erros_sistema.h"
#include "core/formato.h"

#include <QFile>
#include <QStringDecoder>

#include <array>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

QString SomenteNumeros(const QString& texto)
{
    QString r;
    r.reserve(texto.size());
    for (QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r.append(c);
    return r;
}

QString GeraEspacos(int quantidade)
{
    return quantidade > 0 ? QString(quantidade, u' ') : QString();
}

namespace {

// Replacement of each code point below 0x200 that the table changes; 0 keeps it.
struct TabelaAcentos {
    // Indexed by the code unit itself; the braces zero it, so a unit that no call below lists is
    // kept.
    std::array<char16_t, 0x200> troca{};
    TabelaAcentos()
    {
        auto poe = [this](char16_t destino, std::initializer_list<char16_t> origens) {
            for (char16_t o : origens)
                troca[o] = destino;
        };
        poe(u' ', {0x22, 0x27, 0xA3, 0xA4, 0xA9, 0xAC, 0xB1, 0xB6, 0xBC, 0xBD, 0xBE, 0xBF, 0xDE, 0xF7, 0xFE});
        poe(u'A', {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6});
        poe(u'a', {0xA6, 0xAA, 0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6});
        poe(u'C', {0xC7});
        poe(u'c', {0xA2, 0xE7});
        poe(u'D', {0xD0});
        poe(u'E', {0xC8, 0xC9, 0xCA, 0xCB});
        poe(u'e', {0xE8, 0xE9, 0xEA, 0xEB});
        poe(u'I', {0xA1, 0xCC, 0xCD, 0xCE, 0xCF});
        poe(u'i', {0xEC, 0xED, 0xEE, 0xEF});
        poe(u'N', {0xD1});
        poe(u'n', {0xF1});
        poe(u'O', {0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8});
        poe(u'o', {0xA7, 0xB0, 0xBA, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF8});
        poe(u'U', {0xD9, 0xDA, 0xDB});
        poe(u'u', {0xB5, 0xF9, 0xFA, 0xFB});
        poe(u'Y', {0xDD, 0x178});
        poe(u'y', {0xA5, 0xFD, 0xFF});
        poe(u'b', {0xDF});
        poe(u'2', {0xB2});
        poe(u'3', {0xB3});
        poe(u'R', {0x152});
        poe(u'S', {0x153, 0x160});
        poe(u'Z', {0x17D});
        poe(u'z', {0x17E});
        poe(u'f', {0x192});
    }
};

// Built on the first call and only read afterwards, so later calls pay nothing for it.
const TabelaAcentos& tabelaAcentos()
{
    static const TabelaAcentos t;
    return t;
}

} // namespace

// Replaces one unit by one unit, so the text keeps its length: "AÇÃO" becomes "ACAO". Quotes and
// several symbols become spaces instead of disappearing, and units from 0x200 up stay as they are
// except the three tested below.
QString RetiraAcentos(const QString& texto)
{
    const auto& t = tabelaAcentos();
    QString r = texto;
    QChar* p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x200) {
            if (t.troca[c])
                p[i] = QChar(t.troca[c]);
        } else if (c == 0x201D || c == 0x2020 || c == 0x2021) {
            p[i] = u' ';
        }
    }
    return r;
}

// Gives padrao when the decimal separator is not a comma or the text does not convert. "1.234,56"
// loses its dot and is converted as "1234,56".
double ConverteValor(const QString& texto, double padrao)
{
    // Only under the decimal comma does the text make sense: dots are thousands separators.
    if (kt::Formato().separadorDecimal != u',')
        return padrao;
    QString semPontos = texto;
    semPontos.remove(u'.');
    double v = 0;
    return kt::TryStrToFloat(semPontos, v) ? v : padrao;
}

// Scales by a power of ten, rounds to an integer and scales back. With 2 decimals, 0.125 becomes
// 12.5, which rounds to the even 12 and gives 0.12, while 0.375 becomes 37.5 and gives 0.38.
double ArredondaDecimais(quint8 decimais, double valor)
{
    long double fator = 1.0L;
    for (int i = 0; i < decimais; ++i)
        fator *= 10.0L;
    // Extended precision product, rounded half to even (the default rounding mode).
    const long double inteiro = std::nearbyintl(static_cast<long double>(valor) * fator);
    return static_cast<double>(inteiro / fator);
}

// The index counts from 1: "ABCDE" with index 2 and quantity 3 gives "AE". An index outside the
// text, or a quantity of zero or less, returns the text unchanged; a quantity that runs past the
// end removes up to the end.
QString ApagaTrecho(const QString& texto, int indice, int quantidade)
{
    if (indice < 1 || indice > texto.size() || quantidade <= 0)
        return texto;
    QString r = texto;
    r.remove(indice - 1, quantidade);
    return r;
}

QString TrimControles(const QString& texto)
{
    const QStringView t = SemControlesNasPontas(texto);
    // When nothing was trimmed the original is returned, sharing its buffer instead of copying it.
    return t.size() == texto.size() ? texto : t.toString();
}

// Replaces the contents of the list with the fields of the text. Fields left empty after cleaning
// are dropped, so the position in the list is not the position in the text: with a tab as
// delimiter, "A", two tabs and "B" give two items.
void SeparaCampos(QChar delimitador, const QString& texto, QStringList& lista)
{
    lista.clear();
    // Without the delimiter the text goes in whole and uncleaned; an empty text therefore gives a
    // list of one empty item, not an empty list.
    if (!texto.contains(delimitador)) {
        lista.append(texto);
        return;
    }
    QString resto = texto;
    for (;;) {
        const qsizetype p = resto.indexOf(delimitador);
        if (p < 0) {
            // The piece after the last delimiter is added as it stands, neither trimmed nor
            // cleared of "*"; a text that ends in the delimiter adds nothing here.
            if (!resto.isEmpty())
                lista.append(resto);
            return;
        }
        // The field is cut together with its delimiter. The trim then takes a tab or space
        // delimiter off, and the removal of "*" below takes off that one.
        QString campo = TrimControles(resto.left(p + 1));
        campo.remove(u'*');
        if (!campo.isEmpty())
            lista.append(campo);
        resto.remove(0, p + 1);
    }
}

QString MaiusculasAscii(const QString& texto)
{
    QString r = texto;
    QChar* p = r.data();
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c >= u'a' && c <= u'z')
            p[i] = QChar(static_cast<char16_t>(c - 32));
    }
    return r;
}

namespace {

// Windows-1252 bytes 0x80-0x9F and the characters they stand for (0 = undefined).
constexpr char16_t kAlta1252[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char byte1252(char16_t c)
{
    // In these two ranges the Windows-1252 byte equals the code point: U+00E9 is 0xE9. Units from
    // 0x80 to 0x9F fall through to the search, which does not find them and ends in "?".
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kAlta1252[i] == c && c != 0)
            return static_cast<char>(0x80 + i);
    return '?';
}

// Past the last unit the code page holds (U+2122, the trade mark sign) every unit is "?".
constexpr char16_t kFimDaTabela = 0x2123;

// The byte of every unit below kFimDaTabela, taken from byte1252 once.
const char* tabela1252()
{
    // Initialized once, on the first call, so the search of byte1252 is not repeated for each
    // character of a record.
    static const std::array<char, kFimDaTabela> t = [] {
        std::array<char, kFimDaTabela> r{};
        for (char16_t c = 0; c < kFimDaTabela; ++c)
            r[c] = byte1252(c);
        return r;
    }();
    return t.data();
}

// The bound check keeps the index inside the table; units past it, surrogate halves included, have
// no byte in the code page.
inline char byteDaTabela(const char* tabela, char16_t c) { return c < kFimDaTabela ? tabela[c] : '?'; }

} // namespace

// "?" marks failure only from 0x80 up, since a real question mark is ASCII and is accepted by the
// first test.
bool CabeNoAnsi(char16_t c) { return c < 0x80 || byte1252(c) != '?'; }

bool CabeNoAnsi(QStringView texto)
{
    const char16_t* s = texto.utf16();
    const qsizetype n = texto.size();
    // ASCII, nearly every text of a bank file, is told by one pass.
    char16_t todos = 0;
    // The OR of all units stays below 0x80 exactly when each of them does.
    for (qsizetype i = 0; i < n; ++i)
        todos |= s[i];
    if (todos < 0x80)
        return true;
    const char* tabela = tabela1252();
    for (qsizetype i = 0; i < n; ++i)
        if (s[i] >= 0x80 && byteDaTabela(tabela, s[i]) == '?')
            return false;
    return true;
}

// The caller provides room for texto.size() bytes; no terminator is written. Gives the same bytes
// as CodificaAnsi: "A€" becomes 0x41 0x80.
void CodificaAnsiPorTabela(QStringView texto, char* destino)
{
    const char16_t* s = texto.utf16();
    const qsizetype n = texto.size();
    // ASCII, the same bytes in Windows-1252, narrowed in one pass that also tells whether
    // any unit is past 127 (sixteen at a time where the processor allows it); only then the
    // table.
    char16_t todos = 0;
    qsizetype i = 0;
#ifdef __SSE2__
    __m128i altos = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
        altos = _mm_or_si128(altos, _mm_or_si128(a, b));
        // Units past 255 saturate; those past 127 are taken by the table below anyway.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destino + i), _mm_packus_epi16(a, b));
    }
    // The mask keeps bits 7 to 15 of the units gathered so far. If all eight lanes are zero the
    // comparison sets all 16 mask bits, and any other result means some unit was not ASCII.
    const __m128i passados = _mm_and_si128(altos, _mm_set1_epi16(static_cast<short>(0xFF80)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(passados, _mm_setzero_si128())) != 0xFFFF)
        todos = 0x80;
#endif
    // Takes the last units, fewer than 16, or the whole text where SSE2 is absent.
    for (; i < n; ++i) {
        todos |= s[i];
        destino[i] = static_cast<char>(s[i]);
    }
    if (todos < 0x80)
        return;
    const char* tabela = tabela1252();
    // Goes back to the start because the pass above does not record where the non-ASCII units
    // were; the ASCII bytes already written stay.
    for (i = 0; i < n; ++i)
        if (s[i] >= 0x80)
            destino[i] = byteDaTabela(tabela, s[i]);
}

// Appends after what destino already holds, so a record can be built piece by piece in one buffer.
void CodificaAnsi(const QString& texto, QByteArray& destino)
{
    const qsizetype inicio = destino.size();
    destino.resize(inicio + texto.size());
    char* d = destino.data() + inicio;
    const QChar* s = texto.constData();
    for (qsizetype i = 0; i < texto.size(); ++i)
        d[i] = byte1252(s[i].unicode());
}

QByteArray CodificaAnsi(const QString& texto)
{
    QByteArray r;
    CodificaAnsi(texto, r);
    return r;
}

QString DecodificaAnsi(const QByteArray& bytes)
{
    QString r(bytes.size(), Qt::Uninitialized);
    DecodificaAnsi(QByteArrayView(bytes), r);
    return r;
}

// Overwrites destino, one unit per byte, whatever it held before.
void DecodificaAnsi(QByteArrayView bytes, QString& destino)
{
    destino.resize(bytes.size());
    char16_t* d = reinterpret_cast<char16_t*>(destino.data());
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#ifdef __SSE2__
    // Sixteen bytes at a time while they are ASCII (the whole of most bank files): each
    // byte is its own code point.
    const __m128i zero = _mm_setzero_si128();
    for (; n - i >= 16; i += 16) {
        const __m128i bloco = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // The mask collects the top bit of each byte. The first block with a byte from 0x80 up
        // ends the fast loop, and the loop below takes everything from there to the end.
        if (_mm_movemask_epi8(bloco) != 0)
            break;
        // Interleaving with zeros widens each byte to a little-endian unit: 0x41 becomes 0x0041.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_unpacklo_epi8(bloco, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 8), _mm_unpackhi_epi8(bloco, zero));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = b[i];
        // 0x80 becomes U+20AC. A byte the code page leaves undefined, such as 0x81, becomes the
        // unit of the same value, so no byte is lost from the count.
        if (c >= 0x80 && c <= 0x9F && kAlta1252[c - 0x80] != 0)
            d[i] = kAlta1252[c - 0x80];
        else
            d[i] = static_cast<char16_t>(c);
    }
}

namespace {

QString tipoDoArquivo(mode_t modo)
{
    if (S_ISFIFO(modo))
        return QStringLiteral("um FIFO (pipe)");
    if (S_ISCHR(modo) || S_ISBLK(modo))
        return QStringLiteral("um dispositivo");
    if (S_ISDIR(modo))
        return QStringLiteral("uma pasta");
    if (S_ISSOCK(modo))
        return QStringLiteral("um socket");
    return QStringLiteral("um arquivo especial");
}

} // namespace

int AbreArquivoComum(const QString& caminho)
{
    // Opened without blocking, so that a FIFO answers at once instead of waiting for a
    // writer; what it is is asked of the descriptor opened, not of the name, which could
    // name something else a moment later.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw Erro(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDoSistema(errno)));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Kept before close, which may change errno.
        const int erro = errno;
        ::close(fd);
        throw Erro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDoSistema(erro)));
    }
    if (!S_ISREG(st.st_mode)) {
        const QString tipo = tipoDoArquivo(st.st_mode);
        ::close(fd);
        throw Erro(QStringLiteral("O arquivo \"%1\" não foi lido: é %2, não um arquivo gravado no disco.").arg(caminho, tipo));
    }
    // Non-blocking mode was needed only for the open, so it is cleared before the descriptor
    // reaches the caller.
    const int modos = ::fcntl(fd, F_GETFL);
    if (modos >= 0)
        ::fcntl(fd, F_SETFL, modos & ~O_NONBLOCK);
    return fd;
}

void ConfereArquivoComum(const QString& caminho) { ::close(AbreArquivoComum(caminho)); }

void AbreArquivoComum(const QString& caminho, QFile& f)
{
    const int fd = AbreArquivoComum(caminho);
    // From a successful open on, f owns the descriptor and closes it; on failure it is closed
    // here.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Erro(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDeArquivo(f)));
    }
}

QByteArray LeArquivoBytes(const QString& caminho)
{
    QFile f;
    AbreArquivoComum(caminho, f);
    QByteArray bytes = f.readAll();
    // readAll returns what it got even when it stopped on an error, so only this check tells a cut
    // file from a complete one.
    if (f.error() != QFileDevice::NoError)
        throw Erro(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDeArquivo(f)));
    return bytes;
}

QString LeArquivoTexto(const QString& caminho)
{
    const QByteArray bytes = LeArquivoBytes(caminho);
    // The mark alone decides. UTF-8 without one is read as Windows-1252, where the two bytes of
    // "é" (C3 A9) come out as "Ã©".
    if (const auto marca = QStringConverter::encodingForData(bytes))
        return QStringDecoder(*marca).decode(bytes);
    return DecodificaAnsi(bytes);
}
