// The Banco Rendimento return reader: the Bocom BBM 107 layout with its own positions
// for the bank's title number, the company identification and the record number.
#include "layouts/retorno/rendimento.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/retorno/bocombbm107.h"

namespace kt::layouts::retorno {

namespace {

const TabelaDeMotivos& MotivosProprioRendimento()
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
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
        {3, "43", "Título enviado em duplicidade nesse movimento"},
        {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
        {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
        {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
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
        {3, "DM", "Cliente sem Código de Flash cadastrado no cobrador"},
        {3, "DN", "Título Descontado com Prazo ZERO - Recusado"},
        {3, "DO", "Título em Prejuízo"},
        {3, "DP", "Data de Referência menor que a Data de Emissão do Título"},
        {3, "DT", "Nosso Número do Correspondente não deve ser informado"},
        {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres"},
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

} // namespace

const TabelaMotivos& MotivosRendimento()
{
    static const TabelaMotivos tabela = [](int ocorrencia, const QString& codigo) {
        if (ocorrencia == 15)
            return MotivosProprioBocomBBM107().Texto(ocorrencia, codigo);
        return MotivosProprioRendimento().Texto(ocorrencia, codigo);
    };
    return tabela;
}

namespace {

LeitorRetorno LeitorRendimento()
{
    VarianteBocomBBM107 v;
    v.banco = 633;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Rendimento"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Rendimento"));
    v.itensLidos = {1};
    v.identificacaoEmpresa = false;
    v.nossoNumeroPosicao = 95;
    v.nossoNumeroTamanho = 13;
    v.identificacaoPosicao = 18;
    v.identificacaoTamanho = 20;
    v.copiaDataOperacao = false;
    v.somaDespesa = true;
    v.encargos = false;
    v.motivos = MotivosRendimento();
    v.linhaTamanho = 9;
    return LeitorLayoutBocomBBM107(v);
}

} // namespace

} // namespace kt::layouts::retorno

void ImportaRetornoCobrancaRendimento(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorRendimento>(*form);
}
