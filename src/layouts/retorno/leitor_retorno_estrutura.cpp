#include "layouts/retorno/leitor_retorno_estrutura.h"
#include "layouts/retorno/leitor_retorno_partes.h"

#include "core/regioes_grandes.h"
#include "core/texto_banco.h"

#include <QFileInfo>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <type_traits>


namespace kt::layouts::retorno {

namespace {

// A line as the structure checks read it: the decoded text (QStringView), or the bytes
// of a file of the single-byte code page (QLatin1StringView), a character a byte. The
// checks look only at ASCII characters at fixed places, which both forms hold alike.
char16_t unidade(QStringView v, qsizetype i) { return v[i].unicode(); }
char16_t unidade(QLatin1StringView v, qsizetype i) { return static_cast<uchar>(v.data()[i]); }
QString textoDe(QStringView v) { return v.toString(); }
QString textoDe(QLatin1StringView v) { return DecodificaAnsi(QByteArray(v.data(), v.size())); }

template <class Vista>
bool emBranco(Vista v)
{
    for (qsizetype i = 0; i < v.size(); ++i)
        if (unidade(v, i) > 32)
            return false;
    return true;
}

template <class Vista>
bool asciiEm(Vista linha, int posicao, const char* texto)
{
    const auto n = static_cast<qsizetype>(std::strlen(texto));
    if (linha.size() < posicao - 1 + n)
        return false;
    for (qsizetype i = 0; i < n; ++i)
        if (unidade(linha, posicao - 1 + i) != static_cast<uchar>(texto[i]))
            return false;
    return true;
}

} // namespace


// What the first record is, when it is not a header the reader accepts; empty when it is.
QString confereCabecalho(const Leitura& l)
{
    const QStringView p = l.linhas.isEmpty() ? QStringView() : QStringView(l.linhas.first());
    const bool retorno400 = asciiEm(p, 1, "02RETORNO");
    const bool remessa400 = asciiEm(p, 1, "01REMESSA");
    const bool cabecalho240 = p.size() >= 143 && p[7] == u'0' && (p[142] == u'1' || p[142] == u'2');
    const bool retorno240 = cabecalho240 && p[142] == u'2';
    // A remittance header says so at 143 and has its generation date after it: a header
    // squeezed or shifted by a position is no header of either kind, not a remittance.
    const bool remessa240 = cabecalho240 && p[142] == u'1' && CampoValido(l.linhas.first(), 144, 8, TipoCampo::DataDDMMAAAA)
                            && !CampoVista(l.linhas.first(), 144, 8).isEmpty();
    const bool leitor240 = l.leitor.leiaute == LeiauteRetorno::Cnab240;

    if (p.trimmed().isEmpty())
        return QStringLiteral("o arquivo não começa por um cabeçalho");
    if (leitor240 ? !cabecalho240 && (retorno400 || remessa400) : !retorno400 && !remessa400 && cabecalho240)
        return leitor240 ? QStringLiteral("o arquivo está no layout CNAB 400")
                         : QStringLiteral("o arquivo está no layout CNAB 240");
    if (leitor240 ? remessa240 : remessa400)
        return QStringLiteral("o cabeçalho é de um arquivo de remessa");
    if (leitor240 ? !retorno240 : !retorno400)
        return QStringLiteral("o primeiro registro não é um cabeçalho de retorno");

    const BancosCabecalho& familia = BancosDoCabecalho(l.leitor.familia);
    const QString codigo = CampoTexto(l.linhas.first(), leitor240 ? 1 : 77, 3);
    const int proprio = ResolveBanco(l, l.leitor.bancoArquivo);
    bool ok = CampoValido(l.linhas.first(), leitor240 ? 1 : 77, 3, TipoCampo::Numero) && !codigo.isEmpty();
    const int banco = codigo.toInt();
    const std::vector<int>& outros = l.leitor.outrosBancosCabecalho;
    ok = ok && (banco == proprio
                || std::find(familia.codigos.begin(), familia.codigos.end(), banco) != familia.codigos.end()
                || std::find(outros.begin(), outros.end(), banco) != outros.end());
    if (!ok && familia.daConta && !codigo.isEmpty()) {
        const std::vector<int> daConta = l.ctx.BancosCorrespondentes(proprio);
        ok = std::find(daConta.begin(), daConta.end(), banco) != daConta.end();
    }
    if (ok)
        return QString();
    return QStringLiteral("o cabeçalho indica o banco ") + (codigo.isEmpty() ? QStringLiteral("em branco") : codigo);
}

namespace {

// What in the lines after the first makes the file more than one return of the
// header's bank, and what follows its trailer; empty when nothing does (see confereLinhas).
// A later file header of another bank, or one that is no return header (another file
// joined to this one) and, in CNAB 240, any record (lot headers included) that carries
// another bank's code refuse the whole file before a row is read. A later header of the
// same bank's return is the bank's own (some readers take values from each header).
template <class Vista>
QString confereEstruturaDaLinha(const Leitura& l, Vista banco, Vista linha, int numero)
{
    if (numero == 1 || emBranco(linha))
        return QString();
    if (l.leitor.leiaute != LeiauteRetorno::Cnab240) {
        if (unidade(linha, 0) == u'0' && (!asciiEm(linha, 1, "02RETORNO") || linha.mid(76, 3) != banco))
            return QStringLiteral("a linha %1 é o cabeçalho de outro arquivo").arg(numero);
        return QString();
    }
    if (linha.size() >= 8 && unidade(linha, 7) == u'0' && (linha.size() < 143 || unidade(linha, 142) != u'2'))
        return QStringLiteral("a linha %1 é o cabeçalho de outro arquivo").arg(numero);
    if (linha.left(3) != banco)
        return QStringLiteral("a linha %1 é do banco %2, não do banco %3 do cabeçalho")
            .arg(numero)
            .arg(SemControlesNasPontas(textoDe(linha.left(3))).toString(), textoDe(banco));
    return QString();
}

} // namespace


// The lines' part of confereCobranca in a CNAB 240 file, a line at a time.
class CobrancaDas240 {
public:
    // False once a line shows the file is of another service (nothing more to look at).
    bool linha(const QString& linha)
    {
        ++numero_;
        const QStringView tipo = CampoVista(linha, 8, 1);
        if (tipo == u"1") {
            const QStringView servico = CampoVista(linha, 10, 2);
            if (soDigitos(servico) && servico != u"01") {
                achado_ = QStringLiteral("o lote da linha %1 é do serviço %2 (extrato ou pagamento), não de cobrança")
                              .arg(numero_)
                              .arg(servico.toString());
                return false;
            }
        } else if (tipo == u"3" && linha.size() >= 14) {
            detalhes_ = true;
            titulos_ = titulos_ || linha[13] == u'T' || linha[13] == u'U';
        }
        return true;
    }
    // After the last line (or the one that refused the file).
    QString achado() const
    {
        if (achado_.isEmpty() && detalhes_ && !titulos_)
            return QStringLiteral("nenhum registro de detalhe é de um título (segmentos T e U): não é um arquivo de cobrança");
        return achado_;
    }

    // The characters of a line the checks look at (1-14).
    static constexpr qsizetype kInicio = 14;

private:
    int numero_ = 0;
    bool detalhes_ = false, titulos_ = false;
    QString achado_;
};

// A collection return, not a statement or a payment file of the same layout: a CNAB 400
// header that names another service (10-11, 12-26), a CNAB 240 batch header of another
// service (10-11), or CNAB 240 detail records none of which is a title's (segments T, U).
// What the file is, or empty.
QString confereCobranca(const Leitura& l, const ConfereBytes& bytes)
{
    if (l.leitor.leiaute == LeiauteRetorno::Cnab400) {
        const QString& p = l.linhas.first();
        const QStringView servico = CampoVista(p, 10, 2);
        const QStringView nome = CampoVista(p, 12, 15);
        // The service code says it (01, or 00 where a bank leaves it zeros); without it, a
        // name that is no collection's.
        const bool outroCodigo = soDigitos(servico) && servico != u"00" && servico != u"01";
        const bool outroNome = servico != u"01" && std::any_of(nome.begin(), nome.end(), [](QChar c) { return c.isLetter(); })
                               && !nome.startsWith(u"COBR", Qt::CaseInsensitive);
        if (outroCodigo || outroNome)
            return QStringLiteral("o cabeçalho é de um arquivo do serviço %1, não de cobrança")
                .arg(nome.isEmpty() || !outroNome ? servico.toString() : nome.toString());
        return QString();
    }
    // A file of the single-byte code page was looked at on the pass that counted its lines.
    if (l.linhas.UmByteACaractere())
        return bytes.cobranca();
    CobrancaDas240 cobranca;
    for (const QString& linha : l.linhas)
        if (!cobranca.linha(linha))
            break;
    return cobranca.achado();
}

namespace {


// The digest of a record's content, its sequence numbers left out (CNAB 400 395-400, or
// 439-444 of a CNAB 444 line; CNAB 240 the batch at 4-7 and the record's number at 9-13) and
// its trailing blanks, so that a record read again under another number is known. Two
// lanes of 64 bits: two different records that give one digest are not to be met.
class DigestoDoRegistro {
public:
    template <class Vista>
    void acrescenta(Vista linha, bool cnab240)
    {
        qsizetype n = linha.size();
        if constexpr (std::is_same_v<Vista, QLatin1StringView>) {
            // The blanks a CNAB 240 line is filled with to its end, eight at a time.
            while (n >= 8 && palavra(linha.data() + n - 8) == 0x2020202020202020ull)
                n -= 8;
        }
        while (n > 0 && unidade(linha, n - 1) <= 32)
            --n;
        if (cnab240) {
            trecho(linha, 0, std::min<qsizetype>(3, n));
            trecho(linha, 7, std::min<qsizetype>(8, n));
            trecho(linha, 13, n);
        } else {
            const qsizetype sequencia = linha.size() >= 444 ? 438 : 394;
            trecho(linha, 0, std::min(sequencia, n));
            trecho(linha, sequencia + 6, n);
        }
        mistura(faixas_[0], 0xFFFF0000u + static_cast<quint64>(n), 0);
    }
    // The lanes folded, in their order, into one pair.
    std::pair<quint64, quint64> valor() const
    {
        Faixa f{kSementeA, kSementeB};
        for (const Faixa& faixa : faixas_)
            mistura(f, faixa.a, faixa.b);
        return {f.a ^ (f.a >> 31), f.b ^ (f.b >> 29)};
    }

    // Something that is not a record's content (a T without its U).
    void marca(quint64 u) { mistura(faixas_[0], 0xFFFFFF00u + u, 0); }

private:
    // Two lanes of 64 bits; each pair of words of the record goes into both.
    struct Faixa {
        quint64 a, b;
    };

    static const char* bytesDe(QLatin1StringView v, qsizetype i) { return v.data() + i; }
    static const char* bytesDe(QStringView v, qsizetype i) { return reinterpret_cast<const char*>(v.utf16() + i); }
    static constexpr qsizetype tamanhoDaUnidade(QLatin1StringView) { return 1; }
    static constexpr qsizetype tamanhoDaUnidade(QStringView) { return 2; }

    static quint64 palavra(const char* p)
    {
        quint64 w;
        std::memcpy(&w, p, 8);
        return w;
    }

    // Sixteen bytes at a time, the last ones zero-filled, the pairs of words going to the
    // two sets of lanes in turn: two chains of multiplications run side by side, each
    // taking two words a step (one chain of a word a step held the first pass to the
    // multiplier's latency).
    template <class Vista>
    void trecho(Vista linha, qsizetype de, qsizetype ate)
    {
        if (ate > de) {
            const char* p = bytesDe(linha, de);
            qsizetype n = (ate - de) * tamanhoDaUnidade(linha);
            for (; n >= 32; p += 32, n -= 32) {
                mistura(faixas_[0], palavra(p), palavra(p + 8));
                mistura(faixas_[1], palavra(p + 16), palavra(p + 24));
            }
            size_t faixa = 0;
            for (; n >= 16; p += 16, n -= 16, ++faixa)
                mistura(faixas_[faixa], palavra(p), palavra(p + 8));
            if (n > 0) {
                quint64 w[2] = {0, 0};
                std::memcpy(w, p, static_cast<size_t>(n));
                mistura(faixas_[faixa], w[0], w[1]);
            }
        }
        mistura(faixas_[0], 0xFFFFFFFFu, 0);
    }
    // For the same state, each word on its own changes both lanes (each step is one to one
    // in either word and in the state): two records that differ in one word never give one
    // digest.
    static void mistura(Faixa& f, quint64 u, quint64 v)
    {
        f.a = ((f.a ^ u) * 0x9E3779B97F4A7C15ull) ^ v;
        f.b = (f.b + v) * 0xC2B2AE3D27D4EB4Full + u;
        f.b ^= f.b >> 27;
    }
    static constexpr quint64 kSementeA = 0x243F6A8885A308D3ull;
    static constexpr quint64 kSementeB = 0x13198A2E03707344ull;
    Faixa faixas_[2] = {{kSementeA, kSementeB}, {kSementeA ^ 0xA4093822299F31D0ull, kSementeB ^ 0x082EFA98EC4E6C89ull}};
};

// The digests of the records read so far, each with the line that gave it first: a table
// of open addressing in one piece of memory, made for the records the file's size holds
// (a return of a million lines would otherwise allocate a node a record and, its table
// being far larger than the caches, pay a miss for each node besides the slot's). Linear
// probing: a record new to the table costs one slot read, most often already in the cache
// (see antecipa). A line number of 0 is an empty slot.
class DigestosVistos {
public:
    using Digesto = std::pair<quint64, quint64>;

    DigestosVistos() = default;
    DigestosVistos(const DigestosVistos&) = delete;
    DigestosVistos& operator=(const DigestosVistos&) = delete;
    ~DigestosVistos() { libera(); }

    // Room for `registros` digests without growing.
    void reserva(size_t registros)
    {
        if (2 * registros > capacidade_)
            refaz(std::bit_ceil(std::max<size_t>(2 * registros, kMinimo)));
    }
    // Asks the memory for the slot of `d` to be brought in while the caller goes on.
    void antecipa(const Digesto& d) const
    {
        if (capacidade_ > 0)
            __builtin_prefetch(&slots_[indice(d)], 1);
    }
    // The line that gave `d` first; 0 when `linha` is that line (it is kept).
    int anota(const Digesto& d, int linha)
    {
        if (2 * (ocupados_ + 1) > capacidade_)
            refaz(std::max(kMinimo, 2 * capacidade_));
        for (size_t i = indice(d);; i = (i + 1) & (capacidade_ - 1)) {
            Slot& s = slots_[i];
            if (s.linha == 0) {
                s = {d.first, d.second, linha};
                ++ocupados_;
                return 0;
            }
            if (s.a == d.first && s.b == d.second)
                return s.linha;
        }
    }
    void libera()
    {
        if (slots_)
            AlocadorGrande<Slot>().deallocate(slots_, capacidade_);
        slots_ = nullptr;
        capacidade_ = ocupados_ = 0;
    }

private:
    struct Slot {
        quint64 a = 0, b = 0;
        int linha = 0;
    };
    static constexpr size_t kMinimo = 1024;

    size_t indice(const Digesto& d) const
    {
        return static_cast<size_t>(((d.first ^ d.second) * 0x9E3779B97F4A7C15ull) >> (64 - std::countr_zero(capacidade_)));
    }
    // A table of `capacidade` slots (a power of two) holding what this one held.
    void refaz(size_t capacidade)
    {
        Slot* antigos = slots_;
        const size_t capacidadeAntiga = capacidade_;
        slots_ = AlocadorGrande<Slot>().allocate(capacidade);
        // The regions' blocks come zero-filled, the heap's do not.
        if (capacidade * sizeof(Slot) < kMenorBlocoDeRegiao)
            std::uninitialized_fill_n(slots_, capacidade, Slot{});
        capacidade_ = capacidade;
        ocupados_ = 0;
        for (size_t i = 0; i < capacidadeAntiga; ++i)
            if (antigos[i].linha != 0)
                anota({antigos[i].a, antigos[i].b}, antigos[i].linha);
        if (antigos)
            AlocadorGrande<Slot>().deallocate(antigos, capacidadeAntiga);
    }

    Slot* slots_ = nullptr;
    size_t capacidade_ = 0;
    size_t ocupados_ = 0;
};

} // namespace


// A file is one whole return: nothing but blank lines after its trailer (CNAB 400 "9" at 1,
// CNAB 240 "9" at 8), and a trailer there is (the bank's mark that the file is whole: a
// file cut short, or still being copied, has none), whose counts the file has: a CNAB 400
// trailer's sequence number is its own place among the records (or among the lines, a
// blank one counted); a CNAB 240 file trailer counts the batches and the records, and a
// file with fewer than it counts lost some (a bank may count fewer: BTG's trailers count
// one record of a file of eight).
// (The titles and amounts the trailers give are the bank's portfolio, not the file's: a
// Bradesco trailer counts 18 titles of a file of 6.) The same file twice, or its detail
// lines again, would read every payment twice: a detail line (a CNAB 240 T with its U) that
// repeats an earlier one is noted, and the reading refuses it.
//
// All of it in one pass over the lines, the pass that counts them. A file of the
// single-byte code page is walked in its bytes, without decoding a line.
class ConfereLinhas {
public:
    ConfereLinhas(const Leitura& l, ArquivoConferido& achado)
        : l_(l), leitor240_(l.leitor.leiaute == LeiauteRetorno::Cnab240), achado_(achado)
    {
        // A digest a detail record (a CNAB 240 pair of T and U): as many as the file's size
        // holds of them. Shorter lines only make the table grow.
        const qint64 bytes = QFileInfo(l.ctx.ArquivoImportado()).size();
        if (bytes > 0)
            vistos_.reserva(static_cast<size_t>(bytes / (leitor240_ ? 2 * 242 : TamanhoDoRegistro(l.leitor) + 2)));
    }

    // False when the structure refuses the line (nothing more to look at).
    template <class Vista>
    bool linha(Vista banco, Vista linha)
    {
        ++numero_;
        achado_.estrutura = confereEstruturaDaLinha(l_, banco, linha, numero_);
        if (!achado_.estrutura.isEmpty())
            return false;
        if (emBranco(linha))
            return true;
        if (!achado_.umRetorno.isEmpty())
            return true;
        if (trailer_ > 0) {
            achado_.umRetorno = QStringLiteral("O arquivo contém mais de um retorno: a linha %1 vem depois do fim do retorno, na linha %2. "
                                               "Nada foi importado.")
                                    .arg(numero_)
                                    .arg(trailer_);
            return true;
        }
        ++registros_;
        const QChar tipo = leitor240_ ? (linha.size() >= 8 ? QChar(unidade(linha, 7)) : QChar()) : QChar(unidade(linha, 0));
        if (tipo == u'9') {
            fechaPar();
            trailer_ = numero_;
            contaDoTrailer(linha);
            return true;
        }
        if (leitor240_) {
            if (tipo == u'1')
                ++lotes_;
            const QChar segmento = linha.size() >= 14 ? QChar(unidade(linha, 13)) : QChar();
            if (tipo == u'3' && segmento == u'U' && parT_ > 0) {
                digestoT_.acrescenta(linha, true);
                anota(digestoT_.valor(), parT_, numero_);
                parT_ = 0;
                return true;
            }
            fechaPar();
            if (tipo == u'3' && segmento == u'T') {
                digestoT_ = DigestoDoRegistro();
                digestoT_.acrescenta(linha, true);
                parT_ = numero_;
            }
            return true;
        }
        if (tipo != u'0') {
            DigestoDoRegistro d;
            d.acrescenta(linha, false);
            anota(d.valor(), numero_, 0);
        }
        return true;
    }

    // After the last line.
    void termina()
    {
        fechaPar();
        descarrega();
        vistos_.libera();
        if (!achado_.estrutura.isEmpty() || !achado_.umRetorno.isEmpty() || numero_ == 0)
            return;
        const QString nome = QFileInfo(l_.ctx.ArquivoImportado()).fileName();
        if (trailer_ == 0) {
            achado_.fim = QStringLiteral("O arquivo %1 não tem o registro final (trailer) do retorno: está incompleto, cortado ou "
                                         "ainda sendo copiado. Nada foi importado.")
                              .arg(nome);
            return;
        }
        const auto conta = [&](const char* oQue, qint64 noTrailer, qint64 lidos) {
            return QStringLiteral("O arquivo %1 está incompleto: o registro final (trailer, linha %2) conta %3 %4, e o arquivo "
                                  "tem %5. Nada foi importado.")
                .arg(nome)
                .arg(trailer_)
                .arg(noTrailer)
                .arg(QString::fromUtf8(oQue))
                .arg(lidos);
        };
        // A blank line among the records may have been counted as one.
        if (leitor240_) {
            if (lotesNoTrailer_ > lotes_)
                achado_.fim = conta("lotes", lotesNoTrailer_, lotes_);
            else if (registrosNoTrailer_ > trailer_)
                achado_.fim = conta("registros", registrosNoTrailer_, registros_);
        } else if (registrosNoTrailer_ > 0 && registrosNoTrailer_ != registros_ && registrosNoTrailer_ != trailer_) {
            achado_.fim = conta("registros", registrosNoTrailer_, registros_);
        }
    }

    int lidas() const { return numero_; }
    bool leitor240() const { return leitor240_; }

private:
    // A count of the trailer: its digits, or 0 when it gives none (blanks, zeros, a text).
    template <class Vista>
    static qint64 numeroEm(Vista linha, qsizetype de, qsizetype tamanho)
    {
        if (linha.size() < de + tamanho)
            return 0;
        qint64 n = 0;
        for (qsizetype i = de; i < de + tamanho; ++i) {
            const char16_t c = unidade(linha, i);
            if (c < u'0' || c > u'9')
                return 0;
            n = n * 10 + (c - u'0');
        }
        return n;
    }

    template <class Vista>
    void contaDoTrailer(Vista linha)
    {
        if (leitor240_) {
            lotesNoTrailer_ = numeroEm(linha, 17, 6);
            registrosNoTrailer_ = numeroEm(linha, 23, 6);
        } else {
            registrosNoTrailer_ = numeroEm(linha, linha.size() >= 444 ? 438 : 394, 6);
        }
    }

    // A T whose U did not follow: the T alone is its record.
    void fechaPar()
    {
        if (parT_ == 0)
            return;
        digestoT_.marca(1);
        anota(digestoT_.valor(), parT_, 0);
        parT_ = 0;
    }

    // A record's digest is looked up some records later, in the order they came: its slot,
    // asked for now, is in the cache by then.
    void anota(std::pair<quint64, quint64> digesto, int linha, int segunda)
    {
        vistos_.antecipa(digesto);
        Pendente& vez = pendentes_[proximo_ % kPendentes];
        if (proximo_ >= kPendentes)
            procura(vez);
        vez = {digesto, linha, segunda};
        ++proximo_;
    }
    // Every digest still waiting.
    void descarrega()
    {
        for (size_t i = proximo_ > kPendentes ? proximo_ - kPendentes : 0; i < proximo_; ++i)
            procura(pendentes_[i % kPendentes]);
        proximo_ = 0;
    }

    struct Pendente {
        std::pair<quint64, quint64> digesto;
        int linha = 0;
        int segunda = 0;                 // the U of a pair, besides its T
    };
    static constexpr size_t kPendentes = 8;

    void procura(const Pendente& p)
    {
        const int anterior = vistos_.anota(p.digesto, p.linha);
        if (anterior > 0) {
            achado_.repetidas.emplace(p.linha, anterior);
            if (p.segunda > 0)
                achado_.repetidas.emplace(p.segunda, anterior);
        }
    }

    const Leitura& l_;
    const bool leitor240_;
    ArquivoConferido& achado_;
    int numero_ = 0;
    int trailer_ = 0;
    qint64 registros_ = 0;               // records up to the trailer, blank lines apart
    qint64 lotes_ = 0;
    qint64 registrosNoTrailer_ = 0;
    qint64 lotesNoTrailer_ = 0;
    int parT_ = 0;                       // the line of a T waiting for its U
    DigestoDoRegistro digestoT_;
    DigestosVistos vistos_;
    Pendente pendentes_[kPendentes];
    size_t proximo_ = 0;                 // digests given to anota since the last descarrega
};

namespace {


template <class Vista>
Vista bancoDaPrimeira(Vista primeira, bool leitor240)
{
    return primeira.mid(leitor240 ? 0 : 76, 3);
}

} // namespace

ConfereBytes::ConfereBytes(const Leitura& l) : confere_(std::make_unique<ConfereLinhas>(l, achado))
{
    if (l.leitor.leiaute == LeiauteRetorno::Cnab240)
        cobranca_ = std::make_unique<CobrancaDas240>();
}

ConfereBytes::~ConfereBytes() = default;

void ConfereBytes::linha(QByteArrayView bruta)
{
    // Every line until one shows another service, whatever the structure found before.
    if (cobranca_ && !cobrancaParou_) {
        DecodificaAnsi(bruta.first(std::min(bruta.size(), CobrancaDas240::kInicio)), inicio_);
        cobrancaParou_ = !cobranca_->linha(inicio_);
    }
    if (parou_)
        return;
    const QLatin1StringView linha(bruta.data(), bruta.size());
    if (confere_->lidas() == 0) {
        const QLatin1StringView banco = bancoDaPrimeira(linha, confere_->leitor240());
        banco_ = QByteArray(banco.data(), banco.size());
    }
    parou_ = !confere_->linha(QLatin1StringView(banco_), linha);
}

void ConfereBytes::termina() { confere_->termina(); }

QString ConfereBytes::cobranca() const { return cobranca_ ? cobranca_->achado() : QString(); }

// The decoded lines, for a file of UTF-8 or lines in memory.
void confereLinhas(const Leitura& l, ArquivoConferido& achado)
{
    ConfereLinhas confere(l, achado);
    const QString& primeira = l.linhas.first();
    const QStringView banco = bancoDaPrimeira(QStringView(primeira), confere.leitor240());
    for (const QString& linha : l.linhas)
        if (!confere.linha(banco, QStringView(linha)))
            return;
    confere.termina();
}


} // namespace kt::layouts::retorno
