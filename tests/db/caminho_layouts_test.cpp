// Every bank layout walked on the demo host, one row per demo account of kevra/db/950: its
// remittance generated as "Gerar Arquivo" generates it (the checks, the seal, the writer
// the account names, the stamp), the file checked record by record, and, when a reader of
// the bank reads the layout, the file turned into the return the bank sends (occurrence 06,
// the company's control field and the bank's number echoed, the amount paid, where the
// layout's return puts them: layouts/numero_banco.h), imported into the account's demo
// return by the reader the account names and processed: every title settled once, with its
// amount, its payment in the ledger under the bank's number, and the same file imported
// into another return posting nothing.
#include "core/erros.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "layouts/exportacoes.h"
#include "layouts/formato_remessa.h"
#include "layouts/numero_banco.h"
#include "remessa/geracao_remessa.h"
#include "remessa/regras_remessa.h"
#include "remessa/sessao_geracao.h"
#include "support/banco_teste.h"
#include "support/contexto_retorno_banco.h"
#include "support/geracao_teste.h"
#include "support/janelas_roteiro.h"
#include "support/mensagens_roteiro.h"
#include "support/processamento_teste.h"
#include "support/remessa_janelas_teste.h"
#include "support/retorno_janelas_teste.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>


#include <algorithm>
#include <cstring>
#include <set>
#include <string>

using namespace kt;
using namespace kt::teste;
using kt::layouts::LeiauteArquivo;
using kt::layouts::LugarDoTitulo;
using kt::layouts::Posicao;

namespace {

// The demo accounts: account, remittance and return 6200 + n; the writer and the reader the
// account names (their exports without the prefix).
struct Layout {
    int n;
    const char* escritor;
    const char* leitor;   // none: no reader of the bank reads the layout
};

const Layout kLayouts[] = {
    {1, "bradesco", "bradesco"},
    {2, "athena", "athena"},
    {3, "sulinvest", "sulinvest"},
    {4, "vale_cred", "vale_cred"},
    {5, "bradesco_factoring", "RedFactoring"},
    {6, "bradesco_sacador", "bradesco"},
    {7, "bradesco_sacador_registro7", "bradesco"},
    {8, "sifra_bradesco", "bradesco"},
    {9, "qi_quata", "qi_quata"},
    {10, "qi_quata_v2", "qi_quata"},
    {11, "uy3", "uy3"},
    {12, "finaxis", "finaxis"},
    {13, "ouribank", "ouribank"},
    {14, "bradesco_generica", "bradesco_generica"},
    {15, "bocombbm", "bocombbm"},
    {16, "bocombradesco", "bocombbm"},
    {17, "BMP", "BMP"},
    {18, "sifra_opiniao", "sifra_opiniao"},
    {19, "factoring_na", "factoring_na"},
    {20, "trend_bank", "trend_bank"},
    {21, "sofisa", "sofisa"},
    {22, "sofisav2", "sofisa_v2"},
    {23, "sofisav2_sacador", "sofisa_v2"},
    {24, "sofisav3_sacador", "sofisa_v2"},
    {25, "sofisav4_sacador", "sofisa_v2"},
    {26, "rendimento", "rendimento"},
    {27, "rendimento_v2", "rendimento"},
    {28, "bocombbm107", "bocombbm107"},
    {29, "voiter", "voiter"},
    {30, "prosper", "prosper"},
    {31, "itau_jan00", "itau_jan00"},
    {32, "itau_jan00Evolut", "itau_novoCNAB400"},
    {33, "itau_jan00_qrcodepix", "itau_jan00"},
    {34, "itau_novoCNAB400", "itau_novoCNAB400"},
    {35, "ubspactual", "ubspactual"},
    {36, "c6bank", "c6bank"},
    {37, "cruzeirodosul", "cruzeirodosul"},
    {38, "creditpartners", "creditpartners"},
    {39, "fibra", "fibra"},
    {40, "fibra_v3", "fibrav3"},
    {41, "fibra_v4", "fibrav4"},
    {42, "fibra_v5", "fibrav4"},
    {43, "banconordeste", "banconordeste"},
    {44, "indusval", "indusval"},
    {45, "pine", "pine"},
    {46, "abc_brasil", "abc_brasil"},
    {47, "abc_brasilv2", "abc_brasil"},
    {48, "citibank", "citibank"},
    {49, "hsbc", "hsbc"},
    {50, "unibanco", "unibanco"},
    {51, "rural", "rural"},
    {52, "bic", "bic"},
    {53, "caixa", "caixa"},
    {54, "caixav2", "caixav2"},
    {55, "caixav3", "caixa"},
    {56, "sicredi", "sicredi"},
    {57, "sicrediv1", "sicredi_v2"},
    {58, "safra", "safra"},
    {59, "safrav1", "safrav1"},
    {60, "safrav2", "safra"},
    {61, "safrav3", "safrav1"},
    {62, "daycoval", "daycoval"},
    {63, "daycovalv1", "daycoval"},
    {64, "daycovalv2", "daycoval"},
    {65, "daycoval_102018", "daycoval_102018"},
    {66, "correspondente_autbank", "correspondente_autbank"},
    {67, "santander", "santander"},
    {68, "santanderV2_0", "banespa"},
    {69, "banespa", "banespa"},
    {70, "brasil", "brasil"},
    {71, "brasil_cbr641_7pos", "brasil"},
    {72, "fidcs_exodus", "fidcs_exodus"},
    {73, "industrial_brasil", "industrial_brasil"},
    {74, "industrial_brasilv2", "industrial_brasil"},
    {75, "industrial_brasilv3", "industrial_brasil"},
    {76, "banestes", "banestes"},
    {77, "paulista", "paulista"},
    {78, "votorantim", "votorantim"},
    {79, "sicoob", "sicoob"},
    {80, "sicoob", "sicoob"},
    {81, "cnab240", "cnab240"},
    {82, "cnab240", "cnab240"},
    {83, "cnab240", "cnab240"},
    {84, "cnab240", "cnab240"},
    {85, "itau", nullptr},
    {86, "real", nullptr},
    {87, "intercap", nullptr},
    {88, "zfac", nullptr},
    {89, "kobold", "kobold"},
};

QString Escritor(const Layout& l) { return QStringLiteral("ex_gera_remessa_cobranca_") + QString::fromLatin1(l.escritor); }
QString Leitor(const Layout& l)
{
    if (!l.leitor)
        return QString();
    return std::strcmp(l.leitor, "RedFactoring") == 0 ? QStringLiteral("ex_importa_retorno_RedFactoring")
                                                       : QStringLiteral("ex_importa_retorno_cobranca_") + QString::fromLatin1(l.leitor);
}

void PrintTo(const Layout& l, std::ostream* os) { *os << l.n << " " << l.escritor; }

constexpr double kEmpresa = 1;
const QString kEmHomologacao = QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!");
const QString kProcessar = QStringLiteral("Deseja processar o retorno?");
// The day the bank says it was paid (18 December 2026), in the return's forms.
const QString kDia400 = QStringLiteral("181226");
const QString kDia240 = QStringLiteral("18122026");

// The account's own row, as the demo holds it.
struct Conta {
    double chave = 0;
    int banco = 0;
    int item = 1;
    int itemRetorno = 1;
    QString escritor, leitor, prefixoRemessa, prefixo, extensao;
};

Conta LeConta(const Layout& l)
{
    Conta c;
    c.chave = 6200 + l.n;
    const QString linha = Linhas(QStringLiteral("SELECT a.codigo_banco, c.layout_remessa, c.layout_retorno, c.remessa_cobranca_eletronica,"
                                                "       COALESCE(c.retorno_cobranca_eletronica, ''), c.prefixo_remessa, c.prefixo_retorno,"
                                                "       c.extensao_retorno"
                                                "  FROM kevra_fin.conta_corrente c"
                                                "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"
                                                " WHERE c.sequencial_conta_corrente = CAST(:C AS numeric)"),
                                 {{QStringLiteral("C"), c.chave}});
    const QStringList f = linha.split(u'|');
    if (f.size() != 8)
        throw Erro(QStringLiteral("a conta %1 não está nos dados de demonstração").arg(c.chave));
    c.banco = f[0].toInt();
    c.item = f[1].toInt();
    c.itemRetorno = f[2].toInt();
    c.escritor = f[3];
    c.leitor = f[4];
    c.prefixoRemessa = f[5];
    c.prefixo = f[6];
    c.extensao = f[7];
    return c;
}

// The place of the layout that the account's writer writes and its reader reads.
const LugarDoTitulo* LugarDe(const Layout& l, const Conta& c)
{
    const bool cnab240 = FormatoDoCodigo(c.item) == FormatoRemessa::Cnab240Febraban;
    const std::string escritor = Escritor(l).toStdString(), leitor = Leitor(l).toStdString();
    for (const LugarDoTitulo& lugar : kt::layouts::LugaresDosTitulos()) {
        if ((lugar.leiaute == LeiauteArquivo::Cnab240) != cnab240 || (cnab240 && lugar.banco != c.banco))
            continue;
        const auto tem = [](const std::vector<const char*>& v, const std::string& s) {
            return std::any_of(v.begin(), v.end(), [&](const char* x) { return s == x; });
        };
        if (tem(lugar.escritores, escritor) && tem(lugar.leitores, leitor))
            return &lugar;
    }
    return nullptr;
}

// ---------------------------------------------------------------- the generation

// The generation's dialogs as the clerk answers them: the file saved under the proposed
// name in the test's folder; the writer's refusals kept.
class Janelas : public TJanelasGeracao {
public:
    explicit Janelas(QString pasta) : pasta_(std::move(pasta)) {}
    QString proposto;
    QStringList recusas;
    QStringList outras;

    bool PerguntaNomeArquivo(const QString& diretorio, QString& nome) override
    {
        outras << QStringLiteral("diretório fixo ") + diretorio + u'/' + nome;
        return false;
    }
    QString SalvaArquivoRemessa(const QString& nome) override
    {
        proposto = QFileInfo(nome).fileName();
        return QDir(pasta_).filePath(proposto);
    }
    QString SalvaArquivoServico(const QString& nome) override
    {
        outras << QStringLiteral("serviço ") + nome;
        return QString();
    }
    void ImprimeDivergencia() override { outras << QStringLiteral("divergência"); }
    void MostraRecusas(TContextoRemessa&, const std::vector<kt::layouts::RecusaRemessa>& r) override
    {
        for (const kt::layouts::RecusaRemessa& x : r)
            recusas << x.Texto();
    }

private:
    QString pasta_;
};

// The remittance list's rows of the account, on the remittance, as the list shows them.
struct ListaDaConta {
    ListaDaConta(double conta, double banco, double remessa)
        : qry(&Conexao(), QStringLiteral("Main_QRY")), dsp(&qry), cds(QStringLiteral("Main_CDS"), &dsp)
    {
        qry.SetSQL(remessa::SqlListaRemessas());
        qry.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(banco);
        qry.ParamByName(QStringLiteral("SEQUENCIAL_CT_CORRENTE")).SetAsFloat(conta);
        qry.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(kEmpresa);
        qry.AfterOpen = [](DataSet& ds) {
            SetKeyFields(ds, {QStringLiteral("SEQUENCIAL_REMESSA")});
            SetFieldFlags(ds,
                          {QStringLiteral("NUMERO_CONTA"), QStringLiteral("NOME_CONTA_CORRENTE"), QStringLiteral("IDENTIFICADOR_REMESSA"),
                           QStringLiteral("DESC_TIPO_REMESSA"), QStringLiteral("TITULOS"), QStringLiteral("VALOR_AGREGADO"),
                           QStringLiteral("IDENTIFICADOR_REMESSA_SEM_EXT"), QStringLiteral("REMESSA_PARAMETRO_COBRANCA")},
                          ProviderFlags{false, false, false});
        };
        dsp.TableName = QStringLiteral("KEVRA_FIN.REMESSA");
        cds.Open();
        if (!cds.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), remessa))
            throw Erro(QStringLiteral("a remessa %1 não está na lista da conta %2").arg(remessa).arg(conta));
    }
    Query qry;
    Provider dsp;
    ClientDataSet cds;
};

// ---------------------------------------------------------------- the file

// The file's records without their CR LF; a failure when a record lacks them.
QList<QByteArray> Registros(const QByteArray& bytes)
{
    QList<QByteArray> r = bytes.split('\n');
    EXPECT_TRUE(r.last().isEmpty()) << "o arquivo não termina com CR LF";
    r.removeLast();
    for (QByteArray& x : r) {
        EXPECT_TRUE(x.endsWith('\r')) << "registro sem CR: " << x.toStdString();
        if (x.endsWith('\r'))
            x.chop(1);
    }
    return r;
}

// Windows-1252 as the bank reads it: every byte a character of the code page, none a
// control character, and no character written as UTF-8 bytes.
void ConfereCodigo(const QByteArray& registro)
{
    static const QByteArray indefinidos("\x81\x8d\x8f\x90\x9d", 5);
    for (qsizetype i = 0; i < registro.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(registro[i]);
        ASSERT_GE(b, 0x20) << "caractere de controle na posição " << i + 1 << ": " << registro.toStdString();
        ASSERT_NE(b, 0x7f) << registro.toStdString();
        ASSERT_FALSE(indefinidos.contains(char(b))) << "byte fora do Windows-1252 na posição " << i + 1;
        if (b >= 0xc2 && b <= 0xf4 && i + 1 < registro.size()) {
            const unsigned char c = static_cast<unsigned char>(registro[i + 1]);
            ASSERT_FALSE(c >= 0x80 && c <= 0xbf) << "caractere em UTF-8 na posição " << i + 1 << ": " << registro.toStdString();
        }
    }
}

QString Texto(const QByteArray& registro) { return QStringDecoder(QStringDecoder::Latin1).decode(registro); }

// Header, details and trailer of the layout's length, each numbered in sequence: CNAB 400
// at its end (some layouts keep five digits there), CNAB 240 within its lot (9-13), the
// lots and the records counted by their trailers (Sicoob's lot trailer counts the
// segments alone).
void ConfereArquivo(const QList<QByteArray>& registros, int comprimento, bool cnab240, int banco)
{
    ASSERT_GE(registros.size(), 3);
    for (qsizetype i = 0; i < registros.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QByteArray& r = registros[i];
        ASSERT_EQ(r.size(), comprimento) << r.toStdString();
        ConfereCodigo(r);
    }
    if (!cnab240) {
        EXPECT_EQ(registros.front().left(1), QByteArray("0"));
        EXPECT_EQ(registros.back().left(1), QByteArray("9"));
        for (qsizetype i = 0; i < registros.size(); ++i)
            EXPECT_EQ(registros[i].right(5), QByteArray::number(i + 1).rightJustified(5, '0')) << registros[i].toStdString();
        return;
    }
    EXPECT_EQ(registros.front().mid(3, 5), QByteArray("00000"));
    EXPECT_EQ(registros.back().mid(3, 5), QByteArray("99999"));
    EXPECT_EQ(registros.back().mid(23, 6).toInt(), registros.size());
    int lote = 0, noLote = 0, detalhe = 0;
    for (const QByteArray& r : registros) {
        switch (r[7]) {
        case '1':
            ++lote;
            noLote = 1;
            detalhe = 0;
            EXPECT_EQ(r.mid(3, 4).toInt(), lote);
            break;
        case '3':
            ++noLote;
            EXPECT_EQ(r.mid(8, 5).toInt(), ++detalhe) << r.toStdString();
            EXPECT_EQ(r.mid(3, 4).toInt(), lote);
            break;
        case '5':
            EXPECT_EQ(r.mid(17, 6).toInt(), banco == 756 ? detalhe : noLote + 1) << r.toStdString();
            break;
        }
    }
    EXPECT_EQ(registros.back().mid(17, 6).toInt(), lote);
}

// ---------------------------------------------------------------- the return

QString Campo(const QString& registro, const Posicao& p) { return registro.mid(p.inicio - 1, p.largura); }

void Poe(QString& linha, const Posicao& p, const QString& valor)
{
    linha.replace(p.inicio - 1, p.largura, valor.leftJustified(p.largura, u' ', true));
}

QString Centavos(double valor, int largura) { return QString::number(qRound64(valor * 100)).rightJustified(largura, u'0'); }

// A title of the remittance and what the bank returns of it.
struct Titulo {
    double chave = 0;
    double valor = 0;
    QString controle;   // the control field the writer wrote, as the return gives it back
    QString documento;  // the document number the writer wrote, where the return gives it back
    QString numero;     // the bank's number as the return gives it back; empty when none
};

// The details of the remittance, one per title (a title's further records repeat its
// control field).
QList<QString> Detalhes(const QList<QByteArray>& registros, const LugarDoTitulo& l)
{
    QList<QString> d;
    const bool cnab240 = l.leiaute == LeiauteArquivo::Cnab240;
    for (const QByteArray& r : registros) {
        const QString t = Texto(r);
        const bool detalhe = cnab240 ? t.size() >= 14 && t[7] == u'3' && t[13] == QChar::fromLatin1(l.detalhe)
                                     : t.startsWith(QChar::fromLatin1(l.detalhe));
        if (!detalhe)
            continue;
        if (!d.isEmpty() && l.controleRemessa && Campo(d.last(), l.controleRemessa) == Campo(t, l.controleRemessa))
            continue;
        d << t;
    }
    return d;
}

// The return file the bank sends for the remittance: its header (the bank's code where the
// remittance has it, or the one the place names), a detail per title saying it was paid in full on kDia, the trailer.
QStringList Retorno(const QList<QByteArray>& registros, const LugarDoTitulo& l, const std::vector<Titulo>& titulos)
{
    const QList<QString> detalhes = Detalhes(registros, l);
    const QString cabecalho = Texto(registros.front());
    QStringList linhas;
    if (l.leiaute == LeiauteArquivo::Cnab400) {
        // The company's code, name and the remittance's data where the remittance has them.
        QString h = cabecalho.leftJustified(400, u' ', true);
        Poe(h, {1, 26}, QStringLiteral("02RETORNO01COBRANCA"));
        Poe(h, {77, 3}, l.bancoDoCabecalho ? QString::number(l.bancoDoCabecalho).rightJustified(3, u'0') : cabecalho.mid(76, 3));
        Poe(h, {395, 6}, QStringLiteral("000001"));
        linhas << h;
        for (size_t i = 0; i < titulos.size(); ++i) {
            const QString& escrito = detalhes[qsizetype(i)];
            QString d(400, u' ');
            Poe(d, {1, 1}, QString(QChar::fromLatin1(l.detalhe)));
            if (l.controleRemessa)
                Poe(d, l.controleRetorno, Campo(escrito, l.controleRemessa));
            if (l.numeroRemessa && l.numeroRetorno)
                Poe(d, l.numeroRetorno, Campo(escrito, l.numeroRemessa));
            if (l.documentoRemessa)
                Poe(d, l.documentoRetorno, Campo(escrito, l.documentoRemessa));
            if (l.identificacaoRemessa)
                Poe(d, l.identificacaoRetorno, Campo(escrito, l.identificacaoRemessa));
            Poe(d, l.ocorrenciaRetorno, QString::fromLatin1(l.ocorrenciaPaga));
            Poe(d, l.dataRetorno, kDia400);
            Poe(d, l.valorPagoRetorno, Centavos(titulos[i].valor, l.valorPagoRetorno.largura));
            Poe(d, {395, 6}, QString::number(linhas.size() + 1).rightJustified(6, u'0'));
            linhas << d;
        }
        // The trailer as the remittance's (some banks give the company's code back there).
        QString t = Texto(registros.back()).leftJustified(400, u' ', true);
        Poe(t, {395, 6}, QString::number(linhas.size() + 1).rightJustified(6, u'0'));
        linhas << t;
        return linhas;
    }
    // CNAB 240: the file and lot headers of the remittance as the bank answers them (a
    // return, of collection), a T and a U per title, the lot and file trailers counting them.
    QString h = cabecalho;
    Poe(h, {143, 1}, QStringLiteral("2"));
    linhas << h;
    QString lote = Texto(registros[1]);
    Poe(lote, {9, 1}, QStringLiteral("T"));
    linhas << lote;
    int sequencia = 0;
    const QString banco = cabecalho.left(3);
    for (size_t i = 0; i < titulos.size(); ++i) {
        const QString& escrito = detalhes[qsizetype(i)];
        QString t(240, u' ');
        Poe(t, {1, 3}, banco);
        Poe(t, {4, 4}, QStringLiteral("0001"));
        Poe(t, {8, 1}, QStringLiteral("3"));
        Poe(t, {9, 5}, QString::number(++sequencia).rightJustified(5, u'0'));
        Poe(t, {14, 1}, QStringLiteral("T"));
        Poe(t, l.ocorrenciaRetorno, QString::fromLatin1(l.ocorrenciaPaga));
        Poe(t, {18, 20}, Campo(escrito, {18, 20}));
        if (l.numeroRemessa && l.numeroRetorno)
            Poe(t, l.numeroRetorno, Campo(escrito, l.numeroRemessa));
        Poe(t, l.controleRetorno, Campo(escrito, l.controleRemessa));
        linhas << t;
        QString u(240, u' ');
        Poe(u, {1, 3}, banco);
        Poe(u, {4, 4}, QStringLiteral("0001"));
        Poe(u, {8, 1}, QStringLiteral("3"));
        Poe(u, {9, 5}, QString::number(++sequencia).rightJustified(5, u'0'));
        Poe(u, {14, 1}, QStringLiteral("U"));
        Poe(u, {16, 2}, QString::fromLatin1(l.ocorrenciaPaga));
        Poe(u, l.valorPagoRetorno, Centavos(titulos[i].valor, l.valorPagoRetorno.largura));
        Poe(u, l.dataRetorno, kDia240);
        linhas << u;
    }
    QString tl(240, u' ');
    Poe(tl, {1, 3}, banco);
    Poe(tl, {4, 4}, QStringLiteral("0001"));
    Poe(tl, {8, 1}, QStringLiteral("5"));
    Poe(tl, {18, 6}, QString::number(sequencia + 2).rightJustified(6, u'0'));
    linhas << tl;
    QString tf(240, u' ');
    Poe(tf, {1, 3}, banco);
    Poe(tf, {4, 4}, QStringLiteral("9999"));
    Poe(tf, {8, 1}, QStringLiteral("9"));
    Poe(tf, {18, 6}, QStringLiteral("000001"));
    Poe(tf, {24, 6}, QString::number(linhas.size() + 1).rightJustified(6, u'0'));
    linhas << tf;
    return linhas;
}

QString Grava(const QString& pasta, const QString& nome, const QStringList& linhas)
{
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly))
        throw Erro(QStringLiteral("não foi possível gravar ") + caminho);
    for (const QString& l : linhas)
        f.write(l.toLatin1() + "\r\n");
    return caminho;
}

// Imports the file into the return as "Importar Arquivo" does, the layout item the
// account's (as the window shows it), and processes it when the import offers to, every
// question answered "Sim"; the messages shown.
QStringList ImportaEProcessa(double retorno, const QString& arquivo, int item)
{
    Roteiro().limpa();
    Roteiro().respostaPadrao = mrYes;
    RoteiroDialogo().limpa();
    RoteiroDialogo().respostas = {arquivo};
    {
        ContextoRetornoBanco ctx(retorno);
        ctx.Leitura().formato = FormatoDoCodigo(item);
        ctx.Importa();
    }
    Roteiro().respostaPadrao = mrOk;
    return Roteiro().textos();
}

// title|gross|net of every receipt of the account's titles, in title order.
QString Recebimentos(double conta)
{
    return Linhas(QStringLiteral("SELECT r.sequencial_titulo_receber, r.valor_bruto::numeric(15,2)::text FROM kevra_fin.recebimento_titulo r"
                                 "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = r.sequencial_titulo_receber"
                                 " WHERE t.sequencial_conta_corrente = CAST(:C AS numeric) ORDER BY 1, 2"),
                  {{QStringLiteral("C"), conta}});
}

QString Livro(double conta)
{
    return Linhas(QStringLiteral("SELECT p.sequencial_titulo_receber, p.numero_pagamento, p.valor::numeric(15,2)::text, p.codigo_ocorrencia"
                                 "  FROM kevra_fin.pagamento_lancado p"
                                 "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = p.sequencial_titulo_receber"
                                 " WHERE t.sequencial_conta_corrente = CAST(:C AS numeric) ORDER BY 1"),
                  {{QStringLiteral("C"), conta}});
}

// The bank movements of the account: count and total.
QString Movimentos(double conta)
{
    return Linhas(QStringLiteral("SELECT count(*), COALESCE(sum(valor), 0)::numeric(15,2)::text FROM kevra_fin.movimento_bancario"
                                 " WHERE sequencial_conta_corrente = CAST(:C AS numeric)"),
                  {{QStringLiteral("C"), conta}});
}

class CaminhoDosLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(CaminhoDosLayouts, DaRemessaAoPagamentoLancado)
{
    const Layout& l = GetParam();
    ConectaTeste();
    const Conta c = LeConta(l);
    ASSERT_EQ(c.escritor, Escritor(l));
    ASSERT_EQ(c.leitor, Leitor(l));
    const double remessa = 6200 + l.n, retorno = 6200 + l.n;
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());

    // ---- "Gerar Arquivo"
    Roteiro().limpa();
    Janelas janelas(pasta.path());
    QString identificador;
    {
        ListaDaConta lista(c.chave, c.banco, remessa);
        identificador = lista.cds.FieldByName(QStringLiteral("IDENTIFICADOR_REMESSA")).AsString();
        InstrucoesDaRemessa instrucoes(remessa);
        remessa::SessaoGeracao sessao(Conexao(), FormatoDoCodigo(c.item));
        TGeracaoRemessa g;
        g.sessao = &sessao;
        g.remessa = &lista.cds;
        g.instrucoes = &instrucoes;
        g.empresaDaLista = kEmpresa;
        g.janelas = &janelas;
        ExecutaProtegido([&] { GeraRemessa(g); });
    }
    ASSERT_EQ(janelas.recusas, QStringList());
    ASSERT_EQ(janelas.outras, QStringList());
    // The seal is made of the main rows' columns: the rows of Itaú's legacy writer and of
    // Real's, which their own queries give, are neither sealed nor checked.
    const bool semSelo = std::strcmp(l.escritor, "itau") == 0 || std::strcmp(l.escritor, "real") == 0;
    ASSERT_EQ(Roteiro().textos(), semSelo ? QStringList({kGeracaoConcluida}) : QStringList({kEmHomologacao, kGeracaoConcluida}));
    EXPECT_EQ(janelas.proposto, c.prefixoRemessa + identificador + QStringLiteral(".REM"));
    const QString arquivo = QDir(pasta.path()).filePath(janelas.proposto);

    // The stamp: the remittance sent today by the login, its titles of the account's type,
    // the account's settings sealed (semSelo: not).
    EXPECT_EQ(Linhas(QStringLiteral("SELECT nome_arquivo, usuario, (data_envio = CURRENT_DATE)::int FROM kevra_fin.remessa"
                                    " WHERE sequencial_remessa = CAST(:R AS numeric)"),
                     {{QStringLiteral("R"), remessa}}),
              arquivo + QStringLiteral("|kevra|1"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT DISTINCT t.tipo_remessa FROM kevra_fin.titulo_receber t"
                                    "  JOIN kevra_fin.instrucao_titulo i ON i.sequencial_titulo_receber = t.sequencial_titulo_receber"
                                    " WHERE i.sequencial_remessa = CAST(:R AS numeric)"),
                     {{QStringLiteral("R"), remessa}}),
              QStringLiteral("MM"));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT (chave_remessa_retorno IS NOT NULL)::int FROM kevra_fin.homologacao_boleto"
                                    " WHERE sequencial_conta_corrente = CAST(:C AS numeric)"),
                     {{QStringLiteral("C"), c.chave}}),
              semSelo ? QStringLiteral("0") : QStringLiteral("1"));

    // ---- the file
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> registros = Registros(f.readAll());
    const FormatoRemessa formato = FormatoDoCodigo(c.item);
    // Itaú's legacy writer writes its CNAB 400 file under the CNAB 240 item.
    const bool cnab240 = (formato == FormatoRemessa::Cnab240Febraban || formato == FormatoRemessa::Cnab240Autbank)
                         && std::strcmp(l.escritor, "itau") != 0;
    ConfereArquivo(registros, cnab240 ? 240 : 400, cnab240, c.banco);
    if (HasFatalFailure() || c.leitor.isEmpty())
        return;

    // ---- the bank's return, imported and processed
    const LugarDoTitulo* lugar = LugarDe(l, c);
    ASSERT_NE(lugar, nullptr) << "nenhum lugar dos títulos tem o escritor e o leitor da conta";
    std::vector<Titulo> titulos;
    for (const QString& t : Linhas(QStringLiteral("SELECT sequencial_titulo_receber, valor::text FROM kevra_fin.titulo_receber"
                                                  " WHERE sequencial_conta_corrente = CAST(:C AS numeric) ORDER BY 1"),
                                   {{QStringLiteral("C"), c.chave}})
                                .split(u'\n')) {
        Titulo x;
        x.chave = t.section(u'|', 0, 0).toDouble();
        x.valor = t.section(u'|', 1, 1).toDouble();
        titulos.push_back(x);
    }
    const QList<QString> detalhes = Detalhes(registros, *lugar);
    ASSERT_EQ(size_t(detalhes.size()), titulos.size());
    for (size_t i = 0; i < titulos.size(); ++i) {
        const QString& escrito = detalhes[qsizetype(i)];
        if (lugar->controleRemessa)
            titulos[i].controle = Campo(escrito, lugar->controleRemessa);
        if (lugar->chaveTitulo) {
            EXPECT_EQ(titulos[i].controle.mid(lugar->chaveTitulo.inicio - lugar->controleRetorno.inicio, lugar->chaveTitulo.largura)
                          .toDouble(),
                      titulos[i].chave)
                << escrito.toStdString();
        }
        if (lugar->numeroRemessa && lugar->numeroRetorno)
            titulos[i].numero = Campo(escrito, lugar->numeroRemessa);
        if (lugar->documentoRemessa)
            titulos[i].documento = Campo(escrito, lugar->documentoRemessa);
    }
    const QString nome = c.prefixo + QStringLiteral("181201.") + c.extensao;
    const QString retornoArquivo = Grava(pasta.path(), nome, Retorno(registros, *lugar, titulos));

    const QStringList mensagens = ImportaEProcessa(retorno, retornoArquivo, c.itemRetorno);
    ASSERT_FALSE(mensagens.isEmpty());
    EXPECT_TRUE(mensagens.first().startsWith(QStringLiteral("Processo de Importação de títulos do Arquivo concluído!\r\rLinhas lidas: 3\r"
                                                            "Linhas recusadas: 0")))
        << mensagens.join(u'\n').toStdString();
    EXPECT_EQ(mensagens.mid(1), (QStringList{kProcessar, QStringLiteral("Deseja realmente processar os títulos importados?"),
                                             QStringLiteral("Processamento concluído!\rForam processadas 3 linhas.")}))
        << mensagens.join(u'\n').toStdString();

    // Every title settled once with its amount, its payment under the bank's number (what
    // the company sent, for a layout that gives no number back: its document number where
    // the reader keeps that, else its control field).
    QStringList recebidos, livro;
    for (const Titulo& t : titulos) {
        recebidos << QStringLiteral("%1|%2").arg(t.chave, 0, 'f', 0).arg(t.valor, 0, 'f', 2);
        const QString numero = kt::layouts::NumeroCanonico(c.banco, kt::layouts::NumeroNaLargura(lugar->forma, t.numero));
        QString controle = lugar->documentoRetorno ? t.documento : t.controle;
        controle.remove(u' ');
        livro << QStringLiteral("%1|%2|%3|%4")
                     .arg(t.chave, 0, 'f', 0)
                     .arg(numero.isEmpty() ? u'C' + controle : u'N' + numero)
                     .arg(t.valor, 0, 'f', 2)
                     .arg(QString::fromLatin1(lugar->ocorrenciaPaga).toInt());
    }
    EXPECT_EQ(Recebimentos(c.chave), recebidos.join(u'\n'));
    EXPECT_EQ(Livro(c.chave), livro.join(u'\n'));
    double total = 0;
    for (const Titulo& t : titulos)
        total += t.valor;
    EXPECT_EQ(Movimentos(c.chave), QStringLiteral("%1|%2").arg(titulos.size()).arg(total, 0, 'f', 2));
    EXPECT_EQ(Linhas(QStringLiteral("SELECT count(*) FROM kevra_fin.titulo_receber WHERE sequencial_conta_corrente = CAST(:C AS numeric)"
                                    "   AND data_baixa IS NOT NULL AND valor_recebido = valor"),
                     {{QStringLiteral("C"), c.chave}}),
              QString::number(titulos.size()));

    // The same file again, in another return of the account: nothing posted.
    CriaRetorno(6300 + l.n, c.chave, QDateTime(QDate(2026, 12, 18), QTime(10, 0)));
    const QString segundo = Grava(pasta.path(), c.prefixo + QStringLiteral("181202.") + c.extensao,
                                  Retorno(registros, *lugar, titulos));
    const QString movimentos = Movimentos(c.chave);
    ImportaEProcessa(6300 + l.n, segundo, c.itemRetorno);
    EXPECT_EQ(Movimentos(c.chave), movimentos);
    EXPECT_EQ(Recebimentos(c.chave), recebidos.join(u'\n'));
    EXPECT_EQ(Livro(c.chave), livro.join(u'\n'));
}

INSTANTIATE_TEST_SUITE_P(Contas, CaminhoDosLayouts, ::testing::ValuesIn(kLayouts), [](const ::testing::TestParamInfo<Layout>& i) {
    return std::to_string(i.param.n) + "_" + i.param.escritor;
});

// The table is every layout's: each writer and each reader of the module is named by a
// demo account of the table, and each pair of the table meets in a place of the titles.
TEST(CaminhoDosLayoutsTabela, CadaEscritorELeitorTemSuaConta)
{
    std::set<QString> escritores, leitores;
    for (const Layout& l : kLayouts) {
        escritores.insert(Escritor(l));
        if (l.leitor)
            leitores.insert(Leitor(l));
    }
    for (const QString& e : NomesLayoutRemessa())
        EXPECT_EQ(escritores.count(e), 1u) << e.toStdString() << " não tem conta de demonstração";
    for (const QString& r : NomesLayoutRetorno())
        EXPECT_EQ(leitores.count(r), 1u) << r.toStdString() << " não tem conta de demonstração";
    EXPECT_EQ(escritores.size(), size_t(NomesLayoutRemessa().size()));
    EXPECT_EQ(leitores.size(), size_t(NomesLayoutRetorno().size()));
}

} // namespace
