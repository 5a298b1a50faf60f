#pragma once
// The boleto service page of the return detail window (accounts "PM" and "PA"): "Consultar"
// fetches the processed return from the service (TServicoBoletoRetorno::ConsultaRetorno)
// into the return's rows and writes the import log row; the deletion ticks of the page's
// rows (in memory only) are set, cleared or inverted, and the ticked rows deleted.
//
// A fetch replaces the rows already loaded only when it succeeds: the deletion and the
// service's inserts run in one transaction, so a fetch that fails leaves the rows as they
// were.

#include "core/client_dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"
#include "retorno/sessao_retorno.h"

#include <QString>

class TRetornoPlugBoleto {
public:
    // What the service page needs of the return detail window besides the return's
    // session: the return, and the callbacks for messages and for the fetch's start and
    // end.
    class Contexto {
    public:
        virtual ~Contexto() = default;

        // The return list's current row; GravaRetorno posts and stores it at once.
        virtual kt::ClientDataSet& Retorno() const = 0;
        virtual void GravaRetorno() = 0;

        virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) = 0;

        // The state line of the fetch: shown with the text, hidden when it is empty.
        virtual void Situacao(const QString& texto) = 0;
        // A fetch starts ("Consultar" disabled, wait cursor) or has stopped (the cursor
        // restored; "Consultar" stays as it is).
        virtual void ConsultaEmCurso(bool emCurso) = 0;
        // A fetch failed: "Consultar" may be clicked again.
        virtual void ConsultaFalhou() = 0;
        // A fetch succeeded: the page's buttons follow, and the rows may be processed.
        virtual void ConsultaConcluida() = 0;
    };

    // The session gives the page's rows, the log row, the file of the last upload and the
    // two insert statements the service fills.
    TRetornoPlugBoleto(Contexto& form, retorno::SessaoRetorno& sessao) : form_(form), sessao_(sessao) {}

    // "Consultar".
    void Consulta();
    // Every row whose tick is `esperado` gets `valor`.
    void SelecionaTodosPlugBoleto(int valor, int esperado);
    void InverteSelecao();
    // Deletes the ticked rows from the return, after the user's confirmation.
    void ExcluiSelecionados();

private:
    void GravaLogRetornoPlugBoleto();
    void ExcluiRetornoPlugBoleto();

    Contexto& form_;
    retorno::SessaoRetorno& sessao_;
};
