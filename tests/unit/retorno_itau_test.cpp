// The four readers of Itaú's return layout (Itaú Jan00, Itaú new CNAB 400, C6 Bank, UBS
// Pactual): what each sets apart over one hand-built return file, the error rows of a
// rejected instruction, and the Itaú motive table.
#include "layouts/retorno/itau.h"

#include "leitores_retorno_teste.h"
#include "support/qt_gtest.h"

#include "core/erros.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

struct Leitor {
    const char* nome;
    RotinaRetorno rotina;
    int bancoLookups;          // title and account lookups
    bool ubs;                  // bank 208: fixed settling list, no discount, no copy, no error rows
    bool le444;
    const char* nossoNumero;   // as read from the lines below
    int codigosMotivo;         // codes read from 378
};

const std::vector<Leitor>& Leitores()
{
    static const std::vector<Leitor> l = {
        {"itau_jan00", ImportaRetornoCobrancaItauVersaoJan00, 341, false, true, "12345678", 4},
        {"itau_novoCNAB400", ImportaRetornoCobrancaItauNovoCNAB400, 341, false, false, "12345678", 4},
        {"c6bank", ImportaRetornoCobrancaC6Bank, 336, false, true, "12345678901", 8},
        {"ubspactual", ImportaRetornoCobrancaUbsPactual, 208, true, false, "12345678", 4},
    };
    return l;
}

int BancoArquivo(const Leitor& e) { return e.ubs ? 208 : 341; }

// A detail line by the layout: company identification 000123045678 at 18 (account number
// 04567 at 24), control field 42 / 12345 at 38, bank number 12345678901 at 63, occurrence
// at 109 dated 100125, document DOC0000117 at 117, fee 2.50, discount 1.00, paid 100.00,
// credit date 200125 at 296, motive codes at 378, sequence number at 395.
LinhaTeste Detalhe(const char* ocorrencia, const char* motivos, const char* sequencia)
{
    LinhaTeste l;
    l.Em(1, QStringLiteral("1"))
        .Em(18, QStringLiteral("000123045678"))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("12345678901"))
        .Em(109, QString::fromLatin1(ocorrencia))
        .Em(111, QStringLiteral("100125"))
        .Em(117, QStringLiteral("DOC0000117"))
        .Em(176, QStringLiteral("0000000000250"))
        .Em(241, QStringLiteral("0000000000100"))
        .Em(254, QStringLiteral("0000000010000"))
        .Em(296, QStringLiteral("200125"))
        .Em(378, QString::fromUtf8(motivos))
        .Em(395, QString::fromLatin1(sequencia));
    return l;
}

QString Header() { return LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(296, QStringLiteral("311224")).Texto(); }
QString Trailer() { return LinhaTeste().Em(1, QStringLiteral("9201341")).Em(395, QStringLiteral("000005")).Texto(); }

const char* const kOcorrencia03[] = {
    "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO",
    "SIGLA DO ESTADO INVÁLIDA",
    "PRAZO DA OPERAÇÃO MENOR QUE PRAZO MÍNIMO OU MAIOR QUE O MÁXIMO",
    "VALOR DO TÍTULO MAIOR QUE 10.000.000,00",
    "NOME DO SACADO NÃO INFORMADO OU DESLOCADO ",
    "AGÊNCIA/CONTA ENCERRADA ",
    "LOGRADOURO NÃO INFORMADO OU DESLOCADO",
    "CEP NÃO NUMÉRICO",
};

class LeitoresItau : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    QString Arquivo(const QStringList& linhas)
    {
        return EscreveArquivoRetorno(pasta.path(), QStringLiteral("CN150101.RET"), linhas);
    }

    // Header, a settlement (occurrence 06), a rejection with eight motive codes and no fee
    // (paid 50.00), an occurrence 08 and the trailer.
    QString ArquivoPrincipal()
    {
        return Arquivo({Header(), Detalhe("06", "", "000002").Texto(),
                        Detalhe("03", "0304050708091011", "000003")
                            .Em(176, QStringLiteral("0000000000000"))
                            .Em(254, QStringLiteral("0000000005000"))
                            .Texto(),
                        Detalhe("08", "", "000004").Texto(), Trailer()});
    }

    QTemporaryDir pasta;
};

TEST_F(LeitoresItau, CadaLeitorLeOLayoutComAsSuasDiferencas)
{
    const QString arquivo = ArquivoPrincipal();
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineArquivoImportado(arquivo);
        ctx.liquida[{6, 341}] = 1;
        ctx.liquida[{8, 208}] = 0;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(ctx.progressaoMaximo, 5);
        EXPECT_EQ(ctx.progressao, 5);
        ASSERT_EQ(ctx.gravadas.size(), 3u);   // header and trailer give no rows
        EXPECT_TRUE(ctx.mensagens.empty());

        // The lookups of the first line, in their order and with the member's codes.
        const QString nosso = QString::fromLatin1(e.nossoNumero);
        QStringList esperadas{
            QStringLiteral("NomeArquivoPadraoBanco(%1, CN150101.RET)").arg(BancoArquivo(e)),
            QStringLiteral("LocalizaSequencialTitulo(%1, 12345, %2, 0)").arg(e.bancoLookups).arg(nosso),
            QStringLiteral("LocalizaChaveConta(%1, %2, 000123045678, 12345, 42, 0)")
                .arg(e.bancoLookups)
                .arg(e.ubs ? 0 : 4567),
            QStringLiteral("BuscaDadosTitulo(42, 42, 12345, 11111)"),
        };
        if (!e.ubs)
            esperadas << QStringLiteral("BuscaInstrucaoBancoLiquida(6, 341)");
        EXPECT_EQ(ctx.chamadas.mid(0, esperadas.size()), esperadas);
        EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("BuscaInstrucaoBancoLiquida")).size(), e.ubs ? 0 : 3);

        const QVariantMap& g = ctx.gravadas[0];
        EXPECT_EQ(g.value("SEU_NUMERO").toString(), QStringLiteral("DOC0000117"));
        EXPECT_EQ(g.value("NOSSO_NUMERO").toString(), nosso);
        EXPECT_EQ(g.value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 12345);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
        EXPECT_EQ(g.value("SEQUENCIAL_CONTA_ORIGINAL").toDouble(), 42);
        EXPECT_TRUE(g.value("CODIGO_EMPRESA_BANCO").isNull());
        EXPECT_TRUE(g.value("CARTEIRA_BANCO").isNull());
        EXPECT_EQ(g.value("CODIGO_OCORRENCIA").toDouble(), 6);
        EXPECT_EQ(g.value("DATA_MOVIMENTO").toDateTime(), Dia(2025, 1, 10));
        EXPECT_EQ(g.value("DATA_OPERACAO").toDateTime(), e.ubs ? QDateTime() : Dia(2025, 1, 10));
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESPESA").toDouble(), 2.5);
        EXPECT_DOUBLE_EQ(g.value("VALOR_DESCONTO").toDouble(), e.ubs ? 0 : 1);
        EXPECT_DOUBLE_EQ(g.value("VALOR_PAGO").toDouble(), e.ubs ? 100 : 102.5);
        EXPECT_EQ(g.value("DATA_CREDITO").toDateTime(), Dia(2025, 1, 20));   // no header fallback either
        EXPECT_EQ(g.value("MOTIVO_REJEICAO").toString(), QString());
        EXPECT_EQ(g.value("LINHA").toDouble(), 2);
        EXPECT_EQ(g.value("EXECUTA_RET_INSTRUCAO").toDouble(), 1);

        // Settlement: the bank's instructions under 341, or occurrences 6 and 8 (UBS).
        EXPECT_EQ(g.value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
        EXPECT_EQ(ctx.gravadas[1].value("EXECUTA_MOV_BANCARIO").toDouble(), 0);
        EXPECT_EQ(ctx.gravadas[2].value("EXECUTA_MOV_BANCARIO").toDouble(), e.ubs ? 1 : 0);

        // Without a fee the paid amount is read alone; C6 Bank decodes eight codes.
        const QVariantMap& rejeicao = ctx.gravadas[1];
        EXPECT_DOUBLE_EQ(rejeicao.value("VALOR_PAGO").toDouble(), 50);
        QStringList textos;
        for (int i = 0; i < e.codigosMotivo; ++i)
            textos << QString::fromUtf8(kOcorrencia03[i]);
        EXPECT_EQ(rejeicao.value("MOTIVO_REJEICAO").toString(), textos.join(QStringLiteral(", ")));
        EXPECT_TRUE(Linhas(ctx.erros).empty());
    }
}

TEST_F(LeitoresItau, CobrancaCaucionadaSoMudaACreditoDoUbsPactual)
{
    const QString arquivo = ArquivoPrincipal();
    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineArquivoImportado(arquivo);
        ctx.caucionada[42] = 1;
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        ASSERT_FALSE(ctx.gravadas.empty());
        EXPECT_EQ(ctx.gravadas[0].value("DATA_CREDITO").toDateTime(), e.ubs ? Dia(2025, 1, 10) : Dia(2025, 1, 20));
    }
}

// ---- motive decoding and error rows ----------------------------------------------------

const char* const kNaoRegistrado = "TÍTULO NÃO REGISTRADO NO SISTEMA";
const char* const kBaixado = "TÍTULO BAIXADO OU LIQUIDADO";
const char* const kMensagemErro =
    "Instrução Rejeitada! Verifique se ela foi registrada no Banco e em caso afirmativo, corrija antes de "
    "Processar! ";

struct CasoMotivo {
    const char* ocorrencia;
    const char* campo;        // positions 378-385
    QString motivo;
    bool erro;                // an error row in the three readers that write them
};

std::vector<CasoMotivo> CasosMotivo()
{
    const auto u = [](const char* t) { return QString::fromUtf8(t); };
    return {
        {"16", "21", u(kNaoRegistrado), true},
        {"16", "2221", u(kBaixado) + ", " + u(kNaoRegistrado), false},
        {"16", "2122", u(kNaoRegistrado) + ", " + u(kBaixado), true},
        {"16", "9921", u(kNaoRegistrado), true},           // a code without text before any text: no separator
        {"16", " 21", u(kNaoRegistrado), true},            // the field is trimmed as a whole
        {"03", "0301", u("NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO, "), false},   // 01: no text
        {"03", "0399", u("NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO, CONTA DE COBRANÇA COM FLASH "
                         "CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"),
         false},
        {"06", "0304", QString(), false},
        {"17", "21", u("AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO "), false},
        {"17", "0411", u("SIGLA DO ESTADO INVÁLIDA, CEP INVÁLIDO "), false},
        {"16", "2326", u("INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO, INSTRUÇÃO NÃO ACEITA "
                         "POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"),
         false},
        {"16", "0927", u("CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO , INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A "
                         "ORDEM DE PROTESTO AO CARTÓRIO  "),
         false},
    };
}

// Counts the sequence reads of the error rows, answers 900, 901, ... and fails the reads
// listed in `falhas` (1-based).
class ContextoSequencia : public ContextoRetornoMemoria {
public:
    double ProximoSequencial(const QString& nome) override
    {
        ContextoRetornoMemoria::ProximoSequencial(nome);
        ++leituras;
        if (std::find(falhas.begin(), falhas.end(), leituras) != falhas.end())
            throw Erro(QStringLiteral("sequência indisponível"));
        return 899 + leituras;
    }
    int leituras = 0;
    std::vector<int> falhas;
};

TEST_F(LeitoresItau, MotivosEErrosDeInstrucaoRejeitada)
{
    const std::vector<CasoMotivo> casos = CasosMotivo();
    QStringList linhas{Header()};
    for (size_t i = 0; i < casos.size(); ++i)
        linhas << Detalhe(casos[i].ocorrencia, casos[i].campo, qPrintable(QStringLiteral("%1").arg(10 + i, 6, 10, QChar(u'0'))))
                      .Texto();
    const QString arquivo = Arquivo(linhas);

    for (const Leitor& e : Leitores()) {
        SCOPED_TRACE(e.nome);
        ContextoSequencia ctx;
        ctx.DefineArquivoImportado(arquivo);
        ctx.log.Append();
        ctx.log.FieldByName(QStringLiteral("ID_LOG_RETORNO")).SetValue(77);
        ctx.log.Post();
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        ASSERT_EQ(ctx.gravadas.size(), casos.size());   // the error row never replaces the return row

        std::vector<double> linhasComErro;
        for (size_t i = 0; i < casos.size(); ++i) {
            SCOPED_TRACE(casos[i].campo);
            EXPECT_EQ(ctx.gravadas[i].value("MOTIVO_REJEICAO").toString().toStdString(), casos[i].motivo.toStdString());
            if (casos[i].erro && !e.ubs)
                linhasComErro.push_back(10 + static_cast<double>(i));
        }
        const std::vector<QVariantMap> erros = Linhas(ctx.erros);
        ASSERT_EQ(erros.size(), linhasComErro.size());
        EXPECT_EQ(ctx.chamadas.filter(QStringLiteral("ProximoSequencial(KEVRA_FIN.SQ_LOG_RETORNO_ERRO)")).size(),
                  static_cast<qsizetype>(linhasComErro.size()));
        for (size_t i = 0; i < erros.size(); ++i) {
            EXPECT_EQ(erros[i].value("ID_LOG_RETORNO_ERRO").toDouble(), 900 + static_cast<double>(i));
            EXPECT_EQ(erros[i].value("ID_LOG_RETORNO").toDouble(), 77);
            EXPECT_EQ(erros[i].value("LINHA").toDouble(), linhasComErro[i]);
            EXPECT_EQ(erros[i].value("MENSAGEM").toString(), QString::fromUtf8(kMensagemErro));
        }
    }
}

// A return another collection system issued for the account: its control field (38-62)
// holds that system's own number (twelve digits, left-aligned or zero-filled to the field)
// or an order reference, none of them the module's form (the account key and the title key
// zero-filled in 10 and 15 digits). They name no account and no title: every line is the
// account's by its number (04567 at 24), the file imports into the return of that account,
// and each line finds its title by the bank's number.
TEST_F(LeitoresItau, ControleDeOutroSistemaNaoNomeiaContaNemTitulo)
{
    const char* const controles[] = {"359885245860", "PED6000-1/1", "0000000000000359885245860", "359885245860PED6000-1/1ZZ"};
    QStringList linhas{Header()};
    for (int i = 0; i < 4; ++i)
        linhas << Detalhe("06", "", qPrintable(QStringLiteral("%1").arg(i + 2, 6, 10, QChar(u'0'))))
                      .Em(38, QString::fromLatin1(controles[i]).leftJustified(25, u' '))
                      .Em(63, QStringLiteral("%1").arg(70000001 + i))
                      .Texto();
    linhas << LinhaTeste().Em(1, QStringLiteral("9201341")).Em(395, QStringLiteral("000006")).Texto();
    const QString arquivo = Arquivo(linhas);
    for (const Leitor& e : Leitores()) {
        if (e.ubs)   // reads no account number
            continue;
        SCOPED_TRACE(e.nome);
        ContextoRetornoMemoria ctx;
        ctx.DefineArquivoImportado(arquivo);
        ctx.DefineContaDoRetorno(42);   // the import's return, of the file's account
        ctx.contasPorNumero[4567] = 42;
        // C6 Bank reads eleven characters at 63: the number and the line's 901 after it.
        const auto nossoNumero = [&e](int i) {
            return QString::number(70000001 + i) + (e.bancoLookups == 336 ? QStringLiteral("901") : QString());
        };
        for (int i = 0; i < 4; ++i)
            ctx.titulosPorNossoNumero[nossoNumero(i)] = 901 + i;
        ctx.liquida[{6, 341}] = 1;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_TRUE(ctx.mensagens.empty()) << ctx.mensagens.front().first.toStdString();
        ASSERT_EQ(ctx.gravadas.size(), 4u);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(controles[i]);
            const QString nosso = nossoNumero(i);
            EXPECT_TRUE(ctx.chamadas.contains(QStringLiteral("LocalizaSequencialTitulo(%1, 0, %2, 0)").arg(e.bancoLookups).arg(nosso)))
                << ctx.chamadas.join(u'\n').toStdString();
            EXPECT_TRUE(ctx.chamadas.contains(
                QStringLiteral("LocalizaChaveConta(%1, 4567, 000123045678, %2, 0, 0)").arg(e.bancoLookups).arg(901 + i)));
            EXPECT_EQ(ctx.gravadas[i].value("SEQUENCIAL_TITULO_RECEBER").toDouble(), 901 + i);
            EXPECT_EQ(ctx.gravadas[i].value("SEQUENCIAL_CONTA_CORRENTE").toDouble(), 42);
            EXPECT_EQ(ctx.gravadas[i].value("EXECUTA_MOV_BANCARIO").toDouble(), 1);
        }
    }
}

TEST_F(LeitoresItau, ErroDeUmaLinhaDeErroNaoPerdeALinhaDeRetorno)
{
    // Three rejected instructions, on three days: the first fails its key, the second its
    // post; the return rows stay and only the third error row is kept.
    const QString arquivo = Arquivo({Detalhe("16", "21", "000001").Texto(),
                                     Detalhe("16", "21", "000002").Em(111, QStringLiteral("110125")).Texto(),
                                     Detalhe("16", "21", "000003").Em(111, QStringLiteral("120125")).Texto()});
    for (const Leitor& e : Leitores()) {
        if (e.ubs)
            continue;
        SCOPED_TRACE(e.nome);
        ContextoSequencia ctx;
        ctx.DefineArquivoImportado(arquivo);
        ctx.falhas = {1};
        int posts = 0;
        ctx.erros.BeforePost = [&posts](kt::DataSet&) {
            if (++posts == 1)
                throw Erro(QStringLiteral("falha ao gravar o erro"));
        };
        ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
        EXPECT_EQ(ctx.gravadas.size(), 3u);
        EXPECT_TRUE(ctx.mensagens.empty());
        const std::vector<QVariantMap> erros = Linhas(ctx.erros);
        ASSERT_EQ(erros.size(), 1u);
        EXPECT_EQ(erros[0].value("LINHA").toDouble(), 3);
        EXPECT_TRUE(erros[0].value("ID_LOG_RETORNO").isNull());   // no log row yet
        EXPECT_EQ(ctx.erros.State(), kt::DataSetState::Browse);
    }
}

TEST(MotivosItau, TabelaCompleta)
{
    // 87 rows: 45 under 03, 19 under 17, 23 under 16; none elsewhere.
    const TabelaDeMotivos& t = MotivosItau();
    EXPECT_EQ(ContaMotivos(t, 3), 45);
    EXPECT_EQ(ContaMotivos(t, 17), 19);
    EXPECT_EQ(ContaMotivos(t, 16), 23);
    for (int ocorrencia : {0, 2, 6, 9, 10, 15, 18, 99})
        EXPECT_EQ(ContaMotivos(t, ocorrencia), 0) << ocorrencia;

    const struct {
        int ocorrencia;
        const char* codigo;
        const char* texto;
    } amostras[] = {
        {3, "53", "EMPRESA NÃO ACEITA BANCO CORRESPONDENTE  - COBRANÇA MENSAGEM"},
        {3, "35", "IOF MAIOR QUE 5%"},
        {3, "99", "CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"},
        {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
        {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
        {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
        {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DO "
                   "ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"},
        {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA "},
    };
    for (const auto& a : amostras)
        EXPECT_EQ(t.Texto(a.ocorrencia, QString::fromLatin1(a.codigo)), QString::fromUtf8(a.texto)) << a.codigo;
    EXPECT_EQ(t.Texto(3, QStringLiteral("3")), QString());   // codes compare as 2-character texts
}

} // namespace
