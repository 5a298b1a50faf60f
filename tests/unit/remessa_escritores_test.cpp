// Every remittance writer of the table below runs through the same checks: its export is
// found by name, it writes the hand-built expected file over its rows (and its "CNAB 444"
// file on item 2 where it has one), it refuses the layout items it does not take with
// their messages (leaving an earlier file as it was), it writes header and trailer alone
// without rows, over its own context emptied and over one with nothing (or refuses an
// empty remittance with its message), and a control character in a name or an address
// becomes a blank while one in a field of digits stops the file; what a bank would refuse
// or misread (a sign or a letter in an amount, a due date that is no date, an amount wider
// than its field, a CPF/CNPJ of the wrong length) stops it too, before it is written, and a
// character outside Windows-1252 becomes one blank.
#include "tabela_escritores.h"

#include "layouts/exportacoes.h"
#include "layouts/escrita_remessa.h"
#include "remessa_casos.h"
#include "remessa_linhas_caixa_sicredi.h"
#include "support/arquivo_esperado.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>

namespace {

using namespace kt::teste;

QString Mensagem(const char* texto) { return QString::fromUtf8(texto); }

// Where the detail writes what the refusals of RecusaOQueOBancoRecusaria name: the first
// field of each in the record order (VALOR 127-139, DATA_VENCIMENTO 121-126 and
// CPF_CNPJ_CLIENTE 221-234 unless the layout puts them elsewhere).
struct CamposDoDetalhe {
    int valor = 127;
    int vencimento = 121;
    int inscricao = 221;
    int inscricaoLargura = 14;
    // The amount copied as it is, exactly 13 characters (Voiter): a longer one is refused so.
    bool valorExato = false;
    // The first field that the nosso número columns fill (NOSSO_NUMERO, its Bradesco and its
    // correspondent bank's forms) on the first row, as its message names it; nullptr where
    // the detail writes none there. nossoLimite: what the layout takes of the field, when less.
    const char* nosso = "NOSSO_NUMERO";
    int nossoInicio = 63;
    int nossoLargura = 8;
    int nossoLimite = 0;
    // What the message says of the number, where it is not that it is too long.
    const char* nossoProblema = nullptr;
};

const std::vector<EscritorDaTabela>& Tabela() { return TabelaDeEscritores(); }

class Escritores : public RemessaFamilia, public ::testing::WithParamInterface<EscritorDaTabela> {
protected:
    Escritores() : anterior(kt::layouts::DefineConsultas(&consultas)) { linhas = GetParam().linhas; }
    ~Escritores() override { kt::layouts::DefineConsultas(anterior); }
    const EscritorRemessa& escritor() const { return GetParam().escritor; }

    ConsultasMemoria consultas;
    kt::layouts::ConsultasBoleto* anterior;
};

TEST_P(Escritores, ArquivoIgualAoEsperado)
{
    if (!GetParam().esperado)
        GTEST_SKIP() << "arquivo esperado conferido no banco (tests/db)";
    auto c = Contexto(1);
    ConfereComEsperado(escritor().rotina, *c, c->linhas, GetParam().esperado);
}

// Through its export as through its routine.
TEST_P(Escritores, RecusaOsLayoutsQueNaoAceita)
{
    if (GetParam().item2.isEmpty()) {
        ConfereRecusas({escritor()});
        return;
    }
    EscritorRemessa semItem2 = escritor();
    std::erase(semItem2.recusados, 2);
    ConfereRecusas({semItem2});
    EscritorRemessa item2 = escritor();
    item2.outros = GetParam().item2;
    item2.recusados = {2};
    ConfereRecusas({item2});
}

// A remittance without rows would send the bank a file with nothing to register: every
// writer refuses it with one message, over its own context emptied and over one with
// nothing at all (no rows, no bank, no settings), leaving an earlier file as it was.
TEST_P(Escritores, SemLinhasRecusada)
{
    auto c = Contexto(1, QStringLiteral("vazio.REM"));
    c->linhas.EmptyDataSet();
    ContextoMemoria nada;
    nada.DefineNomeArquivo(pasta.filePath(QStringLiteral("nada.REM")));
    for (ContextoMemoria* ctx : {c.get(), &nada}) {
        SCOPED_TRACE(ctx == &nada ? "contexto sem nada" : "contexto do arquivo esperado");
        EscreveAnterior(ctx->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(escritor().rotina, *ctx), *ctx, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

// A tab and a control byte in the payer's name, a line break in the address and a tab in
// the title's number are written as blanks: the file keeps its records, each of its length, with no control
// byte but the line ends; in a column of digits one stops the file, naming title and field.
TEST_P(Escritores, CaracteresDeControle)
{
    if (GetParam().cep == 0)
        GTEST_SKIP() << "escritor conferido no banco (tests/db)";
    {
        auto c = Contexto(1);
        AlteraColuna(*c, "RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("JOSé\tDA\001SILVA"));
        AlteraColuna(*c, GetParam().endereco, QStringLiteral("RUA A, 1\r\nFUNDOS"));
        AlteraColuna(*c, "NUMERO_TITULO", QStringLiteral("NF\t77"));
        const ResultadoRemessa r = ExecutaRemessa(escritor().rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = RegistrosSemCr(r);
        ASSERT_EQ(l.size(), static_cast<qsizetype>(LeArquivoEsperado(QString::fromLatin1(GetParam().esperado)).size()));
        for (const QByteArray& registro : l) {
            EXPECT_EQ(registro.size(), 400);
            for (char ch : registro)
                EXPECT_GE(static_cast<unsigned char>(ch), 0x20) << registro.toStdString();
        }
        const QString detalhe = QString::fromLatin1(l.value(1));
        EXPECT_TRUE(detalhe.contains(QStringLiteral("JOSe DA SILVA"))) << detalhe.toStdString();
        EXPECT_TRUE(detalhe.contains(QString::fromLatin1(GetParam().enderecoEscrito))) << detalhe.toStdString();
    }
    auto c = Contexto(1);
    EscreveAnterior(c->nome_arquivo());
    AlteraColuna(*c, "CEP_CLIENTE", QStringLiteral("0123\t456"));
    const QString mensagem = Mensagem("O campo CEP_CLIENTE (posições %1 a %2) do título %3 contém um caractere de "
                                      "controle. O arquivo não foi gerado.")
                                 .arg(GetParam().cep)
                                 .arg(GetParam().cep + 7)
                                 .arg(QString::fromLatin1(GetParam().titulo));
    EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(escritor().rotina, *c), *c, mensagem));
}

// The detail's fields as each layout's field table places them, by export, where they
// are not where CamposDoDetalhe has them.
CamposDoDetalhe CamposDe(const char* exportacao)
{
    static const std::map<std::string, CamposDoDetalhe> campos = {
        {"ex_gera_remessa_cobranca_votorantim", {.valor = 94, .vencimento = 88, .inscricao = 198, .nossoInicio = 63, .nossoLargura = 10}},
        {"ex_gera_remessa_cobranca_zfac", {.inscricao = 265, .nosso = nullptr}},
        {"ex_gera_remessa_cobranca_trend_bank", {.inscricao = 265, .nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_factoring_na", {.inscricao = 4, .nossoInicio = 63, .nossoLargura = 17, .nossoLimite = 12}},
        {"ex_gera_remessa_cobranca_voiter", {.valorExato = true}},
        {"ex_gera_remessa_cobranca_bic", {.inscricaoLargura = 15}},
        {"ex_gera_remessa_cobranca_vale_cred", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_prosper", {.nossoInicio = 63, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_creditpartners", {.nossoInicio = 63, .nossoLargura = 17, .nossoProblema = "tem 31 caracteres, mais que as 9 posições do layout"}},
        {"ex_gera_remessa_cobranca_fibra", {.nossoInicio = 63, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_fibra_v3", {.nossoInicio = 71, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_c6bank", {.nossoInicio = 63, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_intercap", {.nosso = nullptr}},
        {"ex_gera_remessa_cobranca_indusval", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_pine", {.nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_fibra_v4", {.nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_fibra_v5", {.nossoInicio = 74, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_abc_brasilv2", {.nossoInicio = 63, .nossoLargura = 11, .nossoProblema = "contém \"ABCDEFGHIJK\", que não é um número"}},
        {"ex_gera_remessa_cobranca_industrial_brasilv2", {.nossoInicio = 63, .nossoLargura = 11, .nossoProblema = "contém \"ABCDEFGHIJK\", que não é um número"}},
        {"ex_gera_remessa_cobranca_industrial_brasilv3", {.nossoInicio = 63, .nossoLargura = 11, .nossoProblema = "contém \"ABCDEFGHIJK\", que não é um número"}},
        {"ex_gera_remessa_cobranca_abc_brasil", {.nossoInicio = 63, .nossoLargura = 11, .nossoProblema = "contém \"ABCDEFGHIJK\", que não é um número"}},
        {"ex_gera_remessa_cobranca_citibank", {.nossoInicio = 65, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_hsbc", {.nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_unibanco", {.nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_sicredi", {.nossoInicio = 13, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_sicrediv1", {.nossoInicio = 13, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_bradesco", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_athena", {.nosso = "NOSSO_NUMERO_BRADESCO", .nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_sulinvest", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bradesco_factoring", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bradesco_sacador", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bradesco_sacador_registro7", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_qi_quata", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_qi_quata_v2", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_uy3", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_finaxis", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bradesco_generica", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_BMP", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bocombradesco", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_bocombbm", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_ouribank", {.nosso = "NOSSO_NUMERO_BRADESCO", .nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_sifra_opiniao", {.nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_sifra_bradesco", {.nosso = "NOSSO_NUMERO_BRADESCO", .nossoInicio = 71, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_ubspactual", {.nosso = nullptr}},
        {"ex_gera_remessa_cobranca_cruzeirodosul", {.nossoInicio = 63, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_sofisav2", {.nosso = "NOSSO_NUMERO_BCOCORRESPONDENTE", .nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_sofisa", {.nosso = "NOSSO_NUMERO_BCOCORRESPONDENTE", .nossoInicio = 63, .nossoLargura = 8}},
        {"ex_gera_remessa_cobranca_sofisav2_sacador", {.nosso = "NOSSO_NUMERO_BCOCORRESPONDENTE", .nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_sofisav4_sacador", {.nosso = "NOSSO_NUMERO_BCOCORRESPONDENTE", .nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_rendimento", {.nossoInicio = 71, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_sofisav3_sacador", {.nosso = "NOSSO_NUMERO_BCOCORRESPONDENTE", .nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_rendimento_v2", {.nossoInicio = 74, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_bocombbm107", {.nossoInicio = 75, .nossoLargura = 12}},
        {"ex_gera_remessa_cobranca_caixa", {.nosso = nullptr}},
        {"ex_gera_remessa_cobranca_caixav2", {.nosso = nullptr}},
        {"ex_gera_remessa_cobranca_caixav3", {.nosso = nullptr}},
        {"ex_gera_remessa_cobranca_safra", {.nossoInicio = 63, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_safrav1", {.nossoInicio = 63, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_safrav2", {.nossoInicio = 63, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_daycoval", {.nossoInicio = 71, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_daycovalv1", {.nossoInicio = 71, .nossoLargura = 13}},
        {"ex_gera_remessa_cobranca_safrav3", {.nossoInicio = 63, .nossoLargura = 9}},
        {"ex_gera_remessa_cobranca_santander", {.nossoInicio = 63, .nossoLargura = 8, .nossoProblema = "não pôde ser lido ('ABCDEFGHIJKLMNOPQRSTUVWXYZ1234' não é um valor inteiro válido)"}},
        {"ex_gera_remessa_cobranca_correspondente_autbank", {.nossoInicio = 63, .nossoLargura = 11}},
        {"ex_gera_remessa_cobranca_santanderV2_0", {.nossoInicio = 63, .nossoLargura = 8, .nossoProblema = "não pôde ser lido ('ABCDEFGHIJKLMNOPQRSTUVWXYZ1234' não é um valor inteiro válido)"}},
        {"ex_gera_remessa_cobranca_brasil_cbr641_7pos", {.nossoInicio = 64, .nossoLargura = 17}},
        {"ex_gera_remessa_cobranca_brasil", {.nossoInicio = 64, .nossoLargura = 17}},
        {"ex_gera_remessa_cobranca_banestes", {.nossoInicio = 63, .nossoLargura = 10}},
        {"ex_gera_remessa_cobranca_fidcs_exodus", {.nossoInicio = 64, .nossoLargura = 17}},
    };
    const auto it = campos.find(exportacao);
    return it == campos.end() ? CamposDoDetalhe{} : it->second;
}

// What a bank refuses or would read as another value stops the file before it is
// written, with one message naming title, field, positions and value: a sign or a letter
// in an amount, a due date that is no date, empty or before the issue date, an amount or
// a nosso número wider than its field (never cut), a CPF/CNPJ of neither 11 nor 14 digits.
TEST_P(Escritores, RecusaOQueOBancoRecusaria)
{
    if (GetParam().cep == 0)
        GTEST_SKIP() << "escritor conferido no banco (tests/db)";
    const CamposDoDetalhe f = CamposDe(escritor().nome);
    const QString titulo = QString::fromLatin1(GetParam().titulo);
    const auto campo = [&](const char* nome, int inicio, int largura, const char* problema) {
        return Mensagem("O campo %1 (posições %2 a %3) do título %4 %5. O arquivo não foi gerado.")
            .arg(QString::fromLatin1(nome))
            .arg(inicio)
            .arg(inicio + largura - 1)
            .arg(titulo, Mensagem(problema));
    };
    struct Caso {
        const char* coluna;
        QString valor;
        QString mensagem;
    };
    const QString nossoLongo =
        f.nossoProblema ? Mensagem(f.nossoProblema)
                        : Mensagem("tem 30 caracteres, mais que as %1 posições do layout").arg(f.nossoLimite ? f.nossoLimite : f.nossoLargura);
    const Caso casos[] = {
        {"VALOR", QStringLiteral("-000000012345"),
         campo("VALOR", f.valor, 13, "contém o valor negativo \"-000000012345\", que o layout não aceita")},
        {"VALOR", QStringLiteral("0000000012A45"), campo("VALOR", f.valor, 13, "contém \"0000000012A45\", que não é um número")},
        {"VALOR", QStringLiteral("123456789012345"),
         campo("VALOR", f.valor, 13,
               f.valorExato ? "não tem as 13 posições do layout" : "tem 15 caracteres, mais que as 13 posições do layout")},
        {"DATA_VENCIMENTO", QStringLiteral("310225"),
         campo("DATA_VENCIMENTO", f.vencimento, 6, "contém \"310225\", que não é uma data válida")},
        {"DATA_VENCIMENTO", QString(),
         campo("DATA_VENCIMENTO", f.vencimento, 6, "está vazio, e o título precisa de uma data de vencimento")},
        {"DATA_VENCIMENTO", QStringLiteral("010124"),
         campo("DATA_VENCIMENTO", f.vencimento, 6, "contém o vencimento \"010124\", anterior à emissão \"150125\"")},
        {"CPF_CNPJ_CLIENTE", QStringLiteral("12.345.678/0001"),
         campo("CPF_CNPJ_CLIENTE", f.inscricao, f.inscricaoLargura,
               "contém \"123456780001\", que não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)")},
        {"NOSSO_NUMERO", QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"),
         f.nosso ? campo(f.nosso, f.nossoInicio, f.nossoLargura, nossoLongo.toUtf8().constData()) : QString()},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(std::string(caso.coluna) + " = \"" + caso.valor.toStdString() + "\"");
        auto c = Contexto(1);
        if (c->linhas.FindField(QStringLiteral("DATA_EMISSAO")))
            AlteraColuna(*c, "DATA_EMISSAO", QStringLiteral("150125"), 1);
        else if (QString::fromLatin1(caso.coluna) == u"DATA_VENCIMENTO" && caso.valor == u"010124")
            continue;   // rows without an issue date
        const bool nossoNumero = QString::fromLatin1(caso.coluna) == u"NOSSO_NUMERO";
        if (nossoNumero && !f.nosso)
            continue;   // a detail without the bank's number
        AlteraColuna(*c, caso.coluna, caso.valor, 1);
        if (nossoNumero)
            for (const char* forma : {"NOSSO_NUMERO_BRADESCO", "NOSSO_NUMERO_BCOCORRESPONDENTE"})
                AlteraColuna(*c, forma, caso.valor, 1);
        const ResultadoRemessa r = ExecutaRemessa(escritor().rotina, *c);
        EXPECT_FALSE(r.concluiu);
        EXPECT_FALSE(r.existe);
        EXPECT_TRUE(r.abortou) << r.erro.toStdString();
        ASSERT_EQ(c->mensagens.size(), 1u);
        EXPECT_TRUE(TemRecusa(c->mensagens[0].first, caso.mensagem));
        EXPECT_EQ(c->mensagens[0].second, erro);
        EXPECT_TRUE(SemTemporarios(*c));
    }
}

// A CPF/CNPJ is written as its digits, whatever its punctuation; a character that the
// code page cannot hold (an emoji, a CJK character) becomes one blank, so the name keeps
// its place and the file no "?".
TEST_P(Escritores, DocumentoPontuadoENomeForaDoAnsi)
{
    if (GetParam().cep == 0)
        GTEST_SKIP() << "escritor conferido no banco (tests/db)";
    const CamposDoDetalhe f = CamposDe(escritor().nome);
    auto c = Contexto(1);
    AlteraColuna(*c, "CPF_CNPJ_CLIENTE", QStringLiteral("12.345.678/0001-95"), 1);
    // A company's CNPJ, of the type that says so ("02", or "2" in the rows that write one digit).
    if (kt::Field* tipo = c->linhas.FindField(QStringLiteral("TIPO_INSCRICAO_CLIENTE"))) {
        c->linhas.First();
        AlteraColuna(*c, "TIPO_INSCRICAO_CLIENTE", tipo->AsString().trimmed().size() == 1 ? QStringLiteral("2") : QStringLiteral("02"), 1);
    }
    AlteraColuna(*c, "RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("ANA\xF0\x9F\x98\x80MARIA\xE4\xB8\xADSILVA"), 1);
    const ResultadoRemessa r = ExecutaRemessa(escritor().rotina, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = RegistrosSemCr(r);
    ASSERT_GE(l.size(), 2);
    const QByteArray& detalhe = l[1];
    EXPECT_EQ(detalhe.mid(f.inscricao - 1, f.inscricaoLargura), QByteArray("12345678000195").rightJustified(f.inscricaoLargura, '0'))
        << detalhe.toStdString();
    EXPECT_TRUE(detalhe.contains("ANA MARIA SILVA")) << detalhe.toStdString();
    for (const QByteArray& registro : l)
        EXPECT_FALSE(registro.contains('?')) << registro.toStdString();
}

// A CNPJ that comes with zeros of fill before it, longer than the field, is written as the
// CNPJ (the zeros go, never one of its digits) or refused naming the field; the file never
// carries another number.
TEST_P(Escritores, CnpjComZerosDePreenchimento)
{
    if (GetParam().cep == 0)
        GTEST_SKIP() << "escritor conferido no banco (tests/db)";
    const CamposDoDetalhe f = CamposDe(escritor().nome);
    for (const char* preenchido : {"012345678000195", "0012345678000195"}) {
        SCOPED_TRACE(preenchido);
        auto c = Contexto(1);
        AlteraColuna(*c, "CPF_CNPJ_CLIENTE", QString::fromLatin1(preenchido), 1);
        if (kt::Field* tipo = c->linhas.FindField(QStringLiteral("TIPO_INSCRICAO_CLIENTE"))) {
            c->linhas.First();
            AlteraColuna(*c, "TIPO_INSCRICAO_CLIENTE", tipo->AsString().trimmed().size() == 1 ? QStringLiteral("2") : QStringLiteral("02"), 1);
        }
        const ResultadoRemessa r = ExecutaRemessa(escritor().rotina, *c);
        if (r.concluiu) {
            const QList<QByteArray> l = RegistrosSemCr(r);
            ASSERT_GE(l.size(), 2);
            EXPECT_EQ(l[1].mid(f.inscricao - 1, f.inscricaoLargura), QByteArray("12345678000195").rightJustified(f.inscricaoLargura, '0'))
                << l[1].toStdString();
        } else {
            EXPECT_TRUE(r.abortou) << r.erro.toStdString();
            ASSERT_EQ(c->mensagens.size(), 1u);
            EXPECT_TRUE(c->mensagens[0].first.contains(QStringLiteral("O campo CPF_CNPJ_CLIENTE ")))
                << c->mensagens[0].first.toStdString();
        }
    }
}

// An agency, an account, a carteira, a check digit or the company's code at the bank
// wider than every field of the layouts is refused where the writer writes it, naming the
// column, its positions and the title (or the header record), never cut into another
// account; a writer that does not write the column writes nothing of it.
TEST_P(Escritores, ContaQueNaoCabeNoCampo)
{
    if (GetParam().cep == 0)
        GTEST_SKIP() << "escritor conferido no banco (tests/db)";
    ConfereContaQueNaoCabe(escritor().rotina, [&] { return Contexto(1); }, QString::fromLatin1(GetParam().titulo));
}

// The rows of the table with an expected file on item 2 ("CNAB 444").
std::vector<EscritorDaTabela> ComArquivoDoItem2()
{
    std::vector<EscritorDaTabela> t;
    std::copy_if(Tabela().begin(), Tabela().end(), std::back_inserter(t),
                 [](const EscritorDaTabela& e) { return e.esperadoItem2 != nullptr; });
    return t;
}

// Item 2 over its own rows, for the writers that take it.
class EscritoresItem2 : public Escritores {};

TEST_P(EscritoresItem2, ArquivoIgualAoEsperado)
{
    linhas = GetParam().linhasItem2;
    auto c = Contexto(2);
    ConfereComEsperado(escritor().rotina, *c, c->linhas, GetParam().esperadoItem2);
}

std::string NomeDoCaso(const ::testing::TestParamInfo<EscritorDaTabela>& i)
{
    return std::string(i.param.escritor.nome).substr(sizeof("ex_gera_remessa_cobranca_") - 1);
}

INSTANTIATE_TEST_SUITE_P(Remessa, Escritores, ::testing::ValuesIn(Tabela()), NomeDoCaso);

// The table is the descriptions': every writer they name has its entry or a test of its
// own, and every entry a writer they name; a new bank's writer without its rows fails here.
TEST(TabelaDosEscritores, NomeiaCadaEscritorDasDescricoes)
{
    for (const std::string& falta : FaltasDaTabelaDeEscritores())
        ADD_FAILURE() << falta;
    EXPECT_FALSE(Tabela().empty());
}
INSTANTIATE_TEST_SUITE_P(Remessa, EscritoresItem2, ::testing::ValuesIn(ComArquivoDoItem2()), NomeDoCaso);

} // namespace
