// Writer and reader of one layout meet, for every layout of the one place that says where
// a title's key and bank number sit (layouts/numero_banco.h): a remittance written by each
// of the layout's writers, returned as the bank would return it (the company's control
// field and the bank's title number echoed where the layout's return puts them), read back
// by each of its readers: every title is looked up under the layout's bank, by its own key,
// and by the number the writer registered for it.
#include "layouts/remessa/cnab240.h"
#include "layouts/remessa/paulista.h"

#include "linhas_bradesco.h"
#include "linhas_citibank.h"
#include "linhas_cnab240.h"
#include "linhas_paulista.h"
#include "linhas_sofisa.h"
#include "remessa_casos.h"
#include "remessa_linhas_caixa_sicredi.h"
#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"
#include "support/rotinas_exportadas.h"
#include "support/remessa_teste.h"
#include "tabela_escritores.h"

#include "layouts/descricao_banco.h"
#include "layouts/exportacoes.h"
#include "layouts/numero_banco.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

namespace {

using namespace kt::teste;

// One writer and one reader of a layout of the one place (LugaresDosTitulos): every
// writer of the layout meets every reader of it.
struct Encontro {
    const kt::layouts::LugarDoTitulo* lugar;
    const char* escritor;
    const char* leitor;
    std::string nome;
};

// Sofisa's first writer takes 8 characters of the correspondent's number: here every
// title's is cut to them, so that each comes back by it.
void SofisaV1(ContextoMemoria& c)
{
    LinhasSofisa(c, 1);
    CadastraAvalista(c);
    for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next()) {
        auto& campo = c.linhas.FieldByName(QStringLiteral("NOSSO_NUMERO_BCOCORRESPONDENTE"));
        if (!campo.IsNull() && campo.AsString().size() > 8) {
            c.linhas.Edit();
            campo.SetValue(campo.AsString().left(8));
            c.linhas.Post();
        }
    }
    c.linhas.First();
}

// The CNAB 240 rows name their titles by text; here each carries the control field the
// module's rows carry (account key, title key).
template <int banco>
void Cnab240(ContextoMemoria& c)
{
    LinhasCnab240(c, banco);
    for (int linha = 1; linha <= c.linhas.RecordCount(); ++linha)
        AlteraColuna(c, "SEU_NUMERO", QStringLiteral("00000000420000000000%1").arg(12344 + linha), linha);
}

// The test rows of each writer (test data: which rows fit which writer), by export: those
// of the writer table (tabela_escritores.cpp), but for the writers that meet their readers
// over rows of their own and those the table leaves to tests of their own.
struct Escritor {
    const char* exportacao;
    RotinaRemessa rotina;
    PreparaLinhas linhas;
};

const std::vector<Escritor>& Escritores()
{
    static const std::vector<Escritor> e = [] {
        const std::pair<const char*, PreparaLinhas> proprias[] = {
            {"ex_gera_remessa_cobranca_sofisa", SofisaV1},
            // The CitiBank rows as they stand: the writers cut the number to their field.
            {"ex_gera_remessa_cobranca_hsbc", LinhasCitiBank},
            {"ex_gera_remessa_cobranca_unibanco", LinhasCitiBank},
            {"ex_gera_remessa_cobranca_rural", LinhasCitiBank},
            {"ex_gera_remessa_cobranca_bic", LinhasCitiBank},
            {"ex_gera_remessa_cobranca_paulista", LinhasPaulista},
            {"ex_gera_remessa_cobranca_sicoob", Cnab240<756>},
        };
        std::vector<Escritor> r;
        std::set<std::string> nomes;
        for (const auto& [exportacao, linhas] : proprias) {
            r.push_back({exportacao, RotinaDoEscritor(exportacao), linhas});
            nomes.insert(exportacao);
        }
        for (const EscritorDaTabela& t : TabelaDeEscritores())
            if (nomes.insert(t.escritor.nome).second)
                r.push_back({t.escritor.nome, t.escritor.rotina, t.linhas});
        return r;
    }();
    return e;
}

// The writers no reader of their bank and layout meets, and why.
const std::map<std::string, const char*>& SemLeitor()
{
    static const std::map<std::string, const char*> m = [] {
        std::map<std::string, const char*> s;
        for (const kt::layouts::DescricaoDaFamilia& d : kt::layouts::DescricoesDasFamilias())
            for (const kt::layouts::EscritorSemLeitor& e : d.semLeitor)
                s.emplace(e.exportacao, e.porque);
        return s;
    }();
    return m;
}

// The writers whose meeting with their reader is walked on the database alone, and why.
const std::map<std::string, const char*>& EncontroNoBanco()
{
    static const std::map<std::string, const char*> m = {
        {"ex_gera_remessa_cobranca_kobold", "o dígito do escritor vem do banco de dados: o encontro está em tests/db "
                                            "(caminho_layouts_test.cpp)"},
    };
    return m;
}

const Escritor& EscritorDe(const char* exportacao)
{
    for (const Escritor& e : Escritores())
        if (qstrcmp(e.exportacao, exportacao) == 0)
            return e;
    throw std::runtime_error(exportacao);
}

// The reader found by its export, called as the host calls it.
TLayoutRetorno leitorAtual = nullptr;
void ChamaLeitor(TContextoRetorno*& form)
{
    TContextoRetorno* p = form;
    leitorAtual(&p);
}

// An export's name without its prefix.
std::string SemPrefixo(const char* exportacao)
{
    std::string n = exportacao;
    for (const char* prefixo : {"ex_gera_remessa_cobranca_", "ex_importa_retorno_cobranca_", "ex_importa_retorno_"})
        if (n.rfind(prefixo, 0) == 0)
            return n.substr(std::string(prefixo).size());
    return n;
}

// Every writer of every layout with every reader of it.
std::vector<Encontro> Encontros()
{
    std::vector<Encontro> e;
    for (const kt::layouts::LugarDoTitulo& l : kt::layouts::LugaresDosTitulos())
        for (const char* escritor : l.escritores)
            for (const char* leitor : l.leitores)
                if (EncontroNoBanco().count(escritor) == 0)
                    e.push_back({&l, escritor, leitor,
                                 SemPrefixo(escritor) + "_" + std::to_string(l.banco)
                                     + (l.leiaute == kt::layouts::LeiauteArquivo::Cnab240 ? "_240_" : "_400_") + SemPrefixo(leitor)});
    return e;
}

void PrintTo(const Encontro& e, std::ostream* os) { *os << e.nome; }

// The rows' bank numbers made plain digits, one per title, so that every title has one.
void NumerosDosTitulos(ContextoMemoria& c)
{
    int i = 0;
    for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next()) {
        ++i;
        c.linhas.Edit();
        for (const char* coluna : {"NOSSO_NUMERO", "NOSSO_NUMERO_BRADESCO", "NUMERO_TITULO_BANCO", "NOSSO_NUMERO_CREDIT_PARTNERS"})
            if (c.linhas.FindField(QString::fromLatin1(coluna)))
                c.linhas.FieldByName(QString::fromLatin1(coluna)).SetValue(QStringLiteral("8642%1").arg(i));
        c.linhas.Post();
    }
    c.linhas.First();
}

QString Digitos(QStringView texto)
{
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    while (d.startsWith(u'0'))
        d.remove(0, 1);
    return d;
}

// What one title lookup asked: its key and the digits of its bank number.
struct Busca {
    double chave = -1;
    QString numero;
};

Busca DaChamada(const QString& chamada, const Encontro& e)
{
    static const QRegularExpression busca(QStringLiteral("^LocalizaSequencialTitulo\\((-?\\d+), ([^,]+), (.*), [^,]+\\)$"));
    const QRegularExpressionMatch m = busca.match(chamada);
    if (!m.hasMatch())
        return {};
    EXPECT_EQ(m.captured(1).toInt(), e.lugar->banco) << chamada.toStdString();
    return {m.captured(2).toDouble(), Digitos(m.captured(3))};
}

bool Cnab240(const Encontro& e) { return e.lugar->leiaute == kt::layouts::LeiauteArquivo::Cnab240; }
int Item(const Encontro& e) { return CodigoDoFormato(e.lugar->formato); }

// Reads the lines with the layout's reader; `semTitulo`: a key no title has. The lookups
// it made, and, for a reader that takes the key as the title without one, the title stored.
QStringList Le(const Encontro& e, const QString& pasta, const QStringList& linhas, double semTitulo)
{
    ContextoRetornoMemoria ctx;
    // The return's bank, for the readers that take their code from it.
    ctx.banco.Append();
    ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(e.lugar->banco);
    ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("BANCO EXEMPLO"));
    ctx.banco.Post();
    ctx.DefineCodigoBanco(e.lugar->banco);
    ctx.itemLayout = Item(e);
    ctx.liquida[{6, e.lugar->banco}] = 1;
    if (semTitulo > 0)
        ctx.titulosInexistentes.push_back(semTitulo);
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta, QStringLiteral("CB150101.RET"), linhas));
    leitorAtual = BuscaLayoutRetorno(QString::fromLatin1(e.leitor));
    const ResultadoRetorno r = ExecutaRetorno(ChamaLeitor, ctx);
    EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
    for (const auto& m : ctx.mensagens)
        ADD_FAILURE() << m.first.toStdString();
    QStringList chamadas;
    for (const QString& c : std::as_const(ctx.chamadas))
        if (c.startsWith(QLatin1String("LocalizaSequencialTitulo(")))
            chamadas << c;
    for (const QVariantMap& gravada : ctx.gravadas)
        if (semTitulo == 0 && chamadas.isEmpty())
            chamadas << QStringLiteral("LocalizaSequencialTitulo(%1, %2, , 0)")
                            .arg(e.lugar->banco)
                            .arg(gravada.value(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).toDouble(), 0, 'f', 0);
    return chamadas;
}

class EscritorELeitor : public ::testing::TestWithParam<Encontro> {
protected:
    EscritorELeitor() : anterior(kt::layouts::DefineConsultas(&consultas))
    {
        // Banco Paulista's titles have no boleto message.
        kt::layouts::paulista::DefineBuscaMensagem([](double) { return std::optional<QString>(); });
    }
    ~EscritorELeitor() override
    {
        kt::layouts::DefineConsultas(anterior);
        kt::layouts::paulista::DefineBuscaMensagem({});
    }

    ConsultasMemoria consultas;
    kt::layouts::ConsultasBoleto* anterior;
};

// Each writer's file, turned into the return the bank sends (occurrence 06, the control
// field and the bank number echoed where the layout says), is read, and each title comes
// back by its key, and, with no title of that key, by the number the writer registered.
TEST_P(EscritorELeitor, CadaTituloVoltaPelaSuaChave)
{
    const Encontro& e = GetParam();
    const kt::layouts::LugarDoTitulo& l = *e.lugar;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoMemoria remessa;
    remessa.DefineNomeArquivo(pasta.filePath(QStringLiteral("CB150101.REM")));
    remessa.itemLayout = Item(e);
    const bool cnab240 = Cnab240(e);
    if (qstrcmp(e.escritor, "ex_gera_remessa_cobranca_cnab240") == 0) {
        // The FEBRABAN writer writes for the rows' bank.
        LinhasCnab240(remessa, l.banco);
        for (int linha = 1; linha <= remessa.linhas.RecordCount(); ++linha)
            AlteraColuna(remessa, "SEU_NUMERO", QStringLiteral("00000000420000000000%1").arg(12344 + linha), linha);
    } else {
        EscritorDe(e.escritor).linhas(remessa);
    }
    NumerosDosTitulos(remessa);
    std::vector<double> chaves;
    for (remessa.linhas.First(); !remessa.linhas.Eof(); remessa.linhas.Next())
        chaves.push_back(remessa.linhas.FieldByName(QStringLiteral("SEU_NUMERO")).AsString().right(15).toDouble());
    remessa.linhas.First();
    const RotinaRemessa rotina =
        qstrcmp(e.escritor, "ex_gera_remessa_cobranca_cnab240") == 0 ? GeraRemessaCobrancaCNAB240 : EscritorDe(e.escritor).rotina;
    const ResultadoRemessa escrita = ExecutaRemessa(rotina, remessa);
    ASSERT_TRUE(escrita.concluiu) << escrita.erro.toStdString();

    const kt::layouts::Posicao& controle = l.controleRemessa;
    std::vector<QString> detalhes;
    for (const QByteArray& registro : Registros(escrita.arquivo)) {
        const QString escrito = QString::fromLatin1(registro).chopped(registro.endsWith('\r') ? 1 : 0);
        // A title's second detail record (its instructions) repeats its control field.
        const bool detalhe = cnab240 ? escrito.size() >= 14 && escrito[7] == u'3' && escrito[13] == QChar::fromLatin1(l.detalhe)
                                     : escrito.startsWith(QChar::fromLatin1(l.detalhe));
        if (detalhe
            && (detalhes.empty() || !controle
                || QStringView(detalhes.back()).mid(controle.inicio - 1, controle.largura)
                       != QStringView(escrito).mid(controle.inicio - 1, controle.largura)))
            detalhes.push_back(escrito);
    }
    ASSERT_EQ(detalhes.size(), chaves.size());

    int numerosConferidos = 0;
    const bool ecoaNumero = l.numeroRemessa && l.numeroRetorno;
    for (size_t i = 0; i < detalhes.size(); ++i) {
        const QString& escrito = detalhes[i];
        SCOPED_TRACE(escrito.toStdString());
        LinhaTeste linha(cnab240 ? 240 : 400);
        if (cnab240)
            linha.Em(1, QStringLiteral("0000001"))
                .Em(8, QStringLiteral("3"))
                .Em(9, QStringLiteral("00001"))
                .Em(14, QStringLiteral("T"))
                .Em(16, QStringLiteral("06"));
        else
            linha.Em(1, QString(QChar::fromLatin1(l.detalhe)))
                .Em(109, QStringLiteral("06"))
                .Em(111, QStringLiteral("100125"))
                .Em(254, QStringLiteral("0000000010000"))
                .Em(395, QStringLiteral("000002"));
        if (controle)
            linha.Em(l.controleRetorno.inicio, escrito.mid(controle.inicio - 1, controle.largura));
        QString numeroEscrito;
        if (ecoaNumero) {
            numeroEscrito = Digitos(QStringView(escrito).mid(l.numeroRemessa.inicio - 1, l.numeroRemessa.largura));
            linha.Em(l.numeroRetorno.inicio, escrito.mid(l.numeroRemessa.inicio - 1, l.numeroRemessa.largura));
        }

        // The CNAB 240 header comes from the test form, which gives it and every record the
        // return's bank.
        const QStringList linhas =
            cnab240 ? QStringList{linha.Texto(), LinhaTeste(240)
                                                     .Em(1, QStringLiteral("0000001"))
                                                     .Em(8, QStringLiteral("3"))
                                                     .Em(9, QStringLiteral("00002"))
                                                     .Em(14, QStringLiteral("U"))
                                                     .Em(16, QStringLiteral("06"))
                                                     .Em(78, QStringLiteral("000000000010000"))
                                                     .Em(138, QStringLiteral("10012025"))
                                                     .Texto()}
                    : QStringList{LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(), linha.Texto()};
        // By the key; then, with no title of that key, by the bank's number.
        const QStringList pelaChave = Le(e, pasta.path(), linhas, 0);
        bool achou = false;
        for (const QString& chamada : pelaChave)
            achou = achou || DaChamada(chamada, e).chave == chaves[i];
        if (l.chaveTitulo) {
            EXPECT_TRUE(achou) << pelaChave.join(u'\n').toStdString();
        }
        if (numeroEscrito.isEmpty())
            continue;
        ++numerosConferidos;
        // Given back whole, or without the check digit the writer put after it.
        const QString semDigito = numeroEscrito.chopped(1);
        const QStringList peloNumero = Le(e, pasta.path(), linhas, chaves[i]);
        achou = false;
        for (const QString& chamada : peloNumero) {
            const QString lido = DaChamada(chamada, e).numero;
            achou = achou || (!lido.isEmpty() && (lido == numeroEscrito || lido == semDigito));
        }
        EXPECT_TRUE(achou) << "escrito " << numeroEscrito.toStdString() << "\n" << peloNumero.join(u'\n').toStdString();
    }
    if (ecoaNumero) {
        EXPECT_GT(numerosConferidos, 0) << "nenhum título com número do banco escrito";
    }
}

INSTANTIATE_TEST_SUITE_P(Bancos, EscritorELeitor, ::testing::ValuesIn(Encontros()),
                         [](const ::testing::TestParamInfo<Encontro>& i) { return i.param.nome; });

// The table of pairs is the one place's: every writer of the module is a writer of one of
// its layouts or has no reader of its bank and layout (and says why), every layout has a
// writer and a reader, and every writer named there has its rows here.
TEST(LugaresDosTitulos, CadaEscritorTemOLeitorDoSeuLayout)
{
    std::set<std::string> doLugar;
    for (const kt::layouts::LugarDoTitulo& l : kt::layouts::LugaresDosTitulos()) {
        SCOPED_TRACE(l.nome);
        EXPECT_FALSE(l.escritores.empty());
        EXPECT_FALSE(l.leitores.empty());
        for (const char* leitor : l.leitores)
            EXPECT_TRUE(NomesLayoutRetorno().contains(QString::fromLatin1(leitor))) << leitor;
        for (const char* escritor : l.escritores) {
            doLugar.insert(escritor);
            if (qstrcmp(escritor, "ex_gera_remessa_cobranca_cnab240") != 0 && EncontroNoBanco().count(escritor) == 0) {
                EXPECT_NO_THROW(EscritorDe(escritor)) << escritor;
            }
        }
    }
    for (const QString& nome : NomesLayoutRemessa()) {
        const std::string n = nome.toStdString();
        EXPECT_TRUE(doLugar.count(n) == 1 || SemLeitor().count(n) == 1) << n << " não está em nenhum layout do lugar dos títulos";
        EXPECT_FALSE(doLugar.count(n) == 1 && SemLeitor().count(n) == 1) << n;
    }
}

} // namespace
