// The memory of the row stores: regions of 2 MB mapped apart from the heap, and the blocks
// the process's stores share from them, zero-filled, never overlapping, reused once given
// back, from any thread.
#include "core/data_hora.h"
#include "core/dataset.h"
#include "core/regioes_grandes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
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
    for (int vez = 0; vez < 2; ++vez) {   // the second time, 2 MB comes from a region that waited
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
}

// Blocks of every size, enough of each to fill several regions: each zero-filled, within
// one region, apart from every other; half of them given back and as many asked again
// come back zero-filled without mapping more; all given back, the regions wait for the
// next store and go when told.
TEST(RegioesGrandes, BlocosDeCadaTamanhoSemSobreposicaoReusadosEDevolvidos)
{
    DevolveRegioesLivres();
    const size_t antes = BytesEmRegioes(), mapeadosAntes = BytesMapeadosEmRegioes();
    struct Dado {
        unsigned char* p;
        size_t bytes;
    };
    std::vector<Dado> dados;
    size_t pedidos = 0;
    for (size_t bytes = kMenorBlocoDeRegiao; bytes <= kMaiorBlocoDeRegiao; bytes *= 2) {
        const size_t quantos = std::max<size_t>(3, (3 * kDoisMb / 2) / bytes);
        for (size_t i = 0; i < quantos; ++i) {
            auto* p = static_cast<unsigned char*>(BlocoDeRegiao(bytes));
            ASSERT_TRUE(zerado(p, bytes)) << bytes;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % kMenorBlocoDeRegiao, 0u);
            // Inside one region: a block never straddles two.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) / kDoisMb, (reinterpret_cast<std::uintptr_t>(p) + bytes - 1) / kDoisMb);
            std::memset(p, static_cast<int>(dados.size() % 250 + 1), bytes);
            dados.push_back({p, bytes});
            pedidos += bytes;
        }
    }
    const auto semSobreposicao = [&dados] {
        std::vector<Dado> ordenados = dados;
        std::sort(ordenados.begin(), ordenados.end(), [](const Dado& a, const Dado& b) { return a.p < b.p; });
        for (size_t i = 1; i < ordenados.size(); ++i)
            if (ordenados[i - 1].p + ordenados[i - 1].bytes > ordenados[i].p)
                return false;
        return true;
    };
    ASSERT_TRUE(semSobreposicao());
    for (size_t i = 0; i < dados.size(); ++i)
        ASSERT_EQ(dados[i].p[dados[i].bytes - 1], static_cast<unsigned char>(i % 250 + 1)) << i;
    EXPECT_EQ(BytesEmRegioes(), antes + pedidos);
    const size_t mapeados = BytesMapeadosEmRegioes();
    EXPECT_GE(mapeados, mapeadosAntes + pedidos);

    for (size_t i = 0; i < dados.size(); i += 2)
        DevolveBlocoDeRegiao(dados[i].p, dados[i].bytes);
    for (size_t i = 0; i < dados.size(); i += 2) {
        dados[i].p = static_cast<unsigned char*>(BlocoDeRegiao(dados[i].bytes));
        EXPECT_TRUE(zerado(dados[i].p, dados[i].bytes));
        std::memset(dados[i].p, static_cast<int>(i % 250 + 1), dados[i].bytes);
    }
    ASSERT_TRUE(semSobreposicao());
    for (size_t i = 0; i < dados.size(); ++i)
        ASSERT_EQ(dados[i].p[0], static_cast<unsigned char>(i % 250 + 1)) << i;
    EXPECT_EQ(BytesMapeadosEmRegioes(), mapeados);
    EXPECT_EQ(BytesEmRegioes(), antes + pedidos);

    for (const Dado& d : dados)
        DevolveBlocoDeRegiao(d.p, d.bytes);
    EXPECT_EQ(BytesEmRegioes(), antes);
    // Emptied regions wait for the next store, written as they were: the next blocks come
    // from them zero-filled.
    std::vector<Dado> outros;
    for (int i = 0; i < 4; ++i) {
        outros.push_back({static_cast<unsigned char*>(BlocoDeRegiao(kMaiorBlocoDeRegiao)), kMaiorBlocoDeRegiao});
        EXPECT_TRUE(zerado(outros.back().p, kMaiorBlocoDeRegiao));
    }
    EXPECT_LE(BytesMapeadosEmRegioes(), mapeados);
    for (const Dado& d : outros)
        DevolveBlocoDeRegiao(d.p, d.bytes);
    DevolveRegioesLivres();
    EXPECT_LE(BytesMapeadosEmRegioes(), mapeadosAntes);
    EXPECT_EQ(BytesEmRegioes(), antes);
}

TEST(RegioesGrandes, TamanhoQueNaoECarvadoERecusado)
{
    const size_t antes = BytesEmRegioes();
    for (size_t bytes : {size_t{0}, size_t{100}, kMenorBlocoDeRegiao / 2, kMenorBlocoDeRegiao + 1,
                         3 * kMenorBlocoDeRegiao, kMaiorBlocoDeRegiao * 2})
        EXPECT_THROW(BlocoDeRegiao(bytes), std::invalid_argument) << bytes;
    EXPECT_EQ(BytesEmRegioes(), antes);
    EXPECT_EQ(TamanhoDoBlocoDeRegiao(1), kMenorBlocoDeRegiao);
    EXPECT_EQ(TamanhoDoBlocoDeRegiao(kMenorBlocoDeRegiao + 1), 2 * kMenorBlocoDeRegiao);
    EXPECT_EQ(TamanhoDoBlocoDeRegiao(kMaiorBlocoDeRegiao), kMaiorBlocoDeRegiao);
    EXPECT_EQ(TamanhoDoBlocoDeRegiao(kMaiorBlocoDeRegiao + 1), 0u);
}

// Two clerks' imports at once: threads taking and giving back blocks of every size, each
// block keeping what its thread wrote into it.
TEST(RegioesGrandes, BlocosDeVariasThreadsAoMesmoTempo)
{
    const size_t antes = BytesEmRegioes();
    std::atomic<int> erros{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &erros] {
            std::mt19937 sorte(static_cast<unsigned>(t));
            std::vector<std::pair<unsigned char*, size_t>> meus;
            for (int i = 0; i < 3000; ++i) {
                if (!meus.empty() && sorte() % 3 == 0) {
                    const size_t k = sorte() % meus.size();
                    const auto [p, bytes] = meus[k];
                    if (p[0] != static_cast<unsigned char>(t + 1) || p[bytes - 1] != static_cast<unsigned char>(t + 1))
                        ++erros;
                    DevolveBlocoDeRegiao(p, bytes);
                    meus[k] = meus.back();
                    meus.pop_back();
                    continue;
                }
                const size_t bytes = kMenorBlocoDeRegiao << (sorte() % 6);
                auto* p = static_cast<unsigned char*>(BlocoDeRegiao(bytes));
                if (!zerado(p, bytes))
                    ++erros;
                std::memset(p, t + 1, bytes);
                meus.emplace_back(p, bytes);
            }
            for (const auto& [p, bytes] : meus) {
                if (!std::all_of(p, p + bytes, [t](unsigned char c) { return c == static_cast<unsigned char>(t + 1); }))
                    ++erros;
                DevolveBlocoDeRegiao(p, bytes);
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(erros.load(), 0);
    EXPECT_EQ(BytesEmRegioes(), antes);
}

// Regions made ready ahead by their own thread: mapped while nothing is asked, taken by
// the next blocks instead of new ones, zero-filled; those left over go when told, as the
// waiting ones do. Less than a region asks for nothing.
TEST(RegioesGrandes, RegioesAntecipadasSaoAsQueOsBlocosSeguintesTomam)
{
    DevolveRegioesLivres();
    const size_t antes = BytesMapeadosEmRegioes();
    const auto esperaMapeados = [](size_t alvo) {
        for (int i = 0; i < 2000 && BytesMapeadosEmRegioes() < alvo; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return BytesMapeadosEmRegioes();
    };

    AntecipaRegioes(kDoisMb - 1);
    AntecipaRegioes(4 * kDoisMb + 100);
    ASSERT_EQ(esperaMapeados(antes + 4 * kDoisMb), antes + 4 * kDoisMb);
    std::vector<unsigned char*> blocos;
    for (int i = 0; i < 8; ++i) {
        blocos.push_back(static_cast<unsigned char*>(BlocoDeRegiao(kMaiorBlocoDeRegiao)));
        EXPECT_TRUE(zerado(blocos.back(), kMaiorBlocoDeRegiao));
        std::memset(blocos.back(), 0x5A, kMaiorBlocoDeRegiao);
    }
    // 8 MB of blocks took the four regions made ready (and what the region being carved
    // had left), mapping none beside them.
    EXPECT_EQ(BytesMapeadosEmRegioes(), antes + 4 * kDoisMb);
    for (unsigned char* b : blocos)
        DevolveBlocoDeRegiao(b, kMaiorBlocoDeRegiao);
    DevolveRegioesLivres();
    EXPECT_LE(BytesMapeadosEmRegioes(), antes);

    // Given back while the thread may still be making the second one ready: that one goes
    // too once it is, and nothing stays mapped.
    AntecipaRegioes(2 * kDoisMb);
    ASSERT_EQ(esperaMapeados(antes + 2 * kDoisMb), antes + 2 * kDoisMb);
    DevolveRegioesLivres();
    for (int i = 0; i < 2000 && BytesMapeadosEmRegioes() > antes; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(BytesMapeadosEmRegioes(), antes);
}

// Regions waiting for the next store count as made ready: asked for more than wait, the
// thread maps only what they lack, and the blocks take both.
TEST(RegioesGrandes, RegioesAntecipadasSoAsQueFaltamAsQueEsperam)
{
    DevolveRegioesLivres();
    const size_t antes = BytesMapeadosEmRegioes();
    std::vector<void*> blocos;
    for (int i = 0; i < 6; ++i)
        blocos.push_back(BlocoDeRegiao(kMaiorBlocoDeRegiao));
    for (void* b : blocos)
        DevolveBlocoDeRegiao(b, kMaiorBlocoDeRegiao);
    blocos.clear();
    const size_t esperando = BytesMapeadosEmRegioes() - antes;
    ASSERT_GE(esperando, 3 * kDoisMb);

    AntecipaRegioes(esperando + 2 * kDoisMb);
    for (int i = 0; i < 2000 && BytesMapeadosEmRegioes() < antes + esperando + 2 * kDoisMb; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(BytesMapeadosEmRegioes(), antes + esperando + 2 * kDoisMb);
    for (size_t i = 0; i < (esperando + 2 * kDoisMb) / kMaiorBlocoDeRegiao; ++i) {
        blocos.push_back(BlocoDeRegiao(kMaiorBlocoDeRegiao));
        EXPECT_TRUE(zerado(static_cast<unsigned char*>(blocos.back()), kMaiorBlocoDeRegiao));
    }
    EXPECT_EQ(BytesMapeadosEmRegioes(), antes + esperando + 2 * kDoisMb);
    for (void* b : blocos)
        DevolveBlocoDeRegiao(b, kMaiorBlocoDeRegiao);
    DevolveRegioesLivres();
    EXPECT_LE(BytesMapeadosEmRegioes(), antes);
}

// A dataset of many rows keeps them in its regions: every value written stays through the
// changes of the columns' forms made after the regions hold rows (wider integers, cents,
// doubles, times of day), and the regions go with the rows.
TEST(RegioesGrandes, LinhasDeUmDatasetGrandeGuardamSeusValoresEVaoComEle)
{
    DevolveRegioesLivres();
    const size_t antes = BytesEmRegioes(), mapeadosAntes = BytesMapeadosEmRegioes();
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
        // Its blocks of every size share regions: what it maps is what it holds, give or
        // take the region being carved (not a region for each size).
        EXPECT_LE(BytesMapeadosEmRegioes(), mapeadosAntes + (BytesEmRegioes() - antes) + 2 * kDoisMb);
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
