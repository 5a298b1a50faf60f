#pragma once
// What the remittance window tests share: a fresh start, the list with an account chosen,
// the detail and dialog of a modal show, and pictures of the windows under the build tree.

#include "core/global_library.h"
#include "core/guarda.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_pesquisa.h"
#include "forms/pesquisa_global_kv.h"
#include "host/inicializacao.h"
#include "remessa/janelas/arquivo_remessa.h"
#include "remessa/janelas/arquivo_remessa_detalhe.h"
#include "remessa/janelas/arquivo_remessa_detalhe_adiciona.h"
#include "support/cadastro_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace kt::teste {

// Every scripted service empty and the remittance demo as loaded.
inline void RecomecaJanelasRemessa()
{
    RecomecaRemessas();
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrOk;
    RoteiroModal().limpa();
    RoteiroPrograma().limpa();
    RoteiroEditor().limpa();
    RoteiroDialogo().limpa();
}

// A list window on the screen with the account typed and left, as the user does it.
inline std::unique_ptr<TF_ArquivoRemessa> ListaComConta(const QString& numeroConta)
{
    auto lista = std::make_unique<TF_ArquivoRemessa>();
    MostraAtiva(*lista);
    if (!numeroConta.isEmpty()) {
        lista->EDT_ContaCorrente->setText(numeroConta);
        ExecutaProtegido([&] { lista->EDT_ContaCorrenteExit(); });
    }
    return lista;
}

inline TF_ArquivoRemessaDetalhe& Detalhe(QDialog& d) { return dynamic_cast<TF_ArquivoRemessaDetalhe&>(d); }
inline TF_ArquivoRemessaDetalheAdiciona& Adiciona(QDialog& d) { return dynamic_cast<TF_ArquivoRemessaDetalheAdiciona&>(d); }

// The column captions of a grid's model.
inline QStringList Titulos(const QAbstractItemModel& m)
{
    QStringList t;
    for (int c = 0; c < m.columnCount(); ++c)
        t << m.headerData(c, Qt::Horizontal).toString();
    return t;
}

// The texts of the boxes shown since the last clearing.
// A control of a window by its object name, as the user finds it on the screen: the
// windows keep their controls to themselves.
template <class T = QWidget>
T& Controle(const QWidget& janela, const char* nome)
{
    T* c = janela.findChild<T*>(QString::fromLatin1(nome));
    if (!c)
        throw std::runtime_error(std::string("controle ausente: ") + nome);
    return *c;
}
inline SpeedButton& Botao(const QWidget& janela, const char* nome) { return Controle<SpeedButton>(janela, nome); }

inline QStringList Mostradas() { return Roteiro().textos(); }

// A picture of the window for a person to look at, under the build tree (not a check).
inline void Captura(QWidget& janela, const QString& nome)
{
    const QString pasta = QCoreApplication::applicationDirPath() + QStringLiteral("/../capturas");
    QDir().mkpath(pasta);
    QCoreApplication::processEvents();
    janela.grab().save(pasta + u'/' + nome + QStringLiteral(".png"));
}

} // namespace kt::teste
