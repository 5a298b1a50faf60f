// What a bank would refuse, by what a title's values mean, is refused by every writer that
// writes them, before any file, all of it in one message; what a bank takes (long names
// the layout cuts, punctuated documents, a lower-case state, 29 February) is written.
//
// The runs: every writer of the writer table but Kobold (whose check digit comes from the
// database), the generic CNAB 240 writer on six banks, Sicoob on both of its items, Banco
// Paulista, Banco Real and the legacy Itaú writer, each over the rows of its expected file.
//
// Whether a writer writes a value is told by its own file: the writer writes a column when
// an honest change of it changes the file. A writer that writes it must refuse the bad
// value, naming the title's field; one that does not may write the file.
#include "tabela_escritores.h"

#include "layouts/conferencia_titulo.h"
#include "layouts/remessa/cnab240.h"
#include "layouts/remessa/factoring.h"
#include "layouts/remessa/itau.h"
#include "layouts/remessa/paulista.h"
#include "layouts/remessa/real.h"

#include "linhas_cnab240.h"
#include "linhas_itau.h"
#include "linhas_paulista.h"
#include "linhas_real.h"
#include "remessa_linhas_caixa_sicredi.h"
#include "support/linhas_factoring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace {

using namespace kt::teste;
using kt::DataSet;

using Alteracoes = std::vector<std::pair<const char*, QVariant>>;

// Values of the inscription type that take the form the rows give it ("02" or "2").
const QString kJuridica = QStringLiteral("@J");
const QString kFisica = QStringLiteral("@F");
const QString kOutroTipo = QStringLiteral("@X");

struct Corrida {
    std::string nome;
    RotinaRemessa rotina;
    int item = 1;
    PreparaLinhas linhas;
    DataSet& (*dados)(ContextoMemoria&) = nullptr;   // the rows the writer reads; null: qryRemessaCNAB400
    // The rows' query cuts the name and the address to 40 characters and the city to 15
    // (Q_ArquivoReal, Q_ArquivoItau): honest data reach the writer so.
    bool cortadasNaConsulta = false;
};

void PrintTo(const Corrida& c, std::ostream* os) { *os << c.nome; }

const std::vector<Corrida>& Corridas()
{
    static const std::vector<Corrida> c = [] {
        std::vector<Corrida> r;
        for (const EscritorDaTabela& e : TabelaDeEscritores())
            if (e.cep != 0)
                r.push_back({std::string(e.escritor.nome).substr(sizeof("ex_gera_remessa_cobranca_") - 1), e.escritor.rotina,
                             1, e.linhas});
        for (int banco : {756, 1, 21, 133, 237, 341})
            r.push_back({"cnab240_" + std::to_string(banco), GeraRemessaCobrancaCNAB240, 0,
                         [banco](ContextoMemoria& ctx) { LinhasCnab240(ctx, banco); }});
        for (int item : {0, 1})
            r.push_back({"sicoob_item" + std::to_string(item), GeraRemessaCobrancaSicoob, item,
                         [](ContextoMemoria& ctx) { LinhasCnab240(ctx, 756); }});
        r.push_back({"paulista", GeraRemessaCobrancaPaulista, 1, LinhasPaulista});
        r.push_back({"real", GeraRemessaCobrancaReal, 1, LinhasReal, [](ContextoMemoria& ctx) -> DataSet& { return ctx.arquivoReal; },
                     true});
        r.push_back({"itau_legado", GeraRemessaCobrancaItau, 0, [](ContextoMemoria& ctx) { LinhasItauLegado(ctx, 341); },
                     [](ContextoMemoria& ctx) -> DataSet& { return ctx.arquivoItau; }, true});
        return r;
    }();
    return c;
}

// The run of a writer over its context, and the context (its messages).
struct Saida {
    ResultadoRemessa r;
    std::unique_ptr<ContextoMemoria> c;
};

class Conferencias : public ::testing::TestWithParam<Corrida> {
protected:
    Conferencias() : anterior_(kt::layouts::DefineConsultas(&consultas_))
    {
        kt::layouts::paulista::DefineBuscaMensagem([](double) { return std::optional<QString>(); });
    }
    ~Conferencias() override
    {
        kt::layouts::DefineConsultas(anterior_);
        kt::layouts::paulista::DefineBuscaMensagem({});
    }

    DataSet& Dados(ContextoMemoria& c) const { return GetParam().dados ? GetParam().dados(c) : c.qryRemessaCNAB400(); }

    // The writer over its rows with the changes on row `linha` (0: every row), each of a
    // column the rows have; a file of its own name.
    // With segunda, those changes on the second row as well.
    Saida Gera(const Alteracoes& alteracoes, int linha = 1, const Alteracoes& segunda = {})
    {
        Saida s;
        s.c = std::make_unique<ContextoMemoria>();
        s.c->DefineNomeArquivo(pasta_.filePath(QStringLiteral("R%1.REM").arg(++contador_)));
        s.c->itemLayout = GetParam().item;
        GetParam().linhas(*s.c);
        Altera(*s.c, alteracoes, linha);
        Altera(*s.c, segunda, 2);
        s.r = ExecutaRemessa(GetParam().rotina, *s.c);
        return s;
    }

    void Altera(ContextoMemoria& c, const Alteracoes& alteracoes, int linha)
    {
        DataSet& d = Dados(c);
        for (const auto& [coluna, valor] : alteracoes) {
            kt::Field* f = d.FindField(QString::fromLatin1(coluna));
            if (!f)
                continue;
            QVariant v = valor;
            if (v.userType() == QMetaType::QString && v.toString().startsWith(u'@')) {
                // The type in the form the row gives it: one digit or two.
                d.First();
                const bool umDigito = f->AsString().trimmed().size() == 1;
                const QString t = v.toString();
                const QString codigo = t == kJuridica ? QStringLiteral("02") : t == kFisica ? QStringLiteral("01") : QStringLiteral("99");
                v = umDigito ? codigo.right(1) : codigo;
            }
            AlteraColuna(d, coluna, v, linha);
        }
    }

    // The file of an honest run, each run once per test (a file written is synced to the
    // disk, which takes most of a run's time); empty when the writer refused it.
    const QByteArray& Arquivo(const Alteracoes& honesta, int linha = 1)
    {
        QString chave = QString::number(linha);
        for (const auto& [coluna, valor] : honesta)
            chave += u'|' + QString::fromLatin1(coluna) + u'=' + valor.toString();
        auto it = arquivos_.find(chave);
        if (it == arquivos_.end()) {
            const Saida s = Gera(honesta, linha);
            EXPECT_TRUE(s.r.concluiu) << s.r.erro.toStdString()
                                      << (s.c->mensagens.empty() ? "" : s.c->mensagens[0].first.toStdString());
            it = arquivos_.emplace(chave, s.r.concluiu ? s.r.arquivo : QByteArray()).first;
        }
        return it->second;
    }

    // Whether the writer writes what these columns hold: an honest change of them changes
    // its file (from the rows as they are, or from the rows with antes).
    bool Escreve(const Alteracoes& honesta, int linha = 1, const Alteracoes& antes = {})
    {
        const QByteArray& depois = Arquivo(honesta, linha);
        const QByteArray& base = Arquivo(antes, antes.empty() ? 1 : linha);
        return !depois.isEmpty() && !base.isEmpty() && depois != base;
    }

    // The writer ended with the silent abort after one error message that names one of
    // the fields (and says problema), and left neither the file nor a temporary one.
    static ::testing::AssertionResult Recusou(const Saida& s, std::initializer_list<const char*> campos,
                                              const QString& problema = QString())
    {
        if (!s.r.abortou)
            return ::testing::AssertionFailure() << "não recusou; concluiu " << s.r.concluiu << ", erro " << s.r.erro.toStdString();
        if (s.r.existe || !SemTemporarios(*s.c))
            return ::testing::AssertionFailure() << "deixou um arquivo";
        if (s.c->mensagens.size() != 1 || s.c->mensagens[0].second != erro)
            return ::testing::AssertionFailure() << s.c->mensagens.size() << " mensagens";
        const QString& m = s.c->mensagens[0].first;
        const bool nomeia = std::any_of(campos.begin(), campos.end(), [&](const char* campo) {
            return m.contains(QStringLiteral("O campo %1 ").arg(QString::fromLatin1(campo)));
        });
        if (!nomeia || (!problema.isEmpty() && !m.contains(problema)))
            return ::testing::AssertionFailure() << "a mensagem não nomeia o campo ou o problema esperado:\n" << m.toStdString();
        return ::testing::AssertionSuccess();
    }

    static ::testing::AssertionResult Escreveu(const Saida& s)
    {
        if (!s.r.concluiu)
            return ::testing::AssertionFailure() << s.r.erro.toStdString()
                                                 << (s.c->mensagens.empty() ? "" : s.c->mensagens[0].first.toStdString());
        if (!s.r.existe || Registros(s.r.arquivo).size() < 3)
            return ::testing::AssertionFailure() << "sem arquivo ou sem títulos";
        return ::testing::AssertionSuccess();
    }

private:
    ConsultasMemoria consultas_;
    kt::layouts::ConsultasBoleto* anterior_;
    QTemporaryDir pasta_;
    int contador_ = 0;
    std::map<QString, QByteArray> arquivos_;
};

// The columns of one thing, in every form the rows give it (the Real and legacy Itaú rows
// have their own names).
const std::initializer_list<const char*> kValor = {"VALOR"};
const std::initializer_list<const char*> kDesconto = {"VALOR_DESCONTO", "DESCONTO", "VALOR_ABATIMENTO", "ABATIMENTO", "VALOR"};
const std::initializer_list<const char*> kInscricao = {"CPF_CNPJ_CLIENTE", "CNPJ"};
const std::initializer_list<const char*> kNome = {"RAZAO_SOCIAL_CLIENTE", "RAZAO_SOCIAL"};
const std::initializer_list<const char*> kEndereco = {"ENDERECO_CLIENTE", "ENDERECO_CLIENTE_FORMATADO", "ENDERECO"};
const std::initializer_list<const char*> kCidade = {"CIDADE_CLIENTE", "CIDADE"};
const std::initializer_list<const char*> kUf = {"UF_CLIENTE", "UF"};
const std::initializer_list<const char*> kCep = {"CEP_CLIENTE", "CEP"};
const std::initializer_list<const char*> kNossoNumero = {"NOSSO_NUMERO", "NOSSO_NUMERO_BRADESCO", "NOSSO_NUMERO_BCOCORRESPONDENTE"};
const std::initializer_list<const char*> kAvalista = {"CPF_CNPJ_AVALISTA", "INSCRICAO_EMPRESA_SACADOR"};

// Every column of the list set to the value.
Alteracoes Todas(std::initializer_list<const char*> colunas, const QVariant& valor)
{
    Alteracoes a;
    for (const char* c : colunas)
        a.emplace_back(c, valor);
    return a;
}

Alteracoes Junta(Alteracoes a, const Alteracoes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The payer's document and its inscription type in every column that gives it
// (TIPO_INSCRICAO_CLIENTE_NA says it the other way round: "01" a company).
Alteracoes Documento(const QString& numero, const QString& tipo)
{
    const QString invertido = tipo == kJuridica ? kFisica : tipo == kFisica ? kJuridica : tipo;
    return Junta(Junta(Todas(kInscricao, numero), Todas({"TIPO_INSCRICAO_CLIENTE", "TIPO_INSCRICAO"}, tipo)),
                 Todas({"TIPO_INSCRICAO_CLIENTE_NA"}, invertido));
}

// The guarantor printed, with its document in every column that gives it and its person
// type in every form the rows give it.
Alteracoes Avalista(const QString& numero, bool pessoaFisica)
{
    const auto tipo = [&](const char* fisica, const char* juridica) { return QString::fromLatin1(pessoaFisica ? fisica : juridica); };
    return Junta(Todas(kAvalista, numero), {
                                               {"IMPRIME_SACADOR_AVALISTA", 1},
                                               {"TIPO_PESSOA_AVALISTA", tipo("F", "J")},
                                               {"TIPO_INSCRICAO_SACADOR", "04"},
                                               {"TIPO_INSCRICAO_SACADOR2", tipo("03", "04")},
                                               {"TIPO_INSCRICAO_SACADOR3", tipo("01", "02")},
                                               {"TIPO_INSCRICAO_SACADOR4", tipo("03", "04")},
                                               {"TIPO_INSCRICAO_SAC_AVALISTA", tipo("02", "01")},
                                               {"TIPO_INSCRICAO_SAC_AVALISTA637", tipo("01", "02")},
                                               {"TIPO_INSCRICAO_SAC_AVAL_240", tipo("01", "02")},
                                           });
}

// One row per check: the bad value on the first title, an honest change of the same
// columns that tells whether the writer writes them, the fields a refusal names and what
// it says.
TEST_P(Conferencias, RecusaOQueOBancoRecusaPeloSentido)
{
    struct Caso {
        const char* descricao;
        Alteracoes ruim;
        Alteracoes honesta;
        std::initializer_list<const char*> campos;
        QString problema;
        Alteracoes antes = {};   // what the honest change is told from, when not the rows as they are
    };
    const QString vazio = QString::fromUtf8("está vazio");
    const std::vector<Caso> casos = {
        {"valor zerado", Todas(kValor, "0000000000000"), Todas(kValor, "0000000200000"), kValor, {}},
        {"valor vazio", Todas(kValor, ""), Todas(kValor, "0000000200000"), kValor, {}},
        {"desconto e abatimento não menores que o valor",
         Junta(Todas(kValor, "0000000001000"), Todas({"VALOR_DESCONTO", "VALOR_ABATIMENTO", "ABATIMENTO"}, "0000000001000")),
         Todas({"VALOR_DESCONTO", "VALOR_ABATIMENTO", "ABATIMENTO"}, "0000000000200"), kDesconto, {}},
        // The Real and legacy Itaú rows carry the discount as DESCONTO.
        {"desconto igual ao valor", Junta(Todas(kValor, "0000000001000"), Todas({"VALOR_DESCONTO", "DESCONTO"}, "0000000001000")),
         Todas({"VALOR_DESCONTO", "DESCONTO"}, "0000000000200"), kDesconto, {}},
        // The guarantor's document, where the writer writes it: as the payer's. The honest
        // ones are of no registered guarantor, so that a writer that only looks the address
        // up by it writes the same file for both.
        {"CNPJ do avalista de dígitos errados", Avalista("12345678000100", false), Avalista("98765432000198", false), kAvalista,
         QString::fromUtf8("dígitos verificadores"), Avalista("23456789000195", false)},
        {"CPF do avalista de dígitos errados", Avalista("12345678900", true), Avalista("98765432100", true), kAvalista,
         QString::fromUtf8("dígitos verificadores"), Avalista("12345678909", true)},
        {"CPF/CNPJ do avalista zerado", Avalista("00000000000000", false), Avalista("98765432000198", false), kAvalista,
         QString::fromUtf8("zerado"), Avalista("23456789000195", false)},
        {"CNPJ zerado", Documento("00000000000000", kJuridica), Documento("98765432000198", kJuridica), kInscricao,
         QString::fromUtf8("zerado")},
        {"CNPJ de dígitos errados", Documento("12345678000100", kJuridica), Documento("98765432000198", kJuridica), kInscricao,
         QString::fromUtf8("dígitos verificadores")},
        {"CPF de dígitos errados", Documento("12345678900", kFisica), Documento("98765432100", kFisica), kInscricao,
         QString::fromUtf8("dígitos verificadores")},
        {"CPF de um só dígito repetido", Documento("111.111.111-11", kFisica), Documento("98765432100", kFisica), kInscricao,
         QString::fromUtf8("contém \"111.111.111-11\", um só dígito repetido, que não é um CPF")},
        {"CNPJ de um só dígito repetido", Documento("11111111111111", kJuridica), Documento("98765432000198", kJuridica),
         kInscricao, QString::fromUtf8("contém \"11111111111111\", um só dígito repetido, que não é um CNPJ")},
        {"CPF de pessoa jurídica", Documento("12345678909", kJuridica), Documento("12345678909", kOutroTipo), kInscricao,
         QString::fromUtf8("tipo de inscrição"), Documento("12345678909", kFisica)},
        {"CPF/CNPJ vazio", Documento("", kJuridica), Documento("98765432000198", kJuridica), kInscricao, vazio},
        {"nome vazio", Todas(kNome, ""), Todas(kNome, "Joana Lima"), kNome, vazio},
        {"nome só de pontuação", Todas(kNome, ". - ."), Todas(kNome, "Joana Lima"), kNome,
         QString::fromUtf8("nem uma letra nem um algarismo")},
        {"endereço vazio", Todas(kEndereco, ""), Todas(kEndereco, "Rua B 2"), kEndereco, vazio},
        {"cidade vazia", Todas(kCidade, ""), Todas(kCidade, "Manaus"), kCidade, vazio},
        {"UF vazia", Todas(kUf, ""), Todas(kUf, "AM"), kUf, vazio},
        {"UF que não existe", Todas(kUf, "XX"), Todas(kUf, "AM"), kUf, QString::fromUtf8("27 unidades")},
        {"UF de números", Todas(kUf, "12"), Todas(kUf, "AM"), kUf, QString::fromUtf8("27 unidades")},
        {"UF de três letras, não cortada", Todas(kUf, "SPX"), Todas(kUf, "AM"), kUf, {}},
        {"CEP de 7 dígitos", Todas(kCep, "1234567"), Todas(kCep, "69005010"), kCep, QString::fromUtf8("8 dígitos")},
        {"CEP vazio", Todas(kCep, ""), Todas(kCep, "69005010"), kCep, vazio},
        {"nosso número com letra", Todas(kNossoNumero, "12A45"), Todas(kNossoNumero, "12346"), kNossoNumero, {}},
        {"nosso número com hífen", Todas(kNossoNumero, "1234-5"), Todas(kNossoNumero, "12346"), kNossoNumero, {}},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        const Saida ruim = Gera(caso.ruim);
        if (Escreve(caso.honesta, 1, caso.antes))
            EXPECT_TRUE(Recusou(ruim, caso.campos, caso.problema));
        else
            EXPECT_FALSE(ruim.r.erro.size()) << ruim.r.erro.toStdString();   // never an error of its own
    }
}

// Itaú registers no title above 10,000,000.00 (its return motive 03/07): its writers refuse
// one, quoting the motive; the other banks state no limit.
TEST_P(Conferencias, ValorAcimaDoLimiteDoItau)
{
    static const std::set<std::string> itau = {"itau_jan00", "itau_jan00Evolut", "itau_jan00_qrcodepix", "itau_novoCNAB400",
                                               "ubspactual", "itau_legado"};
    const Saida s = Gera(Todas(kValor, "0001000000001"));
    if (itau.count(GetParam().nome)) {
        EXPECT_TRUE(Recusou(s, kValor, QString::fromUtf8("contém R$ 10.000.000,01, mais que os R$ 10.000.000,00 que o Itaú registra "
                                                         "(Itaú: motivo 03/07 \"VALOR DO TÍTULO MAIOR QUE 10.000.000,00\")")));
        EXPECT_TRUE(Escreveu(Gera(Todas(kValor, "0001000000000"))));
    } else {
        EXPECT_TRUE(Escreveu(s));
    }
}

// Every refusal of the remittance at once: the first title's CEP and the second title's
// state, where the writer writes them, in one message that lists both.
TEST_P(Conferencias, TodasAsRecusasNumaMensagem)
{
    if (!Escreve(Todas(kCep, "69005010")) || !Escreve(Todas(kUf, "AM"), 2))
        GTEST_SKIP() << "o escritor não escreve CEP e UF";
    const Saida s = Gera(Todas(kCep, "1234567"), 1, Todas(kUf, "XX"));
    EXPECT_TRUE(s.r.abortou) << s.r.erro.toStdString();
    EXPECT_FALSE(s.r.existe);
    ASSERT_EQ(s.c->mensagens.size(), 1u);
    const QString& m = s.c->mensagens[0].first;
    EXPECT_TRUE(m.startsWith(QString::fromUtf8("A remessa tem 2 valores que o banco recusaria; o arquivo não foi gerado:\n- O campo CEP")))
        << m.toStdString();
    EXPECT_TRUE(m.contains(QStringLiteral("\n- O campo UF"))) << m.toStdString();
}

// Honest data of real customers pass every writer: long accented names and addresses the
// layout cuts, a city of 19 letters, documents punctuated or not, a lower-case state, no
// discount, the largest amount most fields take, a due date on the issue date and on
// 29 February.
TEST_P(Conferencias, DadosHonestosPassam)
{
    QString nome = QString::fromUtf8("José D'Ávila Comércio de Tecidos e Aviamentos Finos da Região Metropolitana Ltda");
    QString endereco = QString::fromUtf8("Avenida Presidente Juscelino Kubitschek de Oliveira, 4000 - bloco B");
    QString cidade = QString::fromUtf8("SÃO JOSÉ DOS CAMPOS");
    ASSERT_EQ(nome.size(), 80);
    ASSERT_EQ(endereco.size(), 67);
    if (GetParam().cortadasNaConsulta) {
        nome.truncate(40);
        endereco.truncate(40);
        cidade.truncate(15);
    }
    struct Caso {
        const char* descricao;
        Alteracoes valores;
    };
    const std::vector<Caso> casos = {
        {"nome de 80 caracteres com acentos", Todas(kNome, nome)},
        {"endereço de 67 caracteres", Todas(kEndereco, endereco)},
        {"São José dos Campos", Todas(kCidade, cidade)},
        {"CNPJ pontuado", Documento(QStringLiteral("12.345.678/0001-95"), kJuridica)},
        {"CNPJ só de dígitos", Documento(QStringLiteral("12345678000195"), kJuridica)},
        {"CPF pontuado", Documento(QStringLiteral("123.456.789-09"), kFisica)},
        {"CPF só de dígitos", Documento(QStringLiteral("12345678909"), kFisica)},
        {"UF em minúsculas", Todas(kUf, "sp")},
        {"sem desconto", Junta(Todas({"VALOR_DESCONTO"}, "0000000000000"), Todas({"DATA_DESCONTO"}, "000000"))},
        {"R$ 9.999.999,99", Todas(kValor, "0000999999999")},
        {"vencimento no dia da emissão", Junta(Todas({"DATA_EMISSAO", "DATA_VENCIMENTO"}, "150125"),
                                               Todas({"DATA_EMISSAO_240", "DATA_VENCIMENTO_240"}, "15012025"))},
        {"vencimento em 29 de fevereiro", Junta(Todas({"DATA_VENCIMENTO"}, "290228"), Todas({"DATA_VENCIMENTO_240"}, "29022028"))},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.descricao);
        EXPECT_TRUE(Escreveu(Gera(caso.valores)));
    }
    // All of them on one title.
    Alteracoes todos;
    for (const Caso& caso : casos)
        if (QString::fromUtf8(caso.descricao) != QStringLiteral("CNPJ só de dígitos") &&
            !QString::fromUtf8(caso.descricao).startsWith(QStringLiteral("CPF")) &&
            QString::fromUtf8(caso.descricao) != QStringLiteral("vencimento em 29 de fevereiro"))
            todos = Junta(todos, caso.valores);
    EXPECT_TRUE(Escreveu(Gera(todos)));
}

// 2. A summed column is checked before it is summed: a negative discount (-1.50, with an
// abatement of 3.00 that the Bradesco rule moves into the discount) is refused by every
// writer that writes the discount, never netted into a positive field.
TEST_P(Conferencias, DescontoNegativoNaoESomado)
{
    const Alteracoes somados = {{"POSSUE_APENAS_INST_ABATIMENTO", 0.0}, {"TIPO_COBRANCA", 2.0}, {"VALOR_ABATIMENTO", "0000000000300"}};
    if (!Escreve(Junta(somados, Todas({"VALOR_DESCONTO"}, "0000000000250")), 1, Junta(somados, Todas({"VALOR_DESCONTO"}, "0000000000150"))))
        GTEST_SKIP() << "o escritor não escreve o desconto";
    EXPECT_TRUE(Recusou(Gera(Junta(somados, Todas({"VALOR_DESCONTO"}, "-0000000000150"))), {"VALOR_DESCONTO"},
                        QString::fromUtf8("contém o valor negativo \"-0000000000150\", que o layout não aceita")));
}

// 3. Every field of digits is checked for kind and width, its name known or not: a fine of
// -2 % never reaches the file (refused, or no fine written); 250 % is not written as 25 %;
// a remittance number wider than its field is refused once, not cut into another number.
TEST_P(Conferencias, CamposDeDigitosSemNomeConhecido)
{
    const auto multa = [](double p) {
        const QString sinal = p < 0 ? QStringLiteral("-") : QString();
        const qint64 c = static_cast<qint64>(std::llround(std::fabs(p) * 100));
        return Alteracoes{{"PORCENTAGEM_MULTA", p},
                          {"PORCENTAGEM_MULTA_CHAR", sinal + QString::number(c).rightJustified(4, u'0')},
                          {"PORCENTAGEM_MULTA_2C", sinal + QString::number(c).rightJustified(15, u'0')},
                          {"PORCENTAGEM_MULTA_4C", sinal + QString::number(c * 100).rightJustified(13, u'0')},
                          {"VALOR_MULTA", 24.69}};
    };
    {
        SCOPED_TRACE("multa de -2 %");
        const Saida s = Gera(multa(-2.0));
        // No minus more than the same fine of +2 % writes (names and numbers have theirs).
        if (s.r.concluiu)
            EXPECT_LE(s.r.arquivo.count('-'), Arquivo(multa(2.0)).count('-')) << s.r.arquivo.toStdString();
        else
            EXPECT_TRUE(Recusou(s, {"PORCENTAGEM_MULTA", "PORCENTAGEM_MULTA_CHAR", "PORCENTAGEM_MULTA_2C", "PORCENTAGEM_MULTA_4C"}));
    }
    if (Escreve(multa(3.0), 1, multa(2.0))) {
        SCOPED_TRACE("multa de 250 %");
        const Saida s = Gera(multa(250.0));
        if (s.r.concluiu)
            EXPECT_NE(s.r.arquivo, Arquivo(multa(25.0)));
        else   // Safra v3 writes the fine in the abatement's field
            EXPECT_TRUE(Recusou(s, {"PORCENTAGEM_MULTA", "PORCENTAGEM_MULTA_CHAR", "PORCENTAGEM_MULTA_2C", "PORCENTAGEM_MULTA_4C",
                                    "VALOR_ABATIMENTO"}));
    }
    if (Escreve({{"NUMERO_REMESSA", 43}}, 0)) {
        SCOPED_TRACE("número da remessa de 10 dígitos");
        const Saida s = Gera({{"NUMERO_REMESSA", 1234567890}}, 0);
        EXPECT_TRUE(Recusou(s, {"NUMERO_REMESSA"}, QString::fromUtf8("tem 10 caracteres, mais que")));
        EXPECT_FALSE(s.c->mensagens.empty() || s.c->mensagens[0].first.startsWith(QStringLiteral("A remessa tem")))
            << "uma recusa só, não uma por título";
    }
}

// 4. An account takes digits only, whatever the rule that writes it: a letter in it is
// refused, or the writer does not write it.
TEST_P(Conferencias, ContaSoDeDigitos)
{
    const Saida s = Gera(Todas({"CONTA_CORRENTE", "NUMERO_CONTA", "CONTA"}, "12A45"), 0);
    if (s.r.concluiu) {
        for (const QByteArray& registro : Registros(s.r.arquivo))
            EXPECT_FALSE(registro.contains("12A45") || registro.contains("2A4")) << registro.toStdString();
    } else {
        EXPECT_TRUE(Recusou(s, {"CONTA_CORRENTE", "NUMERO_CONTA", "CONTA"}, QString::fromUtf8("que não é um número")));
    }
}

// 5. A record number taken from the rows refuses past its field instead of wrapping: a
// line number of seven digits where the rows give six.
TEST_P(Conferencias, NumeroDeLinhaAlemDoCampo)
{
    if (!Escreve({{"SEQUENCIAL_LINHA", "000009"}}))
        GTEST_SKIP() << "o escritor não escreve o SEQUENCIAL_LINHA das linhas";
    const Saida s = Gera({{"SEQUENCIAL_LINHA", "1000002"}});
    EXPECT_TRUE(s.r.abortou) << s.r.erro.toStdString();
    EXPECT_FALSE(s.r.existe);
}

// 6. Signs are checked before a field is cut: a negative daily interest is refused by
// every writer that writes it, never written without its sign.
TEST_P(Conferencias, JurosNegativosComSinal)
{
    // The amount in 13 positions, and in the 12 of the Real rows, its sign in the first.
    const auto juros = [](int centavos) {
        const QString sinal = centavos < 0 ? QStringLiteral("-") : QString();
        const QString digitos = QString::number(std::abs(centavos));
        return Alteracoes{{"VALOR_MORA_DIARIA", sinal + digitos.rightJustified(13 - sinal.size(), u'0')},
                          {"MORA_DIARIA", sinal + digitos.rightJustified(12 - sinal.size(), u'0')}};
    };
    if (!Escreve(juros(42), 1, juros(41)))
        GTEST_SKIP() << "o escritor não escreve os juros do dia";
    EXPECT_TRUE(Recusou(Gera(juros(-41)), {"VALOR_MORA_DIARIA", "MORA_DIARIA"}));
}

// 7. No raw error: an amount with a letter or a plus sign is refused with the message that
// names title and field, never with a conversion's own text, never read as another amount.
TEST_P(Conferencias, ValorQueNaoENumeroNomeado)
{
    for (const char* valor : {"0000000012A45", "+000000012345", "1234,56"}) {
        SCOPED_TRACE(valor);
        const Saida s = Gera(Todas(kValor, valor));
        EXPECT_TRUE(s.r.erro.isEmpty()) << s.r.erro.toStdString();
        EXPECT_TRUE(Recusou(s, kValor));
    }
}

// 5. ZFAC writes its line number in five positions: past 99999 the file is refused with the
// message of a record number past its field, instead of numbering on from 00000.
TEST(ContadorDeRegistros, ZfacRecusaPassarDe99999)
{
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    ContextoMemoria c;
    c.DefineNomeArquivo(pasta.filePath("ZFAC.REM"));
    c.itemLayout = 1;
    AdicionaLinhasFactoring(c.linhas);
    AlteraColuna(c, "SEQUENCIAL_LINHA", "099999", 1);
    const ResultadoRemessa r = ExecutaRemessa(GeraRemessaCobrancaZFAC, c);
    ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
    EXPECT_EQ(Registros(r.arquivo).value(1).mid(395, 5), "99999");
    AlteraColuna(c, "SEQUENCIAL_LINHA", "100000", 1);
    EscreveAnterior(c.nome_arquivo());
    EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(GeraRemessaCobrancaZFAC, c), c,
                                         QString::fromUtf8("A remessa passa de 99999 registros, o maior número sequencial que as "
                                                           "posições 396 a 400 comportam. O arquivo não foi gerado.")));
}

// A state is one of the 27 two-letter codes, in either case, blanks around it allowed:
// every pair of characters around the letters, and a few that need the full upper-casing.
TEST(UfValida, AsVinteESeteSiglasEmQualquerCaixa)
{
    const QStringList siglas = QString::fromLatin1("AC AL AP AM BA CE DF ES GO MA MT MS MG PA PB PR PE PI RJ RN RS RO RR "
                                                   "SC SP SE TO").split(u' ');
    for (char16_t a = u'0'; a <= u'~'; ++a) {
        for (char16_t b = u'0'; b <= u'~'; ++b) {
            const QString par = QString(QChar(a)) + QChar(b);
            SCOPED_TRACE(par.toStdString());
            const bool esperado = siglas.contains(par.toUpper());
            EXPECT_EQ(kt::layouts::UfValida(par), esperado);
            EXPECT_EQ(kt::layouts::UfValida(QStringLiteral(" %1 ").arg(par)), esperado);
        }
    }
    const struct {
        const char* uf;
        bool valida;
    } casos[] = {{"", false}, {"S", false}, {"SPX", false}, {"S P", false}, {"\xc3\x9fP", false}, {"\xc3\xa7" "E", false}};
    for (const auto& c : casos)
        EXPECT_EQ(kt::layouts::UfValida(QString::fromUtf8(c.uf)), c.valida) << c.uf;
}

INSTANTIATE_TEST_SUITE_P(Remessa, Conferencias, ::testing::ValuesIn(Corridas()),
                         [](const ::testing::TestParamInfo<Corrida>& i) { return i.param.nome; });

} // namespace
