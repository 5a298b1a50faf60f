// The banks' descriptions against what they describe: their exports are the layout exports
// of host/exports.list, each bank's number form is declared once, and every refusal a writer
// quotes is a code of its bank's return motive table.
#include "layouts/descricao_banco.h"
#include "layouts/exportacoes.h"

#include "support/caminhos.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace kt::layouts;

// The layout exports of the list, as the library is built from it: name -> kind.
QMap<QString, QString> ExportacoesDaLista()
{
    QMap<QString, QString> tipos;
    for (const QString& n : NomesLayoutRemessa())
        tipos.insert(n, QStringLiteral("remessa"));
    for (const QString& n : NomesLayoutRetorno())
        tipos.insert(n, QStringLiteral("retorno"));
    return tipos;
}

// Every writer and reader of the list is in a family's description, as the kind the list
// gives it, and the descriptions name no export the list has not.
TEST(DescricaoDosBancos, ExportacoesSaoAsDaLista)
{
    const QMap<QString, QString> lista = ExportacoesDaLista();
    ASSERT_FALSE(lista.isEmpty());
    QMap<QString, QString> descritas;
    const auto anota = [&](const char* nome, const char* tipo, const char* familia) {
        const QString n = QString::fromLatin1(nome);
        EXPECT_EQ(lista.value(n), QString::fromLatin1(tipo)) << familia << ": " << nome;
        EXPECT_TRUE(!descritas.contains(n) || descritas.value(n) == QString::fromLatin1(tipo)) << nome;
        descritas.insert(n, QString::fromLatin1(tipo));
    };
    QSet<QString> semLeitor;
    for (const DescricaoDaFamilia& d : DescricoesDasFamilias()) {
        for (const LugarDoTitulo& l : d.lugares) {
            for (const char* e : l.escritores)
                anota(e, "remessa", d.nome);
            for (const char* r : l.leitores)
                anota(r, "retorno", d.nome);
        }
        for (const EscritorSemLeitor& s : d.semLeitor) {
            anota(s.exportacao, "remessa", d.nome);
            EXPECT_FALSE(QString::fromUtf8(s.porque).isEmpty()) << s.exportacao;
            semLeitor.insert(QString::fromLatin1(s.exportacao));
        }
    }
    for (auto e = lista.cbegin(); e != lista.cend(); ++e)
        EXPECT_TRUE(descritas.contains(e.key())) << "exportação sem descrição: " << e.key().toStdString();
    // A writer with no reader is in no place.
    for (const LugarDoTitulo& l : LugaresDosTitulos())
        for (const char* e : l.escritores)
            EXPECT_FALSE(semLeitor.contains(QString::fromLatin1(e))) << l.nome << ": " << e;
}

// One family declares each bank's number form, and every bank of the places has one.
TEST(DescricaoDosBancos, CadaBancoDeclaraSuaFormaUmaVez)
{
    std::map<int, std::string> declarada;
    for (const DescricaoDaFamilia& d : DescricoesDasFamilias())
        for (const FormaDoBanco& f : d.formas) {
            const auto [onde, nova] = declarada.emplace(f.banco, d.nome);
            EXPECT_TRUE(nova) << "o banco " << f.banco << " declarado em " << onde->second << " e em " << d.nome;
        }
    for (const LugarDoTitulo& l : LugaresDosTitulos())
        EXPECT_EQ(declarada.count(l.banco), 1u) << l.nome << ": o banco " << l.banco << " não declara a forma do seu número";
}

// Each refusal a writer quotes is a code of its bank's motive table (a code the table has
// not would quote an empty motive), and each bank's refusals are described once.
TEST(DescricaoDosBancos, CadaRecusaEUmCodigoDaTabelaDoBanco)
{
    QSet<QString> bancos;
    int codigos = 0;
    for (const DescricaoDaFamilia& d : DescricoesDasFamilias())
        for (const RecusasDescritas& r : d.recusas) {
            SCOPED_TRACE(r.banco);
            const QString banco = QString::fromUtf8(r.banco);
            EXPECT_FALSE(bancos.contains(banco));
            bancos.insert(banco);
            QSet<int> conferencias;
            for (const CodigoDeRecusa& c : r.codigos) {
                ++codigos;
                EXPECT_FALSE(r.tabela(c.ocorrencia, QString::fromLatin1(c.codigo)).isEmpty())
                    << d.nome << ": o motivo " << c.ocorrencia << "/" << c.codigo << " não está na tabela do banco";
                EXPECT_FALSE(conferencias.contains(static_cast<int>(c.conferencia))) << c.ocorrencia << "/" << c.codigo;
                conferencias.insert(static_cast<int>(c.conferencia));
            }
            // The map the writers take is the one described.
            const MotivosBanco& m = RecusasDe(r.banco);
            EXPECT_EQ(m.banco, banco);
            EXPECT_EQ(m.motivos.size(), r.codigos.size());
            EXPECT_EQ(m.limiteCentavos, r.limiteCentavos);
        }
    EXPECT_GE(bancos.size(), 9);
    EXPECT_GE(codigos, 47);
    EXPECT_TRUE(RecusasDe("banco sem descrição").motivos.empty());
}

// The fuzz targets read one family each, its readers as its description names them: the
// build's list of families (tests/fuzz/CMakeLists.txt) is that of the descriptions with a
// reader, and a reader is of one family.
TEST(DescricaoDosBancos, FamiliasDoFuzzSaoAsDasDescricoes)
{
    QFile cmake(::kt::teste::PastaFonte() + QStringLiteral("/tests/fuzz/CMakeLists.txt"));
    ASSERT_TRUE(cmake.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("set\\(KT_FUZZ_FAMILIAS([^)]*)\\)")).match(QString::fromUtf8(cmake.readAll()));
    ASSERT_TRUE(m.hasMatch());
    const QStringList doFuzz = m.captured(1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    QStringList comLeitor;
    std::map<std::string, std::string> familiaDoLeitor;
    for (const DescricaoDaFamilia& d : DescricoesDasFamilias()) {
        bool temLeitor = false;
        for (const LugarDoTitulo& l : d.lugares)
            for (const char* r : l.leitores) {
                temLeitor = true;
                const auto [onde, novo] = familiaDoLeitor.emplace(r, d.nome);
                EXPECT_TRUE(novo || onde->second == d.nome) << r << " em " << onde->second << " e em " << d.nome;
            }
        if (temLeitor)
            comLeitor << QString::fromLatin1(d.nome);
    }
    comLeitor.sort();
    QStringList fuzz = doFuzz;
    fuzz.sort();
    EXPECT_EQ(fuzz, comLeitor);
}

} // namespace
