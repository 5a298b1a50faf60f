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
    // The session gives the page's rows, the log row, the file of the last upload, the
    // two insert statements the service fills and the observer told the fetch's steps.
    TRetornoPlugBoleto(retorno::ContextoComando& form, retorno::SessaoRetorno& sessao) : form_(form), sessao_(sessao) {}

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

    void avisa(const retorno::Aviso& aviso) { sessao_.observador.Notifica(aviso); }

    retorno::ContextoComando& form_;
    retorno::SessaoRetorno& sessao_;
};
