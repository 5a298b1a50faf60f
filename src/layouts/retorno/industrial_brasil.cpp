// Readers of the CNAB 400 return layout of Banco Industrial do Brasil (604), which
// Banestes (21) and Banco Paulista (611) share. All three look titles and accounts up
// under bank 604; the file name and the settlement are checked with each bank's own
// code. No header line is read.
#include "layouts/retorno/industrial_brasil.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/sofisa.h"

namespace kt::layouts::retorno {

// Sofisa's table with the rows this bank adds.
const TabelaDeMotivos& MotivosIndustrialBrasil()
{
    static const TabelaDeMotivos tabela = MotivosSofisa().Altera({
        {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
        {3, "36", "Valor de permanência não numérico"},
        {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente"},
        {3, "60", "CNPJ/CPF do sacado inválido - título recusado"},
        {3, "AE", "Título não possui abatimento"},
        {3, "CJ", "Análise gerencial-vencto do titulo abaixo przcurto"},
        {3, "CK", "Análise gerencial-vencto do titulo abaixo przlongo"},
        {3, "CS", "Título rejeitado pela checagem de duplicatas"},
        {3, "CT", "Título já baixado"},
        {3, "DA", "Análise gerencial - Entrada de Título Descontado com limite cancelado"},
        {3, "DB", "Análise gerencial - Entrada de Título Descontado com limite vencido"},
        {3, "DC", "Análise gerencial - cedente com limite cancelado"},
        {3, "DD", "Análise gerencial - cedente é sacado e teve seu limite cancelado"},
        {3, "DE", "Análise gerencial - apontamento no Serasa"},
        {3, "DG", "Endereço sacador/avalista não informado"},
        {3, "DH", "Cep do sacador/avalista não informado"},
        {3, "DI", "Cidade do sacador/avalista não informado"},
        {3, "DJ", "Estado do sacador/avalista inválido ou n informado"},
    });
    return tabela;
}

namespace {

// Keyed by the code alone (occurrence 0), each row under its code below 50.
const TabelaDeMotivos& motivosPaulista()
{
    static const TabelaDeMotivos tabela{
        {0, "03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {0, "04", "Sigla do Estado inválida"},
        {0, "05", "Moeda não Cadastrada"},
        {0, "06", "Espécie de Documento Inválida"},
        {0, "07", "Data Emissão Posterior a Data de Entrada"},
        {0, "08", "Código da Carteira Inválida"},
        {0, "09", "Moeda invalida para esta Carteira"},
        {0, "10", "Contrato Proibido para esta Carteira"},
        {0, "11", "Falta Número do Contrato"},
        {0, "12", "Tipo de Conta Contrato Proibido"},
        {0, "13", "Falta Tipo de Conta do Contrato"},
        {0, "14", "Dígito Contrato Não Confere"},
        {0, "15", "Contrato Inexistente"},
        {0, "16", "Data Emissão Inválida"},
        {0, "17", "Falta Valor do Título"},
        {0, "18", "Data Vencimento Inválida ou Prazo Curto"},
        {0, "19", "Data Vencimento Anterior a Emissão"},
        {0, "20", "Falta Vencimento Desconto"},
        {0, "21", "Vencimento Desconto Inválido"},
        {0, "22", "Vencimento Desconto Posterior Vencimento do Título"},
        {0, "23", "Falta valor Desconto"},
        {0, "24", "Valor Desconto Maior que Valor do Título"},
        {0, "25", "Falta Agência Cobradora"},
        {0, "26", "Agencia Cobradora não Cadastrada"},
        {0, "27", "Cobradora Inexistente"},
        {0, "28", "Falta CEP e Cobradora"},
        {0, "29", "Falta Nome do Sacado"},
        {0, "30", "Falta Endereço Sacado"},
        {0, "33", "Unidade da Federação Inválida"},
        {0, "40", "Abatimento Maior que Valor do Título"},
    };
    return tabela;
}

constexpr int kBancoTitulos = 604;

// What each of the three readers sets apart.
struct MembroIndustrial {
    int banco = 604;                         // name check and settlement
    QString nome;                            // bank name in both messages
    int seuNumeroTamanho = 25;
    kt::layouts::ControleDoModulo controle;   // at 38
    int nossoNumeroPosicao = 127, nossoNumeroTamanho = 8;
    bool segundaTentativa = false;           // by (63, 10) when (127, 8) finds no title
    int identificacaoTamanho = 20;
    bool anulaCredito = false;               // DATA_CREDITO null with DATA_MOVIMENTO
    bool operacaoDoMovimento = false;        // DATA_OPERACAO := DATA_MOVIMENTO
    bool creditoDoMovimento = false;         // DATA_CREDITO := DATA_MOVIMENTO
    int creditoPosicao = 0;                  // DATA_CREDITO from the line (6), 0 for none
    int motivoPosicao = 109;                 // the motive field (2)
    TabelaMotivos motivos = DescreveMotivoIndustrialBrasil;
};

LeitorRetorno LeitorIndustrialBrasil(const MembroIndustrial& m)
{
    LeitorRetorno r;
    r.bancoArquivo = m.banco;
    r.bancoLiquidacao = m.banco;
    r.mensagemNome = MensagemNomeArquivo(m.nome);
    r.mensagemLayout = MensagemLayoutCnab240(m.nome);

    std::vector<Passo> p{
        Texto(38, m.seuNumeroTamanho, "SEU_NUMERO"),
        LeChaveTituloDoControle(38, m.controle).DentroSeCouber(38, m.seuNumeroTamanho),
        Texto(m.nossoNumeroPosicao, m.nossoNumeroTamanho, "NOSSO_NUMERO"),
        LocalizaTitulo(kBancoTitulos),
    };
    if (m.segundaTentativa) {
        // The key found (0) has replaced the line's: the second try is by number alone.
        const CampoLido segundo = CampoTextoDe(63, 10, QStringLiteral("NOSSO_NUMERO"));
        p.push_back(PassoProprio(
            [busca = LocalizaTitulo(kBancoTitulos), segundo](Leitura& l) {
                if (l.chaveTitulo != 0)
                    return;
                l.Define(QStringLiteral("NOSSO_NUMERO"), l.Texto(segundo));
                busca(l);
            },
            {segundo}));
    }
    p.push_back(LeChaveContaDoControle(38, m.controle).DentroSeCouber(38, m.seuNumeroTamanho));
    p.push_back(PassoProprio([](Leitura& l) { l.numeroConta = 0; }));
    p.push_back(LeIdentificacaoEmpresa(18, m.identificacaoTamanho));
    p.push_back(LocalizaConta(kBancoTitulos));
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    if (m.anulaCredito)
        p.push_back(Nulo("DATA_CREDITO"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    // A movement date that is not a date leaves the copies null too.
    if (m.operacaoDoMovimento)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    if (m.creditoDoMovimento)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_CREDITO"));
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    if (m.creditoPosicao > 0)
        p.push_back(Data(m.creditoPosicao, 6, "DATA_CREDITO"));
    p.push_back(Motivos(m.motivoPosicao, 2, m.motivos));
    p.push_back(Numero(395, 6, "LINHA"));
    p.push_back(BuscaDados());

    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = std::move(p);
    r.registros.push_back(std::move(detalhe));
    return r;
}

} // namespace

QString DescreveMotivoIndustrialBrasil(int ocorrencia, const QString& codigo)
{
    return MotivosIndustrialBrasil().Texto(ocorrencia, codigo);
}

QString DescreveMotivoPaulista(int ocorrencia, const QString& codigo)
{
    if (ocorrencia != 3 && ocorrencia < 50)
        return QString();
    QString chave = codigo;
    if (codigo.size() == 2 && codigo[0].isDigit() && codigo[1].isDigit()) {
        const int n = codigo.toInt();
        if (n >= 50)
            chave = QStringLiteral("%1").arg(n - 50, 2, 10, QChar(u'0'));
    }
    return motivosPaulista().Texto(0, chave);
}

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaIndustrialBrasil(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = [] {
        MembroIndustrial m;
        m.nome = QStringLiteral("Banco Industrial do Brasil");
        m.segundaTentativa = true;
        m.creditoPosicao = 386;
        m.motivoPosicao = 87;
        return LeitorIndustrialBrasil(m);
    }();
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaBanestes(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = [] {
        MembroIndustrial m;
        m.banco = 21;
        m.nome = QStringLiteral("Banco Banestes");
        m.anulaCredito = true;
        m.creditoDoMovimento = true;
        return LeitorIndustrialBrasil(m);
    }();
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaPaulista(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = [] {
        MembroIndustrial m;
        m.banco = 611;
        m.nome = QStringLiteral("Banco Paulista");
        m.seuNumeroTamanho = 21;
        m.controle = {8, 13};   // the account key's last 8 digits, the title key's last 13
        m.nossoNumeroPosicao = 59;
        m.nossoNumeroTamanho = 11;
        m.identificacaoTamanho = 14;
        m.anulaCredito = true;
        m.operacaoDoMovimento = true;
        m.creditoPosicao = 296;
        m.motivos = DescreveMotivoPaulista;
        return LeitorIndustrialBrasil(m);
    }();
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoIndustrialBrasil()
{
    DescricaoDaFamilia d("industrial_brasil");
    // The bank gives its number back at 127-134, without the check digit Banestes' writer
    // puts after it.
    d.lugares.push_back(Lugar400("Industrial do Brasil CNAB 400", 604, {"ex_gera_remessa_cobranca_industrial_brasil"},
                                 {"ex_importa_retorno_cobranca_industrial_brasil"}, kControle, {63, 8, 127}));
    // Versions 2 and 3 register the number at 63-73; the reader's second search reads it there.
    d.lugares.push_back(Lugar400("Industrial do Brasil CNAB 400 versões 2 e 3", 604,
                                 {"ex_gera_remessa_cobranca_industrial_brasilv2", "ex_gera_remessa_cobranca_industrial_brasilv3"},
                                 {"ex_importa_retorno_cobranca_industrial_brasil"}, kControle, {63, 11, 63}));
    d.lugares.push_back(Lugar400("Banestes CNAB 400", 604, {"ex_gera_remessa_cobranca_banestes"},
                                 {"ex_importa_retorno_cobranca_banestes"}, kControle, {64, 8, 127}));
    // The control field cut to 21 (8 of the account key, 13 of the title key), the Bradesco
    // number at 59-70 given back at 59-69, without its check digit; titles under 604.
    LugarDoTitulo pa = Lugar400("Paulista CNAB 400", 604, {"ex_gera_remessa_cobranca_paulista"},
                                {"ex_importa_retorno_cobranca_paulista"}, {38, 21, 38}, {59, 12, 59}, kComDigito);
    pa.chaveConta = {38, 8};
    pa.chaveTitulo = {46, 13};
    d.lugares.push_back(std::move(pa));
    d.formas = {FormaComoDada(604)};
    return d;
}

} // namespace kt::layouts
