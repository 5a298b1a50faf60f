#include "layouts/retorno/leitor_retorno.h"
#include "layouts/retorno/leitor_retorno_partes.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/regioes_grandes.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>


namespace kt::layouts::retorno {

namespace {

struct AnoDaLeitura {
    AnoDaLeitura() : anterior(anoDaLeitura), datasAnteriores(datasDaLeitura)
    {
        anoDaLeitura = Relogio::atual().agora().date().year();
        datasDaLeitura = &datas;
    }
    ~AnoDaLeitura()
    {
        anoDaLeitura = anterior;
        datasDaLeitura = datasAnteriores;
    }
    AnoDaLeitura(const AnoDaLeitura&) = delete;
    AnoDaLeitura& operator=(const AnoDaLeitura&) = delete;
    int anterior;
    DatasDaLeitura* datasAnteriores;
    DatasDaLeitura datas;
};

QString mensagemComBanco(const Leitura& l, const QString& mensagem)
{
    if (!mensagem.contains(u"%1"))
        return mensagem;
    const Field* nome = l.ctx.qryBanco().FindField(QStringLiteral("NOME"));
    return mensagem.arg(nome ? nome->AsString() : QString());
}

bool contem(const std::vector<int>& itens, int item)
{
    return std::find(itens.begin(), itens.end(), item) != itens.end();
}

// Raised by the flags of a settling line with an invalid amount or date, or an amount
// out of bounds (`limite` then says which).
struct LinhaRecusada {
    QString limite;
};

// Raised for a detail line that repeats an earlier one of the file (`anterior`).
struct LinhaRepetida {
    int anterior = 0;
};

// A settling amount above this many times the title's value, or above kSemTitulo with no
// title, is a misread file rather than a payment.
constexpr double kVezesOValor = 1000;
constexpr double kSemTitulo = 100000000.00;

// Why the paid amount of a settling row cannot be posted; empty when it can.
QString foraDosLimites(Leitura& l)
{
    static const ColunaLida pago(QStringLiteral("VALOR_PAGO"));
    static const ColunaLida titulo(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    static const ColunaLida valor(QStringLiteral("VALOR_TITULO"));
    const Field* campoPago = l.CampoSeHouver(pago);
    if (!campoPago)
        return QString();
    const double quantia = campoPago->AsFloat();
    const Field* campoTitulo = l.CampoSeHouver(titulo);
    const Field* campoValor = l.CampoSeHouver(valor);
    const bool temTitulo = campoTitulo && campoTitulo->AsFloat() > 0;
    const double doTitulo = temTitulo && campoValor ? campoValor->AsFloat() : 0;
    const double limite = doTitulo > 0 ? doTitulo * kVezesOValor : kSemTitulo;
    if (!(quantia > limite))
        return QString();
    const QString texto = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantia, 'f', 2);
    return doTitulo > 0 ? QStringLiteral("valor pago %1 maior que mil vezes o valor do título").arg(texto)
                        : QStringLiteral("valor pago %1 maior que 100.000.000,00 sem título encontrado").arg(texto);
}

bool liquidaLinha(Leitura& l)
{
    if (l.leitor.liquida)
        return l.leitor.liquida(l);
    return l.ctx.BuscaInstrucaoBancoLiquida(l.Ocorrencia(), ResolveBanco(l, l.leitor.bancoLiquidacao)) > 0;
}

void cancelaLinha(DataSet& ds)
{
    try {
        if (ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit)
            ds.Cancel();
    } catch (...) {
    }
}

const ColunaLida& colunaRetInstrucao()
{
    static const ColunaLida c(QStringLiteral("EXECUTA_RET_INSTRUCAO"));
    return c;
}

const ColunaLida& colunaMovBancario()
{
    static const ColunaLida c(QStringLiteral("EXECUTA_MOV_BANCARIO"));
    return c;
}

void defineFlags(Leitura& l)
{
    const bool liquida = liquidaLinha(l);
    if (liquida && !l.recusados.empty())
        throw LinhaRecusada{};
    if (liquida) {
        QString limite = foraDosLimites(l);
        if (!limite.isEmpty())
            throw LinhaRecusada{std::move(limite)};
    }
    l.Campo(colunaRetInstrucao()).SetAsDecimal(1, false);
    if (liquida)
        l.Campo(colunaMovBancario()).SetAsDecimal(1, false);
}

// "VALOR_PAGO (posição 254, 13 caracteres)", or the position alone for a hook's field.
QString descreveCampo(const CampoRecusado& c)
{
    const QString lugar = QStringLiteral("posição %1, %2 caracteres").arg(c.posicao).arg(c.tamanho);
    const QString campo = c.coluna.isEmpty() ? QStringLiteral("campo da ") + lugar : c.coluna + QStringLiteral(" (") + lugar + u')';
    return c.registro.isEmpty() ? campo : c.registro + QStringLiteral(": ") + campo;
}

// A refused settling line: its row goes (a row that the line completes keeps what its
// first record stored, without the flags that would act on it) and an error row says why.
void recusaLinha(Leitura& l, const RegistroDetalhe& r, const LinhaRecusada& porque)
{
    cancelaLinha(l.retorno);
    if (!r.novaLinha && !l.retorno.IsEmpty()) {
        l.retorno.Edit();
        l.Define(colunaRetInstrucao(), QVariant(0));
        l.Define(colunaMovBancario(), QVariant(0));
        l.retorno.Post();
    }
    if (!porque.limite.isEmpty()) {
        AcrescentaErro(l, l.numeroLinha, QStringLiteral("Linha %1 recusada: %2.").arg(l.numeroLinha).arg(porque.limite));
        return;
    }
    QStringList campos;
    for (const CampoRecusado& c : l.recusados)
        campos << descreveCampo(c);
    AcrescentaErro(l, l.numeroLinha,
                   QStringLiteral("Linha %1 recusada: liquidação com valor ou data inválidos ou cortados em %2.")
                       .arg(l.numeroLinha)
                       .arg(campos.join(QStringLiteral(", "))));
}

// The bank named in the reader's file name message ("o Banco Bradesco", "a Factoring
// TrendBank"), for the header message.
QString bancoDoLeitor(const Leitura& l)
{
    static const QRegularExpression nome(QStringLiteral("padrão para (o|a|este) (.*?)\\s*\\.\\r"));
    const QRegularExpressionMatch m = nome.match(mensagemComBanco(l, l.leitor.mensagemNome));
    if (!m.hasMatch())
        return QStringLiteral("deste banco");
    const QString artigo = m.captured(1);
    if (artigo == u"este")
        return QStringLiteral("deste ") + m.captured(2);
    return u'd' + artigo + u' ' + m.captured(2);
}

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

// A collection return, not a statement or a payment file of the same layout: a CNAB 400
// header that names another service (10-11, 12-26), a CNAB 240 batch header of another
// service (10-11), or CNAB 240 detail records none of which is a title's (segments T, U).
// What the file is, or empty.
QString confereCobranca(const Leitura& l)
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
    int numero = 0;
    bool detalhes = false, titulos = false;
    for (const QString& linha : l.linhas) {
        ++numero;
        const QStringView tipo = CampoVista(linha, 8, 1);
        if (tipo == u"1") {
            const QStringView servico = CampoVista(linha, 10, 2);
            if (soDigitos(servico) && servico != u"01")
                return QStringLiteral("o lote da linha %1 é do serviço %2 (extrato ou pagamento), não de cobrança")
                    .arg(numero)
                    .arg(servico.toString());
        } else if (tipo == u"3" && linha.size() >= 14) {
            detalhes = true;
            titulos = titulos || linha[13] == u'T' || linha[13] == u'U';
        }
    }
    if (detalhes && !titulos)
        return QStringLiteral("nenhum registro de detalhe é de um título (segmentos T e U): não é um arquivo de cobrança");
    return QString();
}

// What the pass over the lines finds of the file as a whole, before any row is read.
struct ArquivoConferido {
    QString estrutura;                   // said in the file's refusal (see confereEstruturaDaLinha)
    QString umRetorno;                   // a line after the trailer: a message of its own
    QString fim;                         // no trailer, or one whose counts the file does not have
    // Detail lines that repeat an earlier one (the same record under another sequence
    // number, or the same T/U pair again): the line, and the one it repeats.
    std::unordered_map<int, int> repetidas;
};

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
        mistura(0xFFFF0000u + static_cast<quint64>(n));
    }
    std::pair<quint64, quint64> valor() const { return {a_ ^ (a_ >> 31), b_ ^ (b_ >> 29)}; }

    // Something that is not a record's content (a T without its U).
    void marca(quint64 u) { mistura(0xFFFFFF00u + u); }

private:
    static const char* bytesDe(QLatin1StringView v, qsizetype i) { return v.data() + i; }
    static const char* bytesDe(QStringView v, qsizetype i) { return reinterpret_cast<const char*>(v.utf16() + i); }
    static constexpr qsizetype tamanhoDaUnidade(QLatin1StringView) { return 1; }
    static constexpr qsizetype tamanhoDaUnidade(QStringView) { return 2; }

    // Eight bytes at a time, the last ones zero-filled.
    template <class Vista>
    void trecho(Vista linha, qsizetype de, qsizetype ate)
    {
        if (ate > de) {
            const char* p = bytesDe(linha, de);
            qsizetype n = (ate - de) * tamanhoDaUnidade(linha);
            for (; n >= 8; p += 8, n -= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                mistura(w);
            }
            if (n > 0) {
                quint64 w = 0;
                std::memcpy(&w, p, static_cast<size_t>(n));
                mistura(w);
            }
        }
        mistura(0xFFFFFFFFu);
    }
    void mistura(quint64 u)
    {
        a_ = (a_ ^ u) * 0x9E3779B97F4A7C15ull;
        b_ = (b_ + u) * 0xC2B2AE3D27D4EB4Full;
        b_ ^= b_ >> 27;
    }
    quint64 a_ = 0x243F6A8885A308D3ull;
    quint64 b_ = 0x13198A2E03707344ull;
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

template <class Vista>
Vista bancoDaPrimeira(Vista primeira, bool leitor240)
{
    return primeira.mid(leitor240 ? 0 : 76, 3);
}

// The same over the lines' bytes, as the file's first pass reads them: `linha` for each.
// What it found holds when the file turns out to be of the single-byte code page.
class ConfereBytes {
public:
    explicit ConfereBytes(const Leitura& l) : confere_(l, achado) {}

    void linha(QByteArrayView bruta)
    {
        if (parou_)
            return;
        const QLatin1StringView linha(bruta.data(), bruta.size());
        if (confere_.lidas() == 0) {
            const QLatin1StringView banco = bancoDaPrimeira(linha, confere_.leitor240());
            banco_ = QByteArray(banco.data(), banco.size());
        }
        parou_ = !confere_.linha(QLatin1StringView(banco_), linha);
    }
    void termina() { confere_.termina(); }

    ArquivoConferido achado;

private:
    ConfereLinhas confere_;
    QByteArray banco_;
    bool parou_ = false;
};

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

// Detail record types of the CNAB 400/444 layouts: a line of one that no record of the
// reader recognises is a title the reader would lose without a word.
bool detalheNaoLido(const Leitura& l)
{
    if (l.leitor.leiaute != LeiauteRetorno::Cnab400 || l.linha.isEmpty())
        return false;
    return l.linha[0] == u'1' || l.linha[0] == u'7';
}

// Why a detail line gave no row, for its error row.
QString motivoDaFalha(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return QStringLiteral("leitura da linha interrompida");
    if (const auto* erro = dynamic_cast<const Erro*>(&e))
        return erro->mensagem();
    return QString::fromUtf8(e.what());
}

// Every field of the line's record, before a step runs: the ones that fail are noted (a
// settling line with any is refused before its row is posted), and a cut title key or
// nosso número finds no title.
void confereCampos(Leitura& l, const std::vector<CampoLido>& campos)
{
    l.recusados.clear();
    l.chaveRecusada = false;
    l.contaNaLinha = false;
    const bool bytes = porBytes(l);
    const Unidades<Byte> linhaBytes = unidades(l.bytes);
    const Unidades<char16_t> linhaTexto = unidades(QStringView(l.linha));
    for (const CampoLido& c : campos) {
        if (bytes ? confereUnidades(linhaBytes, c) : confereUnidades(linhaTexto, c))
            continue;
        if (c.chave == Chave::Titulo || c.chave == Chave::NossoNumero)
            l.chaveRecusada = true;
        l.recusados.push_back({c.nome, c.inicio, c.largura, {}});
    }
}

void processaDetalhe(Leitura& l, const RegistroDetalhe& r, const std::vector<CampoLido>& campos)
{
    DataSet& ds = l.retorno;
    if (r.novaLinha) {
        ds.Append();
    } else {
        if (ds.IsEmpty())
            throw Erro(QStringLiteral("a linha completaria o registro de uma linha anterior, e não há nenhuma"));
        ds.Edit();
    }
    confereCampos(l, campos);
    for (const Passo& p : r.passos)
        p(l);
    if (r.defineFlags)
        defineFlags(l);
    if (ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit)
        ds.Post();
    if (r.aposPost)
        r.aposPost(l);
}

} // namespace

Leitura::Leitura(TContextoRetorno& contexto, const LeitorRetorno& l)
    : ctx(contexto), leitor(l), retorno(contexto.cdsRetorno())
{
}

int ResolveBanco(const Leitura& l, double codigo)
{
    if (codigo == kBancoDoRetorno)
        return static_cast<int>(l.ctx.codigo_banco());
    if (codigo == kBancoDaConsulta)
        return l.ctx.qryBanco().FieldByName(QStringLiteral("CODIGO_BANCO")).AsInteger();
    return static_cast<int>(codigo);
}

const BancosCabecalho& BancosDoCabecalho(FamiliaCabecalho familia)
{
    // Besides the reader's own code (the one of its file name check):
    static const BancosCabecalho propria;
    // Bradesco's layout: the Athena writer puts "000ATHENABANCO" in its header, so
    // Athena's returns come with 000; the funds and factoring readers on this layout
    // (Sul Invest, ValeCred, RedFactoring, TrendBank, Factoring Na, Credit Partners)
    // check their names as Bradesco's (237) and read Bradesco's own files.
    static const BancosCabecalho bradesco{{237, 0}};
    // Sofisa, Voiter and Prosper and the AutBank correspondent: the writers put the
    // titles' correspondent bank in the header (DESC_BANCO_CORRESPONDENTE, else the bank
    // itself), so the codes that may come back are those of the account's titles; any
    // other bank's file is refused.
    static const BancosCabecalho correspondente{{}, true};
    switch (familia) {
    case FamiliaCabecalho::Propria:
        return propria;
    case FamiliaCabecalho::Bradesco:
        return bradesco;
    case FamiliaCabecalho::Correspondente:
        return correspondente;
    }
    return propria;
}

void AcrescentaErro(Leitura& l, const QVariant& linha, const QString& mensagem)
{
    AcrescentaErro(l.ctx, linha, mensagem);
}

void AcrescentaErro(TContextoRetorno& ctx, const QVariant& linha, const QString& mensagem)
{
    DataSet& erros = ctx.cdsErros();
    erros.Append();
    try {
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO_ERRO"))
            .SetValue(ctx.ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ERRO")));
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO"))
            .SetValue(ctx.cdsLog().FieldByName(QStringLiteral("ID_LOG_RETORNO")).Value());
        erros.FieldByName(QStringLiteral("LINHA")).SetValue(linha);
        erros.FieldByName(QStringLiteral("MENSAGEM")).SetValue(mensagem);
        erros.Post();
    } catch (...) {
        if (erros.State() == DataSetState::Insert)
            erros.Cancel();
        throw;
    }
}

int TamanhoDoRegistro(const LeitorRetorno& leitor)
{
    if (leitor.leiaute == LeiauteRetorno::Cnab240)
        return 240;
    return contem(leitor.itensLidos, CodigoDoFormato(FormatoRemessa::Cnab444)) ? 444 : 400;
}

void VerificaTabela(const std::vector<CampoLido>& campos, int tamanho)
{
    // The same field read by two steps counts once; a field declared inside another is
    // checked against that one (itself a field of its own or inside a third), not against
    // its neighbours.
    std::vector<CampoLido> proprios;
    for (const CampoLido& c : campos) {
        if (c.dentroDe > 0)
            continue;
        const bool repetido = std::any_of(proprios.begin(), proprios.end(), [&c](const CampoLido& o) {
            return o.inicio == c.inicio && o.largura == c.largura;
        });
        if (!repetido)
            proprios.push_back(c);
    }
    OrdenaEVerifica(tamanho, Cobertura::Parcial, proprios);
    for (const CampoLido& c : campos) {
        if (c.dentroDe <= 0)
            continue;
        const bool dentro = std::any_of(campos.begin(), campos.end(), [&c](const CampoLido& o) {
            return &o != &c && o.inicio == c.dentroDe && o.inicio <= c.inicio && c.Fim() <= o.Fim()
                   && !(o.inicio == c.inicio && o.largura == c.largura && o.dentroDe > 0);
        });
        if (c.largura <= 0 || !dentro)
            throw Erro(QStringLiteral("Registro: o campo %1 não está dentro do campo que começa na posição %2")
                           .arg(c.Descricao())
                           .arg(c.dentroDe));
    }
}

std::vector<CampoLido> TabelaDoRegistro(const RegistroDetalhe& registro, int tamanho)
{
    std::vector<CampoLido> campos = registro.outrosCampos;
    for (const Passo& p : registro.passos)
        campos.insert(campos.end(), p.Campos().begin(), p.Campos().end());
    VerificaTabela(campos, tamanho);
    return campos;
}

namespace {

using TabelasLidas = std::vector<std::vector<CampoLido>>;

// Of each record's table, the fields a line can fail (numbers, dates, amounts and keys), in
// the table's order: a text field always holds what it should. A reader whose fields do not
// fit its layout raises here, before it reads anything.
TabelasLidas camposQuePodemFalhar(const LeitorRetorno& leitor)
{
    TabelasLidas tabelas;
    tabelas.reserve(leitor.registros.size());
    for (const RegistroDetalhe& r : leitor.registros) {
        std::vector<CampoLido> campos = TabelaDoRegistro(r, TamanhoDoRegistro(leitor));
        std::erase_if(campos, [](const CampoLido& c) {
            return c.inicio < 1 || c.largura <= 0 || (c.chave == Chave::Nenhuma && !c.Numerico());
        });
        tabelas.push_back(std::move(campos));
    }
    return tabelas;
}

// The file's structure, before any row is made: its header, that it is a collection return,
// and its lines (checked on the pass that counted them when the file is one byte a
// character). A file that fails is refused whole, saying why.
ArquivoConferido confereArquivo(Leitura& l, ConfereBytes& estruturaDosBytes)
{
    QString achado = confereCabecalho(l);
    if (achado.isEmpty())
        achado = confereCobranca(l);
    ArquivoConferido arquivo;
    if (achado.isEmpty()) {
        if (l.linhas.UmByteACaractere()) {
            estruturaDosBytes.termina();
            arquivo = std::move(estruturaDosBytes.achado);
        } else {
            confereLinhas(l, arquivo);
        }
        achado = arquivo.estrutura;
    }
    if (!achado.isEmpty()) {
        l.ctx.ExibeMensagem(QStringLiteral("O arquivo %1 não é um retorno %2: %3. Nada foi importado.")
                                .arg(QFileInfo(l.ctx.ArquivoImportado()).fileName(), bancoDoLeitor(l), achado),
                            TtipoMensagem::alerta);
        Abort();
    }
    for (const QString& recusa : {arquivo.umRetorno, arquivo.fim})
        if (!recusa.isEmpty()) {
            l.ctx.ExibeMensagem(recusa, TtipoMensagem::alerta);
            Abort();
        }
    return arquivo;
}

// The lines refused while the file is read, by number, for the messages at its end.
struct LinhasRecusadas {
    QStringList recusadas;   // a settlement's amount or date
    QStringList repetidas;   // a record read once already
};

// A record read again: the first reading stands, the second is refused and said.
void recusaRepetida(Leitura& l, int anterior, LinhasRecusadas& recusadas)
{
    cancelaLinha(l.retorno);
    const QString motivo = QStringLiteral("repete a linha %1 (o mesmo registro outra vez no arquivo)").arg(anterior);
    bool comErro = false;
    try {
        AcrescentaErro(l, l.numeroLinha, QStringLiteral("Linha %1 recusada: %2; foi lida uma vez só.").arg(l.numeroLinha).arg(motivo));
        comErro = true;
    } catch (...) {
    }
    recusadas.repetidas << QString::number(l.numeroLinha);
    l.ctx.NotaLinhaNaoLida({l.numeroLinha, motivo, comErro});
}

// A settlement whose amount or date is invalid, cut or out of bounds: its row stays as an
// error row where it can, and the title is not settled.
void recusaLiquidacao(Leitura& l, const RegistroDetalhe& registro, const LinhaRecusada& porque, LinhasRecusadas& recusadas)
{
    bool comErro = false;
    try {
        recusaLinha(l, registro, porque);
        comErro = true;
    } catch (...) {
        cancelaLinha(l.retorno);
    }
    recusadas.recusadas << QString::number(l.numeroLinha);
    l.ctx.NotaLinhaNaoLida(
        {l.numeroLinha, porque.limite.isEmpty() ? QStringLiteral("liquidação com valor ou data inválidos ou cortados") : porque.limite,
         comErro});
}

// One line (the current one of l, as the file gives it in linha) into its row, by the
// record it is; a detail record the reader does not read is listed. A bad line loses only
// its own row and the import says which and why; a refused file stops the reading.
void leLinha(Leitura& l, const QString& linha, const TabelasLidas& tabelas, const ArquivoConferido& arquivo,
             LinhasRecusadas& recusadas)
{
    const LeitorRetorno& leitor = l.leitor;
    const RegistroDetalhe* registro = nullptr;
    try {
        if (leitor.antesDaLinha)
            leitor.antesDaLinha(l);
        if (leitor.cabecalhoPosicao > 0 && linha.size() >= 2 && linha[0] == u'0' && linha[1] == u'2')
            l.dataCabecalho = l.Texto(leitor.cabecalhoPosicao, leitor.cabecalhoTamanho);
        for (size_t i = 0; i < leitor.registros.size(); ++i) {
            const RegistroDetalhe& r = leitor.registros[i];
            if (r.reconhece(linha)) {
                registro = &r;
                if (const auto repetida = arquivo.repetidas.find(l.numeroLinha); repetida != arquivo.repetidas.end())
                    throw LinhaRepetida{repetida->second};
                processaDetalhe(l, r, tabelas[i]);
                break;
            }
        }
        if (!registro && detalheNaoLido(l))
            l.ctx.NotaLinhaNaoLida(
                {l.numeroLinha, QStringLiteral("registro de detalhe do tipo \"%1\", que este leitor não lê").arg(l.linha[0]), false});
    } catch (const ArquivoRecusado& recusa) {
        cancelaLinha(l.retorno);
        l.ctx.ExibeMensagem(recusa.mensagem, TtipoMensagem::alerta);
        Abort();
    } catch (const LinhaRepetida& repetida) {
        recusaRepetida(l, repetida.anterior, recusadas);
    } catch (const LinhaRecusada& porque) {
        recusaLiquidacao(l, *registro, porque, recusadas);
    } catch (const std::exception& e) {
        cancelaLinha(l.retorno);
        if (registro)
            l.ctx.NotaLinhaNaoLida({l.numeroLinha, motivoDaFalha(e), false});
    } catch (...) {
        cancelaLinha(l.retorno);
        if (registro)
            l.ctx.NotaLinhaNaoLida({l.numeroLinha, QStringLiteral("erro desconhecido"), false});
    }
}

constexpr int kLinhasDaAmostra = 4 * static_cast<int>(ColunasTipadas::kPorBloco);

// After the first lines, the memory their rows took tells what the rest will take: the
// regions for it are faulted in by a thread of their own while the lines are read.
void antecipaRegioes(const Leitura& l, size_t emRegioesAntes)
{
    if (l.linhas.size() <= 4 * kLinhasDaAmostra)
        return;
    const size_t agora = BytesEmRegioes();
    if (agora > emRegioesAntes) {
        const double porLinha = static_cast<double>(agora - emRegioesAntes) / kLinhasDaAmostra;
        AntecipaRegioes(static_cast<size_t>(0.8 * porLinha * static_cast<double>(l.linhas.size() - kLinhasDaAmostra)));
    }
}

// Every line of the file in order, the progress told line by line.
void leLinhas(Leitura& l, const TabelasLidas& tabelas, const ArquivoConferido& arquivo, LinhasRecusadas& recusadas)
{
    // The first rows' room made at once (a row a line, up to a block of the store), rather
    // than doubled as they come; past it the store grows a block at a time, copying nothing.
    l.retorno.ReserveRows(static_cast<size_t>(l.retorno.RecordCount())
                          + std::min<size_t>(static_cast<size_t>(l.linhas.size()), ColunasTipadas::kPorBloco));
    const size_t emRegioesAntes = BytesEmRegioes();
    int indice = 0;
    for (auto cursor = l.linhas.begin(); cursor != l.linhas.end(); ++cursor) {
        const QString& linha = *cursor;
        if (indice == kLinhasDaAmostra)
            antecipaRegioes(l, emRegioesAntes);
        l.ctx.ProgressaoAvanca();
        l.ctx.LinhaEmLeitura(indice++);
        l.linha = linha;
        l.bytes = cursor.bytes();
        ++l.numeroLinha;
        leLinha(l, linha, tabelas, arquivo, recusadas);
        // The next line is decoded into the room of this one, which nothing shares then.
        l.linha = QString();
        l.bytes = QByteArrayView();
    }
}

void avisaRecusadas(TContextoRetorno& ctx, const LinhasRecusadas& recusadas)
{
    if (!recusadas.repetidas.isEmpty()) {
        ctx.ExibeMensagem(QStringLiteral("%1 linha(s) recusada(s) por repetirem outra linha do arquivo (linhas %2): cada registro "
                                         "foi lido uma vez só.")
                              .arg(recusadas.repetidas.size())
                              .arg(recusadas.repetidas.join(QStringLiteral(", "))),
                          TtipoMensagem::alerta);
    }
    if (!recusadas.recusadas.isEmpty()) {
        ctx.ExibeMensagem(
            QStringLiteral("%1 linha(s) de liquidação recusada(s) por valor ou data inválidos, cortados ou fora dos limites (linhas %2): "
                           "esses títulos não foram baixados.")
                .arg(recusadas.recusadas.size())
                .arg(recusadas.recusadas.join(QStringLiteral(", "))),
            TtipoMensagem::alerta);
    }
}

} // namespace

void LeRetorno(TContextoRetorno& ctx, const LeitorRetorno& leitor)
{
    // The records' tables first: a reader whose fields do not fit its layout reads nothing.
    const TabelasLidas tabelas = camposQuePodemFalhar(leitor);

    Leitura l(ctx, leitor);
    ctx.LimpaLinhasNaoLidas();
    const AnoDaLeitura ano;
    ctx.LeituraEmCurso(true);
    const auto fimDaLeitura = qScopeGuard([&ctx] { ctx.LeituraEmCurso(false); });

    if (!ctx.NomeArquivoPadraoBanco(ResolveBanco(l, leitor.bancoArquivo), ctx.ArquivoImportado())) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemNome), TtipoMensagem::alerta);
        Abort();
    }

    // The structure's checks ride on the pass that counts the lines.
    ConfereBytes estruturaDosBytes(l);
    l.linhas = LinhasRetorno(ctx.ArquivoImportado(), 1 << 16, [&estruturaDosBytes](QByteArrayView b) { estruturaDosBytes.linha(b); });
    ctx.ProgressaoInicia(static_cast<int>(l.linhas.size()));

    const int item = CodigoDoFormato(ctx.Formato());
    if (contem(leitor.itensComMensagem, item)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemLayout), TtipoMensagem::alerta);
        return;
    }
    if (!contem(leitor.itensLidos, item))
        return;
    const ArquivoConferido arquivo = confereArquivo(l, estruturaDosBytes);
    if (leitor.antesDoLaco && !leitor.antesDoLaco(l))
        return;

    LinhasRecusadas recusadas;
    leLinhas(l, tabelas, arquivo, recusadas);
    if (leitor.aoTerminar) {
        try {
            leitor.aoTerminar(l);
        } catch (...) {
            cancelaLinha(l.retorno);
        }
    }
    avisaRecusadas(ctx, recusadas);
}

} // namespace kt::layouts::retorno
