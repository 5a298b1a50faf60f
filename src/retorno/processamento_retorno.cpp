#include "retorno/processamento_retorno.h"

#include "core/log.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"
#include "contas_cobranca/contas_cobranca.h"
#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"
#include "retorno/revisao_retorno.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

using Parametros = QMap<QString, QVariant>;

const QString kConfirmar = QStringLiteral(".:: Confirmar Processamento do Retorno ::.");

// The stored columns of a row that say what it posts: its keys, its payment, its amounts,
// whether it is excluded, what decides the ledger's identity of its payment (SEU_NUMERO
// for a line without a bank number) and the posting's history, kinds and accounts. The
// window's rows and the stored ones must agree on them.
const char* const kColunasDoRetrato[] = {
    "LINHA", "SEQUENCIAL_TITULO_RECEBER", "SEQUENCIAL_CONTA_CORRENTE", "SEQUENCIAL_CONTA_ORIGINAL", "CODIGO_OCORRENCIA",
    "NOSSO_NUMERO", "SEU_NUMERO", "DATA_MOVIMENTO", "DATA_CREDITO", "DATA_OPERACAO", "EXECUTA_MOV_BANCARIO",
    "EXECUTA_RET_INSTRUCAO", "EXCLUIDO", "VALOR_PAGO", "VALOR_TITULO", "VALOR_BRUTO", "VALOR_DESCONTO", "VALOR_ACRESCIMO",
    "CODIGO_HISTORICO", "CODIGO_TIPO_BAIXA", "CODIGO_ESPECIE_MOVIMENTO", "CODIGO_EMPRESA", "CONTA_ACRESCIMO1",
    "CONTA_DESCONTO1", "NUMERO_TITULO"};

const QString kAlterado = QStringLiteral("O retorno foi alterado por outro usuário desde que a janela foi aberta. Atualize a janela e "
                                         "processe de novo.");
const QString kConflito = QStringLiteral(
    "O banco de dados interrompeu o processamento duas vezes por um conflito com outro usuário que lançava nos mesmos títulos "
    "ao mesmo tempo. Nada foi lançado: processe o retorno de novo.");

void executa(kt::Connection& conexao, const QString& sql, const Parametros& parametros)
{
    kt::Query q(&conexao);
    retorno::PreparaConsulta(q, sql, parametros);
    q.ExecSQL();
}

// A field read as a number, empty as 0.
double num(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }

bool editando(const kt::DataSet& ds)
{
    return ds.State() == kt::DataSetState::Edit || ds.State() == kt::DataSetState::Insert;
}

void cancelaEdicao(kt::DataSet& ds)
{
    if (ds.Active() && editando(ds))
        ds.Cancel();
}

QString comProblemas(const QString& texto)
{
    return texto + QStringLiteral("\r") + QStringLiteral("Problemas ao executar processo.") + QStringLiteral("\r") +
           QStringLiteral("Verifique os erros e tente processar novamente!");
}

int perguntaSimNao(const QString& texto)
{
    return kt::Mensagens::atual().mostra({kConfirmar, texto, kt::Icone::Pergunta, kt::Botoes::SimNao});
}

} // namespace

// ---------------------------------------------------------------- the run

TProcessamentoRetorno::TProcessamentoRetorno(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao)
    : form_(form),
      sessao_(sessao),
      qryProcessaRetorno(&sessao.conexao),
      Q_ValidaInstrucao(&sessao.conexao),
      Q_Titulo(&sessao.conexao, QStringLiteral("Q_Titulo")),
      Q_ContaCorrente(&sessao.conexao, QStringLiteral("Q_ContaCorrente"))
{
    // Whether any of the titles (an array's text) is settled already. Each title is looked
    // up by its key: for the thousands of titles of a large return, a plain = ANY is
    // planned as a scan of the whole title table.
    Q_Titulo.SetSQL(QStringLiteral("SELECT count(*) FROM unnest(CAST(:titulos AS numeric[])) k(titulo)\n"
                                   " CROSS JOIN LATERAL (SELECT 1 FROM kevra_fin.titulo_receber t\n"
                                   "                      WHERE t.sequencial_titulo_receber = k.titulo\n"
                                   "                        AND t.data_baixa IS NOT NULL LIMIT 1) b"));
    Q_ContaCorrente.SetSQL(QStringLiteral("SELECT retorno_data_baixa_titulo FROM kevra_fin.conta_corrente\n"
                                          " WHERE sequencial_conta_corrente = CAST(:sequencial_conta_corrente AS numeric)"));
}

TProcessamentoRetorno::~TProcessamentoRetorno() = default;

kt::DataSet& TProcessamentoRetorno::Linhas() const
{
    return servico_ ? dadosRetorno().CDS_RetornoPlugBoleto : dadosRetorno().cdsRetorno;
}

kt::ClientDataSet& TProcessamentoRetorno::Retorno() const { return form_.Retorno(); }

double TProcessamentoRetorno::Banco() const { return num(Retorno().FieldByName(QStringLiteral("CODIGO_BANCO"))); }

void TProcessamentoRetorno::RecarregaErros()
{
    dadosRetorno().RecarregaErros(num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO"))));
}

void TProcessamentoRetorno::Executa()
{
    // One run at a time: a second click while one runs (the run lets events through)
    // finds the session processing and does nothing.
    if (sessao_.etapa == retorno::EtapaRetorno::Processando)
        return;
    const retorno::EtapaEmCurso etapa(sessao_, retorno::EtapaRetorno::Processando);
    avisa({retorno::EstadoComando::ProcessamentoSolicitado});
    contagem_.ignoradas = 0;
    contagem_.rejeitadas.clear();
    if (Banco() == 341)
        RecarregaErros();
    if (perguntaSimNao(QStringLiteral("Deseja realmente processar os títulos importados?")) != kt::mrYes)
        Abort();
    const QString tipo = retorno::TipoRemessaContaRetorno(sessao_.conexao, Retorno(), form_.DaLista().empresa);
    if (tipo == QLatin1String("MM")) {
        servico_ = false;
        progresso_ = true;
    } else if (TipoServicoBoleto(tipo)) {
        servico_ = true;
        progresso_ = true;
        avisa({retorno::EstadoComando::ProcessamentoSolicitado});
        contagem_.rejeitadas.clear();
        if (Banco() == 341)
            RecarregaErros();
        if (!Linhas().Active() || Linhas().IsEmpty()) {
            form_.ExibeMensagem(QStringLiteral("Não existe nenhum título importado para processar o retorno.\r\r"
                                               "Importe algum \"arquivo retorno\" para poder processá-lo !"),
                                alerta);
            Abort();
        }
    } else {
        return;
    }
    Processa();
}

void TProcessamentoRetorno::Processa()
{
    const kt::LoggedJob trabalho(QStringLiteral("processamento de retorno"), retorno::DescricaoNoLog(Retorno()));
    if (const QString arquivo = ArquivoDoRetorno(); !arquivo.isEmpty())
        kt::LoggedJob::note(QStringLiteral("arquivo ") + arquivo);
    // What a run reads once (the account's settlement date rule, the instructions'
    // complement types) is read again by every run.
    Q_ContaCorrente.Close();
    Q_ValidaInstrucao.Esquece();
    sessao_.casamento.LembraOcorrencias(true);
    const auto fimDoProcessamento = qScopeGuard([this] { sessao_.casamento.LembraOcorrencias(false); });
    bool completo = false;
    std::exception_ptr falha;
    try {
        kt::DataSet& linhas = Linhas();
        if (!linhas.Active() || linhas.IsEmpty()) {
            form_.ExibeMensagem(QStringLiteral("Não existe nenhum título importado para processar o retorno.\r\r"
                                               "Importe algum \"arquivo retorno\" para poder processá-lo !"),
                                alerta);
            Abort();
        }
        progresso(retorno::Passo::Inicia, linhas.RecordCount());
        GaranteLog();
        GravaCabecalho();
        kt::ClientDataSet& log = dadosRetorno().cdsLog;
        if (editando(log))
            log.Post();
        else if (log.ChangeCount() > 0)
            dadosRetorno().LogGravado();
        if (servico_) {
            if (editando(linhas))
                linhas.Post();
        } else {
            PreparaLinhasProprias();
        }
        // What the window shows: the stored rows must still be these when they are posted.
        const Retrato mostrado = RetratoDasLinhas(linhas);
        for (int tentativa = 1;; ++tentativa) {
            try {
                completo = ExecutaTransacao(mostrado);
                break;
            } catch (const retorno::Conflito&) {
                DesfazTentativa();
                if (tentativa >= 2)
                    throw Erro(kConflito);
                kt::Log::warning(QStringLiteral("processamento de retorno: conflito com outra transação; executado de novo"));
            }
        }
    } catch (const JaProcessado&) {
        EncerraJaProcessado();
        return;
    } catch (const Alterado&) {
        EncerraAlterado();
        return;
    } catch (...) {
        falha = std::current_exception();
    }
    Encerra(completo, falha);
}

bool TProcessamentoRetorno::ExecutaTransacao(const Retrato& mostrado)
{
    try {
        sessao_.conexao.StartTransaction();
        transacao_ = true;
        if (TravaRetorno())
            throw JaProcessado{};
        kt::DataSet& linhas = Linhas();
        if (!telaBloqueada_) {
            posicao_ = linhas.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).Value();
            linhas.DisableControls();
            avisa({retorno::EstadoComando::ExecucaoIniciada});
            telaBloqueada_ = true;
        }
        RecarregaLinhasTravadas();
        if (RetratoDasLinhas(linhas) != mostrado)
            throw Alterado{};
        contagem_ = {};
        qryProcessaRetorno.NovaExecucao();
        tentativa_.reset();
        tentativa_ = std::make_unique<retorno::TentativaDeProcessamento>(
            form_, sessao_, servico_,
            retorno::ExecucaoDoProcessamento{qryProcessaRetorno, Q_ValidaInstrucao, Q_ContaCorrente, contaAberta_, contagem_,
                                             [this] { progresso(retorno::Passo::Avanca); }});
        return tentativa_->Percorre();
    } catch (const kt::DatabaseError& e) {
        if (retorno::ConflitoDeTransacoes(e))
            throw retorno::Conflito{};
        throw;
    }
}

bool TProcessamentoRetorno::TravaRetorno()
{
    // Two windows or two sessions never post one return twice: the second waits here for
    // the first one's commit and then finds the return processed. An import of the return
    // takes the same lock, so the rows cannot be replaced while they are posted.
    return retorno::TravaRetorno(sessao_.conexao, num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")))) == retorno::EstadoRetorno::Processado;
}

void TProcessamentoRetorno::RecarregaLinhasTravadas()
{
    // Locked until the commit: an exclusion or a correction in another window waits for it.
    executa(sessao_.conexao, QStringLiteral("SELECT 1 FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = CAST(:RETORNO AS numeric) FOR UPDATE"),
            {{QStringLiteral("RETORNO"), num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")))}});
    kt::DataSet& linhas = Linhas();
    linhas.Close();
    linhas.Open();
}

TProcessamentoRetorno::Retrato TProcessamentoRetorno::RetratoDasLinhas(kt::DataSet& linhas)
{
    Retrato retrato;
    if (!linhas.Active())
        return retrato;
    // Each value as its kind and text, the text after its length: no text of a row can
    // stand for two different rows.
    const auto poe = [](QString& s, QChar tipo, const QString& texto) {
        s += tipo;
        s += QString::number(texto.size());
        s += u':';
        s += texto;
    };
    const auto valor = [&poe](QString& s, const kt::Field& f) {
        // An empty text is stored as null: the window's empty text and the stored null are
        // one value.
        if (f.IsNull() || (f.Value().typeId() == QMetaType::QString && f.AsString().isEmpty())) {
            s += u'-';
            return;
        }
        switch (f.Value().typeId()) {
        case QMetaType::QDateTime:
        case QMetaType::QDate: {
            // timestamp(0): whole seconds, as stored; counted on the calendar, which both
            // sides read in the same time zone (cheaper than the instant it stands for).
            const QDateTime d = f.AsDateTime();
            const qint64 ms = d.date().toJulianDay() * 86400000 + d.time().msecsSinceStartOfDay();
            poe(s, u'd', QString::number(qRound64(static_cast<double>(ms) / 1000.0)));
            break;
        }
        case QMetaType::QString:
            poe(s, u's', f.AsString());
            break;
        default:
            // numeric(15,2) at most: what the table keeps of an amount worked out in memory.
            poe(s, u'n', retorno::TextoDuasCasas(f.AsFloat()));
        }
    };
    std::vector<const kt::Field*> campos;
    for (const char* nome : kColunasDoRetrato)
        campos.push_back(&linhas.FieldByName(QString::fromLatin1(nome)));
    const kt::Field& chave = linhas.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO"));
    const int atual = linhas.RecNo();
    linhas.DisableControls();
    const auto volta = qScopeGuard([&linhas, atual] {
        if (atual > 0)
            linhas.SetRecNo(atual);
        linhas.EnableControlsUnchanged();
    });
    // Each row's values as a digest beside its key's (the same key, the same digest); the
    // digests in the order of the keys' (the last row of a key counts), then one digest of
    // them all. A row takes its two digests and nothing more while the rows are gone over.
    using Resumo = std::array<char, 32>;
    const auto resumo = [](const QString& texto) {
        const QByteArray h = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(texto.constData()), texto.size() * static_cast<qsizetype>(sizeof(QChar))),
            QCryptographicHash::Sha256);
        Resumo r{};
        std::memcpy(r.data(), h.constData(), std::min(r.size(), static_cast<size_t>(h.size())));
        return r;
    };
    std::vector<std::pair<Resumo, Resumo>> porChave;
    porChave.reserve(static_cast<size_t>(linhas.RecordCount()));
    QString valores, id;
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        valores.clear();
        for (const kt::Field* f : campos)
            valor(valores, *f);
        id.clear();
        valor(id, chave);
        porChave.emplace_back(resumo(id), resumo(valores));
    }
    if (porChave.empty())
        return retrato;
    std::stable_sort(porChave.begin(), porChave.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QCryptographicHash todos(QCryptographicHash::Sha256);
    for (size_t i = 0; i < porChave.size(); ++i) {
        if (i + 1 < porChave.size() && porChave[i + 1].first == porChave[i].first)
            continue;
        todos.addData(QByteArrayView(porChave[i].first.data(), static_cast<qsizetype>(porChave[i].first.size())));
        todos.addData(QByteArrayView(porChave[i].second.data(), static_cast<qsizetype>(porChave[i].second.size())));
    }
    retrato = todos.result();
    return retrato;
}

void TProcessamentoRetorno::EncerraAlterado()
{
    DesfazTransacao();
    // The window shows the return as the database keeps it: its rows (read again just now,
    // and by the restore below), its log row and error rows.
    RecarregaLogGravado();
    RecarregaErros();
    if (editando(Retorno()))
        form_.GravaRetorno();
    RestauraTela();
    avisa({retorno::EstadoComando::RetornoAlterado});
    form_.ExibeMensagem(kAlterado, alerta);
    Abort();
}

void TProcessamentoRetorno::DesfazTransacao()
{
    transacao_ = false;
    try {
        sessao_.conexao.Rollback();
    } catch (const std::exception&) {
    }
}

void TProcessamentoRetorno::RecarregaLogGravado()
{
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    cancelaEdicao(log);
    log.Close();
    log.Open();
    if (!log.IsEmpty())
        dadosRetorno().LogGravado();
    cancelaEdicao(dadosRetorno().cdsLogItem);
    dadosRetorno().cdsLogItem.CancelUpdates();
    dadosRetorno().cdsErros.CancelUpdates();
}

void TProcessamentoRetorno::DesfazTentativa()
{
    DesfazTransacao();
    // The attempt's log items and error rows were in the window only.
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    cancelaEdicao(itens);
    itens.CancelUpdates();
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    cancelaEdicao(erros);
    const QList<double> errosDaTentativa = tentativa_ ? tentativa_->Erros() : QList<double>();
    tentativa_.reset();
    for (const double id : errosDaTentativa)
        if (erros.Locate(QStringLiteral("ID_LOG_RETORNO_ERRO"), id))
            erros.Delete();
    cancelaEdicao(Linhas());
}

void TProcessamentoRetorno::EncerraJaProcessado()
{
    DesfazTransacao();
    // The window shows the return as the other run left it.
    RecarregaLogGravado();
    if (editando(Retorno()))
        form_.GravaRetorno();
    RestauraTela();
    avisa({.estado = retorno::EstadoComando::RetornoProcessado, .servico = servico_});
    form_.ExibeMensagem(QStringLiteral("Este retorno já foi processado em outra janela ou por outro usuário. Nada foi lançado de "
                                       "novo."),
                        alerta);
    Abort();
}

void TProcessamentoRetorno::GaranteLog()
{
    // The log row carries the processed flag: a return without one (its reader stopped
    // before writing it) gets it now, or a settled return would stay pending.
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    if (!log.Active())
        log.Open();
    if (!log.IsEmpty())
        return;
    log.Append();
    log.FieldByName(QStringLiteral("REGISTROS")).SetAsInteger(Linhas().RecordCount());
    log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(0);
    log.Post();
    dadosRetorno().qryLogItem.ParamByName(QStringLiteral("ID_LOG_RETORNO")).SetAsFloat(num(log.FieldByName(QStringLiteral("ID_LOG_RETORNO"))));
}

void TProcessamentoRetorno::GravaCabecalho()
{
    kt::ClientDataSet& r = Retorno();
    if (r.State() == kt::DataSetState::Browse)
        r.Edit();
    r.FieldByName(QStringLiteral("NOME_ARQUIVO")).SetValue(dadosRetorno().cdsLog.FieldByName(QStringLiteral("ARQUIVO")).Value());
    form_.GravaRetorno();
}

void TProcessamentoRetorno::PreparaLinhasProprias()
{
    kt::ClientDataSet& linhas = dadosRetorno().cdsRetorno;
    if (editando(linhas)) {
        linhas.Post();
        dadosRetorno().cdsErros.ApplyUpdates(-1);
    }
    // A row the database refused is in the window only: processing it would settle a
    // line the return does not keep.
    if (linhas.ChangeCount() > 0)
        linhas.ApplyUpdates(-1);
    if (linhas.ChangeCount() > 0) {
        form_.ExibeMensagem(QStringLiteral("Há linhas deste retorno que não foram gravadas no banco de dados (mostradas em "
                                           "itálico).\r\rCorrija-as ou importe o arquivo de novo antes de processar o retorno."),
                            alerta);
        Abort();
    }
    bool liquidados = false;
    if (!ExisteItemAtivo(liquidados)) {
        form_.ExibeMensagem(QStringLiteral("Não existe item Ativo para ser processado.\r\r"
                                           "Verifique se não foram todos Ignorados/Excluído!"),
                            alerta);
        Abort();
    }
    if (liquidados && perguntaSimNao(QStringLiteral("O arquivo de retorno contém títulos já liquidados (títulos destacados em "
                                              "vermelho)! Deseja continuar o processamento?")) != kt::mrYes)
        Abort();
}

bool TProcessamentoRetorno::ExisteItemAtivo(bool& HasSettled)
{
    HasSettled = false;
    bool ativo = false;
    kt::DataSet& linhas = dadosRetorno().cdsRetorno;
    // The titles of the active rows, asked about all at once.
    QByteArray titulos("{");
    retorno::ParaCadaLinha(linhas, [&] {
        if (num(linhas.FieldByName(QStringLiteral("EXCLUIDO"))) != 0 || num(linhas.FieldByName(QStringLiteral("pago_pix"))) != 0)
            return;
        ativo = true;
        if (titulos.size() > 1)
            titulos += ',';
        titulos += QByteArray::number(num(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))), 'g', 17);
    });
    titulos += '}';
    if (!ativo)
        return false;
    Q_Titulo.Close();
    Q_Titulo.ParamByName(QStringLiteral("titulos")).SetAsString(QString::fromLatin1(titulos));
    Q_Titulo.Open();
    HasSettled = !Q_Titulo.IsEmpty() && Q_Titulo.Fields(0).AsInteger() != 0;
    return ativo;
}

// ---------------------------------------------------------------- closing

void TProcessamentoRetorno::Encerra(bool completo, std::exception_ptr falha)
{
    const bool naTransacao = transacao_;
    std::exception_ptr erroEncerramento;
    try {
        if (transacao_) {
            if (completo && !falha && contagem_.inconsistencias == 0)
                Confirma();
            else
                Desfaz();
            if (editando(dadosRetorno().cdsLog))
                dadosRetorno().cdsLog.Post();
            if (editando(Retorno())) {
                form_.GravaRetorno();
                avisa({retorno::EstadoComando::RetornoGravado});
            }
        }
        kt::ClientDataSet& proprias = dadosRetorno().cdsRetorno;
        if (proprias.Active() && editando(proprias))
            proprias.Post();
    } catch (const EAbort&) {
        erroEncerramento = std::current_exception();
    } catch (const std::exception& e) {
        erroEncerramento = std::make_exception_ptr(Erro(comProblemas(TextoDoErro(e))));
    }
    RestauraTela();
    if (erroEncerramento)
        std::rethrow_exception(erroEncerramento);
    if (!falha)
        return;
    try {
        std::rethrow_exception(falha);
    } catch (const EAbort&) {
        throw;
    } catch (const std::exception& e) {
        // An error that stopped the run: the rollback above undid it all.
        if (naTransacao)
            throw Erro(comProblemas(TextoDoErro(e)));
        throw;
    }
}

QString TProcessamentoRetorno::ArquivoDoRetorno() const
{
    // The file this return's rows were read from, as its log row keeps it; the last file
    // chosen in the window may belong to another return.
    const kt::ClientDataSet& log = dadosRetorno().cdsLog;
    return log.IsEmpty() ? QString() : log.FieldByName(QStringLiteral("ARQUIVO")).AsString().trimmed();
}

void TProcessamentoRetorno::Confirma()
{
    const QString arquivo = ArquivoDoRetorno();
    const bool existe = !arquivo.isEmpty() && QFileInfo(arquivo).isFile();
    const double sequencial = num(Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")));
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    kt::ClientDataSet& itens = dadosRetorno().cdsLogItem;
    try {
        // What says the return is processed goes with the settlements, or not at all.
        if (existe)
            retorno::GravaTextoArquivoRetorno(sessao_.conexao, arquivo, sequencial);
        if (servico_)
            retorno::GravaSituacaoPlugBoleto(sessao_.conexao, sequencial);
        // Rows an earlier run rejected and this one settled are rejected no more.
        executa(sessao_.conexao, QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET rejeitado = 0"
                                                " WHERE sequencial_retorno = CAST(:RETORNO AS numeric) AND rejeitado = 1 AND situacao = 'O'"),
                {{QStringLiteral("RETORNO"), sequencial}});
        dadosRetorno().GravaItensDoLog();
        if (log.State() == kt::DataSetState::Browse)
            log.Edit();
        log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(contagem_.processadas);
        log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(0);
        log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(1);
        if (!servico_)
            log.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(contagem_.ignoradas);
        log.Post();
        transacao_ = false;
        sessao_.conexao.Commit();
    } catch (...) {
        transacao_ = false;
        try {
            sessao_.conexao.Rollback();
        } catch (const std::exception&) {
            // The error that stopped the commit is the one to report.
        }
        // The window shows the log row and its items as the database keeps them.
        try {
            cancelaEdicao(log);
            log.Close();
            log.Open();
            if (!log.IsEmpty())
                dadosRetorno().LogGravado();
            cancelaEdicao(itens);
            itens.Close();
            itens.Open();
        } catch (const std::exception&) {
        }
        throw;
    }
    avisa({.estado = retorno::EstadoComando::RetornoProcessado, .servico = servico_});
    const QString aviso = existe ? RenomeiaArquivo(arquivo) : QString();
    if (progresso_)
        progresso(retorno::Passo::Conclui);
    const QString concluido =
        QStringLiteral("Processamento concluído!\rForam processadas ") + kt::IntToStr(contagem_.processadas) + QStringLiteral(" linhas.");
    kt::Mensagens::atual().mostra(
        {QStringLiteral(".:: Confirma Processamento Retorno ::."), concluido, kt::Icone::Informacao, kt::Botoes::Ok});
    if (!aviso.isEmpty())
        form_.ExibeMensagem(aviso, alerta);
    // The run's result, whatever was said of the file after it: the return is processed.
    kt::LoggedJob::shown(concluido, kt::Mostrada::Informacao);
    if (servico_) {
        kt::ClientDataSet& r = Retorno();
        if (r.State() == kt::DataSetState::Browse)
            r.Edit();
        r.FieldByName(QStringLiteral("SITUACAO_PLUGBOLETO")).SetAsString(QStringLiteral("Processado"));
        avisa({retorno::EstadoComando::ServicoProcessado});
    }
}

QString TProcessamentoRetorno::RenomeiaArquivo(const QString& arquivo)
{
    const QString destino = retorno::NomeArquivoProcessado(arquivo);
    if (destino == arquivo)
        return QString();
    const QString fim = QStringLiteral(" O arquivo continua com o nome que tinha; renomeie-o ou retire-o da pasta para que não seja "
                                       "importado de novo.");
    // An earlier file of the same name is never overwritten.
    if (QFileInfo::exists(destino))
        return QStringLiteral("O retorno foi processado, mas o arquivo \"%1\" não foi renomeado para \"%2\": já existe um arquivo "
                              "com esse nome.")
                   .arg(arquivo, destino) +
               fim;
    QFile f(arquivo);
    if (!f.rename(destino))
        return QStringLiteral("O retorno foi processado, mas o arquivo \"%1\" não foi renomeado para \"%2\": %3.")
                   .arg(arquivo, destino, f.errorString()) +
               fim;
    return QString();
}

void TProcessamentoRetorno::Desfaz()
{
    if (contagem_.inconsistencias > 0)
        kt::Mensagens::atual().mostra({QStringLiteral(".:: Inconsistências no Processamento de Retorno ::."),
                                       QStringLiteral("Existe ") + kt::IntToStr(contagem_.inconsistencias) +
                                           QStringLiteral(" linha(s) com inconsistência no Retorno.") + QStringLiteral("\r") +
                                           QStringLiteral("Acerte essas inconsistências e tente processar novamente."),
                                       kt::Icone::Aviso, kt::Botoes::Ok});
    transacao_ = false;
    sessao_.conexao.Rollback();
    kt::ClientDataSet& log = dadosRetorno().cdsLog;
    if (log.State() == kt::DataSetState::Browse)
        log.Edit();
    log.FieldByName(QStringLiteral("IMPORTADOS")).SetAsInteger(0);
    log.FieldByName(QStringLiteral("REJEITADOS")).SetAsInteger(contagem_.inconsistencias);
    log.FieldByName(QStringLiteral("PROCESSADO")).SetAsInteger(0);
    if (!servico_)
        log.FieldByName(QStringLiteral("EXCLUIDO")).SetAsInteger(contagem_.ignoradas);
    cancelaEdicao(dadosRetorno().cdsLogItem);
    dadosRetorno().cdsLogItem.CancelUpdates();
    GravaRejeitadas();
}

void TProcessamentoRetorno::GravaRejeitadas()
{
    LimpaClausulaIn(sessao_.conexao, 1);
    for (const qint64 id : std::as_const(contagem_.rejeitadas))
        InsereClausulaIn(sessao_.conexao, 1, QVariant::fromValue(id));
    executa(sessao_.conexao, QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET situacao = 'R', rejeitado = 1"
                                            " WHERE id_arquivo_retorno IN (SELECT numero FROM kevra.clausula_in WHERE chave = 1)"),
            {});
    // The error rows of the failed rows outlive the rollback.
    kt::ClientDataSet& erros = dadosRetorno().cdsErros;
    if (erros.ChangeCount() > 0 && erros.ApplyUpdates(-1) > 0)
        throw Erro(QStringLiteral("As mensagens de erro das linhas rejeitadas não foram gravadas no banco de dados."));
}

void TProcessamentoRetorno::RestauraTela()
{
    if (progresso_)
        progresso(retorno::Passo::Encerra);
    kt::DataSet& linhas = Linhas();
    // The rows are read again and the current one found with the controls still off: the
    // grids start over once, from the rows as they end up.
    if (telaBloqueada_) {
        avisa({retorno::EstadoComando::ExecucaoEncerrada});
        telaBloqueada_ = false;
    } else {
        linhas.DisableControls();
    }
    const auto religa = qScopeGuard([&linhas] { linhas.EnableControls(); });
    contagem_.rejeitadas.clear();
    linhas.Close();
    linhas.Open();
    if (!posicao_.isNull()) {
        try {
            linhas.Locate(QStringLiteral("ID_ARQUIVO_RETORNO"), posicao_);
        } catch (const std::exception&) {
        }
    }
}
