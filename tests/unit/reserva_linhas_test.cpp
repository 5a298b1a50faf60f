#include "core/dataset.h"
#include "core/regioes_grandes.h"
#include "core/reserva_linhas.h"

#include <gtest/gtest.h>

#include <malloc.h>
#ifdef __SANITIZE_ADDRESS__
// The sanitizer runtime's count of the heap in use (its header is not always installed).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <map>
#include <memory_resource>
#include <vector>

using namespace kt;

namespace {

using Celulas = std::pmr::vector<QVariant>;

Celulas celulas(ReservaLinhas& r, size_t n, int marca)
{
    Celulas c(n, QVariant(marca), std::pmr::polymorphic_allocator<QVariant>(&r));
    return c;
}

TEST(ReservaLinhas, BlocosDevolvidosServemAsLinhasSeguintesETudoVoltaNoFim)
{
    ReservaLinhas r;
    std::vector<Celulas> linhas;
    for (int i = 0; i < 2000; ++i)
        linhas.push_back(celulas(r, 12, i));
    EXPECT_EQ(r.EmUso(), 2000u);
    const size_t reservados = r.BytesReservados();
    EXPECT_GE(reservados, 2000 * 12 * sizeof(QVariant));

    // Every other row goes and as many come: they take the blocks given back.
    for (size_t i = 0; i < linhas.size(); i += 2)
        linhas[i] = Celulas(std::pmr::polymorphic_allocator<QVariant>(&r));
    EXPECT_EQ(r.EmUso(), 1000u);
    for (size_t i = 0; i < linhas.size(); i += 2)
        linhas[i] = celulas(r, 12, -static_cast<int>(i));
    EXPECT_EQ(r.EmUso(), 2000u);
    EXPECT_EQ(r.BytesReservados(), reservados);
    for (size_t i = 0; i < linhas.size(); ++i) {
        const int esperado = i % 2 == 0 ? -static_cast<int>(i) : static_cast<int>(i);
        ASSERT_EQ(linhas[i].size(), 12u);
        EXPECT_EQ(linhas[i].front().toInt(), esperado) << i;
        EXPECT_EQ(linhas[i].back().toInt(), esperado) << i;
    }

    linhas.clear();
    EXPECT_EQ(r.EmUso(), 0u);
    EXPECT_EQ(r.BytesReservados(), 0u);
}

// Four sizes are kept; a fifth goes to the heap. Once every kept block is back the sizes
// are forgotten, and the fifth size may become a kept one while a block of it from the
// heap is still out: that block still goes back to the heap (the sanitizer builds catch a
// block freed the wrong way).
TEST(ReservaLinhas, UmTamanhoAlemDosGuardadosVaiAoHeapEVoltaAoHeap)
{
    ReservaLinhas r;
    std::vector<Celulas> guardadas;
    for (size_t n : {4u, 8u, 12u, 16u})
        guardadas.push_back(celulas(r, n, static_cast<int>(n)));
    EXPECT_EQ(r.EmUso(), 4u);
    const size_t reservados = r.BytesReservados();

    Celulas doHeap = celulas(r, 20, 20);
    EXPECT_EQ(r.EmUso(), 4u);
    EXPECT_EQ(r.BytesReservados(), reservados);

    guardadas.clear();
    EXPECT_EQ(r.BytesReservados(), 0u);

    Celulas guardada = celulas(r, 20, 21);
    EXPECT_EQ(r.EmUso(), 1u);
    doHeap = Celulas(std::pmr::polymorphic_allocator<QVariant>(&r));
    EXPECT_EQ(r.EmUso(), 1u);
    Celulas outra = celulas(r, 20, 22);
    EXPECT_EQ(r.EmUso(), 2u);
    EXPECT_EQ(guardada.front().toInt(), 21);
    EXPECT_EQ(outra.back().toInt(), 22);
    // A row far wider than any row kept goes to the heap whatever the sizes kept.
    Celulas larga = celulas(r, 5000, 5);
    EXPECT_EQ(r.EmUso(), 2u);
    EXPECT_EQ(larga[4999].toInt(), 5);
}

struct Linha {
    int codigo;
    QString nome;
    double valor;
};

void confere(DataSet& ds, const std::map<qint64, Linha>& modelo)
{
    ASSERT_EQ(ds.RecordCount(), static_cast<int>(modelo.size()));
    auto it = modelo.begin();
    for (ds.First(); !ds.Eof(); ds.Next(), ++it) {
        ASSERT_EQ(ds.CurrentRowId(), it->first);
        EXPECT_EQ(ds.Fields(0).AsInteger(), it->second.codigo) << it->first;
        EXPECT_EQ(ds.Fields(1).AsString(), it->second.nome) << it->first;
        EXPECT_DOUBLE_EQ(ds.Fields(2).AsFloat(), it->second.valor) << it->first;
    }
}

// Thousands of rows over many chunks, deleted, appended into the blocks given back, edited,
// cancelled and brought back by the change log: every row keeps its own values.
TEST(LinhasNaReserva, MuitasLinhasApagadasReinseridasEditadasGuardamSeusValores)
{
    DataSet ds(QStringLiteral("cdsMuitas"));
    ds.AddField(QStringLiteral("CODIGO"), FieldType::Int32);
    ds.AddField(QStringLiteral("NOME"), FieldType::String, 40);
    ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
    ds.CreateDataSet();
    std::map<qint64, Linha> modelo;
    const auto acrescenta = [&](int codigo) {
        ds.Append();
        ds.Fields(0).SetAsInteger(codigo);
        ds.Fields(1).SetAsString(QStringLiteral("Cliente %1").arg(codigo));
        ds.Fields(2).SetAsFloat(codigo * 1.25);
        ds.Post();
        modelo[ds.CurrentRowId()] = {codigo, QStringLiteral("Cliente %1").arg(codigo), codigo * 1.25};
    };
    for (int i = 1; i <= 6000; ++i)
        acrescenta(i);
    ds.MergeChangeLog();

    std::vector<qint64> apagadas;
    for (ds.First(); !ds.Eof();) {
        if (ds.Fields(0).AsInteger() % 3 == 0) {
            apagadas.push_back(ds.CurrentRowId());
            modelo.erase(ds.CurrentRowId());
            ds.Delete();
        } else {
            ds.Next();
        }
    }
    for (int i = 6001; i <= 7000; ++i)
        acrescenta(i);
    for (ds.First(); !ds.Eof(); ds.Next())
        if (ds.Fields(0).AsInteger() % 7 == 0) {
            ds.Edit();
            ds.Fields(1).SetAsString(QStringLiteral("Alterado %1").arg(ds.Fields(0).AsInteger()));
            ds.Post();
            modelo[ds.CurrentRowId()].nome = QStringLiteral("Alterado %1").arg(ds.Fields(0).AsInteger());
            ds.Edit();
            ds.Fields(2).SetAsFloat(-1);
            ds.Cancel();
        }
    confere(ds, modelo);

    // Half the deletions undone: the rows come back with their values.
    for (size_t i = 0; i < apagadas.size(); i += 2) {
        ds.RevertChange(apagadas[i], UpdateStatus::Deleted);
        const int codigo = static_cast<int>(apagadas[i]);   // ids were handed out as the codes
        modelo[apagadas[i]] = {codigo, QStringLiteral("Cliente %1").arg(codigo), codigo * 1.25};
    }
    confere(ds, modelo);
    const std::vector<PendingChange> log = ds.PendingChanges();
    for (const PendingChange& c : log)
        if (c.status == UpdateStatus::Modified) {
            ASSERT_EQ(c.oldValues.size(), 3u);
            EXPECT_EQ(c.oldValues[1].toString(), QStringLiteral("Cliente %1").arg(c.oldValues[0].toInt()));
        }
}

// Bytes the program holds from the heap (the sanitizer builds have a heap of their own).
// The heap in use and the regions a large store maps apart from it.
size_t heapEmUso()
{
#ifdef __SANITIZE_ADDRESS__
    return __sanitizer_get_current_allocated_bytes() + BytesEmRegioes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd + BytesEmRegioes();
#endif
}

// Closing or emptying a large dataset gives its rows' memory back, as freeing the rows
// one by one did, even after an edit; opening it again starts from nothing.
TEST(LinhasNaReserva, FecharOuEsvaziarDevolveAMemoriaDasLinhas)
{
    DataSet ds(QStringLiteral("cdsGrande"));
    for (int c = 0; c < 20; ++c)
        ds.AddField(QStringLiteral("C%1").arg(c), FieldType::Float);
    const auto enche = [&] {
        ds.CreateDataSet();
        for (int i = 0; i < 50000; ++i) {
            ds.Append();
            ds.Fields(i % 20).SetAsFloat(i);
            ds.Post();
        }
        // An edit leaves the buffer holding room for a row.
        ds.First();
        ds.Edit();
        ds.Fields(0).SetAsFloat(-1);
        ds.Post();
        ds.Edit();
        ds.Cancel();
    };
    const size_t antes = heapEmUso();
    // The typed columns keep a value in a byte at least.
    const size_t celulas = 50000u * 20u;
    enche();
    EXPECT_GE(heapEmUso() - antes, celulas);
    ds.Close();
    EXPECT_LT(heapEmUso() - antes, celulas / 8);

    enche();
    ds.EmptyDataSet();
    EXPECT_LT(heapEmUso() - antes, celulas / 8);
    EXPECT_EQ(ds.RecordCount(), 0);
    ds.Append();
    ds.Fields(3).SetAsFloat(3);
    ds.Post();
    EXPECT_EQ(ds.Fields(3).AsFloat(), 3);
}

} // namespace
