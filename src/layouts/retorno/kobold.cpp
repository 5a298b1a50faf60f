// The Kobold factoring company's return reader.
#include "layouts/retorno/kobold.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"

#include <algorithm>

namespace kt::layouts::retorno {

// Reads a factoring company's return, which travels under bank code 341 but has its own columns,
// four-digit motive codes and settling occurrences. LeitorKobold lists the steps for a detail
// line, ImportaRetornoCobrancaKobold keeps one such reader and runs it through LeRetorno, and
// DescricaoKobold states the matching columns for the remittance and the return. MotivosKobold
// files its rows under occurrence 0, because here a code has the same meaning whatever the
// occurrence, and the motive step looks it up with that same 0. A column moved in the reader has
// to be moved in the description too.
const TabelaDeMotivos& MotivosKobold()
{
    // Most texts begin with a tab, as the company sends them.
    static const TabelaDeMotivos tabela{
        {0, "0002", "Código do registro de detalhe inválido"},
        {0, "0003", "\tCódigo de ocorrência inválido"},
        {0, "0004", "\tCódigo de ocorrência não permitida para esta carteira"},
        {0, "0005", "\tCódigo de ocorrência não numérico"},
        {0, "0007", "\tCódigo da Empresa Inválido"},
        {0, "0008", "\tNosso número inválido"},
        {0, "0009", "\tNosso número duplicado"},
        {0, "0010", "\tCarteira Inválida"},
        {0, "0016", "\tData de vencimento inválida"},
        {0, "0021", "\tEspécie do título inválida"},
        {0, "0022", "\tEspécie do título não permitida para a carteira"},
        {0, "0024", "\tData de emissão inválida"},
        {0, "0029", "\tValor do desconto inválido"},
        {0, "0031", "\tConcessão de desconto já existente"},
        {0, "0033", "\tValor do abatimento inválido"},
        {0, "0034", "\tConcessão de abatimento já existente"},
        {0, "0038", "\tPrazo para protesto inválido"},
        {0, "0039", " \tPedido de protesto não permitido para o título"},
        {0, "0040", "\tTítulo com ordem de protesto emitido"},
        {0, "0041", "\tPedido de cancelamento/sustação para título sem instrução de protesto"},
        {0, "0060", "\tMovimento para título não cadastrado"},
        {0, "0101", "\tCGC ou CPF inválido *"},
        {0, "0102", "\tCEP Inválido *"},
        {0, "0103", "\tNúmero do título não inválido *"},
        {0, "0104", "\tValor do título não informado *"},
        {0, "0105", "\tData de emissão não informada *"},
        {0, "0106", "\tData de vencimento inválida *"},
        {0, "0107", "\tEspécie do título inválida *"},
        {0, "0108", "\tNosso número inválido *"},
        {0, "0109", "\tCódigo do registro de detalhe inválido *"},
        {0, "0110", "\tCódigo de ocorrência inválido *"},
        {0, "0111", "\tSacado com título protestado *"},
        {0, "0112", "\tSacado com cheque devolvido *"},
        {0, "0113", "\tSacado com limite de crédito ultrapassado *"},
        {0, "0114", "\tTítulo com prazo longo *"},
        {0, "0115", "\tCedente com limite de crédito ultrapassado *"},
        {0, "0116", "\tNome do sacado inválido *"},
        {0, "0150", "\tTitulo recusado na operação *"},
        {0, "9001", "\tNome do arquivo inválido *"},
        {0, "9002", "\tIdentificação do registro header inválido *"},
        {0, "9003", "\tCódigo de serviço inválido *"},
        {0, "9004", "\tTamanho do registro inválido *"},
        {0, "9005", "\tCódigo do Cliente no header inválido *"},
        {0, "9006", "\tData da gravação inválida *"},
        {0, "9007", "\tSequencial do registro header inválido *"},
        {0, "9008", "\tCódigo do cliente no registro detalhe inválido *"},
        {0, "9009", "\tSequencial do registro detalhe inválido *"},
        {0, "9010", "\tSequencial do registro trailler inválido *"},
        {0, "9011", "\tRegistro inválido * "},
        {0, "9012", "\tCódigo de barras inválido *"},
        {0, "9013", "\tTítulo já existe com o código informado *"},
        {0, "9014", "\tEmpregado Não Cadastrado *"},
        {0, "9015", "\tNome do Empregado Não Confere *"},
    };
    return tabela;
}

namespace {

LeitorRetorno LeitorKobold()
{
    LeitorRetorno r;
    // File names are checked against bank 341, which is why the message below names that bank and
    // not the factoring company.
    r.bancoArquivo = 341;
    r.mensagemNome = QStringLiteral("Nome do arquivo fora do padrão para o Banco Itaú .\rVerifique os prefixos e "
                                    "extensões de retorno, cadastrados no Banco ou na Conta.");
    r.mensagemLayout = QStringLiteral("Layout \"CNAB240\" não disponível para o Kobold.");
    // A fixed test on the occurrence number: 6, 10 and 66 settle the title, so a line with
    // occurrence 10 counts as settled and one with 9 does not.
    r.liquida = [](Leitura& l) {
        static const int liquidam[] = {6, 10, 66};
        return std::find(std::begin(liquidam), std::end(liquidam), l.Ocorrencia()) != std::end(liquidam);
    };

    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    // The steps run in this order. The company's identification fills 23-30 and ends right before
    // the control field at 31, which holds both keys. The title key and NOSSO_NUMERO precede the
    // title lookup; the account key and the identification precede the account lookup.
    detalhe.passos = {
        Texto(139, 10, "SEU_NUMERO"),
        LeChaveTituloDoControle(31),
        Texto(63, 10, "NOSSO_NUMERO"),
        LocalizaTitulo(341),
        LeChaveContaDoControle(31),
        LeIdentificacaoEmpresa(23, 8),
        LocalizaConta(341),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        // No fee is returned: the expense stays 0 and both discounts add up.
        PassoProprio([](Leitura& l) {
            // Sets the fee explicitly, since no later step fills it.
            l.Define(QStringLiteral("VALOR_DESPESA"), 0.0);
            // The discount starts from zero, then takes 227-239 and adds 240-252: 5.00 and 2.00
            // give 7.00. The amount paid follows directly at 253, so these three widths depend on
            // one another.
            l.Define(QStringLiteral("VALOR_DESCONTO"), 0.0);
        }),
        Quantia(227, 13, "VALOR_DESCONTO"),
        SomaQuantia(240, 13, "VALOR_DESCONTO"),
        Quantia(253, 13, "VALOR_PAGO"),
        Data(279, 6, "DATA_CREDITO"),
        // One code per line; its text replaces the motive text.
        PassoProprio(
            [campo = CampoTextoDe(302, 4, QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
                // Takes the four characters at 302-305 and looks them up under occurrence 0, the
                // key used throughout MotivosKobold; the line's real occurrence would not match
                // those rows. The text goes both to l.motivo and to the column, so the two agree.
                l.motivo = MotivosKobold().Texto(0, l.Texto(campo));
                l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
            },
            {CampoTextoDe(302, 4, QStringLiteral("MOTIVO_REJEICAO"))}),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    };
    r.registros.push_back(std::move(detalhe));
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

// The context is dereferenced at once, so form must point to an existing one.
void ImportaRetornoCobrancaKobold(TContextoRetorno*& form)
{
    // Built on the first call and reused for later files. Whatever belongs to a single file or
    // line therefore has to live in the Leitura or the context, not in a step.
    static const kt::layouts::retorno::LeitorRetorno leitor = kt::layouts::retorno::LeitorKobold();
    kt::layouts::retorno::LeRetorno(*form, leitor);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoKobold()
{
    DescricaoDaFamilia d("kobold");
    // Kobold's factoring company returns through Itaú: the control field of 32 at 31-62
    // (the account key at 31-40, the title key at 41-55), the number with its check digit at
    // 63-72, the document number back at 139-148 and the amount paid at 253-265.
    LugarDoTitulo k = Lugar400("Kobold CNAB 400", 341, {"ex_gera_remessa_cobranca_kobold"}, {"ex_importa_retorno_cobranca_kobold"},
                               {31, 32, 31}, {63, 10, 63});
    // The two keys take 10 and 15 of the control field's 32 columns: 31-40 and 41-55. Columns
    // 56-62 belong to the field but to neither key.
    k.chaveConta = {31, 10};
    k.chaveTitulo = {41, 15};
    // Same position and width as the VALOR_PAGO step in LeitorKobold, 253-265.
    k.valorPagoRetorno = {253, 13};
    k.documentoRemessa = {111, 10};
    // The document number leaves at 111-120 but returns at 139-148, where the reader takes
    // SEU_NUMERO.
    k.documentoRetorno = {139, 10};
    k.bancoDoCabecalho = 341;
    // The place is moved into the list, so k must not be used after this.
    d.lugares.push_back(std::move(k));
    return d;
}

} // namespace kt::layouts
