// The Fibra, Pine and ABC Brasil families of remittance writers beyond the writer table
// (remessa_escritores_test.cpp, which holds their expected files and refusals): the lines
// each writes per row and the field rules the golden rows do not reach.
#include "layouts/remessa/abc_brasil.h"

#include "core/erros.h"
#include "host/exports.h"
#include "linhas_fibra.h"
#include "support/contexto_memoria.h"
#include "support/remessa_teste.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace kt::teste;

struct Escritor {
    const char* nome;
    RotinaRemessa rotina;
    const char* banco;
    QByteArray tipos;   // record types of the file written from LinhasFibra
};

const std::vector<Escritor>& Escritores()
{
    static const std::vector<Escritor> e = {
        {"ex_gera_remessa_cobranca_fibra", GeraRemessaCobrancaFibra, "o Banco Fibra", "01119"},
        {"ex_gera_remessa_cobranca_fibra_v3", GeraRemessaCobrancaFibraV3, "o Banco Fibra", "01119"},
        {"ex_gera_remessa_cobranca_voiter", GeraRemessaCobrancaVoiter, "o Banco Voiter", "01119"},
        {"ex_gera_remessa_cobranca_c6bank", GeraRemessaCobrancaC6Bank, "o Banco C6Bank", "01119"},
        {"ex_gera_remessa_cobranca_banconordeste", GeraRemessaCobrancaBancoNordeste, "o Banco do Nordeste", "01119"},
        {"ex_gera_remessa_cobranca_intercap", GeraRemessaCobrancaINTERCAP, "o Banco INTERCAP", "01119"},
        {"ex_gera_remessa_cobranca_indusval", GeraRemessaCobrancaIndusval, "o Banco Indusval", "01119"},
        {"ex_gera_remessa_cobranca_pine", GeraRemessaCobrancaPine, "o Banco Pine S/A", "0141149"},
        {"ex_gera_remessa_cobranca_fibra_v4", GeraRemessaCobrancaFibraV4, "o Banco Fibra", "0141149"},
        {"ex_gera_remessa_cobranca_fibra_v5", GeraRemessaCobrancaFibraV5, "o Banco Fibra", "0141149"},
        {"ex_gera_remessa_cobranca_abc_brasilv2", GeraRemessaCobrancaAbcBrasilV2, "o Banco ABC Brasil", "015411549"},
        {"ex_gera_remessa_cobranca_abc_brasil", GeraRemessaCobrancaAbcBrasil, "o Banco ABC Brasil", "01119"},
        // Row 3's wallet "4" sends no guarantor record.
        {"ex_gera_remessa_cobranca_industrial_brasilv2", GeraRemessaCobrancaIndustrialBrasilV2,
         "o Banco Industrial do Brasil", "01541149"},
        {"ex_gera_remessa_cobranca_industrial_brasilv3", GeraRemessaCobrancaIndustrialBrasilV3,
         "o Banco Industrial do Brasil", "01541149"},
    };
    return e;
}

const Escritor& PorNome(const char* nome) { return kt::teste::PorNome(Escritores(), nome); }

class RemessaFibra : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pasta.isValid()); }

    std::unique_ptr<ContextoMemoria> Contexto(int item, const QString& arquivo = "FB.REM")
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath(arquivo));
        c->itemLayout = item;
        LinhasFibra(*c);
        return c;
    }

    // The rows as the writer takes them: Indusval entries only, C6 a wallet of digits.
    std::unique_ptr<ContextoMemoria> ContextoDe(RotinaRemessa rotina, int item)
    {
        auto c = std::make_unique<ContextoMemoria>();
        c->DefineNomeArquivo(pasta.filePath("FB.REM"));
        c->itemLayout = item;
        if (rotina == GeraRemessaCobrancaC6Bank)
            LinhasC6(*c);
        else
            LinhasFibra(*c);
        if (rotina == GeraRemessaCobrancaIndusval)
            SoEntradas(*c);
        return c;
    }

    static void Altera(ContextoMemoria& c, const char* coluna, const QVariant& valor)
    {
        c.linhas.First();
        c.linhas.Edit();
        c.linhas.FieldByName(coluna).SetValue(valor);
        c.linhas.Post();
    }

    // Indusval takes entries only: every row an entry ("01").
    static void SoEntradas(ContextoMemoria& c)
    {
        for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next()) {
            c.linhas.Edit();
            c.linhas.FieldByName("CODIGO_INSTRUCAO_COBRANCA").SetValue("01");
            c.linhas.Post();
        }
        c.linhas.First();
    }

    static QList<QByteArray> Linhas(const ResultadoRemessa& r)
    {
        QList<QByteArray> l = Registros(r.arquivo);
        for (QByteArray& b : l)
            b.chop(1);
        return l;
    }

    static QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
    {
        return QString::fromLatin1(Linhas(r).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
    }

    QTemporaryDir pasta;
};

// The lines of each writer in their order, numbered 1 to the trailer, which carries the count.
TEST_F(RemessaFibra, LinhasPorTituloENumeracao)
{
    for (const Escritor& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        auto c = ContextoDe(e.rotina, 1);
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = Linhas(r);
        ASSERT_EQ(l.size(), e.tipos.size());
        for (qsizetype i = 0; i < l.size(); ++i) {
            EXPECT_EQ(l[i].size(), 400);
            EXPECT_EQ(l[i].at(0), e.tipos.at(i)) << i;
            EXPECT_EQ(l[i].mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0')) << i;
        }
    }
}

// A remittance without rows has nothing to register: every writer refuses it with one
// message and leaves an earlier file as it was.
TEST_F(RemessaFibra, SemLinhasRecusada)
{
    for (const Escritor& e : Escritores()) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome))));
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, c), c, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

// C6 under "CNAB 444" appends the key to the details that have one; the others, the
// header and the trailer keep 400 positions.
TEST_F(RemessaFibra, C6Cnab444)
{
    auto c = ContextoDe(GeraRemessaCobrancaC6Bank, 2);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaC6Bank, *c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    const QList<QByteArray> l = Linhas(r);
    ASSERT_EQ(l.size(), 5);
    EXPECT_EQ(l[1].size(), 444);
    EXPECT_EQ(l[1].mid(400), "35250112345678000195550010000001231000001234");
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(l[i].size(), 400) << i;
    // A key of another length stops the file.
    auto d = ContextoDe(GeraRemessaCobrancaC6Bank, 2);
    EscreveAnterior(d->nome_arquivo());
    Altera(*d, "CHAVE_ACESSO_NFE", "123");
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaC6Bank, *d), *d,
        QString::fromUtf8("O campo CHAVE_ACESSO_NFE (posições 401 a 444) do título nf123-1 não tem as 44 posições do layout. "
                          "O arquivo não foi gerado.")));
    // So does a Voiter amount that is not the rows' 13 digits.
    auto v = Contexto(1);
    EscreveAnterior(v->nome_arquivo());
    Altera(*v, "VALOR", "123456");
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaVoiter, *v), *v,
        QString::fromUtf8("O campo VALOR (posições 127 a 139) do título nf123-1 não tem as 13 posições do layout. "
                          "O arquivo não foi gerado.")));
}

// Field rules the golden rows do not reach, one column of the first row changed.
TEST_F(RemessaFibra, CamposDoPrimeiroTitulo)
{
    struct Caso {
        const char* escritor;
        const char* coluna;
        QVariant valor;
        int registro, inicio, fim;
        QString esperado;
    };
    const char* voiter = "ex_gera_remessa_cobranca_voiter";
    const char* c6 = "ex_gera_remessa_cobranca_c6bank";
    const char* nordeste = "ex_gera_remessa_cobranca_banconordeste";
    const char* indusval = "ex_gera_remessa_cobranca_indusval";
    const char* pine = "ex_gera_remessa_cobranca_pine";
    const char* v4 = "ex_gera_remessa_cobranca_fibra_v4";
    const char* v5 = "ex_gera_remessa_cobranca_fibra_v5";
    const char* abc2 = "ex_gera_remessa_cobranca_abc_brasilv2";
    const char* abc = "ex_gera_remessa_cobranca_abc_brasil";
    const char* ind2 = "ex_gera_remessa_cobranca_industrial_brasilv2";
    const char* ind3 = "ex_gera_remessa_cobranca_industrial_brasilv3";
    const std::vector<Caso> casos = {
        // Voiter: the last 10 characters of a longer title number; a short one whole.
        {voiter, "NUMERO_TITULO", "123456789012", 2, 111, 120, "3456789012"},
        {voiter, "NUMERO_TITULO", "abc1234", 2, 111, 120, "abc1234   "},
        {voiter, "VALOR_MORA_DIARIA", "0000000000041", 2, 161, 173, "0000000000041"},
        // C6: wallet 20 names C6 in 83-85; the fine's date only with a fine.
        {c6, "CARTEIRA_IMPRESSAO", "20", 2, 83, 85, "336"},
        {c6, "CARTEIRA_IMPRESSAO", "20", 2, 107, 108, "20"},
        {c6, "CARTEIRA_IMPRESSAO", "6", 2, 83, 85, "000"},
        {c6, "VALOR_MULTA_FORMATADO", "0000002469", 2, 193, 198, "010325"},
        {c6, "VALOR_MULTA_FORMATADO", QVariant(), 2, 193, 198, "000000"},
        {c6, "PORCENTAGEM_MULTA", 2.5, 2, 382, 391, "202 280225"},
        // Banco do Nordeste: acceptance A or B, the fine's whole percentage in two digits.
        {nordeste, "ACEITE_COBRANCA", "N", 2, 150, 150, "B"},
        {nordeste, "ACEITE_COBRANCA", "S", 2, 150, 150, "A"},
        {nordeste, "PORCENTAGEM_MULTA", 2.5, 2, 32, 33, "02"},
        {nordeste, "PORCENTAGEM_MULTA", 12.0, 2, 32, 33, "12"},
        // Indusval: occurrence 01 (an entry written as "1" too); 07 only with a rebate.
        {indusval, "CODIGO_INSTRUCAO_COBRANCA", "1", 2, 109, 110, "01"},
        {indusval, "VALOR_ABATIMENTO", "0000000000300", 2, 157, 158, "07"},
        {indusval, "VALOR_ABATIMENTO", "0000000000000", 2, 157, 158, "00"},
        {indusval, "VALOR_ABATIMENTO", QVariant(), 2, 157, 158, "00"},
        {indusval, "PORCENTAGEM_MORA_DIARIA", 3.0, 2, 161, 173, "0000000000003"},
        // Pine: the company's code at the bank, else its identification.
        {pine, "CODIGO_EMPRESA_BANCO", "4455", 1, 27, 34, "00004455"},
        {pine, "CODIGO_EMPRESA_BANCO", "", 1, 27, 34, "00778899"},
        {pine, "CODIGO_EMPRESA_BANCO", "", 2, 18, 37, "778899              "},
        {pine, "NUMERO_TITULO", "12345", 2, 111, 120, "0000012345"},
        {v4, "NUMERO_TITULO", "12345", 2, 111, 120, "12345     "},
        {pine, "ACEITE_COBRANCA", "s", 2, 150, 150, "A"},
        {v4, "ACEITE_COBRANCA", "s", 2, 150, 150, "N"},
        {pine, "PORCENTAGEM_MULTA", 0.0, 2, 90, 105, "0000000002000000"},
        // Fibra V5: a title of Fibra itself carries no bank number in 74-86.
        {v5, "CODIGO_BANCO", 224, 2, 74, 86, "0000000000000"},
        {v5, "CODIGO_BANCO", 237, 2, 74, 86, "0000000012345"},
        {v5, "CARTEIRA_IMPRESSAO", "D", 2, 63, 73, "00000012345"},
        {v5, "CARTEIRA_IMPRESSAO", "6", 2, 63, 73, "00000000000"},
        // ABC Brasil: the fine, and the numbers of a file sent through Itaú.
        {abc2, "PORCENTAGEM_MULTA", 0.0, 2, 90, 105, QString(16, u'0')},
        {abc2, "PORCENTAGEM_MULTA", QVariant(), 2, 90, 105, QString(16, u'0')},
        {abc, "PORCENTAGEM_MULTA", 0.0, 2, 90, 107, QString(18, u' ')},
        {abc, "PORCENTAGEM_MULTA", 2.0, 2, 90, 107, "2000000002000001  "},
        {abc2, "CODIGO_BANCO_REMESSA", 341, 2, 63, 86, "000000000000000000012345"},
        {abc2, "CODIGO_BANCO_REMESSA", 341, 2, 108, 108, "A"},
        {abc2, "CODIGO_BANCO_REMESSA", 341, 2, 394, 394, "1"},
        {abc2, "NOSSO_NUMERO_BCOCORRESPONDENTE", QVariant(), 2, 74, 86, "0000000012345"},
        {abc, "CODIGO_BANCO", 33, 2, 140, 142, "246"},
        {abc, "CODIGO_BANCO", 237, 2, 140, 142, "237"},
        {abc, "CODIGO_BANCO", 33, 2, 74, 86, QString(13, u'0')},
        {abc, "CARTEIRA_IMPRESSAO", "1", 2, 63, 73, "00000000981"},
        // Industrial do Brasil: whose inscription identifies the sender.
        {ind2, "TIPO_CNPJ_REMESSA", "E", 2, 2, 3, "04"},
        {ind3, "TIPO_CNPJ_REMESSA", "E", 2, 2, 3, "02"},
        {ind2, "TIPO_CNPJ_REMESSA", "A", 2, 2, 17, "0233444555000122"},
        {ind2, "TIPO_CNPJ_REMESSA", "A", 1, 47, 76, "BANCO CORRESPONDENTE          "},
        {ind2, "TIPO_CNPJ_REMESSA", "E", 1, 27, 46, "00000000004455      "},
        {ind2, "CODIGO_BANCO", 33, 2, 74, 86, QString(13, u' ')},
        {ind2, "PORCENTAGEM_MULTA", 0.0, 2, 90, 105, "0000000002000000"},
        {ind3, "VALOR_MORA_DIARIA", " 41 ", 2, 161, 173, "0000000000041"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.escritor) + " " + k.coluna + "=" + k.valor.toString().toStdString());
        auto c = ContextoDe(PorNome(k.escritor).rotina, 1);
        Altera(*c, k.coluna, k.valor);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(k.escritor).rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, k.registro, k.inicio, k.fim), k.esperado);
    }
    // A fine of 150 % does not fit Banco do Nordeste's two positions: refused, not written
    // as 15 %.
    auto c = ContextoDe(PorNome(nordeste).rotina, 1);
    Altera(*c, "PORCENTAGEM_MULTA", 150.0);
    EscreveAnterior(c->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(PorNome(nordeste).rotina, *c), *c,
        QString::fromUtf8("O campo PORCENTAGEM_MULTA (posições 32 a 33) do título nf123-1 tem 3 caracteres, mais que as 2 "
                          "posições do layout. O arquivo não foi gerado.")));
}

// Indusval registers titles only: a write-off or a change of due date among the rows stops
// the file before a line, naming each such title and its instruction.
TEST_F(RemessaFibra, IndusvalSoEnviaEntradas)
{
    for (const char* instrucao : {"02", "06", ""}) {
        SCOPED_TRACE(instrucao);
        auto c = Contexto(1);
        SoEntradas(*c);
        c->linhas.Last();
        c->linhas.Edit();
        c->linhas.FieldByName("CODIGO_INSTRUCAO_COBRANCA").SetValue(QString::fromLatin1(instrucao));
        c->linhas.Post();
        EscreveAnterior(c->nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(
            ExecutaRemessa(GeraRemessaCobrancaIndusval, *c), *c,
            QString::fromUtf8("O layout do Banco Indusval só envia entradas de títulos: o título dup-3 tem a instrução \"%1\". "
                              "O arquivo não foi gerado.")
                .arg(QString::fromLatin1(instrucao))));
    }
    // Every title that is no entry, in one message.
    auto c = Contexto(1);
    EscreveAnterior(c->nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(
        ExecutaRemessa(GeraRemessaCobrancaIndusval, *c), *c,
        QString::fromUtf8("A remessa tem 2 valores que o banco recusaria; o arquivo não foi gerado:\n"
                          "- O layout do Banco Indusval só envia entradas de títulos: o título 1234567890 tem a instrução \"02\".\n"
                          "- O layout do Banco Indusval só envia entradas de títulos: o título dup-3 tem a instrução \"06\".")));
}

// Industrial V2 writes blanks where ABC V2 and Industrial V3 write zeros in record 4.
TEST_F(RemessaFibra, Registro4VazioPorEscritor)
{
    const std::vector<std::pair<const char*, QChar>> casos = {
        {"ex_gera_remessa_cobranca_abc_brasilv2", u'0'},
        {"ex_gera_remessa_cobranca_industrial_brasilv2", u' '},
        {"ex_gera_remessa_cobranca_industrial_brasilv3", u'0'},
    };
    for (const auto& [escritor, vazio] : casos) {
        SCOPED_TRACE(escritor);
        auto c = Contexto(1);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(escritor).rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        EXPECT_EQ(Trecho(r, 4, 1, 1), "4");
        EXPECT_EQ(Trecho(r, 4, 110, 161), QString(52, vazio));
        EXPECT_EQ(Trecho(r, 4, 190, 241), QString(52, vazio));
        EXPECT_EQ(Trecho(r, 4, 97, 109), QString(13, u'0'));
    }
}

} // namespace
