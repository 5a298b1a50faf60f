#pragma once
// What the return window tests share: a fresh start, the list searched for a bank and a
// period, and the detail window of a return opened through the list's edit command.

#include "forms/num_edit.h"
#include "gui/remessa_telas.h"
#include "retorno/janelas/arquivo_retorno.h"
#include "retorno/janelas/arquivo_retorno_detalhe.h"
#include "support/retorno_janelas_teste.h"

#include <QDateEdit>

#include <functional>

namespace kt::teste {

// Every scripted service empty and the return fixtures gone.
inline void RecomecaJanelasRetorno()
{
    RecomecaRetornos();
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrOk;
    RoteiroModal().limpa();
    RoteiroDialogo().limpa();
}

// The list on the screen, searched for the bank in the period.
inline std::unique_ptr<TF_ArquivoRetorno> ListaRetornos(double banco, const QDate& de, const QDate& ate)
{
    auto lista = std::make_unique<TF_ArquivoRetorno>();
    MostraAtiva(*lista);
    lista->nedtCodBanco->SetValue(banco);
    lista->nedtCodBancoExit();
    lista->cxDataInicial->setDate(de);
    lista->cxDataFinal->setDate(ate);
    ExecutaProtegido([&] { lista->B_LocalizaClick(); });
    return lista;
}

inline TF_ArquivoRetornoDetalhe& DetalheRetorno(QDialog& d) { return dynamic_cast<TF_ArquivoRetornoDetalhe&>(d); }

// The return opened in the detail window by the list's edit command; the script plays
// the user while it is shown (the window is hidden afterwards if the script leaves it).
inline void AbreDetalhe(TF_ArquivoRetorno& lista, double retorno, const std::function<void(TF_ArquivoRetornoDetalhe&)>& roteiro)
{
    ASSERT_TRUE(lista.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno)) << retorno;
    RoteiroModal().roteiros.push_back([roteiro](QDialog& d) { roteiro(DetalheRetorno(d)); });
    lista.B_Altera->Click();
}

} // namespace kt::teste
