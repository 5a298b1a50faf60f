#include "layouts/retorno/leitor_retorno.h"
#include "layouts/retorno/leitor_retorno_partes.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/servicos.h"
#include "core/texto_banco.h"
#include "core/erros_sistema.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>


namespace kt::layouts::retorno {

namespace {

QVariant dataDaVista(QStringView texto);

} // namespace

QString CampoTexto(const QString& linha, int posicao, int tamanho)
{
    if (posicao < 1 || tamanho <= 0 || posicao > linha.size())
        return QString();
    return semControles(QStringView(linha).mid(posicao - 1, tamanho));
}


double TextoNumero(const QString& texto)
{
    return numeroDaVista(texto);
}

bool CampoConfere(QStringView linha, const CampoLido& campo) { return confereUnidades(unidades(linha), campo); }

bool CampoValido(const QString& linha, int posicao, int tamanho, TipoCampo tipo)
{
    if (posicao >= 1 && linha.size() < posicao)
        return true;                     // wholly past a right-trimmed line's end: blank
    CampoLido campo(posicao, tamanho, tipo == TipoCampo::Numero ? Natureza::Numero : Natureza::Data, QString());
    return CampoConfere(linha, campo.Forma(tipo));
}

double CampoNumero(const QString& linha, int posicao, int tamanho)
{
    return numeroDaVista(campoVista(linha, posicao, tamanho));
}

double CampoValor(const QString& linha, int posicao, int tamanho)
{
    return CampoNumero(linha, posicao, tamanho) / 100.0;
}

QVariant TextoData(const QString& texto)
{
    return dataDaVista(texto);
}

namespace {

QVariant dataDaVista(QStringView texto) { return dataDoDia(diaDaVista(texto)); }

} // namespace

QVariant CampoData(const QString& linha, int posicao, int tamanho)
{
    return dataDaVista(campoVista(linha, posicao, tamanho));
}

namespace {

QDate diaAAAAMMDD(QStringView texto)
{
    const QStringView t = SemControlesNasPontas(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return QDate();
    return diaValido(quatroDigitos(t, 0), doisDigitos(t, 4), doisDigitos(t, 6));
}

QDate diaDDMMAAAA(QStringView texto)
{
    const QStringView t = SemControlesNasPontas(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return QDate();
    return diaValido(quatroDigitos(t, 4), doisDigitos(t, 2), doisDigitos(t, 0));
}

QVariant dataAAAAMMDD(QStringView texto) { return dataDoDia(diaAAAAMMDD(texto)); }

QVariant dataDDMMAAAA(QStringView texto) { return dataDoDia(diaDDMMAAAA(texto)); }

} // namespace

QVariant TextoDataAAAAMMDD(const QString& texto) { return dataAAAAMMDD(texto); }

QVariant TextoDataDDMMAAAA(const QString& texto) { return dataDDMMAAAA(texto); }

QStringView CampoVista(const QString& linha, int posicao, int tamanho) { return campoVista(linha, posicao, tamanho); }

QString TextoCurtoNumero(double numero)
{
    return QString::number(numero, 'g', 15);
}

QStringList LinhasDoArquivo(const QString& conteudo)
{
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype n = conteudo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = conteudo[i];
        if (c != u'\r' && c != u'\n')
            continue;
        linhas << conteudo.mid(inicio, i - inicio);
        if (c == u'\r' && i + 1 < n && conteudo[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n)
        linhas << conteudo.mid(inicio);
    return linhas;
}

QString DecodificaRetorno(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    const bool soAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (!soAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texto = utf8.decode(bytes);
        if (!utf8.hasError())
            return texto;
    }
    return DecodificaAnsi(bytes);
}

// ---------------------------------------------------------------- LinhasRetorno

namespace {

enum class Codificacao { Ansi, Utf8 };

bool soAscii(QByteArrayView b)
{
    // The high bits of the whole line gathered, then looked at once.
    const char* p = b.data();
    const char* f = p + b.size();
    quint64 altos = 0;
    for (; f - p >= 32; p += 32) {
        quint64 w[4];
        std::memcpy(w, p, 32);
        altos |= w[0] | w[1] | w[2] | w[3];
    }
    for (; f - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        altos |= w;
    }
    unsigned char resto = 0;
    for (; p < f; ++p)
        resto |= static_cast<unsigned char>(*p);
    return !(altos & 0x8080808080808080ull) && !(resto & 0x80);
}

// Strict UTF-8 (a sequence cut by the end is an error too), as DecodificaRetorno checks it.
bool utf8Valido(QByteArrayView b, std::vector<QChar>& rascunho)
{
    rascunho.resize(static_cast<size_t>(b.size()) + 1);
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    d.appendToBuffer(rascunho.data(), b);
    return !d.hasError();
}

// A digest of the bytes one pass reads, so that a later pass can say it read the same file:
// four lanes of sixteen bytes, so that the multiplications of a block do not wait on each
// other, each lane taking two words a step.
class ResumoDosBytes {
public:
    void acrescenta(const char* p, qsizetype n)
    {
        total_ += static_cast<quint64>(n);
        if (nResto_ > 0) {
            const qsizetype k = std::min<qsizetype>(n, kBloco - nResto_);
            std::memcpy(resto_ + nResto_, p, static_cast<size_t>(k));
            nResto_ += static_cast<int>(k);
            p += k;
            n -= k;
            if (nResto_ < kBloco)
                return;
            mistura(reinterpret_cast<const char*>(resto_));
            nResto_ = 0;
        }
        for (; n >= kBloco; p += kBloco, n -= kBloco)
            mistura(p);
        std::memcpy(resto_, p, static_cast<size_t>(n));
        nResto_ = static_cast<int>(n);
    }
    quint64 valor() const
    {
        ResumoDosBytes r = *this;
        unsigned char ultimo[kBloco] = {};
        std::memcpy(ultimo, resto_, static_cast<size_t>(nResto_));
        r.mistura(reinterpret_cast<const char*>(ultimo));
        quint64 h = total_ * kPrimo;
        for (const quint64 v : r.v_) {
            h ^= v;
            h = (h << 27 | h >> 37) * kPrimo;
        }
        return h ^ (h >> 31);
    }

private:
    static constexpr quint64 kPrimo = 0x9E3779B97F4A7C15ull;
    static constexpr int kBloco = 64;
    // Each step is one to one in either word and in the lane: two blocks that differ in
    // one word never leave a lane as each other.
    void mistura(const char* p)
    {
        for (int i = 0; i < 4; ++i) {
            quint64 w[2];
            std::memcpy(w, p + 16 * i, 16);
            v_[i] = ((v_[i] ^ w[0]) * kPrimo) ^ w[1];
            v_[i] ^= v_[i] >> 29;
        }
    }
    quint64 v_[4] = {1, 2, 3, 4};
    quint64 total_ = 0;
    unsigned char resto_[kBloco] = {};
    int nResto_ = 0;
};

// A later pass found other bytes than the first one read.
[[noreturn]] void arquivoMudou(const QString& caminho)
{
    throw Erro(QStringLiteral("O arquivo \"%1\" mudou enquanto era lido (outro programa o gravava ou o trocou): nada foi "
                              "importado. Importe-o de novo quando estiver completo.")
                   .arg(caminho));
}

} // namespace

// The file, opened once for all the passes over it. The first pass reads it to its end;
// every later one reads the bytes the first one read, from the same descriptor, and says
// so when they are not the same (the file changed while it was read: a copy still being
// written, another file put in its place).
struct LinhasRetorno::Arquivo {
    QString caminho;
    int fd = -1;
    qsizetype inicio = 0;                // past the byte order mark
    qsizetype bloco = 1 << 16;
    Codificacao codificacao = Codificacao::Ansi;
    qint64 tamanho = -1;                 // the bytes the first pass read; -1 while it reads
    quint64 resumo = 0;                  // their digest

    Arquivo() = default;
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;
    ~Arquivo()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Reads the lines in turn: from the file (its bytes split at CR LF, LF or a lone CR, as
// LinhasDoArquivo splits the text) or from the lines in memory. A line longer than
// kMaiorLinha stops the reading: no bank's record is anywhere near it, and a file without
// line ends (a device, a file of zeros) would otherwise be held whole as one line.
class LinhasRetorno::Cursor {
public:
    explicit Cursor(const QStringList& memoria) : memoria_(&memoria) {}
    explicit Cursor(std::shared_ptr<const Arquivo> arquivo) : arquivo_(std::move(arquivo))
    {
        bloco_ = arquivo_->bloco;
        limite_ = arquivo_->tamanho;
        if (arquivo_->inicio > 0) {
            while (buffer_.size() - pos_ < arquivo_->inicio && !fim_)
                le();
            pos_ = std::min<qsizetype>(arquivo_->inicio, buffer_.size());
        }
    }

    // The next line into atual; false at the end.
    bool avanca()
    {
        if (memoria_) {
            if (++indice_ >= memoria_->size())
                return false;
            atual = memoria_->at(indice_);
            return true;
        }
        QByteArrayView bruta;
        if (!proximaBruta(bruta))
            return false;
        if (arquivo_->codificacao == Codificacao::Utf8) {
            atual = utf8_.decode(bruta);
        } else {
            DecodificaAnsi(bruta, atual);
            bytes = bruta;
        }
        return true;
    }

    // The next line's bytes (valid until the next call); false at the end. Every byte is
    // looked at once: the search for a line end goes on from where the last block left it.
    bool proximaBruta(QByteArrayView& linha)
    {
        for (;;) {
            const char* base = buffer_.constData();
            const qsizetype n = buffer_.size();
            const char* inicio = base + pos_;
            const char* busca = inicio + varrido_;
            const qsizetype resto = n - pos_ - varrido_;
            const char* lf = resto > 0 ? static_cast<const char*>(std::memchr(busca, '\n', static_cast<size_t>(resto))) : nullptr;
            const qsizetype ate = lf ? lf - busca : resto;
            const char* cr = ate > 0 ? static_cast<const char*>(std::memchr(busca, '\r', static_cast<size_t>(ate))) : nullptr;
            const char* fimDaLinha = cr ? cr : lf;
            if (fimDaLinha && fimDaLinha - inicio > kMaiorLinha)
                linhaLonga();
            if (cr && (cr + 1 < base + n || fim_)) {
                // CR LF or a lone CR (a CR that ends the block waits for the next byte).
                linha = QByteArrayView(inicio, cr - inicio);
                pos_ = (cr - base) + (cr + 1 < base + n && cr[1] == '\n' ? 2 : 1);
                varrido_ = 0;
                return true;
            }
            if (lf && !cr) {
                linha = QByteArrayView(inicio, lf - inicio);
                pos_ = (lf - base) + 1;
                varrido_ = 0;
                return true;
            }
            // No line end yet: what was looked at is not looked at again (a lone CR at
            // the block's end is, once the next byte is there).
            varrido_ = cr ? cr - inicio : n - pos_;
            if (n - pos_ > kMaiorLinha)
                linhaLonga();
            if (fim_) {
                if (n - pos_ <= 0)
                    return false;
                linha = QByteArrayView(inicio, n - pos_);
                pos_ = n;
                varrido_ = 0;
                return true;
            }
            le();
        }
    }

    // Skips a UTF-8 byte order mark at the start; true when there was one.
    bool pulaMarca()
    {
        static const QByteArrayView marca("\xEF\xBB\xBF");
        while (buffer_.size() - pos_ < marca.size() && !fim_)
            le();
        if (!QByteArrayView(buffer_).sliced(pos_).startsWith(marca))
            return false;
        pos_ += marca.size();
        return true;
    }

    // The bytes read, and their digest (the first pass's, for the later ones).
    qint64 lidos() const { return offset_; }
    quint64 resumo() const { return resumo_.valor(); }

    QString atual;
    QByteArrayView bytes;                // the line's bytes in a single-byte file

private:
    // Keeps what is left of the block and appends the next one. The rest moves to the
    // front of the same room, which is reused block after block.
    void le()
    {
        const qsizetype antes = buffer_.size() - pos_;
        if (pos_ > 0) {
            char* d = buffer_.data();
            if (antes > 0)
                std::memmove(d, d + pos_, static_cast<size_t>(antes));
            buffer_.truncate(antes);
            pos_ = 0;
        }
        qint64 quer = bloco_;
        if (limite_ >= 0)
            quer = std::min<qint64>(quer, limite_ - offset_);
        if (quer <= 0) {
            termina();
            return;
        }
        buffer_.resize(antes + static_cast<qsizetype>(quer));
        ssize_t lidos;
        do {
            lidos = ::pread(arquivo_->fd, buffer_.data() + antes, static_cast<size_t>(quer), static_cast<off_t>(offset_));
        } while (lidos < 0 && errno == EINTR);
        if (lidos < 0)
            erroDeLeitura(errno);
        buffer_.resize(antes + static_cast<qsizetype>(lidos));
        resumo_.acrescenta(buffer_.constData() + antes, lidos);
        offset_ += lidos;
        if (lidos == 0)
            termina();
    }

    // The end of the bytes to read: for a later pass, the first pass's, the same ones, and
    // no more of them in the file.
    void termina()
    {
        fim_ = true;
        struct stat st {};
        if (limite_ >= 0 && (offset_ != limite_ || resumo_.valor() != arquivo_->resumo || ::fstat(arquivo_->fd, &st) != 0 ||
                             st.st_size != limite_))
            arquivoMudou(arquivo_->caminho);
    }

    [[noreturn]] void linhaLonga()
    {
        throw Erro(QStringLiteral("O arquivo \"%1\" não é um arquivo de retorno: tem uma linha de mais de %2 caracteres, sem "
                                  "fim de linha. Nada foi importado.")
                       .arg(arquivo_->caminho)
                       .arg(kMaiorLinha));
    }

    [[noreturn]] void erroDeLeitura(int erro)
    {
        throw Erro(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(arquivo_->caminho, kt::TextoDoErroDoSistema(erro)));
    }

    static constexpr qsizetype kMaiorLinha = 1 << 15;

    const QStringList* memoria_ = nullptr;
    qsizetype indice_ = -1;
    std::shared_ptr<const Arquivo> arquivo_;
    qsizetype bloco_ = 1 << 16;
    qint64 limite_ = -1;                 // the bytes to read, -1 for all there are
    qint64 offset_ = 0;                  // the bytes read so far
    ResumoDosBytes resumo_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    qsizetype varrido_ = 0;              // bytes after pos_ already searched for a line end
    bool fim_ = false;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

LinhasRetorno::LinhasRetorno(const QString& caminho, qsizetype bloco, const std::function<void(QByteArrayView linha)>& cadaLinha)
{
    static const QByteArrayView bom("\xEF\xBB\xBF");
    auto arquivo = std::make_shared<Arquivo>();
    arquivo->caminho = caminho;
    arquivo->bloco = std::max<qsizetype>(bloco, 1);
    arquivo->fd = AbreArquivoComum(caminho);

    Cursor c(arquivo);
    QByteArrayView bruta;
    QByteArray primeira;
    bool ascii = true, utf8 = true;
    const bool comMarca = c.pulaMarca();
    std::vector<QChar> rascunho;
    while (c.proximaBruta(bruta)) {
        if (total_ == 0) {
            primeira = bruta.toByteArray();
            // A second mark right after the first: the whole text is decoded at once.
            if (comMarca && bruta.startsWith(bom))
                utf8 = false;
        }
        ++total_;
        if (cadaLinha)
            cadaLinha(bruta);
        if (utf8 && !soAscii(bruta)) {
            ascii = false;
            utf8 = utf8Valido(bruta, rascunho);
        }
    }
    arquivo->tamanho = c.lidos();
    arquivo->resumo = c.resumo();
    if (comMarca && !utf8) {
        // Marked UTF-8 that is not valid: decoded whole, as DecodificaRetorno does, from the
        // bytes the pass read.
        QByteArray todos(static_cast<qsizetype>(arquivo->tamanho), Qt::Uninitialized);
        qint64 lidos = 0;
        while (lidos < arquivo->tamanho) {
            const ssize_t n = ::pread(arquivo->fd, todos.data() + lidos, static_cast<size_t>(arquivo->tamanho - lidos),
                                      static_cast<off_t>(lidos));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                throw Erro(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(caminho, kt::TextoDoErroDoSistema(n < 0 ? errno : EIO)));
            lidos += n;
        }
        ResumoDosBytes resumo;
        resumo.acrescenta(todos.constData(), todos.size());
        if (resumo.valor() != arquivo->resumo)
            arquivoMudou(caminho);
        *this = LinhasRetorno(LinhasDoArquivo(DecodificaRetorno(todos)));
        return;
    }
    arquivo->inicio = comMarca ? bom.size() : 0;
    arquivo->codificacao = comMarca || (!ascii && utf8) ? Codificacao::Utf8 : Codificacao::Ansi;
    if (total_ > 0) {
        if (arquivo->codificacao == Codificacao::Utf8)
            primeira_ = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
                            .decode(primeira);
        else
            DecodificaAnsi(primeira, primeira_);
    }
    arquivo_ = std::move(arquivo);
}

LinhasRetorno::LinhasRetorno(QStringList linhas) : memoria_(std::move(linhas))
{
    total_ = memoria_.size();
    if (total_ > 0)
        primeira_ = memoria_.first();
}

LinhasRetorno::const_iterator LinhasRetorno::begin() const
{
    const_iterator it;
    if (total_ == 0)
        return it;
    it.cursor_ = arquivo_ ? std::make_shared<Cursor>(arquivo_) : std::make_shared<Cursor>(memoria_);
    if (!it.cursor_->avanca())
        it.cursor_.reset();
    return it;
}

bool LinhasRetorno::UmByteACaractere() const
{
    return arquivo_ && arquivo_->codificacao == Codificacao::Ansi;
}

const QString& LinhasRetorno::const_iterator::operator*() const { return cursor_->atual; }

QByteArrayView LinhasRetorno::const_iterator::bytes() const { return cursor_->bytes; }

LinhasRetorno::const_iterator& LinhasRetorno::const_iterator::operator++()
{
    if (cursor_ && !cursor_->avanca())
        cursor_.reset();
    return *this;
}

bool LinhasRetorno::const_iterator::operator==(const const_iterator& outro) const
{
    return cursor_ == outro.cursor_;
}

namespace {

// The settlement's own values: a line that settles has a paid amount and the day it was paid.
bool semBranco(const QString& coluna)
{
    return coluna == u"VALOR_PAGO" || coluna == u"DATA_MOVIMENTO";
}

} // namespace

CampoLido CampoTextoDe(int posicao, int tamanho, const QString& coluna)
{
    CampoLido c(posicao, tamanho, Natureza::Texto, coluna);
    if (coluna == u"NOSSO_NUMERO")
        c.DeChave(Chave::NossoNumero);
    return c;
}

CampoLido CampoNumeroDe(int posicao, int tamanho, const QString& coluna)
{
    return CampoLido(posicao, tamanho, Natureza::Numero, coluna);
}

CampoLido CampoQuantiaDe(int posicao, int tamanho, const QString& coluna)
{
    CampoLido c(posicao, tamanho, Natureza::Valor, coluna);
    if (semBranco(coluna))
        c.SemBranco();
    return c;
}

CampoLido CampoDataDe(int posicao, int tamanho, const QString& coluna, TipoCampo forma)
{
    CampoLido c(posicao, tamanho, Natureza::Data, coluna);
    c.Forma(forma);
    if (semBranco(coluna))
        c.SemBranco();
    return c;
}

bool Leitura::Confere(int posicao, int tamanho, TipoCampo tipo, const QString& coluna)
{
    const CampoLido campo = tipo == TipoCampo::Numero ? CampoNumeroDe(posicao, tamanho, coluna)
                                                      : CampoDataDe(posicao, tamanho, coluna, tipo);
    if (CampoConfere(linha, campo))
        return true;
    recusados.push_back({coluna, posicao, tamanho, {}});
    return false;
}

double Leitura::Quantia(int posicao, int tamanho, const QString& coluna)
{
    if (!CampoConfere(linha, CampoQuantiaDe(posicao, tamanho, coluna)))
        recusados.push_back({coluna, posicao, tamanho, {}});
    return numeroDaVista(campoVista(linha, posicao, tamanho)) / 100.0;
}

QVariant Leitura::Data(int posicao, int tamanho, const QString& coluna)
{
    Confere(posicao, tamanho, TipoCampo::DataDDMMAA, coluna);
    return CampoData(linha, posicao, tamanho);
}

QVariant Leitura::DataDDMMAAAA(int posicao, const QString& coluna)
{
    Confere(posicao, 8, TipoCampo::DataDDMMAAAA, coluna);
    return dataDDMMAAAA(campoVista(linha, posicao, 8));
}

QVariant Leitura::DataAAAAMMDD(int posicao, const QString& coluna)
{
    Confere(posicao, 8, TipoCampo::DataAAAAMMDD, coluna);
    return dataAAAAMMDD(campoVista(linha, posicao, 8));
}

double Leitura::Numero(const CampoLido& campo) const
{
    const double n = numeroDaVista(campoVista(linha, campo.inicio, campo.largura));
    return campo.natureza == Natureza::Valor ? n / 100.0 : n;
}

void Leitura::DefineTexto(const ColunaLida& coluna, const CampoLido& campo)
{
    // The bytes of the single-byte code page are Latin-1 but for 0x80-0x9F: a field
    // without those goes to the row as it is, without its UTF-16 form.
    if (!bytes.isNull() && campo.inicio >= 1 && campo.largura > 0 && campo.inicio <= bytes.size() && bytes.size() == linha.size()) {
        const char* p = bytes.data() + (campo.inicio - 1);
        qsizetype i = 0, f = std::min<qsizetype>(campo.largura, bytes.size() - (campo.inicio - 1));
        while (i < f && static_cast<uchar>(p[i]) <= 32)
            ++i;
        while (f > i && static_cast<uchar>(p[f - 1]) <= 32)
            --f;
        if (!temAlto1252(reinterpret_cast<const Byte*>(p + i), f - i)) {
            Campo(coluna).SetAsLatin1(QLatin1StringView(p + i, f - i));
            return;
        }
    }
    DefineTexto(coluna, campoVista(linha, campo.inicio, campo.largura));
}

void Leitura::DefineNumero(const ColunaLida& coluna, const CampoLido& campo)
{
    qint64 n = 0;
    const bool inteiro = porBytes(*this)
                             ? inteiroDasUnidades(campoUnidades(unidades(bytes), campo.inicio, campo.largura),
                                                  reinterpret_cast<const Byte*>(bytes.data()), n)
                             : inteiroDaVista(campoVista(linha, campo.inicio, campo.largura), n);
    if (inteiro)
        Campo(coluna).SetAsDecimal(n, campo.natureza == Natureza::Valor);
    else
        DefineNumero(coluna, Numero(campo));
}

QDate Leitura::Dia(const CampoLido& campo) const
{
    if (campo.forma == TipoCampo::DataDDMMAA && porBytes(*this))
        return diaDasUnidades(campoUnidades(unidades(bytes), campo.inicio, campo.largura));
    const QStringView v = campoVista(linha, campo.inicio, campo.largura);
    switch (campo.forma) {
    case TipoCampo::DataDDMMAAAA: return diaDDMMAAAA(v);
    case TipoCampo::DataAAAAMMDD: return diaAAAAMMDD(v);
    case TipoCampo::Numero:
    case TipoCampo::DataDDMMAA: break;
    }
    return diaDaVista(v);
}

void Leitura::DefineDia(const ColunaLida& coluna, QDate dia)
{
    if (dia.isValid())
        Campo(coluna).SetAsData(dia);
    else
        Campo(coluna).Clear();
}

Field* Leitura::CampoSeHouver(const ColunaLida& coluna) const
{
    alinhaCampos();
    const auto i = static_cast<size_t>(coluna.id());
    if (i < campos_.size() && campos_[i])
        return campos_[i];
    if (i < ausentes_.size() && ausentes_[i])
        return nullptr;
    if (retorno.FindField(coluna.nome()))
        return &Campo(coluna);
    if (i >= ausentes_.size())
        ausentes_.resize(i + 1, false);
    ausentes_[i] = true;
    return nullptr;
}

QVariant Leitura::Le(const CampoLido& campo) const
{
    const QStringView v = campoVista(linha, campo.inicio, campo.largura);
    switch (campo.natureza) {
    case Natureza::Texto:
        return v.toString();
    case Natureza::Numero:
    case Natureza::Valor:
        return Numero(campo);
    case Natureza::Data:
        switch (campo.forma) {
        case TipoCampo::DataDDMMAAAA:
            return dataDDMMAAAA(v);
        case TipoCampo::DataAAAAMMDD:
            return dataAAAAMMDD(v);
        case TipoCampo::Numero:
        case TipoCampo::DataDDMMAA:
            break;
        }
        return dataDaVista(v);
    }
    return QVariant();
}

void Leitura::Define(const QString& coluna, const QVariant& valor)
{
    retorno.FieldByName(coluna).SetValue(valor);
}

namespace {

// Every column name a step was built with, and its number.
int registraColuna(const QString& nome)
{
    static std::mutex trava;
    static QHash<QString, int> ids;
    const std::lock_guard<std::mutex> guarda(trava);
    const auto it = ids.constFind(nome);
    if (it != ids.constEnd())
        return *it;
    const int id = static_cast<int>(ids.size());
    ids.insert(nome, id);
    return id;
}

} // namespace

ColunaLida::ColunaLida(const QString& nome) : id_(registraColuna(nome)), nome_(nome) {}

void Leitura::alinhaCampos() const
{
    if (camposDoRetorno_ != retorno.FieldCount()) {
        campos_.clear();
        ausentes_.clear();
        camposDoRetorno_ = retorno.FieldCount();
    }
}

Field& Leitura::procuraCampo(const ColunaLida& coluna) const
{
    // The fields of an open dataset do not change; the count is checked all the same, so
    // that a dataset given new fields is looked up again.
    alinhaCampos();
    const auto i = static_cast<size_t>(coluna.id());
    if (i >= campos_.size())
        campos_.resize(i + 1, nullptr);
    Field*& f = campos_[i];
    if (!f)
        f = &retorno.FieldByName(coluna.nome());
    return *f;
}

QVariant Leitura::Coluna(const QString& coluna) const
{
    return retorno.FieldByName(coluna).Value();
}

double Leitura::ColunaNumero(const QString& coluna) const
{
    return retorno.FieldByName(coluna).AsFloat();
}

const QString& Leitura::TextoDaColuna(const ColunaLida& coluna) const
{
    const Field& f = Campo(coluna);
    QLatin1StringView latin1;
    QStringView utf16;
    bool ehLatin1 = false;
    // An empty text or one kept as a key goes the general way (an empty text is not null).
    if (f.TextoVista(latin1, utf16, ehLatin1) && (ehLatin1 ? latin1.size() : utf16.size()) > 0) {
        if (ehLatin1)
            copiaPara(textoDaColuna_, latin1.data(), latin1.size());
        else
            copiaPara(textoDaColuna_, utf16.utf16(), utf16.size());
    } else {
        textoDaColuna_ = f.AsString();
    }
    return textoDaColuna_;
}

int Leitura::Ocorrencia() const
{
    static const ColunaLida ocorrencia(QStringLiteral("CODIGO_OCORRENCIA"));
    const Field& f = Campo(ocorrencia);
    // A number column read as AsInteger reads it (rounded to the nearest), without its
    // general conversions; anything else, or a value out of range, the general way.
    if (f.DataType() == FieldType::Float && !f.IsNull()) {
        const double d = std::nearbyint(f.AsFloat());
        if (d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max())
            return static_cast<int>(d);
    }
    return f.AsInteger();
}

} // namespace kt::layouts::retorno
