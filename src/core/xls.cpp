/*
 * Builds a one-sheet .xls workbook in memory and writes it to disk. SetCell and SetColumnWidth
 * only collect; Save sorts the cells, encodes them into a side buffer while gathering the shared
 * strings, then lays out the BIFF8 stream: workbook globals first, sheet after. The stream is
 * finally wrapped in a compound file, the container of sectors that the format requires. Several
 * values are positions in bytes or indexes given by the order of records, so the order of the
 * writes is part of the format.
 */
#include "core/xls.h"

#include "core/arquivo_ao_lado.h"
#include "core/dataset.h"
#include "core/erros.h"
#include "core/formato.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <map>

namespace kt {

namespace {

// ---------------------------------------------------------------- little-endian bytes

void u8(QByteArray& b, unsigned v) { b.append(static_cast<char>(v & 0xFF)); }
// Low byte first: 0x0809 is written as 09 08. Bits above the 16th are dropped, so callers keep
// their values within range.
void u16(QByteArray& b, unsigned v)
{
    u8(b, v);
    u8(b, v >> 8);
}
void u32(QByteArray& b, quint32 v)
{
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}
// Writes the eight bytes of the IEEE double, low half first; memcpy reads the bits without
// breaking the aliasing rules.
void f64(QByteArray& b, double d)
{
    quint64 bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    u32(b, static_cast<quint32>(bits & 0xFFFFFFFFu));
    u32(b, static_cast<quint32>(bits >> 32));
}
void utf16(QByteArray& b, const QString& s)
{
    for (QChar c : s)
        u16(b, c.unicode());
}
// Overwrites four bytes already in the buffer, for a value known only after its place was written;
// pos + 4 must not pass the end.
void put32(QByteArray& b, qsizetype pos, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[pos + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// ---------------------------------------------------------------- BIFF8 records

constexpr unsigned kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D, kDatemode = 0x0022,
                   kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kBoundsheet = 0x0085,
                   kSst = 0x00FC, kContinue = 0x003C, kExtsst = 0x00FF, kColinfo = 0x007D, kDimensions = 0x0200,
                   kWindow2 = 0x023E, kNumber = 0x0203, kLabelsst = 0x00FD, kBoolerr = 0x0205;
constexpr int kMaxRecord = 8224;   // bytes of data in one record

// A record is a type, a length and the data, so its data starts 4 bytes after the record does. It
// does not split: the caller keeps the data within kMaxRecord, as TabelaStrings::grava does for
// the strings.
void record(QByteArray& s, unsigned tipo, const QByteArray& dados)
{
    u16(s, tipo);
    u16(s, static_cast<unsigned>(dados.size()));
    s.append(dados);
}

QByteArray bof(unsigned tipo)
{
    QByteArray d;
    u16(d, 0x0600);   // BIFF8
    u16(d, tipo);     // 0x0005 workbook globals, 0x0010 worksheet
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 0x00000006);
    return d;
}

QByteArray font(bool negrito)
{
    QByteArray d;
    u16(d, 200);                  // 10 points, in twips
    u16(d, 0);
    u16(d, 0x7FFF);               // automatic colour
    u16(d, negrito ? 700 : 400);
    u16(d, 0);
    u8(d, 0);
    u8(d, 0);
    u8(d, 0);
    u8(d, 0);
    const QString nome = QStringLiteral("Arial");
    u8(d, static_cast<unsigned>(nome.size()));
    u8(d, 1);                     // UTF-16 characters
    utf16(d, nome);
    return d;
}

QByteArray format(unsigned indice, const QString& codigo)
{
    QByteArray d;
    u16(d, indice);
    u16(d, static_cast<unsigned>(codigo.size()));
    u8(d, 1);
    utf16(d, codigo);
    return d;
}

// usados flags what the cell format sets over its parent style: in the calls of Save, 0x04 goes
// with a number format, 0x08 with the bold font and 0x0C with both.
QByteArray xf(unsigned fonte, unsigned formato, bool estilo, unsigned usados)
{
    QByteArray d;
    u16(d, fonte);
    u16(d, formato);
    u16(d, estilo ? 0xFFF5 : 0x0001);   // style: locked, style, no parent; cell: locked, parent 0
    u8(d, 0x20);                        // bottom-aligned
    u8(d, 0);
    u8(d, 0);
    u8(d, usados);
    u16(d, 0);
    u16(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);                     // automatic pattern colours
    return d;
}

// Fonts 0-3 regular (index 4 does not exist in the format), 5 bold.
constexpr unsigned kFonteNegrito = 5;
// Cell formats after the 15 style formats and the default cell format (15).
constexpr unsigned kXfGeral = 15, kXfData = 16, kXfDataHora = 17, kXfNegrito = 18, kXfNegritoData = 19,
                   kXfNegritoDataHora = 20;
// Formats defined by a workbook are numbered from 164; the lower numbers belong to the built-in
// ones.
constexpr unsigned kFmtData = 164, kFmtDataHora = 165;

// The shared strings in BIFF8 form, split into SST and CONTINUE records, with the
// bucket offsets of EXTSST.
struct TabelaStrings {
    QStringList strings;
    QHash<QString, int> indice;
    // Counts every use, while strings holds each text once; the SST record starts with both
    // numbers.
    int total = 0;

    // Returns the index that the cell stores. Adding "A", "B", "A" returns 0, 1, 0 and leaves
    // total at 3 with two strings.
    int adiciona(const QString& s)
    {
        ++total;
        auto it = indice.constFind(s);
        if (it != indice.constEnd())
            return *it;
        const int i = static_cast<int>(strings.size());
        strings << s;
        indice.insert(s, i);
        return i;
    }

    // Appends SST (and CONTINUE) and EXTSST to the stream at its current end.
    void grava(QByteArray& s) const
    {
        const int n = static_cast<int>(strings.size());
        // Strings per bucket: at least 8, and enough to keep the buckets to 128 or fewer. 100
        // strings give 8 per bucket and 13 buckets; 2000 give 16 and 125.
        const int porBalde = std::max(8, (n + 127) / 128);
        struct Balde {
            quint32 posicao;
            unsigned noRegistro;
        };
        std::vector<Balde> baldes;

        QByteArray dados;
        u32(dados, static_cast<quint32>(total));
        u32(dados, static_cast<quint32>(n));
        unsigned tipo = kSst;
        // Writes out the data gathered so far; whatever comes after it goes into a CONTINUE
        // record.
        auto fecha = [&] {
            record(s, tipo, dados);
            dados.clear();
            tipo = kContinue;
        };
        for (int i = 0; i < n; ++i) {
            // Needs 5 bytes free: 2 of length, 1 of flags and 2 of the first character.
            const QString& t = strings[i];
            // The header and the first character never split.
            if (dados.size() + 3 + 2 > kMaxRecord)
                fecha();
            // Taken after the possible split above, so it points into the record that really holds
            // the string. That record is not in the stream yet, hence the 4 bytes of its header
            // are added: once to the position in the whole stream, once to the offset within the
            // record.
            if (i % porBalde == 0)
                baldes.push_back({static_cast<quint32>(s.size() + 4 + dados.size()), static_cast<unsigned>(4 + dados.size())});
            u16(dados, static_cast<unsigned>(t.size()));
            u8(dados, 1);
            for (qsizetype k = 0; k < t.size(); ++k) {
                // Splits between characters, never inside one. A continued record has one flag
                // byte before the characters, so a full one holds 1 + 4111 * 2 = 8223 bytes.
                if (dados.size() + 2 > kMaxRecord) {
                    fecha();
                    u8(dados, 1);   // a continued string repeats its flags
                }
                u16(dados, t[k].unicode());
            }
        }
        // Writes the last piece; with no strings at all, this is an SST of just the two counts.
        fecha();

        QByteArray ext;
        u16(ext, static_cast<unsigned>(porBalde));
        for (const Balde& b : baldes) {
            u32(ext, b.posicao);
            u16(ext, b.noRegistro);
            u16(ext, 0);
        }
        record(s, kExtsst, ext);
    }
};

// ---------------------------------------------------------------- compound file

constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
constexpr int kSetor = 512;

// One directory entry of 128 bytes: the name padded to 64, then its length in bytes with the
// terminator, 18 for "Workbook". An empty name makes an unused entry.
QByteArray entradaDiretorio(const QString& nome, unsigned tipo, quint32 filho, quint32 inicio, quint32 tamanho)
{
    QByteArray e;
    QByteArray n;
    utf16(n, nome);
    e.append(n);
    e.append(QByteArray(64 - n.size(), '\0'));
    u16(e, nome.isEmpty() ? 0 : static_cast<unsigned>(n.size() + 2));
    u8(e, tipo);
    u8(e, nome.isEmpty() ? 0 : 1);   // black
    u32(e, kFree);
    u32(e, kFree);
    u32(e, filho);
    e.append(QByteArray(16 + 4 + 8 + 8, '\0'));
    u32(e, inicio);
    u32(e, tamanho);
    u32(e, 0);
    return e;
}

// The workbook stream as the only stream of a version-3 compound file. The stream is
// at least 4096 bytes, so that it lives in regular sectors.
QByteArray arquivoComposto(QByteArray fluxo)
{
    if (fluxo.size() < 4096)
        fluxo.append(QByteArray(4096 - fluxo.size(), '\0'));
    // The size recorded counts the 4096 minimum but not the padding to a whole sector: a stream of
    // 5000 bytes is recorded as 5000 and takes 10 sectors, 5120 bytes.
    const quint32 tamanho = static_cast<quint32>(fluxo.size());
    if (fluxo.size() % kSetor)
        fluxo.append(QByteArray(kSetor - fluxo.size() % kSetor, '\0'));
    const quint32 n = static_cast<quint32>(fluxo.size() / kSetor);

    // The FAT has an entry for its own sectors and for the DIFAT ones too, so the counts are
    // repeated until they agree. With n = 127, one FAT sector makes 129 sectors in total, which
    // need two; with two the total is 130 and the count holds. A FAT sector has 128 entries, the
    // header lists the first 109 FAT sectors and each DIFAT sector lists 127 more.
    quint32 fat = 1, difat = 0;
    for (;;) {
        const quint32 total = n + 1 + fat + difat;
        const quint32 precisaFat = (total + 127) / 128;
        const quint32 precisaDifat = precisaFat > 109 ? (precisaFat - 109 + 126) / 127 : 0;
        if (precisaFat == fat && precisaDifat == difat)
            break;
        fat = precisaFat;
        difat = precisaDifat;
    }
    // Sectors are numbered after the header: stream, directory, FAT, DIFAT. The appends at the end
    // of the function must follow this same order.
    const quint32 dir = n, primeiroFat = n + 1, primeiroDifat = n + 1 + fat;

    std::vector<quint32> tabela(static_cast<size_t>(fat) * 128, kFree);
    // Each entry names the next sector of the stream, and the last one closes the chain.
    for (quint32 i = 0; i < n; ++i)
        tabela[i] = i + 1 < n ? i + 1 : kEnd;
    tabela[dir] = kEnd;
    for (quint32 i = 0; i < fat; ++i)
        tabela[primeiroFat + i] = kFatSect;
    for (quint32 i = 0; i < difat; ++i)
        tabela[primeiroDifat + i] = kDifSect;

    // The header fills exactly one sector: 76 bytes of fields and 109 FAT addresses of 4 bytes.
    QByteArray cab;
    cab.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    cab.append(QByteArray(16, '\0'));
    u16(cab, 0x003E);
    u16(cab, 0x0003);
    u16(cab, 0xFFFE);
    u16(cab, 9);        // 512-byte sectors
    u16(cab, 6);        // 64-byte mini sectors
    cab.append(QByteArray(6, '\0'));
    u32(cab, 0);        // directory sectors (always 0 in version 3)
    u32(cab, fat);
    u32(cab, dir);
    u32(cab, 0);
    u32(cab, 0x1000);   // mini stream cut-off
    u32(cab, kEnd);     // no mini FAT
    u32(cab, 0);
    u32(cab, difat ? primeiroDifat : kEnd);
    u32(cab, difat);
    for (quint32 i = 0; i < 109; ++i)
        u32(cab, i < fat ? primeiroFat + i : kFree);

    // Four entries of 128 bytes fill the one directory sector; the root points to entry 1, the
    // workbook stream, which starts at sector 0.
    QByteArray diretorio;
    diretorio.append(entradaDiretorio(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
    diretorio.append(entradaDiretorio(QStringLiteral("Workbook"), 2, kFree, 0, tamanho));
    diretorio.append(entradaDiretorio(QString(), 0, kFree, 0, 0));
    diretorio.append(entradaDiretorio(QString(), 0, kFree, 0, 0));

    QByteArray r = cab;
    r.append(fluxo);
    r.append(diretorio);
    for (quint32 v : tabela)
        u32(r, v);
    // Each DIFAT sector carries on from FAT sector 109, with 127 addresses and, in its last 4
    // bytes, the number of the next DIFAT sector.
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 i = 109 + d * 127 + k;
            u32(r, i < fat ? primeiroFat + i : kFree);
        }
        u32(r, d + 1 < difat ? primeiroDifat + d + 1 : kEnd);
    }
    return r;
}


} // namespace

XlsWorkbook::XlsWorkbook(QString sheetName) : sheet_(std::move(sheetName))
{
    // The format allows a sheet name 31 characters; a longer one is replaced whole, not cut.
    if (sheet_.isEmpty() || sheet_.size() > 31)
        sheet_ = QStringLiteral("Plan1");
}

// Raises on a position or text the format cannot hold, before anything is stored. Cells may come
// in any order, since Save sorts them.
void XlsWorkbook::SetCell(int row, int column, const QVariant& value, bool bold)
{
    if (row < 0 || row >= MaxRows)
        throw Erro(QStringLiteral("A planilha .xls aceita no máximo %1 linhas.").arg(MaxRows));
    if (column < 0 || column >= MaxColumns)
        throw Erro(QStringLiteral("A planilha .xls aceita no máximo %1 colunas.").arg(MaxColumns));
    if (value.typeId() == QMetaType::QString && value.toString().size() > 32767)
        throw Erro(QStringLiteral("Um texto da planilha passa de 32767 caracteres, o limite do formato .xls."));
    cells_.push_back({row, column, value, bold});
}

void XlsWorkbook::SetColumnWidth(int column, int characters)
{
    // Unlike SetCell, a column outside the sheet is ignored without an error.
    if (column < 0 || column >= MaxColumns)
        return;
    if (static_cast<int>(widths_.size()) <= column)
        widths_.resize(static_cast<size_t>(column) + 1, 0);
    // Within these limits the width times 256, as Save writes it, fits in 16 bits: 255 gives
    // 65280. Columns skipped by the resize stay 0, which Save takes as not set.
    widths_[static_cast<size_t>(column)] = std::clamp(characters, 1, 255);
}

QByteArray XlsWorkbook::Save() const
{
    std::vector<const Cell*> ordem;
    ordem.reserve(cells_.size());
    for (const Cell& c : cells_)
        ordem.push_back(&c);
    // By row, then column; the stable sort leaves entries for the same cell in the order of the
    // calls. Sorting pointers avoids copying the values.
    std::stable_sort(ordem.begin(), ordem.end(), [](const Cell* a, const Cell* b) {
        return a->row != b->row ? a->row < b->row : a->column < b->column;
    });

    // Cell records first, to learn the shared strings.
    TabelaStrings sst;
    QByteArray celulas;
    int ultimaLinha = -1, ultimaColuna = -1;
    for (const Cell* c : ordem) {
        const QVariant& v = c->value;
        // A null value leaves no record, not even for its bold, and does not count in the sheet's
        // dimensions.
        if (!v.isValid() || v.isNull())
            continue;
        ultimaLinha = std::max(ultimaLinha, c->row);
        ultimaColuna = std::max(ultimaColuna, c->column);
        QByteArray d;
        u16(d, static_cast<unsigned>(c->row));
        u16(d, static_cast<unsigned>(c->column));
        if (v.typeId() == QMetaType::Bool) {
            u16(d, c->bold ? kXfNegrito : kXfGeral);
            u8(d, v.toBool() ? 1 : 0);
            u8(d, 0);
            record(celulas, kBoolerr, d);
        } else if (v.typeId() != QMetaType::Bool && IsNumberVariant(v)) {
            u16(d, c->bold ? kXfNegrito : kXfGeral);
            f64(d, v.toDouble());
            record(celulas, kNumber, d);
        } else if (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate) {
            const QDateTime dt = v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
            // A time of exactly midnight is shown as a date alone, so a QDate and a QDateTime at
            // 00:00 look the same in the sheet.
            const bool soData = dt.time() == QTime(0, 0);
            u16(d, soData ? (c->bold ? kXfNegritoData : kXfData) : (c->bold ? kXfNegritoDataHora : kXfDataHora));
            f64(d, ParaDiaFracao(dt));
            // A date is an ordinary number record; only the cell format chosen above makes it show
            // as a date.
            record(celulas, kNumber, d);
        } else {
            const QString texto = v.typeId() == QMetaType::QString ? v.toString() : VariantToStr(v);
            if (texto.isEmpty())
                continue;
            u16(d, c->bold ? kXfNegrito : kXfGeral);
            // The cell keeps only the index; the text itself goes into the shared table, written
            // further on.
            u32(d, static_cast<quint32>(sst.adiciona(texto)));
            record(celulas, kLabelsst, d);
        }
    }

    QByteArray s;
    record(s, kBof, bof(0x0005));
    {
        QByteArray d;
        u16(d, 1200);   // UTF-16
        record(s, kCodepage, d);
    }
    {
        QByteArray d;
        u16(d, 0);
        u16(d, 0);
        u16(d, 0x4000);
        u16(d, 0x2000);
        u16(d, 0x0038);
        u16(d, 0);
        u16(d, 0);
        u16(d, 1);
        u16(d, 0x0258);
        record(s, kWindow1, d);
    }
    {
        QByteArray d;
        u16(d, 0);   // dates counted from 1900
        record(s, kDatemode, d);
    }
    for (int i = 0; i < 4; ++i)
        record(s, kFont, font(false));
    record(s, kFont, font(true));
    record(s, kFormat, format(kFmtData, QStringLiteral("dd/mm/yyyy")));
    record(s, kFormat, format(kFmtDataHora, QStringLiteral("dd/mm/yyyy hh:mm:ss")));
    // Cells refer to these records by position: 15 style formats take 0 to 14, and the six below
    // must stay in the order of kXfGeral to kXfNegritoDataHora, 15 to 20.
    for (int i = 0; i < 15; ++i)
        record(s, kXf, xf(0, 0, true, 0));
    record(s, kXf, xf(0, 0, false, 0));
    record(s, kXf, xf(0, kFmtData, false, 0x04));
    record(s, kXf, xf(0, kFmtDataHora, false, 0x04));
    record(s, kXf, xf(kFonteNegrito, 0, false, 0x08));
    record(s, kXf, xf(kFonteNegrito, kFmtData, false, 0x0C));
    record(s, kXf, xf(kFonteNegrito, kFmtDataHora, false, 0x0C));
    {
        QByteArray d;
        u16(d, 0x8000);   // built-in style "Normal" on format 0
        u8(d, 0);
        u8(d, 0xFF);
        record(s, kStyle, d);
    }
    qsizetype posicaoPlanilha = 0;
    {
        QByteArray d;
        u32(d, 0);   // filled in once the sheet's place is known
        u8(d, 0);
        u8(d, 0);
        u8(d, static_cast<unsigned>(sheet_.size()));
        u8(d, 1);
        utf16(d, sheet_);
        // Read before the record is appended: past its 4-byte header come the four bytes that will
        // hold the sheet's position.
        posicaoPlanilha = s.size() + 4;
        record(s, kBoundsheet, d);
    }
    // Possible only now that the loop over the cells has collected every string.
    sst.grava(s);
    record(s, kEof, QByteArray());

    // The globals have just ended, so the current size is where the sheet's BOF will start; this
    // must run before that record is written.
    put32(s, posicaoPlanilha, static_cast<quint32>(s.size()));
    record(s, kBof, bof(0x0010));
    for (size_t c = 0; c < widths_.size(); ++c) {
        if (widths_[c] <= 0)
            continue;
        QByteArray d;
        // First and last column of the range, the same one here; the width goes in 1/256 of a
        // character, so 10 becomes 2560.
        u16(d, static_cast<unsigned>(c));
        u16(d, static_cast<unsigned>(c));
        u16(d, static_cast<unsigned>(widths_[c] * 256));
        u16(d, kXfGeral);
        u16(d, 0);
        u16(d, 0);
        record(s, kColinfo, d);
    }
    {
        QByteArray d;
        u32(d, 0);
        // The limits are one past the last row and column used; a sheet with no cells has -1 in
        // both and gives 0.
        u32(d, static_cast<quint32>(ultimaLinha + 1));
        u16(d, 0);
        u16(d, static_cast<unsigned>(ultimaColuna + 1));
        u16(d, 0);
        record(s, kDimensions, d);
    }
    s.append(celulas);
    {
        QByteArray d;
        u16(d, 0x06B6);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0x40);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        u16(d, 0);
        record(s, kWindow2, d);
    }
    record(s, kEof, QByteArray());
    return arquivoComposto(std::move(s));
}

void XlsWorkbook::SaveToFile(const QString& path) const
{
    // The whole file is built in memory first, so an error in Save comes before the disk is
    // touched.
    const QByteArray dados = Save();
    GravaArquivoAoLado(path, dados);
}

} // namespace kt
