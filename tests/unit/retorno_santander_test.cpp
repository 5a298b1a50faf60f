// The Santander-layout readers (Santander, Santander Banespa, BIC, Banco do Nordeste):
// what each reads from a hand-built return file, the bank codes of its lookups, its
// settlement rule, the BIC motive and the Banco do Nordeste error flags (the layout
// items and messages are in the table of every reader, leitores_retorno_tabela_test).
#include "layouts/retorno/santander.h"

#include "retorno_cnab400_comum.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::teste::cnab400;
using namespace kt::layouts::retorno;

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int banco;
    bool liquidaPorLista;           // occurrences 6, 7, 8, 15 instead of the bank's instructions
    bool leTipos78;                 // record types "7" and "8" besides "1"
    double numeroConta;             // given to LocalizaChaveConta
    const char* identificacao;      // given to LocalizaChaveConta
    const char* nossoNumero;
    QVariant empresaBanco;          // CODIGO_EMPRESA_BANCO
    QVariant identificacaoEmpresa;  // IDENTIFICACAO_EMPRESA
    bool copiaOperacao;
    QVariant credito, creditoCaucionada;  // DATA_CREDITO, and for a pledged account
    const char* motivo;
    std::vector<std::pair<int, const char*>> campos;  // what this reader alone reads
};

const char* const kIdent = "12340000567800000099";
const QVariant kNulo;

// BIC: its credit date at 293 and motive at 135; Banco do Nordeste: error flags 01 and
// 33 at 280, which cover the credit date field at 296 with "0" characters.
const std::vector<Leitor>& Leitores()
{
    static const std::vector<Leitor> l = {
        {"santander", ImportaRetornoCobrancaSantander, 33, false, false, 5678, kIdent, "87654321", kNulo,
         QString::fromLatin1(kIdent), true, Dia(2025, 1, 20), Dia(2025, 1, 20), "", {{296, "200125"}}},
        {"banespa", ImportaRetornoCobrancaBanespa, 33, true, false, 0, kIdent, "87654321", kNulo,
         QString::fromLatin1(kIdent), false, Dia(2025, 1, 20), Dia(2025, 1, 20), "", {{296, "200125"}}},
        {"bic", ImportaRetornoCobrancaBic, 320, true, true, 0, "1234000056", "55556666", 1234000056.0, kNulo, false,
         Dia(2025, 1, 18), Dia(2025, 1, 10), "Sacado com nome, CNPJ/CPF inválidos", {{293, "180125"}, {135, "16"}}},
        {"banconordeste", ImportaRetornoCobrancaBancoNordeste, 4, false, false, 56780, kControle, "87654321", kNulo,
         kNulo, false, kNulo, kNulo, "Falta valor do IOC, Estado inválido",
         {{280, "10000000000000000000000000000000100000000000000000000000000000000000000000000"}}},
    };
    return l;
}

QString Detalhe(const Leitor& e, const char* tipo, const char* ocorrencia)
{
    LinhaTeste l = DetalheComum(tipo, ocorrencia);
    l.Em(18, QString::fromLatin1(kIdent)).Em(63, QStringLiteral("87654321")).Em(127, QStringLiteral("55556666"));
    for (auto [posicao, texto] : e.campos)
        l.Em(posicao, QString::fromLatin1(texto));
    return l.Texto();
}

// Header, detail lines of record types 1, 7, 8 and 2, trailer.
QStringList Arquivo(const Leitor& e)
{
    return {LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(), Detalhe(e, "1", "06"), Detalhe(e, "7", "09"),
            Detalhe(e, "8", "06"), Detalhe(e, "2", "06"), LinhaTeste().Em(1, QStringLiteral("9")).Texto()};
}

TEST(LeitoresSantander, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    ComESemCaucao(Leitores(), [](const Leitor& e, bool caucionada, ContextoRetornoMemoria& ctx) {
        const std::vector<QVariantMap> g = Le(e.rotina, Arquivo(e), ctx);
        ASSERT_EQ(g.size(), e.leTipos78 ? 3u : 1u);
        EXPECT_EQ(ctx.progressaoMaximo, 6);
        EXPECT_EQ(ctx.progressao, 6);

        const QString b = QString::number(e.banco);
        QStringList esperadas{
            QStringLiteral("NomeArquivoPadraoBanco(%1, RET.TXT)").arg(b),
            QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)").arg(b, QString::fromLatin1(e.nossoNumero)),
            QStringLiteral("LocalizaChaveConta(%1, %2, %3, 12345, 42, 0)")
                .arg(b, QString::number(e.numeroConta), QString::fromLatin1(e.identificacao)),
            QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)")};
        if (!e.liquidaPorLista)
            esperadas << QStringLiteral("BuscaInstrucaoBancoLiquida(6, %1)").arg(b);
        EXPECT_EQ(ctx.chamadas.mid(0, esperadas.size()), esperadas);

        const QVariantMap& r = g[0];
        VerificaCamposComuns(r);
        EXPECT_EQ(Repr(r.value("CODIGO_EMPRESA_BANCO")), Repr(e.empresaBanco));
        EXPECT_EQ(Repr(r.value("IDENTIFICACAO_EMPRESA")), Repr(e.identificacaoEmpresa));
        EXPECT_EQ(r.value("SEU_NUMERO").toString(), QString::fromLatin1(kControle));
        EXPECT_EQ(r.value("NOSSO_NUMERO").toString(), QString::fromLatin1(e.nossoNumero));
        EXPECT_EQ(Repr(r.value("DATA_OPERACAO")), Repr(e.copiaOperacao ? QVariant(Dia(2025, 1, 10)) : kNulo));
        EXPECT_DOUBLE_EQ(r.value("VALOR_DESPESA").toDouble(), 1.75);
        EXPECT_EQ(Repr(r.value("DATA_CREDITO")), Repr(caucionada ? e.creditoCaucionada : e.credito));
        EXPECT_EQ(r.value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo));
        // No settling instruction registered: only the fixed list settles 06.
        EXPECT_EQ(r.value("EXECUTA_MOV_BANCARIO").toDouble(), e.liquidaPorLista ? 1 : 0);
        if (e.leTipos78) {
            EXPECT_EQ(g[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);  // occurrence 09
            EXPECT_EQ(g[1].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(e.motivo));
            EXPECT_EQ(g[2].value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
        }
    });
}

TEST(LeitoresSantander, Liquidacao)
{
    // Santander and Banco do Nordeste ask the bank's instructions (here only 09
    // settles); Banespa and BIC settle 06, 07, 08 and 15 without asking.
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{9, e.banco}] = 1;
        QStringList linhas;
        for (const char* oc : {"06", "07", "08", "09", "15", "17"})
            linhas << Detalhe(e, "1", oc);
        const std::vector<QVariantMap> g = Le(e.rotina, linhas, ctx);
        ASSERT_EQ(g.size(), 6u);
        const std::vector<double> esperado =
            e.liquidaPorLista ? std::vector<double>{1, 1, 1, 0, 1, 0} : std::vector<double>{0, 0, 0, 1, 0, 0};
        for (size_t i = 0; i < g.size(); ++i)
            EXPECT_EQ(g[i].value("EXECUTA_MOV_BANCARIO").toDouble(), esperado[i]) << i;
        EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("BuscaInstrucaoBancoLiquida")).size(), e.liquidaPorLista ? 0 : 6);
    }
}

TEST(LeitoresSantander, SantanderSemDataDeMovimento)
{
    const Leitor& santander = Leitores()[0];
    ContextoRetornoMemoria ctx;
    const std::vector<QVariantMap> g =
        Le(santander.rotina, {LinhaTeste().Em(1, Detalhe(santander, "1", "06")).Em(111, QStringLiteral("000000")).Texto()},
           ctx);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_TRUE(g[0].value("DATA_MOVIMENTO").isNull());
    EXPECT_TRUE(g[0].value("DATA_OPERACAO").isNull());
}

TEST(LeitoresSantander, MotivoDoBic)
{
    const Leitor& bic = Leitores()[2];
    for (auto [ocorrencia, codigo, texto] :
         {std::tuple{"02", "16", "Sacado com nome, CNPJ/CPF inválidos"}, std::tuple{"17", "16", "Sacado com nome, CNPJ/CPF inválidos"},
          std::tuple{"03", "20", ""}, std::tuple{"03", "99", "Título rejeitado pelo banco"},
          std::tuple{"03", "13", "CEP, Endereço ou praça inválido ou não atendido"}, std::tuple{"03", "  ", ""}}) {
        ContextoRetornoMemoria ctx;
        const std::vector<QVariantMap> g =
            Le(bic.rotina, {LinhaTeste().Em(1, Detalhe(bic, "1", ocorrencia)).Em(135, QString::fromLatin1(codigo)).Texto()},
               ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(texto)) << ocorrencia << codigo;
    }
    EXPECT_EQ(ContaMotivos(MotivosBic(), 0), 10);
    EXPECT_EQ(MotivosBic().Texto(0, QStringLiteral("08")), QString::fromUtf8("Vencimento não validado"));
    EXPECT_EQ(MotivosBic().Texto(0, QStringLiteral("19")), QString::fromUtf8("CEP não cobrado Banco Correspondente"));
}

TEST(LeitoresSantander, ErrosDoBancoNordeste)
{
    const Leitor& nordeste = Leitores()[3];
    const QString zeros(77, u'0');
    const auto flags = [&](std::initializer_list<int> posicoes, const QString& base) {
        QString f = base;
        for (int p : posicoes)
            f[p - 1] = u'1';
        return f;
    };
    for (auto [campo, texto] : {
             std::pair{flags({1, 33}, zeros), "Falta valor do IOC, Estado inválido"},
             std::pair{zeros, ""},
             // Trimmed before the scan: a leading blank moves the flag at 2 to error 01.
             std::pair{QStringLiteral(" 1") + QString(75, u'0'), "Falta valor do IOC"},
             std::pair{flags({55, 77}, zeros),
                       "Fata tipo de pessoa p/ alteração de CGC/CPF, Dias vencidos superior ao prazo de devolução"},
             std::pair{flags({10, 2, 54}, zeros),
                       "Não permite desconto / abatimento, Contrato proibido para esta carteira, Estado inválido"},
         }) {
        ContextoRetornoMemoria ctx;
        const std::vector<QVariantMap> g =
            Le(nordeste.rotina, {LinhaTeste().Em(1, Detalhe(nordeste, "1", "03")).Em(280, campo).Texto()}, ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(texto)) << campo.toStdString();
    }
    EXPECT_EQ(ContaMotivos(ErrosBancoNordeste(), 0), 77);
    for (auto [codigo, texto] : {std::pair{"04", "Novo vencimento igual/menor que o da Entrada"},
                                 std::pair{"35", "Falta numeração - Bloquete emitido"},
                                 std::pair{"65", "Proibido informar nosso número p/ cod. carteira"}}) {
        EXPECT_EQ(ErrosBancoNordeste().Texto(0, QString::fromLatin1(codigo)), QString::fromUtf8(texto));
    }
    EXPECT_EQ(CompletaZeros(QStringLiteral("7"), 2), QStringLiteral("07"));
    EXPECT_EQ(CompletaZeros(QStringLiteral("123"), 2), QStringLiteral("123"));
}

// On a paid line positions 280 to 356 hold the payment's data (the credit date at 296
// among them), not error flags: a settling line keeps no motive, whatever digits "1"
// stand there; the line that does not settle still gets its errors.
TEST(LeitoresSantander, LinhaPagaDoBancoNordesteNaoTemErros)
{
    const Leitor& nordeste = Leitores()[3];
    // Credit date 11/01/25 at 296 (flags 17 and 18 as a flag field would read them) and
    // a "1" at 280.
    const QString pagamento = QStringLiteral("1") + QString(15, u'0') + QStringLiteral("110125") + QString(55, u'0');
    struct Caso {
        const char* nome;
        const char* ocorrencia;
        const char* motivo;
        double liquida;
    };
    for (const Caso& c : {Caso{"settled (06)", "06", "", 1},
                          Caso{"refused instruction (03)", "03",
                               "Falta valor do IOC, Falta valor do título, Vencimento Inválido, Falta vencimento desconto", 0}}) {
        SCOPED_TRACE(c.nome);
        ContextoRetornoMemoria ctx;
        ctx.liquida[{6, 4}] = 1;
        const std::vector<QVariantMap> g =
            Le(nordeste.rotina, {LinhaTeste().Em(1, Detalhe(nordeste, "1", c.ocorrencia)).Em(280, pagamento).Texto()}, ctx);
        ASSERT_EQ(g.size(), 1u);
        EXPECT_EQ(g[0].value("MOTIVO_REJEICAO").toString(), QString::fromUtf8(c.motivo));
        EXPECT_EQ(g[0].value("EXECUTA_MOV_BANCARIO").toDouble(), c.liquida);
        EXPECT_EQ(Repr(g[0].value("DATA_CREDITO")), Repr(QVariant(Dia(2025, 1, 11))));
    }
}

} // namespace
