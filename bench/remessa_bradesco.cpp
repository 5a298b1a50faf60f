// Writing a Bradesco CNAB 400 file from in-memory rows: records per second, the ratio to
// writing the same bytes with a plain loop, and to the same loop made durable as the writer
// makes its file (a file beside the target, fsync'd, renamed over it), both measured in the
// same run, and how much the peak memory grows beyond the rows while the file is written.
// "vezes_fsync" is the writer's limit: its time over the plain fsync'd write. The files go
// to a temporary folder under KT_BENCH_PASTA (default the system's), which must be a real
// disk for fsync to cost what it costs the clerk.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-rel bench_remessa_bradesco
//   build-rel/bin/bench_remessa_bradesco

#include "layouts/remessa/bradesco.h"
#include "support/contexto_memoria.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "memoria.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace kt::teste;

// Only the columns the Bradesco writer reads, so that a million rows fit in memory.
const std::vector<ColunaTeste>& colunasBradesco()
{
    static const std::vector<ColunaTeste> c = [] {
        const QStringList nomes = QString::fromLatin1(
            "CODIGO_EMPRESA_BANCO NOME_EMPRESA DATA_REMESSA NUMERO_REMESSA CARTEIRA_IMPRESSAO PREFIXO_AGENCIA "
            "CONTA_CORRENTE DIGITO_CONTA_CORRENTE SEU_NUMERO PORCENTAGEM_MULTA_CHAR NOSSO_NUMERO IMPRIME_BOLETO "
            "CODIGO_INSTRUCAO_COBRANCA NUMERO_TITULO DATA_VENCIMENTO VALOR ESPECIE_BOLETO ACEITE_COBRANCA DATA_EMISSAO "
            "INSTRUCAO_1 INSTRUCAO_2 VALOR_MORA_DIARIA DATA_DESCONTO VALOR_DESCONTO VALOR_ABATIMENTO "
            "POSSUE_APENAS_INST_ABATIMENTO TIPO_COBRANCA TIPO_INSCRICAO_CLIENTE CPF_CNPJ_CLIENTE RAZAO_SOCIAL_CLIENTE "
            "ENDERECO_CLIENTE_FORMATADO CIDADE_CLIENTE UF_CLIENTE CEP_CLIENTE IMPRIME_SACADOR_AVALISTA SACADOR_AVALISTA "
            "LAYOUT_REMESSA CHAVE_ACESSO_NFE SEQUENCIAL_LINHA TOTAL_LINHAS").split(u' ');
        std::vector<ColunaTeste> r;
        for (const ColunaTeste& col : ColunasRemessaCNAB400())
            if (nomes.contains(col.nome))
                r.push_back(col);
        return r;
    }();
    return c;
}

using kt::bench::kbStatus;
using kt::bench::zeraPico;

QString modeloPasta()
{
    const QString base = qEnvironmentVariable("KT_BENCH_PASTA");
    return (base.isEmpty() ? QDir::tempPath() : base) + QStringLiteral("/kt-bench-XXXXXX");
}

struct Remessa {
    std::unique_ptr<ContextoMemoria> ctx = std::make_unique<ContextoMemoria>();
    QTemporaryDir pasta{modeloPasta()};
};

// The rows of n titles: the company and account values shared, the title's own values
// different on every row, as the query gives them.
std::unique_ptr<Remessa> monta(int n)
{
    auto r = std::make_unique<Remessa>();
    ContextoMemoria& c = *r->ctx;
    DefineColunas(c.linhas, colunasBradesco());
    c.DefineNomeArquivo(r->pasta.filePath("CB010101.REM"));
    const QString total = QString::number(n + 2).rightJustified(6, u'0');
    c.linhas.ReserveRows(static_cast<size_t>(n));
    const QString nome = QString::fromUtf8("Comércio e Indústria Ltda");
    const QString cliente = QString::fromUtf8("José D'Ávila Comércio de Peças");
    const QString endereco = QString::fromUtf8("Rua São Paulo 100");
    const QString cidade = QString::fromUtf8("São José dos Campos");
    for (int i = 0; i < n; ++i) {
        AdicionaLinha(c.linhas, {
            {"CODIGO_EMPRESA_BANCO", "1234567"}, {"NOME_EMPRESA", nome}, {"DATA_REMESSA", "150125"},
            {"NUMERO_REMESSA", 42}, {"CARTEIRA_IMPRESSAO", "9"}, {"PREFIXO_AGENCIA", "1234"},
            {"CONTA_CORRENTE", "56789"}, {"DIGITO_CONTA_CORRENTE", "5"},
            {"SEU_NUMERO", QStringLiteral("0000000001%1").arg(i + 1, 15, 10, QChar(u'0'))},
            {"PORCENTAGEM_MULTA_CHAR", i % 3 ? "0200" : ""}, {"NOSSO_NUMERO", QString::number(100000 + i)},
            {"IMPRIME_BOLETO", i % 2}, {"CODIGO_INSTRUCAO_COBRANCA", "01"},
            {"NUMERO_TITULO", QStringLiteral("NF%1-1").arg(i)}, {"DATA_VENCIMENTO", "280225"},
            {"VALOR", QString::number(10000 + i).rightJustified(13, u'0')}, {"ESPECIE_BOLETO", "DM"},
            {"ACEITE_COBRANCA", "S"}, {"DATA_EMISSAO", "150125"}, {"INSTRUCAO_1", "6"}, {"INSTRUCAO_2", "10"},
            {"VALOR_MORA_DIARIA", "0000000000041"}, {"DATA_DESCONTO", "200225"},
            {"VALOR_DESCONTO", "0000000001500"}, {"VALOR_ABATIMENTO", "0000000000300"},
            {"POSSUE_APENAS_INST_ABATIMENTO", 0.0}, {"TIPO_COBRANCA", i % 2 ? 2.0 : 1.0},
            {"TIPO_INSCRICAO_CLIENTE", "02"}, {"CPF_CNPJ_CLIENTE", "12345678000195"},
            {"RAZAO_SOCIAL_CLIENTE", cliente}, {"ENDERECO_CLIENTE_FORMATADO", endereco},
            {"CIDADE_CLIENTE", cidade}, {"UF_CLIENTE", "SP"}, {"CEP_CLIENTE", "12245000"},
            {"IMPRIME_SACADOR_AVALISTA", 1}, {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")},
            {"LAYOUT_REMESSA", 1}, {"CHAVE_ACESSO_NFE", "35250112345678000195550010000001231000001234"},
            {"SEQUENCIAL_LINHA", QString::number(i + 2).rightJustified(6, u'0')}, {"TOTAL_LINHAS", total},
        });
    }
    return r;
}

void escreveRegistros(std::FILE* f, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    const char* fim = p + bytes.size();
    while (p < fim) {
        const char* q = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(fim - p)));
        const size_t n = q ? static_cast<size_t>(q - p + 1) : static_cast<size_t>(fim - p);
        std::fwrite(p, 1, n, f);
        p += n;
    }
}

// The same bytes, written record by record with a plain loop.
double escreveSimples(const QByteArray& bytes, const QString& caminho)
{
    const auto inicio = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(caminho.toLocal8Bit().constData(), "wb");
    escreveRegistros(f, bytes);
    std::fclose(f);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// The same loop into a file beside the target, on the disk before it replaces the target.
double escreveDuravel(const QByteArray& bytes, const QString& caminho)
{
    const QByteArray alvo = caminho.toLocal8Bit(), novo = alvo + ".novo";
    const auto inicio = std::chrono::steady_clock::now();
    std::FILE* f = std::fopen(novo.constData(), "wb");
    escreveRegistros(f, bytes);
    const bool gravado = std::fflush(f) == 0 && ::fsync(::fileno(f)) == 0;
    std::fclose(f);
    const bool trocado = gravado && ::rename(novo.constData(), alvo.constData()) == 0;
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    return trocado ? t : -1;
}

void BM_RemessaBradesco400(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<Remessa>> remessas;
    auto& r = remessas[n];
    if (!r)
        r = monta(n);
    ContextoMemoria& c = *r->ctx;
    TContextoRemessa* form = &c;

    double escritor = 0, simples = 0, duravel = 0;
    long crescimentoKb = 0;
    for (auto _ : state) {
        // Both writes start from no file, so neither pays for discarding the last one.
        state.PauseTiming();
        QFile::remove(c.nome_arquivo());
        QFile::remove(r->pasta.filePath("simples.txt"));
        QFile::remove(r->pasta.filePath("duravel.txt"));
        state.ResumeTiming();
        const long antes = kbStatus("VmRSS:");
        zeraPico();
        const auto inicio = std::chrono::steady_clock::now();
        GeraRemessaCobrancaBradesco(form);
        escritor += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        crescimentoKb = std::max(crescimentoKb, kbStatus("VmHWM:") - antes);

        state.PauseTiming();
        QFile f(c.nome_arquivo());
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        f.close();
        simples += escreveSimples(bytes, r->pasta.filePath("simples.txt"));
        const double d = escreveDuravel(bytes, r->pasta.filePath("duravel.txt"));
        if (d < 0) {
            state.SkipWithError("a escrita com fsync falhou");
            return;
        }
        duravel += d;
        state.ResumeTiming();
    }
    const double registros = static_cast<double>(n + 2) * static_cast<double>(state.iterations());
    state.counters["registros/s"] = registros / escritor;
    state.counters["vezes_laco_simples"] = escritor / simples;
    state.counters["vezes_fsync"] = escritor / duravel;
    state.counters["fsync_ms"] = 1000 * duravel / static_cast<double>(state.iterations());
    state.counters["memoria_extra_kB"] = static_cast<double>(crescimentoKb);
}

// The largest remittance a six-digit record number can hold: 999,997 titles between the
// header and the trailer (a million would be refused before a byte is written).
// Five runs at least at every size, so that one slow flush does not make the figure.
BENCHMARK(BM_RemessaBradesco400)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RemessaBradesco400)->Arg(100000)->Arg(999997)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
