// The memory of large row stores: regions of 2 MB mapped apart from the heap, and the
// blocks carved from them, zero-filled, never overlapping, reused once given back, and
// given back to the system with the store.
#include "core/data_hora.h"
#include "core/dataset.h"
#include "core/regioes_grandes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace kt;

namespace {

constexpr size_t kDoisMb = size_t{2} << 20;

bool zerado(const void* p, size_t n)
{
    const auto* b = static_cast<const unsigned char*>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

TEST(RegioesGrandes, RegiaoAlinhadaZeradaEContada)
{
    const size_t antes = BytesEmRegioes();
    for (const auto& [pedido, mapeado] : std::vector<std::pair<size_t, size_t>>{
             {1, kDoisMb}, {kDoisMb, kDoisMb}, {kDoisMb + 1, 2 * kDoisMb}, {5 * kDoisMb - 7, 5 * kDoisMb}}) {
        SCOPED_TRACE(pedido);
        EXPECT_EQ(TamanhoDaRegiao(pedido), mapeado);
        void* r = MapeiaRegiao(pedido);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r) % kDoisMb, 0u);
        EXPECT_EQ(BytesEmRegioes(), antes + mapeado);
        EXPECT_TRUE(zerado(r, mapeado));
        std::memset(r, 0xAB, mapeado);   // the whole region is there to write
        DesmapeiaRegiao(r, pedido);
        EXPECT_EQ(BytesEmRegioes(), antes);
    }
}

// Blocks of every size, enough of each to fill several regions: each zero-filled, within
// its region, apart from every other; half of them given back and asked again come back
// zero-filled in the same places; everything goes with DevolveTudo.
TEST(RegioesGrandes, BlocosDeCadaTamanhoSemSobreposicaoReusadosEDevolvidos)
{
    const size_t antes = BytesEmRegioes();
    RegioesGrandes regioes;
    struct Dado {
        unsigned char* p;
        size_t bytes;
    };
    std::vector<Dado> dados;
    for (size_t bytes = RegioesGrandes::kMenorBloco; bytes <= RegioesGrandes::kMaiorBloco; bytes *= 2) {
        const size_t quantos = std::max<size_t>(3, (3 * kDoisMb / 2) / bytes);
        for (size_t i = 0; i < quantos; ++i) {
            auto* p = static_cast<unsigned char*>(regioes.Bloco(bytes));
            ASSERT_TRUE(zerado(p, bytes)) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % RegioesGrandes::kMenorBloco, 0u);
            // Inside one region: a block never straddles two.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) / kDoisMb, (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) / kDoisMb);
            std::memset(p, static_cast<int>(dados.size() % 250 + 1), bytes);
            dados.push_back({p, bytes});
        }
    }
    std::vector<Dado> ordenados = dados;
    std::sort(ordenados.begin(), ordenados.end(), [](const Dado& a, const Dado& b) { return a.p < b.p; });
    for (size_t i = 1; i < ordenados.size(); ++i)
        ASSERT_LE(ordenados[i - 1].p + ordenados[i - 1].bytes, ordenados[i].p);
    for (size_t i = 0; i < dados.size(); ++i)
        ASSERT_EQ(dados[i].p[dados[i].bytes - 1], static_cast<unsigned char>(i % 250 + 1)) << i;
    const size_t mapeados = regioes.Bytes();
    EXPECT_EQ(BytesEmRegioes(), antes + mapeados);

    std::vector<unsigned char*> devolvidos;
    for (size_t i = 0; i < dados.size(); i += 2) {
        regioes.Devolve(dados[i].p, dados[i].bytes);
        devolvidos.push_back(dados[i].p);
    }
    std::sort(devolvidos.begin(), devolvidos.end());
    for (size_t i = 0; i < dados.size(); i += 2) {
        auto* p = static_cast<unsigned char*>(regioes.Bloco(dados[i].bytes));
        EXPECT_TRUE(std::binary_search(devolvidos.begin(), devolvidos.end(), p));
        EXPECT_TRUE(zerado(p, dados[i].bytes));
    }
    EXPECT_EQ(regioes.Bytes(), mapeados);

    regioes.DevolveTudo();
    EXPECT_EQ(regioes.Bytes(), 0u);
    EXPECT_EQ(BytesEmRegioes(), antes);
}

TEST(RegioesGrandes, TamanhoQueNaoECarvadoERecusado)
{
    RegioesGrandes regioes;
    for (size_t bytes : {size_t{0}, size_t{100}, RegioesGrandes::kMenorBloco / 2, RegioesGrandes::kMenorBloco + 1,
                         3 * RegioesGrandes::kMenorBloco, RegioesGrandes::kMaiorBloco * 2})
        EXPECT_THROW(regioes.Bloco(bytes), std::invalid_argument) << bytes;
    EXPECT_EQ(regioes.Bytes(), 0u);
}

// A dataset of many rows keeps them in its regions: every value written stays through the
// changes of the columns' forms made after the regions hold rows (wider integers, cents,
// doubles, times of day), and the regions go with the rows.
TEST(RegioesGrandes, LinhasDeUmDatasetGrandeGuardamSeusValoresEVaoComEle)
{
    const size_t antes = BytesEmRegioes();
    constexpr int kLinhas = 30000;
    const auto valorDe = [](int i) -> qint64 { return i < 25000 ? i % 100 : qint64{1} << 40 | i; };
    const auto quantia = [](int i) { return i < 20000 ? static_cast<double>(i) : i < 28000 ? i + 0.25 : i + 1.0 / 3; };
    const auto dia = [](int i) { return DataHoraLocal(QDate(2026, 1, 1).addDays(i % 400), i < 29000 ? QTime(0, 0) : QTime(10, 30)); };
    const auto texto = [](int i) { return i % 3 == 0 ? QString() : QStringLiteral("Título %1 do cliente").arg(i); };
    {
        DataSet ds;
        ds.AddField(QStringLiteral("N"), FieldType::Bcd);
        ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
        ds.AddField(QStringLiteral("DATA"), FieldType::DateTime);
        ds.AddField(QStringLiteral("NOME"), FieldType::String);
        ds.CreateDataSet();
        for (int i = 0; i < kLinhas; ++i) {
            ds.Append();
            ds.Fields(0).SetAsInteger(valorDe(i));
            ds.Fields(1).SetAsFloat(quantia(i));
            ds.Fields(2).SetAsDateTime(dia(i));
            if (!texto(i).isNull())
                ds.Fields(3).SetAsString(texto(i));
            ds.Post();
        }
        EXPECT_GT(BytesEmRegioes(), antes);
        int i = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
            ASSERT_EQ(ds.Fields(0).AsLargeInt(), valorDe(i)) << i;
            ASSERT_EQ(ds.Fields(1).AsFloat(), quantia(i)) << i;
            ASSERT_EQ(ds.Fields(2).AsDateTime(), dia(i)) << i;
            ASSERT_EQ(ds.Fields(3).IsNull(), texto(i).isNull()) << i;
            ASSERT_EQ(ds.Fields(3).AsString(), texto(i)) << i;
        }
        EXPECT_EQ(i, kLinhas);
        ds.Close();
        EXPECT_EQ(BytesEmRegioes(), antes);
        ds.Open();
        EXPECT_EQ(ds.RecordCount(), 0);
    }
    EXPECT_EQ(BytesEmRegioes(), antes);
}

} // namespace
