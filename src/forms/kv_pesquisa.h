#pragma once
// TkvPesquisa: the small lookup button beside an input field. Its options name a
// statement (:name parameters, captions as double-quoted aliases), the field that takes
// the chosen code (Return) and the label that shows its description (Description).
//
//   kvPesquisa1->MirovantOptions.SetSQL("SELECT NUMERO_CONTA \"Conta\", NOME \"Nome\" ..."
//                                       " WHERE CODIGO_BANCO = :CODIGO_BANCO");
//   kvPesquisa1->MirovantOptions.Result = 1;  ...ResultDesc = 2;
//   kvPesquisa1->MirovantOptions.SetReturn(edit);  ...Description = label;
//   kvPesquisa1->OnParam = [](TkvPesquisa& b) { b.MirovantOptions.ParamByName("CODIGO_BANCO").SetValue(237); };
//
// A click (or F3 in the field) opens TF_PesquisaGlobal_kv; the chosen code goes into the
// field, its description into the label. Leaving the field with a typed code looks the
// description up in the database (parameters and the code bound), or shows MsgNotFound
// as an error and brings the focus back; then the field's own exit handler runs.

#include "forms/lado_janelas.h"

#include "core/db/query.h"

#include <QMap>
#include <QPointer>
#include <QToolButton>

#include <functional>
#include <vector>

class QKeyEvent;
class QLabel;
class QLineEdit;
class TF_PesquisaGlobal_kv;
class TkvPesquisa;

namespace kvPesquisa {

enum TOperador { Iniciado, Finalizado, Contendo, Igual, Menor, MenorIgual, Maior, MaiorIgual, Diferente };

class TMirovant {
public:
    explicit TMirovant(TkvPesquisa* dono) : dono_(dono) {}
    TMirovant(const TMirovant&) = delete;
    TMirovant& operator=(const TMirovant&) = delete;
    ~TMirovant();

    // Copies every option but Return (a field belongs to one button).
    void Assign(const TMirovant& outro);

    bool Active() const { return false; }
    // Runs the statement once on Connection and says so ("SQL Executado com Sucesso !");
    // the switch is off again afterwards.
    void SetActive(bool ativo);

    int PacketRecords = -1;
    kt::Connection* Connection = nullptr;   // Global_Library's when not set
    QString MsgNotFound = QStringLiteral("...Não Encontrado");

    QLineEdit* Return() const;
    QWidget* ReturnWidget() const { return return_.data(); }
    // Binds the field: its focus exit and key presses go through the button first.
    void SetReturn(QLineEdit* campo);

    const QString& SQL() const { return sql_; }
    // Rebuilds Params, one unset parameter per :name of the text.
    void SetSQL(const QString& sql);

    int Result = 0;
    int Default = 1;
    TOperador Operator = Contendo;
    QLabel* Description = nullptr;
    int ResultDesc = 0;
    int Width = 468;

    std::vector<kt::Param> Params;
    kt::Param& ParamByName(const QString& nome);
    // The parameters that have a value, by name.
    QMap<QString, QVariant> ValoresDosParametros() const;

    kt::Connection& Conexao() const;

private:
    TkvPesquisa* dono_;
    // Held as a widget: a field being destroyed is no longer a QLineEdit, and its last
    // events still pass through the button's filter.
    QPointer<QWidget> return_;
    QString sql_;
};

} // namespace kvPesquisa

class TkvPesquisa : public QToolButton {
    Q_OBJECT
public:
    explicit TkvPesquisa(QWidget* parent = nullptr);
    ~TkvPesquisa() override;

    kvPesquisa::TMirovant MirovantOptions{this};
    // The window sets the statement's parameters here.
    std::function<void(TkvPesquisa&)> OnParam;
    // The window's own click handler; runs after the lookup.
    std::function<void()> OnClick;
    // The field's own exit and key-down handlers, kept by the button.
    std::function<void()> OnExitReturn;
    std::function<void(QKeyEvent&)> OnKeyDownReturn;

    QVariant Codigo;            // the last code chosen in the dialog
    bool PesquisaBanco = true;  // the next description lookup goes to the database

    virtual void Param();
    void ValidaParam() { Param(); }

    // The lookup, then OnClick; inside the slot guard.
    void Click();
    // The description of the field's code: from the database, or from the dialog's
    // chosen row right after a pick.
    void PesquisaDescricao();

    // The dialog of the last lookup (its chosen row), while the button lives.
    TF_PesquisaGlobal_kv* Dialogo() const { return dialogo_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pesquisa();
    void descricaoDoBanco();
    void descricaoDaEscolha();
    void saida();

    QPointer<TF_PesquisaGlobal_kv> dialogo_;
};
