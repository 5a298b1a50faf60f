// Title location by the bank number the boleto service reports, on the real database: the
// four steps of the tolerant search (which step finds what, and what each skips), and
// both searches staying inside the return's company.
#include "boleto_service/plug_boleto.h"
#include "core/global_library.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"

#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }

struct Titulo {
    int chave;
    int empresa;
    int banco;
    const char* numero;
    bool baixado = false;
    int correspondente = 0;
};

// Bank 77 titles are on the "PM" account 9 (a wallet the company prints, a bank without a
// rule of its own: the stored number is printed); bank 237 titles on account 1, wallet 09
// of Bradesco, which the company prints.
void CriaTitulos(std::initializer_list<Titulo> titulos)
{
    for (const Titulo& t : titulos)
        Executa(s("INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local,"
                  " numero_titulo, codigo_cliente, codigo_especie, id_especie_cobranca, codigo_banco, banco_correspondente,"
                  " sequencial_conta_corrente, numero_titulo_banco, data_emissao, data_vencimento, data_baixa, valor,"
                  " situacao_aprovacao)"
                  " SELECT v.c, v.e, v.e, 'T-' || v.c, 101, 'DM', CASE WHEN v.b = 77 THEN 9 ELSE 1 END, v.b, NULLIF(v.k, 0),"
                  "        CASE WHEN v.b = 77 THEN 9 ELSE 1 END, v.n, TIMESTAMP '2026-12-01 00:00:00',"
                  "        TIMESTAMP '2027-01-10 00:00:00', CASE WHEN v.x = 1 THEN TIMESTAMP '2026-12-10 00:00:00' END, 100, 'A'"
                  "   FROM (SELECT CAST(:C AS numeric) AS c, CAST(:E AS numeric) AS e, CAST(:B AS numeric) AS b,"
                  "                CAST(:K AS numeric) AS k, CAST(:N AS varchar) AS n, CAST(:X AS numeric) AS x) v"),
                {{QStringLiteral("C"), t.chave},
                 {QStringLiteral("E"), t.empresa},
                 {QStringLiteral("B"), t.banco},
                 {QStringLiteral("K"), t.correspondente},
                 {QStringLiteral("N"), QString::fromLatin1(t.numero)},
                 {QStringLiteral("X"), t.baixado ? 1 : 0}});
}

struct LocalizaTitulo : ::testing::Test {
    void SetUp() override
    {
        RecomecaRemessas();
        CriaTitulos({{50001, 1, 77, "1234"},
                     {50002, 1, 77, "02030"},
                     {50003, 1, 77, "2345", true},
                     {50004, 1, 77, "02345"},
                     {50005, 1, 237, "50001"},
                     {50006, 1, 237, "50002", true},
                     {50007, 1, 237, "77-9911", false, 77},
                     {50008, 12, 341, "00000099001"},
                     {50009, 1, 237, "00000099001"},
                     {50010, 1, 104, "00000099001"}});
    }
};

TEST_F(LocalizaTitulo, EachStepFindsWhatTheOthersMiss)
{
    const QString bradesco50001 = Valor(s("SELECT pkg_remessa.numero_titulo_bradesco('09', '50001')")).toString();
    const QString bradesco50002 = Valor(s("SELECT pkg_remessa.numero_titulo_bradesco('09', '50002')")).toString();
    // The printed numbers carry a check digit, so their digits are not the stored number's.
    ASSERT_EQ(bradesco50001, s("000000500014"));
    ASSERT_EQ(bradesco50002, s("000000500022"));
    struct Caso {
        QString numero;
        int banco;
        double titulo;
        const char* porque;
    };
    for (const Caso& c : std::vector<Caso>{
             {s("000123-4"), 77, 50001, "step 1: separators and leading zeros do not count"},
             {s("1234"), 237, 0, "step 1 looks only at the bank and its correspondents"},
             {s("2030"), 77, 50002, "no '1' nor other character: step 1 skips it, step 3 finds it by its 0"},
             {s("2345"), 77, 50003, "digits 2-9 alone: only the exact step 4 finds it, written off or not"},
             {bradesco50001, 237, 50005, "step 2: the number the company prints at Bradesco"},
             {bradesco50002, 237, 0, "step 2 skips written-off titles"},
             {s("779911"), 77, 50007, "step 1 also finds a title that names the bank as its correspondent"},
             {s("779911"), 237, 50007, "and at its own bank"},
             {s("ABC"), 77, 0, "no digit at all"},
             {QString(), 77, 0, "an empty number"}}) {
        EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), c.numero, c.banco, 1), c.titulo) << c.porque;
    }
}

// The tolerant search stays inside the return's company (and its branches), as the
// matching of a bank file does: another company's title of the bank number is not found.
TEST_F(LocalizaTitulo, TheTolerantSearchStaysInTheCompany)
{
    EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), s("99001"), 341, 12), 50008);
    EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), s("99001"), 341, 1), 0);
    EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), s("00000099001"), 341, 1), 0) << "not by the exact text either";
    EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), s("000123-4"), 77, 12), 0);
    Executa(s("INSERT INTO kevra_fis.filial (codigo_empresa, codigo_empresa_filial) VALUES (12, 1)"));
    EXPECT_EQ(TPlugBoleto::LocalizaTituloPorNossoNumero(Conexao(), s("99001"), 341, 1), 50008) << "company 12 is a branch of company 1";
    Executa(s("DELETE FROM kevra_fis.filial WHERE codigo_empresa = 12 AND codigo_empresa_filial = 1"));
}

// The exact search: any bank, the first title by key, only the company's titles.
TEST_F(LocalizaTitulo, TheExactSearchStaysInTheCompany)
{
    EXPECT_EQ(TPlugBoleto::BuscaTituloPorNumeroBanco(Conexao(), s("00000099001"), 1), 50009);
    EXPECT_EQ(TPlugBoleto::BuscaTituloPorNumeroBanco(Conexao(), s("00000099001"), 12), 50008);
    EXPECT_EQ(TPlugBoleto::BuscaTituloPorNumeroBanco(Conexao(), s("99001"), 1), 0);
    EXPECT_EQ(TPlugBoleto::BuscaTituloPorNumeroBanco(Conexao(), QString(), 1), 0);
    EXPECT_EQ(TPlugBoleto::BuscaTituloPorNumeroBanco(Conexao(), s("2345"), 1), 50003);   // written off too
}

} // namespace
