// Readers of the Bradesco CNAB 400 return layout: Bradesco itself and the banks, funds
// and factoring companies whose return files follow it, plus a generic reader that
// takes the bank from the return.
#include "layouts/retorno/bradesco.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/numero_banco.h"

#include <algorithm>

namespace kt::layouts::retorno {

// Completa(32, 30) gives occurrence 32 the rows of 30 that it does not list itself. Code 29 under
// 32 thus gets the text of 30, while code 31 keeps its own, "Concessão de desconto - Já existe
// desconto anterior". A change to a row of 30 therefore also changes 32 unless 32 lists that code.
// Finaxis and Bocom BBM 107 build their tables from this one, so edits reach them as well.
const TabelaDeMotivos& MotivosBradesco()
{
    // Occurrence 32 has every motive of 30, six of them in texts of its own; its rows here
    // are those six and the ones 30 has not.
    static const TabelaDeMotivos tabela = TabelaDeMotivos{
        {2, "00", "Ocorrência aceita"},
        {2, "17", "Data de vencimento anterior a data de emissão"},
        {2, "21", "Espécie do Título inválido"},
        {2, "24", "Data da emissão inválida"},
        {2, "38", "Prazo para protesto inválido"},
        {2, "39", "Pedido para protesto não permitido para título"},
        {2, "43", "Prazo para baixa e devolução inválido"},
        {2, "45", "Nome do Sacado inválido"},
        {2, "46", "Tipo/num. de inscrição do Sacado inválidos"},
        {2, "47", "Endereço do Sacado não informado"},
        {2, "48", "CEP irregular"},
        {2, "50", "CEP referente a Banco correspondente"},
        {2, "53", "Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)"},
        {2, "54", "Sacador/avalista não informado"},
        {2, "67", "Débito automático agendado"},
        {2, "68", "Débito não agendado - erro nos dados de remessa"},
        {2, "69", "Débito não agendado - Sacado não consta no cadastro de autorizante"},
        {2, "70", "Débito não agendado - Cedente não autorizado pelo Sacado"},
        {2, "71", "Débito não agendado - Cedente não participa da modalidade de débito automático"},
        {2, "72", "Débito não agendado - Código de moeda diferente de R$"},
        {2, "73", "Débito não agendado -  Data de vencimento inválida"},
        {2, "75", "Débito não agendado - Tipo do número de inscrição do sacado debitado inválido"},
        {2, "86", "Seu número do documento inválido"},
        {3, "02", "Código do registro detalhe inválido"},
        {3, "03", "Código da ocorrência inválida"},
        {3, "04", "Código de ocorrência não permitida para a carteira"},
        {3, "05", "Código de ocorrência não numérico"},
        {3, "07", "Agência/conta/Digito - |Inválido"},
        {3, "08", "Nosso número inválido"},
        {3, "09", "Nosso número duplicado"},
        {3, "10", "Carteira inválida"},
        {3, "16", "Data de vencimento inválida"},
        {3, "18", "Vencimento fora do prazo de operação"},
        {3, "20", "Valor do Título inválido"},
        {3, "21", "Espécie do Título inválida"},
        {3, "22", "Espécie não permitida para a carteira"},
        {3, "24", "Data de emissão inválida"},
        {3, "38", "Prazo para protesto inválido"},
        {3, "44", "Agência Cedente não prevista"},
        {3, "50", "CEP irregular - Banco Correspondente"},
        {3, "63", "Entrada para Título já cadastrado"},
        {3, "68", "Débito não agendado - erro nos dados de remessa"},
        {3, "69", "Débito não agendado - Sacado não consta no cadastro de autorizante"},
        {3, "70", "Débito não agendado - Cedente não autorizado pelo Sacado"},
        {3, "71", "Débito não agendado - Cedente não participa da modalidade de débito automático"},
        {3, "72", "Débito não agendado - Código de moeda diferente de R$"},
        {3, "73", "Débito não agendado - Data de vencimento inválida"},
        {3, "74", "Débito não agendado - Conforme seu pedido, Título não registrado"},
        {3, "75", "Débito não agendado - Tipo de número de inscrição do debitado inválido"},
        {9, "10", "Baixa comandada pelo cliente"},
        {10, "00", "Baixa Comandada"},
        {10, "14", "Título Protestado"},
        {10, "15", "Título excluído"},
        {24, "48", "CEP inválido"},
        {27, "04", "Código de ocorrência não permitido para a carteira"},
        {27, "07", "Agência/Conta/dígito inválidos"},
        {27, "08", "Nosso número inválido"},
        {27, "10", "Carteira inválida"},
        {27, "15", "Carteira/Agência/Conta/nosso número inválidos"},
        {27, "40", "Título com ordem de protesto emitido"},
        {27, "42", "Código para baixa/devolução via Telebradesco inválido"},
        {27, "60", "Movimento para Título não cadastrado"},
        {27, "77", "Transferência para desconto não permitido para a carteira"},
        {27, "85", "Título com pagamento vinculado"},
        {28, "03", "Tarifa de sustação"},
        {28, "04", "Tarifa de protesto"},
        {28, "08", "Custas de protesto"},
        {30, "01", "Código do Banco inválido"},
        {30, "04", "Código de ocorrência não permitido para a carteira"},
        {30, "05", "Código da ocorrência não numérico"},
        {30, "08", "Nosso número inválido"},
        {30, "15", "Característica da cobrança imcopátivel"},
        {30, "16", "Data de vencimento inválido"},
        {30, "17", "Data de vencimento anterior a data de emissão"},
        {30, "18", "Vencimento fora do prazo de operação"},
        {30, "24", "Data de emissão Inválida"},
        {30, "29", "Valor do desconto maior/igual ao valor do Título"},
        {30, "30", "Desconto a conceder não confere"},
        {30, "31", "Concessão de desconto já existente ( Desconto anterior )"},
        {30, "33", "Valor do abatimento inválido"},
        {30, "34", "Valor do abatimento maior/igual ao valor do Título"},
        {30, "38", "Prazo para protesto inválido"},
        {30, "39", "Pedido de protesto não permitido para o Título"},
        {30, "40", "Título com ordem de protesto emitido"},
        {30, "42", "Código para baixa/devolução inválido"},
        {30, "60", "Movimento para Título não cadastrado"},
        {30, "85", "Título com Pagamento Vinculado"},
        {32, "02", "Código do registro detalhe inválido"},
        {32, "05", "Código de ocorrência não numérico"},
        {32, "07", "Agência/Conta/dígito inválidos"},
        {32, "10", "Carteira inválida"},
        {32, "15", "Características da cobrança incompatíveis"},
        {32, "16", "Data de vencimento inválida"},
        {32, "20", "Valor do título inválido"},
        {32, "21", "Espécie do Título inválida"},
        {32, "22", "Espécie não permitida para a carteira"},
        {32, "24", "Data de emissão inválida"},
        {32, "28", "Código de desconto via Telebradesco inválido"},
        {32, "31", "Concessão de desconto - Já existe desconto anterior"},
        {32, "36", "Concessão abatimento - Já existe abatimento anterior"},
        {32, "41", "Pedido cancelamento/sustação para Título sem instrução de protesto"},
        {32, "45", "Nome do Sacado não informado"},
        {32, "46", "Tipo/número de inscrição do Sacado inválidos"},
        {32, "47", "Endereço do Sacado não informado"},
        {32, "48", "CEP Inválido"},
        {32, "50", "CEP referente a um Banco correspondente"},
        {32, "53", "Tipo de inscrição do sacador avalista inválidos"},
        {32, "85", "Título com pagamento vinculado"},
        {32, "86", "Seu número inválido"},
        {35, "81", "Tentativas esgotadas, baixado"},
        {35, "82", "Tentativas esgotadas, pendente"},
    }.Completa(32, 30);
    // The table is a function-local static, so this reference outlives every reader that is given
    // it.
    return tabela;
}

// Builds the reader from a variant: first the file's settings and the settlement rule, then the
// steps for a detail line, and last the record that ties those steps to line type 1. Unlike the
// Bocom BBM 107 builder it has separate bank numbers for the file, the titles, the accounts and
// the settlement, because some banks here keep their titles under another bank's code.
LeitorRetorno LeitorLayoutBradesco(const VarianteBradesco& v)
{
    LeitorRetorno r;
    r.bancoArquivo = v.bancoArquivo;
    r.mensagemNome = v.mensagemNome;
    r.mensagemLayout = v.mensagemLayout;
    r.familia = v.familia;
    // Without le444 only item 1 is read; with it, items 1 and 2.
    r.itensLidos = v.le444 ? std::vector<int>{1, 2} : std::vector<int>{1};
    // The value kept from the header is six characters long, the width of the dates read below;
    // only the position varies.
    r.cabecalhoPosicao = v.cabecalhoPosicao;
    r.cabecalhoTamanho = 6;
    r.bancoLiquidacao = v.bancoLiquidacao;
    // With an empty list r.liquida stays unset, and the settlement is then decided by the reader's
    // default rule and bancoLiquidacao.
    if (!v.ocorrenciasLiquidam.empty()) {
        // The list is copied into the lambda. The variant is usually a temporary made by monta(),
        // while the reader lives on in a static, so a reference to v captured here would dangle by
        // the time a line is read.
        r.liquida = [lista = v.ocorrenciasLiquidam](Leitura& l) {
            // True when the line's occurrence is in the list: with kLiquidaF1, occurrence 6
            // settles and occurrence 9 does not.
            return std::find(lista.begin(), lista.end(), l.Ocorrencia()) != lista.end();
        };
    }

    // The title key and the account key are both taken from the control field whose text is stored
    // as SEU_NUMERO. All three steps use controlePosicao, so moving the field in the variant moves
    // them together.
    const Passo chaveTitulo = LeChaveTituloDoControle(v.controlePosicao).Dentro(v.controlePosicao);
    const Passo chaveConta = LeChaveContaDoControle(v.controlePosicao).Dentro(v.controlePosicao);
    // The order carries the dependencies. The title key and NOSSO_NUMERO have to be read before
    // LocalizaTitulo, which looks the title up; the account key, the account number and the
    // company identification before LocalizaConta. A step placed after its lookup would leave the
    // lookup without that value.
    std::vector<Passo> p{
        Nulo("CODIGO_EMPRESA_BANCO"),
        Texto(v.controlePosicao, 25, "SEU_NUMERO"),
        chaveTitulo,
        Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"),
        LocalizaTitulo(v.bancoTitulo),
        chaveConta,
        // The account number and the portfolio lie inside the company identification.
        LeNumeroConta(31, 6).DentroSeCouber(v.identificacaoPosicao, v.identificacaoTamanho),
        LeIdentificacaoEmpresa(v.identificacaoPosicao, v.identificacaoTamanho),
        LocalizaConta(v.bancoConta),
    };
    // Columns 23-24. Only some variants ask for the portfolio, and the step is added after both
    // lookups, so neither of them depends on it.
    if (v.carteira)
        p.push_back(Numero(23, 2, "CARTEIRA_BANCO").DentroSeCouber(v.identificacaoPosicao, v.identificacaoTamanho));
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    // Comes after the DATA_MOVIMENTO step because it copies that step's result. Variants that
    // switch it off get no DATA_OPERACAO from these steps.
    if (v.copiaDataOperacao)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    // The two steps belong together: the first sets VALOR_DESPESA from 176-188 and the second adds
    // 189-201 to it. A line with 2,00 and 1,50 there ends with 3,50; in the reverse order the 1,50
    // would be lost.
    if (v.despesa) {
        p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
        p.push_back(SomaQuantia(189, 13, "VALOR_DESPESA"));
    }
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    // With creditoPelaOcorrencia the credit date comes from 111-116, the same columns as
    // DATA_MOVIMENTO. Otherwise it comes from 296-301, and the position 111 is passed along as a
    // second one.
    if (v.creditoPelaOcorrencia)
        p.push_back(DataComCabecalho(111, 6, "DATA_CREDITO"));
    else
        p.push_back(DataComCabecalho(296, 6, "DATA_CREDITO", 111));
    // Columns 319-338 have room for ten of the table's two-character codes. A variant without a
    // table of its own gets Bradesco's.
    p.push_back(Motivos(319, 20, v.motivos ? *v.motivos : MotivosBradesco()));
    p.push_back(Numero(395, 6, "LINHA"));
    p.push_back(BuscaDados());

    // The steps are moved into the record and the record into the reader, so p and detalhe are
    // spent afterwards; anything to be added has to go in before these moves.
    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = std::move(p);
    r.registros.push_back(std::move(detalhe));
    return r;
}

namespace {

// The control field and the bank number where the reader's layout has them (numero_banco.h):
// the number without the check digit the return gives after it.
void DoLugar(VarianteBradesco& v, const char* leitor)
{
    // The reader's name is the key to its place, so the string each import function passes must
    // match the one listed in DescricaoBradesco letter for letter. When no place is found the
    // variant simply keeps its default positions.
    const LugarDoTitulo* lugar = LugarDoLeitor(leitor);
    if (!lugar)
        return;
    // Each of the two parts is tested by itself, as a place may give only one. Sifra/Opinião's
    // gives the control field at 352 and no number, so the number's position is left for the
    // import function to set.
    if (lugar->controleRetorno)
        v.controlePosicao = lugar->controleRetorno.inicio;
    if (lugar->numeroRetorno) {
        v.nossoNumeroPosicao = lugar->numeroRetorno.inicio;
        // For Bradesco the place is 12 wide with a check digit, so 11 characters are read, 71-81.
        // Bocom BBM's place has the same width but no digit marked, so all 12 are read, 71-82.
        v.nossoNumeroTamanho = lugar->numeroRetorno.largura - (lugar->forma.digito ? 1 : 0);
    }
}

// Starting point for the readers with a fixed bank: one number in all four roles, the two messages
// and the positions of the reader's place. Callers change what differs afterwards, so their own
// assignments win over what is filled in here.
VarianteBradesco variante(int banco, const QString& nome, const QString& nomeLayout, const char* leitor)
{
    VarianteBradesco v;
    v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = banco;
    v.mensagemNome = MensagemNomeArquivo(nome);
    v.mensagemLayout = MensagemLayoutCnab240(nomeLayout);
    DoLugar(v, leitor);
    return v;
}

// Occurrences that count as a settlement for the readers that name one of these lists; the second
// adds 90 and 92 to the first.
const std::vector<int> kLiquidaF1{6, 15, 17};
const std::vector<int> kLiquidaF2{6, 15, 17, 90, 92};

// Built once per reader, on first use.
template <typename F>
const LeitorRetorno& leitor(F monta)
{
    // Each lambda has a type of its own, so each import function gets its own instance of this
    // template and its own static reader. Two callers passing the same type, such as plain
    // function pointers, would share the reader built for whichever came first. Since monta runs
    // only once, it must not depend on the form or on anything that changes between imports.
    static const LeitorRetorno r = LeitorLayoutBradesco(monta());
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// Besides the common settings it asks for the portfolio at 23-24. It names no settlement list, so
// occurrences are judged by the default rule for bank 237.
void ImportaRetornoCobrancaBradesco(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(237, QStringLiteral("Banco Bradesco"), QStringLiteral("Bradesco"), "ex_importa_retorno_cobranca_bradesco");
        v.carteira = true;
        return v;
    }));
}

// Works under Bradesco's number, 237, but with its own name in the messages and a fixed list of
// settling occurrences in place of the bank's rule.
void ImportaRetornoCobrancaAthena(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(237, QStringLiteral("Banco Athena"), QStringLiteral("Athena"), "ex_importa_retorno_cobranca_athena");
        v.ocorrenciasLiquidam = kLiquidaF1;
        return v;
    }));
}

void ImportaRetornoCobrancaBocomBBM(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(107, QStringLiteral("Banco Bocom BBM"), QStringLiteral("Bocom BBM"), "ex_importa_retorno_cobranca_bocombbm");
        // Has to follow variante(), which sets all four numbers to 107. The file check and the
        // settlement stay with 107, while titles and accounts are looked up under 33, the bank its
        // place in DescricaoBradesco is registered under.
        v.bancoTitulo = v.bancoConta = 33;
        return v;
    }));
}

// Reads item 1 only, leaves DATA_OPERACAO alone and settles on the longer list, with 90 and 92.
void ImportaRetornoCobrancaSulInvest(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(237, QStringLiteral("Banco Bradesco"), QStringLiteral("Bradesco"), "ex_importa_retorno_cobranca_sulinvest");
        v.ocorrenciasLiquidam = kLiquidaF2;
        v.le444 = false;
        v.copiaDataOperacao = false;
        return v;
    }));
}

void ImportaRetornoCobrancaValeCred(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(237, QStringLiteral("Factoring ValeCred"), QString(), "ex_importa_retorno_cobranca_vale_cred");
        // Replaces the message variante() built from the empty layout name, so it must stay after
        // that call.
        v.mensagemLayout = QStringLiteral("Layout \"CNAB240\" não disponível para a ValeCred.");
        v.ocorrenciasLiquidam = kLiquidaF1;
        v.le444 = false;
        v.copiaDataOperacao = false;
        return v;
    }));
}

// The variant that departs furthest from the common layout: no expenses are read, the credit date
// is taken from the occurrence date's columns, and the header value, bank number and company
// identification have positions of their own.
void ImportaRetornoCobrancaSifraOpiniao(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(348, QStringLiteral("Banco Sifra/Opinião"), QStringLiteral("Sifra/Opinião"), "ex_importa_retorno_cobranca_sifra_opiniao");
        v.le444 = false;
        v.copiaDataOperacao = false;
        v.despesa = false;
        v.creditoPelaOcorrencia = true;
        v.cabecalhoPosicao = 126;
        // Columns 127-141. The reader's place gives no bank number, so nothing else sets these two
        // values.
        v.nossoNumeroPosicao = 127;
        v.nossoNumeroTamanho = 15;
        // Columns 18-28. The account number at 31-36 falls outside this range, which is why the
        // builder nests it with DentroSeCouber and does not take the nesting for granted.
        v.identificacaoPosicao = 18;
        v.identificacaoTamanho = 11;
        // The writer puts the payer's phone at 38-62 and the control field at 352-376, where
        // the keys come back (its place); a protest line of the layout holds the notary
        // office and the protocol at 369-380, which is not in the control field's form.
        return v;
    }));
}

// Keeps Bradesco's number and names. It differs from SulInvest in the shorter settlement list and
// in taking the credit date from the occurrence date's columns.
void ImportaRetornoCobrancaRedFactoring(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(237, QStringLiteral("Banco Bradesco"), QStringLiteral("Bradesco"), "ex_importa_retorno_RedFactoring");
        v.ocorrenciasLiquidam = kLiquidaF1;
        v.le444 = false;
        v.copiaDataOperacao = false;
        v.creditoPelaOcorrencia = true;
        return v;
    }));
}

void ImportaRetornoCobrancaQIQuata(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(329, QStringLiteral("Banco QI SCD"), QStringLiteral("QI SCD"), "ex_importa_retorno_cobranca_qi_quata");
        // Only the title lookup moves to 237; the file check, the account lookup and the
        // settlement stay with 329.
        v.bancoTitulo = 237;
        return v;
    }));
}

void ImportaRetornoCobrancaUY3(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] { return variante(457, QStringLiteral("Banco UY3"), QStringLiteral("UY3"), "ex_importa_retorno_cobranca_uy3"); }));
}

void ImportaRetornoCobrancaFinaxis(TContextoRetorno*& form)
{
    // Altera works on a const table, so the shared Bradesco table is left as it is and this one is
    // a separate object with two texts replaced. It has to be static: the variant keeps only its
    // address, and a static can be used in the lambda without a capture.
    static const TabelaDeMotivos motivos = MotivosBradesco().Altera({
        {27, "42", "Código para baixa/devolução via Telefinaxis inválido"},
        {32, "28", "Código de desconto via TeleFinaxis inválido"},
    });
    LeRetorno(*form, leitor([] {
        VarianteBradesco v = variante(94, QStringLiteral("Banco Finaxis"), QStringLiteral("Finaxis"), "ex_importa_retorno_cobranca_finaxis");
        v.motivos = &motivos;
        return v;
    }));
}

void ImportaRetornoCobrancaOuribank(TContextoRetorno*& form)
{
    LeRetorno(*form,
              leitor([] { return variante(712, QStringLiteral("Banco Ouribank"), QStringLiteral("Ouribank"), "ex_importa_retorno_cobranca_ouribank"); }));
}

// Does not go through variante(), which wants a fixed bank and name. All four roles take the
// return's bank, and "%1" stands in both messages where a name would be.
void ImportaRetornoCobrancaBradescoGenerica(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteBradesco v;
        // The bank is open but the positions are not: they still come from the place listed under
        // this reader's name.
        DoLugar(v, "ex_importa_retorno_cobranca_bradesco_generica");
        v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = kBancoDaConsulta;
        v.carteira = true;
        v.mensagemNome = MensagemNomeArquivo(QStringLiteral("%1"));
        v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("%1"));
        return v;
    }));
}

namespace kt::layouts {

// Feeds the readers above as well as describing the family: DoLugar takes their positions from
// these places by reader name. Changing a place therefore changes what the matching import
// function reads, except where that function sets the position itself.
DescricaoDaFamilia DescricaoBradesco()
{
    DescricaoDaFamilia d("bradesco");
    // The number registered at 71-82 is given back there, its check digit last; the
    // readers read 71-81.
    d.lugares.push_back(Lugar400("Bradesco CNAB 400", 237,
                                 {"ex_gera_remessa_cobranca_bradesco", "ex_gera_remessa_cobranca_athena",
                                  "ex_gera_remessa_cobranca_sulinvest", "ex_gera_remessa_cobranca_vale_cred",
                                  "ex_gera_remessa_cobranca_bradesco_factoring", "ex_gera_remessa_cobranca_bradesco_sacador",
                                  "ex_gera_remessa_cobranca_bradesco_sacador_registro7", "ex_gera_remessa_cobranca_sifra_bradesco"},
                                 {"ex_importa_retorno_cobranca_bradesco", "ex_importa_retorno_cobranca_athena",
                                  "ex_importa_retorno_cobranca_sulinvest", "ex_importa_retorno_cobranca_vale_cred",
                                  "ex_importa_retorno_RedFactoring"},
                                 kControle, {71, 12, 71}, kComDigito));
    // QI SCD looks its titles up under Bradesco's code.
    d.lugares.push_back(Lugar400("QI SCD CNAB 400", 237, {"ex_gera_remessa_cobranca_qi_quata", "ex_gera_remessa_cobranca_qi_quata_v2"},
                                 {"ex_importa_retorno_cobranca_qi_quata"}, kControle, {71, 12, 71}, kComDigito));
    d.lugares.push_back(Lugar400("UY3 CNAB 400", 457, {"ex_gera_remessa_cobranca_uy3"}, {"ex_importa_retorno_cobranca_uy3"},
                                 kControle, {71, 12, 71}, kComDigito));
    d.lugares.push_back(Lugar400("Finaxis CNAB 400", 94, {"ex_gera_remessa_cobranca_finaxis"},
                                 {"ex_importa_retorno_cobranca_finaxis"}, kControle, {71, 12, 71}, kComDigito));
    d.lugares.push_back(Lugar400("Ouribank CNAB 400", 712, {"ex_gera_remessa_cobranca_ouribank"},
                                 {"ex_importa_retorno_cobranca_ouribank"}, kControle, {71, 12, 71}, kComDigito));
    // The generic reader takes the return's bank (123 in the tests).
    d.lugares.push_back(Lugar400("Bradesco CNAB 400 genérico", 123, {"ex_gera_remessa_cobranca_bradesco_generica"},
                                 {"ex_importa_retorno_cobranca_bradesco_generica"}, kControle, {71, 12, 71}, kComDigito));
    // Bocom BBM: titles under Santander's code, the twelve characters read whole; its
    // return comes from Bocom BBM, under its own code.
    d.lugares.push_back(Lugar400("Bocom BBM CNAB 400", 33, {"ex_gera_remessa_cobranca_bocombbm", "ex_gera_remessa_cobranca_bocombradesco"},
                                 {"ex_importa_retorno_cobranca_bocombbm"}, kControle, {71, 12, 71}));
    // back() is the place pushed just before, Bocom BBM's. Another push_back between the two would
    // give this header bank to the wrong layout.
    d.lugares.back().bancoDoCabecalho = 107;
    // Sifra/Opinião's writer puts the payer's phone at 38-62 and the control field at
    // 352-376; its number is the bank's own (127-141).
    d.lugares.push_back(Lugar400("Sifra/Opinião CNAB 400", 348, {"ex_gera_remessa_cobranca_sifra_opiniao"},
                                 {"ex_importa_retorno_cobranca_sifra_opiniao"}, {352, 25, 352}, {}));
    // The forms go by bank number, not by place. Bradesco's has rules of its own, while the
    // numbers of the other banks listed here are taken as given.
    d.formas = {
        // Bradesco: eleven digits (CNAB 400 71-81); the CNAB 240 field adds the portfolio and
        // five zeros before them and the check digit after, Factoring NA's field (63-79) the
        // check digit after them.
        {237, 11, FormaNumero{}, FormaNumero{0, true, false, 11}, true},
        FormaComoDada(94), FormaComoDada(123), FormaComoDada(348), FormaComoDada(457), FormaComoDada(712),
    };
    // Each check is tied to an occurrence and a code, and both parts count: the codes for the
    // payer's data belong to occurrence 02, and group 03 of the table has no rows for 45 to 48. A
    // pair changed here needs a row in MotivosBradesco, or the refusal has no text.
    d.recusas = {{"Bradesco",
                  retorno::MotivosBradesco(),
                  {
                      {Conferencia::Valor, 3, "20"},
                      {Conferencia::Desconto, 30, "29"},
                      {Conferencia::Inscricao, 2, "46"},
                      {Conferencia::Nome, 2, "45"},
                      {Conferencia::Endereco, 2, "47"},
                      {Conferencia::Cep, 2, "48"},
                      {Conferencia::NossoNumero, 3, "08"},
                  }}};
    return d;
}

} // namespace kt::layouts
