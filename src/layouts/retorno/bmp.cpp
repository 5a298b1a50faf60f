// The BMP Money Plus return reader. Its file is the Bradesco return layout; only the
// control field differs, since the BMP remittance writes the title key there alone.
#include "layouts/retorno/bmp.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/cnab400.h"

namespace kt::layouts::retorno {

// Rows are keyed by occurrence and code, so one code can have several texts: 45 is an invalid name
// under 2 but a name not given under 3. No key stands both in the altered rows and in the removed
// ones, so neither list undoes the other. Keys in neither list keep Bradesco's text, and a change
// made there reaches BMP. The same table serves the reader and the refusals in DescricaoBMP.
const TabelaDeMotivos& MotivosBMP()
{
    // Bradesco's table with the rows BMP writes otherwise or adds, less the ones it has not.
    static const TabelaDeMotivos tabela = MotivosBradesco()
        .Altera({
            {2, "01", "Código do Banco inválido"},
            {2, "02", "Pendente de Autorização (Autorização Débito Automático)"},
            {2, "03", "Pendente de Ação do Pagador (autorização Débito Automática – DATA VENCIMENTO)"},
            {2, "04", "Código do movimento não permitido para a carteira"},
            {2, "15", "Características da cobrança incompatíveis"},
            {2, "27", "Valor/taxa de juros mora inválido"},
            {2, "45", "Nome do Pagador inválido"},
            {2, "46", "Tipo/num. de inscrição do Pagador inválidos"},
            {2, "47", "Endereço do Pagador não informado"},
            {2, "48", "CEP Inválido"},
            {2, "53", "Nº de inscrição do Pagador/avalista inválidos (CPF/CNPJ)"},
            {2, "54", "Pagador/avalista não informado"},
            {2, "87", "Título baixado por Coobrigação e devolvido para carteira"},
            {3, "13", "Identificação da emissão do bloqueto inválida"},
            {3, "23", "Tipo Pagamento não contratado"},
            {3, "27", "Valor/Taxa de Juros Mora Invalido"},
            {3, "28", "Código do desconto inválido"},
            {3, "29", "Valor Desconto > ou = valor título"},
            {3, "34", "Valor do Abatimento Maior ou Igual ao Valor do Título"},
            {3, "35", "Informe um Código Juros Título válido"},
            {3, "36", "Informe um Código Multa Título válido"},
            {3, "37", "Informe um UF do Pagador válido"},
            {3, "44", "Código da Moeda Inválido"},
            {3, "45", "Nome do pagador não informado"},
            {3, "46", "Tipo/número de inscrição do pagador inválidos"},
            {3, "47", "Endereço do pagador não informado"},
            {3, "48", "CEP Inválido"},
            {3, "49", "CEP sem Praça de Cobrança"},
            {3, "51", "Tipo Sacador/Avalista inválido"},
            {3, "52", "Identificador do Sacador/Avalista inválido"},
            {3, "53", "Nome/Razão Social do Sacador/Avalista não informado"},
            {3, "59", "Valor/Percentual da Multa Inválido"},
            {3, "65", "Limite excedido"},
            {3, "79", "Data de Juros de Mora Inválida"},
            {3, "80", "Data do Desconto Inválida"},
            {3, "86", "Seu Número Inválido"},
            {3, "88", "Para esse modelo de boleto, não é permitido o tipo de juros selecionado"},
            {3, "89", "Boleto de Proposta ou Depósito e Aporte deve ser isento de juros"},
            {3, "90", "Boleto de Proposta ou Depósito e Aporte deve ser isento de multa"},
            {3, "91", "Para registrar um boleto híbrido, a conta atrelada ao cedente deve ter pelo menos uma chave PIX registrada"},
            {3, "92", "Para boleto híbrido, a data de vencimento deve ser maior que a data atual"},
            {3, "93", "Para boleto híbrido, a data de expiração deve ser maior que a data de vencimento"},
            {3, "94", "Para boleto híbrido, a data do desconto deve ser maior que a data atual e menor que a data do vencimento"},
            {3, "95", "Saldo insuficiente para registrar o boleto"},
            {3, "96", "Código de juros Percentual Dias Corridos não permitido para o tipo de modelo de cálculo 01"},
            {3, "97", "Código de barras já utilizado"},
            {3, "98", "O conteúdo do texto informativo do cliente beneficiário é inválido"},
            {6, "15", "Crédito Indisponível"},
            {9, "10", "Baixa Comandada pelo cliente"},
            {10, "00", "Baixado Conforme Instruções da Agência"},
            {10, "16", "Título Baixado pelo Banco por decurso Prazo"},
            {10, "20", "Titulo Baixado e Transferido para Desconto"},
            {17, "00", "Crédito Indisponível"},
            {24, "49", "CEP sem praça de Cobrança"},
            {27, "02", "Código do registro detalhe Invalido"},
            {27, "16", "Data Vencimento Invalida"},
            {27, "18", "Vencimento Fora do Prazo de Operação"},
            {27, "20", "Valor Título Inválido"},
            {27, "42", "Código para baixa/devolução inválido"},
            {27, "45", "Nome do sacado não informado ou inválido"},
            {27, "46", "Tipo/Número de Inscrição do Sacado inválido"},
            {27, "47", "Endereço do sacado não informado"},
            {27, "48", "CEP Inválido"},
            {28, "02", "Tarifa de permanência título cadastrado"},
            {28, "12", "Tarifa de registro"},
            {28, "13", "Tarifa de registro"},
            {28, "14", "Tarifa título pago compensação"},
            {28, "15", "Tarifa título baixado não pago"},
            {28, "17", "Tarifa concessão abatimento"},
            {28, "18", "Tarifa cancelamento de abatimento"},
            {28, "19", "Tarifa concessão desconto"},
            {28, "20", "Tarifa cancelamento desconto"},
            {28, "40", "Baixa registro em duplicidade"},
            {28, "41", "Tarifa título baixado decurso prazo"},
            {28, "43", "Tarifa título baixado via remessa"},
            {28, "45", "Tarifa título baixado conf. Pedido"},
            {28, "99", "Tr.Tít. Baixado por decurso prazo"},
            {32, "02", "Código Registro Detalhe Inválido"},
            {32, "23", "Tipo Pagamento não contratado"},
            {32, "26", "Código Juros Mora Inválido"},
            {32, "27", "Valor/Taxa Juros Mora Inválido"},
            {32, "28", "Código de desconto inválido"},
            {32, "45", "Nome do Pagador não informado"},
            {32, "46", "Tipo/número de inscrição do Pagador inválidos"},
            {32, "47", "Endereço do Pagador não informado"},
            {32, "52", "Unidade da Federação Inválida"},
            {32, "53", "Tipo de inscrição do pagador avalista inválidos"},
            {32, "65", "Limite Excedido"},
            {32, "66", "Numero Autorização Inexistente"},
        })
        .Retira({{2, "38"}, {2, "39"}, {2, "67"}, {2, "68"}, {2, "69"}, {2, "70"}, {2, "71"}, {2, "72"},
                 {2, "73"}, {2, "75"}, {3, "38"}, {3, "68"}, {3, "69"}, {3, "70"}, {3, "71"}, {3, "72"},
                 {3, "73"}, {3, "74"}, {3, "75"}, {10, "15"}, {28, "03"}, {28, "04"}, {28, "08"}, {32, "07"},
                 {32, "38"}, {32, "39"}, {32, "40"}, {32, "41"}, {32, "42"}});
    // Returned by reference to the static, which lets LeitorBMP keep its address.
    return tabela;
}

namespace {

// Steps of the Bradesco detail that read the two keys of the control field.
constexpr std::size_t kPassoChaveTitulo = 2;
// Both positions count from 0, so they mean the third and the sixth step of the list
// LeitorLayoutBradesco builds. A step inserted or moved there ahead of them shifts the targets:
// at() would throw only past the end of the list, and would otherwise replace a different step
// without notice. Check these two numbers whenever the Bradesco steps change.
constexpr std::size_t kPassoChaveConta = 5;

// Takes the complete Bradesco reader, set up for BMP's bank number, messages and motives, and then
// swaps the two steps that read keys from the control field. The remaining steps stay as Bradesco
// has them, so a change to those positions or columns affects BMP as well.
LeitorRetorno LeitorBMP()
{
    VarianteBradesco v;
    // All four roles get the same number: the file, the title lookup, the account lookup and the
    // settlement.
    v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = 274;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco BMP Money Plus"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("BMP Money Plus"));
    // Only the address is stored, which is sound because the table is static and outlives the
    // reader.
    v.motivos = &MotivosBMP();
    // The reader is held by value, so replacing steps in it does not touch the reader Bradesco
    // itself uses.
    LeitorRetorno r = LeitorLayoutBradesco(v);
    // A reference into r, so the assignments below change the reader that is returned. Only the
    // first record kind is altered, and the list of kinds must not be empty.
    std::vector<Passo>& passos = r.registros.front().passos;
    // The control field holds the title key in its first 15 characters (zero-filled, as
    // the writer writes it) and blanks after.
    passos.at(kPassoChaveTitulo) = LeChaveTituloDoControle(38, kt::layouts::ControleDoModulo{0, 15}).Dentro(38);
    // There is no account key in it: its first ten digits belong to the title key, and
    // read as an account key they would credit whatever account has that number. The
    // account is found by its number and the company code instead.
    passos.at(kPassoChaveConta) = PassoProprio([](Leitura& l) { l.chaveConta = 0; });
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

// The form must point to a context, as it is dereferenced at once.
void ImportaRetornoCobrancaBMP(TContextoRetorno*& form)
{
    // The builder goes in as a template argument, not as a call, which leaves it to LeRetornoCom
    // to run it.
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorBMP>(*form);
}

namespace kt::layouts {

// Describes the one BMP place for bank 274 and the texts of its refusals. It has to agree with
// LeitorBMP: the same bank, the title key in 15 characters from 38, and no account key. If the
// writer's control field changes, both need the same change.
DescricaoDaFamilia DescricaoBMP()
{
    DescricaoDaFamilia d("bmp");
    // BMP's control field holds the title key alone, in its first fifteen positions.
    LugarDoTitulo b = Lugar400("BMP CNAB 400", 274, {"ex_gera_remessa_cobranca_BMP"}, {"ex_importa_retorno_cobranca_BMP"},
                               kControle, {71, 12, 71}, kComDigito);
    // Emptied to match the reader, which sets chaveConta to 0 and never takes an account key from
    // the control field. The title key that follows covers 38 to 52.
    b.chaveConta = {};
    b.chaveTitulo = {38, 15};
    // The account is found by the company's identification at 21-37.
    b.identificacaoRemessa = b.identificacaoRetorno = {21, 17};
    // The place is moved into the list, so all changes to b have to be made before this line.
    d.lugares.push_back(std::move(b));
    d.formas = {FormaComoDada(274)};
    // Ties each kind of check to the occurrence and code that report it, all under occurrence 3.
    // For example, a discount problem is 3 with 29, whose text in MotivosBMP says the discount
    // equals or exceeds the title's value. Codes 20 and 08 are not among BMP's own rows and rest
    // on Bradesco's table. Before removing a code from MotivosBMP, make sure it is not used in
    // this list.
    d.recusas = {{"BMP",
                  retorno::MotivosBMP(),
                  {
                      {Conferencia::Valor, 3, "20"},
                      {Conferencia::Desconto, 3, "29"},
                      {Conferencia::Inscricao, 3, "46"},
                      {Conferencia::Nome, 3, "45"},
                      {Conferencia::Endereco, 3, "47"},
                      {Conferencia::Cep, 3, "48"},
                      {Conferencia::Uf, 3, "37"},
                      {Conferencia::NossoNumero, 3, "08"},
                  }}};
    return d;
}

} // namespace kt::layouts
