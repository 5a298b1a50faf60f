/*
 * Connects the commands that work on a return to the window showing it. Questions about company,
 * directory, bank and rows are passed to the list, while saving, processing, progress and notices
 * go to the functions in reacoes_. Only the processing offer and the throttling of events decide
 * anything here.
 */
#include "retorno/janelas/ligacao_janela.h"

#include "forms/servicos_janela.h"

#include <QCoreApplication>

namespace retorno {

LigacaoDaJanela::LigacaoDaJanela(ListaRetornos& lista, QWidget* dono, Reacoes reacoes)
    : lista_(lista), dono_(dono), reacoes_(std::move(reacoes))
{
}

kt::ClientDataSet& LigacaoDaJanela::Retorno() const { return lista_.RetornosDaLista(); }

// The leading :: reaches the global function; without it the method would call itself.
int LigacaoDaJanela::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) { return ::ExibeMensagem(Msg, tipoMensagem); }

void LigacaoDaJanela::GravaRetorno() { reacoes_.gravaRetorno(); }

ContextoComando::Lista LigacaoDaJanela::DaLista() const
{
    return {lista_.EmpresaDaLista(), lista_.DiretorioDaLista(), lista_.BancoDaLista(), lista_.NomeBancoDaLista()};
}

void LigacaoDaJanela::SetarDiretorioRetorno(const QString& diretorio, double empresa) { lista_.GravaDiretorio(diretorio, empresa); }

void LigacaoDaJanela::RecarregaLista() { lista_.RecarregaRetornos(); }

QString LigacaoDaJanela::EscolheArquivoRetorno(const QString& diretorio)
{
    return kt::DialogoArquivo::atual().abrir({QStringLiteral("Arquivo de Retorno"), QStringLiteral("Todos os Arquivos|*.*"), diretorio});
}

void LigacaoDaJanela::ImportacaoConcluida(bool processavel)
{
    // The order matters: the user is asked only once both conditions hold, and any answer but yes
    // leaves the return unprocessed.
    if (processavel && reacoes_.processamentoDisponivel() &&
        ExibeMensagem(QStringLiteral("Deseja processar o retorno?"), confirmacao) == kt::mrYes)
        reacoes_.processa();
}

kt::DataSet* LigacaoDaJanela::linhaLista() { return dono_ ? &lista_.RetornosDaLista() : nullptr; }

void LigacaoDaJanela::ProcessaEventos()
{
    // Often enough for the window to repaint and take a click on "Cancelar"; at every line
    // of a long file, handling the events cost more than finding the line's title.
    if (eventosTratados_.isValid() && eventosTratados_.elapsed() < kIntervaloEventosMs)
        return;
    QCoreApplication::processEvents();
    // Restarted after the events are handled, so their own duration does not count towards the
    // interval. The first call finds the timer invalid and handles events at once.
    eventosTratados_.start();
}

void LigacaoDaJanela::Progresso(Barra barra, Passo passo, int maximo) { reacoes_.progresso(barra, passo, maximo); }

void LigacaoDaJanela::Notifica(const Aviso& aviso) { reacoes_.notifica(aviso); }

} // namespace retorno
