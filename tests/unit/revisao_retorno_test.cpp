// The review rules of the return rows over an in-memory row list: the colours of a row,
// the ticks and the exclusion limited to the rows shown, the occurrence fix's test, the
// start of a log item, and the amount masks the rows grid shows.
#include "retorno/revisao_retorno.h"

#include "core/formato.h"
#include "support/contexto_retorno_memoria.h"

#include <gtest/gtest.h>

namespace {

using namespace kt;
using namespace kt::teste;

// Return rows as the window's list carries them, with its display columns.
class Linhas : public DataSet {
public:
    // The three display columns come before DefineColunasRetorno, which brings the others the
    // tests use, such as LINHA and SELECIONA. Nothing is added after it, and Acrescenta appends
    // straight away.
    Linhas() : DataSet(QStringLiteral("cdsRetorno"))
    {
        AddField(QStringLiteral("PAGO_PIX"), FieldType::Float);
        AddField(QStringLiteral("DATA_BAIXA"), FieldType::DateTime);
        AddField(QStringLiteral("DESC_SITUACAO"), FieldType::String);
        DefineColunasRetorno(*this);
    }

    // Appends and posts one row, which becomes the current one. A column named neither here nor in
    // `valores` stays unset, which is how a case leaves out DATA_BAIXA.
    void Acrescenta(int linha, const QVariantMap& valores = {})
    {
        Append();
        FieldByName(QStringLiteral("LINHA")).SetValue(linha);
        FieldByName(QStringLiteral("SELECIONA")).SetValue(0);
        FieldByName(QStringLiteral("EXCLUIDO")).SetValue(0);
        FieldByName(QStringLiteral("PAGO_PIX")).SetValue(0);
        // After the defaults, so that a case can replace them, as {"EXCLUIDO", 1} does.
        for (auto i = valores.begin(); i != valores.end(); ++i)
            FieldByName(i.key()).SetValue(i.value());
        Post();
    }

    // One column of the rows joined by commas, such as "0,1,0,1". It reads by index and leaves the
    // current row alone; the tests turn the filter off first to see hidden rows too.
    QString Coluna(const char* campo) const
    {
        QStringList r;
        for (int i = 0; i < RecordCount(); ++i)
            r << VariantToStr(ValueAt(i, FieldIndex(QString::fromLatin1(campo))));
        return r.join(u',');
    }
};

// The expected colours. A default QColor() is invalid and equals none of these, not even black, so
// expecting it as the background demands that none be set.
const QColor kPreto(Qt::black), kVermelho(Qt::red), kCinza(0x80, 0x80, 0x80), kVerde(Qt::darkGreen), kBranco(Qt::white);
const QColor kAzul(10, 36, 106);

// The cases fix which rule wins when several apply. Exclusion beats both the Itaú rejection and
// the selection, and PIX beats the settlement's red and the selection, so those rows get no blue
// background even when selected. The selection in turn beats the Itaú red. A count of 2 in
// PAGO_PIX is coloured like 1.
TEST(CoresDasLinhas, ExcludedPixSettledAndItauRejectionsStandOut)
{
    // Any date serves: the cases differ in whether DATA_BAIXA is filled, not in its value.
    const QDateTime baixa(QDate(2026, 12, 1), QTime(0, 0));
    struct Caso {
        const char* nome;
        QVariantMap linha;
        double banco;
        bool processou, selecionada;
        QColor fonte, fundo;
    } casos[] = {
        {"plain", {}, 237, false, false, kPreto, QColor()},
        {"selected", {}, 237, false, true, kBranco, kAzul},
        {"Itaú 16 before processing", {{"CODIGO_OCORRENCIA", 16}}, 341, false, false, kVermelho, QColor()},
        {"Itaú 16 selected", {{"CODIGO_OCORRENCIA", 16}}, 341, false, true, kBranco, kAzul},
        {"Itaú 16 once processed", {{"CODIGO_OCORRENCIA", 16}}, 341, true, false, kPreto, QColor()},
        {"16 of another bank", {{"CODIGO_OCORRENCIA", 16}}, 237, false, false, kPreto, QColor()},
        {"excluded", {{"EXCLUIDO", 1}, {"CODIGO_OCORRENCIA", 16}}, 341, false, false, kCinza, QColor()},
        {"excluded selected", {{"EXCLUIDO", 1}}, 237, false, true, kCinza, QColor()},
        {"paid by PIX", {{"PAGO_PIX", 1}, {"DATA_BAIXA", baixa}}, 237, false, false, kVerde, QColor()},
        {"paid twice by PIX", {{"PAGO_PIX", 2}}, 237, false, true, kVerde, QColor()},
        {"settled, not processed here", {{"DATA_BAIXA", baixa}, {"DESC_SITUACAO", "Rejeitado"}}, 237, false, false, kVermelho,
         QColor()},
        {"settled by this return", {{"DATA_BAIXA", baixa}, {"DESC_SITUACAO", "OK"}}, 237, false, false, kPreto, QColor()},
    };
    for (const Caso& c : casos) {
        // A new list for each case, so that index 0 is the row just appended.
        Linhas linhas;
        linhas.Acrescenta(1, c.linha);
        const retorno::CoresLinha cores = retorno::CoresLinhaRetorno(linhas, 0, c.banco, c.processou, c.selecionada);
        EXPECT_EQ(cores.fonte, c.fonte) << c.nome;
        EXPECT_EQ(cores.fundo, c.fundo) << c.nome;
    }
}

TEST(Marcacao, TicksAndExclusionTouchOnlyTheRowsShown)
{
    Linhas linhas;
    // The ticks start as 1,0,1,0, and the inversion must turn them into 0,1,0,1.
    for (int i = 1; i <= 4; ++i)
        linhas.Acrescenta(i, {{"SELECIONA", i == 1 || i == 3 ? 1 : 0}});
    // Away from both ends, so that a command that walks the rows and does not come back is caught.
    linhas.SetRecNo(2);
    retorno::MarcaLinhas(linhas, retorno::Marcacao::Inverte);
    EXPECT_EQ(linhas.Coluna("SELECIONA"), QStringLiteral("0,1,0,1"));
    EXPECT_EQ(linhas.RecNo(), 2);   // the user's row stays current

    // A filter on the list limits every command to the rows it shows.
    linhas.SetFilter(FieldFilter(linhas, QStringLiteral("LINHA"), FilterOperator::LessEqual, 2));
    // From here only rows 1 and 2 are shown. Row 4 keeps the tick the inversion gave it, which
    // makes it the witness for the commands below.
    linhas.SetFiltered(true);
    retorno::MarcaLinhas(linhas, retorno::Marcacao::Todos);
    // The filter goes off only to read all four rows: 1 and 2 were ticked, 3 and 4 kept 0 and 1.
    linhas.SetFiltered(false);
    EXPECT_EQ(linhas.Coluna("SELECIONA"), QStringLiteral("1,1,0,1"));
    linhas.SetFiltered(true);
    // Two and not three: row 4 is ticked but hidden.
    EXPECT_EQ(retorno::ExcluiMarcadas(linhas), 2);
    retorno::MarcaLinhas(linhas, retorno::Marcacao::Nenhum);
    linhas.SetFiltered(false);
    EXPECT_EQ(linhas.Coluna("EXCLUIDO"), QStringLiteral("1,1,0,0"));
    EXPECT_EQ(linhas.Coluna("SELECIONA"), QStringLiteral("0,0,0,1"));

    // Nothing ticked: nothing excluded.
    retorno::MarcaLinhas(linhas, retorno::Marcacao::Nenhum);
    // The rows excluded earlier keep their mark: a call with nothing ticked does not take an
    // exclusion back.
    EXPECT_EQ(retorno::ExcluiMarcadas(linhas), 0);
    EXPECT_EQ(linhas.Coluna("EXCLUIDO"), QStringLiteral("1,1,0,0"));
}

TEST(Correcoes, OnlyItausUnregisteredTitleRejectionIsFixedAndOnlyUnmatchedRowsTakeATitle)
{
    // The phrase looked for is the first 32 characters, up to SISTEMA. Cut at 32 it still matches,
    // cut at 31 it ends in SISTEM and does not, and what follows the phrase is ignored.
    const QString motivo = QStringLiteral("TÍTULO NÃO REGISTRADO NO SISTEMA, DATA INVÁLIDA");
    // Occurrence 16, bank 341 and the phrase in capitals must all hold; each refused case breaks
    // one of them.
    struct Caso {
        int ocorrencia;
        QString motivo;
        double banco;
        bool corrige;
    } casos[] = {
        {16, motivo, 341, true},
        {16, motivo.left(32), 341, true},
        {16, motivo.left(31), 341, false},
        {16, QStringLiteral("Título não registrado no sistema"), 341, false},
        {16, motivo, 237, false},
        {17, motivo, 341, false},
    };
    for (const Caso& c : casos) {
        Linhas linhas;
        linhas.Acrescenta(1, {{"CODIGO_OCORRENCIA", c.ocorrencia}, {"MOTIVO_REJEICAO", c.motivo}});
        EXPECT_EQ(retorno::ERejeicaoTituloNaoRegistrado(linhas, c.banco), c.corrige) << c.ocorrencia << " " << c.motivo.toStdString();
    }

    Linhas linhas;
    linhas.Acrescenta(1, {{"NUMERO_TITULO", QString()}, {"SEQUENCIAL_TITULO_RECEBER", 5}});
    linhas.Acrescenta(2, {{"NUMERO_TITULO", QStringLiteral("S-2026-0817")}});
    // The last row appended is the current one, so the test has to go back to the row without a
    // title number.
    linhas.First();
    // The empty NUMERO_TITULO decides, not the key: this row already holds key 5 and may still be
    // corrected. A true second argument refuses even this row.
    EXPECT_TRUE(retorno::PodeCorrigirTitulo(linhas, false));
    EXPECT_FALSE(retorno::PodeCorrigirTitulo(linhas, true));
    linhas.Next();
    EXPECT_FALSE(retorno::PodeCorrigirTitulo(linhas, false));

    // The same key again is no change to audit; another key is, and stays unposted.
    linhas.MergeChangeLog();
    linhas.First();
    EXPECT_FALSE(retorno::TrocaTitulo(linhas, 5));
    EXPECT_TRUE(retorno::TrocaTitulo(linhas, 7));
    EXPECT_EQ(linhas.State(), DataSetState::Edit);
    // While the edit is unposted the previous key can still be read, so both keys are at hand for
    // the audit text.
    EXPECT_EQ(linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).OldValue().toDouble(), 5);
    EXPECT_EQ(retorno::ObservacaoTrocaTitulo(QStringLiteral("/srv/ret/CB0101.RET"), 12, 5, 7),
              QStringLiteral("Alterou registro de retorno do arquivo \"/srv/ret/CB0101.RET\": Linha(12), chave Tit. Antiga(5),"
                             " chave Tit. Nova(7)"));
    // A null key leaves its parentheses empty, an empty file name keeps its quotes, and 1234 is
    // written without a thousands separator.
    EXPECT_EQ(retorno::ObservacaoTrocaTitulo(QString(), 3, QVariant(), 1234),
              QStringLiteral("Alterou registro de retorno do arquivo \"\": Linha(3), chave Tit. Antiga(), chave Tit. Nova(1234)"));
}

// The log items of the processing: what a row gives each field.
TEST(ItemDeLog, AmountsFollowTheAccountsSettlementAndTheCompanysDiscountRule)
{
    // Two different days, so that DATA_LIQUIDACAO shows which of them was taken.
    const QDateTime movimento(QDate(2026, 12, 7), QTime(0, 0)), credito(QDate(2026, 12, 8), QTime(0, 0));
    // Every row has a title and an open amount of 100, an increase of 3 and a payment of 96; only
    // the discount varies. `liquidar` travels in the row, while `servico`, `desconto` and
    // `dataBaixa` go in the argument of IniciaItemLog. "A" logs the open 100 with no increase or
    // discount; "P" or nothing logs the 96 with both. "C" in `dataBaixa` takes the credit date,
    // and the service row obeys it although it ignores "A".
    struct Caso {
        const char* nome;
        bool servico;
        const char* liquidar;   // the account's VALOR_LIQUIDAR_RETORNO
        const char* desconto;   // the company's TIPO_DESCONTO_COBRANCA
        const char* dataBaixa;  // the account's RETORNO_DATA_BAIXA_TITULO
        // What the row brings; the fields after it are what the item must hold. With 4 the item
        // keeps 4, or 0 under the company's "P", and with -2 it gets 0.
        double valorDesconto;
        double acrescimo, descontoItem, pago;
        QDateTime liquidacao;
    } casos[] = {
        {"by the paid amount", false, "P", "I", "", 4, 3, 4, 96, movimento},
        {"no settlement rule: the paid amount", false, "", "I", "C", 4, 3, 4, 96, credito},
        {"by the open amount", false, "A", "I", "", 4, 0, 0, 100, movimento},
        {"partial settlement keeps no discount", false, "P", "P", "", 4, 3, 0, 96, movimento},
        {"a negative discount is none", false, "P", "I", "", -2, 3, 0, 96, movimento},
        {"service row ignores the account's rule", true, "A", "I", "C", 4, 3, 4, 96, credito},
    };
    for (const Caso& c : casos) {
        Linhas linhas;
        linhas.Acrescenta(3, {{"SEQUENCIAL_TITULO_RECEBER", 1002}, {"CODIGO_OCORRENCIA", 6}, {"DESCRICAO_OCORRENCIA", "Liquidação"},
                              {"DATA_VENCIMENTO", movimento}, {"VALOR_TITULO", 100}, {"DATA_MOVIMENTO", movimento},
                              {"DATA_CREDITO", credito}, {"VALOR_ACRESCIMO", 3}, {"VALOR_DESCONTO", c.valorDesconto},
                              {"VALOR_PAGO", 96}, {"VALOR_ABERTO", 100}, {"VALOR_LIQUIDAR_RETORNO", c.liquidar}});
        // A hand-made item table with the columns the checks read; the fields must be defined
        // before CreateDataSet opens it.
        DataSet itens;
        for (const char* n : {"ID_LOG_RETORNO_ITEM", "ID_LOG_RETORNO", "SEQUENCIAL_TITULO_RECEBER", "CODIGO_OCORRENCIA", "VALOR_TITULO",
                              "ACRESCIMO", "DESCONTO", "VALOR_PAGO", "LIQUIDADO", "CARTEIRA_BANCO"})
            itens.AddField(QString::fromLatin1(n), FieldType::Float);
        for (const char* n : {"DESCRICAO_OCORRENCIA", "MOTIVO"})
            itens.AddField(QString::fromLatin1(n), FieldType::String);
        for (const char* n : {"DATA_VENCIMENTO", "DATA_LIQUIDACAO"})
            itens.AddField(QString::fromLatin1(n), FieldType::DateTime);
        itens.CreateDataSet();
        // 77 becomes the item's key and 9 the key of the log it belongs to.
        retorno::IniciaItemLog(itens, linhas,
                               {77, 9, c.servico, QString::fromLatin1(c.desconto), QString::fromLatin1(c.dataBaixa)});
        // The item is left open and unposted, so the caller can go on filling it; the values below
        // are read from that pending record.
        ASSERT_EQ(itens.State(), DataSetState::Insert) << c.nome;
        const auto f = [&](const char* n) { return itens.FieldByName(QString::fromLatin1(n)).Value(); };
        EXPECT_EQ(f("ID_LOG_RETORNO_ITEM").toDouble(), 77) << c.nome;
        EXPECT_EQ(f("ID_LOG_RETORNO").toDouble(), 9) << c.nome;
        EXPECT_EQ(f("SEQUENCIAL_TITULO_RECEBER").toDouble(), 1002) << c.nome;
        EXPECT_EQ(f("CODIGO_OCORRENCIA").toDouble(), 6) << c.nome;
        EXPECT_EQ(f("DESCRICAO_OCORRENCIA").toString(), QStringLiteral("Liquidação")) << c.nome;
        EXPECT_EQ(f("DATA_VENCIMENTO").toDateTime(), movimento) << c.nome;
        EXPECT_EQ(f("VALOR_TITULO").toDouble(), 100) << c.nome;
        EXPECT_EQ(f("DATA_LIQUIDACAO").toDateTime(), c.liquidacao) << c.nome;
        EXPECT_EQ(f("ACRESCIMO").toDouble(), c.acrescimo) << c.nome;
        EXPECT_EQ(f("DESCONTO").toDouble(), c.descontoItem) << c.nome;
        EXPECT_EQ(f("VALOR_PAGO").toDouble(), c.pago) << c.nome;
        // IniciaItemLog must leave these null, since their values depend on the outcome of the
        // processing.
        for (const char* processamento : {"MOTIVO", "LIQUIDADO", "CARTEIRA_BANCO"})
            EXPECT_TRUE(itens.FieldByName(QString::fromLatin1(processamento)).IsNull()) << c.nome << " " << processamento;
    }
}

// A mask has up to three sections, for positive, negative and zero values. A negative section
// formats the absolute value and brings its own sign, as in "(7,00)"; without one, or with an
// empty one, the first section is used with a minus before everything, as in "-R$ 7,00".
TEST(MascarasDeValor, SectionsAndTextAroundTheDigits)
{
    // The comma before the zero asks for thousands separators, which the plain "0" mask does
    // without. The value is rounded before the section is chosen: -0.001 becomes zero at two
    // decimals and shows no minus.
    const QString reais = QStringLiteral("R$ ,0.00;R$ - ,0.00");
    struct Caso {
        QString mascara;
        double valor;
        const char* texto;
    } casos[] = {
        {reais, 1234.5, "R$ 1.234,50"},
        {reais, -1234.5, "R$ - 1.234,50"},
        {reais, 0, "R$ 0,00"},
        {reais, -0.001, "R$ 0,00"},
        {reais, 0.5, "R$ 0,50"},
        {QStringLiteral("R$ ,0.00"), -7, "-R$ 7,00"},
        {QStringLiteral("0.00;(0.00);zero"), -7, "(7,00)"},
        {QStringLiteral("0.00;(0.00);zero"), 0, "zero"},
        {QStringLiteral("0.00;;zero"), -7, "-7,00"},
        {QStringLiteral("0"), 123456789012.0, "123456789012"},
        {QStringLiteral("###,###,##0.00"), -1234567.891, "-1.234.567,89"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(FormatFloat(c.mascara, c.valor), QString::fromUtf8(c.texto)) << c.mascara.toStdString() << " " << c.valor;
}

} // namespace
