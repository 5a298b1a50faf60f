// The matching of return lines on the real database, over the rows of
// tests/fixtures/retorno/casamento.sql: the four title searches, the seven account searches,
// the completion of a return row from its title and account, the instruction lookups, the
// file name check and the reader name of an account.
#include "core/dataset.h"
#include "support/caminhos.h"
#include "core/db/connection.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "retorno/casamento_retorno.h"
#include "support/banco_teste.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

const char* const kLimpa =
    "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.instrucao_banco WHERE codigo_banco = 71001;"
    "DELETE FROM kevra_fin.conta_corrente_retorno WHERE id_conta_corrente_retorno BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 7100000 AND 7199999;"
    "DELETE FROM kevra_fin.cliente WHERE codigo_cliente BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.especie_cobranca WHERE id_especie_cobranca BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.carteira WHERE codigo_carteira BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.agencia WHERE sequencial_agencia BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fin.banco WHERE codigo_banco = 71001;"
    "DELETE FROM kevra_fin.parametros WHERE codigo_empresa = 71001;"
    "DELETE FROM kevra_fin.historico_bancario WHERE codigo_historico BETWEEN 71000 AND 71999;"
    "DELETE FROM kevra_fis.empresa WHERE codigo_empresa = 71001";

QString textoFixture()
{
    QFile f((::kt::teste::PastaFixtures() + QStringLiteral("/retorno/casamento.sql")));
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("retorno/casamento.sql não encontrado"));
    return QString::fromUtf8(f.readAll());
}

// The return rows as the detail window carries them.
void defineLinhasRetorno(DataSet& ds)
{
    for (const char* n : {"ID_ARQUIVO_RETORNO", "SEQUENCIAL_RETORNO", "CODIGO_EMPRESA", "LINHA", "CODIGO_OCORRENCIA",
                          "IDENTIFICADOR_TITULO_BANCO", "CODIGO_EMPRESA_BANCO", "CARTEIRA_BANCO", "TIPO_COBRANCA1",
                          "TIPO_COBRANCA2", "VALOR_PAGO", "VALOR_DESPESA", "VALOR_ENCARGOS", "VALOR_DESCONTO",
                          "VALOR_ACRESCIMO", "VALOR_BRUTO", "VALOR_TITULO", "SEQUENCIAL_TITULO_RECEBER",
                          "SEQUENCIAL_CONTA_CORRENTE", "SEQUENCIAL_CONTA_ORIGINAL", "NUMERO_CONTA_CORRENTE",
                          "DIGITO_CONTA_CORRENTE", "NUMERO_AGENCIA", "DIGITO_AGENCIA", "CARTEIRA_TITULO", "VENCIDO",
                          "CODIGO_TIPO_BAIXA", "CODIGO_HISTORICO", "CONTA_ACRESCIMO1", "CONTA_DESCONTO1",
                          "ATUALIZA_NOSSO_NUMERO", "EXECUTA_RET_INSTRUCAO", "EXECUTA_MOV_BANCARIO", "PROCESSADO",
                          "REJEITADO", "EXCLUIDO", "SELECIONA", "LAYOUT_REMESSA", "LAYOUT_RETORNO", "VALOR_ABERTO",
                          "pago_pix"})
        ds.AddField(QString::fromLatin1(n), FieldType::Float);
    for (const char* n : {"DESCRICAO_OCORRENCIA", "MOTIVO_REJEICAO", "SEU_NUMERO", "NOSSO_NUMERO",
                          "NOSSO_NUMERO_CORRESPONDENTE", "NUMERO_TITULO", "IDENTIFICACAO_EMPRESA",
                          "CODIGO_ESPECIE_MOVIMENTO", "OBS_IMPORTACAO", "SITUACAO", "CONCILIADO", "COMPLEMENTO",
                          "MOTIVO_PROTESTO", "NOME", "DESC_SITUACAO", "VALOR_LIQUIDAR_RETORNO"})
        ds.AddField(QString::fromLatin1(n), FieldType::String, 4000);
    for (const char* n : {"DATA_MOVIMENTO", "DATA_CREDITO", "DATA_OPERACAO", "DATA_VENCIMENTO", "DATA_BAIXA"})
        ds.AddField(QString::fromLatin1(n), FieldType::DateTime);
    ds.CreateDataSet();
}

QDateTime dia(int d, int m = 12, int a = 2026) { return QDateTime(QDate(a, m, d), QTime(0, 0)); }

class CasamentoRetorno : public ::testing::Test, public TCasamentoRetorno::Formulario {
protected:
    DataSet retorno{QStringLiteral("cdsRetorno")};
    DataSet lista{QStringLiteral("Main_CDS")};
    std::vector<std::pair<QString, TtipoMensagem>> mensagens;
    int eventos = 0;
    std::optional<TCasamentoRetorno> casamento;

    DataSet* linhaLista() override { return &lista; }
    int ExibeMensagem(const QString& m, TtipoMensagem t) override
    {
        mensagens.emplace_back(m, t);
        return 1;
    }
    void ProcessaEventos() override { ++eventos; }

    void SetUp() override
    {
        ConectaTeste();
        ExecutaComoDono(QString::fromLatin1(kLimpa) + u';' + textoFixture());
        defineLinhasRetorno(retorno);
        for (const char* n : {"SEQUENCIAL_RETORNO", "CODIGO_EMPRESA", "CODIGO_BANCO", "SEQUENCIAL_CONTA_CORRENTE"})
            lista.AddField(QString::fromLatin1(n), FieldType::Float);
        lista.AddField(QStringLiteral("NUMERO_CONTA"), FieldType::String, 15);
        lista.CreateDataSet();
        lista.Append();
        lista.FieldByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(71001);
        lista.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(71001);
        lista.Post();
        casamento.emplace(Conexao(), *this, retorno);
    }

    void TearDown() override
    {
        if (!Conexao().Connected())
            ConectaTeste();
        Executa(QString::fromLatin1(kLimpa));
    }

    void contaDaLista(const QVariant& conta)
    {
        lista.Edit();
        lista.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetValue(conta);
        lista.Post();
    }

    // A return line as a reader appends it before the row data is looked up.
    void novaLinha(double ocorrencia, const QVariant& pago, const QDateTime& movimento = dia(5))
    {
        retorno.Append();
        for (const char* n : {"VALOR_DESPESA", "VALOR_ENCARGOS", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "VALOR_BRUTO",
                              "ATUALIZA_NOSSO_NUMERO", "EXCLUIDO"})
            campo(n).SetAsFloat(0);
        campo("CODIGO_OCORRENCIA").SetAsFloat(ocorrencia);
        campo("VALOR_PAGO").SetValue(pago);
        campo("DATA_MOVIMENTO").SetValue(movimento);
    }

    // A line of title key `titulo` and bank portfolio `carteiraBanco` read as a reader reads
    // it (the title by its key, the account by number 71001 of bank 71001, the row data),
    // checked against what retornoDaContaPorTitulo answers for that title.
    void leLinhaComRetornoPorTitulo(double chave, double carteiraBanco)
    {
        novaLinha(6, 100.0);
        campo("CARTEIRA_BANCO").SetAsFloat(carteiraBanco);
        const double titulo = casamento->LocalizaSequencialTitulo(71001, chave, QString(), 0);
        EXPECT_EQ(titulo, chave);
        double conta = 0, original = 0, caucionada = 0;
        casamento->LocalizaChaveConta(71001, 71001, QString(), titulo, conta, original, caucionada, carteiraBanco);
        const bool par = std::fmod(chave, 2) == 0;
        EXPECT_EQ(original, 71001);
        EXPECT_EQ(conta, par ? 71003 : 71006);
        EXPECT_TRUE(casamento->BuscaDadosTitulo(conta, original, titulo));
        EXPECT_EQ(valor("CODIGO_TIPO_BAIXA"), chave - 71000 + 100 * carteiraBanco);
        EXPECT_EQ(texto("CODIGO_ESPECIE_MOVIMENTO").toStdString(), QStringLiteral("E%1").arg(static_cast<qint64>(chave)).toStdString());
        EXPECT_EQ(valor("CODIGO_HISTORICO"), par ? 71002 : 71001);
        EXPECT_EQ(valor("NUMERO_CONTA_CORRENTE"), par ? 71003 : 12345);
        retorno.Cancel();
    }

    // The file of arquivoDeNovecentosTitulos read line by line in a reading of it (keys 71100
    // to 71999, bank portfolios 0 and 5 by turns), each line checked as above; `antes` runs
    // before each line, and the line of title `falha` must fail in the database.
    void leNovecentosTitulos(const QString& caminho, const std::function<void(int titulo)>& antes = {}, int falha = 0)
    {
        casamento->LembraOcorrencias(true);
        casamento->ArquivoEmLeitura(caminho);
        int n = 0;
        for (int t = 71100; t <= 71999; ++t) {
            SCOPED_TRACE(QStringLiteral("título %1").arg(t).toStdString());
            if (antes)
                antes(t);
            casamento->LinhaEmLeitura(++n);
            if (t == falha) {
                EXPECT_THROW(leLinhaComRetornoPorTitulo(t, t % 3 == 0 ? 5 : 0), DatabaseError);
                retorno.Cancel();
            } else {
                leLinhaComRetornoPorTitulo(t, t % 3 == 0 ? 5 : 0);
            }
            if (HasFailure())
                break;
        }
        casamento->LembraOcorrencias(false);
    }

    Field& campo(const char* nome) { return retorno.FieldByName(QString::fromLatin1(nome)); }
    QString texto(const char* nome) { return campo(nome).AsString(); }
    double valor(const char* nome) { return campo(nome).AsFloat(); }
};

// ---------------------------------------------------------------- titles

struct BuscaTitulo {
    double banco;
    double chave;
    const char* nossoNumero;
    double conta;
    double esperado;
    const char* porque;
};

TEST_F(CasamentoRetorno, TitleByKeyThenNumberInAccountThenComputedNumberThenNumberAlone)
{
    const std::vector<BuscaTitulo> casos = {
        {71001, 71002, "000555", 0, 71002, "a valid key whose bank number agrees wins over the number"},
        {71001, 71002, "", 0, 71002, "a valid key of a line without a number"},
        {71001, 71020, "000123", 0, 71020, "a valid key of a title without a number"},
        {71001, 71999, "000123", 0, 71001, "a key without title falls through to the number"},
        {71001, 0, "123", 0, 71001, "leading zeros do not count"},
        {71001, 0, "12A3", 0, 71001, "only the digits count"},
        {71001, 0, "123", 71002, 71012, "within the line's account"},
        {71001, 0, "00123", 71001, 71001, "within the other account"},
        {71001, 0, "5050", 71001, 71011, "correspondent bank and account"},
        {71001, 0, "4040", 0, 71010, "a title without account, by the number alone"},
        {71001, 0, "4040", 71002, 71010, "the number alone ignores the account"},
        {237, 0, "000000042423", 0, 71003, "Bradesco: wallet 09, number in 11 digits and its digit"},
        {1, 0, "000779", 0, 71004, "Banco do Brasil, agreement of 6 digits: 5 digits and the digit"},
        {748, 0, "000003214", 0, 71005, "Sicredi: agency, post and beneficiary in the digit"},
        {71001, 0, "ABCXY", 0, 71007, "a number without digits, as the bank printed it"},
        {246, 0, "000000008888", 0, 0, "ABC Brasil never matches by the computed number"},
        {237, 0, "000000091912", 0, 0, "a settled title is not searched by the computed number"},
        {237, 0, "000000061614", 0, 0, "a portfolio that prints no boleto computes nothing"},
        {71001, 0, "ABC%", 0, 0, "% is a plain character"},
        {71001, 0, "ABCX_", 0, 0, "wildcards are plain characters"},
        {71001, 0, "", 0, 0, "no number, no key"},
        {341, 0, "000123", 0, 0, "another bank"},
    };
    for (const BuscaTitulo& c : casos) {
        SCOPED_TRACE(c.porque);
        EXPECT_EQ(casamento->LocalizaSequencialTitulo(c.banco, c.chave, QString::fromLatin1(c.nossoNumero), c.conta), c.esperado);
    }
    EXPECT_EQ(eventos, static_cast<int>(casos.size()));
}

// A key is believed only when the bank's number agrees: a key that names a title whose
// number is not the line's settles nothing, alone or with the keys of a file asked
// together, and the refusal names the key, the line's number and the title.
TEST_F(CasamentoRetorno, AKeyIsBelievedOnlyWhenTheBankNumberAgrees)
{
    try {
        casamento->LocalizaSequencialTitulo(71001, 71002, QStringLiteral("000123"), 0);
        ADD_FAILURE() << "a chave de outro número foi aceita";
    } catch (const retorno::NumeroDoBancoDivergente& e) {
        EXPECT_EQ(e.mensagem(), QString::fromUtf8("a chave do título 71002 é do título 71002 (número CAS-71002), de nosso número "
                                                  "555, e a linha traz o nosso número 000123: a linha não baixou nada"));
    }
    // The bank's own form: Bradesco's CNAB 240 number, with its portfolio and check digit.
    EXPECT_EQ(casamento->LocalizaSequencialTitulo(237, 71003, QStringLiteral("00900000000000042423"), 0), 71003);
    EXPECT_THROW(casamento->LocalizaSequencialTitulo(237, 71003, QStringLiteral("00900000000000042433"), 0),
                 retorno::NumeroDoBancoDivergente);

    // The keys of a file's lines asked together: the same check.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("CB.RET"));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("1 000000000000071001 000123\r\n1 000000000000071002 000123\r\n1 000000000000071012 000123\r\n");
    f.close();
    casamento->LembraOcorrencias(true);
    casamento->ArquivoEmLeitura(arquivo);
    casamento->LinhaEmLeitura(0);
    EXPECT_EQ(casamento->LocalizaSequencialTitulo(71001, 71001, QStringLiteral("000123"), 0), 71001);
    casamento->LinhaEmLeitura(1);
    EXPECT_THROW(casamento->LocalizaSequencialTitulo(71001, 71002, QStringLiteral("000123"), 0), retorno::NumeroDoBancoDivergente);
    casamento->LinhaEmLeitura(2);
    EXPECT_EQ(casamento->LocalizaSequencialTitulo(71001, 71012, QStringLiteral("000123"), 0), 71012);
    casamento->LembraOcorrencias(false);
}

// Scans of the title table and uses of one of its indexes by this session, read inside
// the transaction that makes them: the counts not yet handed to the server's views are the
// session's own and exact, where the views take every session's counts whenever each
// session hands them over.
// The title table as large as a host's for the planner: titles of a bank, a company and
// numbers no case asks about, and the table analysed. Whatever statistics the test
// database came with (its template may have been analysed by the server meanwhile, or
// not), a search then goes by the index a host's table would give it.
void TitulosDeVolume()
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
        " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, valor)"
        " SELECT 7100000 + g, 1, 1, 'VOL-' || g, 71001, 'DM', 71002, 999, 10 FROM generate_series(1, 10000) g;"
        "ANALYZE kevra_fin.titulo_receber;"));
}

std::pair<qint64, qint64> leiturasDosTitulos(Connection& c, const char* indice)
{
    const Result r = c.exec(QStringLiteral("SELECT pg_stat_get_xact_numscans('kevra_fin.titulo_receber'::regclass),"
                                           "       pg_stat_get_xact_numscans(CAST(CAST(:I AS text) AS regclass))"),
                            {{QStringLiteral("I"), QStringLiteral("kevra_fin.%1").arg(QString::fromLatin1(indice))}});
    return {QByteArray(r.text(0, 0)).toLongLong(), QByteArray(r.text(0, 1)).toLongLong()};
}

// Bank numbers stored with separators, spaces and zeros: a line's number finds the title
// whose digits are the same number, by the index of titles by bank number (the table scan
// is switched off, so a statement the index cannot serve would show as a scan), and that
// index's expression answers what the host's digits routine answers for every stored number.
TEST_F(CasamentoRetorno, BankNumberFindsTheTitleOfTheSameDigitsThroughItsIndex)
{
    TitulosDeVolume();
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
        " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco,"
        " valor)"
        " SELECT 71040 + n, 71001, 71001, 'CAS-' || (71040 + n), 71001, 'DM', 71002, 71001, 71001, b, 10"
        "   FROM unnest(ARRAY['12.345-6', ' 0078 9', '00000', '9/8-7', '-', '00000000000000000001']) WITH ORDINALITY x(b, n)"));
    struct Caso {
        const char* nossoNumero;
        double esperado;
        const char* porque;
    };
    const std::vector<Caso> casos = {
        {"123456", 71041, "a number stored with a dot and a dash"},
        {"00012.345-6", 71041, "separators and zeros in the line as well"},
        {"789", 71042, "a number stored with spaces and leading zeros"},
        {"0", 71043, "zero is the number of a title stored as zeros"},
        {"987", 71044, "a number stored with a slash"},
        {"1", 71046, "nineteen leading zeros"},
        {"0000000123", 71001, "a fixture title stored with zeros, looked up with more"},
        {"12345", 0, "a prefix of a number is another number"},
    };
    Connection& c = Conexao();
    c.exec(QStringLiteral("SET enable_seqscan = off"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.porque);
        c.StartTransaction();
        const auto antes = leiturasDosTitulos(c, "titulo_receber_nosso_numero");
        EXPECT_EQ(casamento->LocalizaSequencialTitulo(71001, 0, QString::fromLatin1(caso.nossoNumero), 71001), caso.esperado);
        const auto depois = leiturasDosTitulos(c, "titulo_receber_nosso_numero");
        c.Rollback();
        // A number no title has goes on to the searches by computed number, which scan.
        if (caso.esperado != 0) {
            EXPECT_EQ(depois.first, antes.first) << "the title table was read whole";
            EXPECT_GE(depois.second - antes.second, 1) << "the index of titles by bank number was not used";
        }
    }
    c.exec(QStringLiteral("RESET enable_seqscan"));

    const Result diferentes = c.exec(QStringLiteral(
        "SELECT count(*) FROM kevra_fin.titulo_receber"
        " WHERE CAST(kevra.so_numero(numero_titulo_banco) AS numeric)"
        "       IS DISTINCT FROM CAST(NULLIF(regexp_replace(numero_titulo_banco, '[^0-9]', '', 'g'), '') AS numeric)"));
    EXPECT_EQ(QByteArray(diferentes.text(0, 0)), "0");
}


// The searches by the number as the bank prints it and by the factoring identifier go by
// indexes of the title table (its scan is switched off, so a statement no index serves
// shows as a scan) and find what they found before: the stored number's exact text, the
// number the host computes, the identifier as a number whatever its zeros and blanks, the
// list's company.
TEST_F(CasamentoRetorno, PrintedNumberAndFactoringIdentifierFindTheirTitlesThroughIndexes)
{
    TitulosDeVolume();
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
        " codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, sequencial_conta_corrente, numero_titulo_banco,"
        " identificador_titulo_banco, valor) VALUES"
        " (71060, 71001, 71001, 'CAS-71060', 71001, 'DM', 71002, 71001, 71003, '1234', NULL, 10),"
        " (71061, 71001, 71001, 'CAS-71061', 71001, 'DM', 71002, 71001, 71001, ' 12-34 ', NULL, 10),"
        " (71062, 1, 1, 'CAS-71062', 71001, 'DM', 71002, 341, NULL, NULL, ' 0779 ', 10),"
        " (71063, 71001, 71001, 'CAS-71063', 71001, 'DM', 71002, 341, NULL, NULL, '779', 10),"
        " (71064, 71001, 71001, 'CAS-71064', 71001, 'DM', 71002, 341, NULL, NULL, '7-80', 10)"));
    struct Caso {
        double banco;
        const char* numero;   // the line's bank number; null: the factoring identifier
        double identificador, conta, empresa, esperado;
        const char* indice;
        const char* porque;
    };
    const std::vector<Caso> casos = {
        {71001, "12-34", 0, 71002, 0, 71061, "titulo_receber_numero_banco_texto",
         "the stored text, blanks trimmed, before the title of the same digits"},
        {71001, "ABCXY", 0, 0, 0, 71007, "titulo_receber_numero_banco_texto", "a stored number without digits"},
        {237, "000000042423", 0, 0, 0, 71003, "titulo_receber_abertos_banco", "Bradesco: the number computed"},
        {748, "000003214", 0, 0, 0, 71005, "titulo_receber_abertos_banco", "Sicredi: the number computed"},
        {237, "000000042423", 0, 0, 1, 0, "titulo_receber_abertos_banco", "a title of another company"},
        {341, nullptr, 779, 0, 0, 71062, "titulo_receber_identificador_banco", "zeros and blanks do not count"},
        {341, nullptr, 779, 0, 71001, 71063, "titulo_receber_identificador_banco", "the list's company"},
        {341, nullptr, 779, 0, 1, 71062, "titulo_receber_identificador_banco", "the other company"},
        {237, nullptr, 777, 0, 0, 71030, "titulo_receber_identificador_banco", "of any bank"},
        {341, nullptr, 780, 0, 0, 0, "titulo_receber_identificador_banco", "a dash makes no number"},
    };
    Connection& c = Conexao();
    c.exec(QStringLiteral("SET enable_seqscan = off"));
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.porque);
        lista.Edit();
        lista.FieldByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(caso.empresa);
        lista.Post();
        c.StartTransaction();
        const auto antes = leiturasDosTitulos(c, caso.indice);
        const double achado = caso.numero ? casamento->LocalizaSequencialTitulo(caso.banco, 0, QString::fromLatin1(caso.numero), caso.conta)
                                          : casamento->LocalizaTituloFactoring(caso.banco, caso.identificador);
        EXPECT_EQ(achado, caso.esperado);
        const auto depois = leiturasDosTitulos(c, caso.indice);
        c.Rollback();
        EXPECT_EQ(depois.first, antes.first) << "the title table was read whole";
        EXPECT_GE(depois.second - antes.second, 1) << caso.indice << " was not used";
    }
    c.exec(QStringLiteral("RESET enable_seqscan"));
}

// While a file is read the numbers the host computes are read once for a bank and company,
// not once a line; each line finds the title it finds alone.
TEST_F(CasamentoRetorno, ComputedNumbersAreReadOnceForTheLinesOfAFile)
{
    TitulosDeVolume();
    struct Caso {
        double banco;
        const char* numero;
        double esperado;
    };
    const std::vector<Caso> casos = {
        {237, "000000042423", 71003}, {237, "000000091912", 0}, {237, "000000061614", 0}, {1, "000779", 71004},
        {748, "000003214", 71005},    {71001, "ABCXY", 71007},  {246, "000000008888", 0}, {237, "000000042423", 71003},
    };
    for (const Caso& caso : casos)
        EXPECT_EQ(casamento->LocalizaSequencialTitulo(caso.banco, 0, QString::fromLatin1(caso.numero), 0), caso.esperado)
            << caso.numero << " alone";
    Connection& c = Conexao();
    c.exec(QStringLiteral("SET enable_seqscan = off"));
    // Banks 237, 1, 748 and 246 compute their numbers: once each, whatever the lines.
    casamento->IniciaLeitura(QString());
    c.StartTransaction();
    const qint64 antes = leiturasDosTitulos(c, "titulo_receber_abertos_banco").second;
    for (int vez = 0; vez < 3; ++vez)
        for (const Caso& caso : casos)
            EXPECT_EQ(casamento->LocalizaSequencialTitulo(caso.banco, 0, QString::fromLatin1(caso.numero), 0), caso.esperado)
                << caso.numero << " in the file";
    const qint64 lidas = leiturasDosTitulos(c, "titulo_receber_abertos_banco").second - antes;
    c.Rollback();
    casamento->EncerraLeitura();
    EXPECT_GE(lidas, 1) << "the index was not counted";
    EXPECT_LE(lidas, 4);
    c.exec(QStringLiteral("RESET enable_seqscan"));
}

TEST_F(CasamentoRetorno, FactoringTitleByItsIdentifierOfAnyBank)
{
    EXPECT_EQ(casamento->LocalizaTituloFactoring(0, 777), 71030);
    EXPECT_EQ(casamento->LocalizaTituloFactoring(237, 777), 71030);
    EXPECT_EQ(casamento->LocalizaTituloFactoring(341, 778), 0);
    EXPECT_EQ(casamento->LocalizaTituloFactoring(341, 0), 0);
    EXPECT_EQ(casamento->LocalizaTituloFactoring(341, -777), 0);
}

// ---------------------------------------------------------------- accounts

struct BuscaConta {
    double banco;
    double numero;
    const char* identificacao;
    double titulo;
    double chave;              // in
    double caucionada;         // in
    double carteira;
    double chaveEsperada, originalEsperada, caucionadaEsperada;
    const char* porque;
};

std::vector<BuscaConta> casosDeConta()
{
    return {
        {71001, 0, "", 0, 71001, 5, 0, 71001, 71001, 0, "by key"},
        {71001, 0, "", 0, 71002, 0, 0, 71003, 71002, 1, "by key, credited to the account's credit account"},
        {71001, 71001, "", 0, 71999, 5, 0, 71001, 71001, 0, "a key without account falls through to the number"},
        {71001, 0, "000004567", 0, 71999, 0, 0, 71001, 71001, 0, "a key without account falls through to the company code"},
        {71001, 71001, "", 71020, 71999, 0, 0, 71003, 71001, 0, "... and to the settlement account"},
        {71001, 71004, "", 0, 0, 3, 0, 0, 0, 3, "an inactive account is not found; the pledge flag stays"},
        {71001, 0, "000004567", 0, 0, 0, 0, 71001, 71001, 0, "company code as a number"},
        {71001, 0, "9.033.971.003", 0, 0, 0, 0, 71003, 71003, 0, "digits of the company identification as a number"},
        {71001, 0, "AB-77", 0, 0, 0, 0, 71007, 71007, 0, "company code as a text"},
        {71001, 0, "", 71020, 71001, 0, 0, 71003, 71001, 0, "settlement account of the title's portfolio"},
        {71001, 0, "", 71001, 71001, 0, 0, 71001, 71001, 0, "a title of another portfolio keeps the account"},
        {71001, 0, "", 71001, 71001, 0, 5, 71002, 71001, 0, "settlement account of the bank portfolio"},
        {71001, 71999, "", 71020, 71999, 0, 0, 0, 0, 0, "no account, no settlement account"},
        {71001, 123456, "", 0, 0, 0, 0, 71006, 71006, 0, "number followed by its digit"},
        {748, 55123, "", 0, 0, 0, 0, 71005, 71005, 0, "Sicredi: the beneficiary code"},
        {71001, 99001, "", 0, 0, 0, 0, 0, 0, 0, "no other bank searches the beneficiary code"},
    };
}

TEST_F(CasamentoRetorno, AccountByKeyNumberCompanyCodeSettlementAccountNumberAndDigitBeneficiary)
{
    for (const BuscaConta& c : casosDeConta()) {
        SCOPED_TRACE(c.porque);
        double chave = c.chave, original = -1, caucionada = c.caucionada;
        casamento->LocalizaChaveConta(c.banco, c.numero, QString::fromLatin1(c.identificacao), c.titulo, chave, original,
                                      caucionada, c.carteira);
        EXPECT_EQ(chave, c.chaveEsperada);
        EXPECT_EQ(original, c.originalEsperada);
        EXPECT_EQ(caucionada, c.caucionadaEsperada);
    }
}

TEST_F(CasamentoRetorno, SettlementTypeOfAccountTitleAndBankPortfolio)
{
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71020, 71001, 0), 9);
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71020, 71001, 5), 9);   // the title's portfolio weighs more
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71001, 71001, 5), 11);
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71001, 71001, 0), 0);
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71020, 71002, 0), 0);
    EXPECT_EQ(casamento->TipoBaixaContaRetorno(71020, 71999, 0), 0);
}

// While a file is read, the account a line's data find and its settlement account for the
// title's portfolio are asked once: every search gives what it gives outside a reading, the
// first time and again from what was kept, whether the title was found by its key first or not.
TEST_F(CasamentoRetorno, AccountSearchesDuringAReadingGiveWhatTheyGiveOutsideIt)
{
    casamento->LembraOcorrencias(true);
    for (bool tituloPelaChave : {false, true})
        for (int vez = 1; vez <= 2; ++vez)
            for (const BuscaConta& c : casosDeConta()) {
                SCOPED_TRACE(QStringLiteral("%1, %2 vez, título %3").arg(QString::fromLatin1(c.porque)).arg(vez)
                                 .arg(tituloPelaChave ? QStringLiteral("achado pela chave") : QStringLiteral("não procurado"))
                                 .toStdString());
                if (tituloPelaChave && c.titulo > 0)
                    casamento->LocalizaSequencialTitulo(c.banco, c.titulo, QString(), 0);
                double chave = c.chave, original = -1, caucionada = c.caucionada;
                casamento->LocalizaChaveConta(c.banco, c.numero, QString::fromLatin1(c.identificacao), c.titulo, chave, original,
                                              caucionada, c.carteira);
                EXPECT_EQ(chave, c.chaveEsperada);
                EXPECT_EQ(original, c.originalEsperada);
                EXPECT_EQ(caucionada, c.caucionadaEsperada);
            }
    casamento->LembraOcorrencias(false);
}

// ---------------------------------------------------------------- the row's data

TEST_F(CasamentoRetorno, RowTakesTitleAccountParametersAndSettlementConfiguration)
{
    novaLinha(6, 100.0);
    campo("OBS_IMPORTACAO").SetAsString(QString());
    ASSERT_TRUE(casamento->BuscaDadosTitulo(71001, 71001, 71020));
    EXPECT_EQ(retorno.State(), DataSetState::Insert);
    EXPECT_TRUE(texto("OBS_IMPORTACAO").isEmpty());
    EXPECT_EQ(texto("DESCRICAO_OCORRENCIA"), QStringLiteral("Liquidação"));
    EXPECT_EQ(campo("DATA_VENCIMENTO").AsDateTime(), dia(10));
    EXPECT_EQ(valor("VENCIDO"), 0);
    EXPECT_EQ(valor("CARTEIRA_TITULO"), 71001);
    EXPECT_EQ(valor("CODIGO_EMPRESA"), 71001);
    EXPECT_EQ(valor("CONTA_ACRESCIMO1"), 71101);
    EXPECT_EQ(valor("CONTA_DESCONTO1"), 71102);
    // The account's return configuration names the history and the settlement type.
    EXPECT_EQ(valor("CODIGO_HISTORICO"), 71002);
    EXPECT_EQ(valor("CODIGO_TIPO_BAIXA"), 9);
    EXPECT_EQ(texto("CODIGO_ESPECIE_MOVIMENTO"), QStringLiteral("LQF"));
    EXPECT_EQ(texto("NUMERO_TITULO"), QStringLiteral("CAS-71020"));
    EXPECT_EQ(texto("VALOR_LIQUIDAR_RETORNO"), QStringLiteral("P"));
    EXPECT_EQ(valor("ATUALIZA_NOSSO_NUMERO"), 1);
    EXPECT_EQ(valor("NUMERO_CONTA_CORRENTE"), 71001);
    EXPECT_EQ(valor("DIGITO_CONTA_CORRENTE"), 7);
    EXPECT_EQ(valor("NUMERO_AGENCIA"), 1234);
    EXPECT_TRUE(campo("DIGITO_AGENCIA").IsNull());   // 'X' is no number: the line is kept
    EXPECT_EQ(valor("VALOR_TITULO"), 100);
    EXPECT_EQ(valor("VALOR_BRUTO"), 100);
    EXPECT_EQ(casamento->qryLocalizaTitulo().FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat(), 71020);

    // Another original account has no configuration: the company's parameters apply.
    retorno.Cancel();
    Executa(QStringLiteral("UPDATE kevra_fin.conta_corrente SET valor_liquidar_retorno = 'T' WHERE sequencial_conta_corrente = 71001;"
                           "UPDATE kevra_fin.titulo_receber SET numero_titulo_banco = '000123' WHERE sequencial_titulo_receber = 71020"));
    novaLinha(6, 100.0);
    ASSERT_TRUE(casamento->BuscaDadosTitulo(71001, 71002, 71020, PartesDoTitulo{.ocorrencia = false, .valorRecebimento = false, .conta = false, .agencia = false}));
    EXPECT_EQ(valor("CODIGO_HISTORICO"), 71001);
    EXPECT_EQ(valor("CODIGO_TIPO_BAIXA"), 7);
    EXPECT_EQ(texto("CODIGO_ESPECIE_MOVIMENTO"), QStringLiteral("CRF"));
    EXPECT_EQ(texto("VALOR_LIQUIDAR_RETORNO"), QStringLiteral("T"));
    EXPECT_EQ(valor("ATUALIZA_NOSSO_NUMERO"), 0);
    // Flags off: nothing of their groups.
    EXPECT_TRUE(texto("DESCRICAO_OCORRENCIA").isEmpty());
    EXPECT_TRUE(campo("VALOR_TITULO").IsNull());
    EXPECT_TRUE(campo("NUMERO_CONTA_CORRENTE").IsNull());
    EXPECT_TRUE(campo("NUMERO_AGENCIA").IsNull());
}

// The row data of a title and account while a file is read (the account's return
// configuration and the interest method kept) are those outside a reading, value and type
// of every field, for titles found by their key: a configuration by the title's portfolio,
// by the bank portfolio, none, an original account that does not exist, a title of
// another portfolio, without collection species, a history whose movement species is an
// empty text, and a title key without a title.
TEST_F(CasamentoRetorno, RowDataDuringAReadingAreThoseOutsideIt)
{
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET id_especie_cobranca = NULL WHERE sequencial_titulo_receber = 71002;"
                           "UPDATE kevra_fin.historico_bancario SET codigo_especie_movimento = '' WHERE codigo_historico = 71002"));
    const struct {
        double conta, original, titulo, carteiraBanco;
    } casos[] = {
        {71001, 71001, 71020, 0}, {71001, 71001, 71020, 5}, {71001, 71001, 71001, 5}, {71001, 71001, 71001, 0},
        {71001, 71002, 71020, 0}, {71001, 71999, 71020, 0}, {71002, 71001, 71002, 5}, {71001, 71001, 71999, 0},
        {71999, 71001, 71020, 0},
    };
    const auto linha = [this] {
        QStringList valores;
        for (int i = 0; i < retorno.FieldCount(); ++i) {
            const Field& f = retorno.Fields(i);
            valores << f.FieldName() + u'=' +
                           (f.IsNull() ? QStringLiteral("<nulo>")
                                       : QString::fromLatin1(f.Value().typeName()) + u':' + f.AsString());
        }
        return valores;
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(QStringLiteral("conta %1, original %2, título %3, carteira %4")
                         .arg(c.conta).arg(c.original).arg(c.titulo).arg(c.carteiraBanco).toStdString());
        const auto busca = [&] {
            novaLinha(6, 100.0);
            campo("CARTEIRA_BANCO").SetAsFloat(c.carteiraBanco);
            const bool achou = casamento->BuscaDadosTitulo(c.conta, c.original, c.titulo);
            const QStringList valores = linha();
            retorno.Cancel();
            return std::make_pair(achou, valores);
        };
        const auto fora = busca();
        casamento->LembraOcorrencias(true);
        casamento->LocalizaSequencialTitulo(71001, c.titulo, QString(), 0);
        const auto primeira = busca();
        const auto segunda = busca();
        casamento->LembraOcorrencias(false);
        EXPECT_EQ(primeira.first, fora.first);
        EXPECT_EQ(primeira.second, fora.second);
        EXPECT_EQ(segunda.second, fora.second);
    }
}

// A line of a test return file: the title key it holds and its bank portfolio.
struct LinhaDoArquivo {
    double chave, carteiraBanco;
};

// A return file of test lines: the header given, one detail line per entry ("1", the key in
// 15 digits, " ABC ", the bank portfolio) and the trailer "9".
bool escreveArquivo(const QString& caminho, const char* cabecalho, const std::vector<LinhaDoArquivo>& linhas)
{
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(cabecalho);
    f.write("\r\n");
    for (const LinhaDoArquivo& l : linhas)
        f.write(QStringLiteral("1%1 ABC %2\r\n").arg(qint64(l.chave), 15, 10, QChar(u'0')).arg(qint64(l.carteiraBanco)).toLatin1());
    f.write("9\r\n");
    return true;
}

// A file read line by line as a reader does (the line said, its title looked for by the key
// the line holds, the row completed): with the form saying the file and the line, the keys
// of the other lines are looked up together and the title data of those found come in
// batches; every line gets what it gets with nothing kept, for titles of two portfolios,
// without species, missing, repeated, bank portfolios 0 and 5, and keys the header holds.
TEST_F(CasamentoRetorno, AFileReadWithItsKeysLookedUpTogetherGetsWhatEachLineGetsAlone)
{
    Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET id_especie_cobranca = NULL WHERE sequencial_titulo_receber = 71002;"
                           "UPDATE kevra_fin.titulo_receber SET data_vencimento = TIMESTAMP '2026-12-01 00:00:00', valor = 55.5"
                           " WHERE sequencial_titulo_receber = 71001"));
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB071299.RET"));
    const std::vector<LinhaDoArquivo> linhas = {{71020, 0}, {71001, 0}, {71002, 5}, {71999, 0}, {71020, 5},
                                                {71012, 0}, {71001, 5}, {71020, 0}, {71030, 0}};
    ASSERT_TRUE(escreveArquivo(caminho, "02RETORNO 000000000071001", linhas));
    const auto le = [&](bool juntas) {
        QStringList lidas;
        casamento->LembraOcorrencias(juntas);
        if (juntas)
            casamento->ArquivoEmLeitura(caminho);
        int n = 0;
        for (const auto& l : linhas) {
            casamento->LinhaEmLeitura(++n);
            novaLinha(6, 100.0);
            campo("CARTEIRA_BANCO").SetAsFloat(l.carteiraBanco);
            const double chave = casamento->LocalizaSequencialTitulo(71001, l.chave, QString(), 0);
            const bool achou = casamento->BuscaDadosTitulo(71001, 71001, chave);
            QStringList valores{QString::number(chave), achou ? QStringLiteral("achou") : QStringLiteral("não achou")};
            for (int i = 0; i < retorno.FieldCount(); ++i) {
                const Field& f = retorno.Fields(i);
                valores << f.FieldName() + u'=' +
                               (f.IsNull() ? QStringLiteral("<nulo>")
                                           : QString::fromLatin1(f.Value().typeName()) + u':' + f.AsString());
            }
            retorno.Cancel();
            lidas << valores.join(u';');
        }
        casamento->LembraOcorrencias(false);
        return lidas;
    };
    const QStringList sozinhas = le(false);
    const QStringList juntas = le(true);
    ASSERT_EQ(juntas.size(), sozinhas.size());
    for (int i = 0; i < juntas.size(); ++i)
        EXPECT_EQ(juntas[i], sozinhas[i]) << "linha " << i + 2;
    EXPECT_TRUE(sozinhas[0].startsWith(QStringLiteral("71020;achou;")));
    EXPECT_TRUE(sozinhas[3].startsWith(QStringLiteral("0;")));   // no title of that key
}

// The host's return configuration answering for each title on its own: for any account
// that exists, settlement account 71006 and history 71001 for odd title keys, 71003 and
// 71002 for even ones, movement species "E" and the key, settlement type the key less 71000
// plus 100 times the bank portfolio.
// With `anota`, each title asked for is also noted in the session's table kt_perguntas,
// and title `falha` (when given) makes the call fail.
void retornoDaContaPorTitulo(bool anota = false, int falha = 0)
{
    const QString linhas = QStringLiteral(
        " SELECT CASE WHEN mod(p_titulo, 2) = 0 THEN 71003 ELSE 71006 END::numeric,"
        "        CASE WHEN mod(p_titulo, 2) = 0 THEN 71002 ELSE 71001 END::numeric,"
        "        ('E' || p_titulo::text)::varchar,"
        "        (p_titulo - 71000 + 100 * COALESCE(p_carteira_banco, 0))::numeric, 71002::numeric"
        "   FROM kevra_fin.conta_corrente c WHERE c.sequencial_conta_corrente = p_conta");
    const QString corpo =
        anota ? QStringLiteral(" LANGUAGE plpgsql VOLATILE AS $$ BEGIN"
                               " IF p_titulo = %1 THEN RAISE EXCEPTION 'configuração do título %1 com defeito'; END IF;"
                               " INSERT INTO kt_perguntas VALUES (p_titulo); RETURN QUERY %2; END $$")
                    .arg(falha)
                    .arg(linhas)
              : QStringLiteral(" LANGUAGE sql STABLE AS $$%1 $$").arg(linhas);
    ExecutaComoDono(QStringLiteral(
        "CREATE OR REPLACE FUNCTION pkg_conta_corrente.ppl_conta_corrente_retorno(p_conta numeric, p_titulo numeric,"
        " p_carteira_banco numeric)"
        " RETURNS TABLE (sequencial_conta_liquidacao numeric, codigo_historico numeric, codigo_especie_movimento varchar,"
        "                codigo_tipo_baixa numeric, codigo_carteira numeric)") + corpo);
}

// The host answers an account's return configuration for each title on its own: here the
// titles of one portfolio settle into account 71006 with history 71001 for odd keys and into
// 71003 with history 71002 for even ones, the movement species names the title and the
// settlement type the title and the bank portfolio. A file of several titles of that
// portfolio read line by line (title by its key, account, row data), outside a reading, in a
// reading without the file (each line asked alone) and in a reading of the file (keys and
// title data asked together): every line holds its own title's answer.
TEST_F(CasamentoRetorno, EachLineTakesTheHostsReturnConfigurationOfItsOwnTitle)
{
    const RotinasTrocadas guarda({QStringLiteral("pkg_conta_corrente.ppl_conta_corrente_retorno")});
    retornoDaContaPorTitulo();

    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB071298.RET"));
    // Titles of portfolio 71002 (their collection species), bank portfolios 0 and 5, one repeated.
    const std::vector<LinhaDoArquivo> linhas = {{71001, 0}, {71002, 0}, {71007, 0}, {71012, 5}, {71010, 0},
                                                {71002, 5}, {71031, 5}, {71001, 0}, {71030, 0}};
    ASSERT_TRUE(escreveArquivo(caminho, "02RETORNO", linhas));
    enum class Modo { semLeitura, leituraLinhaALinha, leituraDoArquivo };
    for (Modo modo : {Modo::semLeitura, Modo::leituraLinhaALinha, Modo::leituraDoArquivo}) {
        casamento->LembraOcorrencias(modo != Modo::semLeitura);
        if (modo == Modo::leituraDoArquivo)
            casamento->ArquivoEmLeitura(caminho);
        int n = 0;
        for (const auto& l : linhas) {
            SCOPED_TRACE(QStringLiteral("modo %1, linha %2, título %3, carteira %4")
                             .arg(static_cast<int>(modo)).arg(n + 1).arg(l.chave).arg(l.carteiraBanco).toStdString());
            casamento->LinhaEmLeitura(++n);
            leLinhaComRetornoPorTitulo(l.chave, l.carteiraBanco);
        }
        casamento->LembraOcorrencias(false);
    }
}

// A file of more titles than are asked together at once (copies of title 71001 under keys
// 71100 to 71999, bank portfolios 0 and 5 by turns): the keys and the title data come in
// parts, and every line still holds its own title's answer, across the parts.
// Copies of title 71001 under keys 71100 to 71999 (their bank numbers the keys), and a file
// of one line for each, bank portfolios 0 and 5 by turns.
QString arquivoDeNovecentosTitulos(const QTemporaryDir& pasta)
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT (jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        " || jsonb_build_object('sequencial_titulo_receber', g, 'numero_titulo', 'CAS-' || g,"
        "                       'numero_titulo_banco', g::text))).*"
        "  FROM kevra_fin.titulo_receber t, generate_series(71100, 71999) g WHERE t.sequencial_titulo_receber = 71001"));
    const QString caminho = pasta.filePath(QStringLiteral("CB071297.RET"));
    std::vector<LinhaDoArquivo> linhas;
    for (int t = 71100; t <= 71999; ++t)
        linhas.push_back({double(t), t % 3 == 0 ? 5.0 : 0.0});
    return escreveArquivo(caminho, "02RETORNO", linhas) ? caminho : QString();
}

TEST_F(CasamentoRetorno, AFileOfManyTitlesIsAskedInPartsEachLineWithItsOwnTitle)
{
    static_assert(900 > TCasamentoRetorno::kTitulosPorParte, "the file must take more than one part");
    const RotinasTrocadas guarda({QStringLiteral("pkg_conta_corrente.ppl_conta_corrente_retorno")});
    retornoDaContaPorTitulo();
    QTemporaryDir pasta;
    const QString caminho = arquivoDeNovecentosTitulos(pasta);
    ASSERT_FALSE(caminho.isEmpty());
    leNovecentosTitulos(caminho);
}

// The test's transaction, when one is open as the test ends, rolled back.
auto desfazAoSair()
{
    return qScopeGuard([] {
        if (Conexao().InTransaction())
            Conexao().Rollback();
    });
}

// Inside a transaction (as an import reads a file), the next part's settlement accounts and
// title data are asked while the lines of a part are read: before the first line of the
// second part, the host's configuration was asked for every title of it. Every line still
// holds its own title's answer, and the transaction commits once the reading ends (the
// answer asked ahead was taken).
TEST_F(CasamentoRetorno, InsideATransactionTheNextPartIsAskedWhileTheLinesOfAPartAreRead)
{
    const RotinasTrocadas guarda({QStringLiteral("pkg_conta_corrente.ppl_conta_corrente_retorno")});
    Executa(QStringLiteral("DROP TABLE IF EXISTS kt_perguntas; CREATE TEMP TABLE kt_perguntas (titulo numeric)"));
    retornoDaContaPorTitulo(true);
    QTemporaryDir pasta;
    const QString caminho = arquivoDeNovecentosTitulos(pasta);
    ASSERT_FALSE(caminho.isEmpty());
    const int primeiroDaSegunda = 71100 + static_cast<int>(TCasamentoRetorno::kTitulosPorParte);
    const auto perguntasDaSegunda = [&] {
        return Valor(QStringLiteral("SELECT count(DISTINCT titulo) FROM kt_perguntas WHERE titulo >= :T"),
                     {{QStringLiteral("T"), primeiroDaSegunda}})
            .toInt();
    };

    Conexao().StartTransaction();
    const auto desfaz = desfazAoSair();
    leNovecentosTitulos(caminho, [&](int titulo) {
        if (titulo == primeiroDaSegunda) {
            EXPECT_EQ(perguntasDaSegunda(), 71999 - primeiroDaSegunda + 1);
        }
    });
    EXPECT_NO_THROW(Conexao().Commit());

    // A reading that ends on its first line, the second part asked ahead and never used.
    Conexao().StartTransaction();
    casamento->LembraOcorrencias(true);
    casamento->ArquivoEmLeitura(caminho);
    casamento->LinhaEmLeitura(1);
    leLinhaComRetornoPorTitulo(71100, 5);
    casamento->LembraOcorrencias(false);
    EXPECT_NO_THROW(Conexao().Commit());
    Executa(QStringLiteral("DROP TABLE kt_perguntas"));
}

// The host's configuration fails for one title of the second part: asked ahead, the part's
// requests fail (the title's own and those sent after it do not run); asked again when the
// lines come, they fail again, and every title is asked alone. Only that title's line
// fails, as when nothing is asked ahead (outside a transaction), and the transaction goes on
// to its commit.
TEST_F(CasamentoRetorno, ARequestAskedAheadThatFailsLeavesOnlyItsTitlesLineFailing)
{
    const RotinasTrocadas guarda({QStringLiteral("pkg_conta_corrente.ppl_conta_corrente_retorno")});
    Executa(QStringLiteral("DROP TABLE IF EXISTS kt_perguntas; CREATE TEMP TABLE kt_perguntas (titulo numeric)"));
    const int comDefeito = 71100 + static_cast<int>(TCasamentoRetorno::kTitulosPorParte) + 50;
    retornoDaContaPorTitulo(true, comDefeito);
    QTemporaryDir pasta;
    const QString caminho = arquivoDeNovecentosTitulos(pasta);
    ASSERT_FALSE(caminho.isEmpty());
    for (const bool emTransacao : {false, true}) {
        SCOPED_TRACE(emTransacao ? "numa transação" : "fora de uma transação");
        if (emTransacao)
            Conexao().StartTransaction();
        const auto desfaz = desfazAoSair();
        leNovecentosTitulos(caminho, {}, comDefeito);
        if (emTransacao) {
            EXPECT_NO_THROW(Conexao().Commit());
        }
    }
    Executa(QStringLiteral("DROP TABLE kt_perguntas"));
}

// Copies of title 71001 under keys 7100000 + `de` to 7100000 + `ate`.
void copiasDoTitulo(int de, int ate)
{
    ExecutaComoDono(QStringLiteral(
        "INSERT INTO kevra_fin.titulo_receber SELECT r.*"
        "  FROM kevra_fin.titulo_receber t, generate_series(%1, %2) g,"
        "       jsonb_populate_record(NULL::kevra_fin.titulo_receber, to_jsonb(t)"
        "           || jsonb_build_object('sequencial_titulo_receber', 7100000 + g, 'numero_titulo', 'CAS-' || g)) r"
        " WHERE t.sequencial_titulo_receber = 71001;"
        "ANALYZE kevra_fin.titulo_receber").arg(de).arg(ate));
}

// A file of 50,000 lines, each the key of a title of its own (7100001 to 7150000), read
// with the keys looked up together. The lines carry no bank number, so a key whose title
// was missed would come back as 0. With every title there, every line finds its own;
// with the titles of the lines after the first added once the keys were asked, the keys
// asked together miss them, and each such line is an error, not a line without a title.
TEST_F(CasamentoRetorno, AFileOfFiftyThousandLinesFindsEveryTitleOrFailsTheLine)
{
    constexpr int kLinhas = 50000;
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB071296.RET"));
    std::vector<LinhaDoArquivo> linhas;
    for (int i = 1; i <= kLinhas; ++i)
        linhas.push_back({7100000.0 + i, 0});
    ASSERT_TRUE(escreveArquivo(caminho, "02RETORNO", linhas));

    copiasDoTitulo(1, kLinhas);
    casamento->LembraOcorrencias(true);
    casamento->ArquivoEmLeitura(caminho);
    int n = 0, perdidas = 0;
    double primeiraPerdida = 0;
    for (const auto& l : linhas) {
        casamento->LinhaEmLeitura(++n);
        if (casamento->LocalizaSequencialTitulo(71001, l.chave, QString(), 0) != l.chave && perdidas++ == 0)
            primeiraPerdida = l.chave;
    }
    casamento->LembraOcorrencias(false);
    EXPECT_EQ(perdidas, 0) << "primeira chave sem título: " << qint64(primeiraPerdida);

    Executa(QStringLiteral("DELETE FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber BETWEEN 7100002 AND 7199999"));
    casamento->LembraOcorrencias(true);
    casamento->ArquivoEmLeitura(caminho);
    casamento->LinhaEmLeitura(1);
    EXPECT_EQ(casamento->LocalizaSequencialTitulo(71001, 7100001, QString(), 0), 7100001);
    copiasDoTitulo(2, kLinhas);
    for (int i = 2; i <= 4; ++i) {
        casamento->LinhaEmLeitura(i);
        try {
            casamento->LocalizaSequencialTitulo(71001, 7100000 + i, QStringLiteral("%1").arg(7100000 + i), 0);
            ADD_FAILURE() << "linha " << i << " sem erro";
        } catch (const Erro& e) {
            EXPECT_EQ(e.mensagem().toStdString(),
                      QStringLiteral("O título de chave %1 existe, mas a consulta dos títulos do arquivo não o encontrou: "
                                     "a linha não foi importada. Importe o arquivo novamente.")
                          .arg(7100000 + i)
                          .toStdString());
        }
    }
    casamento->LembraOcorrencias(false);
}

// A file that comes back to a part of its titles left behind (five parts read in order,
// then lines of the first part again): the title data kept are those of the parts the
// lines took last, so the first part's are asked again when its lines come back, and
// every line holds its own title's answer.
TEST_F(CasamentoRetorno, AFileThatComesBackToAPartLeftBehindAsksItAgainEachLineWithItsOwnTitle)
{
    const RotinasTrocadas guarda({QStringLiteral("pkg_conta_corrente.ppl_conta_corrente_retorno")});
    Executa(QStringLiteral("DROP TABLE IF EXISTS kt_perguntas; CREATE TEMP TABLE kt_perguntas (titulo numeric)"));
    retornoDaContaPorTitulo(true);
    const int titulos = 5 * static_cast<int>(TCasamentoRetorno::kTitulosPorParte);
    copiasDoTitulo(1, titulos);
    std::vector<LinhaDoArquivo> linhas;
    for (int i = 1; i <= titulos; ++i)
        linhas.push_back({7100000.0 + i, i % 3 == 0 ? 5.0 : 0.0});
    for (int i = 0; i < 3; ++i)
        linhas.push_back(linhas[static_cast<size_t>(i)]);
    QTemporaryDir pasta;
    const QString caminho = pasta.filePath(QStringLiteral("CB071295.RET"));
    ASSERT_TRUE(escreveArquivo(caminho, "02RETORNO", linhas));
    const auto perguntas = [] {
        return Valor(QStringLiteral("SELECT count(*) FROM kt_perguntas WHERE titulo = 7100001")).toInt();
    };

    casamento->LembraOcorrencias(true);
    casamento->ArquivoEmLeitura(caminho);
    int antes = -1;
    for (size_t k = 0; k < linhas.size(); ++k) {
        SCOPED_TRACE(QStringLiteral("linha %1, título %2").arg(k + 1).arg(linhas[k].chave).toStdString());
        if (k == static_cast<size_t>(titulos))
            antes = perguntas();
        casamento->LinhaEmLeitura(static_cast<int>(k) + 1);
        leLinhaComRetornoPorTitulo(linhas[k].chave, linhas[k].carteiraBanco);
        if (HasFailure())
            break;
    }
    casamento->LembraOcorrencias(false);
    EXPECT_GT(antes, 0);
    EXPECT_GT(perguntas(), antes);
    Executa(QStringLiteral("DROP TABLE kt_perguntas"));
}

TEST_F(CasamentoRetorno, RowOfATitleAndAccountThatDoNotExist)
{
    novaLinha(6, 50.0);
    EXPECT_FALSE(casamento->BuscaDadosTitulo(7, 7, 5));
    EXPECT_EQ(texto("OBS_IMPORTACAO"), QStringLiteral("Chave Tít(5) Chave Conta Corrente(7) não encontrados!"));
    EXPECT_EQ(campo("DATA_VENCIMENTO").AsDateTime(), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(valor("CARTEIRA_TITULO"), 0);
    EXPECT_EQ(valor("VALOR_PAGO"), 50);
    EXPECT_EQ(valor("VALOR_BRUTO"), 0);
    EXPECT_TRUE(campo("CODIGO_EMPRESA").IsNull());

    // A title key without a title, on an existing account: the account's data still come.
    retorno.Cancel();
    novaLinha(6, 50.0);
    EXPECT_FALSE(casamento->BuscaDadosTitulo(71001, 71001, 71999));
    EXPECT_EQ(texto("OBS_IMPORTACAO"), QStringLiteral("Chave Tít(71999) não encontrado!"));
    EXPECT_EQ(valor("CODIGO_EMPRESA"), 0);
    EXPECT_EQ(valor("NUMERO_CONTA_CORRENTE"), 71001);
    EXPECT_EQ(texto("VALOR_LIQUIDAR_RETORNO"), QStringLiteral("P"));
    EXPECT_EQ(valor("ATUALIZA_NOSSO_NUMERO"), 1);
    EXPECT_EQ(valor("VALOR_BRUTO"), 0);   // no title, no amounts
}

TEST_F(CasamentoRetorno, OccurrenceWithoutInstructionOfTheBankLeavesTheAmounts)
{
    novaLinha(99, 80.0);
    campo("VALOR_DESCONTO").SetAsFloat(3.5);
    EXPECT_TRUE(casamento->BuscaDadosTitulo(71001, 71001, 71020));
    EXPECT_EQ(texto("OBS_IMPORTACAO"),
              QStringLiteral("Chave Tít(71020) - Código Instrução (99) Não Cadastrado para esse Banco. Por favor Verifique no "
                             "cadasro de Instrução Cobrança, Grade Instrução Banco !"));
    EXPECT_TRUE(texto("DESCRICAO_OCORRENCIA").isEmpty());
    EXPECT_EQ(valor("VALOR_DESCONTO"), 3.5);
    EXPECT_EQ(valor("VALOR_BRUTO"), 0);
    EXPECT_TRUE(campo("VALOR_TITULO").IsNull());
    EXPECT_TRUE(campo("CODIGO_HISTORICO").IsNull());
    EXPECT_EQ(campo("DATA_VENCIMENTO").AsDateTime(), dia(10));
}

struct Valores {
    double valor;                 // of the title (its open amount)
    double pago;
    double desconto;              // percentage of the title
    std::optional<int> diaDesconto;
    bool recebido;                // the title has a receipt
    double acrescimo, descontoEsperado, bruto;
    const char* porque;
};

TEST_F(CasamentoRetorno, AmountsOfTheRowFromPaidAgainstOpenAmount)
{
    const std::vector<Valores> casos = {
        {100, 110, 0, {}, false, 10, 0, 100, "paid more: surcharge"},
        {100, 90, 0, {}, false, 0, 10, 100, "paid less without discount date"},
        {100, 0, 0, {}, false, 0, 0, 0, "nothing paid"},
        {100, 100, 0, {}, false, 0, 0, 100, "paid exactly"},
        {200, 190, 5, 15, false, 0, 10, 200, "5% before the discount date"},
        {200, 180, 5, 15, false, 0, 10, 190, "the title's discount, not the difference"},
        {200, 180, 5, 5, false, 0, 10, 190, "on the discount date"},
        {200, 180, 5, 4, false, 0, 20, 200, "after the discount date"},
        {200, 180, 5, 15, true, 0, 20, 200, "a title with a receipt has no discount"},
        {200, 210, 5, 15, false, 10, 0, 200, "paid more never discounts"},
    };
    for (const Valores& c : casos) {
        SCOPED_TRACE(c.porque);
        Executa(QStringLiteral("UPDATE kevra_fin.titulo_receber SET valor = :V, desconto = :D, data_desconto = :DD"
                               " WHERE sequencial_titulo_receber = 71020;"
                               "DELETE FROM kevra_fin.recebimento_titulo WHERE sequencial_titulo_receber = 71020"),
                {{QStringLiteral("V"), c.valor},
                 {QStringLiteral("D"), c.desconto},
                 {QStringLiteral("DD"), c.diaDesconto ? QVariant(dia(*c.diaDesconto)) : QVariant()}});
        if (c.recebido)
            Executa(QStringLiteral("INSERT INTO kevra_fin.recebimento_titulo (id_recebimento_titulo, sequencial_titulo_receber,"
                                   " valor_bruto) VALUES (71001, 71020, 0)"));
        novaLinha(6, c.pago, dia(5));
        ASSERT_TRUE(casamento->BuscaDadosTitulo(71001, 71001, 71020, PartesDoTitulo{.ocorrencia = false, .parametros = false, .conta = false, .agencia = false}));
        EXPECT_DOUBLE_EQ(valor("VALOR_ACRESCIMO"), c.acrescimo);
        EXPECT_DOUBLE_EQ(valor("VALOR_DESCONTO"), c.descontoEsperado);
        EXPECT_DOUBLE_EQ(valor("VALOR_BRUTO"), c.bruto);
        EXPECT_DOUBLE_EQ(valor("VALOR_TITULO"), c.valor);
        EXPECT_DOUBLE_EQ(valor("VALOR_ABERTO"), c.valor);
        EXPECT_DOUBLE_EQ(valor("VALOR_PAGO"), c.pago);
        retorno.Cancel();
    }
}

TEST_F(CasamentoRetorno, EmptyPaidAmountFailsTheLine)
{
    novaLinha(6, QVariant());
    EXPECT_THROW(casamento->BuscaDadosTitulo(71001, 71001, 71020), ErroConversao);
}

TEST_F(CasamentoRetorno, OverdueByOperationDateThenMovementThenCredit)
{
    struct Caso {
        std::optional<int> operacao, movimento, credito;
        double vencido;
    };
    // Due 10/12/2026.
    for (const Caso& c : std::vector<Caso>{{11, 1, {}, 1}, {9, 20, {}, 0}, {{}, 11, 1, 1}, {{}, 10, {}, 0},
                                           {{}, {}, 11, 1}, {{}, {}, 9, 0}, {{}, {}, {}, 0}}) {
        novaLinha(6, 100.0);
        auto poe = [this](const char* n, const std::optional<int>& d) { campo(n).SetValue(d ? QVariant(dia(*d)) : QVariant()); };
        poe("DATA_OPERACAO", c.operacao);
        poe("DATA_MOVIMENTO", c.movimento);
        poe("DATA_CREDITO", c.credito);
        casamento->BuscaDadosTitulo(71001, 71001, 71020, PartesDoTitulo{.ocorrencia = false, .parametros = false, .valorRecebimento = false, .conta = false, .agencia = false});
        EXPECT_EQ(valor("VENCIDO"), c.vencido) << c.operacao.value_or(0) << ' ' << c.movimento.value_or(0) << ' '
                                                << c.credito.value_or(0);
        retorno.Cancel();
    }
}

TEST_F(CasamentoRetorno, DiscountByRebateWithoutInstructionStopsTheLineSilently)
{
    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET tipo_desconto_cobranca = 'I', instrucao_abatimento_cobranca = NULL"
                           " WHERE codigo_empresa = 71001"));
    novaLinha(6, 100.0);
    EXPECT_THROW(casamento->BuscaDadosTitulo(71001, 71001, 71020), EAbort);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].first,
              QStringLiteral("Nos parametros financeiros foi informado que quando houver desconto terá que gerar uma instrução "
                             "de abatimento porém a mesma não foi configurada, por favor, informe-a na aba \"Cobrança, quadro "
                             "Arquivos Remessa/Retorno, campo Forma de Desconto"));
    EXPECT_EQ(mensagens[0].second, alerta);
    EXPECT_TRUE(campo("CODIGO_HISTORICO").IsNull());   // stopped before the parameters
    retorno.Cancel();

    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET instrucao_abatimento_cobranca = 0 WHERE codigo_empresa = 71001"));
    novaLinha(6, 100.0);
    EXPECT_THROW(casamento->BuscaDadosTitulo(71001, 71001, 71020), EAbort);
    retorno.Cancel();

    Executa(QStringLiteral("UPDATE kevra_fin.parametros SET instrucao_abatimento_cobranca = 4 WHERE codigo_empresa = 71001"));
    novaLinha(6, 100.0);
    EXPECT_TRUE(casamento->BuscaDadosTitulo(71001, 71001, 71020));
    EXPECT_EQ(mensagens.size(), 2u);
}

// ---------------------------------------------------------------- instructions

TEST_F(CasamentoRetorno, InstructionOfAnOccurrenceAndWhetherItSettles)
{
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(6, 71001), 50);   // the one that generates no remittance
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(2, 71001), 51);
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(99, 71001), 0);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(6, 71001), 1);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(2, 71001), 0);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(7, 71001), 0);   // it generates a remittance
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(99, 71001), 0);
    EXPECT_EQ(casamento->TipoComplemento(6), QStringLiteral("D"));
    EXPECT_EQ(casamento->TipoComplemento(4), QStringLiteral("N"));
    EXPECT_EQ(casamento->TipoComplemento(9999), QString());

    // No occurrence or no bank: answered without the database.
    Conexao().Close();
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(0, 71001), 0);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(6, 0), 0);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(-6, 71001), 0);
}

// While a file is read (or a return processed) an occurrence's instruction and whether it
// settles are asked once; the next run asks again, so a mapping changed between two runs
// is what the second one reads.
TEST_F(CasamentoRetorno, OccurrenceAnswersLastOneRun)
{
    casamento->LembraOcorrencias(true);
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(6, 71001), 50);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(6, 71001), 1);
    casamento->LembraOcorrencias(false);

    ExecutaComoDono(QStringLiteral("UPDATE kevra_fin.instrucao_banco SET liquida_titulo = 0"
                                   " WHERE codigo_banco = 71001 AND codigo_instrucao_cobranca = 50;"
                                   "UPDATE kevra_fin.instrucao_banco SET codigo_instrucao = '66'"
                                   " WHERE codigo_banco = 71001 AND codigo_instrucao_cobranca = 50"));
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(6, 71001), 6);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(6, 71001), 0);
    casamento->LembraOcorrencias(true);
    EXPECT_EQ(casamento->BuscaInstrucaoBanco(66, 71001), 50);
    EXPECT_EQ(casamento->BuscaInstrucaoBancoLiquida(66, 71001), 0);
    casamento->LembraOcorrencias(false);
}

// ---------------------------------------------------------------- file names

TEST_F(CasamentoRetorno, FileNameCheckedOnlyForAccountsThatAskForIt)
{
    EXPECT_FALSE(casamento->ValidarPadraoNomeArquivo(0));
    EXPECT_FALSE(casamento->ValidarPadraoNomeArquivo(-71001));
    EXPECT_TRUE(casamento->ValidarPadraoNomeArquivo(71001));
    EXPECT_TRUE(casamento->ValidarPadraoNomeArquivo(71999));   // no account: checked
    EXPECT_FALSE(casamento->ValidarPadraoNomeArquivo(71003));  // not set
    EXPECT_FALSE(casamento->ValidarPadraoNomeArquivo(71005));  // 0

    struct Caso {
        QVariant conta;           // the return's account
        const char* arquivo;
        bool aceito;
    };
    const std::vector<Caso> casos = {
        {71003, "/tmp/qualquer", true},
        {QVariant(), "/tmp/qualquer", true},
        {71001, "/retornos/cs0101.ret", true},
        {71001, "/retornos/CS0101.RET", true},
        {71001, "/retornos/CS0101", false},
        {71001, "/retornos/CS0101.", false},
        {71001, "/retornos/XX0101.RET", false},
        {71001, "/CS/XX0101.RET", false},
        {71001, "/retornos/CS0101.REM", false},
        {71001, "/retornos/AC0101.TXT", false},   // another account's prefix
        {71002, "/retornos/ac0101.txt", true},    // the account's own
        {71002, "/retornos/CS0101.RET", true},    // the bank's still
        {71002, "/retornos/AC0101.RET", false},
        {71999, "/retornos/CS0101.RET", true},
        {71999, "/retornos/AC0101.TXT", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.conta.toString(), QString::fromLatin1(c.arquivo)).toStdString());
        contaDaLista(c.conta);
        EXPECT_EQ(casamento->NomeArquivoPadraoBanco(71001, QString::fromLatin1(c.arquivo)), c.aceito);
    }

    // An empty prefix takes any name with the extension.
    Executa(QStringLiteral("UPDATE kevra_fin.banco SET prefixo_retorno = NULL WHERE codigo_banco = 71001"));
    contaDaLista(71001);
    EXPECT_TRUE(casamento->NomeArquivoPadraoBanco(71001, QStringLiteral("/retornos/XX0101.RET")));
    EXPECT_FALSE(casamento->NomeArquivoPadraoBanco(71001, QStringLiteral("/retornos/XX0101")));
    EXPECT_FALSE(casamento->NomeArquivoPadraoBanco(237, QStringLiteral("/retornos/XX0101.RET")));
}

// ---------------------------------------------------------------- reader names

TEST_F(CasamentoRetorno, ReaderNameOfAnAccountNumberOrOfItsBank)
{
    struct Caso {
        double banco, conta;
        const char* nome;
        double seq;
    };
    for (const Caso& c : std::vector<Caso>{
             {71001, 71002, "ex_importa_retorno_cobranca_sicredi", 71002},
             {71001, 71001, "ex_importa_retorno_cobranca_bradesco", 71001},
             {71001, 71008, "ex_importa_retorno_cobranca_bradesco", 71008},   // any company
             {71001, 0, "ex_importa_retorno_cobranca_bradesco", 71001},       // the bank's first account
             {71001, 99999, "", 0},
             {237, 71002, "", 0},
         }) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.banco).arg(c.conta).toStdString());
        double seq = 5;
        EXPECT_EQ(casamento->BuscaRetornoCobrancaConta(c.banco, c.conta, seq), QString::fromLatin1(c.nome));
        EXPECT_EQ(seq, c.seq);
    }
}

} // namespace
