#include "layouts/escrita_remessa.h"

#include "core/arquivo_ao_lado.h"
#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kt::layouts {

namespace {

constexpr qsizetype kTamanhoBloco = 256 * 1024;
// Blocks handed to the writing thread and not yet written, at most: the records wait past
// them (a megabyte of memory, whatever the size of the file).
constexpr size_t kBlocosEmEspera = 4;
#if defined(__linux__)
constexpr qint64 kTrechoGravacao = 1024 * 1024;
constexpr qint64 kParteSincronizada = 16 * 1024 * 1024;
#endif

// A record is built whatever was refused before it, so that every refusal of the
// remittance is found; once one stands nothing more goes into the file.
void escreveRegistros(const std::vector<RegistroRemessa>& registros, Linha& linha, ArquivoRemessa& arquivo,
                      QString& registro)
{
    for (const RegistroRemessa& r : registros) {
        if (r.quando) {
            bool escreve = false;
            try {
                escreve = r.quando(linha);
            } catch (const CampoRecusado&) {
                // A value the condition read was refused: the record is left out.
            } catch (const ErroConversao& e) {
                // What a field of the title already refused says it better.
                if (!linha.TemRecusaNaLinha()) {
                    RecusaRemessa recusa;
                    recusa.problema = QStringLiteral("não pôde ser lido (%1)").arg(e.mensagem());
                    linha.AnotaRecusa(std::move(recusa));
                }
            }
            if (!escreve)
                continue;
        }
        MontaRegistro(r.tabela, linha, registro);
        if (linha.Recusas().empty())
            arquivo.Escreve(registro);
        linha.Escrito(registro);
    }
}

} // namespace

// ---------------------------------------------------------------- ConclusaoRetida

namespace {

thread_local ConclusaoRetida* retidaAtual = nullptr;

} // namespace

ConclusaoRetida::ConclusaoRetida() : anterior_(retidaAtual) { retidaAtual = this; }

ConclusaoRetida::~ConclusaoRetida()
{
    retidaAtual = anterior_;
    try {
        Desfaz();
    } catch (const std::exception&) {
        // Nothing better to do in a destructor: the error that ended the caller is reported.
    }
}

ConclusaoRetida* ConclusaoRetida::atual() { return retidaAtual; }

void ConclusaoRetida::Retem(const QString& alvo, const QString& novo) { pendentes_.push_back({alvo, novo, {}, false}); }

void ConclusaoRetida::Instala()
{
    for (Pendente& p : pendentes_) {
        if (p.instalado)
            continue;
        const QByteArray alvo = QFile::encodeName(p.alvo), novo = QFile::encodeName(p.novo);
        struct stat st {};
        if (::lstat(alvo.constData(), &st) == 0) {
            kt::DireitosDoAnterior(p.alvo, p.novo);
            p.antigo = kt::NomeAoLado(p.alvo, "anterior");
            const QByteArray antigo = QFile::encodeName(p.antigo);
            // A second link keeps the old file while the new one replaces it in one step;
            // where links are not possible, the old one moves aside first.
            if (::link(alvo.constData(), antigo.constData()) != 0 && ::rename(alvo.constData(), antigo.constData()) != 0) {
                p.antigo.clear();
                kt::FalhaArquivoDoSistema(QStringLiteral("gravar"), p.alvo);
            }
        }
        if (::rename(novo.constData(), alvo.constData()) != 0) {
            const int e = errno;
            if (!p.antigo.isEmpty() && !QFileInfo::exists(p.alvo))
                ::rename(QFile::encodeName(p.antigo).constData(), alvo.constData());
            else if (!p.antigo.isEmpty())
                ::unlink(QFile::encodeName(p.antigo).constData());
            p.antigo.clear();
            errno = e;
            kt::FalhaArquivoDoSistema(QStringLiteral("gravar"), p.alvo);
        }
        p.instalado = true;
    }
}

void ConclusaoRetida::Confirma()
{
    for (const Pendente& p : pendentes_)
        if (p.instalado && !p.antigo.isEmpty())
            ::unlink(QFile::encodeName(p.antigo).constData());
    pendentes_.clear();
}

void ConclusaoRetida::Desfaz()
{
    std::vector<Pendente> pendentes;
    pendentes.swap(pendentes_);
    bool falhou = false;
    QString qual;
    for (auto it = pendentes.rbegin(); it != pendentes.rend(); ++it) {
        const QByteArray alvo = QFile::encodeName(it->alvo);
        if (!it->instalado) {
            ::unlink(QFile::encodeName(it->novo).constData());
        } else if (it->antigo.isEmpty()) {
            ::unlink(alvo.constData());
        } else if (::rename(QFile::encodeName(it->antigo).constData(), alvo.constData()) != 0) {
            falhou = true;
            qual = it->alvo;
        }
    }
    if (falhou)
        kt::FalhaArquivoDoSistema(QStringLiteral("restaurar"), qual);
}

// ---------------------------------------------------------------- ArquivoRemessa

// The syncs of a file on the way: asked for by the writer, done one at a time by a thread
// that only syncs the file's descriptor (the writer goes on writing meanwhile: a sync waits
// for what was written before it). The disk's own flush of a large file, which the final
// sync would otherwise wait for whole, is then spread over the writing. The first failure
// is kept: the kernel reports a failed write to one sync only, and the final one could then
// succeed over data that is not on the disk.
class ArquivoRemessa::Sincronia {
public:
    explicit Sincronia(int fd) : fd_(fd), thread_([this] { corre(); }) {}
    Sincronia(const Sincronia&) = delete;
    Sincronia& operator=(const Sincronia&) = delete;
    ~Sincronia()
    {
        {
            const std::lock_guard<std::mutex> trava(mutex_);
            fim_ = true;
        }
        mudou_.notify_one();
        thread_.join();
    }

    // A sync of what the file holds now; false, asking nothing, while one is under way.
    bool Pede()
    {
        {
            const std::lock_guard<std::mutex> trava(mutex_);
            if (pedido_ || sincronizando_)
                return false;
            pedido_ = true;
        }
        mudou_.notify_one();
        return true;
    }

    // Waits for the sync under way; the errno of the first that failed, or 0.
    int Termina()
    {
        std::unique_lock<std::mutex> trava(mutex_);
        mudou_.wait(trava, [&] { return !pedido_ && !sincronizando_; });
        return erro_;
    }

private:
    void corre()
    {
        std::unique_lock<std::mutex> trava(mutex_);
        for (;;) {
            mudou_.wait(trava, [&] { return pedido_ || fim_; });
            if (fim_)
                return;
            pedido_ = false;
            sincronizando_ = true;
            trava.unlock();
            const int erro = ::fdatasync(fd_) == 0 ? 0 : errno;
            trava.lock();
            sincronizando_ = false;
            if (erro && !erro_)
                erro_ = erro;
            mudou_.notify_all();
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable mudou_;
    bool pedido_ = false;
    bool sincronizando_ = false;
    bool fim_ = false;
    int erro_ = 0;
    std::thread thread_;   // last: it starts once the rest is ready
};

class ArquivoRemessa::Gravacao {
public:
    explicit Gravacao(ArquivoRemessa& arquivo) : arquivo_(arquivo), thread_([this] { corre(); }) {}
    Gravacao(const Gravacao&) = delete;
    Gravacao& operator=(const Gravacao&) = delete;
    // Without Termina the blocks still waiting are dropped (the file is being abandoned).
    ~Gravacao()
    {
        {
            const std::lock_guard<std::mutex> trava(mutex_);
            fim_ = true;
        }
        temBloco_.notify_one();
        thread_.join();
    }

    // Hands the block over; bloco gets an empty one to fill. The reason of a write that
    // failed (nothing handed over then), or empty.
    QString Entrega(QByteArray& bloco)
    {
        {
            std::unique_lock<std::mutex> trava(mutex_);
            mudou_.wait(trava, [&] { return fila_.size() < kBlocosEmEspera || !erro_.isEmpty(); });
            if (!erro_.isEmpty())
                return erro_;
            fila_.push_back(std::move(bloco));
            if (!livres_.empty()) {
                bloco = std::move(livres_.back());
                livres_.pop_back();
            } else {
                bloco = QByteArray();
                bloco.reserve(kTamanhoBloco + 1024);
            }
        }
        temBloco_.notify_one();
        return QString();
    }

    // Waits until every block handed over is written; the reason of a write that failed,
    // or empty.
    QString Termina()
    {
        std::unique_lock<std::mutex> trava(mutex_);
        mudou_.wait(trava, [&] { return (fila_.empty() && !gravando_) || !erro_.isEmpty(); });
        return erro_;
    }

private:
    void corre()
    {
        std::unique_lock<std::mutex> trava(mutex_);
        for (;;) {
            temBloco_.wait(trava, [&] { return fim_ || !fila_.empty(); });
            if (fim_)
                return;
            QByteArray bloco = std::move(fila_.front());
            fila_.pop_front();
            gravando_ = true;
            trava.unlock();
            QString erro;
            try {
                erro = arquivo_.grava(bloco);
            } catch (const std::exception& e) {
                // No thread for the syncs on the way: the file fails as a write that did.
                erro = QString::fromLocal8Bit(e.what());
            }
            bloco.resize(0);
            trava.lock();
            gravando_ = false;
            if (!erro.isEmpty()) {
                // Nothing after a failed write goes into the file.
                erro_ = erro;
                fila_.clear();
            }
            livres_.push_back(std::move(bloco));
            mudou_.notify_all();
        }
    }

    ArquivoRemessa& arquivo_;
    std::mutex mutex_;
    std::condition_variable temBloco_;   // a block to write, or the end
    std::condition_variable mudou_;      // a block written
    std::deque<QByteArray> fila_;
    std::vector<QByteArray> livres_;
    bool gravando_ = false;
    bool fim_ = false;
    QString erro_;
    std::thread thread_;   // last: it starts once the rest is ready
};

ArquivoRemessa::ArquivoRemessa(const QString& caminho) : caminho_(caminho)
{
    if (QFileInfo(caminho).isDir() && !QFileInfo(caminho).isSymLink())
        kt::FalhaArquivo(QStringLiteral("criar"), caminho, kt::MotivoPasta());
    // Always a file of its own beside the target: a link at the name is replaced, never
    // written through (QSaveFile on the target itself would follow it).
    retido_ = kt::NomeAoLado(caminho, "nova");
    arquivo_ = std::make_unique<QSaveFile>(retido_);
    if (!arquivo_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        falha(QStringLiteral("criar"));
    bloco_.reserve(kTamanhoBloco + 1024);
}

ArquivoRemessa::~ArquivoRemessa()
{
    gravacao_.reset();
    sincronia_.reset();
    if (arquivo_)
        arquivo_->cancelWriting();
}

void ArquivoRemessa::Escreve(const QString& registro)
{
    const qsizetype inicio = bloco_.size();
    const qsizetype n = registro.size();
    bloco_.resize(inicio + n + 2);
    char* d = bloco_.data() + inicio;
    CodificaAnsiPorTabela(registro, d);
    d[n] = '\r';
    d[n + 1] = '\n';
    if (bloco_.size() >= kTamanhoBloco)
        descarrega(false);
}

void ArquivoRemessa::descarrega(bool ultimo)
{
    QString erro;
    if (gravacao_ || !ultimo) {
        if (!gravacao_)
            gravacao_ = std::make_unique<Gravacao>(*this);
        erro = gravacao_->Entrega(bloco_);
    } else {
        erro = grava(bloco_);
        bloco_.resize(0);
    }
    if (!erro.isEmpty())
        falha(QStringLiteral("gravar"), erro);
}

QString ArquivoRemessa::grava(const QByteArray& bloco)
{
    if (!bloco.isEmpty() && arquivo_->write(bloco) != bloco.size()) {
        const QString razao = arquivo_->errorString();
        return razao.isEmpty() ? QString::fromLocal8Bit(std::strerror(errno)) : razao;
    }
    escritos_ += bloco.size();
#if defined(__linux__)
    // The file is synced to the disk before it takes the target's name; started every
    // megabyte, the disk writes go on while the next records are built, and the final sync
    // waits only for the last ones (a small file too: ten thousand records are 4 MB). A
    // refusal here costs nothing: the final sync does it all.
    if (escritos_ - iniciados_ >= kTrechoGravacao) {
        const int fd = arquivo_->handle();
        if (fd >= 0)
            ::sync_file_range(fd, iniciados_, escritos_ - iniciados_, SYNC_FILE_RANGE_WRITE);
        iniciados_ = escritos_;
        // Every few megabytes a sync on the way (the last one asked for may still be going).
        if (fd >= 0 && escritos_ - sincronizados_ >= kParteSincronizada) {
            if (!sincronia_)
                sincronia_ = std::make_unique<Sincronia>(fd);
            if (sincronia_->Pede())
                sincronizados_ = escritos_;
        }
    }
#endif
    return QString();
}

void ArquivoRemessa::Conclui()
{
    descarrega(true);
    if (gravacao_) {
        const QString erro = gravacao_->Termina();
        gravacao_.reset();
        if (!erro.isEmpty())
            falha(QStringLiteral("gravar"), erro);
    }
    if (sincronia_) {
        const int erro = sincronia_->Termina();
        sincronia_.reset();
        if (erro)
            falha(QStringLiteral("gravar"), QString::fromLocal8Bit(std::strerror(erro)));
    }
    if (!arquivo_->commit())
        falha(QStringLiteral("gravar"));
    arquivo_.reset();
    if (ConclusaoRetida* r = ConclusaoRetida::atual()) {
        r->Retem(caminho_, retido_);
        return;
    }
    kt::DireitosDoAnterior(caminho_, retido_);
    if (::rename(QFile::encodeName(retido_).constData(), QFile::encodeName(caminho_).constData()) != 0) {
        const int e = errno;
        ::unlink(QFile::encodeName(retido_).constData());
        errno = e;
        kt::FalhaArquivoDoSistema(QStringLiteral("gravar"), caminho_);
    }
}

void ArquivoRemessa::falha(const QString& acao, const QString& motivo)
{
    QString razao = !motivo.isEmpty() ? motivo : arquivo_ ? arquivo_->errorString() : QString();
    if (razao.isEmpty())
        razao = QString::fromLocal8Bit(std::strerror(errno));
    kt::FalhaArquivo(acao, caminho_, razao);
}

// ---------------------------------------------------------------- skeleton

bool LayoutCnab444(Linha& linha) { return linha.LayoutDaLinha() == 2; }

LayoutRemessa ComMotivos(LayoutRemessa layout, const MotivosBanco& motivos)
{
    layout.motivos = &motivos;
    return layout;
}

LayoutRemessa ComDigitoBradesco(LayoutRemessa layout)
{
    layout.letrasDoDigito = QStringLiteral("P");
    return layout;
}

std::vector<RegistroRemessa> DetalheCnab444(const Tabela& detalhe)
{
    const Tabela comChave =
        detalhe.Estende({DaColuna(detalhe.Tamanho() + 1, 44, Regra::K, QStringLiteral("CHAVE_ACESSO_NFE"))});
    return {
        {comChave, LayoutCnab444},
        {detalhe, [](Linha& l) { return !LayoutCnab444(l); }},
    };
}

RecusasLayout::RecusasLayout(const QString& paraCnab240, const QString& paraOutros)
    : cnab240(QStringLiteral("Layout \"CNAB240\" não disponível para %1.").arg(paraCnab240)),
      outros(QStringLiteral("Layout não disponível para %1.").arg(paraOutros))
{
}

LayoutRemessa LayoutCnab400(const RecusasLayout& recusas, std::vector<FormatoRemessa> itens, Tabela cabecalho,
                            std::vector<RegistroRemessa> porLinha, Tabela trailer)
{
    LayoutRemessa l;
    l.mensagemCnab240 = recusas.cnab240;
    l.mensagemLayout = recusas.outros;
    l.itensAceitos = std::move(itens);
    l.cabecalho = {{std::move(cabecalho), {}}};
    l.porLinha = std::move(porLinha);
    l.rodape = {{std::move(trailer), {}}};
    return l;
}

void GeraRemessa(TContextoRemessa& form, const LayoutRemessa& layout)
{
    kt::DataSet& linhas = layout.linhas ? layout.linhas(form) : form.qryRemessaCNAB400();
    linhas.First();

    if (!layout.itensAceitos.empty()) {
        const FormatoRemessa formato = form.Formato();
        if (std::find(layout.itensAceitos.begin(), layout.itensAceitos.end(), formato) ==
            layout.itensAceitos.end()) {
            form.ExibeMensagem(formato == FormatoRemessa::Cnab240Febraban ? layout.mensagemCnab240 : layout.mensagemLayout, erro);
            Abort();
        }
    }
    // A file with nothing to register would be sent to the bank all the same.
    if (linhas.IsEmpty()) {
        form.ExibeMensagem(MensagemRemessaSemTitulos(), erro);
        Abort();
    }

    ArquivoRemessa arquivo(form.nome_arquivo());
    Linha linha(form, linhas);
    linha.ColetaRecusas(true);
    linha.DefineLetrasDoDigito(layout.letrasDoDigito);
    linha.DefineMotivos(layout.motivos);
    QString registro;
    if (layout.prepara) {
        try {
            layout.prepara(linha);
        } catch (const CampoRecusado&) {
            // Gathered: the records that follow find the rest.
        }
    }
    escreveRegistros(layout.cabecalho, linha, arquivo, registro);

    for (; !linhas.Eof(); linhas.Next()) {
        linha.DefineEmLinha(true);
        linha.Antecipa();
        escreveRegistros(layout.porLinha, linha, arquivo, registro);
        ConfereTitulo(linha);
    }
    linha.DefineEmLinha(false);

    linhas.First();
    escreveRegistros(layout.rodape, linha, arquivo, registro);
    if (!linha.Recusas().empty()) {
        // Nothing is kept: the temporary file goes with arquivo.
        if (RecusasRetidas* retidas = RecusasRetidas::atual()) {
            retidas->Retem(linha.Recusas());
        } else {
            form.ExibeMensagem(MensagemDasRecusas(linha.Recusas()), erro);
        }
        Abort();
    }
    arquivo.Conclui();
}

QString MensagemRemessaSemTitulos()
{
    return QStringLiteral("A remessa não tem títulos: um arquivo sem nada a registrar não é enviado ao banco. O arquivo não foi gerado.");
}

} // namespace kt::layouts
