#include "core/db/connection.h"

#include <libpq-fe.h>

#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The batches and the groups of statements a connection sends in one pipeline inside a
// transaction: how each statement goes, how the answers are read back, and what a failure
// or a lost session leaves.

namespace kt {

// Made and ended here, where what a connection keeps of the groups it sent is complete.
Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::~Connection() { Close(); }

// ---------------------------------------------------------------- batches in a transaction

// One batch inside a transaction, step by step: how each statement goes (prepared or not),
// everything sent in one pipeline with one sync, the answers taken in, and what they say
// read back as the same statements run one at a time would have ended. Each statement runs
// under its savepoint, as runGuarded sends one: the server stops at the first error and
// skips the rest up to the sync, so what ran is what would have run one at a time.
class Connection::LoteGuardado {
public:
    LoteGuardado(Connection& c, const std::vector<Comando>& comandos);
    LoteGuardado(const LoteGuardado&) = delete;
    LoteGuardado& operator=(const LoteGuardado&) = delete;
    ~LoteGuardado() { limpa(); }

    Lote executa();

private:
    void escolhePreparos();
    void envia();
    bool enviaComando(size_t i);
    void recebe();
    Lote apura();
    void desfazComando();
    bool planoVencido(size_t i, bool preparadoAgora, const PGresult* falha);
    Lote reenviaDesde(size_t i, Lote lote);
    void registraFalha(Lote& lote, size_t i, PGresult*& r);
    void naoPreparados(size_t de);
    void limpa();

    Connection& c_;
    const std::vector<Comando>& comandos_;
    std::vector<Valores> valores_;
    std::vector<CachePreparados::Envio> envios_;
    size_t adiados_ = 0;                  // held-back savepoint commands sent in front
    std::vector<PGresult*> resultados_;   // one per command sent, in order
};

namespace {

// Frees the results that came back and leaves their slots empty.
void LiberaResultados(std::vector<PGresult*>& resultados)
{
    for (PGresult*& r : resultados)
        if (r) {
            PQclear(r);
            r = nullptr;
        }
}

bool correu(const PGresult* r)
{
    const ExecStatusType st = PQresultStatus(r);
    return st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK;
}

} // namespace

Connection::LoteGuardado::LoteGuardado(Connection& c, const std::vector<Comando>& comandos) : c_(c), comandos_(comandos)
{
    valores_.reserve(comandos.size());
    for (const Comando& k : comandos)
        valores_.emplace_back(k.valores);
}

Connection::Lote Connection::LoteGuardado::executa()
{
    escolhePreparos();
    envia();
    recebe();
    return apura();
}

void Connection::LoteGuardado::escolhePreparos()
{
    envios_.reserve(comandos_.size());
    for (size_t i = 0; i < comandos_.size(); ++i)
        envios_.push_back(c_.preparados_.Escolhe(comandos_[i].sql, valores_[i].tipos));
}

void Connection::LoteGuardado::envia()
{
    if (!PQenterPipelineMode(c_.conn_))
        c_.fail(nullptr);
    // The savepoint commands held back go first.
    const std::vector<QByteArray> adiados = std::move(c_.adiados_);
    c_.adiados_.clear();
    adiados_ = adiados.size();
    bool enviado = true;
    for (const QByteArray& a : adiados)
        enviado = enviado && PQsendQueryParams(c_.conn_, a.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    size_t total = adiados_;
    for (size_t i = 0; i < comandos_.size() && enviado; ++i) {
        enviado = enviaComando(i);
        total += envios_[i].prepara ? 4 : 3;
    }
    if (!enviado || !PQpipelineSync(c_.conn_)) {
        c_.esquecePreparados();
        c_.fail(nullptr);
    }
    resultados_.assign(total, nullptr);
}

// Savepoint, [prepare,] statement, release.
bool Connection::LoteGuardado::enviaComando(size_t i)
{
    PGconn* conn = c_.conn_;
    const Valores& v = valores_[i];
    const CachePreparados::Envio& e = envios_[i];
    const QByteArray& sql = comandos_[i].sql;
    if (!PQsendQueryParams(conn, "SAVEPOINT kt_comando", 0, nullptr, nullptr, nullptr, nullptr, 0))
        return false;
    if (e.prepara && !PQsendPrepare(conn, e.nome.constData(), sql.constData(), v.quantos(), v.tipos.data()))
        return false;
    const bool enviado =
        e.nome.isEmpty()
            ? PQsendQueryParams(conn, sql.constData(), v.quantos(), v.tipos.data(), v.ptrs.data(), v.tamanhos.data(),
                                v.formatos.data(), 0)
            : PQsendQueryPrepared(conn, e.nome.constData(), v.quantos(), v.ptrs.data(), v.tamanhos.data(), v.formatos.data(), 0);
    return enviado && PQsendQueryParams(conn, "RELEASE SAVEPOINT kt_comando", 0, nullptr, nullptr, nullptr, nullptr, 0);
}

void Connection::LoteGuardado::recebe()
{
    c_.recebePipeline(resultados_);
}

Connection::Lote Connection::LoteGuardado::apura()
{
    Lote lote;
    lote.resultados.reserve(comandos_.size());
    // A held-back command that failed is the first statement's error: none of them ran.
    for (size_t j = 0; j < adiados_; ++j) {
        if (!correu(resultados_[j])) {
            naoPreparados(0);
            registraFalha(lote, 0, resultados_[j]);
            return lote;
        }
    }
    size_t r = adiados_;
    for (size_t i = 0; i < comandos_.size(); ++i) {
        const CachePreparados::Envio& e = envios_[i];
        PGresult*& ponto = resultados_[r++];
        PGresult** preparo = e.prepara ? &resultados_[r++] : nullptr;
        PGresult*& comando = resultados_[r++];
        PGresult*& liberacao = resultados_[r++];
        if (!correu(ponto)) {   // no savepoint: nothing to roll back to
            if (e.prepara)
                c_.preparados_.Remove(e.chave);
            registraFalha(lote, i, ponto);
            break;
        }
        PGresult** falha = preparo && !correu(*preparo) ? preparo : !correu(comando) ? &comando : nullptr;
        if (falha) {
            desfazComando();
            if (planoVencido(i, preparo != nullptr, *falha))
                return reenviaDesde(i, std::move(lote));
            registraFalha(lote, i, *falha);
            break;
        }
        lote.resultados.emplace_back(comando);
        comando = nullptr;
        if (!correu(liberacao)) {
            registraFalha(lote, i, liberacao);
            break;
        }
    }
    return lote;
}

void Connection::LoteGuardado::desfazComando()
{
    try {
        c_.simple("ROLLBACK TO SAVEPOINT kt_comando; RELEASE SAVEPOINT kt_comando");
    } catch (const DatabaseError&) {
        // The connection itself failed: the statement's own error is the one to report.
    }
}

// A statement that failed under a name: a prepare that failed is not kept, nor a plan that
// no longer fits its tables (the server says 0A000); true when the statement is to go
// again, unprepared.
bool Connection::LoteGuardado::planoVencido(size_t i, bool preparadoAgora, const PGresult* falha)
{
    const CachePreparados::Envio& e = envios_[i];
    if (e.nome.isEmpty())
        return false;
    const char* estado = PQresultErrorField(falha, PG_DIAG_SQLSTATE);
    const bool mudou = !preparadoAgora && estado && qstrcmp(estado, "0A000") == 0;
    if (preparadoAgora || mudou)
        c_.preparados_.Remove(e.chave);
    return mudou && PQstatus(c_.conn_) == CONNECTION_OK;
}

// The statement and the ones after it go again (its savepoint undid it); their results
// and error follow the ones before.
Connection::Lote Connection::LoteGuardado::reenviaDesde(size_t i, Lote lote)
{
    limpa();
    naoPreparados(i + 1);
    c_.preparados_.EsqueceVezes(envios_[i].chave);
    Lote resto = c_.runBatchGuarded(
        std::vector<Comando>(comandos_.begin() + static_cast<std::ptrdiff_t>(i), comandos_.end()));
    for (Result& x : resto.resultados)
        lote.resultados.push_back(std::move(x));
    if (!resto.ok()) {
        lote.falhou = static_cast<int>(i) + resto.falhou;
        lote.erro = resto.erro;
    }
    return lote;
}

// The error of a failed command, as execRaw raises it, kept in the batch; a lost session
// is raised.
void Connection::LoteGuardado::registraFalha(Lote& lote, size_t i, PGresult*& r)
{
    naoPreparados(i + 1);
    PGresult* e = r;
    r = nullptr;
    lote.falhou = static_cast<int>(i);
    try {
        c_.fail(e);
    } catch (const ConnectionLost&) {
        throw;
    } catch (...) {
        lote.erro = std::current_exception();
    }
}

// The statements from a failed one on did not run: the ones to be prepared were not.
void Connection::LoteGuardado::naoPreparados(size_t de)
{
    for (size_t j = de; j < envios_.size(); ++j)
        if (envios_[j].prepara)
            c_.preparados_.Remove(envios_[j].chave);
}

void Connection::LoteGuardado::limpa()
{
    LiberaResultados(resultados_);
}

// One result per statement sent, each followed by a null, then the sync; the statements
// after an error come back as aborted. When the pipeline itself breaks, what came back is
// freed, nothing sent is known to be prepared, and the connection's error is raised.
void Connection::recebePipeline(std::vector<PGresult*>& resultados)
{
    const auto quebrou = [&](PGresult* r) {
        LiberaResultados(resultados);
        esquecePreparados();
        fail(r);
    };
    for (PGresult*& r : resultados) {
        r = PQgetResult(conn_);
        if (!r || PQstatus(conn_) == CONNECTION_BAD) {
            PGresult* perdido = r;
            r = nullptr;
            quebrou(perdido);
        }
        while (PGresult* resto = PQgetResult(conn_))
            PQclear(resto);
    }
    PGresult* sync = PQgetResult(conn_);
    const bool sincronizado = sync && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync)
        PQclear(sync);
    if (!sincronizado || !PQexitPipelineMode(conn_))
        quebrou(nullptr);
}

Connection::Lote Connection::runBatchGuarded(const std::vector<Comando>& comandos)
{
    LoteGuardado lote(*this, comandos);
    return lote.executa();
}

// ---------------------------------------------------------------- groups in a transaction

// The groups sent in one pipeline with one sync: the held-back savepoint commands, then per
// group its savepoint, each statement ([prepare,] run) and the release. The server skips
// everything after an error up to the sync, so what ran is the groups before the failed
// one and the failed one's statements before its error; that group's savepoint is then
// rolled back.
class Connection::LoteDeGrupos {
public:
    LoteDeGrupos(Connection& c, const std::vector<std::vector<Comando>>& grupos);
    LoteDeGrupos(const LoteDeGrupos&) = delete;
    LoteDeGrupos& operator=(const LoteDeGrupos&) = delete;
    ~LoteDeGrupos() { limpa(); }

    Grupos executa();
    // executa's steps, for groups sent now and read later (EnviaGrupos).
    void envia();
    void recebe();
    Grupos apura();

private:
    struct Declaracao {
        const Comando* comando;
        Valores valores;
        CachePreparados::Envio envio;
    };
    PGresult*& proximo() { return resultados_[lido_++]; }
    void falha(Grupos& g, int grupo, int comando, PGresult*& r);
    void naoPreparados(size_t grupo, size_t comando);
    void limpa();

    Connection& c_;
    const std::vector<std::vector<Comando>>& grupos_;
    std::vector<std::vector<Declaracao>> declaracoes_;
    size_t adiados_ = 0;
    std::vector<PGresult*> resultados_;
    size_t lido_ = 0;
};

Connection::LoteDeGrupos::LoteDeGrupos(Connection& c, const std::vector<std::vector<Comando>>& grupos) : c_(c), grupos_(grupos)
{
    declaracoes_.resize(grupos.size());
    for (size_t g = 0; g < grupos.size(); ++g) {
        declaracoes_[g].reserve(grupos[g].size());
        for (const Comando& k : grupos[g]) {
            Declaracao d{&k, Valores(k.valores), {}};
            d.envio = c_.preparados_.Escolhe(k.sql, d.valores.tipos);
            declaracoes_[g].push_back(std::move(d));
        }
    }
}

Connection::Grupos Connection::LoteDeGrupos::executa()
{
    envia();
    recebe();
    return apura();
}

void Connection::LoteDeGrupos::envia()
{
    PGconn* conn = c_.conn_;
    if (!PQenterPipelineMode(conn))
        c_.fail(nullptr);
    const std::vector<QByteArray> adiados = std::move(c_.adiados_);
    c_.adiados_.clear();
    adiados_ = adiados.size();
    const auto simples = [conn](const char* sql) { return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0; };
    bool enviado = true;
    size_t total = adiados_;
    for (const QByteArray& a : adiados)
        enviado = enviado && simples(a.constData());
    for (size_t g = 0; g < declaracoes_.size() && enviado; ++g) {
        enviado = simples("SAVEPOINT kt_grupo");
        for (size_t i = 0; i < declaracoes_[g].size() && enviado; ++i) {
            const Declaracao& d = declaracoes_[g][i];
            const Valores& v = d.valores;
            const QByteArray& sql = d.comando->sql;
            if (d.envio.prepara)
                enviado = PQsendPrepare(conn, d.envio.nome.constData(), sql.constData(), v.quantos(), v.tipos.data()) != 0;
            enviado = enviado &&
                      (d.envio.nome.isEmpty()
                           ? PQsendQueryParams(conn, sql.constData(), v.quantos(), v.tipos.data(), v.ptrs.data(),
                                               v.tamanhos.data(), v.formatos.data(), 0)
                           : PQsendQueryPrepared(conn, d.envio.nome.constData(), v.quantos(), v.ptrs.data(), v.tamanhos.data(),
                                                 v.formatos.data(), 0)) != 0;
            total += d.envio.prepara ? 2 : 1;
        }
        enviado = enviado && simples("RELEASE SAVEPOINT kt_grupo");
        total += 2;
    }
    if (!enviado || !PQpipelineSync(conn)) {
        c_.esquecePreparados();
        c_.fail(nullptr);
    }
    resultados_.assign(total, nullptr);
}

void Connection::LoteDeGrupos::recebe()
{
    c_.recebePipeline(resultados_);
}

Connection::Grupos Connection::LoteDeGrupos::apura()
{
    Grupos g;
    g.resultados.reserve(grupos_.size());
    for (size_t j = 0; j < adiados_; ++j) {
        PGresult*& r = proximo();
        if (!correu(r)) {
            // None of the groups ran (and there is no savepoint of theirs to roll back to).
            naoPreparados(0, 0);
            falha(g, 0, -1, r);
            return g;
        }
    }
    for (size_t k = 0; k < declaracoes_.size(); ++k) {
        PGresult*& ponto = proximo();
        if (!correu(ponto)) {
            naoPreparados(k, 0);
            falha(g, static_cast<int>(k), -1, ponto);
            return g;
        }
        std::vector<Result> doGrupo;
        doGrupo.reserve(declaracoes_[k].size());
        for (size_t i = 0; i < declaracoes_[k].size(); ++i) {
            const Declaracao& d = declaracoes_[k][i];
            PGresult** preparo = d.envio.prepara ? &proximo() : nullptr;
            PGresult*& comando = proximo();
            PGresult** erro = preparo && !correu(*preparo) ? preparo : !correu(comando) ? &comando : nullptr;
            if (!erro) {
                doGrupo.emplace_back(comando);
                comando = nullptr;
                continue;
            }
            try {
                c_.simple("ROLLBACK TO SAVEPOINT kt_grupo; RELEASE SAVEPOINT kt_grupo");
            } catch (const DatabaseError&) {
                // The connection itself failed: the statement's own error is the one to report.
            }
            // A prepare that failed is not kept, nor a plan that no longer fits its tables
            // (the server says 0A000): then the group goes again from its start, unprepared.
            const char* estado = PQresultErrorField(*erro, PG_DIAG_SQLSTATE);
            const bool vencido = !d.envio.nome.isEmpty() && !d.envio.prepara && estado && qstrcmp(estado, "0A000") == 0;
            if (d.envio.prepara || vencido)
                c_.preparados_.Remove(d.envio.chave);
            naoPreparados(k, i + 1);
            if (vencido && PQstatus(c_.conn_) == CONNECTION_OK) {
                c_.preparados_.EsqueceVezes(d.envio.chave);
                limpa();
                Grupos resto = c_.execGroups(std::vector<std::vector<Comando>>(
                    grupos_.begin() + static_cast<std::ptrdiff_t>(k), grupos_.end()));
                for (auto& x : resto.resultados)
                    g.resultados.push_back(std::move(x));
                if (!resto.ok()) {
                    g.falhou = static_cast<int>(k) + resto.falhou;
                    g.comando = resto.comando;
                    g.erro = resto.erro;
                    g.antesDaFalha = std::move(resto.antesDaFalha);
                }
                return g;
            }
            falha(g, static_cast<int>(k), static_cast<int>(i), *erro);
            g.antesDaFalha = std::move(doGrupo);
            return g;
        }
        PGresult*& liberacao = proximo();
        if (!correu(liberacao)) {
            naoPreparados(k + 1, 0);
            falha(g, static_cast<int>(k), static_cast<int>(declaracoes_[k].size()), liberacao);
            return g;
        }
        g.resultados.push_back(std::move(doGrupo));
    }
    return g;
}

// The error of the failed command kept in the answer; a lost session is raised.
void Connection::LoteDeGrupos::falha(Grupos& g, int grupo, int comando, PGresult*& r)
{
    PGresult* e = r;
    r = nullptr;
    g.falhou = grupo;
    g.comando = comando;
    try {
        c_.fail(e);
    } catch (const ConnectionLost&) {
        throw;
    } catch (...) {
        g.erro = std::current_exception();
    }
}

// The statements from this one on did not run: the ones to be prepared were not.
void Connection::LoteDeGrupos::naoPreparados(size_t grupo, size_t comando)
{
    for (size_t k = grupo; k < declaracoes_.size(); ++k)
        for (size_t i = k == grupo ? comando : 0; i < declaracoes_[k].size(); ++i)
            if (declaracoes_[k][i].envio.prepara)
                c_.preparados_.Remove(declaracoes_[k][i].envio.chave);
}

void Connection::LoteDeGrupos::limpa()
{
    LiberaResultados(resultados_);
}

Connection::Grupos Connection::execGroups(const std::vector<std::vector<Comando>>& grupos)
{
    if (grupos.empty())
        return {};
    check();
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Grupos de comandos fora de uma transação"), QStringLiteral("25P01"));
    LoteDeGrupos lote(*this, grupos);
    return lote.executa();
}

struct Connection::EnvioDeGrupos {
    std::vector<std::vector<Comando>> grupos;   // the lot's statements point into these
    std::unique_ptr<LoteDeGrupos> lote;         // until read
    std::optional<Grupos> resposta;
    std::exception_ptr erro;                    // the reading's own failure (a lost session)
    bool lendo = false;
};

void Connection::EnviaGrupos(std::vector<std::vector<Comando>> grupos)
{
    if (enviados_)
        throw DatabaseError(QStringLiteral("Grupos de comandos enviados antes de lida a resposta dos anteriores"),
                            QStringLiteral("55000"));
    check();
    if (!inTransaction_)
        throw DatabaseError(QStringLiteral("Grupos de comandos fora de uma transação"), QStringLiteral("25P01"));
    auto e = std::make_unique<EnvioDeGrupos>();
    e->grupos = std::move(grupos);
    if (e->grupos.empty()) {
        e->resposta = Grupos{};
    } else {
        e->lote = std::make_unique<LoteDeGrupos>(*this, e->grupos);
        e->lote->envia();
    }
    enviados_ = std::move(e);
}

void Connection::leEnviados()
{
    EnvioDeGrupos* e = enviados_.get();
    if (!e || e->resposta || e->erro || e->lendo)
        return;
    // What reading them runs itself (a rollback to a group's savepoint, the groups sent
    // again after a plan that no longer fits) finds them being read.
    e->lendo = true;
    try {
        e->lote->recebe();
        e->resposta = e->lote->apura();
    } catch (...) {
        e->erro = std::current_exception();
    }
    e->lendo = false;
    e->lote.reset();
}

Connection::Grupos Connection::RecebeGrupos()
{
    if (!enviados_)
        throw DatabaseError(QStringLiteral("Resposta de grupos de comandos que não foram enviados"), QStringLiteral("55000"));
    leEnviados();
    const std::unique_ptr<EnvioDeGrupos> e = std::move(enviados_);
    if (e->erro)
        std::rethrow_exception(e->erro);
    return std::move(*e->resposta);
}

void Connection::descartaEnviados(std::exception_ptr motivo)
{
    if (!enviados_)
        return;
    if (enviados_->lendo) {
        // Being read: the reading's own failure is what it keeps.
        return;
    }
    if (!motivo) {
        enviados_.reset();
        return;
    }
    enviados_->lote.reset();
    if (!enviados_->resposta)
        enviados_->erro = motivo;
}

} // namespace kt
