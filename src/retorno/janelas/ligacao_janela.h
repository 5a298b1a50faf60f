#pragma once
// The detail window's side of the commands of its return: what the import, the
// processing, the service page and the matching ask of the window, and the observer they
// notify. The window builds one over its list and hands it its reactions as functions, so
// that the window implements none of the engines' interfaces and the engines never call
// the window's own code: the window stands above them, and they know only the interfaces.

#include "forms/lado_janelas.h"

#include "core/client_dataset.h"
#include "core/mensagens.h"
#include "retorno/casamento_retorno.h"
#include "retorno/janelas/janelas_retorno.h"
#include "retorno/observador_retorno.h"
#include "retorno/sessao_retorno.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace retorno {

class LigacaoDaJanela : public ContextoComando, public TCasamentoRetorno::Formulario, public ObservadorRetorno {
public:
    // What only the window does.
    struct Reacoes {
        std::function<void()> gravaRetorno;             // posts and stores the list's row
        std::function<bool()> processamentoDisponivel;  // "Processar Retorno" is enabled
        std::function<void()> processa;                 // and runs as the button runs it
        std::function<void(Barra, Passo, int)> progresso;
        std::function<void(const Aviso&)> notifica;
    };

    // dono: the list window, while it lives (the matching asks for the list's row only then).
    LigacaoDaJanela(ListaRetornos& lista, QWidget* dono, Reacoes reacoes);

    kt::ClientDataSet& Retorno() const override;
    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;
    void GravaRetorno() override;
    Lista DaLista() const override;
    void SetarDiretorioRetorno(const QString& diretorio, double empresa) override;
    void RecarregaLista() override;
    // The window's open dialog, through the program's dialog service.
    QString EscolheArquivoRetorno(const QString& diretorio) override;
    // Offers processing when the return may be processed and "Processar Retorno" may be
    // clicked now ("Deseja processar o retorno?"), and runs it as the button does.
    void ImportacaoConcluida(bool processavel) override;
    kt::DataSet* linhaLista() override;
    // The window's pending events, at a title search, at most every kIntervaloEventosMs.
    void ProcessaEventos() override;
    void Progresso(Barra barra, Passo passo, int maximo) override;
    void Notifica(const Aviso& aviso) override;

private:
    ListaRetornos& lista_;
    QPointer<QWidget> dono_;
    Reacoes reacoes_;
    QElapsedTimer eventosTratados_;
};

} // namespace retorno
