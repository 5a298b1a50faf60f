// The reconcile dialog on its own: columns by update kind, actions, filters, the cells
// shown for each action, corrections, and what Cancel returns.
#include "forms/reconcile.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace kt;

namespace {

struct Dados {
    ClientDataSet cds{QStringLiteral("Main_CDS")};
    Dados()
    {
        cds.AddField(QStringLiteral("ID"), FieldType::Int32);
        cds.AddField(QStringLiteral("NOME"), FieldType::String, 40).DisplayLabel = QStringLiteral("Nome");
        cds.AddField(QStringLiteral("CODIGO"), FieldType::Int32);
        cds.AddField(QStringLiteral("DADOS"), FieldType::Blob);
        cds.CreateDataSet();
    }
};

ReconcileRow linha(UpdateKind tipo, OptionalValues antigos, OptionalValues novos, OptionalValues atuais)
{
    ReconcileRow r;
    r.kind = tipo;
    r.oldValues = std::move(antigos);
    r.newValues = std::move(novos);
    r.curValues = std::move(atuais);
    return r;
}

QStringList cabecalhos(const TReconcileErrorForm& f)
{
    QStringList r;
    for (int c = 0; c < f.UpdateData->columnCount(); ++c)
        r << f.UpdateData->horizontalHeaderItem(c)->text();
    return r;
}

QStringList acoes(const TReconcileErrorForm& f)
{
    QStringList r;
    for (int i = 0; i < f.ActionGroup->count(); ++i)
        r << f.ActionGroup->item(i)->text();
    return r;
}

// The grid as "cell|cell" lines.
QStringList celulas(const TReconcileErrorForm& f)
{
    QStringList r;
    for (int l = 0; l < f.UpdateData->rowCount(); ++l) {
        QStringList c;
        for (int k = 0; k < f.UpdateData->columnCount(); ++k)
            c << (f.UpdateData->item(l, k) ? f.UpdateData->item(l, k)->text() : QString());
        r << c.join(u'|');
    }
    return r;
}

const QByteArray kBytes("\x01\x02", 2);

TEST(Reconcile, ModifyWithAConflictingValue)
{
    Dados d;
    ReconcileRow r = linha(UpdateKind::Modify, {1, QStringLiteral("Ana"), 1, kBytes},
                           {std::nullopt, std::nullopt, -5, std::nullopt},
                           {std::nullopt, QStringLiteral("Ana Maria"), std::nullopt, std::nullopt});
    TReconcileErrorForm f(d.cds, r, {QStringLiteral("violação"), QStringLiteral("contexto"), QString()});
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Erro na Atualização - Main_CDS"));
    EXPECT_EQ(f.UpdateType->text(), QStringLiteral("Alteração"));
    EXPECT_TRUE(f.UpdateType->font().bold());
    EXPECT_EQ(f.ErrorMsg->toPlainText(), QStringLiteral("violação\ncontexto"));
    EXPECT_TRUE(f.ErrorMsg->isReadOnly());
    EXPECT_EQ(cabecalhos(f), (QStringList{QStringLiteral("Nome do Campo"), QStringLiteral("Alteração do Valor"),
                                          QStringLiteral("Valor Conflitante"), QStringLiteral("Valor Original")}));
    EXPECT_EQ(acoes(f), (QStringList{QStringLiteral("Pular"), QStringLiteral("Cancelar"), QStringLiteral("Corrigir"),
                                     QStringLiteral("Atualizar"), QStringLiteral("Juntar")}));
    EXPECT_EQ(f.SelectedAction(), ReconcileAction::Skip);
    EXPECT_TRUE(f.ConflictsOnly->isEnabled());
    EXPECT_TRUE(f.ConflictsOnly->isChecked());
    EXPECT_TRUE(f.ChangedOnly->isEnabled());
    EXPECT_EQ(celulas(f), QStringList{QStringLiteral("Nome|<Inalterado>|Ana Maria|Ana")});

    f.ConflictsOnly->setChecked(false);
    EXPECT_EQ(celulas(f), (QStringList{QStringLiteral("ID|<Inalterado>||1"), QStringLiteral("Nome|<Inalterado>|Ana Maria|Ana"),
                                       QStringLiteral("CODIGO|-5||1"), QStringLiteral("DADOS|<Inalterado>||(Binary)")}));
    f.ChangedOnly->setChecked(true);
    EXPECT_EQ(celulas(f), QStringList{QStringLiteral("CODIGO|-5||1")});
    f.ChangedOnly->setChecked(false);

    f.SelectAction(ReconcileAction::Merge);
    EXPECT_EQ(celulas(f)[1], QStringLiteral("Nome|<Inalterado>|Ana Maria|Ana Maria"));
    f.SelectAction(ReconcileAction::Refresh);
    EXPECT_EQ(celulas(f)[2], QStringLiteral("CODIGO|<Inalterado>||1"));
    f.SelectAction(ReconcileAction::Cancel);
    EXPECT_EQ(celulas(f)[2], QStringLiteral("CODIGO|<Inalterado>||1"));
    EXPECT_FALSE(f.SetCorrection(QStringLiteral("CODIGO"), QStringLiteral("9")));
    EXPECT_FALSE(f.UpdateData->item(2, 1)->flags() & Qt::ItemIsEditable);

    // Corrigir: only the new values are editable; an edit that does not convert keeps
    // the dialog open, a good one is written into the row.
    f.SelectAction(ReconcileAction::Correct);
    EXPECT_TRUE(f.UpdateData->item(2, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(f.UpdateData->item(2, 3)->flags() & Qt::ItemIsEditable);
    f.show();
    teste::Roteiro().limpa();
    ASSERT_TRUE(f.SetCorrection(QStringLiteral("CODIGO"), QStringLiteral("nove")));
    QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(teste::Roteiro().mostradas.size(), 1u);
    ASSERT_TRUE(f.SetCorrection(QStringLiteral("CODIGO"), QStringLiteral("9")));
    EXPECT_EQ(celulas(f)[2], QStringLiteral("CODIGO|9||1"));
    QTest::mouseClick(f.OKBtn, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(r.newValues[2], QVariant::fromValue<qint32>(9));
    EXPECT_FALSE(r.newValues[1].has_value());
}

TEST(Reconcile, InsertAndDeleteShowOnlyTheirValues)
{
    Dados d;
    {
        ReconcileRow r = linha(UpdateKind::Insert, {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                               {7, QStringLiteral("Eva"), std::nullopt, std::nullopt},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        TReconcileErrorForm f(d.cds, r, {QStringLiteral("chave duplicada"), QString(), QString()});
        EXPECT_EQ(f.UpdateType->text(), QStringLiteral("Inclusão"));
        EXPECT_EQ(f.ErrorMsg->toPlainText(), QStringLiteral("chave duplicada"));
        EXPECT_EQ(cabecalhos(f), (QStringList{QStringLiteral("Nome do Campo"), QStringLiteral("Inclusão do Valor")}));
        EXPECT_EQ(acoes(f), (QStringList{QStringLiteral("Pular"), QStringLiteral("Cancelar"), QStringLiteral("Corrigir")}));
        EXPECT_FALSE(f.ConflictsOnly->isEnabled());
        EXPECT_TRUE(f.ChangedOnly->isEnabled());
        f.ChangedOnly->setChecked(true);
        EXPECT_EQ(celulas(f), (QStringList{QStringLiteral("ID|7"), QStringLiteral("Nome|Eva")}));
    }
    {
        ReconcileRow r = linha(UpdateKind::Delete, {2, QStringLiteral("Bruno"), 2, std::nullopt},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        TReconcileErrorForm f(d.cds, r, {QStringLiteral("filho"), QString(), QString()});
        EXPECT_EQ(f.UpdateType->text(), QStringLiteral("Exclusão"));
        EXPECT_EQ(cabecalhos(f), (QStringList{QStringLiteral("Nome do Campo"), QStringLiteral("Valor Original")}));
        EXPECT_FALSE(f.ChangedOnly->isEnabled());
        EXPECT_EQ(celulas(f)[1], QStringLiteral("Nome|Bruno"));
    }
    {
        // Nothing left to show.
        ReconcileRow r = linha(UpdateKind::Insert, {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                               {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
        TReconcileErrorForm f(d.cds, r, {});
        f.ChangedOnly->setChecked(true);
        EXPECT_EQ(celulas(f), QStringList{QStringLiteral("<Sem Registros>|")});
    }
}

TEST(Reconcile, CancelOrClosingReturnsAbortAndOkTheSelectedAction)
{
    Dados d;
    ReconcileRow r = linha(UpdateKind::Modify, {1, QStringLiteral("Ana"), 1, std::nullopt},
                           {std::nullopt, std::nullopt, -5, std::nullopt},
                           {std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    auto& modal = teste::RoteiroModal();
    modal.limpa();
    modal.roteiros.push_back([](QDialog& f) { QTest::mouseClick(static_cast<TReconcileErrorForm&>(f).CancelBtn, Qt::LeftButton); });
    modal.roteiros.push_back([](QDialog& f) { QTest::keyClick(&f, Qt::Key_Escape); });
    modal.roteiros.push_back([](QDialog& f) { f.close(); });
    modal.roteiros.push_back([](QDialog& f) {
        auto& t = static_cast<TReconcileErrorForm&>(f);
        t.SelectAction(ReconcileAction::Cancel);
        QTest::mouseClick(t.OKBtn, Qt::LeftButton);
    });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(TrataErroReconciliacao(d.cds, r, {}), ReconcileAction::Abort);
    EXPECT_EQ(TrataErroReconciliacao(d.cds, r, {}), ReconcileAction::Cancel);
    EXPECT_EQ(modal.exibidas.size(), 4);
}

} // namespace
