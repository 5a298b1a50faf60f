// Readers of the Banco do Brasil CNAB 400 return layout: the bank's own collection
// accounts and the FIDCS Exodus factoring company, whose files follow it.
#include "layouts/retorno/brasil.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/santander.h"

namespace kt::layouts::retorno {

// The table is built on the first call and the same instance is returned from then on, so the
// reference stays valid for the rest of the run. A row is found by occurrence and code together,
// because one code changes meaning between occurrences: "18" is a change of portfolio under 2, a
// payer's address problem under 3 and a write-off reason under 9. Codes are two-character text, so
// "01" must keep its leading zero.
const TabelaDeMotivos& MotivosBrasil()
{
    static const TabelaDeMotivos tabela{
        {2, "00", "Por meio Magnético/Teletransmissao"},
        {2, "11", "Por Via Convencional"},
        {2, "16", "Por Alteração de Código do Cedente"},
        {2, "17", "Por Alteração da Variação"},
        {2, "18", "Por Alteração da Carteira"},
        {3, "01", "Identificacao invalida"},
        {3, "02", "Variacao da carteira invalida"},
        {3, "03", "Valor dos juros por um dia inválido"},
        {3, "04", "Valor do desconto invalido"},
        {3, "05", "Especie de titulo invalida para carteira/variação"},
        {3, "06", "Especie de valor variavel inválido"},
        {3, "07", "Prefixo da agencia usuaria inválido"},
        {3, "08", "Valor do titulo/apolice invalido"},
        {3, "09", "Data de vencimento invalida"},
        {3, "10", "Fora do prazo /Só admissivel na carteira 11/"},
        {3, "11", "Inexistencia de margem para desconto"},
        {3, "12", "O Banco nao tem agencia na praça do sacado"},
        {3, "13", "Razões cadastrais"},
        {3, "14", "Sacado interligado com o sacador/Só admissível em cobranca simples - cart. 11 e 17"},
        {3, "15", "Titulo sacado contra orgao do Poder Público/Só admissivel na cart.11 e sem ordem de protesto"},
        {3, "16", "Titulo preenchido de forma irregular"},
        {3, "17", "Titulo rasurado"},
        {3, "18", "Ender.do sacado não localizado ou incompleto"},
        {3, "19", "Codigo do cedente invalido"},
        {3, "20", "Nome/endereco do cliente não informado/ECT/"},
        {3, "21", "Carteira invalida"},
        {3, "22", "Quantidade de valor variavel inválida"},
        {3, "23", "Faixa nosso-numero excedida"},
        {3, "24", "Valor do abatimento invalido"},
        {3, "25", "Novo numero do tit. dado pelo cedente inválido"},
        {3, "26", "Valor do IOF de seguro inválido"},
        {3, "27", "Nome do sacado/cedente inválido ou não informado"},
        {3, "28", "Data do novo vencimento inválida"},
        {3, "29", "Endereco nao informado"},
        {3, "30", "Registro de titulo já liquidado/cart.17-tipo 4/"},
        {3, "31", "Número do bordero inválido"},
        {3, "32", "Nome da pessoa autorizada inválido"},
        {3, "33", "Nosso numero já existente"},
        {3, "34", "Numero da prestacao do contrato inválido"},
        {3, "35", "percentual de desconto inválido"},
        {3, "36", "Dias para fichamento de protesto inválido"},
        {3, "37", "Data de emissao do titulo inválida"},
        {3, "38", "Data do vencimento anterior aa data da emissão do titulo"},
        {3, "39", "Comando de alteração indevido para a carteira"},
        {3, "40", "Tipo de moeda inválido"},
        {3, "41", "Abatimento nao permitido"},
        {3, "42", "CEP/UF inválido/nao compativeis /ECT/"},
        {3, "43", "Codigo de unidade variavel incompatível com a data de emissão do título"},
        {3, "44", "Dados para debito ao sacado inválidos"},
        {3, "45", "Carteira/variação encerrada"},
        {3, "46", "Convenio encerrado"},
        {3, "47", "Titulo tem valor diverso do informado"},
        {3, "48", "Motivo de baixa inválido para a carteira"},
        {3, "49", "Abatimento a cancelar nao consta do título"},
        {3, "50", "Comando incompatível com a carteira"},
        {3, "51", "Codigo do convenente inválido"},
        {3, "52", "Abatimento igual ou maior que o valor do título"},
        {3, "53", "Titulo já se encontra na situação pretendida"},
        {3, "54", "Titulo fora do prazo admitido para a conta 1"},
        {3, "55", "Novo vencimento fora dos limites da carteira"},
        {3, "56", "Titulo nao pertence ao convenente"},
        {3, "57", "Variação incompatível com a carteira"},
        {3, "58", "Impossivel a transferencia para a cart. indicada"},
        {3, "59", "Titulo vencido em transferência para a cart.51"},
        {3, "60", "Titulo com prazo superior a 179 dias em transferencia para carteira 51"},
        {3, "61", "Titulo já foi fichado para protesto"},
        {3, "62", "Alteração da situação de débito inválida para o código de responsabilidade"},
        {3, "63", "DV do nosso número inválido"},
        {3, "64", "Titulo nao passivel de débito/baixa-situação anormal"},
        {3, "65", "Titulo com ordem de não protestar-não pode ser encaminhado a cartório"},
        {3, "67", "Titulo/carnê rejeitado"},
        {3, "69", "Valor/Percentual de Juros Inválido"},
        {3, "70", "Título já se encontra isento de juros"},
        {3, "71", "Código de Juros Inválido"},
        {3, "72", "Pedido de Protesto Recusado - Cidade do Sacado Não Protesta Títulos. do sacado"},
        {3, "80", "Nosso numero invalido"},
        {3, "81", "Data para concessão do desconto inválida. Erro na data ou data anterior a de emissão"},
        {3, "82", "CEP do sacado inválido"},
        {3, "83", "Carteira/variação nao localizada no cedente"},
        {3, "84", "Titulo nao localizado na existência"},
        {3, "99", "Outros motivos"},
        {5, "01", "Liquidação Normal"},
        {5, "02", "Liquidação por Conta"},
        {5, "03", "Liquidação por Saldo"},
        {5, "04", "Liquidação com Cheque a Compensar"},
        {5, "07", "Liquidação na Apresentação"},
        {5, "09", "Liquidação em Cartório"},
        {9, "00", "Solicitada pelo Cliente"},
        {9, "15", "Por protesto do título"},
        {9, "18", "Por alteração da Carteira"},
        {9, "19", "Por débito automática"},
        {9, "31", "Por liquidação anterior do título"},
        {9, "32", "Por habilitação em processo"},
        {9, "33", "Incobrável por Nosso Intermédio"},
        {9, "34", "Por estar transferido para créditos em liquidação"},
        {9, "46", "Por alteração do código do cedente"},
        {9, "47", "Por alteração da variação"},
        {9, "51", "Por acerto"},
        {9, "90", "Automática"},
        {72, "00", "Transferencia de titulo de Cobrança Simples para Descontada"},
        {72, "52", "Reembolso de titulo Vendor ou Descontado"},
    };
    return tabela;
}

// Folds occurrences that share a set of motives into the one number the table's rows carry, then
// looks the code up there. Occurrence 6 with code "09" reads row 5/"09", "Liquidação em Cartório";
// occurrence 10 with "51" reads row 9/"51", "Por acerto".
QString DescreveMotivoBrasil(int ocorrencia, const QString& codigo)
{
    // Occurrences outside the two groups keep their own number, which is how 2, 3 and 72 reach
    // their rows, and 5 and 9 theirs.
    int grupo = ocorrencia;
    if (ocorrencia == 6 || ocorrencia == 7 || ocorrencia == 8 || ocorrencia == 15)
        grupo = 5;
    else if (ocorrencia == 10 || ocorrencia == 20)
        grupo = 9;
    return MotivosBrasil().Texto(grupo, codigo);
}

namespace {

// The field is described in one place because CreditoBrasil reads it and the step built in
// variante declares it; both must name the same positions, 176 to 181.
CampoLido CampoCreditoBrasil()
{
    return CampoDataDe(176, 6, QStringLiteral("DATA_CREDITO"));
}

// DATA_CREDITO of the line; a pledged account is credited on the movement date, or on
// the header's date when the line has none.
void CreditoBrasil(Leitura& l)
{
    const QString coluna = QStringLiteral("DATA_CREDITO");
    // The line's own date is stored before the pledge is looked at, so it remains the result for
    // an ordinary account and also for a pledged one when neither fallback below gives a date.
    l.Define(coluna, l.Le(CampoCreditoBrasil()));
    if (l.cobrancaCaucionada != 1)
        return;
    // The movement date is taken from the columns already stored for this line, not from the text,
    // so this step has to run after the one that defines DATA_MOVIMENTO. Run earlier, it would
    // find no date from this line and could fall through to the header's.
    const QVariant movimento = l.Coluna(QStringLiteral("DATA_MOVIMENTO"));
    if (!movimento.isNull()) {
        l.Define(coluna, movimento);
    } else if (l.dataCabecalho != u"000000") {
        // Six zeros stand for no date in the header. Other text may still fail to convert, and the
        // null check then keeps the line's date instead of erasing it.
        const QVariant cabecalho = TextoData(l.dataCabecalho);
        if (!cabecalho.isNull())
            l.Define(coluna, cabecalho);
    }
}

// Starts from the Santander layout's settings for bank 1 and changes what both readers here have
// in common; each reader then sets its own positions on the returned copy. A change made here
// reaches both of them.
VarianteSantander variante(const QString& mensagemLayout)
{
    VarianteSantander v = VarianteDoBanco(1, QStringLiteral("Banco do Brasil"), QString());
    v.mensagemLayout = mensagemLayout;
    v.cabecalhoPosicao = 95;
    // An empty step replaces whatever VarianteDoBanco put in this place.
    v.empresaBanco = Passo();
    // The width is shared while the start is not: 25 positions from 39 end at 63, just before the
    // bank's number at 64, and 25 from 38 end at 62, just before 63.
    v.identificacaoTamanho = 25;
    v.despesaCobranca = false;
    v.credito = PassoProprio(CreditoBrasil, {CampoCreditoBrasil()});
    return v;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaBrasil(TContextoRetorno*& form)
{
    // The lambda runs once, on the first call, and later imports reuse the finished reader. It
    // captures nothing, so nothing that belongs to a particular form can enter the layout; the
    // form comes in only at LeRetorno.
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = variante(QStringLiteral("Layout \"CNAB240\" não disponível para o Banco do Brasil."));
        // Detail lines are of type 7 here, the same mark DescricaoBrasil gives for this layout;
        // the two must agree.
        v.reconhece = DetalheTipo({"7"});
        // The document number, the control field and the company's identification are all read
        // from the same start, so the three move together.
        v.seuNumeroPosicao = v.controlePosicao = v.identificacaoPosicao = 39;
        v.nossoNumeroPosicao = 64;
        v.nossoNumeroTamanho = 17;
        v.numeroContaPosicao = 23;
        v.numeroContaTamanho = 8;
        // These two digits follow the bank's number directly: 17 positions from 64 end at 80.
        v.aposConta = {Numero(81, 1, "TIPO_COBRANCA1"), Numero(82, 1, "TIPO_COBRANCA2")};
        v.copiaDataOperacao = true;
        // The bank's fee stands at 182-188 in every file the bank sends, beside the other
        // expenses at 189-201.
        v.tarifaPosicao = 182;
        v.tarifaTamanho = 7;
        // The two characters at 87 and 88 are the motive code, and DescreveMotivoBrasil turns them
        // into text with the occurrence's group applied.
        v.motivo = Motivos(87, 2, DescreveMotivoBrasil);
        return v;
    }());
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaFIDCSEXODUS(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v =
            variante(QStringLiteral("Layout \"CNAB240\" não disponível para a Factoring FIDCS EXODUS."));
        // This reader names its settling occurrences outright. An occurrence that is absent, such
        // as 9 or 10, is not in the settling set, so a new one has to be added here.
        v.ocorrenciasLiquidam = {1, 2, 3, 4, 5, 6, 32, 33, 67, 68, 69, 77, 79, 80, 82, 83, 84};
        v.seuNumeroPosicao = v.controlePosicao = v.identificacaoPosicao = 38;
        // Only the width is set; the start stays as VarianteDoBanco gave it. Fifteen positions
        // from 63 end at 77.
        v.nossoNumeroTamanho = 15;
        v.numeroContaPosicao = 18;
        v.numeroContaTamanho = 11;
        return v;
    }());
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

// Pairs the remittance writers with the return readers and records where each side keeps the
// fields that join a title to its return. The positions repeat those set in the readers above, so
// a change there must be made here too.
DescricaoDaFamilia DescricaoBrasil()
{
    DescricaoDaFamilia d("brasil");
    // Each triple holds the writer's start, the width and the reader's start. Here both sides
    // agree: 39 to 63 for the control field and 64 to 80 for the bank's number.
    d.lugares.push_back(Lugar400("Banco do Brasil CNAB 400", 1,
                                 {"ex_gera_remessa_cobranca_brasil", "ex_gera_remessa_cobranca_brasil_cbr641_7pos"},
                                 {"ex_importa_retorno_cobranca_brasil"}, {39, 25, 39}, {64, 17, 64}, {}, '7'));
    // The fund's return has the control field at 38-62 and 15 positions at 63-77 for the
    // number, where the writer registers 17 at 64-80.
    d.lugares.push_back(Lugar400("FIDCS Exodus CNAB 400", 1, {"ex_gera_remessa_cobranca_fidcs_exodus"},
                                 {"ex_importa_retorno_cobranca_fidcs_exodus"}, {39, 25, 38}, {}));
    d.formas = {FormaComoDada(1)};
    return d;
}

} // namespace kt::layouts
