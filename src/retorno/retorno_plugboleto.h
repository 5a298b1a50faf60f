#pragma once
// The boleto service page of the return detail window (accounts "PM" and "PA"): "Consultar"
// fetches the processed return from the service (TServicoBoletoRetorno::ConsultaRetorno)
// into the return's rows and writes the import log row; the deletion ticks of the page's
// rows (in memory only) are set, cleared or inverted, and the ticked rows deleted.
//
// A fetch replaces the rows already loaded only when it succeeds: the deletion and the
// service's inserts run in one transaction, so a fetch that fails leaves the rows as they
// were.

class TF_ArquivoRetornoDetalhe;

class TRetornoPlugBoleto {
public:
    explicit TRetornoPlugBoleto(TF_ArquivoRetornoDetalhe& form) : form_(form) {}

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

    TF_ArquivoRetornoDetalhe& form_;
};
