// Reading a Bradesco CNAB 400, a generic CNAB 240 and a Sicoob CNAB 240 return of 10,000,
// 100,000 and 1,000,000 lines over an in-memory context: lines per second, the ratio to a plain read
// of the same file counting its lines (as `wc -l` does, measured in the same run), the
// share of the million lines a second a reading should reach ("de_1M/s"), the
// bytes the rows hold a row beside the 512 a row they may take ("bytes_linha",
// "vezes_512"), and how much the peak memory grows while the reader runs, beyond what the
// rows themselves hold once it is done.
//
// Each size runs twice: "quente:0", the heap's free memory and the row stores' waiting
// regions given back to the system before every reading (the rows' pages are new to the
// process, as in a clerk's first import), and "quente:1", after an untimed reading of the
// same file whose memory the process keeps (as in a second import in the same session).
// "faltas_pagina" counts the pages a reading touched for the first time.
//
// The context is the tests' in-memory form without what only the tests need: it does not
// write each lookup call down as text nor copy each posted row into a map (a real form
// stores the row instead), and the files carry their own header, so the name check does
// not rewrite them. What is timed is the reader, its field conversions and the rows.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DKT_BENCH=ON && ninja -C build-rel bench_leitura_retorno
//   build-rel/bin/bench_leitura_retorno                       (10k and 100k lines)
//   KT_BENCH_1M=1 build-rel/bin/bench_leitura_retorno         (also 1M lines)

#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/cnab240.h"
#include "support/contexto_retorno_memoria.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "memoria.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace kt::teste;
using Relogio = std::chrono::steady_clock;

using kt::bench::devolveLivre;
using kt::bench::faltasDePagina;
using kt::bench::kbEmUso;
using kt::bench::kbStatus;
using kt::bench::zeraPico;

// The tests' context less its call log and its copies of the posted rows.
class ContextoLeitura : public ContextoRetornoMemoria {
public:
    ContextoLeitura()
    {
        // The form's defaults of a new row: the same for every row, but its key.
        DefineValoresNovaLinha(retorno);
        kt::Field* id = &retorno.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO"));
        retorno.AfterInsert = [this, id](kt::DataSet&) { id->SetAsFloat(proximaLinha++); };
        retorno.AfterPost = [this](kt::DataSet&) { ++postadas; };
    }

    bool NomeArquivoPadraoBanco(double, const QString&) override { return true; }
    // A line whose control field names no title (Sicoob's) finds it by its bank number, and
    // its account by the account number, as the host does.
    double LocalizaSequencialTitulo(double, double chaveTitulo, const QString& nossoNumero, double) override
    {
        if (chaveTitulo > 0)
            return chaveTitulo;
        double numero = 0;
        for (QChar c : nossoNumero)
            numero = c.isDigit() ? numero * 10 + c.digitValue() : numero;
        return numero;
    }
    void LocalizaChaveConta(double, double numeroConta, const QString&, double, double& chaveConta,
                            double& chaveContaOriginal, double& cobrancaCaucionada, double) override
    {
        chaveContaOriginal = chaveConta > 0 ? chaveConta : numeroConta;
        cobrancaCaucionada = 0;
    }
    bool BuscaDadosTitulo(double ContaCorrente, double, double TituloReceber, const PartesDoTitulo&) override
    {
        return TituloReceber > 0 && ContaCorrente > 0;
    }
    int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) override
    {
        auto it = liquida.find({InstrucaoRecebida, Banco});
        return it == liquida.end() ? 0 : it->second;
    }

    size_t postadas = 0;
    double proximaLinha = 1;
};

// Writes the lines, each ended by CR LF, straight to the file (a million lines do not go
// through a QStringList).
template <typename Gera>
QString escreve(const QString& caminho, int linhas, Gera gera)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    QByteArray bloco;
    for (int i = 0; i < linhas; ++i) {
        bloco += gera(i, linhas).toLatin1();
        bloco += "\r\n";
        if (bloco.size() > (1 << 20)) {
            f.write(bloco);
            bloco.clear();
        }
    }
    f.write(bloco);
    return caminho;
}

// Bradesco CNAB 400: header, settlements (occurrence 06) of titles 1..n-2, trailer.
QString linhaBradesco(int i, int total)
{
    if (i == 0)
        return LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, QStringLiteral("237")).Em(380, QStringLiteral("150125")).Texto();
    if (i == total - 1)
        return LinhaTeste().Em(1, QStringLiteral("9")).Em(395, QStringLiteral("%1").arg((i + 1) % 1000000, 6, 10, QChar(u'0'))).Texto();
    return LinhaTeste()
        .Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("000"))
        .Em(21, QStringLiteral("00090123401234567"))
        .Em(38, QStringLiteral("0000000042%1").arg(i, 15, 10, QChar(u'0')))
        .Em(71, QStringLiteral("%1").arg(i, 12, 10, QChar(u'0')))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(254, QStringLiteral("%1").arg(10000 + i % 90000, 13, 10, QChar(u'0')))
        .Em(296, QStringLiteral("130125"))
        .Em(395, QStringLiteral("%1").arg((i + 1) % 1000000, 6, 10, QChar(u'0')))
        .Texto();
}

LinhaTeste registro240(const char* tipo) { return LinhaTeste(240).Em(1, QStringLiteral("2370001")).Em(8, QString::fromLatin1(tipo)); }

// Generic CNAB 240: file header, batches of up to 10,000 titles (batch header, segments T
// and U of each title numbered 1 to 20,000 within the batch, as the five digits of the
// record's number allow, batch trailer), file trailer.
constexpr int kLinhasDoLote = 20002;

// Titles of a file of `total` lines.
int titulos240(int total)
{
    const int lotes = total - 2;
    const int cheios = lotes / kLinhasDoLote, resto = lotes % kLinhasDoLote;
    return cheios * (kLinhasDoLote - 2) / 2 + std::max(0, resto - 2) / 2;
}

QString linha240(int i, int total)
{
    if (i == 0)
        return registro240("0").Em(143, QStringLiteral("2")).Texto();
    if (i == total - 1)
        return registro240("9").Texto();
    const int j = i - 1, lote = j / kLinhasDoLote, k = j % kLinhasDoLote;
    const int doLote = std::min(kLinhasDoLote, total - 2 - lote * kLinhasDoLote);
    const QString numeroDoLote = QStringLiteral("237%1").arg(lote + 1, 4, 10, QChar(u'0'));
    if (k == 0)
        return registro240("1").Em(1, numeroDoLote).Em(9, QStringLiteral("R01")).Em(200, QStringLiteral("15012025")).Texto();
    if (k == doLote - 1)
        return registro240("5").Em(1, numeroDoLote).Texto();
    const int segmento = k - 1;
    const int titulo = lote * (kLinhasDoLote - 2) / 2 + segmento / 2 + 1;
    const QString sequencia = QStringLiteral("%1").arg(segmento + 1, 5, 10, QChar(u'0'));
    if (segmento % 2 == 0)
        return registro240("3")
            .Em(1, numeroDoLote)
            .Em(9, sequencia)
            .Em(14, QStringLiteral("T"))
            .Em(16, QStringLiteral("06"))
            .Em(24, QStringLiteral("000000123456"))
            .Em(38, QStringLiteral("%1").arg(titulo, 20, 10, QChar(u'0')))
            .Em(106, QStringLiteral("0000000042%1").arg(titulo, 15, 10, QChar(u'0')))
            .Texto();
    return registro240("3")
        .Em(1, numeroDoLote)
        .Em(9, sequencia)
        .Em(14, QStringLiteral("U"))
        .Em(16, QStringLiteral("06"))
        .Em(78, QStringLiteral("%1").arg(10000 + titulo % 90000, 15, 10, QChar(u'0')))
        .Em(108, QStringLiteral("000000000000150"))
        .Em(138, QStringLiteral("10012025"))
        .Em(146, QStringLiteral("13012025"))
        .Texto();
}

// Sicoob's CNAB 240, its records as the bank writes them: each line ends at its last
// character that is not a blank (a segment T at 224, a U at 234), the control field holds
// zeros (the title is found by its bank number, the account by its number), the number at
// 38-57 is the title's number and check digit, its parcel, modality and form type. The
// batches as in linha240.
QString cortaBrancos(const LinhaTeste& linha)
{
    QString t = linha.Texto();
    qsizetype n = t.size();
    while (n > 0 && t[n - 1] == u' ')
        --n;
    t.truncate(n);
    return t;
}

LinhaTeste registroSicoob(const char* tipo) { return LinhaTeste(240).Em(1, QStringLiteral("7560001")).Em(8, QString::fromLatin1(tipo)); }

QString linhaSicoob240(int i, int total)
{
    if (i == 0)
        return cortaBrancos(registroSicoob("0").Em(1, QStringLiteral("7560000")).Em(18, QStringLiteral("282991308000100"))
                                .Em(53, QStringLiteral("030390000000048981600")).Em(73, QStringLiteral("RAZAO SOCIAL SICOOB"))
                                .Em(143, QStringLiteral("215012025")));
    if (i == total - 1)
        return cortaBrancos(registroSicoob("9").Em(1, QStringLiteral("7569999")));
    const int j = i - 1, lote = j / kLinhasDoLote, k = j % kLinhasDoLote;
    const int doLote = std::min(kLinhasDoLote, total - 2 - lote * kLinhasDoLote);
    const QString numeroDoLote = QStringLiteral("756%1").arg(lote + 1, 4, 10, QChar(u'0'));
    if (k == 0)
        return cortaBrancos(registroSicoob("1").Em(1, numeroDoLote).Em(9, QStringLiteral("T01  043")).Em(200, QStringLiteral("15012025")));
    if (k == doLote - 1)
        return cortaBrancos(registroSicoob("5").Em(1, numeroDoLote).Em(18, QStringLiteral("000008")));
    const int segmento = k - 1;
    const int titulo = lote * (kLinhasDoLote - 2) / 2 + segmento / 2 + 1;
    const QString sequencia = QStringLiteral("%1").arg(segmento + 1, 5, 10, QChar(u'0'));
    if (segmento % 2 == 0)
        return cortaBrancos(registroSicoob("3")
                                .Em(1, numeroDoLote)
                                .Em(9, sequencia)
                                .Em(14, QStringLiteral("T 06030390000000048981600"))
                                .Em(38, QStringLiteral("%1%2011").arg(titulo, 9, 10, QChar(u'0')).arg(titulo % 10))
                                .Em(58, QStringLiteral("1000000000000013082025"))
                                .Em(82, QStringLiteral("00000000000200075603039"))
                                .Em(106, QStringLiteral("0000000000000000000000000092003997783000118"))
                                .Em(149, QStringLiteral("2A MATERIAIS ELETRICOS"))
                                .Em(189, QStringLiteral("00000000000000000000001700000000003")));
    return cortaBrancos(registroSicoob("3")
                            .Em(1, numeroDoLote)
                            .Em(9, sequencia)
                            .Em(14, QStringLiteral("U 06"))
                            .Em(18, QStringLiteral("%1").arg(0, 60, 10, QChar(u'0')))
                            .Em(78, QStringLiteral("%1").arg(10000 + titulo % 90000, 15, 10, QChar(u'0')))
                            .Em(93, QStringLiteral("%1").arg(0, 45, 10, QChar(u'0')))
                            .Em(138, QStringLiteral("1001202510012025"))
                            .Em(158, QStringLiteral("00000000000000000000000"))
                            .Em(211, QStringLiteral("756000000000000000000000")));
}

// The plain read: the whole file in blocks, counting its line ends.
double leSimples(const QString& caminho, long& linhas)
{
    const auto inicio = Relogio::now();
    std::FILE* f = std::fopen(caminho.toLocal8Bit().constData(), "rb");
    static char buf[1 << 16];
    linhas = 0;
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        for (const char* p = buf; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(buf + n - p)))); ++p)
            ++linhas;
    std::fclose(f);
    return std::chrono::duration<double>(Relogio::now() - inicio).count();
}

void mede(benchmark::State& state, RotinaRetorno rotina, QString (*gera)(int, int), int (*registrosDe)(int), double banco,
          int itemLayout = 1)
{
    const int n = static_cast<int>(state.range(0));
    const bool quente = state.range(1) != 0;
    QTemporaryDir pasta;
    const QString arquivo = escreve(pasta.filePath(QStringLiteral("CB150101.RET")), n, gera);
    const auto contexto = [&] {
        auto ctx = std::make_unique<ContextoLeitura>();
        ctx->DefineArquivoImportado(arquivo);
        ctx->DefineCodigoBanco(banco);
        ctx->itemLayout = itemLayout;
        ctx->liquida[{6, static_cast<int>(banco)}] = 1;
        return ctx;
    };
    devolveLivre();
    if (quente) {
        auto ctx = contexto();
        ExecutaRetorno(rotina, *ctx);
    }
    double leitor = 0, simples = 0;
    long crescimentoKb = std::numeric_limits<long>::min(), linhasKb = 0, picoKb = 0;
    size_t gravadas = 0, registros = 0;
    long faltas = 0;
    for (auto _ : state) {
        auto ctx = contexto();
        if (!quente)
            devolveLivre();
        const long antes = kbStatus("VmRSS:"), emUsoAntes = kbEmUso();
        zeraPico();
        const long faltasAntes = faltasDePagina();
        const auto inicio = Relogio::now();
        const ResultadoRetorno r = ExecutaRetorno(rotina, *ctx);
        const double t = std::chrono::duration<double>(Relogio::now() - inicio).count();
        faltas += faltasDePagina() - faltasAntes;
        leitor += t;
        state.SetIterationTime(t);
        // The peak resident growth less the heap the rows and the context still hold: what
        // the reading needed only while it ran (buffers, copies of the file).
        const long pico = kbStatus("VmHWM:") - antes, retidos = kbEmUso() - emUsoAntes;
        crescimentoKb = std::max(crescimentoKb, pico - retidos);
        picoKb = std::max(picoKb, pico);
        linhasKb = std::max(linhasKb, retidos);
        if (!r.concluiu) {
            state.SkipWithError(("o leitor não concluiu: " + r.erro).toStdString().c_str());
            return;
        }
        const auto esperadas = static_cast<size_t>(registrosDe(n));
        if (static_cast<size_t>(ctx->cdsRetorno().RecordCount()) != esperadas) {
            state.SkipWithError("número de linhas lidas inesperado");
            return;
        }
        if (ctx->cdsErros().RecordCount() != 0 || !ctx->linhasNaoLidas().empty()) {
            state.SkipWithError("o leitor recusou linhas");
            return;
        }
        gravadas = ctx->postadas;
        registros = esperadas;
        state.PauseTiming();
        ctx.reset();
        long contadas = 0;
        simples += leSimples(arquivo, contadas);
        state.ResumeTiming();
        if (contadas != n)
            state.SkipWithError("leitura simples contou outro número de linhas");
    }
    const double it = static_cast<double>(state.iterations());
    state.counters["linhas/s"] = n * it / leitor;
    // The goal is a million lines a second at every size: the share of it reached.
    state.counters["de_1M/s"] = n * it / leitor / 1e6;
    state.counters["simples_ms"] = 1000 * simples / it;
    state.counters["vezes_leitura_simples"] = leitor / simples;
    // Peak growth beyond what is still held after the read (the rows and the context's own).
    // Near zero (or below: pages of the rows not touched yet) when nothing but the rows grows.
    state.counters["pico_extra_kB"] = static_cast<double>(crescimentoKb);
    state.counters["pico_kB"] = static_cast<double>(picoKb);
    state.counters["linhas_kB"] = static_cast<double>(linhasKb);
    const double porLinha = registros ? 1024.0 * static_cast<double>(linhasKb) / static_cast<double>(registros) : 0;
    state.counters["bytes_linha"] = porLinha;
    state.counters["vezes_512"] = porLinha / 512;
    state.counters["posts"] = static_cast<double>(gravadas);
    // The pages a reading touched for the first time: what "quente:0" pays.
    state.counters["faltas_pagina"] = static_cast<double>(faltas) / it;
}

void BM_RetornoBradesco400(benchmark::State& state)
{
    mede(state, ImportaRetornoCobrancaBradesco, linhaBradesco, [](int total) { return total - 2; }, 237);
}

void BM_RetornoCnab240(benchmark::State& state) { mede(state, ImportaRetornoCobrancaCNAB240, linha240, titulos240, 237); }

void BM_RetornoSicoob240(benchmark::State& state) { mede(state, ImportaRetornoCobrancaSicoob, linhaSicoob240, titulos240, 756, 0); }

void tamanhos(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"linhas", "quente"});
    for (int quente : {0, 1}) {
        b->Args({10000, quente})->Args({100000, quente});
        if (std::getenv("KT_BENCH_1M"))
            b->Args({1000000, quente});
    }
    b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->ReportAggregatesOnly(true);
}

BENCHMARK(BM_RetornoBradesco400)->Apply(tamanhos);
BENCHMARK(BM_RetornoCnab240)->Apply(tamanhos);
BENCHMARK(BM_RetornoSicoob240)->Apply(tamanhos);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Three readings of each unless --benchmark_repetitions says otherwise.
    std::vector<char*> argumentos(argv, argv + argc);
    char tres[] = "--benchmark_repetitions=3";
    if (std::none_of(argv + 1, argv + argc, [](const char* a) { return std::strncmp(a, "--benchmark_repetitions", 23) == 0; }))
        argumentos.insert(argumentos.begin() + 1, tres);
    int n = static_cast<int>(argumentos.size());
    argumentos.push_back(nullptr);
    benchmark::Initialize(&n, argumentos.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
