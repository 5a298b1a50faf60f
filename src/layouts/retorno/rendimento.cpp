// The Banco Rendimento return reader: the Bocom BBM 107 layout with its own positions
// for the bank's title number, the company identification and the record number.
#include "layouts/retorno/rendimento.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/industrial_brasil.h"

namespace kt::layouts::retorno {

namespace {

// Industrial do Brasil's table with the rows this bank changes or adds, less the ones it
// has not.
const TabelaDeMotivos& MotivosProprioRendimento()
{
    static const TabelaDeMotivos tabela = MotivosIndustrialBrasil()
        .Altera({
            {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
            {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
            {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
            {3, "DM", "Cliente sem Código de Flash cadastrado no cobrador"},
            {3, "DN", "Título Descontado com Prazo ZERO - Recusado"},
            {3, "DO", "Título em Prejuízo"},
            {3, "DP", "Data de Referência menor que a Data de Emissão do Título"},
            {3, "DT", "Nosso Número do Correspondente não deve ser informado"},
            {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres"},
        })
        .Retira({{15, "05"}, {15, "06"}, {15, "08"}});
    return tabela;
}

} // namespace

const TabelaDeMotivos& MotivosRendimento()
{
    static const TabelaDeMotivos tabela = MotivosProprioRendimento().ComGrupos(MotivosProprioBocomBBM107(), {15});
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
    v.motivos = &MotivosRendimento();
    // The sequence number fills the record's last six positions (395-400).
    v.linhaTamanho = 6;
    return LeitorLayoutBocomBBM107(v);
}

} // namespace

} // namespace kt::layouts::retorno

void ImportaRetornoCobrancaRendimento(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorRendimento>(*form);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoRendimento()
{
    DescricaoDaFamilia d("rendimento");
    d.lugares.push_back(Lugar400("Rendimento CNAB 400", 633, {"ex_gera_remessa_cobranca_rendimento"},
                                 {"ex_importa_retorno_cobranca_rendimento"}, kControle, {71, 13, 95}));
    // Version 2 registers the number at 74-86.
    d.lugares.push_back(Lugar400("Rendimento CNAB 400 versão 2", 633, {"ex_gera_remessa_cobranca_rendimento_v2"},
                                 {"ex_importa_retorno_cobranca_rendimento"}, kControle, {74, 13, 95}));
    d.formas = {FormaComoDada(633)};
    // The codes of the Bocom BBM 107 layout's group 03, which Rendimento's table shares.
    d.recusas = {{"Rendimento", retorno::MotivosRendimento(), RecusasDoGrupo03Bocom()}};
    return d;
}

} // namespace kt::layouts
