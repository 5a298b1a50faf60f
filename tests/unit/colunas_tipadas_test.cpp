// The dataset's rows in typed columns: every column type keeps what was written (the value,
// its type, null or not) through the forms a column changes to, a row's edit, its change log
// and its removal; sorting and filtering see the values the grid shows.
#include "core/colunas_tipadas.h"
#include "core/data_hora.h"
#include "core/dataset.h"
#include "core/formato.h"
#include "support/qt_gtest.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <cstring>
#include <limits>

using namespace kt;

namespace {

// The same value, to the bit for doubles (NaN included) and to the type.
bool mesmoValor(const QVariant& a, const QVariant& b)
{
    if (a.isValid() != b.isValid() || a.typeId() != b.typeId() || a.isNull() != b.isNull())
        return false;
    if (!a.isValid())
        return true;
    if (a.typeId() == QMetaType::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        return std::memcmp(&x, &y, sizeof x) == 0;
    }
    if (a.typeId() == QMetaType::QString)
        return a.toString() == b.toString() && a.toString().isNull() == b.toString().isNull();
    if (a.typeId() == QMetaType::QDateTime)
        return a.toDateTime() == b.toDateTime() && a.toDateTime().timeSpec() == b.toDateTime().timeSpec();
    return a == b;
}

std::string descreve(const QVariant& v)
{
    return std::string(v.typeName() ? v.typeName() : "null") + " " + v.toString().left(40).toStdString();
}

QDateTime local(int a, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return DataHoraLocal(QDate(a, m, d), QTime(h, min, s, ms));
}

// Values written to one column, one row each, in this order: each step may change the
// column's form (wider integers, cents, doubles, times of day), and every row keeps its own.
struct Coluna {
    const char* nome;
    FieldType tipo;
    std::vector<QVariant> valores;
};

const std::vector<Coluna>& colunas()
{
    static const QString longo(70000, u'x');
    static const std::vector<Coluna> c = {
        {"logico", FieldType::Boolean, {QVariant(true), QVariant(false), QVariant(), QVariant(true)}},
        {"int8", FieldType::Int8, {QVariant::fromValue<qint8>(-128), QVariant::fromValue<qint8>(127), QVariant(), QVariant::fromValue<qint8>(0)}},
        {"int16", FieldType::Int16, {QVariant::fromValue<qint16>(1), QVariant::fromValue<qint16>(-32768), QVariant::fromValue<qint16>(32767)}},
        {"int32", FieldType::Int32,
         {QVariant(5), QVariant(300), QVariant(70000), QVariant(std::numeric_limits<int>::min()), QVariant()}},
        {"int64", FieldType::Int64,
         {QVariant::fromValue<qint64>(1), QVariant::fromValue<qint64>(-5000000000LL), QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max()),
          QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min())}},
        {"bcd", FieldType::Bcd, {QVariant::fromValue<qint64>(42), QVariant(), QVariant::fromValue<qint64>(1234567890123LL)}},
        // Integers, then cents, then a double that is neither, then huge and odd ones.
        {"real", FieldType::Float,
         {QVariant(0.0), QVariant(7.0), QVariant(-120.0), QVariant(12.34), QVariant(0.05), QVariant(99999999999.99), QVariant(),
          QVariant(0.1 + 0.2), QVariant(1e300), QVariant(-0.0), QVariant(std::numeric_limits<double>::quiet_NaN()),
          QVariant(std::numeric_limits<double>::infinity()), QVariant(9007199254740993.0), QVariant(1.0 / 3)}},
        {"centavos", FieldType::Float, {QVariant(1500.0), QVariant(0.75), QVariant(-2.25), QVariant(90071992547409.91)}},
        {"datas", FieldType::DateTime,
         {QVariant(local(2025, 1, 15)), QVariant(local(1999, 12, 31)), QVariant(), QVariant(local(2080, 2, 29)),
          QVariant(local(2026, 3, 1, 10, 30, 5, 250)), QVariant(local(1901, 1, 1, 23, 59, 59)),
          QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 0), QTimeZone::utc())), QVariant(QDateTime())}},
        {"texto", FieldType::String,
         {QVariant(QStringLiteral("S")), QVariant(QString()), QVariant(QStringLiteral("")), QVariant(), QVariant(QStringLiteral("abc")),
          QVariant(QStringLiteral("abcd")), QVariant(QStringLiteral("Título não encontrado")), QVariant(QStringLiteral("€uro e 中文")),
          QVariant(QStringLiteral("Título não encontrado")), QVariant(QString(u'\0')), QVariant(longo)}},
        {"memo", FieldType::Memo, {QVariant(QStringLiteral("linha 1\r\nlinha 2")), QVariant(QStringLiteral("ç"))}},
        {"blob", FieldType::Blob, {QVariant(QByteArray("\x00\x01\xff", 3)), QVariant(), QVariant(QByteArray())}},
        {"qualquer", FieldType::Unknown, {QVariant(QStringList{QStringLiteral("a"), QStringLiteral("b")}), QVariant(3), QVariant()}},
    };
    return c;
}

// Every column, every value: written through SetValue (converted to the field's type, as
// the readers and the windows write) and through AppendRaw (as fetched, kept as given), read
// back after every row is written.
TEST(ColunasTipadas, CadaTipoGuardaOQueFoiEscrito)
{
    for (const Coluna& c : colunas()) {
        DataSet convertidos, crus;
        convertidos.AddField(QString::fromLatin1(c.nome), c.tipo);
        crus.AddField(QString::fromLatin1(c.nome), c.tipo);
        convertidos.CreateDataSet();
        crus.CreateDataSet();
        std::vector<QVariant> esperados;
        for (const QVariant& v : c.valores) {
            convertidos.Append();
            convertidos.Fields(0).SetValue(v);
            esperados.push_back(convertidos.Fields(0).Value());   // as the edit buffer holds it
            convertidos.Post();
            crus.AppendRaw({v});
        }
        ASSERT_EQ(convertidos.RecordCount(), static_cast<int>(c.valores.size())) << c.nome;
        size_t i = 0;
        for (convertidos.First(), crus.First(); !convertidos.Eof(); convertidos.Next(), crus.Next(), ++i) {
            const QVariant& v = c.valores[i];
            EXPECT_TRUE(mesmoValor(convertidos.Fields(0).Value(), esperados[i])) << c.nome << " " << i << ": " << descreve(v);
            EXPECT_TRUE(mesmoValor(convertidos.Fields(0).ValueRef(), esperados[i])) << c.nome << " " << i;
            EXPECT_EQ(convertidos.Fields(0).IsNull(), !esperados[i].isValid() || esperados[i].isNull()) << c.nome << " " << i;
            EXPECT_TRUE(mesmoValor(crus.Fields(0).Value(), v)) << c.nome << " " << i << ": " << descreve(v) << " lido "
                                                                << descreve(crus.Fields(0).Value());
            EXPECT_TRUE(mesmoValor(crus.ValueAt(static_cast<int>(i), 0), v)) << c.nome << " " << i;
            // The typed readers give what they gave from the value itself.
            if (v.isValid() && c.tipo != FieldType::Blob && c.tipo != FieldType::Unknown) {
                EXPECT_EQ(crus.Fields(0).AsString(), VariantToStr(v)) << c.nome << " " << i;
                if (c.tipo != FieldType::String && c.tipo != FieldType::Memo && c.tipo != FieldType::DateTime) {
                    const double a = crus.Fields(0).AsFloat(), b = v.toDouble();
                    EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << c.nome << " " << i;
                }
            }
        }
    }
}

// A value of another type than the column's (as a provider or a fetch may hand it) is
// read back as it was given.
TEST(ColunasTipadas, ValorDeOutroTipoVoltaComoFoiDado)
{
    DataSet ds;
    ds.AddField(QStringLiteral("N"), FieldType::Float);
    ds.AddField(QStringLiteral("T"), FieldType::String);
    ds.AddField(QStringLiteral("D"), FieldType::DateTime);
    ds.AddField(QStringLiteral("I"), FieldType::Int32);
    ds.CreateDataSet();
    const std::vector<QVariant> estranhos = {QVariant(QStringLiteral("12,5")), QVariant(7), QVariant(QDate(2026, 1, 1)),
                                             QVariant(QMetaType(QMetaType::Int))};
    ds.AppendRaw(estranhos);
    ds.AppendRaw({QVariant(1.5), QVariant(QStringLiteral("ok")), QVariant(local(2026, 1, 1)), QVariant(3)});
    ds.First();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(mesmoValor(ds.Fields(i).Value(), estranhos[static_cast<size_t>(i)])) << i;
    EXPECT_TRUE(ds.Fields(3).IsNull());   // a null of its type is a null
    // Written over with a value of its type, the cell is typed again.
    ds.Edit();
    ds.Fields(0).SetAsFloat(2.5);
    ds.Fields(1).SetAsString(QStringLiteral("texto"));
    ds.Post();
    EXPECT_EQ(ds.Fields(0).Value().typeId(), QMetaType::Double);
    EXPECT_EQ(ds.Fields(0).AsFloat(), 2.5);
    EXPECT_EQ(ds.Fields(1).AsString(), QStringLiteral("texto"));
    ds.Next();
    EXPECT_EQ(ds.Fields(0).AsFloat(), 1.5);
    EXPECT_EQ(ds.Fields(1).AsString(), QStringLiteral("ok"));
}

// A row appended, changed (and the change undone), removed (and brought back): the change
// log holds the old and new values of every column type, the texts of a copy included.
TEST(ColunasTipadas, LinhaAcrescentadaAlteradaERemovida)
{
    DataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Bcd);
    ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
    ds.AddField(QStringLiteral("NOME"), FieldType::String);
    ds.AddField(QStringLiteral("DATA"), FieldType::DateTime);
    ds.AddField(QStringLiteral("FLAG"), FieldType::Int8);
    ds.CreateDataSet();
    const auto linha = [&](qint64 id, double valor, const QString& nome, const QDate& data) {
        ds.Append();
        ds.Fields(0).SetAsInteger(id);
        ds.Fields(1).SetAsFloat(valor);
        ds.Fields(2).SetAsString(nome);
        ds.Fields(3).SetAsData(data);
        ds.Fields(4).SetAsInteger(0);
        ds.Post();
    };
    linha(1, 10.5, QStringLiteral("Primeiro cliente da lista"), QDate(2026, 1, 5));
    linha(2, 20, QStringLiteral("Segundo cliente da lista"), QDate(2026, 1, 6));
    linha(3, 30.25, QStringLiteral("Terceiro"), QDate(2026, 1, 7));
    ds.MergeChangeLog();

    // An edit cancelled leaves the row as it was.
    ds.First();
    ds.Edit();
    ds.Fields(2).SetAsString(QStringLiteral("Outro nome, maior que o primeiro"));
    ds.Fields(1).SetAsFloat(0.1 + 0.2);
    EXPECT_EQ(ds.Fields(2).AsString(), QStringLiteral("Outro nome, maior que o primeiro"));
    ds.Cancel();
    EXPECT_EQ(ds.Fields(2).AsString(), QStringLiteral("Primeiro cliente da lista"));
    EXPECT_EQ(ds.Fields(1).AsFloat(), 10.5);

    // An edit posted: old and new values in the log.
    ds.Edit();
    ds.Fields(2).SetAsString(QStringLiteral("Primeiro, renomeado"));
    ds.Fields(3).SetAsDateTime(local(2026, 2, 1, 8, 15));
    ds.Fields(4).SetAsInteger(1);
    ds.Post();
    EXPECT_EQ(ds.Fields(2).OldValue().toString(), QStringLiteral("Primeiro cliente da lista"));
    // The second row removed.
    ds.Next();
    ds.Delete();
    ASSERT_EQ(ds.RecordCount(), 2);
    const std::vector<PendingChange> log = ds.PendingChanges();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].status, UpdateStatus::Modified);
    EXPECT_EQ(log[0].oldValues[2].toString(), QStringLiteral("Primeiro cliente da lista"));
    EXPECT_EQ(log[0].newValues[2].toString(), QStringLiteral("Primeiro, renomeado"));
    EXPECT_EQ(log[0].oldValues[3].toDateTime(), local(2026, 1, 5));
    EXPECT_EQ(log[0].newValues[3].toDateTime(), local(2026, 2, 1, 8, 15));
    EXPECT_EQ(log[0].newValues[4], QVariant::fromValue<qint8>(1));
    EXPECT_EQ(log[1].status, UpdateStatus::Deleted);
    EXPECT_EQ(log[1].oldValues[0].toLongLong(), 2);
    EXPECT_EQ(log[1].oldValues[2].toString(), QStringLiteral("Segundo cliente da lista"));
    EXPECT_EQ(log[1].oldValues[1].toDouble(), 20);

    // Both undone: the rows are as they were, in their places.
    ds.CancelUpdates();
    ASSERT_EQ(ds.RecordCount(), 3);
    const QStringList nomes = {QStringLiteral("Primeiro cliente da lista"), QStringLiteral("Segundo cliente da lista"),
                               QStringLiteral("Terceiro")};
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        EXPECT_EQ(ds.Fields(2).AsString(), nomes[i]);
        EXPECT_EQ(ds.Fields(0).AsLargeInt(), i + 1);
        EXPECT_EQ(ds.Fields(4).AsInteger(), 0);
    }
    EXPECT_EQ(ds.ChangeCount(), 0);
}

// Rows removed and their texts given back: the text blocks go, the values of the rows
// left stay.
TEST(ColunasTipadas, TextosDeLinhasRemovidasVoltam)
{
    DataSet ds;
    ds.AddField(QStringLiteral("NOME"), FieldType::String);
    ds.AddField(QStringLiteral("N"), FieldType::Float);
    ds.CreateDataSet();
    for (int i = 0; i < 30000; ++i)
        ds.AppendRaw({QVariant(QStringLiteral("Nome de um cliente número %1").arg(i)), QVariant(static_cast<double>(i))});
    const size_t cheio = ds.BytesDasLinhas();
    for (ds.Last(); ds.RecordCount() > 10;)
        ds.Delete();
    ds.MergeChangeLog();
    ASSERT_EQ(ds.RecordCount(), 10);
    EXPECT_LT(ds.BytesDasLinhas(), cheio / 2);
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i)
        EXPECT_EQ(ds.Fields(0).AsString(), QStringLiteral("Nome de um cliente número %1").arg(i));
}

// The grid's sort (a click on a column title) and its filters, on every kind of column:
// nulls first, numbers and dates by value, texts as the locale orders them, the rows of
// equal values in their order.
TEST(ColunasTipadas, OrdenaEFiltraComoAGrade)
{
    DataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Int32);
    ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
    ds.AddField(QStringLiteral("NOME"), FieldType::String);
    ds.AddField(QStringLiteral("DATA"), FieldType::DateTime);
    ds.CreateDataSet();
    ds.AppendRaw({QVariant(1), QVariant(10.5), QVariant(QStringLiteral("beta")), QVariant(local(2026, 1, 3))});
    ds.AppendRaw({QVariant(2), QVariant(), QVariant(QStringLiteral("alfa")), QVariant(local(2026, 1, 1, 12))});
    ds.AppendRaw({QVariant(3), QVariant(0.1 + 0.2), QVariant(), QVariant()});
    ds.AppendRaw({QVariant(4), QVariant(10.5), QVariant(QStringLiteral("gama")), QVariant(local(2025, 12, 31))});
    ds.AppendRaw({QVariant(5), QVariant(-3.0), QVariant(QStringLiteral("delta")), QVariant(local(2026, 1, 1))});
    ds.Open();
    const auto ids = [&] {
        QList<int> r;
        for (ds.First(); !ds.Eof(); ds.Next())
            r << ds.Fields(0).AsInteger();
        return r;
    };
    const struct {
        const char* campo;
        Qt::SortOrder ordem;
        QList<int> esperado;
    } ordens[] = {
        {"VALOR", Qt::AscendingOrder, {2, 5, 3, 1, 4}},
        {"VALOR", Qt::DescendingOrder, {1, 4, 3, 5, 2}},
        {"DATA", Qt::AscendingOrder, {3, 4, 5, 2, 1}},
        {"NOME", Qt::AscendingOrder, {3, 2, 1, 5, 4}},
        {"ID", Qt::DescendingOrder, {5, 4, 3, 2, 1}},
        {"", Qt::AscendingOrder, {1, 2, 3, 4, 5}},
    };
    for (const auto& o : ordens) {
        ds.SetSort(QString::fromLatin1(o.campo), o.ordem);
        EXPECT_EQ(ids(), o.esperado) << o.campo << " " << o.ordem;
    }
    const struct {
        const char* campo;
        FilterOperator operador;
        QVariant valor;
        QList<int> esperado;
    } filtros[] = {
        {"VALOR", FilterOperator::Equal, QVariant(10.5), {1, 4}},
        {"VALOR", FilterOperator::Less, QVariant(QStringLiteral("1")), {3, 5}},
        {"NOME", FilterOperator::StartsWith, QVariant(QStringLiteral("del")), {5}},
        {"NOME", FilterOperator::Contains, QVariant(QStringLiteral("a")), {1, 2, 4, 5}},
        {"DATA", FilterOperator::GreaterEqual, QVariant(QStringLiteral("01/01/2026")), {1, 2, 5}},
    };
    for (const auto& f : filtros) {
        ds.SetFilter(FieldFilter(ds, QString::fromLatin1(f.campo), f.operador, f.valor));
        ds.SetFiltered(true);
        EXPECT_EQ(ids(), f.esperado) << f.campo;
        ds.SetFiltered(false);
    }
    // A row appended and one changed while filtered show or leave as their values say.
    ds.SetFilter(FieldFilter(ds, QStringLiteral("VALOR"), FilterOperator::Greater, QVariant(0)));
    ds.SetFiltered(true);
    EXPECT_EQ(ids(), (QList<int>{1, 3, 4}));
    ds.Append();
    ds.Fields(0).SetAsInteger(6);
    ds.Fields(1).SetAsFloat(1);
    ds.Post();
    ds.Locate(QStringLiteral("ID"), QVariant(4));
    ds.Edit();
    ds.Fields(1).SetAsFloat(-1);
    ds.Post();
    EXPECT_EQ(ids(), (QList<int>{1, 3, 6}));
}

// A text kept as a key reads as its text everywhere: the field, the grid's value, a
// search, a filter and the change log that the provider stores.
class Motivos : public TextoPorChave {
public:
    QString Texto(QByteArrayView chave) const override
    {
        ++lidos;
        return QStringLiteral("motivo ") + QString::fromLatin1(chave);
    }
    mutable int lidos = 0;
};

TEST(ColunasTipadas, TextoPorChaveLidoComoTexto)
{
    static const Motivos motivos;
    DataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Int32);
    ds.AddField(QStringLiteral("MOTIVO"), FieldType::String);
    ds.CreateDataSet();
    for (int i = 0; i < 3; ++i) {
        ds.Append();
        ds.Fields(0).SetAsInteger(i);
        ds.Fields(1).SetAsTextoPorChave(motivos, i == 1 ? QByteArrayView("17") : QByteArrayView("02"));
        ds.Post();
    }
    ds.First();
    EXPECT_EQ(ds.Fields(1).AsString(), QStringLiteral("motivo 02"));
    EXPECT_EQ(ds.ValueAt(1, 1).toString(), QStringLiteral("motivo 17"));
    EXPECT_TRUE(ds.Locate(QStringLiteral("MOTIVO"), QVariant(QStringLiteral("motivo 17"))));
    EXPECT_EQ(ds.Fields(0).AsInteger(), 1);
    ds.SetFilter(FieldFilter(ds, QStringLiteral("MOTIVO"), FilterOperator::EndsWith, QVariant(QStringLiteral("02"))));
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.SetFiltered(false);
    const std::vector<PendingChange> log = ds.PendingChanges();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[1].newValues[1].toString(), QStringLiteral("motivo 17"));
    QLatin1StringView latin1;
    QStringView utf16;
    bool ehLatin1 = false;
    ds.First();
    EXPECT_FALSE(ds.Fields(1).TextoVista(latin1, utf16, ehLatin1));   // a key has no characters of its own
}

// The characters a text field keeps, read in place.
TEST(ColunasTipadas, TextoVistoOndeEstaGuardado)
{
    DataSet ds;
    ds.AddField(QStringLiteral("T"), FieldType::String);
    ds.CreateDataSet();
    const QString textos[] = {QStringLiteral("S"), QStringLiteral("José da Silva"), QStringLiteral("€ 10"), QString()};
    for (const QString& t : textos)
        ds.AppendRaw({t.isNull() ? QVariant() : QVariant(t)});
    ds.Open();
    int i = 0;
    for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
        QLatin1StringView latin1;
        QStringView utf16;
        bool ehLatin1 = false;
        const bool tem = ds.Fields(0).TextoVista(latin1, utf16, ehLatin1);
        EXPECT_EQ(tem, !textos[i].isNull()) << i;
        if (tem) {
            EXPECT_EQ(ehLatin1 ? QString(latin1) : utf16.toString(), textos[i]) << i;
        }
    }
}

// A dataset's new-row values: every row appended or inserted starts with them (converted to
// its field's type), a change to one row is that row's alone, and dropping them gives nulls
// again; a name the dataset lacks is refused when a row would take it, and no row is begun.
TEST(ColunasTipadas, LinhaNovaComecaComOsValoresDados)
{
    DataSet ds;
    ds.AddField(QStringLiteral("ID"), FieldType::Int32);
    ds.AddField(QStringLiteral("VALOR"), FieldType::Float);
    ds.AddField(QStringLiteral("FLAG"), FieldType::Int16);
    ds.AddField(QStringLiteral("TEXTO"), FieldType::String);
    ds.AddField(QStringLiteral("DATA"), FieldType::DateTime);
    ds.CreateDataSet();
    ds.SetNewRowValue(QStringLiteral("valor"), QVariant::fromValue<qint64>(0));
    ds.SetNewRowValue(QStringLiteral("FLAG"), QVariant(0.0));
    ds.SetNewRowValue(QStringLiteral("TEXTO"), QStringLiteral("S"));
    ds.SetNewRowValue(QStringLiteral("DATA"), QVariant());
    ds.SetNewRowValue(QStringLiteral("TEXTO"), QStringLiteral("N"));   // the last value given holds
    QVariant vistoAoInserir;
    ds.AfterInsert = [&](DataSet& d) { vistoAoInserir = d.FieldByName(QStringLiteral("TEXTO")).Value(); };
    const auto confere = [&](const char* onde, double valor, const QString& texto) {
        EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).Value().typeId(), QMetaType::Double) << onde;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsFloat(), valor) << onde;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("FLAG")).Value(), QVariant::fromValue<qint16>(0)) << onde;
        EXPECT_EQ(ds.FieldByName(QStringLiteral("TEXTO")).AsString(), texto) << onde;
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("DATA")).IsNull()) << onde;
        EXPECT_TRUE(ds.FieldByName(QStringLiteral("ID")).IsNull()) << onde;
    };
    ds.Append();
    EXPECT_EQ(vistoAoInserir.toString(), QStringLiteral("N"));
    ds.FieldByName(QStringLiteral("TEXTO")).SetAsString(QStringLiteral("mudado"));
    ds.FieldByName(QStringLiteral("VALOR")).SetAsFloat(12.5);
    ds.Post();
    ds.Insert();
    confere("inserida", 0, QStringLiteral("N"));
    ds.Post();
    ds.First();
    confere("inserida, guardada", 0, QStringLiteral("N"));
    ds.Last();
    EXPECT_EQ(ds.FieldByName(QStringLiteral("TEXTO")).AsString(), QStringLiteral("mudado"));
    EXPECT_EQ(ds.FieldByName(QStringLiteral("VALOR")).AsFloat(), 12.5);
    // Kept across an emptying, dropped on request.
    ds.EmptyDataSet();
    ds.Append();
    confere("depois de esvaziar", 0, QStringLiteral("N"));
    ds.Cancel();
    ds.ClearNewRowValues();
    ds.Append();
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("VALOR")).IsNull());
    EXPECT_TRUE(ds.FieldByName(QStringLiteral("TEXTO")).IsNull());
    ds.Cancel();
    ds.SetNewRowValue(QStringLiteral("NAO_EXISTE"), QVariant(1));
    EXPECT_ANY_THROW(ds.Append());
    EXPECT_EQ(ds.State(), DataSetState::Browse);
}

// A cell copied to another field of the row (Field::CopiaDe) and a number written to an
// integer field (SetAsFloat) give what SetValue of the same value gives: the value, its type
// and null, or the same refusal.
TEST(ColunasTipadas, CopiaEQuantiaComoSetValue)
{
    const struct {
        FieldType de, para;
        QVariant valor;
    } copias[] = {
        {FieldType::DateTime, FieldType::DateTime, QVariant(local(2025, 1, 15))},
        {FieldType::DateTime, FieldType::DateTime, QVariant()},
        {FieldType::String, FieldType::String, QVariant(QStringLiteral("Título"))},
        {FieldType::String, FieldType::String, QVariant(QString(300, u'x'))},
        {FieldType::String, FieldType::String, QVariant()},
        {FieldType::Float, FieldType::Float, QVariant(12.34)},
        {FieldType::Float, FieldType::Float, QVariant(0.1 + 0.2)},
        {FieldType::Float, FieldType::Float, QVariant()},
        {FieldType::Float, FieldType::Int32, QVariant(42.0)},
        {FieldType::Int32, FieldType::Float, QVariant(7)},
        {FieldType::String, FieldType::Float, QVariant(QStringLiteral("15"))},
        {FieldType::DateTime, FieldType::String, QVariant(local(2026, 3, 1))},
    };
    for (const auto& c : copias) {
        DataSet ds;
        ds.AddField(QStringLiteral("DE"), c.de);
        ds.AddField(QStringLiteral("PARA"), c.para);
        ds.AddField(QStringLiteral("ESPERADO"), c.para);
        ds.CreateDataSet();
        ds.Append();
        ds.Fields(0).SetValue(c.valor);
        ds.Fields(2).SetValue(ds.Fields(0).Value());
        // Something there before, that the copy replaces.
        ds.Fields(1).SetValue(c.para == FieldType::DateTime ? QVariant(local(2020, 2, 2)) : QVariant(QStringLiteral("5")));
        ds.Fields(1).CopiaDe(ds.Fields(0));
        ds.Post();
        ds.Edit();
        ds.Fields(0).SetValue(QVariant());   // the copy does not follow its source
        ds.Post();
        EXPECT_TRUE(mesmoValor(ds.Fields(1).Value(), ds.Fields(2).Value()))
            << descreve(c.valor) << " -> " << descreve(ds.Fields(1).Value());
    }
    const FieldType inteiros[] = {FieldType::Boolean, FieldType::Int8, FieldType::Int16, FieldType::Int32, FieldType::Int64, FieldType::Bcd};
    const double numeros[] = {0, 1, -1, 1.4, 1.5, 2.5, -2.5, 127, 128, -129, 32768, 3e9, 1e19, std::numeric_limits<double>::quiet_NaN()};
    for (FieldType t : inteiros)
        for (double n : numeros) {
            DataSet ds;
            ds.AddField(QStringLiteral("A"), t);
            ds.AddField(QStringLiteral("B"), t);
            ds.CreateDataSet();
            ds.Append();
            bool recusouA = false, recusouB = false;
            try {
                ds.Fields(0).SetAsFloat(n);
            } catch (...) {
                recusouA = true;
            }
            try {
                ds.Fields(1).SetValue(QVariant(n));
            } catch (...) {
                recusouB = true;
            }
            EXPECT_EQ(recusouA, recusouB) << static_cast<int>(t) << " " << n;
            if (!recusouA && !recusouB) {
                EXPECT_TRUE(mesmoValor(ds.Fields(0).Value(), ds.Fields(1).Value()))
                    << static_cast<int>(t) << " " << n << ": " << descreve(ds.Fields(0).Value()) << " / " << descreve(ds.Fields(1).Value());
            }
        }
}

} // namespace

namespace {

// A number or an amount given as its digits (Field::SetAsDecimal, as the return reader
// writes them) is kept as the same double would be: the same value in every row, through
// the forms the column takes as the values come (integers, cents, doubles), and the same
// for a field of an integer type.
TEST(ColunasTipadas, DecimalComoODoubleDoMesmoValor)
{
    struct Decimal {
        qint64 n;
        bool centavos;
    };
    const std::vector<std::vector<Decimal>> sequencias = {
        {{5, false}, {12345, true}, {700, true}, {-1, false}, {0, true}},
        {{700, true}, {100, true}, {0, false}, {-250, true}},
        {{9007199254740, false}, {1, true}},                        // a column that cannot take cents any more
        {{90071992547408, true}, {90071992547409, true}, {-90071992547409, true}, {99999999999999999, true}},
        {{123456789012345678, false}, {3, false}},
        {{1, true}, {123456789012345678, false}},
    };
    for (size_t s = 0; s < sequencias.size(); ++s) {
        DataSet ds;
        ds.AddField(QStringLiteral("DECIMAL"), FieldType::Float);
        ds.AddField(QStringLiteral("DOUBLE"), FieldType::Float);
        ds.AddField(QStringLiteral("INTEIRO"), FieldType::Int64);
        ds.AddField(QStringLiteral("INTEIRO_DOUBLE"), FieldType::Int64);
        ds.CreateDataSet();
        for (const Decimal& d : sequencias[s]) {
            const double valor = d.centavos ? static_cast<double>(d.n) / 100.0 : static_cast<double>(d.n);
            ds.Append();
            ds.Fields(0).SetAsDecimal(d.n, d.centavos);
            ds.Fields(1).SetAsFloat(valor);
            ds.Fields(2).SetAsDecimal(d.n, d.centavos);
            ds.Fields(3).SetAsFloat(valor);
            ds.Post();
        }
        int i = 0;
        for (ds.First(); !ds.Eof(); ds.Next(), ++i) {
            EXPECT_TRUE(mesmoValor(ds.Fields(0).Value(), ds.Fields(1).Value()))
                << s << " " << i << ": " << descreve(ds.Fields(0).Value()) << " / " << descreve(ds.Fields(1).Value());
            EXPECT_TRUE(mesmoValor(ds.Fields(2).Value(), ds.Fields(3).Value())) << s << " " << i;
        }
        EXPECT_EQ(i, static_cast<int>(sequencias[s].size()));
    }
}

} // namespace
