#pragma once
// What a command of a return (the import, the reading, the processing, the service page)
// tells the window as it runs: its bars, and each step it reaches. The window implements
// one observer and reacts; the engines only notify it, and never wait for an answer.

#include <QString>

namespace retorno {

// How often, at most, a long command lets the window handle its events and move a bar:
// at every line or row of a long return that cost more than the line or row itself.
constexpr int kIntervaloEventosMs = 40;

// The bar a command moves: the import's (one step per line read), the processing's on
// the rows page or on the service page.
enum class Barra { Leitura, Processamento, Servico };
// Shown (the import's bar, before its file is chosen), started at 0 of a maximum (0: no
// count known, the bar only says that work goes on), one step further, at its end (the
// work is done and nothing is left to cancel: before the command says it is concluded), or
// over.
enum class Passo { Mostra, Inicia, Avanca, Conclui, Encerra };

enum class EstadoComando {
    // ---- the import
    ImportacaoSolicitada,     // accepted: the rows are painted as not processed
    LinhasCarregadas,         // a reader ended: linhas, processavel
    ArquivoRegistrado,        // the log row names the file texto (empty: none)
    ImportacaoRecusada,       // the database keeps the return processed or excluded
    ImportacaoEncerrada,      // linhas, processavel (whatever the import's end)
    ArquivoEnviadoAoServico,  // a service account's file went to the boleto service
    // ---- the processing
    ProcessamentoSolicitado,  // accepted: the rows are painted as processed
    ExecucaoIniciada,         // the rows are being settled: no other command meanwhile
    ExecucaoEncerrada,
    RetornoGravado,           // the list row was stored at the end of a run
    RetornoProcessado,        // committed (servico: a service return)
    ServicoProcessado,        // a service return's state says "Processado"
    RetornoAlterado,          // the rows changed elsewhere and were read again
    // ---- the service page's fetch
    Situacao,                 // the state line says texto (empty: hidden)
    ConsultaIniciada,
    ConsultaParada,           // started or not, the fetch is over
    ConsultaFalhou,
    ConsultaConcluida,
};

struct Aviso {
    EstadoComando estado;
    bool linhas = false;       // the return has rows
    bool processavel = false;  // and may be processed
    bool servico = false;      // the return is of a boleto service account
    QString texto{};
};

class ObservadorRetorno {
public:
    virtual ~ObservadorRetorno() = default;
    // maximo counts for Passo::Inicia only. An Avanca of the reading may stop it (the
    // user cancelled): the silent abort goes through the reader to the import.
    virtual void Progresso(Barra barra, Passo passo, int maximo) = 0;
    virtual void Notifica(const Aviso& aviso) = 0;
};

} // namespace retorno
