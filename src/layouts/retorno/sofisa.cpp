// Readers of Sofisa, Voiter and Prosper on Itaú's return layout.
#include "layouts/retorno/sofisa.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/itau.h"

namespace kt::layouts::retorno {

// Rows are keyed by occurrence and code together, because the same code means different things
// under each: "05" is an invalid due date under 3, but a write-off request for a title already
// written off or paid under 15. Codes are text, so the leading zero counts and letter codes such
// as "AG" fit beside the numeric ones.
const TabelaDeMotivos& MotivosSofisa()
{
    // Built on the first call and kept until the program ends. varianteSofisa stores the address
    // of this object in the variant, so it has to stay static: a table local to the call would
    // leave that pointer dangling.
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
        {3, "25", "CGC ou CPF do sacado inválido (aceito com restrições)"},
        {3, "26", "Espécies de documento inválida (difere de 01...10,13 e 99)"},
        {3, "27", "Data de emissão do título inválida"},
        {3, "28", "Seu número não informado"},
        {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
        {3, "30", "Valor do título não numérico ou inválido"},
        {3, "36", "Valor de permanência não numérico "},
        {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
        {3, "38", "Valor de desconto/abatimento não numérico ou inválido"},
        {3, "39", "Valor de abatimento não numérico"},
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito "},
        {3, "43", "Título enviado em duplicidade nesse movimento"},
        {3, "44", "Título zerado ou em branco; ou não numérico na remessa"},
        {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente."},
        {3, "53", "Prazo de vencimento do título excede ao da contratação"},
        {3, "54", "Banco informado não é nosso correspondente 140-142"},
        {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
        {3, "56", "Nosso número no correspondente não foi informado"},
        {3, "57", "Remessa contendo duas instruções incompatíveis - não protestar e dias de protesto ou prazo para protesto inválido."},
        {3, "58", "Entradas Rejeitadas - Reprovado no Represamento para Análise"},
        {3, "60", "CGC/CPF do sacado inválido - título recusado"},
        {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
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

// Voiter needs a table of its own because its codes overlap Sofisa's with other meanings: under
// occurrence 3, "60" is an invalid portfolio here and a refused payer tax number there.
const TabelaDeMotivos& MotivosVoiter()
{
    // Static for the same reason as Sofisa's table: the Voiter variant keeps a pointer to it.
    static const TabelaDeMotivos tabela{
        {3, "55", "CEP irregular"},
        {3, "56", "CPF/CNPJ do sacado inválido"},
        {3, "57", "Sacador/avalista inválido"},
        {3, "58", "Código ocorrência inválido"},
        {3, "59", "Nosso número inválido"},
        {3, "60", "Carteira inválida"},
        {3, "61", "Data de vencimento inválida"},
        {3, "62", "Valor do título invalido"},
        {3, "63", "Data emissão invalida"},
        {3, "64", "Prazo protesto invalido"},
        {3, "65", "Entrada título já cadastrado"},
        {3, "66", "Movimento de título não cadastrado"},
        {3, "67", "Valor de abatimento invalido"},
        {3, "71", "Instrução inválida"},
    };
    return tabela;
}

namespace {

// Common start of the three banks' variants. It fills in only the bank code, the two messages and
// the header family; whatever a caller does not set afterwards keeps the default VarianteItau has
// for it, so a change to those defaults reaches these readers too.
VarianteItau varianteBanco(int banco, const QString& nome)
{
    VarianteItau v;
    // One code serves for the file, the title, the account and the settlement. A bank that needed
    // a different code for one of them would have to override that field after this call.
    v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = banco;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco ") + nome);
    v.mensagemLayout = MensagemLayoutCnab240(nome);
    v.familia = FamiliaCabecalho::Correspondente;
    return v;
}

// Sofisa returns the correspondent bank's number at 63 (8 or 11 characters) and its own
// at 95, the portfolio at 108 and the credit date at 386; records 7 and 8 carry titles too.
VarianteItau varianteSofisa(int tamanhoCorrespondente)
{
    // The overrides below must follow this call, since it returns a whole new variant.
    VarianteItau v = varianteBanco(637, QStringLiteral("Sofisa"));
    v.reconhece = DetalheTipo({"1", "7", "8"});
    // The fields follow one another without a gap: the company takes 18 to 37 (18 + 20 = 38), the
    // title's own number 38 to 62 (38 + 25 = 63), and the correspondent's number starts at 63.
    v.empresa = Numero(18, 20, "IDENTIFICACAO_EMPRESA");
    // Repeats the width of the company field above; the two have to change together.
    v.identificacaoTamanho = 20;
    v.seuNumeroPosicao = 38;
    v.seuNumeroTamanho = 25;
    // The one value in which the two Sofisa readers differ: 8 for the first version, 11 for V2.
    v.correspondenteTamanho = tamanhoCorrespondente;
    // With 13 characters the bank's number ends at 107, right before the portfolio at 108.
    v.nossoNumeroPosicao = 95;
    v.nossoNumeroTamanho = 13;
    // numeroConta, desconto and pagoComDespesa are switched off for Prosper as well, while Voiter
    // leaves them at the variant's defaults.
    v.numeroConta = false;
    v.carteira = true;
    v.desconto = false;
    v.pagoComDespesa = false;
    v.creditoPosicao = 386;
    v.tabelaMotivos = &MotivosSofisa();
    return v;
}

// Prosper writes a dash for every motive of a rejected entry and no text for the others.
QString motivoProsper(int ocorrencia, const QString&)
{
    return ocorrencia == 3 ? QStringLiteral("-") : QString();
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// form is dereferenced without a test, here and in the three readers below, so the caller must
// pass a pointer to a live context. The pointer itself is not reassigned, although it comes by
// reference.
void ImportaRetornoCobrancaSofisa(TContextoRetorno*& form)
{
    // The variant is passed as a function that builds it, not as a finished value, so
    // LeitorItauUnico is what decides when it gets built.
    LeRetorno(*form, LeitorItauUnico([] { return varianteSofisa(8); }));
}

void ImportaRetornoCobrancaSofisaV2(TContextoRetorno*& form)
{
    // Same variant as the first version but for the wider correspondent number; a change in
    // varianteSofisa affects both.
    LeRetorno(*form, LeitorItauUnico([] { return varianteSofisa(11); }));
}

// Voiter differs from the default variant only in the bank data and the motive table; no position
// is overridden, so its fields stay where VarianteItau puts them.
void ImportaRetornoCobrancaVoiter(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] {
        VarianteItau v = varianteBanco(653, QStringLiteral("Voiter"));
        v.tabelaMotivos = &MotivosVoiter();
        return v;
    }));
}

// Prosper moves several fields and has no motive table: its texts come from motivoProsper.
void ImportaRetornoCobrancaProsper(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] {
        VarianteItau v = varianteBanco(638, QStringLiteral("Prosper"));
        // Twelve characters, 18 to 29, against Sofisa's twenty from the same start.
        v.empresa = Numero(18, 12, "CODIGO_EMPRESA_BANCO");
        v.seuNumeroPosicao = 38;
        v.seuNumeroTamanho = 25;
        // Only the width changes; the position stays at the variant's default. The description
        // below gives the same 12 for this bank.
        v.nossoNumeroTamanho = 12;
        v.numeroConta = false;
        v.copiaDataOperacao = false;
        v.desconto = false;
        v.pagoComDespesa = false;
        v.creditoPosicao = 111;
        // A function takes the place of the table pointer the other two banks set, since the text
        // depends on the occurrence alone.
        v.motivos = motivoProsper;
        return v;
    }));
}

namespace kt::layouts {

// Describes four layouts of three banks: both Sofisa versions share code 637, so they are two
// places but one entry in formas.
DescricaoDaFamilia DescricaoSofisa()
{
    DescricaoDaFamilia d("sofisa");
    // The bank gives its own number back at 95-107 (63-74 holds the correspondent's).
    d.lugares.push_back(Lugar400("Sofisa CNAB 400", 637, {"ex_gera_remessa_cobranca_sofisa"}, {"ex_importa_retorno_cobranca_sofisa"},
                                 kControle, {71, 13, 95}));
    // Four remittance names share the single V2 return. The first number is 74 here and 71 in the
    // first version, which equals 63 + 11 and 63 + 8, the end of a correspondent number of each
    // reader's width; 13 and 95 match varianteSofisa.
    d.lugares.push_back(Lugar400("Sofisa CNAB 400 versão 2", 637,
                                 {"ex_gera_remessa_cobranca_sofisav2", "ex_gera_remessa_cobranca_sofisav2_sacador",
                                  "ex_gera_remessa_cobranca_sofisav3_sacador", "ex_gera_remessa_cobranca_sofisav4_sacador"},
                                 {"ex_importa_retorno_cobranca_sofisa_v2"}, kControle, {74, 13, 95}));
    d.lugares.push_back(Lugar400("Voiter CNAB 400", 653, {"ex_gera_remessa_cobranca_voiter"}, {"ex_importa_retorno_cobranca_voiter"},
                                 kControle, {63, 8, 63}));
    // The remittance's header has no bank code.
    LugarDoTitulo p = Lugar400("Prosper CNAB 400", 638, {"ex_gera_remessa_cobranca_prosper"},
                               {"ex_importa_retorno_cobranca_prosper"}, kControle, {63, 12, 63});
    // Has to be set before p is moved into the list on the next step, after which p no longer
    // holds the description.
    p.bancoDoCabecalho = 638;
    d.lugares.push_back(std::move(p));
    // One entry for each bank code; a new bank in lugares needs its own here.
    d.formas = {FormaComoDada(637), FormaComoDada(638), FormaComoDada(653)};
    return d;
}

} // namespace kt::layouts
