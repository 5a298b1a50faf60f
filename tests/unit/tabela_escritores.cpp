#include "tabela_escritores.h"

#include "linhas_autbank.h"
#include "linhas_bradesco.h"
#include "linhas_brasil.h"
#include "linhas_citibank.h"
#include "linhas_daycoval.h"
#include "linhas_fibra.h"
#include "linhas_industrial_banestes.h"
#include "linhas_itau.h"
#include "linhas_safra.h"
#include "linhas_santander.h"
#include "linhas_sofisa.h"
#include "remessa_linhas_caixa_sicredi.h"
#include "support/linhas_factoring.h"
#include "support/rotinas_exportadas.h"

#include <map>
#include <set>
#include <string>

namespace kt::teste {

namespace {

void LinhasFactoring(ContextoMemoria& c) { AdicionaLinhasFactoring(c.linhas); }

// Indusval's file takes entries only: the Fibra rows, each an entry.
void LinhasFibraSoEntradas(ContextoMemoria& c)
{
    LinhasFibra(c);
    AlteraColuna(c, "CODIGO_INSTRUCAO_COBRANCA", "01", 0);
}

// The Caixa and Sicredi rows with Sicredi's species; the template writer writes the whole
// customer code in five positions, so the first row's has five digits.
void LinhasSicredi(ContextoMemoria& c)
{
    AdicionaLinhasCaixaSicredi(c.linhas);
    EspecieSicredi(c);
    AlteraColuna(c, "CODIGO_CLIENTE", 34567);
}

void LinhasSicrediV1(ContextoMemoria& c)
{
    AdicionaLinhasCaixaSicredi(c.linhas);
    EspecieSicredi(c);
}

void LinhasCaixa(ContextoMemoria& c) { AdicionaLinhasCaixaSicredi(c.linhas); }

// The CitiBank rows with the first title's nosso número as long as the writer's field
// takes it (the CitiBank rows give it 12 characters): the first 11 for HSBC and Unibanco,
// the first 8 for BIC, and for Rural the last 8.
void LinhasCitiBankNossoNumero(ContextoMemoria& c, const char* nossoNumero)
{
    LinhasCitiBank(c);
    AlteraColuna(c, "NOSSO_NUMERO", nossoNumero, 1);
}

void LinhasCitiBank11(ContextoMemoria& c) { LinhasCitiBankNossoNumero(c, "12345678901"); }
void LinhasBic(ContextoMemoria& c) { LinhasCitiBankNossoNumero(c, "12345678"); }
void LinhasRural(ContextoMemoria& c) { LinhasCitiBankNossoNumero(c, "56789012"); }

QString Mensagem(const char* texto) { return QString::fromUtf8(texto); }

QString Cnab240(const char* para) { return Mensagem("Layout \"CNAB240\" não disponível para ") + Mensagem(para) + u'.'; }
QString Outros(const char* para) { return Mensagem("Layout não disponível para ") + Mensagem(para) + u'.'; }

// Where the usual detail writes CEP_CLIENTE.
constexpr int kCep = 327;

// The routine is the one the export list gives the export.
EscritorDaTabela Escritor(const char* exportacao, const char* para, PreparaLinhas linhas, const char* esperado,
                          int cep = kCep, std::vector<int> recusados = {0, 2, 3, -1}, QString item2 = {})
{
    return {{exportacao, RotinaDoEscritor(exportacao), Cnab240(para), Outros(para), std::move(recusados)},
            std::move(linhas), esperado, cep, std::move(item2)};
}

// A writer whose refusals name it in two different ways.
EscritorDaTabela Escritor(const char* exportacao, const char* cnab240, const char* outros, PreparaLinhas linhas,
                          const char* esperado, int cep = kCep, std::vector<int> recusados = {0, 2, 3, -1})
{
    return {{exportacao, RotinaDoEscritor(exportacao), Cnab240(cnab240), Outros(outros), std::move(recusados)},
            std::move(linhas), esperado, cep};
}

// A writer that writes the payer's address from another column.
EscritorDaTabela ComEndereco(EscritorDaTabela e, const char* coluna)
{
    e.endereco = coluna;
    return e;
}

// A writer whose address keeps letters and digits only: the comma becomes a blank too.
EscritorDaTabela SoAlfanumericos(EscritorDaTabela e)
{
    e.enderecoEscrito = "RUA A  1  FUNDOS";
    return e;
}

// A writer that also writes "CNAB 444" (item 2): its expected file there, over these rows.
EscritorDaTabela ComItem2(EscritorDaTabela e, PreparaLinhas linhas, const char* esperado)
{
    e.linhasItem2 = std::move(linhas);
    e.esperadoItem2 = esperado;
    return e;
}

// The first row's title number when it is not "nf123-1".
EscritorDaTabela ComTitulo(EscritorDaTabela e, const char* titulo)
{
    e.titulo = titulo;
    return e;
}

// The Bradesco rows of LAYOUT_REMESSA 1 (the detail without the access key) and 2 (with
// it), the guarantor of record 7 registered.
void LinhasBradesco400(ContextoMemoria& c)
{
    LinhasBradesco(c, 1);
    CadastraAvalista(c);
}

void LinhasBradesco444(ContextoMemoria& c)
{
    LinhasBradesco(c, 2);
    CadastraAvalista(c);
}

// A Bradesco-skeleton writer taking item 2, with both expected files.
EscritorDaTabela Bradesco(const char* exportacao, const char* para, const char* esperado, const char* esperado444)
{
    return ComItem2(Escritor(exportacao, para, LinhasBradesco400, esperado, kCep, {0, 3, -1}), LinhasBradesco444,
                    esperado444);
}

// The Itaú rows with the legacy writer's rows beside them, as the host opens both.
void LinhasItauComLegado(ContextoMemoria& c)
{
    LinhasItau(c);
    LinhasItauLegado(c, 341);
}

// UBS Pactual's file over the Itaú rows with the first title numbered as its layout cuts it.
void LinhasUbs(ContextoMemoria& c)
{
    LinhasItauComLegado(c);
    AlteraColuna(c, "NUMERO_TITULO", "000123-001");
}

EscritorDaTabela Itau(EscritorDaTabela e) { return ComTitulo(std::move(e), "nf00000123-001"); }

// The Sofisa rows of LAYOUT_REMESSA 1 and 2, the guarantor of record 5 registered.
void LinhasSofisa400(ContextoMemoria& c)
{
    LinhasSofisa(c, 1);
    CadastraAvalista(c);
}

void LinhasSofisa444(ContextoMemoria& c)
{
    LinhasSofisa(c, 2);
    CadastraAvalista(c);
}

// Sofisa's first writer takes 8 characters of the correspondent's number, whose 11 the
// Sofisa rows give the others.
void LinhasSofisaV1(ContextoMemoria& c)
{
    LinhasSofisa400(c);
    AlteraColuna(c, "NOSSO_NUMERO_BCOCORRESPONDENTE", "12345678", 1);
}

} // namespace

void PrintTo(const EscritorDaTabela& e, std::ostream* os) { *os << e.escritor.nome; }

namespace {

// What each writer's rows need, by its export: the bank's words in its refusals, the rows
// of its expected file and that file, and where its detail differs from the usual one.
const std::vector<EscritorDaTabela>& Entradas()
{
    static const std::vector<EscritorDaTabela> t = {
        Escritor("ex_gera_remessa_cobranca_votorantim", "o Banco Votorantim", LinhasFactoring,
                 "remessa/votorantim_400.txt", 304),
        Escritor("ex_gera_remessa_cobranca_prosper", "o Banco Prosper", LinhasFactoring, "remessa/prosper_400.txt"),
        Escritor("ex_gera_remessa_cobranca_zfac", "a Factoring ZFAC", LinhasFactoring, "remessa/zfac_400.txt", 371),
        Escritor("ex_gera_remessa_cobranca_trend_bank", "o Banco TrendBank", LinhasFactoring,
                 "remessa/trendbank_400.txt", 371),
        // Kobold's check digit comes from the host's database: its expected file is
        // compared in tests/db (remessa_kobold_test.cpp).
        Escritor("ex_gera_remessa_cobranca_kobold", "a Factoring Kobold", LinhasFactoring, nullptr, 0),
        Escritor("ex_gera_remessa_cobranca_factoring_na", "a Factoring NA", LinhasFactoring,
                 "remessa/factoring_na_400.txt"),
        Escritor("ex_gera_remessa_cobranca_creditpartners", "o Banco Industrial do Brasil", LinhasFactoring,
                 "remessa/credit_partners_400.txt"),
        // The Fibra family over the rows of linhas_fibra.cpp.
        Escritor("ex_gera_remessa_cobranca_fibra", "o Banco Fibra", LinhasFibra, "remessa/fibra.txt"),
        Escritor("ex_gera_remessa_cobranca_fibra_v3", "o Banco Fibra", LinhasFibra, "remessa/fibra_v3.txt"),
        Escritor("ex_gera_remessa_cobranca_voiter", "o Banco Voiter", LinhasFibra, "remessa/voiter.txt", kCep,
                 {0, 2, 3, -1}, Mensagem("Layout \"CNAB444\" não disponível para o Banco Voiter.")),
        // C6 under "CNAB 444" appends the row's access key to its detail; a row without one
        // keeps its 400 positions.
        ComItem2(Escritor("ex_gera_remessa_cobranca_c6bank", "o Banco C6Bank", LinhasC6, "remessa/c6bank.txt", kCep,
                          {0, 3, -1}),
                 LinhasC6, "remessa/c6bank_444.txt"),
        Escritor("ex_gera_remessa_cobranca_banconordeste", "o Banco do Nordeste", LinhasFibra,
                 "remessa/banconordeste.txt"),
        Escritor("ex_gera_remessa_cobranca_intercap", "o Banco INTERCAP", LinhasFibra, "remessa/intercap.txt"),
        Escritor("ex_gera_remessa_cobranca_indusval", "o Banco Indusval", LinhasFibraSoEntradas,
                 "remessa/indusval.txt"),
        Escritor("ex_gera_remessa_cobranca_pine", "o Banco Pine S/A", LinhasFibra, "remessa/pine.txt"),
        Escritor("ex_gera_remessa_cobranca_fibra_v4", "o Banco Fibra", LinhasFibra, "remessa/fibra_v4.txt"),
        Escritor("ex_gera_remessa_cobranca_fibra_v5", "o Banco Fibra", LinhasFibra, "remessa/fibra_v5.txt"),
        Escritor("ex_gera_remessa_cobranca_abc_brasilv2", "o Banco ABC Brasil", LinhasFibra,
                 "remessa/abc_brasilv2.txt"),
        Escritor("ex_gera_remessa_cobranca_abc_brasil", "o Banco ABC Brasil", LinhasFibra, "remessa/abc_brasil.txt"),
        Escritor("ex_gera_remessa_cobranca_industrial_brasilv2", "o Banco Industrial do Brasil", LinhasFibra,
                 "remessa/industrial_brasilv2.txt"),
        Escritor("ex_gera_remessa_cobranca_industrial_brasilv3", "o Banco Industrial do Brasil", LinhasFibra,
                 "remessa/industrial_brasilv3.txt"),
        // The CitiBank family over the rows of linhas_citibank.cpp.
        Escritor("ex_gera_remessa_cobranca_citibank", "o Banco CitiBank", LinhasCitiBank, "remessa/citibank.txt"),
        Escritor("ex_gera_remessa_cobranca_hsbc", "o Banco HSBC", LinhasCitiBank11, "remessa/hsbc.txt"),
        Escritor("ex_gera_remessa_cobranca_unibanco", "o Banco Unibanco", LinhasCitiBank11, "remessa/unibanco.txt"),
        Escritor("ex_gera_remessa_cobranca_rural", "o Banco Rural", LinhasRural, "remessa/rural.txt"),
        Escritor("ex_gera_remessa_cobranca_bic", "o Banco BIC", LinhasBic, "remessa/bic.txt", 328),
        // Sicredi's message records read the host's template: the consultations of the
        // Caixa and Sicredi rows answer them (the fixture installs them for every writer).
        Escritor("ex_gera_remessa_cobranca_sicredi", "o Banco Sicredi", LinhasSicredi, "remessa/sicredi_400.txt"),
        Escritor("ex_gera_remessa_cobranca_sicrediv1", "o Banco Sicredi", LinhasSicrediV1, "remessa/sicredi_v1.txt"),
        // The Bradesco skeleton over the rows of linhas_bradesco.cpp; the writers taking item 2
        // append the access key there.
        // The plain Bradesco detail writes the address as the host formats it.
        ComEndereco(Bradesco("ex_gera_remessa_cobranca_bradesco", "o Banco Bradesco", "remessa/bradesco_400.txt",
                             "remessa/bradesco_444.txt"),
                    "ENDERECO_CLIENTE_FORMATADO"),
        Bradesco("ex_gera_remessa_cobranca_athena", "o Banco Athena", "remessa/athena_400.txt",
                 "remessa/athena_444.txt"),
        Escritor("ex_gera_remessa_cobranca_sulinvest", "o Banco Bradesco", LinhasBradesco400,
                 "remessa/sulinvest_400.txt"),
        Escritor("ex_gera_remessa_cobranca_vale_cred", "a factoring Vale Cred", "a Factoring Vale Cred",
                 LinhasBradesco400, "remessa/vale_cred_400.txt"),
        Escritor("ex_gera_remessa_cobranca_bradesco_factoring", "o Banco Bradesco", LinhasBradesco400,
                 "remessa/bradesco_factoring_400.txt"),
        Bradesco("ex_gera_remessa_cobranca_bradesco_sacador", "o Banco Bradesco", "remessa/bradesco_sacador_400.txt",
                 "remessa/bradesco_sacador_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_bradesco_sacador_registro7", "o Banco Bradesco",
                 "remessa/bradesco_registro7_400.txt", "remessa/bradesco_registro7_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_qi_quata", "o Banco QI SCD", "remessa/qi_quata_400.txt",
                 "remessa/qi_quata_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_qi_quata_v2", "o Banco QI SCD", "remessa/qi_quata_v2_400.txt",
                 "remessa/qi_quata_v2_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_uy3", "o Banco UY3", "remessa/uy3_400.txt", "remessa/uy3_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_finaxis", "o Banco Finaxis", "remessa/finaxis_400.txt",
                 "remessa/finaxis_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_bradesco_generica", "o BANCO EXEMPLO", "remessa/bradesco_generica_400.txt",
                 "remessa/bradesco_generica_444.txt"),
        // BMP takes item 2 but never appends the key.
        Bradesco("ex_gera_remessa_cobranca_BMP", "o Banco BMP Money Plus", "remessa/bmp_400.txt",
                 "remessa/bmp_400.txt"),
        Bradesco("ex_gera_remessa_cobranca_bocombbm", "o Banco Bocom BBM", "remessa/bocom_bbm_400.txt",
                 "remessa/bocom_bbm_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_bocombradesco", "o Banco Bocom BBM", "remessa/bocom_bradesco_400.txt",
                 "remessa/bocom_bradesco_444.txt"),
        Bradesco("ex_gera_remessa_cobranca_sifra_bradesco", "o Banco Bradesco", "remessa/sifra_bradesco_400.txt",
                 "remessa/sifra_bradesco_444.txt"),
        ComItem2(Escritor("ex_gera_remessa_cobranca_ouribank", "o Banco Ouribank", "o Banco OuriBank",
                          LinhasBradesco400, "remessa/ouribank_400.txt", kCep, {0, 3, -1}),
                 LinhasBradesco444, "remessa/ouribank_444.txt"),
        Escritor("ex_gera_remessa_cobranca_sifra_opiniao", "o Banco Sifra - Opiniao", "o Banco Bradesco",
                 LinhasBradesco400, "remessa/sifra_opiniao_400.txt"),
        // The Itaú family over the rows of linhas_itau.cpp, whose first title is
        // nf00000123-001; under "CNAB 444" every record has 444 positions (Evolut's detail alone).
        Itau(ComItem2(Escritor("ex_gera_remessa_cobranca_itau_jan00", "o Banco Itaú", LinhasItauComLegado,
                               "remessa/itau_400.txt", kCep, {0, 3, -1}),
                      LinhasItauComLegado, "remessa/itau_444.txt")),
        Itau(ComItem2(Escritor("ex_gera_remessa_cobranca_itau_jan00Evolut", "o Banco Itaú", LinhasItauComLegado,
                               "remessa/itau_400.txt", kCep, {0, 3, -1}),
                      LinhasItauComLegado, "remessa/itau_evolut_444.txt")),
        ComTitulo(
            Escritor("ex_gera_remessa_cobranca_ubspactual", "o Banco Itaú", LinhasUbs, "remessa/itau_ubs_400.txt"),
            "000123-001"),
        // Under "CNAB 444" PIX decides no occurrence and writes no record 3.
        Itau(ComItem2(Escritor("ex_gera_remessa_cobranca_itau_jan00_qrcodepix", "o Banco Itaú", LinhasItauComLegado,
                               "remessa/itau_pix_400.txt", kCep, {0, 3, -1}),
                      LinhasItauComLegado, "remessa/itau_444.txt")),
        Itau(ComItem2(Escritor("ex_gera_remessa_cobranca_itau_novoCNAB400", "o Banco Itaú", LinhasItauComLegado,
                               "remessa/itau_novo_400.txt", kCep, {0, 3, -1}),
                      LinhasItauComLegado, "remessa/itau_444.txt")),
        Itau(Escritor("ex_gera_remessa_cobranca_cruzeirodosul", "o Banco Cruzeiro do Sul", LinhasItauComLegado,
                      "remessa/cruzeirodosul_400.txt")),
        // The Sofisa family over the rows of linhas_sofisa.cpp; Sofisa's address keeps
        // letters and digits only. Sofisa v2 appends the key where the row's LAYOUT_REMESSA
        // is 2; v2 with guarantor is written the same on item 2 over rows of LAYOUT_REMESSA 1.
        SoAlfanumericos(Escritor("ex_gera_remessa_cobranca_sofisa", "o Banco Sofisa", LinhasSofisaV1,
                                 "remessa/sofisa_v1.txt", kCep, {0, 3, -1})),
        SoAlfanumericos(ComItem2(Escritor("ex_gera_remessa_cobranca_sofisav2", "o Banco Sofisa", LinhasSofisa400,
                                          "remessa/sofisa_v2_400.txt", kCep, {0, 3, -1}),
                                 LinhasSofisa444, "remessa/sofisa_v2_444.txt")),
        SoAlfanumericos(ComItem2(Escritor("ex_gera_remessa_cobranca_sofisav2_sacador", "o Banco Sofisa",
                                          LinhasSofisa400, "remessa/sofisa_v2_sacador.txt", kCep, {0, 3, -1}),
                                 LinhasSofisa400, "remessa/sofisa_v2_sacador.txt")),
        SoAlfanumericos(Escritor("ex_gera_remessa_cobranca_sofisav3_sacador", "o Banco Sofisa", LinhasSofisa400,
                                 "remessa/sofisa_v3_sacador.txt", kCep, {0, 3, -1})),
        SoAlfanumericos(Escritor("ex_gera_remessa_cobranca_sofisav4_sacador", "o Banco Sofisa", LinhasSofisa400,
                                 "remessa/sofisa_v4_sacador.txt", kCep, {0, 3, -1})),
        Escritor("ex_gera_remessa_cobranca_rendimento", "o Banco Rendimento", LinhasSofisa400,
                 "remessa/rendimento_v1.txt"),
        Escritor("ex_gera_remessa_cobranca_rendimento_v2", "o Banco Rendimento", LinhasSofisa400,
                 "remessa/rendimento_v2.txt"),
        // Bocom BBM 107 carries the key in record 4, on both items.
        ComItem2(Escritor("ex_gera_remessa_cobranca_bocombbm107", "o Banco Bocom BBM", LinhasSofisa400,
                          "remessa/bocombbm107.txt", kCep, {0, 3, -1}),
                 LinhasSofisa444, "remessa/bocombbm107.txt"),
        // Caixa's message records read the same template as Sicredi's.
        Escritor("ex_gera_remessa_cobranca_caixa", "o Banco Caixa", LinhasCaixa, "remessa/caixa_400.txt"),
        Escritor("ex_gera_remessa_cobranca_caixav2", "o Banco Caixa", LinhasCaixa, "remessa/caixa_v2.txt"),
        Escritor("ex_gera_remessa_cobranca_caixav3", "o Banco Caixa", LinhasCaixa, "remessa/caixa_v3.txt"),
        // The Safra family over the rows of linhas_safra.cpp.
        Escritor("ex_gera_remessa_cobranca_safra", "o Banco Safra", LinhasSafra, "remessa/safra_400.txt"),
        Escritor("ex_gera_remessa_cobranca_safrav1", "o Banco Safra", LinhasSafra, "remessa/safra_v1.txt"),
        Escritor("ex_gera_remessa_cobranca_safrav2", "o Banco Safra", LinhasSafra, "remessa/safra_v2.txt"),
        Escritor("ex_gera_remessa_cobranca_safrav3", "o Banco Safra", LinhasSafra, "remessa/safra_v3.txt"),
        // The Daycoval family over the rows of linhas_daycoval.cpp, and the AutBank
        // correspondent on remittance bank 623.
        Escritor("ex_gera_remessa_cobranca_daycoval", "o Banco Daycoval", LinhasDaycoval, "remessa/daycoval_400.txt"),
        Escritor("ex_gera_remessa_cobranca_daycovalv1", "o Banco Daycoval", LinhasDaycoval, "remessa/daycoval_v1.txt"),
        Escritor("ex_gera_remessa_cobranca_daycoval_102018", "o Banco Daycoval", LinhasDaycoval,
                 "remessa/daycoval_102018.txt"),
        Escritor("ex_gera_remessa_cobranca_daycovalv2", "o Banco Daycoval", LinhasDaycoval, "remessa/daycoval_v2.txt"),
        Escritor("ex_gera_remessa_cobranca_correspondente_autbank", "o Banco informado", LinhasAutBank,
                 "remessa/autbank_623.txt"),
        // Santander and Banespa over the rows of linhas_santander.cpp.
        Escritor("ex_gera_remessa_cobranca_santander", "o Banco Santander Banespa", LinhasSantander,
                 "remessa/santander_400.txt"),
        Escritor("ex_gera_remessa_cobranca_santanderV2_0", "o Banco Santander Banespa", LinhasSantander,
                 "remessa/santander_v2_400.txt"),
        Escritor("ex_gera_remessa_cobranca_banespa", "o Banco Santander Banespa", LinhasSantander,
                 "remessa/banespa_400.txt"),
        // Banco do Brasil's CBR641 writers over the rows of linhas_brasil.cpp.
        Escritor("ex_gera_remessa_cobranca_brasil", "o Banco do Brasil", LinhasBrasil, "remessa/brasil_400.txt"),
        Escritor("ex_gera_remessa_cobranca_brasil_cbr641_7pos", "o Banco do Brasil", LinhasBrasil,
                 "remessa/brasil_7pos_400.txt"),
        Escritor("ex_gera_remessa_cobranca_fidcs_exodus", "o Banco do Brasil utilizando a Factoring FIDCS EXODUS",
                 "o Banco do Brasil com a utilização da Factoring FIDCS EXODUS", LinhasBrasil,
                 "remessa/fidcs_exodus_400.txt"),
        // Industrial do Brasil and Banestes over the rows of linhas_industrial_banestes.cpp.
        ComTitulo(Escritor("ex_gera_remessa_cobranca_industrial_brasil", "o Banco Industrial do Brasil",
                           LinhasIndustrial, "remessa/industrial_brasil_400.txt"),
                  "123-1"),
        ComTitulo(Escritor("ex_gera_remessa_cobranca_banestes", "o Banco Banestes", LinhasIndustrial,
                           "remessa/banestes_400.txt"),
                  "123-1"),
    };
    return t;
}

} // namespace

const std::map<std::string, const char *> &EscritoresAParte()
{
    static const std::map<std::string, const char*> m = {
        {"ex_gera_remessa_cobranca_cnab240", "o CNAB 240 genérico: remessa_cnab240_test.cpp"},
        {"ex_gera_remessa_cobranca_sicoob", "o Sicoob: remessa_cnab240_test.cpp"},
        {"ex_gera_remessa_cobranca_paulista", "lê as instruções do banco de dados: remessa_paulista_test.cpp"},
        {"ex_gera_remessa_cobranca_real", "lê as linhas do arquivo do Real: remessa_real_test.cpp"},
        {"ex_gera_remessa_cobranca_itau", "o leiaute antigo do Itaú: remessa_itau_test.cpp"},
    };
    return m;
}

namespace {

struct Feita {
    std::vector<EscritorDaTabela> tabela;
    std::vector<std::string> faltas;
};

// The writers as the banks' descriptions name them (their places' writers, then those no
// reader meets), each with its entry, and what the table lacks or has in excess.
const Feita& Tabela()
{
    static const Feita f = [] {
        Feita feita;
        std::map<std::string, const EscritorDaTabela*> entradas;
        for (const EscritorDaTabela& e : Entradas())
            if (!entradas.emplace(e.escritor.nome, &e).second)
                feita.faltas.push_back(std::string("duas entradas para ") + e.escritor.nome);
        std::set<std::string> vistos;
        for (const char* exportacao : EscritoresDasDescricoes()) {
            vistos.insert(exportacao);
            const auto e = entradas.find(exportacao);
            if (e != entradas.end())
                feita.tabela.push_back(*e->second);
            else if (EscritoresAParte().count(exportacao) == 0)
                feita.faltas.push_back(std::string("escritor sem entrada na tabela: ") + exportacao);
        }
        for (const auto& [nome, e] : entradas)
            if (vistos.count(nome) == 0)
                feita.faltas.push_back("entrada de um escritor que nenhuma descrição nomeia: " + nome);
        return feita;
    }();
    return f;
}

} // namespace

const std::vector<EscritorDaTabela>& TabelaDeEscritores() { return Tabela().tabela; }

const std::vector<std::string>& FaltasDaTabelaDeEscritores() { return Tabela().faltas; }

} // namespace kt::teste
