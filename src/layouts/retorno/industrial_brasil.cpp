// Readers of the CNAB 400 return layout of Banco Industrial do Brasil (604), which
// Banestes (21) and Banco Paulista (611) share. All three look titles and accounts up
// under bank 604; the file name and the settlement are checked with each bank's own
// code. No header line is read.
#include "layouts/retorno/industrial_brasil.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"

namespace kt::layouts::retorno {

namespace {

const TabelaDeMotivos& motivosIndustrialBrasil()
{
    static const TabelaDeMotivos tabela{
        {3, "03", "CEP inválido - Não temos cobrador - Cobrador não Localizado"},
        {3, "04", "Sigla do Estado inválida"},
        {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
        {3, "06", "Código do Banco inválido"},
        {3, "08", "Nome do sacado não informado"},
        {3, "10", "Logradouro não informado"},
        {3, "14", "Registro em duplicidade"},
        {3, "19", "Data de desconto inválida ou maior que a data de vencimento"},
        {3, "20", "Valor de IOF não numérico"},
        {3, "22", "Valor de desconto + abatimento maior que o valor do título"},
        {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
        {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
        {3, "27", "Data de emissão do título inválida"},
        {3, "28", "Seu número não informado"},
        {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
        {3, "30", "Valor do título não numérico ou inválido"},
        {3, "36", "Valor de permanência não numérico"},
        {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
        {3, "38", "Valor de desconto/abatimento não numérico ou inválido"},
        {3, "39", "Valor de abatimento não numérico"},
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito "},
        {3, "43", "Título enviado em duplicidade nesse movimento"},
        {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
        {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente"},
        {3, "53", "Prazo de vencimento do título excede ao da contratação"},
        {3, "54", "Banco informado não é nosso correspondente 140-142"},
        {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
        {3, "56", "Nosso número no correspondente não foi informado"},
        {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para protesto inválido."},
        {3, "58", "Entradas Rejeitadas - Reprovado no Represamento para Análise"},
        {3, "60", "CNPJ/CPF do sacado inválido - título recusado"},
        {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
        {3, "AE", "Título não possui abatimento"},
        {3, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
        {3, "AK", "Título pertence a outro cliente"},
        {3, "AL", "Sacado impedido de entrar nesta cobrança"},
        {3, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
        {3, "BC", "Análise gerencial-sacado inválido p/operação crédito"},
        {3, "BD", "Análise gerencial-sacado inadimplente"},
        {3, "BE", "Análise gerencial-sacado difere do exigido"},
        {3, "BF", "Análise gerencial-vencto excede vencto da operação de crédito"},
        {3, "BG", "Análise gerencial-sacado com baixa liquidez"},
        {3, "BH", "Análise gerencial-sacado excede concentração"},
        {3, "CB", "Título possui protesto efetivado/a efetivar hoje"},
        {3, "CC", "Valor de iof incompatível com a espécie documento"},
        {3, "CD", "Efetivação de protesto sem agenda válida"},
        {3, "CE", "Título não aceito - pessoa física"},
        {3, "CF", "Excede prazo máximo da entrada ao vencimento"},
        {3, "CG", "Título não aceito - por análise gerencial"},
        {3, "CH", "Título em espera - em análise pelo banco"},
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
        {15, "05", "Solicitação de baixa para título já baixado ou liquidado"},
        {15, "06", "Solicitação de baixa para título não registrado no sistema"},
        {15, "08", "Solicitação de baixa para título em float"},
        {16, "04", "Data de vencimento não numérica ou inválida"},
        {16, "14", "Registro em duplicidade"},
        {16, "20", "Campo livre não informado"},
        {16, "21", "Título não registrado no sistema"},
        {16, "22", "Título baixado ou liquidado"},
        {16, "27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
        {16, "28", "Título tem instrução de cartório ativa"},
        {16, "29", "Título não tem instrução de carteira ativa"},
        {16, "30", "Existe instrução de não protestar, ativa para o título"},
        {16, "37", "Título Descontado - Instrução não permitida para a carteira"},
        {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
        {16, "39", "Título em cartório"},
        {16, "40", "Instrução recusada - Reprovado no Represamento para Análise"},
        {16, "99", "Ocorrência desconhecida na remessa"},
    };
    return tabela;
}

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
    int chaveTituloPosicao = 48, chaveTituloTamanho = 15;
    int nossoNumeroPosicao = 127, nossoNumeroTamanho = 8;
    bool segundaTentativa = false;           // by (63, 10) when (127, 8) finds no title
    int chaveContaTamanho = 10;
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
        LeChaveTitulo(m.chaveTituloPosicao, m.chaveTituloTamanho),
        Texto(m.nossoNumeroPosicao, m.nossoNumeroTamanho, "NOSSO_NUMERO"),
        LocalizaTitulo(kBancoTitulos),
    };
    if (m.segundaTentativa) {
        // The key found (0) has replaced the line's: the second try is by number alone.
        p.push_back([busca = LocalizaTitulo(kBancoTitulos)](Leitura& l) {
            if (l.chaveTitulo != 0)
                return;
            l.Define(QStringLiteral("NOSSO_NUMERO"), l.Texto(63, 10));
            busca(l);
        });
    }
    p.push_back(LeChaveConta(38, m.chaveContaTamanho));
    p.push_back(Gancho([](Leitura& l) { l.numeroConta = 0; }));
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
    return motivosIndustrialBrasil().Texto(ocorrencia, codigo);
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
        m.chaveTituloPosicao = 46;
        m.chaveTituloTamanho = 13;
        m.nossoNumeroPosicao = 59;
        m.nossoNumeroTamanho = 11;
        m.chaveContaTamanho = 8;
        m.identificacaoTamanho = 14;
        m.anulaCredito = true;
        m.operacaoDoMovimento = true;
        m.creditoPosicao = 296;
        m.motivos = DescreveMotivoPaulista;
        return LeitorIndustrialBrasil(m);
    }();
    LeRetorno(*form, leitor);
}
