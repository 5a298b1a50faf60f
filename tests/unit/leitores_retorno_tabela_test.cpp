// Every return reader export in one table: the layout items it reads (with the rows of
// a small hand-built file), the layout message of the item it has not, and the message
// of a refused file name. Each row runs once through the export found by its name, as
// the host reaches it, and once through its entry routine; the table must name every
// reader of the export list, so a new reader without a row fails here.
#include "core/erros.h"
#include "support/caminhos.h"
#include "layouts/exportacoes.h"

#include "leitores_retorno_teste.h"
#include "support/rotinas_exportadas.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>
#include <random>

namespace {

using namespace kt::teste;
using namespace kt::layouts::retorno;

QString U(const char* s) { return QString::fromUtf8(s); }

// ---- the files ----------------------------------------------------------------------

// A CNAB 400 title line of record type `tipo`: control field at 38 (account key 42,
// title key 12345), title number at 63, occurrence 06 at 109 dated 10/01/2025 at 111,
// expenses 1.50 at 176, amount paid 123.45 at 254, sequence number at 395.
QString Detalhe400(const char* tipo, int sequencia)
{
    return LinhaTeste()
        .Em(1, QString::fromLatin1(tipo))
        .Em(38, QStringLiteral("0000000042000000000012345"))
        .Em(63, QStringLiteral("12345678"))
        .Em(109, QStringLiteral("06"))
        .Em(111, QStringLiteral("100125"))
        .Em(176, QStringLiteral("0000000000150"))
        .Em(254, QStringLiteral("0000000012345"))
        .Em(395, QStringLiteral("%1").arg(sequencia, 6, 10, QChar(u'0')))
        .Texto();
}

// Header "02RETORNO01COBRANCA", title lines of record types 1, 7, 8 and 2, trailer "9"
// (with `contaNoTrailer` at 6 when given). A reader of type 1 alone reads one row, one
// of types 1, 7 and 8 three, Banco do Brasil's (type 7) one.
QStringList Arquivo400(const char* contaNoTrailer = "")
{
    return {LinhaTeste().Em(1, QStringLiteral("02RETORNO01COBRANCA")).Em(395, QStringLiteral("000001")).Texto(),
            Detalhe400("1", 2),
            Detalhe400("7", 3),
            Detalhe400("8", 4),
            Detalhe400("2", 5),
            LinhaTeste()
                .Em(1, QStringLiteral("9"))
                .Em(6, QString::fromLatin1(contaNoTrailer))
                .Em(395, QStringLiteral("000006"))
                .Texto()};
}

QStringList Arquivo400Geral() { return Arquivo400(); }

// Sicredi's trailer carries the account code 01234 at 6.
QStringList Arquivo400Sicredi() { return Arquivo400("01234"); }

// The same lines, 444 characters long (blanks after 400).
QStringList Arquivo444()
{
    QStringList linhas = Arquivo400();
    for (QString& l : linhas)
        l = l.leftJustified(444, u' ');
    return linhas;
}

// A FEBRABAN CNAB 240 file of bank 341: file header ("0" at 8, "2" at 143), one title
// (segment T, occurrence 06 at 16, bank number at 38; segment U, amount paid 123.45 at
// 78, dates 10/01/2025 at 138 and 13/01/2025 at 146), file trailer ("9" at 8). The row
// of the title is stored on its T and again on its U: two stores.
QString Registro240(const char* tipo, const char* lote = "0001")
{
    return LinhaTeste(240).Em(1, QStringLiteral("341")).Em(4, QString::fromLatin1(lote)).Em(8, QString::fromLatin1(tipo)).Texto();
}
QStringList Arquivo240()
{
    const auto segmento = [](const char* letra) {
        return LinhaTeste(240)
            .Em(1, QStringLiteral("34100013"))
            .Em(9, letra[0] == 'T' ? QStringLiteral("00001") : QStringLiteral("00002"))
            .Em(14, QString::fromLatin1(letra))
            .Em(16, QStringLiteral("06"));
    };
    return {LinhaTeste(240).Em(1, QStringLiteral("34100000")).Em(143, QStringLiteral("2")).Texto(),
            segmento("T").Em(38, QStringLiteral("00000000000012345678")).Texto(),
            segmento("U")
                .Em(78, QStringLiteral("000000000012345"))
                .Em(138, QStringLiteral("10012025"))
                .Em(146, QStringLiteral("13012025"))
                .Texto(),
            Registro240("9", "9999")};
}

// ---- the context each reader needs ----------------------------------------------------

// The generic readers name the bank of the return's row in their messages.
void BancoExemplo(ContextoRetornoMemoria& ctx)
{
    ctx.banco.Append();
    ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(999);
    ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("Banco Exemplo S/A"));
    ctx.banco.Post();
}
void BancoBocom(ContextoRetornoMemoria& ctx)
{
    ctx.banco.Append();
    ctx.banco.FieldByName(QStringLiteral("CODIGO_BANCO")).SetValue(107);
    ctx.banco.FieldByName(QStringLiteral("NOME")).SetValue(QStringLiteral("BOCOM BBM"));
    ctx.banco.Post();
}
// Sicredi checks the trailer's account against the return's: both are account 30.
void ContaSicredi(ContextoRetornoMemoria& ctx)
{
    ctx.DefineSeqConta(30);
    ctx.contasPorNumero[1234] = 30;
}
// The generic CNAB 240 reader is the return's bank's.
void Banco341(ContextoRetornoMemoria& ctx) { ctx.DefineCodigoBanco(341); }

// ---- the table ------------------------------------------------------------------------

using Arquivo = QStringList (*)();
using Prepara = void (*)(ContextoRetornoMemoria&);

// A second layout item a reader reads, from a file of its own.
struct OutroItem {
    int item = -1;
    Arquivo arquivo = nullptr;
    size_t linhas = 0;
};

// What a reader's row needs beyond its defaults (the general CNAB 400 file, one row from
// it, CNAB 444 not read).
struct Entrada {
    const char* exportacao;
    const char* nomeRecusado;   // whom a refused file name's message names; null: Kobold's text
    const char* mensagemLayout; // what item 0 (CNAB 240) shows; null: a CNAB 240 reader, item 0 reads
    bool le444 = false;         // item 2 (CNAB 444) reads that file too, and its lines made 444 long
    size_t linhas = 1;          // rows stored from that file
    Arquivo arquivo = Arquivo400Geral;   // the file of the layout item it reads
    Prepara prepara = nullptr;
    OutroItem outro = {};
};

// A row of the table: the entry with the routine the export list gives its export.
struct Leitor : Entrada {
    RotinaRetorno rotina;
    const char* nomeRotina;     // as the export list names it
};

QString Nome(const char* banco)
{
    return U("Nome do arquivo fora do padrão para %1.\rVerifique os prefixos e extensões de retorno, cadastrados no "
             "Banco.")
        .arg(U(banco));
}

// Each reader's entry, by its export. The name message names "o Banco X", the layout
// message mostly "o X".
const std::vector<Entrada>& Entradas()
{
    static const std::vector<Entrada> t = {
        // Bradesco layout.
        {"ex_importa_retorno_cobranca_bradesco",
         "o Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco.", true},
        {"ex_importa_retorno_cobranca_athena",
         "o Banco Athena", "Layout \"CNAB240\" não disponível para o Athena.", true},
        {"ex_importa_retorno_cobranca_bocombbm",
         "o Banco Bocom BBM", "Layout \"CNAB240\" não disponível para o Bocom BBM.", true},
        {"ex_importa_retorno_cobranca_sulinvest",
         "o Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        {"ex_importa_retorno_cobranca_vale_cred",
         "o Factoring ValeCred", "Layout \"CNAB240\" não disponível para a ValeCred."},
        {"ex_importa_retorno_cobranca_sifra_opiniao",
         "o Banco Sifra/Opinião", "Layout \"CNAB240\" não disponível para o Sifra/Opinião."},
        {"ex_importa_retorno_RedFactoring", "o Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        {"ex_importa_retorno_cobranca_qi_quata",
         "o Banco QI SCD", "Layout \"CNAB240\" não disponível para o QI SCD.", true},
        {"ex_importa_retorno_cobranca_uy3", "o Banco UY3", "Layout \"CNAB240\" não disponível para o UY3.", true},
        {"ex_importa_retorno_cobranca_finaxis",
         "o Banco Finaxis", "Layout \"CNAB240\" não disponível para o Finaxis.", true},
        {"ex_importa_retorno_cobranca_ouribank",
         "o Banco Ouribank", "Layout \"CNAB240\" não disponível para o Ouribank.", true},
        {"ex_importa_retorno_cobranca_bradesco_generica",
         "o Banco Exemplo S/A",
         "Layout \"CNAB240\" não disponível para o Banco Exemplo S/A.", true, 1, Arquivo400Geral, BancoExemplo},
        {"ex_importa_retorno_cobranca_BMP",
         "o Banco BMP Money Plus", "Layout \"CNAB240\" não disponível para o BMP Money Plus.", true},
        {"ex_importa_retorno_cobranca_bocombbm107",
         "o BOCOM BBM", "Layout \"CNAB240\" não disponível para o BOCOM BBM.", true, 1, Arquivo400Geral, BancoBocom},
        // Itaú layout.
        {"ex_importa_retorno_cobranca_itau_jan00",
         "o Banco Itaú", "Layout \"CNAB240\" não disponível para o Itaú.", true},
        {"ex_importa_retorno_cobranca_itau_novoCNAB400",
         "o Banco Itaú", "Layout \"CNAB240\" não disponível para o Itaú."},
        {"ex_importa_retorno_cobranca_c6bank",
         "o Banco Itaú", "Layout \"CNAB240\" não disponível para o C6Bank.", true},
        {"ex_importa_retorno_cobranca_ubspactual",
         "o Banco Ubs Pactual", "Layout \"CNAB240\" não disponível para o Ubs Pactual."},
        {"ex_importa_retorno_cobranca_kobold", nullptr, "Layout \"CNAB240\" não disponível para o Kobold."},
        // Sofisa, Voiter and Prosper: records 7 and 8 are titles too for Sofisa.
        {"ex_importa_retorno_cobranca_sofisa",
         "o Banco Sofisa", "Layout \"CNAB240\" não disponível para o Sofisa.", false, 3},
        {"ex_importa_retorno_cobranca_sofisa_v2",
         "o Banco Sofisa", "Layout \"CNAB240\" não disponível para o Sofisa.", false, 3},
        {"ex_importa_retorno_cobranca_voiter", "o Banco Voiter", "Layout \"CNAB240\" não disponível para o Voiter."},
        {"ex_importa_retorno_cobranca_prosper", "o Banco Prosper", "Layout \"CNAB240\" não disponível para o Prosper."},
        // Santander layout: BIC reads records 7 and 8 too.
        {"ex_importa_retorno_cobranca_santander",
         "o Banco Santander", "Layout \"CNAB240\" não disponível para o Santander."},
        {"ex_importa_retorno_cobranca_banespa",
         "o Banco Santander Banespa", "Layout \"CNAB240\" não disponível para o Santander Banespa."},
        {"ex_importa_retorno_cobranca_bic", "o Banco BIC", "Layout \"CNAB240\" não disponível para o Bic.", false, 3},
        // No full stop: the message is the bank's as it has always been shown.
        {"ex_importa_retorno_cobranca_banconordeste",
         "o Banco Nordeste", "Layout \"CNAB240\" não disponível para o Banco Nordeste"},
        // Banco do Brasil layout: Banco do Brasil reads record 7, FIDCS Exodus record 1.
        {"ex_importa_retorno_cobranca_brasil",
         "o Banco do Brasil", "Layout \"CNAB240\" não disponível para o Banco do Brasil."},
        {"ex_importa_retorno_cobranca_fidcs_exodus",
         "o Banco do Brasil", "Layout \"CNAB240\" não disponível para a Factoring FIDCS EXODUS."},
        // Pine, Unibanco, Citibank: Citibank reads records 7 and 8 too.
        {"ex_importa_retorno_cobranca_pine", "o Banco Pine S/A", "Layout \"CNAB240\" não disponível para o Pine S/A."},
        {"ex_importa_retorno_cobranca_unibanco",
         "o Banco Unibanco", "Layout \"CNAB240\" não disponível para o Unibanco."},
        {"ex_importa_retorno_cobranca_citibank",
         "o Banco CitiBank", "Layout \"CNAB240\" não disponível para o CitiBank.", false, 3},
        // ABC Brasil layout.
        {"ex_importa_retorno_cobranca_abc_brasil",
         "o Banco Abc Brasil", "Layout \"CNAB240\" não disponível para o Abc Brasil."},
        {"ex_importa_retorno_cobranca_correspondente_autbank",
         "este Banco", "Layout \"CNAB240\" não disponível para este banco."},
        {"ex_importa_retorno_cobranca_daycoval",
         "o Banco Daycoval", "Layout \"CNAB240\" não disponível para o Banco Daycoval."},
        {"ex_importa_retorno_cobranca_daycoval_102018",
         "o Banco Daycoval", "Layout \"CNAB240\" não disponível para o Banco Daycoval."},
        // Rural layout.
        {"ex_importa_retorno_cobranca_rural", "o Banco Rural", "Layout \"CNAB240\" não disponível para o Rural."},
        {"ex_importa_retorno_cobranca_indusval", "o Indusval", "Layout \"CNAB240\" não disponível para o Indusval."},
        // Sicredi.
        {"ex_importa_retorno_cobranca_sicredi",
         "o Banco Sicredi",
         "Layout \"CNAB240\" não disponível para o Sicredi.", false, 1, Arquivo400Sicredi, ContaSicredi},
        {"ex_importa_retorno_cobranca_sicredi_v2",
         "o Banco Sicredi",
         "Layout \"CNAB240\" não disponível para o Sicredi.", false, 1, Arquivo400Sicredi, ContaSicredi},
        // Rendimento and the factorings.
        {"ex_importa_retorno_cobranca_cruzeirodosul",
         "o Banco Cruzeiro do Sul", "Layout \"CNAB240\" não disponível para o Banco Cruzeiro do Sul."},
        {"ex_importa_retorno_cobranca_rendimento",
         "o Banco Rendimento", "Layout \"CNAB240\" não disponível para o Rendimento."},
        {"ex_importa_retorno_cobranca_trend_bank",
         "a Factoring TrendBank", "Layout \"CNAB240\" não disponível para a Factoring TrendBank."},
        {"ex_importa_retorno_cobranca_factoring_na",
         "o Banco Bradesco", "Layout \"CNAB240\" não disponível para o Factoring NA."},
        {"ex_importa_retorno_cobranca_creditpartners",
         "o Banco Bradesco", "Layout \"CNAB240\" não disponível para o Bradesco."},
        // Caixa, Fibra, Safra and HSBC, Industrial do Brasil, Votorantim.
        {"ex_importa_retorno_cobranca_caixa", "o Banco Caixa", "Layout \"CNAB240\" não disponível para o banco Caixa."},
        {"ex_importa_retorno_cobranca_caixav2",
         "o Banco Caixa", "Layout \"CNAB240\" não disponível para o banco Caixa."},
        {"ex_importa_retorno_cobranca_fibra", "o Banco Fibra", "Layout \"CNAB240\" não disponível para o Fibra."},
        {"ex_importa_retorno_cobranca_fibrav3", "o Banco Fibra", "Layout \"CNAB240\" não disponível para o Fibra."},
        {"ex_importa_retorno_cobranca_fibrav4", "o Banco Fibra", "Layout \"CNAB240\" não disponível para o Fibra."},
        {"ex_importa_retorno_cobranca_safra", "o Banco Safra", "Layout \"CNAB240\" não disponível para o Safra."},
        {"ex_importa_retorno_cobranca_safrav1", "o Banco Safra", "Layout \"CNAB240\" não disponível para o Safra."},
        {"ex_importa_retorno_cobranca_hsbc", "o Banco HSBC", "Layout \"CNAB240\" não disponível para o HSBC."},
        {"ex_importa_retorno_cobranca_industrial_brasil",
         "o Banco Industrial do Brasil", "Layout \"CNAB240\" não disponível para o Banco Industrial do Brasil."},
        {"ex_importa_retorno_cobranca_banestes",
         "o Banco Banestes", "Layout \"CNAB240\" não disponível para o Banco Banestes."},
        {"ex_importa_retorno_cobranca_paulista",
         "o Banco Paulista", "Layout \"CNAB240\" não disponível para o Banco Paulista."},
        {"ex_importa_retorno_cobranca_votorantim",
         "o Banco Votorantim", "Layout \"CNAB240\" não disponível para o Votorantim."},
        // CNAB 240: the generic reader reads items 0 and 1 (its title number elsewhere);
        // Sicoob's item 1 is its CNAB 400 layout, of record type 1.
        {"ex_importa_retorno_cobranca_cnab240",
         "o Banco 341", nullptr, false, 2, Arquivo240, Banco341, {1, Arquivo240, 2}},
        {"ex_importa_retorno_cobranca_sicoob",
         "o Banco do Sicoob", nullptr, false, 2, Arquivo240, nullptr, {1, Arquivo400Geral, 1}},
    };
    return t;
}

// The readers as the banks' descriptions name them (their places' readers), each once,
// with its entry; the entries no description names.
struct Feita {
    std::vector<Leitor> tabela;
    std::vector<std::string> semLeitor;
};

const Feita& Feitas()
{
    static const Feita f = [] {
        Feita feita;
        std::map<std::string, const Entrada*> entradas;
        for (const Entrada& e : Entradas())
            entradas.emplace(e.exportacao, &e);
        std::set<std::string> vistos;
        for (const char* leitor : LeitoresDasDescricoes()) {
            const auto e = entradas.find(leitor);
            if (e != entradas.end()) {
                feita.tabela.push_back({*e->second, RotinaDoLeitor(leitor), NomeDaRotina(leitor)});
                vistos.insert(leitor);
            }
        }
        for (const Entrada& e : Entradas())
            if (vistos.count(e.exportacao) == 0)
                feita.semLeitor.push_back(e.exportacao);
        return feita;
    }();
    return f;
}

const std::vector<Leitor>& Tabela() { return Feitas().tabela; }

// Kobold's name message says where else the prefixes are kept.
QString MensagemNome(const Leitor& e)
{
    if (!e.nomeRecusado)
        return U("Nome do arquivo fora do padrão para o Banco Itaú .\rVerifique os prefixos e extensões de retorno, "
                 "cadastrados no Banco ou na Conta.");
    return Nome(e.nomeRecusado);
}

// The export found by name, called as the host calls it.
TLayoutRetorno exportacaoAtual = nullptr;
void PelaExportacao(TContextoRetorno*& form)
{
    TContextoRetorno* p = form;
    exportacaoAtual(&p);
}

// Rows stored from these lines under that layout item, with no message.
void ConfereLeitura(RotinaRetorno rotina, const Leitor& e, const QString& arquivo, int item, size_t linhas)
{
    SCOPED_TRACE(item);
    ContextoRetornoMemoria ctx;
    if (e.prepara)
        e.prepara(ctx);
    ctx.DefineArquivoImportado(arquivo);
    ctx.itemLayout = item;
    const ResultadoRetorno r = ExecutaRetorno(rotina, ctx);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(ctx.gravadas.size(), linhas);
    EXPECT_TRUE(ctx.mensagens.empty()) << (ctx.mensagens.empty() ? std::string() : ctx.mensagens[0].first.toStdString());
}

// A CNAB 400 reader: VerificaItensEMensagens over its file (item 0 shows the layout
// message, 1 and, for CNAB 444, 2 read the rows, 3 reads nothing; a refused name shows
// the name message), then CNAB 444 on lines 444 long. A CNAB 240 reader: item 0 and its
// other item read, 2 and 3 read nothing silently, and a refused name aborts after the
// name check alone.
void ConfereLeitor(RotinaRetorno rotina, const Leitor& e, const QString& pasta)
{
    const QString arquivo = EscreveArquivoRetorno(pasta, QStringLiteral("CB150101.RET"), e.arquivo());
    if (e.mensagemLayout) {
        std::function<void(ContextoRetornoMemoria&)> prepara;
        if (e.prepara)
            prepara = e.prepara;
        VerificaItensEMensagens(rotina, arquivo, e.le444, e.linhas, MensagemNome(e), U(e.mensagemLayout), prepara);
        if (e.le444)
            ConfereLeitura(rotina, e, EscreveArquivoRetorno(pasta, QStringLiteral("CB444.RET"), Arquivo444()), 2,
                           e.linhas);
        return;
    }
    ConfereLeitura(rotina, e, arquivo, 0, e.linhas);
    if (e.outro.arquivo)
        ConfereLeitura(rotina, e, EscreveArquivoRetorno(pasta, QStringLiteral("OUTRO.RET"), e.outro.arquivo()),
                       e.outro.item, e.outro.linhas);
    for (int item : {2, 3})
        ConfereLeitura(rotina, e, arquivo, item, 0);
    ContextoRetornoMemoria recusado;
    if (e.prepara)
        e.prepara(recusado);
    recusado.DefineArquivoImportado(arquivo);
    recusado.itemLayout = 0;
    recusado.nomeAceito = false;
    EXPECT_TRUE(ExecutaRetorno(rotina, recusado).abortou);
    EXPECT_TRUE(recusado.gravadas.empty());
    EXPECT_EQ(recusado.chamadas.size(), 1);
    ASSERT_EQ(recusado.mensagens.size(), 1u);
    EXPECT_EQ(recusado.mensagens[0].first, MensagemNome(e));
    EXPECT_EQ(recusado.mensagens[0].second, TtipoMensagem::alerta);
}

TEST(TabelaDosLeitores, CadaExportacaoPeloNomeEPelaRotina)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    for (const Leitor& e : Tabela()) {
        SCOPED_TRACE(e.exportacao);
        exportacaoAtual = BuscaLayoutRetorno(QString::fromLatin1(e.exportacao));
        ASSERT_NE(exportacaoAtual, nullptr);
        {
            SCOPED_TRACE("pela exportação");
            ConfereLeitor(PelaExportacao, e, pasta.path());
        }
        {
            SCOPED_TRACE("pela rotina");
            ConfereLeitor(e.rotina, e, pasta.path());
        }
    }
}

// The table names each reader of the export list once, with the routine the list gives
// its export; the list is read as the library's build reads it.
TEST(TabelaDosLeitores, NomeiaCadaLeitorDaListaDeExportacoes)
{
    QFile lista((::kt::teste::PastaFonte() + QStringLiteral("/src/host/exports.list")));
    ASSERT_TRUE(lista.open(QIODevice::ReadOnly | QIODevice::Text));
    QMap<QString, QString> rotinas;
    const QRegularExpression linha(QStringLiteral("^retorno\\s+(\\S+)\\s+(\\S+)\\s*$"));
    while (!lista.atEnd()) {
        const QRegularExpressionMatch m = linha.match(QString::fromUtf8(lista.readLine()).trimmed());
        if (m.hasMatch())
            rotinas.insert(m.captured(1), m.captured(2));
    }
    ASSERT_FALSE(rotinas.isEmpty());
    EXPECT_EQ(QSet<QString>(rotinas.keyBegin(), rotinas.keyEnd()),
              QSet<QString>(NomesLayoutRetorno().begin(), NomesLayoutRetorno().end()));

    QSet<QString> naTabela;
    for (const Leitor& e : Tabela()) {
        const QString nome = QString::fromLatin1(e.exportacao);
        EXPECT_FALSE(naTabela.contains(nome)) << "duas linhas para " << e.exportacao;
        naTabela.insert(nome);
        EXPECT_EQ(rotinas.value(nome), QString::fromLatin1(e.nomeRotina)) << e.exportacao;
    }
    for (const QString& nome : rotinas.keys())
        EXPECT_TRUE(naTabela.contains(nome)) << "leitor sem linha na tabela: " << nome.toStdString();
}

// The table is the descriptions': an entry whose export no description names as a reader
// of one of its places is a fault of the table, not a row left out silently.
TEST(TabelaDosLeitores, CadaEntradaEUmLeitorDasDescricoes)
{
    for (const std::string& e : Feitas().semLeitor)
        ADD_FAILURE() << "entrada de um leitor que nenhuma descrição nomeia: " << e;
}

// The frame checks every record's table of fields before the file name: each reader,
// with its name refused, still ends in the name's abort, never in the table's error.
TEST(TabelaDosLeitores, TabelasDeCamposDeCadaLeitorCabemNoLayout)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    for (const Leitor& e : Tabela()) {
        SCOPED_TRACE(e.exportacao);
        ContextoRetornoMemoria ctx;
        if (e.prepara)
            e.prepara(ctx);
        ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), e.arquivo()));
        ctx.itemLayout = e.mensagemLayout ? 1 : 0;
        ctx.nomeAceito = false;
        const ResultadoRetorno r = ExecutaRetorno(e.rotina, ctx);
        EXPECT_TRUE(r.abortou) << r.erro.toStdString();
        EXPECT_TRUE(r.erro.isEmpty()) << r.erro.toStdString();
    }
}

// A table is refused when two fields overlap, a field passes the record's end, or a field
// declared inside another is not wholly inside a field that starts where it says; the same
// field read twice and a declared nested field are accepted.
TEST(TabelaDosLeitores, TabelaDeCamposRecusaSobreposicaoEAceitaCampoDeclaradoDentro)
{
    struct Caso {
        const char* nome;
        std::vector<Passo> passos;
        int tamanho;
        bool aceita;
    };
    const Caso casos[] = {
        {"controle com as chaves dentro",
         {Texto(38, 25, "SEU_NUMERO"), LeChaveTituloDoControle(38).Dentro(38), LeChaveContaDoControle(38).Dentro(38),
          LeIdentificacaoDoControle(38), Data(111, 6, "DATA_MOVIMENTO"), DataComCabecalho(111, 6, "DATA_CREDITO"),
          Numero(395, 6, "LINHA")},
         400, true},
        {"chave sobre o controle sem declarar", {Texto(38, 25, "SEU_NUMERO"), LeChaveTituloDoControle(38)}, 400, false},
        {"declarada dentro de campo que não começa ali", {Texto(38, 25, "SEU_NUMERO"), LeChaveTituloDoControle(38).Dentro(40)}, 400, false},
        {"declarada dentro mas saindo dele", {Texto(38, 25, "SEU_NUMERO"), LeChaveTitulo(55, 15).Dentro(38)}, 400, false},
        {"declarada dentro de nada", {LeChaveTituloDoControle(38).Dentro(38)}, 400, false},
        {"valores sobrepostos", {Quantia(254, 13, "VALOR_PAGO"), Data(260, 6, "DATA_CREDITO")}, 400, false},
        {"passa do fim do registro", {Numero(395, 7, "LINHA")}, 400, false},
        {"campo de 444 posições", {Texto(401, 44, "SEU_NUMERO")}, 444, true},
        {"passa do fim do CNAB 240", {Quantia(230, 15, "VALOR_PAGO")}, 240, false},
        {"campo de passo próprio sobre outro",
         {Quantia(254, 13, "VALOR_PAGO"), PassoProprio([](Leitura&) {}, {CampoNumeroDe(260, 2, QStringLiteral("X"))})},
         400, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RegistroDetalhe r;
        r.passos = c.passos;
        if (c.aceita) {
            const std::vector<CampoLido> tabela = TabelaDoRegistro(r, c.tamanho);
            size_t campos = 0;
            for (const Passo& p : c.passos)
                campos += p.Campos().size();
            EXPECT_EQ(tabela.size(), campos);
        } else {
            EXPECT_THROW(TabelaDoRegistro(r, c.tamanho), Erro);
        }
    }

    // A reader whose table does not fit reads nothing.
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoRetornoMemoria ctx;
    ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), Arquivo400()));
    LeitorRetorno leitor;
    leitor.bancoArquivo = 237;
    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = {Texto(38, 25, "SEU_NUMERO"), LeChaveTituloDoControle(38)};
    leitor.registros.push_back(detalhe);
    EXPECT_THROW(LeRetorno(ctx, leitor), Erro);
    EXPECT_TRUE(ctx.gravadas.empty());
    EXPECT_TRUE(ctx.chamadas.isEmpty());
}


// ---- the same lines in either encoding --------------------------------------------------

// A file of the single-byte code page is read from its bytes, a UTF-8 one from its
// decoded text: the same lines, written both ways, give every reader the same rows, the
// same lookups, the same messages and the same refusal. The lines are the reader's own
// file with fields spoiled at random: digits moved, blanks, letters, signs, control
// characters, the letters Windows-1252 puts at 0x80-0x9F, dates that are no day of the
// calendar, lines cut short.
QString Estraga(QString linha, std::mt19937_64& sorte)
{
    static const char16_t caracteres[] = {u' ', u'A', u'Z', u'a', u'-', u'+', u'.', u',', u'/', u'\t', u'\x01',
                                          u'\x1F', u'\u20AC', u'\u0160', u'\u0178', u'\u00C7', u'\u00FF', u'\u00A0'};
    static const char* const datas[] = {"290224", "290225", "310425", "000000", "999999", "311299", "010100",
                                        "29022000", "29021900", "00000000", "31122025", "0000", "  0 "};
    const auto ao = [&sorte](qsizetype n) { return n > 0 ? static_cast<qsizetype>(sorte() % static_cast<quint64>(n)) : 0; };
    const int estragos = 1 + static_cast<int>(sorte() % 4);
    for (int e = 0; e < estragos && !linha.isEmpty(); ++e) {
        const qsizetype onde = ao(linha.size());
        switch (sorte() % 10) {
        case 0:
            linha.truncate(onde);
            break;
        case 1:
        case 2: {
            const QString data = QString::fromLatin1(datas[ao(std::size(datas))]);
            linha.replace(onde, std::min<qsizetype>(data.size(), linha.size() - onde), data.left(linha.size() - onde));
            break;
        }
        case 3:
        case 4:
        case 5:
            for (qsizetype i = onde, fim = std::min<qsizetype>(linha.size(), onde + 1 + ao(8)); i < fim; ++i)
                linha[i] = QChar(u'0' + static_cast<char16_t>(sorte() % 10));
            break;
        default:
            linha[onde] = QChar(caracteres[ao(std::size(caracteres))]);
            break;
        }
    }
    return linha;
}

struct Leitura1252EUtf8 {
    ResultadoRetorno resultado;
    std::vector<QVariantMap> gravadas;
    std::vector<QVariantMap> erros;
    QStringList chamadas;
    std::vector<std::pair<QString, TtipoMensagem>> mensagens;
};

Leitura1252EUtf8 LeArquivo(const Leitor& e, const QString& arquivo)
{
    ContextoRetornoMemoria ctx;
    if (e.prepara)
        e.prepara(ctx);
    ctx.cabecalhoDoBanco = false;   // the file as written, in either encoding
    ctx.trailerDoArquivo = false;
    ctx.DefineArquivoImportado(arquivo);
    ctx.itemLayout = e.mensagemLayout ? 1 : 0;
    Leitura1252EUtf8 r;
    r.resultado = ExecutaRetorno(e.rotina, ctx);
    r.gravadas = ctx.gravadas;
    r.erros = Linhas(ctx.erros);
    r.chamadas = ctx.chamadas;
    r.mensagens = ctx.mensagens;
    return r;
}

TEST(TabelaDosLeitores, MesmasLinhasEmWindows1252EEmUtf8DaoAMesmaLeitura)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString arquivo = pasta.filePath(QStringLiteral("CB150101.RET"));
    std::mt19937_64 sorte(53);
    int pelosBytes = 0;
    for (const Leitor& e : Tabela()) {
        SCOPED_TRACE(e.exportacao);
        // The reader's file with the header of its bank, as the name check leaves it.
        std::vector<QString> base;
        {
            ContextoRetornoMemoria ctx;
            if (e.prepara)
                e.prepara(ctx);
            ctx.DefineArquivoImportado(EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), e.arquivo()));
            ctx.itemLayout = e.mensagemLayout ? 1 : 0;
            ASSERT_TRUE(ExecutaRetorno(e.rotina, ctx).concluiu);
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QStringList lidas = LinhasDoArquivo(DecodificaAnsi(f.readAll()));
            base.assign(lidas.begin(), lidas.end());
        }
        ASSERT_GE(base.size(), 3u);
        for (int variante = 0; variante < 60; ++variante) {
            // The header, some of the detail lines in any order, the trailer; each
            // spoiled or not.
            QStringList linhas;
            const auto talvez = [&sorte](const QString& l, int em) { return sorte() % 10 < static_cast<quint64>(em) ? Estraga(l, sorte) : l; };
            linhas << talvez(base.front(), 2);
            for (int i = 0; i < 8; ++i)
                linhas << talvez(base[1 + sorte() % (base.size() - 2)], 8);
            linhas << talvez(base.back(), 1);

            EscreveArquivoRetorno(pasta.path(), QStringLiteral("CB150101.RET"), linhas);
            if (!LinhasRetorno(arquivo).UmByteACaractere())
                continue;   // bytes that happen to be UTF-8 too: read as such
            ++pelosBytes;
            const Leitura1252EUtf8 ansi = LeArquivo(e, arquivo);

            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("\xEF\xBB\xBF");
            for (const QString& l : linhas)
                f.write((l + QStringLiteral("\r\n")).toUtf8());
            f.close();
            const Leitura1252EUtf8 utf8 = LeArquivo(e, arquivo);

            const std::string onde = "variante " + std::to_string(variante) + ":\n" + linhas.join(u'\n').toStdString();
            ASSERT_EQ(ansi.resultado.concluiu, utf8.resultado.concluiu) << onde;
            ASSERT_EQ(ansi.resultado.abortou, utf8.resultado.abortou) << onde;
            ASSERT_EQ(ansi.resultado.erro, utf8.resultado.erro) << onde;
            ASSERT_EQ(ansi.mensagens.size(), utf8.mensagens.size()) << onde;
            for (size_t i = 0; i < ansi.mensagens.size(); ++i)
                ASSERT_EQ(ansi.mensagens[i].first, utf8.mensagens[i].first) << onde;
            ASSERT_EQ(ansi.chamadas, utf8.chamadas) << onde;
            ASSERT_EQ(ansi.gravadas.size(), utf8.gravadas.size()) << onde;
            for (size_t i = 0; i < ansi.gravadas.size(); ++i) {
                ASSERT_EQ(ansi.gravadas[i].keys(), utf8.gravadas[i].keys()) << onde;
                for (auto c = ansi.gravadas[i].cbegin(); c != ansi.gravadas[i].cend(); ++c)
                    ASSERT_EQ(c.value(), utf8.gravadas[i].value(c.key()))
                        << "linha gravada " << i << ", " << c.key().toStdString() << "\n" << onde;
            }
            ASSERT_EQ(ansi.erros.size(), utf8.erros.size()) << onde;
            for (size_t i = 0; i < ansi.erros.size(); ++i)
                ASSERT_EQ(ansi.erros[i], utf8.erros[i]) << onde;
        }
    }
    // Almost every variant is read by its bytes (the others turned out to be UTF-8).
    EXPECT_GT(pelosBytes, static_cast<int>(Tabela().size()) * 50);
}

} // namespace
