// Own-reader rows are read and posted many at a time (one round trip for the reads of a
// run of rows, one for their settlements): each row must still end as it would alone. A
// row that fails among others leaves its neighbours as they were and gets its own error
// row in its turn; a row of a title an earlier row posted on sees that posting; a run
// longer than one round trip posts every row.
#include "core/db/connection.h"
#include "core/global_library.h"
#include "retorno/bloco_liquidacao.h"
#include "retorno/processamento_retorno.h"
#include "retorno/tentativa_processamento.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/escritas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/processamento_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <gtest/gtest.h>

#include <QScopeGuard>

#include <map>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

// The rows one round trip reads ahead: the edges below are the last row of the first
// round trip (kAdiante) and the first of the second (kAdiante + 1).
constexpr int kAdiante = TProcessamentoRetorno::kLinhasAdiante;

struct ProcessamentoEmLotes : ::testing::Test {
    void SetUp() override
    {
        ConectaTeste();
        RecomecaProcessamento();
        Roteiro().limpa();
        Roteiro().respostaPadrao = mrOk;
    }
    void TearDown() override { LimpaProcessamento(); }

    // Titles 75101.. of 100 each, like the fixture's, each with its own bank number.
    static void CriaTitulos(int quantos)
    {
        Executa(QStringLiteral("INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local,"
                               " numero_titulo, codigo_cliente, codigo_banco, sequencial_conta_corrente, numero_titulo_banco, valor,"
                               " data_emissao, data_vencimento)"
                               " SELECT 75100 + n, 1, 1, 'PROC-' || (75100 + n), 75001, 75001, 75001, '751' || lpad(n::text, 8, '0'),"
                               " 100, TIMESTAMP '2025-01-02 00:00:00', TIMESTAMP '2025-03-01 00:00:00'"
                               " FROM generate_series(1, %1) AS n")
                    .arg(quantos));
    }
    // A row of line `linha` for the title, with a bank number of its own.
    static void Linha(int linha, double titulo, QMap<QString, QVariant> muda = {})
    {
        if (!muda.contains(QStringLiteral("nosso_numero")))
            muda.insert(QStringLiteral("nosso_numero"), QStringLiteral("752%1").arg(linha, 8, 10, QChar(u'0')));
        CriaLinha(75000 + linha, 75001, linha, titulo, muda);
    }
    static QStringList Processa()
    {
        ContextoRetornoBanco ctx(75001);
        Roteiro().limpa();
        ctx.Processa();
        return Roteiro().textos();
    }
    // The error rows in the order they were made: line|message.
    static QString ErrosNaOrdem()
    {
        return Linhas(QStringLiteral("SELECT e.linha || '|' || e.mensagem FROM kevra_fin.log_retorno_erro e"
                                     "  JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                     " WHERE l.sequencial_retorno = 75001 ORDER BY e.id_log_retorno_erro"));
    }
    static QString Rejeitadas()
    {
        return Linhas(QStringLiteral("SELECT string_agg(linha::text, ',' ORDER BY linha) FROM kevra_fin.arquivo_retorno"
                                     " WHERE sequencial_retorno = 75001 AND rejeitado = 1 AND situacao = 'R'"));
    }
};

QString Inconsistentes(int n)
{
    return QStringLiteral("Existe %1 linha(s) com inconsistência no Retorno.\rAcerte essas inconsistências e tente processar novamente.")
        .arg(n);
}

// Rows that fail among rows that post, in the settlement (a title that does not exist) or
// before it (a title of another company), a title paid twice around another title, and two
// titles paid with one bank payment: the failed rows, in their order, with the messages
// they get when they run one at a time.
TEST_F(ProcessamentoEmLotes, FailedRowsAmongOthersEndAsTheyWouldAlone)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<double, QMap<QString, QVariant>>> linhas;   // line n+1: title and changes
        const char* prepara;
        QString rejeitadas;
        QStringList erros;   // each error row starts with its line and holds the text
    };
    const QMap<QString, QVariant> nada;
    const QMap<QString, QVariant> mesmoPagamento = {{QStringLiteral("nosso_numero"), QStringLiteral("75299999999")}};
    const std::vector<Caso> casos = {
        {"the middle row's settlement refused",
         {{75001, nada}, {75002, nada}, {75099, nada}, {75003, nada}, {75004, nada}}, "", QStringLiteral("3"),
         {QStringLiteral("3| Chave Tit(75099)")}},
        {"two rows refused, the second after the first's round trip",
         {{75001, nada}, {75098, nada}, {75002, nada}, {75099, nada}, {75003, nada}}, "", QStringLiteral("2,4"),
         {QStringLiteral("2| Chave Tit(75098)"), QStringLiteral("4| Chave Tit(75099)")}},
        {"a row refused in the settlement, then one refused before it",
         {{75001, nada}, {75099, nada}, {75002, nada}, {75003, nada}},
         "UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber = 75003", QStringLiteral("2,4"),
         {QStringLiteral("2| Chave Tit(75099)"),
          QStringLiteral("4| Chave Tit(75003) O título 75003 é da empresa 12, que não é a empresa 1 do retorno nem uma filial dela")}},
        {"a title settled by its first row, paid again after another title",
         {{75001, nada}, {75002, nada}, {75001, nada}, {75003, nada}}, "", QStringLiteral("3"),
         {QStringLiteral("3| Chave Tit(75001) O título já foi liquidado pela linha 1 deste retorno")}},
        {"two titles paid by one bank payment",
         {{75001, mesmoPagamento}, {75002, nada}, {75003, mesmoPagamento}}, "", QStringLiteral("3"),
         {QStringLiteral("3| Chave Tit(75003) Pagamento já lançado pelo retorno 75001 (linha 1)")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        if (*c.prepara)
            Executa(QString::fromUtf8(c.prepara));
        CriaRetornoImportado(75001, 75001, static_cast<int>(c.linhas.size()));
        for (size_t i = 0; i < c.linhas.size(); ++i)
            Linha(static_cast<int>(i) + 1, c.linhas[i].first, c.linhas[i].second);

        const QStringList textos = Processa();
        EXPECT_TRUE(textos.contains(Inconsistentes(static_cast<int>(c.erros.size())))) << textos.join(u'\n').toStdString();
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_EQ(Rejeitadas(), c.rejeitadas);
        const QStringList erros = ErrosNaOrdem().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(erros.size(), c.erros.size()) << ErrosNaOrdem().toStdString();
        for (qsizetype i = 0; i < erros.size(); ++i) {
            const QString linha = c.erros[i].section(u'|', 0, 0) + u'|';
            EXPECT_TRUE(erros[i].startsWith(linha) && erros[i].contains(c.erros[i].section(u'|', 1)))
                << erros[i].toStdString();
        }
    }
}

// More rows than one round trip takes: every row posted by its own receipt, and a title paid
// in two parts on both sides of a round trip's end posts both, the second from what the
// first left open.
TEST_F(ProcessamentoEmLotes, ARunLongerThanOneRoundTripPostsEveryRow)
{
    constexpr int kLinhas = kAdiante + 11;
    ParametrosEmpresa(QStringLiteral("P"));
    CriaTitulos(kLinhas - 2);
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = 1000 WHERE sequencial_titulo_receber = 75001"));
    CriaRetornoImportado(75001, 75001, kLinhas);
    const QMap<QString, QVariant> parte = {{QStringLiteral("valor_pago"), 600.0}, {QStringLiteral("valor_desconto"), 400.0},
                                           {QStringLiteral("valor_bruto"), 1000.0}, {QStringLiteral("valor_titulo"), 1000.0}};
    Linha(1, 75001, parte);
    for (int i = 1; i <= kLinhas - 2; ++i)
        Linha(i + 1, 75100 + i);
    QMap<QString, QVariant> resto = parte;
    resto.insert(QStringLiteral("valor_pago"), 400.0);
    resto.insert(QStringLiteral("valor_desconto"), 600.0);
    Linha(kLinhas, 75001, resto);

    const QStringList textos = Processa();
    EXPECT_TRUE(textos.contains(QStringLiteral("Processamento concluído!\rForam processadas %1 linhas.").arg(kLinhas)))
        << textos.join(u'\n').toStdString();
    EXPECT_EQ(ErrosNaOrdem(), QString());
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber BETWEEN 75101 AND %1"
                                   " AND t.data_baixa IS NOT NULL AND (SELECT count(*) FROM kevra_fin.recebimento_titulo r"
                                   " WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber AND r.valor_bruto = 100) = 1")
                        .arg(75100 + kLinhas - 2))
                  .toInt(),
              kLinhas - 2);
    EXPECT_EQ(Recebimentos(75001), QStringLiteral("400|400\n600|600"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT pkg_titulo_receber.valor_aberto(75001)")).toDouble(), 0);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                   " WHERE l.sequencial_retorno = 75001")),
              kLinhas);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("%1|0|1").arg(kLinhas));
}

// The same long run with rows refused at the end of the first round trip, at the start of
// the second and as the last row: exactly those, each with its own key. The first round
// trip's settlements are still on the server when the second's rows are worked out: a row
// of the second refused before its settlement (a title of another company) still comes
// after the first's refused one.
TEST_F(ProcessamentoEmLotes, RowsRefusedAtTheEdgesOfARoundTripAreTheOnlyOnesFlagged)
{
    constexpr int kLinhas = kAdiante + 10;
    const std::vector<int> recusadas = {kAdiante, kAdiante + 1, kLinhas};
    for (const bool deOutraEmpresa : {false, true}) {
        SCOPED_TRACE(deOutraEmpresa ? "the second round trip's first row of another company" : "titles that do not exist");
        RecomecaProcessamento();
        CriaTitulos(kLinhas);
        if (deOutraEmpresa)
            Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber = %1")
                        .arg(75100 + kAdiante + 1));
        CriaRetornoImportado(75001, 75001, kLinhas);
        const auto tituloDa = [&](int linha) {
            if (deOutraEmpresa && linha == kAdiante + 1)
                return 75100 + linha;
            return std::count(recusadas.begin(), recusadas.end(), linha) ? 76000 + linha : 75100 + linha;
        };
        for (int i = 1; i <= kLinhas; ++i)
            Linha(i, tituloDa(i));

        const QStringList textos = Processa();
        EXPECT_TRUE(textos.contains(Inconsistentes(3))) << textos.join(u'\n').toStdString();
        EXPECT_EQ(Rejeitadas(), QStringLiteral("%1,%2,%3").arg(kAdiante).arg(kAdiante + 1).arg(kLinhas));
        const QStringList erros = ErrosNaOrdem().split(u'\n');
        ASSERT_EQ(erros.size(), 3) << ErrosNaOrdem().toStdString();
        for (int i = 0; i < 3; ++i) {
            const int linha = recusadas[static_cast<size_t>(i)];
            const QString esperado =
                deOutraEmpresa && linha == kAdiante + 1
                    ? QStringLiteral("%1| Chave Tit(%2) O título %2 é da empresa 12").arg(linha).arg(tituloDa(linha))
                    : QStringLiteral("%1| Chave Tit(%2)").arg(linha).arg(tituloDa(linha));
            EXPECT_TRUE(erros[i].startsWith(esperado)) << erros[i].toStdString();
        }
        EXPECT_EQ(Liquidacoes(), kNada);
        EXPECT_EQ(ContadoresDoLog(), QStringLiteral("0|3|0"));
    }
}

// Payments another return posted, on the first row of a run, in the middle of a round trip
// and on both sides of its end: each of those rows names the return and line that posted
// its payment, and no other row is refused; without them the rest posts, each title by its
// own receipt.
TEST_F(ProcessamentoEmLotes, PaymentsPostedByAnotherReturnAreNamedWhereverTheRowFalls)
{
    constexpr int kLinhas = kAdiante + 5;
    const std::map<int, int> jaLancadas = {{1, 1}, {25, 2}, {kAdiante, 3}, {kAdiante + 1, 4}};   // line here: line of return 75002
    CriaTitulos(kLinhas + 4);
    CriaRetornoImportado(75002, 75001, 4);
    for (const auto& [aqui, la] : jaLancadas)
        CriaLinha(76000 + la, 75002, la, 75100 + kLinhas + la,
                  {{QStringLiteral("nosso_numero"), QStringLiteral("752%1").arg(aqui, 8, 10, QChar(u'0'))}});
    Roteiro().limpa();
    ContextoRetornoBanco(75002).Processa();
    ASSERT_TRUE(Roteiro().textos().contains(QStringLiteral("Processamento concluído!\rForam processadas 4 linhas.")))
        << Roteiro().textos().join(u'\n').toStdString();

    CriaRetornoImportado(75001, 75001, kLinhas);
    for (int i = 1; i <= kLinhas; ++i)
        Linha(i, 75100 + i);
    const QStringList textos = Processa();
    EXPECT_TRUE(textos.contains(Inconsistentes(4))) << textos.join(u'\n').toStdString();
    EXPECT_EQ(Rejeitadas(), QStringLiteral("1,25,%1,%2").arg(kAdiante).arg(kAdiante + 1));
    const QStringList erros = ErrosNaOrdem().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(erros.size(), 4) << ErrosNaOrdem().toStdString();
    int i = 0;
    for (const auto& [aqui, la] : jaLancadas) {
        EXPECT_TRUE(erros[i].startsWith(QString::number(aqui) + u'|') &&
                    erros[i].contains(QStringLiteral("Pagamento já lançado pelo retorno 75002 (linha %1)").arg(la)))
            << erros[i].toStdString();
        ++i;
    }

    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET excluido = 1 WHERE sequencial_retorno = 75001 AND linha IN (1, 25, %1, %2)")
                .arg(kAdiante)
                .arg(kAdiante + 1));
    const QStringList depois = Processa();
    EXPECT_TRUE(depois.contains(QStringLiteral("Processamento concluído!\rForam processadas %1 linhas.").arg(kLinhas - 4)))
        << depois.join(u'\n').toStdString();
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.titulo_receber t WHERE t.sequencial_titulo_receber BETWEEN 75101 AND %1"
                                   " AND t.data_baixa IS NOT NULL AND (SELECT count(*) FROM kevra_fin.recebimento_titulo r"
                                   " WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber) = 1")
                        .arg(75100 + kLinhas))
                  .toInt(),
              kLinhas - 4);
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.pagamento_lancado WHERE sequencial_retorno = 75001")).toInt(), kLinhas - 4);
}

// The titles of a round trip's rows are locked and read together. When that read fails
// (here the open value of one title, the 30th row's, refused while the processing reads
// it), the rows read again one by one: a failure of the read together alone (as a
// deadlock that does not come back) costs nothing, and one that the row's own read meets
// again is that row's, with the function's message, and no other row's.
TEST_F(ProcessamentoEmLotes, AReadOfTheTitlesTogetherThatFailsIsReadAgainRowByRow)
{
    struct Caso {
        const char* nome;
        const char* leitura;   // the reading statement that meets the refusal (by its text)
        QString rejeitadas;    // "~": none
        int recusas;           // the reads that met it
    };
    const std::vector<Caso> casos = {
        {"only the read together fails", "%k(titulo, ordem)%", QStringLiteral("~"), 1},
        {"the row's own read fails too", "%AS qtd_recebimento%", QStringLiteral("30"), 2},
    };
    const RotinasTrocadas guarda({QStringLiteral("pkg_titulo_receber.valor_aberto")});
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        ExecutaComoDono(QStringLiteral(
                            "CREATE SEQUENCE kevra_fin.kt_teste_recusas;"
                            "GRANT USAGE, SELECT ON SEQUENCE kevra_fin.kt_teste_recusas TO kevra_user;"
                            "CREATE OR REPLACE FUNCTION pkg_titulo_receber.valor_aberto(p_titulo numeric) RETURNS numeric"
                            " LANGUAGE plpgsql STABLE AS $$ DECLARE v numeric; BEGIN"
                            "  IF p_titulo = 75130 AND current_query() LIKE '%1' THEN"
                            "    PERFORM nextval('kevra_fin.kt_teste_recusas');"
                            "    RAISE EXCEPTION 'leitura do título 75130 recusada'; END IF;"
                            "  SELECT CASE WHEN data_baixa IS NOT NULL THEN 0"
                            "   ELSE greatest(valor - COALESCE(abatimento, 0) - COALESCE(valor_recebido, 0), 0) END INTO v"
                            "   FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = p_titulo;"
                            "  RETURN v; END; $$")
                            .arg(QString::fromLatin1(c.leitura)));
        CriaTitulos(60);
        CriaRetornoImportado(75001, 75001, 60);
        for (int i = 1; i <= 60; ++i)
            Linha(i, 75100 + i);

        const QStringList textos = Processa();
        EXPECT_EQ(Valor(QStringLiteral("SELECT CASE WHEN is_called THEN last_value ELSE 0 END FROM kevra_fin.kt_teste_recusas")).toInt(),
                  c.recusas);
        EXPECT_EQ(Rejeitadas(), c.rejeitadas);
        if (c.rejeitadas == u'~') {
            EXPECT_TRUE(textos.contains(QStringLiteral("Processamento concluído!\rForam processadas 60 linhas.")))
                << textos.join(u'\n').toStdString();
            EXPECT_EQ(ErrosNaOrdem(), QString());
            EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM kevra_fin.titulo_receber t"
                                           " WHERE t.sequencial_titulo_receber BETWEEN 75101 AND 75160 AND t.data_baixa IS NOT NULL"
                                           "   AND (SELECT count(*) FROM kevra_fin.recebimento_titulo r"
                                           "         WHERE r.sequencial_titulo_receber = t.sequencial_titulo_receber) = 1"))
                          .toInt(),
                      60);
        } else {
            EXPECT_TRUE(textos.contains(Inconsistentes(1))) << textos.join(u'\n').toStdString();
            EXPECT_EQ(Liquidacoes(), kNada);
            const QString erros = ErrosNaOrdem();
            EXPECT_TRUE(erros.startsWith(QStringLiteral("30|")) && erros.contains(QStringLiteral("leitura do título 75130 recusada")) &&
                        !erros.contains(u'\n'))
                << erros.toStdString();
        }
    }
}

// The accounts of a return are checked once per distinct account of its rows: a row of an
// account of another bank is refused wherever it comes, also among rows of the bank's
// account and after a round trip whose rows asked about that one, and the rows of the
// bank's account still post.
TEST_F(ProcessamentoEmLotes, EveryRowsAccountIsCheckedAlsoWhenTheRunAskedAboutAnother)
{
    struct Caso {
        const char* nome;
        int linhas;
        std::map<int, QMap<QString, QVariant>> contas;   // line: its accounts
        QString rejeitadas;
    };
    const QMap<QString, QVariant> doItau = {{QStringLiteral("sequencial_conta_corrente"), 75003},
                                            {QStringLiteral("sequencial_conta_original"), 75003}};
    const QMap<QString, QVariant> creditaItau = {{QStringLiteral("sequencial_conta_corrente"), 75003}};
    const QMap<QString, QVariant> outraDoBanco = {{QStringLiteral("sequencial_conta_corrente"), 75004},
                                                  {QStringLiteral("sequencial_conta_original"), 75004}};
    const std::vector<Caso> casos = {
        {"in one round trip", 5, {{2, doItau}, {3, outraDoBanco}, {4, creditaItau}}, QStringLiteral("2,4")},
        {"after a round trip", kAdiante + 5, {{kAdiante + 2, doItau}, {kAdiante + 3, creditaItau}, {kAdiante + 4, outraDoBanco}},
         QStringLiteral("%1,%2").arg(kAdiante + 2).arg(kAdiante + 3)},
        {"the other bank's first", 3, {{1, doItau}, {2, creditaItau}}, QStringLiteral("1,2")},
    };
    const QString daLinha = QStringLiteral("A conta 75003 da linha não é do banco 75001 do retorno");
    const QString creditada =
        QStringLiteral("A conta 75003 creditada pela linha não é do banco 75001 do retorno nem a conta de liquidação da conta 75001");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecomecaProcessamento();
        CriaTitulos(c.linhas);
        CriaRetornoImportado(75001, 75001, c.linhas);
        for (int i = 1; i <= c.linhas; ++i) {
            const auto conta = c.contas.find(i);
            Linha(i, 75100 + i, conta == c.contas.end() ? QMap<QString, QVariant>() : conta->second);
        }

        const QStringList textos = Processa();
        const QStringList rejeitadas = c.rejeitadas.split(u',');
        EXPECT_TRUE(textos.contains(Inconsistentes(static_cast<int>(rejeitadas.size())))) << textos.join(u'\n').toStdString();
        EXPECT_EQ(Rejeitadas(), c.rejeitadas);
        EXPECT_EQ(Liquidacoes(), kNada);
        const QStringList erros = ErrosNaOrdem().split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(erros.size(), rejeitadas.size()) << ErrosNaOrdem().toStdString();
        for (qsizetype i = 0; i < erros.size(); ++i) {
            const int linha = rejeitadas[i].toInt();
            const bool soCredita = c.contas.at(linha) == creditaItau;
            EXPECT_TRUE(erros[i].startsWith(rejeitadas[i] + u'|') && erros[i].contains(soCredita ? creditada : daLinha))
                << erros[i].toStdString();
        }
    }
}

// The run's log items go to the table together: one item per row, ignored rows
// included, in line order by their keys, each of its row's title; a run that fails at
// a row in the middle stores none, and the run after it stores each row's item once.
TEST_F(ProcessamentoEmLotes, LogItemsAreOnePerRowInLineOrderOrNone)
{
    const auto itens = [] {
        return Linhas(QStringLiteral("SELECT i.sequencial_titulo_receber || '|' || i.liquidado || '|' || COALESCE(i.motivo, '')"
                                     "  FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                     " WHERE l.sequencial_retorno = 75001 ORDER BY i.id_log_retorno_item"));
    };
    const QMap<QString, QVariant> excluida = {{QStringLiteral("excluido"), 1}};
    CriaTitulos(6);
    CriaRetornoImportado(75001, 75001, 6);
    Linha(1, 75101);
    Linha(2, 75102, excluida);
    Linha(3, 75999);   // no such title: the row fails in its settlement
    Linha(4, 75104);
    Linha(5, 75105, excluida);
    Linha(6, 75106);

    QStringList textos = Processa();
    EXPECT_TRUE(textos.contains(Inconsistentes(1))) << textos.join(u'\n').toStdString();
    EXPECT_EQ(itens(), QString());
    EXPECT_EQ(Liquidacoes(), kNada);

    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 75103 WHERE id_arquivo_retorno = 75003"));
    textos = Processa();
    EXPECT_TRUE(textos.contains(QStringLiteral("Processamento concluído!\rForam processadas 4 linhas."))) << textos.join(u'\n').toStdString();
    EXPECT_EQ(itens(), QStringLiteral("75101|1|\n75102|0|Linha Ignorada\n75103|1|\n75104|1|\n75105|0|Linha Ignorada\n75106|1|"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(DISTINCT i.id_log_retorno_item) FROM kevra_fin.log_retorno_item i"
                                   "  JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75001"))
                  .toInt(),
              6);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("4|0|1"));
}

// A run of more rows than the log items stored at once: the items of the rows done go to
// the table a part at a time, inside the run's transaction. A row that fails after parts
// went (its title does not exist) leaves none of them and posts nothing; the run after it
// stores each row's item once, in line order, and posts its rows.
TEST_F(ProcessamentoEmLotes, LogItemsStoredInPartsAreAllOrNone)
{
    constexpr int kParte = static_cast<int>(retorno::TentativaDeProcessamento::kItensPorGravacao);
    constexpr int kLinhas = 2 * kParte + 3;
    constexpr int kFalha = kParte + 500;
    CriaTitulos(3);
    CriaRetornoImportado(75001, 75001, kLinhas);
    // Every row excluded (an item "Linha Ignorada" each, of a title key 80000000 + its line)
    // but the first, the failing one and the last, which settle titles 75101, 75102, 75103.
    Linha(1, 75101);
    Executa(QStringLiteral("INSERT INTO kevra_fin.arquivo_retorno"
                           " SELECT (jsonb_populate_record(NULL::kevra_fin.arquivo_retorno, to_jsonb(a) || jsonb_build_object("
                           "   'id_arquivo_retorno', 75000 + g, 'linha', g, 'nosso_numero', '752' || lpad(g::text, 8, '0'),"
                           "   'sequencial_titulo_receber', CASE g WHEN %1 THEN 99999999 WHEN %2 THEN 75103 ELSE 80000000 + g END,"
                           "   'excluido', CASE WHEN g IN (%1, %2) THEN 0 ELSE 1 END))).*"
                           "   FROM kevra_fin.arquivo_retorno a, generate_series(2, %2) g WHERE a.id_arquivo_retorno = 75001")
                .arg(kFalha)
                .arg(kLinhas));
    const auto itens = [] {
        return Linhas(QStringLiteral("SELECT count(*) || '|' || count(DISTINCT i.sequencial_titulo_receber) || '|' ||"
                                     "       count(*) FILTER (WHERE i.motivo = 'Linha Ignorada')"
                                     "  FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                     " WHERE l.sequencial_retorno = 75001"));
    };

    QStringList textos = Processa();
    EXPECT_TRUE(textos.contains(Inconsistentes(1))) << textos.join(u'\n').toStdString();
    EXPECT_EQ(itens(), QStringLiteral("0|0|0"));
    EXPECT_EQ(Liquidacoes(), kNada);
    EXPECT_EQ(Rejeitadas(), QString::number(kFalha));

    Executa(QStringLiteral("UPDATE kevra_fin.arquivo_retorno SET sequencial_titulo_receber = 75102 WHERE linha = %1"
                           " AND sequencial_retorno = 75001")
                .arg(kFalha));
    textos = Processa();
    EXPECT_TRUE(textos.contains(QStringLiteral("Processamento concluído!\rForam processadas 3 linhas."))) << textos.join(u'\n').toStdString();
    EXPECT_EQ(itens(), QStringLiteral("%1|%1|%2").arg(kLinhas).arg(kLinhas - 3));
    // In line order: each item is of the line after the line of the item before it.
    EXPECT_EQ(Valor(QStringLiteral("SELECT count(*) FROM (SELECT x.linha - lag(x.linha) OVER (ORDER BY x.id_log_retorno_item) AS passo"
                                   "  FROM (SELECT i.id_log_retorno_item, CASE i.sequencial_titulo_receber WHEN 75101 THEN 1"
                                   "          WHEN 75102 THEN %1 WHEN 75103 THEN %2 ELSE i.sequencial_titulo_receber - 80000000 END AS linha"
                                   "          FROM kevra_fin.log_retorno_item i JOIN kevra_fin.log_retorno l USING (id_log_retorno)"
                                   "         WHERE l.sequencial_retorno = 75001) x) y WHERE passo <> 1")
                        .arg(kFalha)
                        .arg(kLinhas))
                  .toInt(),
              0);
    EXPECT_EQ(Conta(QStringLiteral("kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber IN (75101, 75102, 75103)")), 3);
    EXPECT_EQ(ContadoresDoLog(), QStringLiteral("3|0|1"));
}

// What the processing left in the tables it writes for return 75001, row by row, without
// the keys drawn from sequences and the clock's times; each receipt shown with its own
// movement, each ledger row and rebate saying whether it points at its own receipt.
QString EscritoPeloRetorno()
{
    const QStringList consultas = {
        QStringLiteral("SELECT to_jsonb(t) - 'data_retorno_carteira' FROM kevra_fin.titulo_receber t"
                       " WHERE t.sequencial_titulo_receber BETWEEN 75001 AND 75999 ORDER BY t.sequencial_titulo_receber"),
        QStringLiteral("SELECT (to_jsonb(r) - 'id_recebimento_titulo' - 'sequencial_movimento_bancario')"
                       "       || jsonb_build_object('movimento', to_jsonb(m) - 'sequencial_movimento_bancario')"
                       "  FROM kevra_fin.recebimento_titulo r LEFT JOIN kevra_fin.movimento_bancario m USING (sequencial_movimento_bancario)"
                       " WHERE r.sequencial_titulo_receber BETWEEN 75001 AND 75999 ORDER BY 1"),
        QStringLiteral("SELECT 'movimentos sem recebimento: ' || count(*) FROM kevra_fin.movimento_bancario m"
                       " WHERE m.documento LIKE 'PROC-%' AND NOT EXISTS (SELECT 1 FROM kevra_fin.recebimento_titulo r"
                       "  WHERE r.sequencial_movimento_bancario = m.sequencial_movimento_bancario)"),
        QStringLiteral("SELECT (to_jsonb(l) - 'sequencial_movimento_bancario' - 'id_recebimento_titulo' - 'data_lancamento')"
                       "       || jsonb_build_object('do_recebimento', EXISTS (SELECT 1 FROM kevra_fin.recebimento_titulo r"
                       "           WHERE r.id_recebimento_titulo = l.id_recebimento_titulo"
                       "             AND r.sequencial_movimento_bancario = l.sequencial_movimento_bancario"
                       "             AND r.sequencial_titulo_receber = l.sequencial_titulo_receber))"
                       "  FROM kevra_fin.pagamento_lancado l WHERE l.sequencial_retorno = 75001 ORDER BY 1"),
        QStringLiteral("SELECT to_jsonb(i) - 'sequencial_instrucao_receber' FROM kevra_fin.instrucao_titulo i"
                       " WHERE i.sequencial_retorno = 75001 ORDER BY 1"),
        QStringLiteral("SELECT i.sequencial_titulo_receber || '|' || i.complemento || '|' || r.sequencial_titulo_receber"
                       "  FROM kevra_fin.relac_abatimento_cobranca a JOIN kevra_fin.instrucao_titulo i USING (sequencial_instrucao_receber)"
                       "  JOIN kevra_fin.recebimento_titulo r USING (id_recebimento_titulo)"
                       " WHERE i.sequencial_retorno = 75001 ORDER BY 1"),
        QStringLiteral("SELECT to_jsonb(i) - 'id_log_retorno_item' - 'id_log_retorno' FROM kevra_fin.log_retorno_item i"
                       "  JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75001"
                       " ORDER BY i.id_log_retorno_item"),
        QStringLiteral("SELECT e.linha || '|' || e.mensagem FROM kevra_fin.log_retorno_erro e"
                       "  JOIN kevra_fin.log_retorno l USING (id_log_retorno) WHERE l.sequencial_retorno = 75001"
                       " ORDER BY e.id_log_retorno_erro"),
        QStringLiteral("SELECT to_jsonb(a) FROM kevra_fin.arquivo_retorno a WHERE a.sequencial_retorno = 75001 ORDER BY a.linha"),
    };
    QString t;
    for (const QString& c : consultas)
        t += Linhas(c) + QStringLiteral("\n--\n");
    return t;
}

// The same returns processed with the rows of one shape written together and with every
// row written alone leave every table equal, row by row: returns with rows that settle,
// a settled title, rebates, an excluded row and rows across the round trip's edge; and
// returns whose rows fail inside a run written together (a title that does not exist, at
// the edges too), before it (a title of another company) and a payment another return
// posted, where each failed row has its own message and nothing is kept.
TEST_F(ProcessamentoEmLotes, RowsWrittenTogetherLeaveWhatRowsWrittenAloneLeave)
{
    struct Caso {
        const char* nome;
        const char* desconto;       // the company's discount rule ("I": rebate instructions)
        std::map<int, double> titulos;   // line: its title, when not 75100 + line
        bool falha;
    };
    const std::vector<Caso> casos = {
        {"rows that settle, with rebates", "I", {}, false},
        {"rows that settle", "", {}, false},
        {"rows that fail", "", {{30, 76999}, {kAdiante, 76000 + kAdiante}, {kAdiante + 1, 76001 + kAdiante}, {kAdiante + 12, 76012 + kAdiante}}, true},
    };
    constexpr int kLinhas = kAdiante + 12;
    const auto prepara = [](const Caso& c) {
        RecomecaProcessamento();
        if (*c.desconto)
            ParametrosEmpresa(QString::fromUtf8(c.desconto));
        CriaTitulos(kLinhas);
        CriaRetornoImportado(75001, 75001, kLinhas);
        Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET data_baixa = TIMESTAMP '2025-02-01 00:00:00', valor_recebido = 100"
                               " WHERE sequencial_titulo_receber = 75105"));
        if (c.falha) {
            Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET codigo_empresa = 12 WHERE sequencial_titulo_receber = 75120"));
            // Line 40's payment, posted by another return.
            Executa(QStringLiteral("INSERT INTO kevra_fin.pagamento_lancado (codigo_banco, sequencial_conta_corrente, numero_pagamento,"
                                   " codigo_ocorrencia, data_ocorrencia, valor, sequencial_retorno)"
                                   " SELECT r.codigo_banco, 75001, 'N75200000040', 6, date_trunc('day', CAST(:M AS timestamp)), 100, 75002"
                                   "   FROM kevra_fin.retorno r WHERE r.sequencial_retorno = 75001"),
                    {{QStringLiteral("M"), kMovimento}});
        }
        const QMap<QString, QVariant> abatimento = {{QStringLiteral("valor_pago"), 90.0}, {QStringLiteral("valor_desconto"), 10.0}};
        for (int i = 1; i <= kLinhas; ++i) {
            const auto outro = c.titulos.find(i);
            const double titulo = outro == c.titulos.end() ? 75100 + i : outro->second;
            if (i == 1 || i == 12 || i == kAdiante + 1)
                Linha(i, titulo, abatimento);
            else if (i == 33)
                Linha(i, titulo, {{QStringLiteral("excluido"), 1}});
            else
                Linha(i, titulo);
        }
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        prepara(c);
        const qint64 antes = RoteiroEscritas().juntas;
        const QStringList juntas = Processa();
        const QString escritoJuntas = EscritoPeloRetorno();
        EXPECT_GT(RoteiroEscritas().juntas, antes);

        prepara(c);
        RoteiroEscritas().ligadas = false;
        const auto volta = qScopeGuard([] { RoteiroEscritas().ligadas = true; });
        const qint64 sozinhas = RoteiroEscritas().juntas;
        const QStringList cadaUma = Processa();
        EXPECT_EQ(RoteiroEscritas().juntas, sozinhas);

        EXPECT_EQ(juntas, cadaUma);
        EXPECT_EQ(escritoJuntas, EscritoPeloRetorno());
        if (c.falha) {
            EXPECT_EQ(Rejeitadas(), QStringLiteral("20,30,40,%1,%2,%3").arg(kAdiante).arg(kAdiante + 1).arg(kLinhas));
            EXPECT_EQ(Liquidacoes(), kNada);
            EXPECT_TRUE(ErrosNaOrdem().contains(QStringLiteral("40| Chave Tit(75140) Pagamento já lançado pelo retorno 75002 (linha sem número)")))
                << ErrosNaOrdem().toStdString();
        } else {
            EXPECT_TRUE(cadaUma.contains(QStringLiteral("Processamento concluído!\rForam processadas %1 linhas.").arg(kLinhas - 1)))
                << cadaUma.join(u'\n').toStdString();
            // A receipt for every title but the settled one (and the excluded row's).
            EXPECT_EQ(Valor(QStringLiteral("SELECT count(DISTINCT sequencial_titulo_receber) FROM kevra_fin.recebimento_titulo"
                                           " WHERE sequencial_titulo_receber BETWEEN 75101 AND %1")
                                .arg(75100 + kLinhas))
                          .toInt(),
                      kLinhas - 2);
        }
    }
}

} // namespace
