/*
 * Gives window tests a small list and detail pair plus the rows to fill them. Recomeca loads the
 * rows and empties the scripted answers, so it goes before a window is built. ListaTeste then ties
 * query, grid and buttons together and tells its data control to use DetalheTeste as the detail
 * form. The detail's edits bind to the list's own Main_CDS, so both windows work on one dataset
 * and one current row.
 */
#pragma once
// A list window and its detail window over the test table, built as the module's
// windows are: list on TCF_EntryGrid7 with a data control, detail on TCF_DetailGrid7
// with data-aware edits.

#include "core/global_library.h"
#include "forms/base_forms.h"
#include "forms/kv_data_control.h"
#include "forms/kv_db_edit.h"
#include "forms/kv_filtro.h"
#include "support/cadastro_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"

#include <QLayout>

namespace kt::teste {

class DetalheTeste : public TCF_DetailGrid7 {
public:
    // The parent must be a TCF_EntryGrid7: the static_cast below does not check it, and the edits
    // keep working on that list's dataset.
    explicit DetalheTeste(QWidget* lista) : TCF_DetailGrid7(lista)
    {
        setWindowTitle(QStringLiteral("Cadastro Detalhe"));
        auto* cds = &static_cast<TCF_EntryGrid7*>(lista)->Main_CDS;
        // The object names matter beyond this loop: Edit() searches by them and ListaTeste names
        // "EdNome" as the first tab field.
        for (auto [nome, campo] : {std::pair{"EdId", "ID"}, std::pair{"EdNome", "NOME"}, std::pair{"EdCodigo", "CODIGO"}}) {
            auto* e = new TkvDBEdit(Client);
            e->setObjectName(QString::fromLatin1(nome));
            e->SetDataField(cds, QString::fromLatin1(campo));
            Client->layout()->addWidget(e);
        }
    }
    // Gives null when no edit has that object name.
    TkvDBEdit* Edit(const char* nome) const { return findChild<TkvDBEdit*>(QString::fromLatin1(nome)); }
    int mostras = 0;
    void FormShow() override
    {
        TCF_DetailGrid7::FormShow();
        // Counted after the base FormShow returns, so a show that throws there is not counted.
        ++mostras;
    }
};

class ListaTeste : public TCF_EntryGrid7 {
public:
    explicit ListaTeste(bool comFiltro = false)
    {
        setWindowTitle(QStringLiteral("Cadastro"));
        Main_QRY.SetSQL(QStringLiteral("SELECT id, nome, valor, codigo FROM kevra_fin.kt_cadastro"
                                       " WHERE nome LIKE :nome ORDER BY id"));
        // "%" lets through every row whose name is not null, so the list starts unfiltered.
        Main_QRY.ParamByName(QStringLiteral("nome")).SetAsString(QStringLiteral("%"));
        Main_DSP.TableName = QStringLiteral("kevra_fin.kt_cadastro");
        Main_QRY.AfterOpen = [this](DataSet& d) { SetFlagKey(d, {QStringLiteral("ID")}); };
        if (comFiltro) {
            Filtro = new TkvFiltro(Client);
            Filtro->MirovantOptions.MainTable = &Main_CDS;
            Client->layout()->addWidget(Filtro);
        }
        Grade = new DBGrid(Client);
        Grade->SetDataSource(Main_DTS);
        Client->layout()->addWidget(Grade);
        LigaGrade(Grade);
        PrintGrid = Grade;
        Main_kvDataControl = new TkvDataControl(this);
        Main_kvDataControl->MainTable = &Main_CDS;
        Main_kvDataControl->SetButtonInsert(B_Novo);
        Main_kvDataControl->SetButtonEdit(B_Altera);
        Main_kvDataControl->SetButtonDelete(B_Exclui);
        Main_kvDataControl->SetFormDetail<DetalheTeste>();
        Main_kvDataControl->FirstTabField = QStringLiteral("EdNome");
        resize(500, 400);
    }
    DetalheTeste* Detalhe() const { return static_cast<DetalheTeste*>(Main_kvDataControl->vFormDetail()); }

    // Stays null unless the list was built with comFiltro.
    TkvFiltro* Filtro = nullptr;
    DBGrid* Grade;
    TkvDataControl* Main_kvDataControl;
};

inline const std::vector<LinhaCadastro>& TresLinhas()
{
    // Built once and handed out by reference, which stays valid for the whole run.
    static const std::vector<LinhaCadastro> l = {
        {1, QStringLiteral("Ana"), 10.0, 1}, {2, QStringLiteral("Bruno"), 20.0, 2}, {3, QStringLiteral("Carla"), 30.0, 3}};
    return l;
}

// Rows whose names hold what searches must take literally: an apostrophe, "%", "_", ":".
inline const std::vector<LinhaCadastro>& LinhasDePesquisa()
{
    // Rows 3 and 4 go together, as do 6 and 7: taken as a LIKE pattern, "100%" would also match
    // "1000 peças", and "Ana_Maria" would also match "AnaXMaria".
    static const std::vector<LinhaCadastro> l = {
        {1, QStringLiteral("Ana"), 10.0, 1},          {2, QStringLiteral("D'Ávila"), 100.0, 2},
        {3, QStringLiteral("100% algodão"), 30.0, 3}, {4, QStringLiteral("1000 peças"), 40.0, 4},
        {5, QStringLiteral("Hora: 10h"), 50.0, 5},    {6, QStringLiteral("Ana_Maria"), 60.0, 6},
        {7, QStringLiteral("AnaXMaria"), 70.0, 7},    {8, QStringLiteral("bruno"), 80.0, 8},
    };
    return l;
}

// The texts of one field in the visible rows, in order.
inline QStringList TextosDaColuna(const DataSet& ds, const QString& campo)
{
    QStringList r;
    const int f = ds.FieldIndex(campo);
    // A closed dataset gives an empty list, because Active() is tested before the row count.
    for (int i = 0; ds.Active() && i < ds.RecordCount(); ++i)
        r << ds.Fields(f).DisplayTextOf(ds.ValueAt(i, f));
    return r;
}

// Every scripted service empty, the table with three rows and no rights row.
inline void Recomeca(const std::vector<LinhaCadastro>& linhas = TresLinhas())
{
    PreparaCadastro(linhas);
    RemoveDireitos();
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrOk;
    RoteiroModal().limpa();
    RoteiroDialogo().respostas.clear();
    RoteiroDialogo().pedidos.clear();
}

} // namespace kt::teste
