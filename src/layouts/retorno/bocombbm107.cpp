// The Bocom BBM 107 return reader, and the layout builder that the Rendimento and
// Factoring NA readers share with it.
#include "layouts/retorno/bocombbm107.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/sofisa.h"

namespace kt::layouts::retorno {

// The table is built once, on the first call, and the reference stays good until the program ends,
// so a variant may keep a pointer to it. Altera runs before Retira, and both work by occurrence
// and code together: AG, AK, AY and CB are dropped from group 03 only and keep the rows given to
// them under 16. No row for occurrence 15 is set here, so that group comes from Sofisa's table as
// it stands, and an edit there shows up here too.
const TabelaDeMotivos& MotivosProprioBocomBBM107()
{
    // Sofisa's table (occurrences 03, 15 and 16) with the rows Bocom BBM 107 writes otherwise or adds, less the ones it has not.
    static const TabelaDeMotivos tabela = MotivosSofisa()
        .Altera({
            {3, "21", "Movimento para título não cadastrado no sistema"},
            {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições)"},
            {3, "26", "Espécie de documento inválida"},
            {3, "36", "Valor de permanência (mora) não numérico"},
            {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
            {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
            {3, "52", "Sacador/Avalista não informado"},
            {3, "60", "CNPJ/CPF do sacado inválido - título recusado"},
            {3, "AA", "Serviço de cobrança inválido"},
            {3, "AB", "Serviço de \"0\" ou \"5\" e banco cobrador <> zeros"},
            {3, "AE", "Título não possui abatimento"},
            {3, "AI", "Nossa carteira inválida"},
            {3, "AJ", "Modalidade com bancos correspondentes inválida"},
            {3, "AU", "Data da ocorrência inválida"},
            {3, "AV", "Valor da tarifa de cobrança inválida"},
            {3, "AX", "Título em pagamento parcial"},
            {3, "BC", "Análise gerencial - sacado inválido p/operação crédito"},
            {3, "BD", "Análise gerencial - sacado inadimplente"},
            {3, "BE", "Análise gerencial - sacado difere do exigido"},
            {3, "BF", "Análise gerencial - vencto excede vencto da operação de crédito"},
            {3, "BG", "Análise gerencial - sacado com baixa liquidez"},
            {3, "BH", "Análise gerencial - sacado excede concentração"},
            {3, "CJ", "Análise gerencial - vencto do título abaixo prz curto"},
            {3, "CK", "Análise gerencial - vencto do título abaixo prz longo"},
            {3, "CS", "Título rejeitado pela checagem de duplicatas"},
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
            {3, "DN", "Título Descontado com Prazo ZERO – Recusado"},
            {3, "DP", "Data de Referência menor que a Data de Emissão do Título"},
            {3, "DT", "Nosso Número do Correspondente não deve ser informado"},
            {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres"},
            {3, "G1", "Endereço do sacador incompleto ( lei 12.039)"},
            {3, "G2", "Sacador impedido de movimentar"},
            {3, "G3", "Concentração de cep não permitida"},
            {3, "G4", "Valor do título não permitido"},
            {3, "HA", "Serviço e Modalidade Incompatíveis"},
            {3, "HB", "Inconsistências entre Registros Título e Sacador"},
            {3, "HC", "Ocorrência não disponível"},
            {3, "HD", "Título com Aceite"},
            {3, "HF", "Baixa Liquidez do Sacado"},
            {3, "HG", "Sacado Informou que não paga Boletos"},
            {3, "HH", "Sacado não confirmou a Nota Fiscal"},
            {3, "HI", "Checagem Prévia não Efetuada"},
            {3, "HJ", "Sacado desconhece compra e Nota Fiscal"},
            {3, "HK", "Compra e Nota Fiscal canceladas pelo sacado"},
            {3, "HL", "Concentração além do permitido pela área de Crédito"},
            {3, "HM", "Vencimento acima do permitido pelo área de Crédito"},
            {3, "HN", "Excede o prazo limite da operação"},
            {3, "IX", "Título de Cartão de Crédito não aceita instruções"},
            {3, "JB", "Título de Cartão de Crédito inválido para o Produto"},
            {3, "JC", "Produto somente para Cartão de Crédito"},
            {3, "JH", "CB Direta com operação de Desconto Automático"},
            {3, "JI", "Espécie de Documento incompatível para produto de Cartão de Crédito"},
            {3, "JK", "Produto não permite alterar Valor e Vencimento"},
            {3, "JQ", "Título em Correspondente - Alteração não permitida"},
            {3, "JS", "Título possui Desc/Abatim/Mora/Multa"},
            {3, "JT", "Título possui Agenda"},
            {3, "KC", "Título já Sustado"},
            {3, "KD", "Serviço de Cobrança não permitido para carteira"},
            {3, "KE", "Título possui caracteres não permitidos."},
            {3, "KF", "Operação fechada para novas entradas"},
            {3, "KG", "Nosso número bancos duplicado."},
            {3, "ZQ", "Sem informação da Nota Fiscal Eletrônica"},
            {3, "ZR", "Chave de Acesso NF Rejeitada"},
            {3, "ZS", "Chave de Acesso NF Duplicada"},
            {3, "ZT", "Quantidade NF excede a quantidade permitida (30)"},
            {3, "ZU", "Chave de Acesso NF inválida"},
            {16, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
            {16, "14", "Data de desconto inválida ou maior que a data de vencimento"},
            {16, "19", "Data de desconto inválida ou maior que a data de vencimento"},
            {16, "26", "Espécie de documento inválida"},
            {16, "36", "Valor de permanência (mora) não numérico"},
            {16, "37", "Título Descontado – Instrução não permitida para a carteira"},
            {16, "44", "Título zerado ou em branco; ou não numérico na remessa"},
            {16, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido"},
            {16, "53", "Prazo de vencimento do título excede ao da contratação"},
            {16, "57", "Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo para protesto inválido."},
            {16, "AA", "Serviço de cobrança inválido"},
            {16, "AE", "Título não possui abatimento"},
            {16, "AG", "Movimento não permitido - Título à vista ou contra apresentação"},
            {16, "AH", "Cancelamento de valores inválidos"},
            {16, "AI", "Nossa carteira inválida"},
            {16, "AK", "Título pertence a outro cliente"},
            {16, "AU", "Data da ocorrência inválida"},
            {16, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
            {16, "BA", "Banco Correspondente Recebedor não é o Cobrador Atual"},
            {16, "BB", "Título deve estar em cartório para baixar"},
            {16, "CB", "Título possui protesto efetivado/a efetivar hoje"},
            {16, "CW", "Título já transferido"},
            {16, "DO", "Título em Prejuízo"},
            {16, "IX", "Título de Cartão de Crédito não aceita instruções"},
            {16, "JK", "Produto não permite alteração de valor de título"},
            {16, "JQ", "Título em Correspondente - Não alterar Valor"},
            {16, "JS", "Título possui Descontos/Abto/Mora/Multa"},
            {16, "JT", "Título possui Agenda de Protesto/Devolução"},
        })
        .Retira({{3, "AG"}, {3, "AK"}, {3, "AY"}, {3, "CB"}});
    return tabela;
}

// Joins two tables by whole groups instead of row by row. Occurrence 03 with code 21 gives
// "Movimento para título não cadastrado no sistema" and not Bradesco's "Espécie do Título
// inválida", while occurrence 02 with code 48 still gives Bradesco's "CEP irregular".
const TabelaDeMotivos& MotivosBocomBBM107()
{
    // The list must name each group the first table holds: one left out of it would keep
    // Bradesco's rows, or have none where Bradesco has no such group, as with 15 and 16.
    static const TabelaDeMotivos tabela = MotivosBradesco().ComGrupos(MotivosProprioBocomBBM107(), {3, 15, 16});
    return tabela;
}

// Turns a variant into a reader in two parts: the settings of the file as a whole go into r, and
// the steps for a detail line into p. The steps are listed in the order in which they depend on
// each other: the title key and the bank number come before LocalizaTitulo, the account key,
// account number and company identification before LocalizaConta. A variant moves or switches off
// single steps but cannot reorder them.
LeitorRetorno LeitorLayoutBocomBBM107(const VarianteBocomBBM107& v)
{
    LeitorRetorno r;
    r.bancoArquivo = v.banco;
    r.mensagemNome = v.mensagemNome;
    r.mensagemLayout = v.mensagemLayout;
    r.itensLidos = v.itensLidos;
    // A position of 0 means that no header value is kept, so the length of 6 set next matters only
    // to variants that give a position.
    r.cabecalhoPosicao = v.cabecalhoPosicao;
    r.cabecalhoTamanho = 6;
    // The same bank number serves the name check, the title and account lookups and the
    // settlement, so a variant of this layout cannot split them as the Bradesco one can.
    r.bancoLiquidacao = v.banco;
    // May be left empty, in which case the settlement test falls back on the bank number set just
    // above.
    r.liquida = v.liquida;

    // The steps are gathered in a vector because some are optional: each push_back below has to
    // stand where its step belongs in the sequence.
    std::vector<Passo> p{Nulo("CODIGO_EMPRESA_BANCO")};
    // Columns 18-37, which end right before the control field at 38-62. The narrower
    // identification (21-37 by default) and the account number (31-36) lie inside them, hence the
    // width of 20 or 0 passed to DentroSeCouber below: with 0 there is no outer field to lie in.
    if (v.identificacaoEmpresa)
        p.push_back(Texto(18, 20, "IDENTIFICACAO_EMPRESA"));
    p.insert(p.end(), {
                          Texto(38, 25, "SEU_NUMERO"),
                          LeChaveTituloDoControle(38).Dentro(38),
                          Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"),
                          LocalizaTitulo(v.banco),
                          LeChaveContaDoControle(38).Dentro(38),
                          // The account number inside the company identification, itself inside
                          // the wider identification at 18-37 when that is read.
                          LeNumeroConta(31, 6).DentroSeCouber(18, v.identificacaoEmpresa ? 20 : 0)
                              .DentroSeCouber(v.identificacaoPosicao, v.identificacaoTamanho),
                          LeIdentificacaoEmpresa(v.identificacaoPosicao, v.identificacaoTamanho)
                              .DentroSeCouber(18, v.identificacaoEmpresa ? 20 : 0),
                          LocalizaConta(v.banco),
                          Numero(109, 2, "CODIGO_OCORRENCIA"),
                          Data(111, 6, "DATA_MOVIMENTO"),
                      });
    // Has to follow the DATA_MOVIMENTO step, since it copies the value that step has just stored.
    if (v.copiaDataOperacao)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    // Adds columns 189-201 to the amount taken from 176-188, so it must come after the step that
    // sets VALOR_DESPESA; before it, the sum would be overwritten.
    if (v.somaDespesa)
        p.push_back(SomaQuantia(189, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    if (v.encargos)
        p.push_back(Quantia(267, 13, "VALOR_ENCARGOS"));
    // An empty Passo tests as false, which is how a variant that sets no credit step gets the
    // plain date at 386-391.
    p.push_back(v.credito ? v.credito : Data(386, 6, "DATA_CREDITO"));
    // By default columns 378-385, room for four of the table's two-character codes, ending right
    // before the credit date at 386. A variant that moves or widens one of the two fields has to
    // mind the other.
    p.push_back(Motivos(v.motivosPosicao, v.motivosTamanho, v.motivos ? *v.motivos : MotivosBocomBBM107()));
    // With the default width of 6 the field covers 395-400 and so ends on the last column of a
    // CNAB 400 line.
    p.push_back(Numero(395, v.linhaTamanho, "LINHA"));
    p.push_back(BuscaDados());
    // Both objects are moved from here, so nothing may use r or p after this call.
    return ComDetalhe(std::move(r), std::move(p));
}

namespace {

// Sets only the two messages; the positions, switches and bank are the defaults of
// VarianteBocomBBM107, so a change to a default there changes this reader.
LeitorRetorno LeitorBocomBBM107()
{
    // Bank code and name come from the return's bank row: "%1" is its NOME.
    VarianteBocomBBM107 v;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("%1"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("%1"));
    return LeitorLayoutBocomBBM107(v);
}

} // namespace

} // namespace kt::layouts::retorno

// The pointer is dereferenced at once, so the caller must pass a context that exists. The builder
// is handed over as a template argument, not as a finished reader.
void ImportaRetornoCobrancaBocomBBM107(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorBocomBBM107>(*form);
}

namespace kt::layouts {

// Pairs each check with the occurrence and code that report its failure. The codes only hold for a
// table with Bocom's group 03: code 10 stands for the address here, but in Bradesco's group 03 it
// reads "Carteira inválida", and 08 there is about the bank number, not the name.
std::vector<CodigoDeRecusa> RecusasDoGrupo03Bocom()
{
    return {
        {Conferencia::Valor, 3, "44"},     {Conferencia::Desconto, 3, "22"}, {Conferencia::Inscricao, 3, "60"},
        {Conferencia::Nome, 3, "08"},      {Conferencia::Endereco, 3, "10"}, {Conferencia::Cep, 3, "29"},
        {Conferencia::Uf, 3, "04"},
    };
}

// Describes the layout to the code that works across banks: where the title's number and control
// field lie, the form of the number, and the refusal codes with the table that explains them.
DescricaoDaFamilia DescricaoBocomBBM107()
{
    DescricaoDaFamilia d("bocombbm107");
    // The number is registered at 75-86 and comes back at 63-74, the check digit last. The reader
    // takes 63-73, which leaves that digit out. Those reader positions are defaults in
    // VarianteBocomBBM107 and are not taken from this entry, so the two must be changed together.
    d.lugares.push_back(Lugar400("Bocom BBM 107 CNAB 400", 107, {"ex_gera_remessa_cobranca_bocombbm107"},
                                 {"ex_importa_retorno_cobranca_bocombbm107"}, kControle, {75, 12, 63}, kComDigito));
    d.formas = {FormaComoDada(107)};
    // The codes and the table must stay a pair: the texts for these codes are looked for in the
    // groups MotivosProprioBocomBBM107 supplies.
    d.recusas = {{"Bocom BBM", retorno::MotivosBocomBBM107(), RecusasDoGrupo03Bocom()}};
    return d;
}

} // namespace kt::layouts
