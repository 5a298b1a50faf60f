// Banco Votorantim's (655) CNAB 400 return reader. No header line is read; the
// occurrence is at 101 and one 8-character motive field is decoded twice.
#include "layouts/retorno/votorantim.h"
#include "layouts/retorno/itau.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"

namespace kt::layouts::retorno {

// Because it starts from MotivosItau, a text changed in Itaú's table changes here too unless the
// row is listed below. The removals work on the altered table, so a row put in both lists would
// end up missing. Codes are two characters, the width of the first decoding pass, and mean
// something only with their occurrence: "27" is an unfit assignor tax number under 3 and a refused
// instruction under 16.
const TabelaDeMotivos& MotivosRejeicaoVotorantim()
{
    // Itaú's table with the rows Votorantim writes otherwise or adds, less the ones it has not.
    static const TabelaDeMotivos tabela = MotivosItau()
        .Altera({
            {3, "04", "ESTADO SIGLA DO ESTADO INVÁLIDA"},
            {3, "08", "NOME DO SACADO NÃO INFORMADO OU DESLOCADO"},
            {3, "09", "AGENCIA/CONTA ENCERRADA"},
            {3, "11", "CEP CEP NÃO NUMÉRICO"},
            {3, "13", "ESTADO/CEP CEP INCOMPATÍVEL COM A SIGLA DO ESTADO"},
            {3, "21", "• CARTEIRA NÃO ACEITA DEPOSITÁRIA CORRESPONDENTE • ESTADO DA AGÊNCIA DIFERENTE DO ESTADO DO SACADO • AG. COBRADORA NÃO CONSTA NO CADASTRO OU ENCERRANDO"},
            {3, "27", "CNPJ DO CEDENTE INAPTO"},
            {3, "29", "CATEGORIA DA CONTA INVÁLIDA"},
            {3, "35", "VALOR DO IOF IOF MAIOR QUE 5%"},
            {3, "37", "CNPJ/CPF DO SACADO NÃO NUMÉRICO OU IGUAL A ZEROS"},
            {3, "52", "AG. COBRADORA EMPRESA NÃO ACEITA BANCO CORRESPONDENTE"},
            {3, "53", "AG. COBRADORA EMPRESA NÃO ACEITA BANCO CORRESPONDENTE - COBRANÇA MENSAGEM"},
            {3, "54", "DATA DE VENCTO BANCO CORRESPONDENTE - TÍTULO COM VENCIMENTO INFERIOR A 15 DIAS"},
            {3, "55", "CEP NÃO PERTENCE À DEPOSITÁRIA INFORMADA"},
            {3, "65", "TAXA FINANCTO INVÁLIDA (VENDOR)"},
            {3, "66", "DATA DE VENCTO INVALIDA/FORA DE PRAZO DE OPERAÇÃO (MÍNIMO OU MÁXIMO)"},
            {17, "11", "CEP INVÁLIDO"},
            {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO"},
            {17, "20", "ESPÉCIE INVÁLIDA"},
            {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO"},
            {17, "23", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA OU COM MESMO CONTEÚDO"},
            {17, "41", "CAMPO ACEITE INVÁLIDO OU COM MESMO CONTEÚDO"},
            {17, "56", "CNPJ/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
            {16, "06", "NOSSO NÚMERO IGUAL A ZEROS"},
            {16, "09", "CNPJ/CPF DO SACADOR/AVALISTA INVÁLIDO"},
            {16, "15", "CNPJ/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
            {16, "25", "INSTRUÇÃO INCOMPATÍVEL – NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
            {16, "26", "INSTRUÇÃO NÃO ACEITA POR JÁ TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
            {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
            {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DOABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO."},
            {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO"},
            {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA"},
            {15, "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"},
            {15, "04", "NOSSO NÚMERO EM DUPLICIDADE NUM MESMO MOVIMENTO"},
            {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
            {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
            {15, "07", "COBRANÇA PRAZO CURTO - SOLICITAÇÃO DE BAIXA P/ TÍTULO NÃO REGISTRADO NO SISTEMA"},
            {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
            {15, "10", "VALOR DO TITULO FAZ PARTE DE GARANTIA DE EMPRESTIMO"},
            {18, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADOS"},
        })
        .Retira({{3, "62"}, {3, "63"}, {3, "64"}, {3, "91"}, {3, "92"}, {3, "93"}, {3, "94"}, {3, "95"},
                 {3, "96"}});
    return tabela;
}

// Codes are four characters, the width of the second decoding pass. A code valid under two
// occurrences needs a row for each: "1313", the request to extend the due date, stands under both
// 25 and 24 with the same text.
const TabelaDeMotivos& MotivosAvisoVotorantim()
{
    // Built once, on the first call; the reference returned stays valid until the program ends.
    static const TabelaDeMotivos tabela{
        {25, "1313", "SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:"},
        {25, "1321", "SOLICITA A DISPENSA DOS JUROS DE MORA"},
        {25, "1339", "NÃO RECEBEU A MERCADORIA"},
        {25, "1347", "A MERCADORIA CHEGOU ATRASADA"},
        {25, "1354", "A MERCADORIA CHEGOU AVARIADA"},
        {25, "1362", "A MERCADORIA CHEGOU INCOMPLETA"},
        {25, "1370", "A MERCADORIA NÃO CONFERE COM O PEDIDO"},
        {25, "1388", "A MERCADORIA ESTÁ À DISPOSIÇÃO"},
        {25, "1396", "DEVOLVEU A MERCADORIA"},
        {25, "1404", "NÃO RECEBEU A FATURA"},
        {25, "1412", "A FATURA ESTÁ EM DESACORDO COM A NOTA FISCAL"},
        {25, "1420", "PEDIDO DE COMPRA FOI CANCELADO"},
        {25, "1438", "A DUPLICATA FOI CANCELADA"},
        {25, "1446", "QUE NADA DEVE OU COMPROU"},
        {25, "1453", "QUE MANTÉM ENTENDIMENTOS COM O SACADOR"},
        {25, "1461", "QUE PAGARÁ O TÍTULO EM:"},
        {25, "1479", "QUE PAGOU O TÍTULO DIRETAMENTE AO CEDENTE EM:"},
        {25, "1487", "QUE PAGARÁ O TÍTULO DIRETAMENTE AO CEDENTE EM:"},
        {25, "1495", "QUE O VENCIMENTO CORRETO É:"},
        {25, "1503", "QUE TEM DESCONTO OU ABATIMENTO DE:"},
        {25, "1719", "SACADO NÃO FOI LOCALIZADO; CONFIRMAR ENDEREÇO"},
        {25, "1727", "SACADO ESTÁ EM REGIME DE CONCORDATA"},
        {25, "1735", "SACADO ESTÁ EM REGIME DE FALÊNCIA"},
        {25, "1750", "SACADO SE RECUSA A PAGAR JUROS BANCÁRIOS"},
        {25, "1768", "SACADO SE RECUSA A PAGAR COMISSÃO DE PERMANÊNCIA"},
        {25, "1776", "NÃO FOI POSSÍVEL A ENTREGA DO BLOQUETO AO SACADO"},
        {25, "1784", "BLOQUETO NÃO ENTREGUE, MUDOU-SE/DESCONHECIDO"},
        {25, "1792", "BLOQUETO NÃO ENTREGUE, CEP ERRADO/INCOMPLETO"},
        {25, "1800", "BLOQUETO NÃO ENTREGUE, NÚMERO NÃO EXISTE/ENDEREÇO INCOMPLETO"},
        {25, "1818", "BLOQUETO NÃO RETIRADO PELO SACADO. REENVIADO PELO CORREIO"},
        {25, "1826", "ENDEREÇO DE E-MAIL INVÁLIDO. BLOQUETO ENVIADO PELO CORREIO"},
        {24, "1313", "SOLICITA A PRORROGAÇÃO DO VENCIMENTO PARA:"},
        {24, "1610", "DOCUMENTAÇÃO SOLICITADA AO CEDENTE"},
        {24, "3111", "SUSTAÇÃO SOLICITADA AG. CEDENTE"},
        {24, "3160", "NOME DO SACADO INCOMPLETO/INCORRETO"},
        {24, "3186", "NOME DO SACADOR INCOMPLETO/INCORRETO"},
        {24, "3228", "ATOS DA CORREGEDORIA ESTADUAL"},
        {24, "3244", "PROTESTO SUSTADO / CEDENTE NÃO ENTREGOU A DOCUMENTAÇÃO"},
        {24, "3269", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA/IRREGULAR"},
        {24, "3285", "PRAÇA NÃO ATENDIDA PELA REDE BANCÁRIA"},
        {24, "3301", "CNPJ/CPF DO SACADO INVÁLIDO/INCORRETO"},
        {24, "3319", "SACADOR/AVALISTA E PESSOA FÍSICA"},
        {24, "3327", "CEP DO SACADO INCORRETO"},
        {24, "3335", "DEPOSITÁRIA INCOMPATÍVEL COM CEP DO SACADO"},
        {24, "3343", "CNPJ/CPF SACADOR INVALIDO/INCORRETO"},
        {24, "3350", "ENDEREÇO DO SACADO INSUFICIENTE"},
        {24, "3368", "PRAÇA PAGTO INCOMPATÍVEL COM ENDEREÇO"},
        {24, "3376", "FALTA NÚMERO/ESPÉCIE DO TÍTULO"},
        {24, "3384", "TÍTULO ACEITO S/ ASSINATURA DO SACADOR"},
        {24, "3392", "TÍTULO ACEITO S/ ENDOSSO CEDENTE OU IRREGULAR"},
        {24, "3400", "TÍTULO SEM LOCAL OU DATA DE EMISSÃO"},
        {24, "3418", "TÍTULO ACEITO COM VALOR EXTENSO DIFERENTE DO NUMÉRICO"},
        {24, "3822", "SACADO IRÁ NEGOCIAR DIRETAMENTE COM O CEDENTE"},
        {24, "3426", "TÍTULO ACEITO DEFINIR ESPÉCIE DA DUPLICATA"},
        {24, "3434", "DATA EMISSÃO POSTERIOR AO VENCIMENTO"},
        {24, "3442", "TÍTULO ACEITO DOCUMENTO NÃO PROSTESTÁVEL"},
        {24, "3459", "TÍTULO ACEITO EXTENSO VENCIMENTO IRREGULAR"},
        {24, "3467", "TÍTULO ACEITO FALTA NOME FAVORECIDO"},
        {24, "3475", "TÍTULO ACEITO FALTA PRAÇA DE PAGAMENTO"},
        {24, "3483", "TÍTULO ACEITO FALTA CPF ASSINANTE CHEQUE"},
        {24, "3491", "FALTA NÚMERO DO TÍTULO (SEU NÚMERO)"},
        {24, "3509", "CARTÓRIO DA PRAÇA COM ATIVIDADE SUSPENSA"},
        {57, "1156", "NÃO PROTESTAR"},
        {57, "2261", "DISPENSAR JUROS/COMISSÃO DE PERMANÊNCIA"},
    };
    return tabela;
}

namespace {

// The description at the end of the file lies in the outer namespace and writes 655 itself, so the
// two have to be kept equal.
constexpr int kBanco = 655;

// Both passes add to one text: a code that has no text in one pass still leaves its
// separator behind.
void decodifica(Leitura& l, const QString& campo, int largura, const TabelaMotivos& tabela)
{
    // A copy, because the loop eats it away while the caller still needs the whole field for the
    // second pass.
    QString resto = campo;
    while (!resto.isEmpty()) {
        const QString codigo = CampoTexto(resto, 1, largura);
        // When fewer than largura characters are left, remove takes just those, so a short tail
        // still ends the loop.
        resto.remove(0, largura);
        // An empty piece is skipped rather than ending the loop, so a code that stands after a gap
        // is still decoded.
        if (!codigo.isEmpty())
            AdicionaMotivo(l, tabela, codigo);
    }
}

// Puts together the whole reader: the bank data, the messages and the single detail record with
// its steps. Nothing is read here; the steps are only stored, for LeRetorno to use.
LeitorRetorno LeitorVotorantim()
{
    LeitorRetorno r;
    // The title and account searches get the bank code as an argument of their own steps below.
    r.bancoArquivo = kBanco;
    r.bancoLiquidacao = kBanco;
    r.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Votorantim"));
    r.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Votorantim"));

    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    // The order of the steps matters. The title's key and number come before the search for the
    // title, and the account's key before the search for the account. The occurrence at 101 comes
    // before the motives, whose texts depend on it. VALOR_DESPESA is first set from 176 to 188 and
    // then increased by the amount at 189 (176 + 13 = 189), so swapping those two steps would lose
    // a part of the expense.
    detalhe.passos = {
        Texto(38, 25, "SEU_NUMERO"),
        LeChaveTituloDoControle(38).Dentro(38),
        Texto(63, 10, "NOSSO_NUMERO"),
        LocalizaTitulo(kBanco),
        LeChaveContaDoControle(38).Dentro(38),
        PassoProprio([](Leitura& l) {
            // Both values are emptied between the reading of the account key and the search for
            // the account, so LocalizaConta starts without an account number or company
            // identification left by an earlier step.
            l.numeroConta = 0;
            l.identificacaoEmpresaBanco.clear();
        }),
        LocalizaConta(kBanco),
        Numero(101, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        Quantia(176, 13, "VALOR_DESPESA"),
        SomaQuantia(189, 13, "VALOR_DESPESA"),
        Quantia(254, 13, "VALOR_PAGO"),
        // No header value is kept, so the credit date has no fallback.
        DataComCabecalho(296, 6, "DATA_CREDITO", 111),
        PassoProprio([rejeicao = TabelaMotivos(MotivosRejeicaoVotorantim()),
                aviso = TabelaMotivos(MotivosAvisoVotorantim()),
                motivos = CampoTextoDe(367, 8, QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
            // The tables and the field position are captured when the step is created, not once
            // per line. The same field is given again as the last argument of PassoProprio, so a
            // new position or width has to be written in both places.
            const QString campo = l.Texto(motivos);
            // decodifica only appends, so without this the new texts would follow whatever motivo
            // already held.
            l.motivo.clear();
            // Eight characters make four 2-character codes here and two 4-character codes in the
            // next pass. With "1313" at the start and occurrence 25, this pass looks up "13" twice
            // and the next finds the notice under "1313". Rejection texts therefore stand before
            // notices in the result.
            decodifica(l, campo, 2, rejeicao);
            decodifica(l, campo, 4, aviso);
            // Runs after both passes so that the joined text is what gets stored, under the same
            // name that labels the raw field.
            l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
        }, {CampoTextoDe(367, 8, QStringLiteral("MOTIVO_REJEICAO"))}),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    };
    // The only record registered, which makes type "1" the one kind of line this reader describes.
    r.registros.push_back(std::move(detalhe));
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

// form is dereferenced unconditionally and must point to a live context.
void ImportaRetornoCobrancaVotorantim(TContextoRetorno*& form)
{
    // The reader, with its tables and steps, is built on the first call and shared by later
    // imports. It is const, so whatever belongs to one import has to live in the context or in the
    // Leitura handed to the steps.
    static const kt::layouts::retorno::LeitorRetorno leitor = kt::layouts::retorno::LeitorVotorantim();
    kt::layouts::retorno::LeRetorno(*form, leitor);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoVotorantim()
{
    DescricaoDaFamilia d("votorantim");
    // The occurrence at 101-102.
    LugarDoTitulo vt = Lugar400("Votorantim CNAB 400", 655, {"ex_gera_remessa_cobranca_votorantim"},
                                {"ex_importa_retorno_cobranca_votorantim"}, kControle, {63, 10, 63});
    // Has to agree with the position and width from which the reader takes CODIGO_OCORRENCIA, just
    // as the 10 characters at 63 above agree with NOSSO_NUMERO. It is set before vt is moved into
    // the list.
    vt.ocorrenciaRetorno = {101, 2};
    d.lugares.push_back(std::move(vt));
    d.formas = {FormaComoDada(655)};
    return d;
}

} // namespace kt::layouts
