// Writer and reader of one bank meet: a remittance written by the module's own writer,
// returned as the bank would return it (the company's control field and the bank's title
// number echoed where the bank's return layout puts them), read back by the bank's reader:
// every title is looked up under the bank its writer registers it with, by its own key, and
// by the number the writer registered for it.
#include "layouts/remessa/abc_brasil.h"
#include "layouts/remessa/bradesco.h"
#include "layouts/remessa/brasil_cbr641.h"
#include "layouts/remessa/caixa.h"
#include "layouts/remessa/citibank.h"
#include "layouts/remessa/cnab240.h"
#include "layouts/remessa/cruzeirodosul.h"
#include "layouts/remessa/daycoval.h"
#include "layouts/remessa/factoring.h"
#include "layouts/remessa/fibra.h"
#include "layouts/remessa/industrial_banestes.h"
#include "layouts/remessa/itau.h"
#include "layouts/remessa/paulista.h"
#include "layouts/remessa/safra.h"
#include "layouts/remessa/santander.h"
#include "layouts/remessa/sicredi.h"
#include "layouts/remessa/sofisa.h"
#include "layouts/remessa/votorantim_prosper.h"
#include "layouts/retorno/abc_brasil.h"
#include "layouts/retorno/bmp.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/brasil.h"
#include "layouts/retorno/caixa.h"
#include "layouts/retorno/cnab240.h"
#include "layouts/retorno/cruzeirodosul.h"
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/fibra.h"
#include "layouts/retorno/industrial_brasil.h"
#include "layouts/retorno/itau.h"
#include "layouts/retorno/pine_unibanco_citibank.h"
#include "layouts/retorno/rendimento.h"
#include "layouts/retorno/rural.h"
#include "layouts/retorno/safra.h"
#include "layouts/retorno/santander.h"
#include "layouts/retorno/sicredi.h"
#include "layouts/retorno/sofisa.h"
#include "layouts/retorno/votorantim.h"

#include "linhas_autbank.h"
#include "linhas_bradesco.h"
#include "linhas_brasil.h"
#include "linhas_citibank.h"
#include "linhas_cnab240.h"
#include "linhas_daycoval.h"
#include "linhas_fibra.h"
#include "linhas_industrial_banestes.h"
#include "linhas_itau.h"
#include "linhas_paulista.h"
#include "linhas_safra.h"
#include "linhas_santander.h"
#include "linhas_sofisa.h"
#include "remessa_casos.h"
#include "remessa_linhas_caixa_sicredi.h"
#include "support/contexto_memoria.h"
#include "support/contexto_retorno_memoria.h"
#include "support/linhas_factoring.h"
#include "support/remessa_teste.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace kt::teste;

// A stretch of the written detail echoed in the return line: `largura` characters from
// `escrito` in the remittance to `lido` in the return.
struct Eco {
    int escrito = 0;
    int largura = 0;
    int lido = 0;
};

struct Encontro {
    const char* nome;
    RotinaRemessa escritor;
    PreparaLinhas linhas;
    RotinaRetorno leitor;
    int bancoTitulo;            // the lookups' bank
    Eco controle;               // the company's control field (largura 0: the reader reads no key)
    std::optional<Eco> numero;  // the bank's title number the writer registers, where the
                                // return layout gives it back (none: it puts another number there)
    QChar detalhe = u'1';       // the writer's detail record type, which the return keeps
    int bancoDaConsulta = 0;    // the return's bank row, for readers that take their code from it
    int bancoDoRetorno = 0;     // the return's bank, for the correspondent and CNAB 240 readers
    int item = 1;               // the layout item of writer and reader
    // CNAB 240: the writer's segment P comes back as a segment T (`controle` and `numero`
    // from P to T) followed by its segment U.
    bool cnab240 = false;
};

void Bradesco400(ContextoMemoria& c)
{
    LinhasBradesco(c, 1);
    CadastraAvalista(c);
}

void Sofisa400(ContextoMemoria& c)
{
    LinhasSofisa(c, 1);
    CadastraAvalista(c);
}

// Sofisa's first writer takes 8 characters of the correspondent's number, whose 11 the
// Sofisa rows give the later writers.
void SofisaV1(ContextoMemoria& c)
{
    Sofisa400(c);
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

void ItauComLegado(ContextoMemoria& c)
{
    LinhasItau(c);
    LinhasItauLegado(c, 341);
}

// UBS Pactual's layout cuts the title number: the first title's fits it.
void Ubs(ContextoMemoria& c)
{
    ItauComLegado(c);
    AlteraColuna(c, "NUMERO_TITULO", "000123-001");
}

void Factoring(ContextoMemoria& c) { AdicionaLinhasFactoring(c.linhas); }

// The CNAB 240 rows name their titles by text; here each carries the control field the
// module's rows carry (account key, title key).
template <int banco>
void Cnab240(ContextoMemoria& c)
{
    LinhasCnab240(c, banco);
    for (int linha = 1; linha <= c.linhas.RecordCount(); ++linha)
        AlteraColuna(c, "SEU_NUMERO", QStringLiteral("00000000420000000000%1").arg(12344 + linha), linha);
}

void Caixa(ContextoMemoria& c) { AdicionaLinhasCaixaSicredi(c.linhas); }

void Sicredi(ContextoMemoria& c)
{
    AdicionaLinhasCaixaSicredi(c.linhas);
    EspecieSicredi(c);
    AlteraColuna(c, "CODIGO_CLIENTE", 34567);
}

// Indusval's file takes entries only.
void FibraEntradas(ContextoMemoria& c)
{
    LinhasFibra(c);
    AlteraColuna(c, "CODIGO_INSTRUCAO_COBRANCA", "01", 0);
}

constexpr Eco kControle{38, 25, 38};
constexpr Eco kSemChave{};

const std::vector<Encontro>& Encontros()
{
    static const std::vector<Encontro> e = {
        // The Bradesco layout: the number registered at 71-82 is given back there, its
        // check digit last.
        {"bradesco", GeraRemessaCobrancaBradesco, Bradesco400, ImportaRetornoCobrancaBradesco, 237, kControle, Eco{71, 12, 71}},
        {"athena", GeraRemessaCobrancaAthena, Bradesco400, ImportaRetornoCobrancaAthena, 237, kControle, Eco{71, 12, 71}},
        {"sulinvest", GeraRemessaCobrancaSulInvest, Bradesco400, ImportaRetornoCobrancaSulInvest, 237, kControle, Eco{71, 12, 71}},
        {"vale_cred", GeraRemessaCobrancaValeCred, Bradesco400, ImportaRetornoCobrancaValeCred, 237, kControle, Eco{71, 12, 71}},
        {"qi_quata", GeraRemessaCobrancaQIQuata, Bradesco400, ImportaRetornoCobrancaQIQuata, 237, kControle, Eco{71, 12, 71}},
        {"uy3", GeraRemessaCobrancaUY3, Bradesco400, ImportaRetornoCobrancaUY3, 457, kControle, Eco{71, 12, 71}},
        {"finaxis", GeraRemessaCobrancaFinaxis, Bradesco400, ImportaRetornoCobrancaFinaxis, 94, kControle, Eco{71, 12, 71}},
        {"ouribank", GeraRemessaCobrancaOuribank, Bradesco400, ImportaRetornoCobrancaOuribank, 712, kControle, Eco{71, 12, 71}},
        {"bradesco_generica", GeraRemessaCobrancaBradescoGenerica, Bradesco400, ImportaRetornoCobrancaBradescoGenerica, 123,
         kControle, Eco{71, 12, 71}, u'1', 123},
        {"bocombbm", GeraRemessaCobrancaBocomBBM, Bradesco400, ImportaRetornoCobrancaBocomBBM, 33, kControle, Eco{71, 12, 71}},
        // BMP's control field holds the title key alone, in its first fifteen positions.
        {"BMP", GeraRemessaCobrancaBMP, Bradesco400, ImportaRetornoCobrancaBMP, 274, kControle, Eco{71, 12, 71}},
        {"sifra_opiniao", GeraRemessaCobrancaSifraOpiniao, Bradesco400, ImportaRetornoCobrancaSifraOpiniao, 348,
         Eco{352, 25, 352}, std::nullopt},
        // The Sofisa layouts: the bank gives its own number back at 95-107 (63-74 holds the
        // correspondent's).
        {"sofisa", GeraRemessaCobrancaSofisa, SofisaV1, ImportaRetornoCobrancaSofisa, 637, kControle, Eco{71, 13, 95}},
        {"sofisav2", GeraRemessaCobrancaSofisaV2, Sofisa400, ImportaRetornoCobrancaSofisaV2, 637, kControle, Eco{74, 13, 95}},
        {"rendimento", GeraRemessaCobrancaRendimento, Sofisa400, ImportaRetornoCobrancaRendimento, 633, kControle, Eco{71, 13, 95}},
        {"bocombbm107", GeraRemessaCobrancaBocomBBM107, Sofisa400, ImportaRetornoCobrancaBocomBBM107, 107, kControle,
         Eco{75, 12, 63}, u'1', 107},
        {"voiter", GeraRemessaCobrancaVoiter, LinhasFibra, ImportaRetornoCobrancaVoiter, 653, kControle, Eco{63, 8, 63}},
        {"prosper", GeraRemessaCobrancaProsper, Factoring, ImportaRetornoCobrancaProsper, 638, kControle, Eco{63, 12, 63}},
        // The Itau layouts.
        {"itau_jan00", GeraRemessaCobrancaItauVersaoJan00, ItauComLegado, ImportaRetornoCobrancaItauVersaoJan00, 341, kControle,
         Eco{63, 8, 63}},
        {"itau_novoCNAB400", GeraRemessaCobrancaItauNovoCNAB400, ItauComLegado, ImportaRetornoCobrancaItauNovoCNAB400, 341,
         kControle, Eco{63, 8, 63}},
        // UBS Pactual's writer registers no number: the bank numbers the titles it holds.
        {"ubspactual", GeraRemessaCobrancaUbsPactual, Ubs, ImportaRetornoCobrancaUbsPactual, 208, kControle, std::nullopt},
        {"c6bank", GeraRemessaCobrancaC6Bank, LinhasC6, ImportaRetornoCobrancaC6Bank, 336, kControle, Eco{63, 12, 63}},
        {"cruzeirodosul", GeraRemessaCobrancaCruzeiroDoSul, ItauComLegado, ImportaRetornoCobrancaCruzeiroDoSul, 229, kControle,
         Eco{63, 12, 63}},
        // The Fibra layouts.
        {"fibra", GeraRemessaCobrancaFibra, LinhasFibra, ImportaRetornoCobrancaFibra, 224, kControle, Eco{63, 12, 63}},
        {"fibra_v3", GeraRemessaCobrancaFibraV3, LinhasFibra, ImportaRetornoCobrancaFibraV3, 224, kControle, Eco{71, 13, 71}},
        {"fibra_v4", GeraRemessaCobrancaFibraV4, LinhasFibra, ImportaRetornoCobrancaFibraV4, 224, kControle, Eco{63, 11, 63}},
        // Version 5 is read by the version 4 reader: its titles of other banks carry their
        // number at 74-86, where the return has the bank's own.
        {"fibra_v5", GeraRemessaCobrancaFibraV5, LinhasFibra, ImportaRetornoCobrancaFibraV4, 224, kControle, Eco{63, 11, 63}},
        {"banconordeste", GeraRemessaCobrancaBancoNordeste, LinhasFibra, ImportaRetornoCobrancaBancoNordeste, 4, kControle,
         Eco{63, 8, 63}},
        {"indusval", GeraRemessaCobrancaIndusval, FibraEntradas, ImportaRetornoCobrancaIndusval, 653, kControle, Eco{71, 12, 63}},
        {"pine", GeraRemessaCobrancaPine, LinhasFibra, ImportaRetornoCobrancaPine, 643, kControle, Eco{63, 11, 63}},
        {"abc_brasil", GeraRemessaCobrancaAbcBrasil, LinhasFibra, ImportaRetornoCobrancaAbcBrasil, 246, kControle,
         Eco{74, 13, 95}},
        // The CitiBank layouts.
        // CitiBank takes the key as the title and looks nothing up by the number.
        {"citibank", GeraRemessaCobrancaCitiBank, LinhasCitiBank, ImportaRetornoCobrancaCitiBank, 745, kControle, std::nullopt},
        {"hsbc", GeraRemessaCobrancaHSBC, LinhasCitiBank, ImportaRetornoCobrancaHSBC, 399, kControle, Eco{63, 11, 63}},
        {"unibanco", GeraRemessaCobrancaUnibanco, LinhasCitiBank, ImportaRetornoCobrancaUnibanco, 409, kControle,
         Eco{63, 11, 63}},
        {"rural", GeraRemessaCobrancaRural, LinhasCitiBank, ImportaRetornoCobrancaRural, 453, kControle, Eco{63, 8, 63}},
        {"bic", GeraRemessaCobrancaBic, LinhasCitiBank, ImportaRetornoCobrancaBic, 320, kControle, Eco{63, 8, 127}},
        // Caixa and Sicredi. Caixa's return gives the company's document number back where
        // its reader takes the key (117-126), and the writer registers the title number
        // there, not the key: the titles meet by the bank's number alone.
        {"caixa", GeraRemessaCobrancaCaixa, Caixa, ImportaRetornoCobrancaCaixa, 104, kSemChave, Eco{57, 17, 57}},
        {"caixav2", GeraRemessaCobrancaCaixaV2, Caixa, ImportaRetornoCobrancaCaixaV2, 104, kSemChave, Eco{57, 17, 57}},
        {"sicredi", GeraRemessaCobrancaSicredi, Sicredi, ImportaRetornoCobrancaSicredi, 748, kSemChave, Eco{48, 15, 48}},
        // Safra.
        {"safra", GeraRemessaCobrancaSafra, LinhasSafra, ImportaRetornoCobrancaSafra, 422, kControle, Eco{63, 9, 63}},
        {"safrav1", GeraRemessaCobrancaSafrav1, LinhasSafra, ImportaRetornoCobrancaSafrav1, 422, kControle, Eco{63, 9, 63}},
        // Daycoval and the AutBank correspondent.
        // Daycoval's return has 63-70 for the bank's number; its writer registers the
        // correspondent's number at 71-83.
        {"daycoval", GeraRemessaCobrancaDaycoval, LinhasDaycoval, ImportaRetornoCobrancaDaycoval, 707, kControle,
         std::nullopt},
        {"daycovalv1", GeraRemessaCobrancaDaycovalv1, LinhasDaycoval, ImportaRetornoCobrancaDaycoval, 707, kControle,
         std::nullopt},
        {"daycovalv2", GeraRemessaCobrancaDaycovalV2, LinhasDaycoval, ImportaRetornoCobrancaDaycoval, 707, kControle,
         Eco{63, 8, 63}},
        {"daycoval_102018", GeraRemessaCobrancaDaycovalv102018, LinhasDaycoval, ImportaRetornoCobrancaDaycovalv102018, 707,
         kControle, Eco{71, 13, 95}},
        {"correspondente_autbank", GeraRemessaCobrancaCorrespondenteAutBank, LinhasAutBank,
         ImportaRetornoCobrancaCorrespondenteAutBank, 623, kControle, Eco{63, 8, 63}, u'1', 0, 623},
        // Santander.
        {"santander", GeraRemessaCobrancaSantander, LinhasSantander, ImportaRetornoCobrancaSantander, 33, kControle,
         Eco{63, 8, 63}},
        {"banespa", GeraRemessaCobrancaBanespa, LinhasSantander, ImportaRetornoCobrancaBanespa, 33, kControle, Eco{63, 8, 63}},
        // Banco do Brasil.
        {"brasil", GeraRemessaCobrancaBrasil, LinhasBrasil, ImportaRetornoCobrancaBrasil, 1, Eco{39, 25, 39}, Eco{64, 17, 64},
         u'7'},
        // The fund's return has the control field at 38-62 and 15 positions at 63-77 for the
        // number, where the writer registers 17 at 64-80.
        {"fidcs_exodus", GeraRemessaCobrancaFIDCSEXODUS, LinhasBrasil, ImportaRetornoCobrancaFIDCSEXODUS, 1, Eco{39, 25, 38},
         std::nullopt},
        // Industrial do Brasil and Banestes: the bank gives its number back at 127-134,
        // without the check digit Banestes' writer puts after it.
        {"industrial_brasil", GeraRemessaCobrancaIndustrialBrasil, LinhasIndustrial, ImportaRetornoCobrancaIndustrialBrasil,
         604, kControle, Eco{63, 8, 127}},
        // Versions 2 and 3 register the number at 63-73; the reader's second search reads it there.
        {"industrial_brasilv2", GeraRemessaCobrancaIndustrialBrasilV2, LinhasFibra, ImportaRetornoCobrancaIndustrialBrasil,
         604, kControle, Eco{63, 11, 63}},
        {"industrial_brasilv3", GeraRemessaCobrancaIndustrialBrasilV3, LinhasFibra, ImportaRetornoCobrancaIndustrialBrasil,
         604, kControle, Eco{63, 11, 63}},
        {"banestes", GeraRemessaCobrancaBanestes, LinhasIndustrial, ImportaRetornoCobrancaBanestes, 604, kControle,
         Eco{64, 8, 127}},
        // Factoring companies.
        {"votorantim", GeraRemessaCobrancaVotorantim, Factoring, ImportaRetornoCobrancaVotorantim, 655, kControle,
         Eco{63, 10, 63}},
        // Kobold's writer asks the host's database for its check digit: it meets its
        // reader in tests/db.
        {"trend_bank", GeraRemessaCobrancaTrendBank, Factoring, ImportaRetornoCobrancaTrendBank, 0, Eco{31, 32, 31},
         std::nullopt},
        {"factoring_na", GeraRemessaCobrancaFactoringNA, Factoring, ImportaRetornoCobrancaFactoringNa, 237, kControle,
         Eco{63, 17, 63}},
        {"creditpartners", GeraRemessaCobrancaCreditPartners, Factoring, ImportaRetornoCobrancaCreditPartners, 341, kSemChave,
         Eco{63, 17, 63}},
        // Banco Paulista: the control field cut to 21 (8 of the account key, 13 of the title
        // key), the Bradesco number at 59-70 given back at 59-69, without its check digit;
        // titles are looked up under 604.
        {"paulista", GeraRemessaCobrancaPaulista, LinhasPaulista, ImportaRetornoCobrancaPaulista, 604, Eco{38, 21, 38},
         Eco{59, 12, 59}},
        // Sicoob's CNAB 400 file (item 1): the number registered at 63-74 given back at
        // 63-73, without its check digit.
        {"sicoob_400", GeraRemessaCobrancaSicoob, Cnab240<756>, ImportaRetornoCobrancaSicoob, 756, kControle,
         Eco{63, 12, 63}},
        // CNAB 240: the company's identification of the title (P 196-220) comes back at T
        // 106-130. Banco do Brasil's number (P 38-57) comes back at T 38-57; the writer
        // registers no number of its own for Bradesco or Itaú.
        {"cnab240_001", GeraRemessaCobrancaCNAB240, Cnab240<1>, ImportaRetornoCobrancaCNAB240, 1, Eco{196, 25, 106},
         Eco{38, 20, 38}, u'3', 0, 1, 0, true},
        {"cnab240_237", GeraRemessaCobrancaCNAB240, Cnab240<237>, ImportaRetornoCobrancaCNAB240, 237, Eco{196, 25, 106},
         std::nullopt, u'3', 0, 237, 0, true},
        {"cnab240_341", GeraRemessaCobrancaCNAB240, Cnab240<341>, ImportaRetornoCobrancaCNAB240, 341, Eco{196, 25, 106},
         std::nullopt, u'3', 0, 341, 0, true},
        // Sicoob's number at P 38-57 carries the parcel, the modality and the form type
        // after its ten digits, and the reader takes all twenty: the titles meet by key.
        {"sicoob_240", GeraRemessaCobrancaSicoob, Cnab240<756>, ImportaRetornoCobrancaSicoob, 756, Eco{196, 25, 106},
         std::nullopt, u'3', 0, 756, 0, true},
    };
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
    EXPECT_EQ(m.captured(1).toInt(), e.bancoTitulo) << chamada.toStdString();
    return {m.captured(2).toDouble(), Digitos(m.captured(3))};
}

// Reads the lines with the bank's reader; `semTitulo`: a key no title has. The lookups it
// made, and, for a reader that takes the key as the title without one, the title stored.
QStringList Le(const Encontro& e, const QString& pasta, const QStringList& linhas, double semTitulo)
{
    ContextoRetornoMemoria ctx;
    if (e.bancoDaConsulta) {
        ctx.banco.Append();
        ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(e.bancoDaConsulta);
        ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("BANCO EXEMPLO"));
        ctx.banco.Post();
    }
    if (e.bancoDoRetorno)
        ctx.codigo_banco = e.bancoDoRetorno;
    ctx.itemLayout = e.item;
    if (semTitulo > 0)
        ctx.titulosInexistentes.push_back(semTitulo);
    ctx.ArquivoImportado = EscreveArquivoRetorno(pasta, QStringLiteral("CB150101.RET"), linhas);
    const ResultadoRetorno r = ExecutaRetorno(e.leitor, ctx);
    EXPECT_TRUE(r.concluiu) << r.erro.toStdString();
    QStringList chamadas;
    for (const QString& c : std::as_const(ctx.chamadas))
        if (c.startsWith(QLatin1String("LocalizaSequencialTitulo(")))
            chamadas << c;
    for (const QVariantMap& gravada : ctx.gravadas)
        if (semTitulo == 0 && chamadas.isEmpty())
            chamadas << QStringLiteral("LocalizaSequencialTitulo(%1, %2, , 0)")
                            .arg(e.bancoTitulo)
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

TEST_P(EscritorELeitor, CadaTituloVoltaPelaSuaChave)
{
    const Encontro& e = GetParam();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoMemoria remessa;
    remessa.DefineNomeArquivo(pasta.filePath(QStringLiteral("CB150101.REM")));
    remessa.itemLayout = e.item;
    e.linhas(remessa);
    NumerosDosTitulos(remessa);
    std::vector<double> chaves;
    for (remessa.linhas.First(); !remessa.linhas.Eof(); remessa.linhas.Next())
        chaves.push_back(remessa.linhas.FieldByName(QStringLiteral("SEU_NUMERO")).AsString().right(15).toDouble());
    remessa.linhas.First();
    const ResultadoRemessa escrita = ExecutaRemessa(e.escritor, remessa);
    ASSERT_TRUE(escrita.concluiu) << escrita.erro.toStdString();

    std::vector<QString> detalhes;
    for (const QByteArray& registro : Registros(escrita.arquivo)) {
        const QString escrito = QString::fromLatin1(registro).chopped(registro.endsWith('\r') ? 1 : 0);
        // A title's second detail record (its instructions) repeats its control field.
        const bool detalhe = e.cnab240 ? escrito.size() >= 14 && escrito[7] == u'3' && escrito[13] == u'P'
                                       : escrito.startsWith(e.detalhe);
        if (detalhe &&
            (detalhes.empty() || e.controle.largura == 0 ||
             QStringView(detalhes.back()).mid(e.controle.escrito - 1, e.controle.largura) !=
                 QStringView(escrito).mid(e.controle.escrito - 1, e.controle.largura)))
            detalhes.push_back(escrito);
    }
    ASSERT_EQ(detalhes.size(), chaves.size());

    int numerosConferidos = 0;
    for (size_t i = 0; i < detalhes.size(); ++i) {
        const QString& escrito = detalhes[i];
        SCOPED_TRACE(escrito.toStdString());
        LinhaTeste linha(e.cnab240 ? 240 : 400);
        if (e.cnab240)
            linha.Em(1, QStringLiteral("0000001"))
                .Em(8, QStringLiteral("3"))
                .Em(9, QStringLiteral("00001"))
                .Em(14, QStringLiteral("T"))
                .Em(16, QStringLiteral("02"));
        else
            linha.Em(1, QString(e.detalhe)).Em(109, QStringLiteral("02")).Em(111, QStringLiteral("100125")).Em(395, QStringLiteral("000002"));
        if (e.controle.largura > 0)
            linha.Em(e.controle.lido, escrito.mid(e.controle.escrito - 1, e.controle.largura));
        QString numeroEscrito;
        if (e.numero) {
            numeroEscrito = Digitos(QStringView(escrito).mid(e.numero->escrito - 1, e.numero->largura));
            linha.Em(e.numero->lido, escrito.mid(e.numero->escrito - 1, e.numero->largura));
        }

        // The CNAB 240 header comes from the test form, which gives it and every record the
        // return's bank.
        const QStringList linhas =
            e.cnab240 ? QStringList{linha.Texto(), LinhaTeste(240)
                                                       .Em(1, QStringLiteral("0000001"))
                                                       .Em(8, QStringLiteral("3"))
                                                       .Em(9, QStringLiteral("00002"))
                                                       .Em(14, QStringLiteral("U"))
                                                       .Em(16, QStringLiteral("02"))
                                                       .Texto()}
                      : QStringList{LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Texto(), linha.Texto()};
        // By the key; then, with no title of that key, by the bank's number.
        const QStringList pelaChave = Le(e, pasta.path(), linhas, 0);
        bool achou = false;
        for (const QString& chamada : pelaChave)
            achou = achou || DaChamada(chamada, e).chave == chaves[i];
        if (e.controle.largura > 0) {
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
    if (e.numero) {
        EXPECT_GT(numerosConferidos, 0) << "nenhum título com número do banco escrito";
    }
}

INSTANTIATE_TEST_SUITE_P(Bancos, EscritorELeitor, ::testing::ValuesIn(Encontros()),
                         [](const ::testing::TestParamInfo<Encontro>& i) { return std::string(i.param.nome); });

} // namespace
