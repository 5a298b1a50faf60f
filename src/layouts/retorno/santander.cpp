// Readers of the Santander CNAB 400 return layout: Santander, Santander Banespa, BIC
// and Banco do Nordeste.
#include "layouts/retorno/santander.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/safra.h"

#include <algorithm>

namespace kt::layouts::retorno {

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The BIC motive step asks for its codes under occurrence 0, whatever the line's own occurrence,
// so a row filed under another occurrence would not be found by it. The codes are text: the
// leading zero of "08" is part of the key.
const TabelaDeMotivos& MotivosBic()
{
    static const TabelaDeMotivos tabela{
        {0, "08", "Vencimento não validado"},
        {0, "12", "Ocorrência não cadastrada"},
        {0, "13", "CEP, Endereço ou praça inválido ou não atendido"},
        {0, "14", "Agência cobradora não permitida"},
        {0, "15", "Título duplicado"},
        {0, "16", "Sacado com nome, CNPJ/CPF inválidos"},
        {0, "17", "Erro dígito nosso número"},
        {0, "18", "Título vencido"},
        {0, "19", "CEP não cobrado Banco Correspondente"},
        {0, "99", "Título rejeitado pelo banco"},
    };
    return tabela;
}

// The codes run from "01" to "77" without a gap because DescreveErrosNordeste derives them from
// the place of a flag: the fifth flag asks for "05", "Novo vencimento igual ao do Título".
// Renumbering a row would tie its text to a different flag.
const TabelaDeMotivos& ErrosBancoNordeste()
{
    static const TabelaDeMotivos tabela{
        {0, "01", "Falta valor do IOC"},
        {0, "02", "Não permite desconto / abatimento"},
        {0, "03", "Código do serviço inválido"},
        {0, "04", "Novo vencimento igual/menor que o da Entrada"},
        {0, "05", "Novo vencimento igual ao do Título"},
        {0, "06", "Espécie documento inválida"},
        {0, "07", "Espécie documento inexistente"},
        {0, "08", "Tipo operação inválida"},
        {0, "09", "Tipo operação inexistente"},
        {0, "10", "Contrato proibido para esta carteira"},
        {0, "11", "Falta número do contrato"},
        {0, "12", "Proibido informar tipo de conta"},
        {0, "13", "Tipo de Conta do Contrato Inexistente"},
        {0, "14", "Dígito de Contrato não confere"},
        {0, "15", "Contrato inexistente"},
        {0, "16", "Data de Emissão Inválida"},
        {0, "17", "Falta valor do título"},
        {0, "18", "Vencimento Inválido"},
        {0, "19", "Data vencimento anterior a emissão"},
        {0, "20", "Falta vencimento desconto"},
        {0, "21", "Data desconto inválida"},
        {0, "22", "Data desconto posterior ao vencimento"},
        {0, "23", "Falta valor desconto"},
        {0, "24", "Falta mora 1 dia"},
        {0, "25", "Banco / Agência cobrador inexistente"},
        {0, "26", "Banco / Agência cobrador não cadastrado"},
        {0, "27", "Código pessoa inválido"},
        {0, "28", "Falta CEP, Banco e Agência cobrador"},
        {0, "29", "Falta nome do sacado"},
        {0, "30", "Falta endereço"},
        {0, "31", "Falta cidade"},
        {0, "32", "Falta estado"},
        {0, "33", "Estado inválido"},
        {0, "34", "Falta CPF/CGC do sacado"},
        {0, "35", "Falta numeração - Bloquete emitido"},
        {0, "36", "Título Pré-Numerado já existente"},
        {0, "37", "Dígito do Título não confere"},
        {0, "38", "Proibido Protestar"},
        {0, "39", "Proibido título pré-numerado p/ correspondente"},
        {0, "40", "Dígito Cliente/Contrato com erro"},
        {0, "41", "Dígito nosso número com erro"},
        {0, "42", "Título inexistente"},
        {0, "43", "Título liquidado"},
        {0, "44", "Título não pode ser baixado"},
        {0, "45", "Valor nominal incorreto"},
        {0, "46", "Proibido taxa/multa para correspondente"},
        {0, "47", "Falta tipo de conta do contrato"},
        {0, "48", "Tipo de conta inexistente"},
        {0, "49", "Dígito contrato não confere"},
        {0, "50", "Dígito do título não confere"},
        {0, "51", "Título inexistente ou liquidado"},
        {0, "52", "Valor abatimento inválido"},
        {0, "53", "Data vencimento inválida"},
        {0, "54", "Estado inválido"},
        {0, "55", "Fata tipo de pessoa p/ alteração de CGC/CPF"},
        {0, "56", "CPF/CGC com erro"},
        {0, "57", "Data emissão inválida"},
        {0, "58", "Data vencimento desconto inválida"},
        {0, "59", "Aceite inválido para Espécie do Documento"},
        {0, "60", "Não Aceite inválido para Espécie do Documento"},
        {0, "61", "Banco/Agência Cobrador inválido"},
        {0, "62", "Limite Operacional não cadastrado"},
        {0, "63", "Título já em situação de protesto"},
        {0, "64", "Proibido alterar vencimento título descontado"},
        {0, "65", "Proibido informar nosso número p/ cod. carteira"},
        {0, "66", "Falta vencimento desconto 2"},
        {0, "67", "Data desconto 2 inválida"},
        {0, "68", "Data desconto 2 posterior ao vencimento"},
        {0, "69", "Falta valor desconto 2"},
        {0, "70", "Data vencimento desconto 2 inválida"},
        {0, "71", "IOC maior que o valor do título"},
        {0, "72", "CEP não pertence ao Estado"},
        {0, "73", "Seu número já existente"},
        {0, "74", "Moeda inválida para o tipo de Operação"},
        {0, "75", "Moeda inexistente"},
        {0, "76", "Nosso número/dígito com erro"},
        {0, "77", "Dias vencidos superior ao prazo de devolução"},
    };
    return tabela;
}

// A text already as wide as asked, or wider, comes back unchanged and is never cut: with width 2,
// "5" gives "05", "123" stays "123" and an empty text gives "00".
QString CompletaZeros(const QString& texto, int largura)
{
    return texto.size() >= largura ? texto : QString(largura - texto.size(), u'0') + texto;
}

// The returned function ignores the occurrence it is called with and searches under 0. It holds
// its own copy of the table, so it may outlive the argument.
TabelaMotivos MotivosPorCodigo(const TabelaDeMotivos& tabela)
{
    return [tabela](int, const QString& codigo) { return tabela.Texto(0, codigo); };
}

// Translates the variant into an ordered list of steps, has LeitorCnab400 build a reader from
// them, then replaces parts of that reader. The order matters: the title key is read before the
// title step, the account fields before the account lookup, and a column before any step that
// copies it or adds to it.
LeitorRetorno LeitorLayoutSantander(const VarianteSantander& v)
{
    std::vector<Passo> p;
    // An unset step is left out of the list. This differs from the default, a Nulo step, which
    // does run and sets the column to null.
    if (v.empresaBanco)
        p.push_back(v.empresaBanco);
    if (v.identificacaoEmpresa)
        p.push_back(Texto(18, 20, "IDENTIFICACAO_EMPRESA"));
    p.push_back(Texto(v.seuNumeroPosicao, v.seuNumeroTamanho, "SEU_NUMERO"));
    // The keys lie inside the company's control field (SEU_NUMERO, or the identification
    // where a variant reads it there), the account number and the identification inside
    // the company identification of 18-37 when that is read.
    const int empresa = v.identificacaoEmpresa ? 20 : 0;
    // Ties a key or account field to the wider fields it may lie in. With the default positions
    // the control field is 38-62, so the account key at 38-47 and the title key at 48-62 both fall
    // within SEU_NUMERO. The lambda refers to v, so it must not be kept beyond this function.
    const auto dentro = [&v, empresa](const Passo& passo) {
        return passo.DentroSeCouber(v.seuNumeroPosicao, v.seuNumeroTamanho)
            .DentroSeCouber(v.identificacaoPosicao, v.identificacaoTamanho)
            .DentroSeCouber(18, empresa);
    };
    p.push_back(dentro(LeChaveTituloDoControle(v.controlePosicao)));
    p.push_back(Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"));
    // Without the lookup, the title key taken from the control field goes straight into the
    // column, which is why that key has to be read in an earlier step.
    if (v.localizaTitulo)
        p.push_back(LocalizaTitulo(v.banco));
    else
        p.push_back(PassoProprio([](Leitura& l) { l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), l.chaveTitulo); }));
    p.push_back(dentro(LeChaveContaDoControle(v.controlePosicao)));
    // Position 0 stands for a layout without an account number field, so no step is added.
    if (v.numeroContaPosicao > 0)
        p.push_back(dentro(LeNumeroConta(v.numeroContaPosicao, v.numeroContaTamanho)));
    p.push_back(LeIdentificacaoEmpresa(v.identificacaoPosicao, v.identificacaoTamanho).DentroSeCouber(18, empresa));
    // The account key, the account number and the company identification are read by the steps
    // just above. A variant's aposConta steps follow the lookup and can therefore rely on it
    // having run.
    p.push_back(LocalizaConta(v.banco));
    p.insert(p.end(), v.aposConta.begin(), v.aposConta.end());
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    // A row without a movement date keeps a null operation date, not the zero date.
    if (v.copiaDataOperacao)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    // Chooses the first part of the expense. The charge at 176 wins, so a variant's fee field
    // counts only when despesaCobranca is false.
    if (v.despesaCobranca)
        p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    else if (v.tarifaPosicao > 0)
        p.push_back(Quantia(v.tarifaPosicao, v.tarifaTamanho, "VALOR_DESPESA"));
    // The amount at 189 is added when a first part was read and is the whole expense otherwise:
    // 2.50 at 176 and 1.00 at 189 give 3.50. The condition must match the two branches above, or
    // the sum would have no starting value or would overwrite it.
    p.push_back(v.despesaCobranca || v.tarifaPosicao > 0 ? SomaQuantia(189, 13, "VALOR_DESPESA")
                                                         : Quantia(189, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    // A variant's own credit step replaces the standard one completely, so creditoPosicao and
    // creditoCaucionada then have no effect.
    p.push_back(v.credito ? v.credito : DataComCabecalho(v.creditoPosicao, 6, "DATA_CREDITO", v.creditoCaucionada));
    p.push_back(v.motivo ? v.motivo : TextoVazio("MOTIVO_REJEICAO"));

    LeitorRetorno r = LeitorCnab400(v.banco, v.mensagemNome, v.mensagemLayout, std::move(p));
    // The detail record is expected first in the list, and its test for which lines it takes is
    // replaced by the variant's. LeitorCnab400 has to return at least one record for this to hold.
    r.registros.front().reconhece = v.reconhece;
    r.cabecalhoPosicao = v.cabecalhoPosicao;
    r.cabecalhoTamanho = 6;
    // With an empty list the settlement rule set by LeitorCnab400 stays in force. Otherwise the
    // list decides alone: with 6, 7, 8 and 15, occurrence 6 settles and 9 does not. The function
    // keeps a copy of the list because the variant is gone by the time lines are read.
    if (!v.ocorrenciasLiquidam.empty()) {
        r.liquida = [lista = v.ocorrenciasLiquidam](Leitura& l) {
            return std::find(lista.begin(), lista.end(), l.Ocorrencia()) != lista.end();
        };
    }
    return r;
}

// Everything but the bank code and the two messages keeps the defaults of VarianteSantander, so a
// reader sets just its differences afterwards.
VarianteSantander VarianteDoBanco(int banco, const QString& nome, const QString& nomeLayout)
{
    VarianteSantander v;
    v.banco = banco;
    v.mensagemNome = MensagemNomeArquivo(nome);
    v.mensagemLayout = MensagemLayoutCnab240(nomeLayout);
    return v;
}

namespace {

const std::vector<int> kLiquidam{6, 7, 8, 15};

// One flag per error of the table, "1" where the bank found it. The field is trimmed
// before it is scanned, so a leading blank shifts every error by one.
void DescreveErrosNordeste(Leitura& l)
{
    const QString flags = l.Texto(280, 77);
    QString codigos;
    // Trimming can leave fewer than 77 characters, so the loop also stops at the end of the text.
    // Counting starts at 1 to make the counter equal to the error code.
    for (int i = 1; i <= 77 && i <= flags.size(); ++i) {
        if (flags[i - 1] == u'1')
            codigos += CompletaZeros(QString::number(i), 2);
    }
    // The texts are appended, so anything left in l.motivo would end up in front of them. With no
    // flag set, the column receives an empty text.
    l.motivo.clear();
    for (qsizetype i = 0; i < codigos.size(); i += 2) {
        if (!l.motivo.trimmed().isEmpty())
            l.motivo += QStringLiteral(", ");
        l.motivo += ErrosBancoNordeste().Texto(0, codigos.mid(i, 2));
    }
    l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaSantander(TContextoRetorno*& form)
{
    // Built on the first call and reused by later ones, so nothing that belongs to a single file
    // may be stored in the reader.
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = VarianteDoBanco(33, QStringLiteral("Banco Santander"), QStringLiteral("Santander"));
        v.identificacaoEmpresa = true;
        // The account number at 22-29 lies inside the company identification at 18-37, which this
        // variant also stores in a column.
        v.numeroContaPosicao = 22;
        v.numeroContaTamanho = 8;
        v.copiaDataOperacao = true;
        return v;
    }());
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaBanespa(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v =
            VarianteDoBanco(33, QStringLiteral("Banco Santander Banespa"), QStringLiteral("Santander Banespa"));
        v.identificacaoEmpresa = true;
        // Settlement follows the fixed list here, while the Santander reader of the same bank code
        // 33 leaves the list empty.
        v.ocorrenciasLiquidam = kLiquidam;
        return v;
    }());
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaBic(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorLayoutSantander([] {
        VarianteSantander v = VarianteDoBanco(320, QStringLiteral("Banco BIC"), QStringLiteral("Bic"));
        v.reconhece = DetalheTipo({"1", "7", "8"});
        v.ocorrenciasLiquidam = kLiquidam;
        v.empresaBanco = Numero(18, 10, "CODIGO_EMPRESA_BANCO");
        v.nossoNumeroPosicao = 127;
        // Narrowed to 18-27, the same ten characters that are read as the number
        // CODIGO_EMPRESA_BANCO.
        v.identificacaoTamanho = 10;
        v.creditoPosicao = 293;
        v.creditoCaucionada = 111;
        // The motive code at 135-136 comes right after the bank number at 127-134. The field is
        // written twice, once for the function that reads it and once in the step's list of
        // fields, so a change of position belongs in both.
        v.motivo = PassoProprio(
            [campo = CampoTextoDe(135, 2, QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
                l.Define(QStringLiteral("MOTIVO_REJEICAO"), MotivosBic().Texto(0, l.Texto(campo)));
            },
            {CampoTextoDe(135, 2, QStringLiteral("MOTIVO_REJEICAO"))});
        return v;
    }());
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaBancoNordeste(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = [] {
        LeitorRetorno r = LeitorLayoutSantander([] {
            VarianteSantander v = VarianteDoBanco(4, QStringLiteral("Banco Nordeste"), QString());
            // Replaces the message VarianteDoBanco made from the empty layout name.
            v.mensagemLayout = QStringLiteral("Layout \"CNAB240\" não disponível para o Banco Nordeste");
            v.numeroContaPosicao = 24;
            v.numeroContaTamanho = 7;
            // The identification is the whole control field at 38-62, the same characters as
            // SEU_NUMERO, and not the default 18-37.
            v.identificacaoPosicao = 38;
            v.identificacaoTamanho = 25;
            v.motivo = PassoProprio(DescreveErrosNordeste);
            return v;
        }());
        // The error flags are those of a refused instruction: on a paid line the same
        // positions hold the credit date and other data of the payment, whose digits
        // "1" are no errors, so a settling line keeps no motive text.
        r.liquida = [](Leitura& l) {
            // Bank code 4 is repeated here and must agree with the variant's. Besides answering,
            // this function changes the row, so it has to run after the step that fills
            // MOTIVO_REJEICAO for the clearing to last.
            const bool liquida = l.ctx.BuscaInstrucaoBancoLiquida(l.Ocorrencia(), 4) > 0;
            if (liquida) {
                l.motivo.clear();
                l.Define(QStringLiteral("MOTIVO_REJEICAO"), QString());
            }
            return liquida;
        };
        return r;
    }();
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

// Describes the same layouts to the rest of the program, so its positions have to keep pace with
// the readers above: 63 with 8 characters is the default place of the bank number, and the 127
// given for BIC is where that reader takes NOSSO_NUMERO.
DescricaoDaFamilia DescricaoSantander()
{
    DescricaoDaFamilia d("santander");
    d.lugares.push_back(Lugar400("Banco do Nordeste CNAB 400", 4, {"ex_gera_remessa_cobranca_banconordeste"},
                                 {"ex_importa_retorno_cobranca_banconordeste"}, kControle, {63, 8, 63}));
    d.lugares.push_back(Lugar400("BIC CNAB 400", 320, {"ex_gera_remessa_cobranca_bic"}, {"ex_importa_retorno_cobranca_bic"},
                                 kControle, {63, 8, 127}));
    // The number and its check digit at 63-70, read whole: the bank's number is the text
    // without its last digit (NumeroCanonico).
    d.lugares.push_back(Lugar400("Santander CNAB 400", 33,
                                 {"ex_gera_remessa_cobranca_santander", "ex_gera_remessa_cobranca_santanderV2_0",
                                  "ex_gera_remessa_cobranca_banespa"},
                                 {"ex_importa_retorno_cobranca_santander", "ex_importa_retorno_cobranca_banespa"}, kControle,
                                 {63, 8, 63}));
    d.formas = {
        // Santander: the number and its check digit in both layouts (CNAB 400 63-70, CNAB 240
        // 41-53, Bocom BBM's 71-82); the generic field 38-57 carried, after them, the portfolio
        // and the start of the company's number.
        {33, 13, FormaNumero{0, true, false, 0}, FormaNumero{13, true, false, 0}, true},
        FormaComoDada(4), FormaComoDada(320),
    };
    return d;
}

} // namespace kt::layouts
