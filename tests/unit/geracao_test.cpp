// The parts of the generation that need no database: text replacement and paths, the
// choice of the row query, the layout dispatch through the real writer exports, the
// CobreBemX stand-in and what it is handed, the key of the seal, and the text editor.
#include "core/configuracao.h"
#include "core/editor_texto.h"
#include "core/erros.h"
#include "core/layouts_exportados.h"
#include "core/rotinas.h"
#include "linhas_bradesco.h"
#include "contas_cobranca/cobrebemx.h"
#include "remessa/cobrebemx_remessa.h"
#include "remessa/geracao.h"
#include "remessa/homologacao.h"
#include "support/contexto_memoria.h"
#include "support/editor_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace kt;
using namespace kt::teste;

namespace {

// Matches are taken from the left, as "aaa" with "aa" -> "b" giving "ba" and not "ab" shows. An
// empty search text returns the input as it is; it would otherwise match at every position.
TEST(Geracao, SubstituiOcorrencias)
{
    struct Caso {
        const char *texto, *procura, *troca;
        bool ignora;
        const char* esperado;
    };
    for (const Caso& c : std::vector<Caso>{
             {"aXbXc", "X", "YY", false, "aYYbYYc"},
             {"<dia>/<DIA>/<Dia>", "<DIA>", "05", true, "05/05/05"},
             {"<dia>/<DIA>", "<DIA>", "05", false, "<dia>/05"},
             {"aa", "a", "aa", false, "aaaa"},             // a replacement is never rescanned
             {"aaa", "aa", "b", false, "ba"},               // scanning goes on after a match
             {"Ação<mes>São", "<MES>", "03", true, "Ação03São"},
             {"sem marca", "", "x", true, "sem marca"},
             {"", "<DIA>", "05", true, ""},
         })
        EXPECT_EQ(SubstituiOcorrencias(QString::fromUtf8(c.texto), QString::fromUtf8(c.procura), QString::fromUtf8(c.troca),
                                       c.ignora),
                  QString::fromUtf8(c.esperado))
            << c.texto;
}

// A name joined to the account's directory names a file inside it, or nothing.
TEST(Geracao, PathsStayInTheirDirectory)
{
    // A real directory is needed, because the path is built only when the directory exists: the
    // same name under "nao_existe" gives nothing.
    QTemporaryDir dir;
    const QString d = dir.path();
    struct Caso {
        QString diretorio;
        const char* nome;
        QString esperado;
    };
    // A final slash on the directory is not doubled. Only a name that is "." or ".." as a whole is
    // refused for its dots, so " CB..REM " passes with its blanks kept. A backslash is refused
    // like a slash, although Linux allows it in a name. QString() compares equal to any empty
    // string, so a null and an empty result both satisfy the refusals.
    for (const Caso& c : std::vector<Caso>{
             {d, "CB0503.REM", d + QStringLiteral("/CB0503.REM")},
             {d + u'/', "CB0503.REM", d + QStringLiteral("/CB0503.REM")},
             {d + QStringLiteral("/nao_existe"), "CB0503.REM", QString()},
             {QString(), "CB0503.REM", QString()},
             {d, "../CB0503.REM", QString()},
             {d, "..", QString()},
             {d, ".", QString()},
             {d, "sub/CB.REM", QString()},
             {d, "..\\CB.REM", QString()},
             {d, "", QString()},
             {d, " CB..REM ", d + QStringLiteral("/ CB..REM ")},
         })
        EXPECT_EQ(MontaCaminhoArquivo(c.diretorio, QString::fromUtf8(c.nome)), c.esperado) << c.nome;
    // Control characters of every kind, C0, DEL and C1 (U+0085 starts a line for some readers).
    for (const char16_t c : {u'\t', u'\x01', u'\x7f', u'\x80', u'\x85', u'\x9f'})
        EXPECT_FALSE(NomeArquivoSimples(QStringLiteral("CB") + QChar(c) + QStringLiteral("REM"))) << int(c);
    // U+00A0 comes right after the last C1 control, U+009F, and marks the other side of the limit:
    // it and accented letters are accepted.
    EXPECT_TRUE(NomeArquivoSimples(QStringLiteral("CB\u00a0AÇÃO.REM")));
    // The cut falls after the last separator of either kind, so a Windows path loses its directory
    // on Linux too, and a path mixing both, like /srv/a\b/CB.REM, still ends in CB.REM.
    EXPECT_EQ(NomeSemDiretorio(QStringLiteral("C:\\REM\\CB1412001.REM")), QStringLiteral("CB1412001.REM"));
    EXPECT_EQ(NomeSemDiretorio(QStringLiteral("/srv/a\\b/CB.REM")), QStringLiteral("CB.REM"));
    EXPECT_EQ(NomeSemDiretorio(QStringLiteral("CB.REM")), QStringLiteral("CB.REM"));
}

TEST(Geracao, RowQueryOfTheBank)
{
    // The format matters for Itaú (341), which leaves the main rows only under CNAB 240, and there
    // the writer's name can bring it back to them. Real (356) has its own query in both formats,
    // while Bradesco (237) keeps the main rows even under CNAB 240.
    EXPECT_EQ(ConsultaRemessaDoBanco(341, FormatoRemessa::Cnab240Febraban), TConsultaRemessa::ArquivoItau);
    EXPECT_EQ(ConsultaRemessaDoBanco(341, FormatoRemessa::Cnab240Febraban, QStringLiteral("ex_gera_remessa_cobranca_itau")),
              TConsultaRemessa::ArquivoItau);
    // The generic CNAB 240 writer reads the main rows for Itaú too.
    EXPECT_EQ(ConsultaRemessaDoBanco(341, FormatoRemessa::Cnab240Febraban, QStringLiteral("ex_gera_remessa_cobranca_cnab240")),
              TConsultaRemessa::RemessaCNAB400);
    EXPECT_EQ(ConsultaRemessaDoBanco(341, FormatoRemessa::Cnab400), TConsultaRemessa::RemessaCNAB400);
    EXPECT_EQ(ConsultaRemessaDoBanco(356, FormatoRemessa::Cnab400), TConsultaRemessa::ArquivoReal);
    EXPECT_EQ(ConsultaRemessaDoBanco(356, FormatoRemessa::Cnab240Febraban), TConsultaRemessa::ArquivoReal);
    EXPECT_EQ(ConsultaRemessaDoBanco(237, FormatoRemessa::Cnab240Febraban), TConsultaRemessa::RemessaCNAB400);
}

// One run of ExecutaLayoutRemessa: the first four fields set up the context and the lookup, the
// others are what must come out of it.
struct Despacho {
    const char* nome;
    const char* layout;   // REMESSA_COBRANCA_ELETRONICA; nullptr: Q_Banco has no row
    // Becomes the context's itemLayout. With 1 the Bradesco writer produces its file; with 0 it
    // refuses, naming "CNAB240" in its message.
    int item;
    bool instalada;       // the lookup of the exports is installed
    // Stays false when the writer aborts, since the exception leaves before the return value is
    // assigned; aborta is what tells a refusal from a plain failure.
    bool resultado;
    bool aborta;
    bool arquivo;
    QStringList mensagens;
};

// The writer named on Q_Banco is called through the exports, with a variable holding the form.
TEST(Geracao, ExecutaLayoutRemessa)
{
    const QString concluido = QStringLiteral("Processo de Geração do Arquivo concluído!");
    const QString naoGerou = QStringLiteral("Não foi possível gerar o arquivo de remessa!");
    // A name that finds no writer, for whatever reason, ends in the same false result and the same
    // single message. A writer that refuses is different: its own message is the only one, with no
    // general failure message added, and EAbort reaches the caller.
    const std::vector<Despacho> casos = {
        {"writer of the exports", "ex_gera_remessa_cobranca_bradesco", 1, true, true, false, true, {concluido}},
        {"name that is no export", "ex_gera_remessa_cobranca_nenhum", 1, true, false, false, false, {naoGerou}},
        {"export that is not a writer", "DBSyncXE", 1, true, false, false, false, {naoGerou}},
        {"case matters", "EX_GERA_REMESSA_COBRANCA_BRADESCO", 1, true, false, false, false, {naoGerou}},
        {"empty name", "", 1, true, false, false, false, {naoGerou}},
        {"no bank row", nullptr, 1, true, false, false, false, {naoGerou}},
        {"no lookup", "ex_gera_remessa_cobranca_bradesco", 1, false, false, false, false, {naoGerou}},
        {"writer refuses", "ex_gera_remessa_cobranca_bradesco", 0, true, false, true, false,
         {QStringLiteral("Layout \"CNAB240\" não disponível para o Banco Bradesco.")}},
    };
    for (const Despacho& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        // A context for each case, so that the rows and messages of one are not counted in the
        // next.
        ContextoMemoria ctx;
        ctx.DefineNomeArquivo(dir.filePath(QStringLiteral("CB.REM")));
        ctx.itemLayout = c.item;
        LinhasBradesco(ctx, 1);
        // The column is defined even when no row follows, so the "no bank row" case meets an empty
        // dataset and not a missing column.
        DefineColunas(ctx.banco, {{QStringLiteral("REMESSA_COBRANCA_ELETRONICA")}});
        if (c.layout)
            AdicionaLinha(ctx.banco, {{"REMESSA_COBRANCA_ELETRONICA", QString::fromLatin1(c.layout)}});
        // Installing nullptr takes the lookup away and returns the one that was there. It has to
        // be put back after the call, because the next case expects to find the Bradesco writer
        // again.
        const BuscaLayoutRemessaFn anterior = c.instalada ? nullptr : InstalaBuscaLayoutRemessa(nullptr);
        bool resultado = false, abortou = false;
        try {
            resultado = ExecutaLayoutRemessa(&ctx);
        } catch (const EAbort&) {
            abortou = true;
        }
        if (!c.instalada)
            InstalaBuscaLayoutRemessa(anterior);
        EXPECT_EQ(resultado, c.resultado);
        EXPECT_EQ(abortou, c.aborta);
        // Checked in the failing cases too: neither an unknown name nor a refusing writer may
        // leave a file at the chosen path.
        EXPECT_EQ(QFile::exists(ctx.nome_arquivo()), c.arquivo);
        QStringList mensagens;
        for (const auto& m : ctx.mensagens)
            mensagens << m.first;
        // The whole list is compared, so an extra message fails the case as much as a missing one.
        EXPECT_EQ(mensagens, c.mensagens);
    }
}

// ---------------------------------------------------------------- CobreBemX

// The stand-in's file as name -> value per section ("ContaCorrente", "Documento 1"...).
std::map<QString, std::map<QString, QString>> LeArquivoCobreBemX(const QString& caminho)
{
    // A file that cannot be opened gives an empty map, which the callers notice by the number of
    // sections or by an empty value.
    std::map<QString, std::map<QString, QString>> r;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return r;
    QString secao;
    for (const QString& linha : QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        if (linha.startsWith(u'[')) {
            // Takes off both brackets: "[Documento 1]" has 13 characters, and the 11 from position
            // 1 are "Documento 1".
            secao = linha.mid(1, linha.size() - 2);
            // Indexing alone creates the section, so one with no names under it still counts in
            // the map's size.
            r[secao];
        } else {
            // Splits at the first equals sign only, so a value may contain others. A name repeated
            // in a section keeps its last value.
            const qsizetype igual = linha.indexOf(u'=');
            r[secao][linha.left(igual)] = linha.mid(igual + 1);
        }
    }
    return r;
}

void LinhaCobreBemX(ContextoMemoria& ctx, const char* banco, const char* tipoCliente, int imprimeBoleto, int avalista)
{
    // Both rows share these values except for the bank, the client's type and the two flags, so a
    // difference between two documents of one file comes from those four. Some values carry blanks
    // at the ends, which the expectations below show trimmed. Amounts and dates are text already
    // in Brazilian form and are expected to arrive unchanged.
    AdicionaLinha(ctx.linhas, {{"CODIGO_AGENCIA_PBX", " 1234"},
                               {"DIGITO_AGENCIAA_PBX", "5 "},
                               {"CONTA_CORRENTEA_PBX", "0054321"},
                               {"DIGITO_CONTA_CORRENTEA_PBX", "7"},
                               {"CODIGO_CEDENTE_FORMATADO", " 0000123456 "},
                               {"DATA_REMESSA_CBX", "05/03/2025"},
                               {"NUMERO_REMESSA", "42"},
                               {"NOSSO_NUMERO", "123456789"},
                               {"CARTEIRA_IMPRESSAO", "14"},
                               {"CODIGO_INSTRUCAO_COBRANCA", "01"},
                               {"NUMERO_TITULO", "NF-10/1"},
                               {"SEU_NUMERO", "0000009803000000000098106"},
                               {"CHAVE", "00000098106"},
                               {"CODIGO_BANCO", QString::fromLatin1(banco)},
                               {"ESPECIE_BOLETO", "DM"},
                               {"IMPRIME_BOLETO", QString::number(imprimeBoleto)},
                               {"TIPO_INSCRICAO_CLIENTE", QString::fromLatin1(tipoCliente)},
                               {"CPF_CNPJ_CLIENTE", "11122233396"},
                               {"RAZAO_SOCIAL_CLIENTE", "José Geração"},
                               {"ENDERECO_CLIENTE", "Rua Pessoa 20"},
                               {"BAIRRO_CLIENTE", "Vila"},
                               {"CIDADE_CLIENTE", "Campinas"},
                               {"UF_CLIENTE", "SP"},
                               {"CEP_CLIENTE", "13015904"},
                               {"DATA_EMISSAO_CBX", "01/03/2025"},
                               {"DATA_VENCIMENTO_CBX", "01/04/2025"},
                               {"DATA_PROCESSAMENTO", "05/03/2025"},
                               {"VALOR", "1234,56"},
                               {"VALOR_MORA_DIARIA", "0,41"},
                               {"PORCENTAGEM_MORA_DIARIA", "0,0333"},
                               {"VALOR_MULTA", "24,69"},
                               {"PORCENTAGEM_MULTA", "2"},
                               {"VALOR_DESCONTO", "0"},
                               {"PORCENTAGEM_DESCONTO", "0"},
                               {"VALOR_ABATIMENTO", "0"},
                               {"DIAS_PROTESTO", "5"},
                               {"VARIACAO_CARTEIRA", "019"},
                               {"IMPRIME_SACADOR_AVALISTA", QString::number(avalista)},
                               {"SACADOR_AVALISTA", "Fomento Ação Ltda"}});
}

// What the module hands the component, as the stand-in writes it to the chosen file.
TEST(CobreBemX, HandsTheRowsAndTheChosenFileToTheComponent)
{
    QTemporaryDir dir;
    ContextoMemoria ctx;
    ctx.DefineNomeArquivo(dir.filePath(QStringLiteral("CBX0503.REM")));
    DefineColunas(ctx.banco, {{QStringLiteral("LAYOUT_ARQUIVO_REMESSA")}});
    AdicionaLinha(ctx.banco, {{"LAYOUT_ARQUIVO_REMESSA", "CNAB400"}});
    LinhaCobreBemX(ctx, "104", "01", 1, 1);   // Caixa, a person, the company prints, a guarantor
    LinhaCobreBemX(ctx, "237", "02", 0, 0);   // a title of another bank, an entity, the bank prints

    // The last argument is the bank of the remittance, separate from each row's CODIGO_BANCO. The
    // second row is of bank 237 but goes out in a remittance of 104, which lets the checks below
    // tell which of the two decides a field.
    ASSERT_TRUE(GeraRemessaCobreBemX(ctx, ctx.linhas, 104));
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_EQ(ctx.mensagens[0].first, QStringLiteral("Processo de Geração do Arquivo concluído!"));
    EXPECT_EQ(ctx.mensagens[0].second, informacao);

    auto f = LeArquivoCobreBemX(ctx.nome_arquivo());
    // The account, the file and one section for each of the two rows. The size must be checked
    // before the sections are read by name, since operator[] adds a section that is not there.
    ASSERT_EQ(f.size(), 4u);
    // Branch and digit are trimmed and then joined: " 1234" and "5 " give "12345". The account is
    // joined to its digit in the same way, "0054321" and "7", with its leading zeros kept.
    EXPECT_EQ(f["ContaCorrente"]["CodigoAgencia"], QStringLiteral("12345"));
    EXPECT_EQ(f["ContaCorrente"]["NumeroContaCorrente"], QStringLiteral("00543217"));
    EXPECT_EQ(f["ContaCorrente"]["CodigoCedente"], QStringLiteral("0000123456"));
    // The chosen path is handed over in two parts, the directory without a final slash and the
    // bare file name.
    EXPECT_EQ(f["ArquivoRemessa"]["Diretorio"], dir.path());
    EXPECT_EQ(f["ArquivoRemessa"]["Arquivo"], QStringLiteral("CBX0503.REM"));
    EXPECT_EQ(f["ArquivoRemessa"]["Layout"], QStringLiteral("CNAB400"));
    EXPECT_EQ(f["ArquivoRemessa"]["DataGravacao"], QStringLiteral("05/03/2025"));
    EXPECT_EQ(f["ArquivoRemessa"]["Sequencia"], QStringLiteral("42"));

    auto& caixa = f["Documento 1"];
    EXPECT_EQ(caixa["MeusDados.FormaCadastramento"], QStringLiteral("1"));
    EXPECT_EQ(caixa["NossoNumero"], QStringLiteral("12345678"));       // without its check digit
    // Both numbers are the row's CHAVE here, while the second document has NUMERO_TITULO and
    // SEU_NUMERO in their place. The remittance's bank is the same for both, so the choice follows
    // from the row.
    EXPECT_EQ(caixa["NumeroDocumento"], QStringLiteral("00000098106"));
    EXPECT_EQ(caixa["NumeroControle"], QStringLiteral("00000098106"));
    // The client's type picks the field, not the length of the number: the same 11 digits go to
    // CPFSacado for "01" and to CNPJSacado for "02".
    EXPECT_EQ(caixa["CPFSacado"], QStringLiteral("11122233396"));
    // A name the file does not have reads as an empty string through operator[], so this holds
    // whether CNPJSacado is written empty or left out.
    EXPECT_EQ(caixa["CNPJSacado"], QString());
    // The sense is inverted: IMPRIME_BOLETO 1 means that the company prints, so the bank does not,
    // and 0 gives "True" in the second document.
    EXPECT_EQ(caixa["BancoEmiteBoleto"], QStringLiteral("False"));
    // The guarantor goes out in capitals without accents.
    EXPECT_EQ(caixa["SacadorAvalista"], QStringLiteral("FOMENTO ACAO LTDA"));
    EXPECT_EQ(caixa["ValorDocumento"], QStringLiteral("1234,56"));
    EXPECT_EQ(caixa["PercentualJurosDiaAtraso"], QStringLiteral("0,0333"));
    EXPECT_EQ(caixa["DiasProtesto"], QStringLiteral("5"));
    // Carries VARIACAO_CARTEIRA, the only column of the row that holds "019"; the value beside it
    // is the same 5 as DiasProtesto.
    EXPECT_EQ(caixa["InstrucaoCobranca3"], QStringLiteral("019"));
    EXPECT_EQ(caixa["ValorInstrucaoCobranca3"], QStringLiteral("5"));
    EXPECT_EQ(caixa["AcaoCobrancaRemessa"], QStringLiteral("01"));
    EXPECT_EQ(caixa["DataVencimento"], QStringLiteral("01/04/2025"));
    EXPECT_EQ(caixa["PadroesBoleto.Demonstrativo"], QString());
    EXPECT_EQ(caixa["ControleProcessamentoDocumento.GravaRemessa"], QStringLiteral("0"));

    auto& outro = f["Documento 2"];
    EXPECT_EQ(outro["NossoNumero"], QStringLiteral("12345678"));      // the remittance's bank decides
    EXPECT_EQ(outro["NumeroDocumento"], QStringLiteral("NF-10/1"));
    EXPECT_EQ(outro["NumeroControle"], QStringLiteral("0000009803000000000098106"));
    EXPECT_EQ(outro["CNPJSacado"], QStringLiteral("11122233396"));
    EXPECT_EQ(outro["CPFSacado"], QString());
    EXPECT_EQ(outro["BancoEmiteBoleto"], QStringLiteral("True"));
    // The row does hold a guarantor's name; IMPRIME_SACADOR_AVALISTA at 0 keeps it out.
    EXPECT_EQ(outro["SacadorAvalista"], QString());

    // Another bank keeps the whole number.
    ContextoMemoria outroBanco;
    outroBanco.DefineNomeArquivo(dir.filePath(QStringLiteral("CBX2.REM")));
    DefineColunas(outroBanco.banco, {{QStringLiteral("LAYOUT_ARQUIVO_REMESSA")}});
    AdicionaLinha(outroBanco.banco, {{"LAYOUT_ARQUIVO_REMESSA", "CNAB400"}});
    LinhaCobreBemX(outroBanco, "237", "02", 0, 0);
    // The same number as before, 123456789, now in a remittance of 237: all nine digits go out,
    // where the remittance of 104 dropped the last.
    ASSERT_TRUE(GeraRemessaCobreBemX(outroBanco, outroBanco.linhas, 237));
    EXPECT_EQ(LeArquivoCobreBemX(outroBanco.nome_arquivo())["Documento 1"]["NossoNumero"], QStringLiteral("123456789"));
}

// A component that is not available, a row query without the columns it needs, or a write
// that fails: one message, no file.
TEST(CobreBemX, EveryFailureEndsInOneMessage)
{
    struct Caso {
        // Each case sets one flag only, so the message it ends in can have no other cause.
        const char* nome;
        bool semComponente;
        bool semColunas;
        bool semPasta;
    };
    for (const Caso& c : std::vector<Caso>{{"component missing", true, false, false},
                                           {"row query without the columns", false, true, false},
                                           {"directory missing", false, false, true}}) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        ContextoMemoria ctx;
        // Nothing creates "nao_existe", so the write to a path inside it has to fail.
        ctx.DefineNomeArquivo(dir.filePath(c.semPasta ? QStringLiteral("nao_existe/CBX.REM") : QStringLiteral("CBX.REM")));
        DefineColunas(ctx.banco, {{QStringLiteral("LAYOUT_ARQUIVO_REMESSA")}});
        AdicionaLinha(ctx.banco, {{"LAYOUT_ARQUIVO_REMESSA", "CNAB400"}});
        LinhaCobreBemX(ctx, "237", "02", 0, 0);
        // Rows with a single column, prepared in every case but handed over only when semColunas
        // asks for a query without the columns the documents need.
        DefineColunas(ctx.arquivoItau, {{QStringLiteral("CODIGO_AGENCIA_PBX")}});
        AdicionaLinha(ctx.arquivoItau, {{"CODIGO_AGENCIA_PBX", "1234"}});
        CobreBemX::Fabrica anterior;
        // The factory put in throws as soon as an account is asked for. GeraRemessaCobreBemX must
        // turn that error into its false result by itself, since nothing here catches it.
        if (c.semComponente)
            anterior = CobreBemX::InstalaFabrica(
                []() -> std::unique_ptr<CobreBemX::ContaCorrente> { throw Erro(QStringLiteral("Classe não registrada")); });
        const bool r = GeraRemessaCobreBemX(ctx, c.semColunas ? ctx.arquivoItau : ctx.linhas, 237);
        // The earlier factory goes back before the checks: a failed ASSERT leaves the test at
        // once, and the throwing factory would then stay for the tests that follow.
        if (c.semComponente)
            CobreBemX::InstalaFabrica(anterior);
        EXPECT_FALSE(r);
        ASSERT_EQ(ctx.mensagens.size(), 1u);
        EXPECT_EQ(ctx.mensagens[0].first, QStringLiteral("Não foi possível gerar o arquivo de remessa!"));
        EXPECT_EQ(ctx.mensagens[0].second, erro);
        // Hidden files are listed as well, so a temporary file left behind under a dotted name
        // would also fail the case.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// The key of the seal needs every column: a missing one shows its error and ends the check.
TEST(Homologacao, KeyWithAMissingColumnAborts)
{
    // The script of message boxes is shared between tests, so it is emptied first; otherwise the
    // count of one below could include boxes shown earlier.
    Roteiro().limpa();
    ContextoMemoria ctx;
    LinhasBradesco(ctx, 1);
    // The bank's row gets its layout column but not REMESSA_COBRANCA_ELETRONICA, the column the
    // message has to name.
    DefineColunas(ctx.banco, {{QStringLiteral("LAYOUT_ARQUIVO_REMESSA")}});
    AdicionaLinha(ctx.banco, {{"LAYOUT_ARQUIVO_REMESSA", "CNAB400"}});
    EXPECT_THROW(MontaChaveHomologacao(ctx.linhas, ctx.banco), EAbort);
    // The box must be shown before EAbort is thrown, as the exception itself is only checked for
    // its type. The count is asserted first because the next lines read element 0.
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].titulo, QStringLiteral(".:: Erro ::."));
    EXPECT_TRUE(Roteiro().mostradas[0].texto.contains(QStringLiteral("REMESSA_COBRANCA_ELETRONICA")));
    // Fixes the number of labels in the key, so one added or dropped shows up here.
    EXPECT_EQ(RotulosChaveHomologacao().size(), 77);
}

// ---------------------------------------------------------------- the editor

struct Ambiente {
    // Kept as a member because the destructor needs the same variable name that the constructor
    // set. The object holds the editor setting in the process's environment for as long as it
    // lives, so two of them must not overlap; the tests use separate blocks for that.
    QByteArray nome;
    explicit Ambiente(const char* valor) : nome(Configuracao::variavelAmbiente(QString::fromLatin1(chave::Editor)).toLatin1())
    {
        qputenv(nome.constData(), valor);
    }
    ~Ambiente() { qunsetenv(nome.constData()); }
};

TEST(Editor, CommandOfTheSetting)
{
    {
        // The quotes hold a program path with a blank together and are then taken off. The file
        // name is added last as an argument of its own, so its blank needs no quoting.
        Ambiente a("\"/opt/Meu Editor/ed\" --novo");
        EXPECT_EQ(ComandoEditor(QStringLiteral("/tmp/a b.REM")),
                  (QStringList{QStringLiteral("/opt/Meu Editor/ed"), QStringLiteral("--novo"), QStringLiteral("/tmp/a b.REM")}));
    }
    {
        // An empty setting counts as none, and the desktop's xdg-open takes the file.
        Ambiente a("");
        EXPECT_EQ(ComandoEditor(QStringLiteral("x.REM")), (QStringList{QStringLiteral("xdg-open"), QStringLiteral("x.REM")}));
    }
}

// The file name is one argument of the program, never a command line.
TEST(Editor, StartsTheProgramWithoutAShell)
{
    QTemporaryDir dir;
    // Through a shell, "touch" with this name would end at the semicolon and run a second command,
    // creating "injetado" and not the file with the full name.
    const QString nome = dir.filePath(QStringLiteral("x; touch injetado"));
    Ambiente a("touch");
    EditorTexto doModulo;   // the module's own, whatever a test installed
    ASSERT_TRUE(doModulo.abre(nome));
    QElapsedTimer t;
    t.start();
    // The program runs on its own after abre returns, so its file may take a moment to appear: it
    // is looked for every 10 ms, for at most 5 seconds.
    while (!QFile::exists(nome) && t.elapsed() < 5000)
        QThread::msleep(10);
    EXPECT_TRUE(QFile::exists(nome));
    // Looked for in the temporary directory and in the working directory, where a relative name
    // given to a second command would land.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(QStringLiteral("injetado"))));
    EXPECT_FALSE(QFile::exists(QStringLiteral("injetado")));
}

TEST(Editor, AbreArquivoRemessa)
{
    QTemporaryDir dir;
    const QString existente = dir.filePath(QStringLiteral("CB0503.REM"));
    QFile f(existente);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The scripted editor stands in for the real one: it records in abertos what it is asked to
    // open and answers with inicia whether it started.
    EditorRoteiro* editor = &RoteiroEditor();
    struct Caso {
        QString nome;
        bool inicia;
        QStringList abertos;
        QStringList mensagens;
    };
    // A file that is gone and an empty name are refused before the editor is asked, so abertos
    // stays empty. When the editor does not start, the file is in abertos all the same, and the
    // message points to the setting to check.
    const std::vector<Caso> casos = {
        {existente, true, {existente}, {}},
        {dir.filePath(QStringLiteral("sumiu.REM")), true, {}, {dir.filePath(QStringLiteral("sumiu.REM")) + QStringLiteral(" não localizado.")}},
        {QString(), true, {}, {QStringLiteral("Arquivo Inexistente ou não localizado.")}},
        {existente, false, {existente},
         {QStringLiteral("Não foi possível abrir o arquivo %1 no editor de texto. Verifique a configuração \"editor/comando\" "
                         "do módulo.")
              .arg(existente)}},
    };
    for (const Caso& c : casos) {
        // The editor and the message script outlive each case, so both are reset before the call.
        editor->abertos.clear();
        editor->inicia = c.inicia;
        Roteiro().limpa();
        AbreArquivoRemessa(c.nome);
        EXPECT_EQ(editor->abertos, c.abertos);
        EXPECT_EQ(Roteiro().textos(), c.mensagens);
    }
    // Leaves the shared editor script as later tests expect to find it, without the last case's
    // inicia = false.
    editor->limpa();
}

} // namespace
