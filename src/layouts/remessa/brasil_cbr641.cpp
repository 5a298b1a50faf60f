/*
 * Writes 400-character collection files for Banco do Brasil from tables of fields, one table for
 * each kind of record. The header and detail tables are shared, and two of the three exports
 * replace some detail fields by position. The agreement number is checked during preparation, and
 * a wrong length ends the export. Two of the exports add a fine record after titles whose
 * instruction is 01; the third has none and can move the rebate into the discount. Fields that
 * depend on several columns are computed by small functions that read the current row.
 */
#include "layouts/remessa/brasil_cbr641.h"

#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/remessa/bradesco.h"

namespace kt::layouts::brasil {

namespace {


// The constants cover the columns that functions here read themselves; a column that is just
// copied is named directly in the tables.
const Coluna kConvenio("CODIGO_EMPRESA_BANCO");
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kTipoCobranca("TIPO_COBRANCA");
const Coluna kInstrucao("CODIGO_INSTRUCAO_COBRANCA");
const Coluna kInstrucao1("INSTRUCAO_1");
const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kNumeroTitulo("NUMERO_TITULO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kDataMulta("DATA_MULTA");
const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");

// The article is part of the text because the refusal sentences continue with it after "para".
const QString kBanco = QStringLiteral("o Banco do Brasil");

// The Banco do Brasil writers take only seven-digit agreements; the length counts the
// column as stored, blanks included.
void VerificaConvenio(Linha& l)
{
    // With seven characters, "1234567" passes. The same number stored with a trailing blank has
    // eight and is refused, and the message then reports 8 digits.
    const QString convenio = l.Texto(kConvenio);
    if (convenio.size() == 7)
        return;
    // Six digits have a sentence of their own; any other length, zero included, is reported
    // together with the number as it was read.
    const QString mensagem =
        convenio.size() == 6
            ? QStringLiteral("Layout \"CNAB400\" não disponível para convênios de 6 dígitos do Banco do Brasil.")
            : QStringLiteral("Layout \"CNAB400\" para convênios de %1 dígitos não disponível para o Banco do Brasil.\r"
                             "Convênio informado: %2")
                  .arg(convenio.size())
                  .arg(convenio);
    // The user has to be told first, because Abort ends the export.
    l.Form().ExibeMensagem(mensagem, erro);
    Abort();
}

// Compares the instruction as fitted to two positions, the same form that goes to 109-110 of the
// detail. It decides on the fine record and also opens the way to the protest rules in
// PrimeiraInstrucao.
bool Registro(Linha& l) { return Formata(Regra::K, l.Texto(kInstrucao), 2) == u"01"; }

bool CarteiraDesconto(Linha& l)
{
    const int carteira = l.Inteiro(kCarteira);
    return carteira == 11 || carteira == 17;
}

// Each result is exactly five characters long, to fill 102-106. Types 2 and 3 need carteira 11 or
// 17, while type 4 needs 17: type 4 in carteira 11 falls through to the five blanks.
QString TipoCobranca(Linha& l)
{
    const double tipo = l.Numero(kTipoCobranca);
    if (tipo == 2 && CarteiraDesconto(l))
        return QStringLiteral("04DSC");
    if (tipo == 3 && CarteiraDesconto(l))
        return QStringLiteral("08VDR");
    if (tipo == 4 && l.Inteiro(kCarteira) == 17)
        return QStringLiteral("02VIN");
    return QStringLiteral("     ");
}

// The protest days that are themselves an instruction code of the bank.
QString PrimeiraInstrucao(Linha& l)
{
    // The order of the tests matters. A title that is not being registered gets 00 whatever its
    // protest days say.
    if (!Registro(l))
        return QStringLiteral("00");
    const int dias = l.Inteiro(kDiasProtesto);
    // Zero days is decided before INSTRUCAO_1 is looked at, so 07 wins even when that column holds
    // 06.
    if (dias == 0)
        return QStringLiteral("07");
    // Days in this list are written as the instruction itself, so 45 days gives 45, and this too
    // comes before INSTRUCAO_1.
    for (int d : {3, 4, 5, 10, 15, 20, 25, 30, 45})
        if (dias == d)
            return Formata(Regra::K, QString::number(dias), 2);
    // Reached with days outside the list. For 12 days and instruction 06, positions 157-158 get 06
    // and DiasProtesto writes the 12 in 392-393.
    if (Formata(Regra::K, l.Texto(kInstrucao1), 2) == u"06")
        return QStringLiteral("06");
    return QStringLiteral("00");
}

// Positions 392-393: the days of instruction 06 ("protest after n days"); days the bank
// does not take for it refuse the title. fora: what a title outside the rule gets; the
// accepted days are fitted by regra.
Campo DiasProtesto(const QString& fora, Regra regra)
{
    // fora and regra are captured by value because the field lives on in a static table after this
    // call has returned. The function fits the days itself, so the field takes its result as text.
    return Calculado(392, 2, Regra::Texto, QStringLiteral("DIAS_PROTESTO"), [fora, regra](Linha& l) {
        // Both conditions must hold, registration and instruction 06. Otherwise the title gets
        // fora, which is two blanks in the shared detail and 00 in the fund's.
        if (l.Numero(kInstrucao) != 1 || Formata(Regra::K, l.Texto(kInstrucao1), 2) != u"06")
            return fora;
        const int dias = l.Inteiro(kDiasProtesto);
        if ((dias >= 6 && dias <= 29) || dias == 35 || dias == 40)
            return Formata(regra, QString::number(dias), 2);
        RecusaRemessa r;
        r.frase = true;
        r.literal = true;
        r.titulo = l.IdentificaTitulo();
        r.campo = QStringLiteral("DIAS_PROTESTO");
        r.valor = l.Texto(kDiasProtesto);
        r.problema = QStringLiteral("Dias de Protesto Inválido para a Instrução 01 - Registro de titulos\r"
                                    "Título: %1\rDias Protesto informado: %2\r"
                                    "Dias Protesto Permitido: 0,3,4,5,6 a 30,35,40 e 45")
                         .arg(Formata(Regra::S, MaiusculasAscii(l.Texto(kNumeroTitulo).left(10)), 10), r.valor);
        // No value is returned after this call, so the function relies on Recusa not coming back.
        l.Recusa(std::move(r));
    });
}

const Tabela& Cabecalho()
{
    // The list starts at position 12; AberturaCabecalho supplies what comes before. The agreement
    // has seven positions, 130-136, which is why VerificaConvenio insists on that length.
    static const Tabela t(400, AberturaCabecalho({
        Literal(12, 8, QStringLiteral("COBRANCA")),
        Brancos(20, 7),
        Recorte(27, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
        Recorte(31, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
        Recorte(32, 8, Regra::K, QStringLiteral("CONTA_CORRENTE")),
        Recorte(40, 1, Regra::S, QStringLiteral("DIGITO_CONTA_CORRENTE")),
        Zeros(41, 6),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Literal(77, 18, QStringLiteral("001BANCO DO BRASIL")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        DaColuna(101, 7, Regra::K, QStringLiteral("NUMERO_REMESSA")),
        Brancos(108, 22),
        Recorte(130, 7, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(137, 258),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The fields follow one another without gaps up to 400, so a changed width has to be made up
    // by its neighbour. The agreement again has seven positions, 32-38. NumeroDoRegistro closes
    // the line at 395-400.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("7")),
        Recorte(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
        Recorte(22, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
        Recorte(23, 8, Regra::K, QStringLiteral("CONTA_CORRENTE")),
        Recorte(31, 1, Regra::S, QStringLiteral("DIGITO_CONTA_CORRENTE")),
        Recorte(32, 7, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Recorte(39, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(64, 17, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Literal(81, 4, QStringLiteral("0000")),
        Brancos(85, 4),
        Calculado(89, 3, Regra::Texto, QStringLiteral("CARTEIRA_IMPRESSAO"),
                  [](Linha& l) {
                      const QString c = l.Texto(kCarteira);
                      // Both results are three characters long, trailing blank included, to fill
                      // 89-91.
                      return c == u"31" || c == u"51" ? QStringLiteral("SD ") : QStringLiteral("AI ");
                  }),
        Recorte(92, 3, Regra::K, QStringLiteral("VARIACAO_CARTEIRA")),
        Literal(95, 1, QStringLiteral("0")),
        Zeros(96, 6),
        Calculado(102, 5, Regra::Texto, QStringLiteral("TIPO_COBRANCA"), TipoCobranca),
        Calculado(107, 2, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO"), [](Linha& l) { return TrimControles(l.Texto(kCarteira)); }),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("001")),
        Literal(143, 5, QStringLiteral("00000")),
        Literal(148, 2, QStringLiteral("01")),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                  [](Linha& l) { return MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S" ? QStringLiteral("A") : QStringLiteral("N"); }),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Calculado(157, 2, Regra::Texto, QStringLiteral("INSTRUCAO_1"), PrimeiraInstrucao),
        Literal(159, 2, QStringLiteral("00")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::S, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(235, 37, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Brancos(272, 3),
        Recorte(275, 37, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Brancos(312, 15),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
        Recorte(352, 40, Regra::S, QStringLiteral("OBSERVACAO"), kNome),
        DiasProtesto(QStringLiteral("  "), Regra::K),
        Brancos(394, 1),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

const Tabela& Multa()
{
    // Being static, this test can be used inside the field functions below without being captured.
    // One test governs three fields so that they agree: code 2 goes with the date and the
    // percentage, and code 9 goes with neither column being read.
    static const auto comMulta = [](Linha& l) { return l.Inteiro(kPorcentagemMulta) >= 1; };
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("5")),
        Literal(2, 2, QStringLiteral("99")),
        Calculado(4, 1, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) { return comMulta(l) ? QStringLiteral("2") : QStringLiteral("9"); }),
        Calculado(5, 6, Regra::K, QStringLiteral("DATA_MULTA"),
                  [](Linha& l) { return comMulta(l) ? l.Texto(kDataMulta) : QString(); }),
        Calculado(11, 12, Regra::K, QStringLiteral("PORCENTAGEM_MULTA_CHAR"),
                  [](Linha& l) { return comMulta(l) ? l.Texto(kPorcentagemMultaChar) : QString(); }),
        DaColuna(23, 3, Regra::K, QStringLiteral("DIAS_RECEB_APOS_VENCIMENTO")),
        Brancos(26, 369),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

LayoutRemessa Layout(const QString& paraCnab240, const QString& paraOutros, std::vector<RegistroRemessa> porLinha)
{
    // The two names let a writer word the CNAB240 refusal differently from the one for other
    // formats, as the fund's writer does. CNAB400 is the one format accepted.
    LayoutRemessa l = LayoutCnab400({paraCnab240, paraOutros}, {FormatoRemessa::Cnab400}, Cabecalho(), std::move(porLinha));
    // Set here so that all three writers get the agreement check without asking for it.
    l.prepara = VerificaConvenio;
    return l;
}

// An amount column read as a number of cents, as its plain decimal text.
QString Centavos(Linha& l, const Coluna& c) { return TextoDoValor(l.Numero(c)); }

} // namespace

} // namespace kt::layouts::brasil

using namespace kt::layouts;

void GeraRemessaCobrancaBrasil(TContextoRemessa*& form)
{
    // The empty condition leaves the detail unconditional. The fine record comes second and is
    // written just for rows where Registro holds, so it follows the title it belongs to.
    static const LayoutRemessa layout =
        brasil::Layout(brasil::kBanco, brasil::kBanco, {{brasil::Detalhe(), {}}, {brasil::Multa(), brasil::Registro}});
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBrasil_CBR641_7POS(TContextoRemessa*& form)
{
    // The shared detail gives 37 positions to the address and 15 to blanks, 275-326. The same 52
    // are divided here into 40 of address and 12 of district, so the postal code stays at 327.
    static const LayoutRemessa layout = brasil::Layout(
        brasil::kBanco, brasil::kBanco,
        {{brasil::Detalhe().Altera({
              Brancos(89, 3),
              Literal(143, 5, QStringLiteral("0000 ")),
              Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
              Recorte(315, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
          }),
          {}},
         {brasil::Multa(), brasil::Registro}});
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaFIDCSEXODUS(TContextoRemessa*& form)
{
    using bradesco::AbatimentoNoDesconto;
    using bradesco::kValorAbatimento;
    using bradesco::kValorDesconto;
    // Starts from the shared detail with record type 1 instead of 7. The list holds the detail
    // alone, so no fine record is written.
    static const LayoutRemessa layout = brasil::Layout(
        QStringLiteral("o Banco do Brasil utilizando a Factoring FIDCS EXODUS"),
        QStringLiteral("o Banco do Brasil com a utilização da Factoring FIDCS EXODUS"),
        {{brasil::Detalhe().Altera({
              Literal(1, 1, QStringLiteral("1")),
              Calculado(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO"),
                        [](Linha& l) {
                            // Amounts are in cents. With a discount of 1000 and a rebate of 500, a
                            // row under the rule writes 1500 here and 0 in 206-218; any other row
                            // writes 1000 and 500.
                            return AbatimentoNoDesconto(l) ? bradesco::SomaValores(l, kValorDesconto, kValorAbatimento)
                                                           : brasil::Centavos(l, kValorDesconto);
                        }),
              Calculado(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO"),
                        [](Linha& l) {
                            // Must use the same test as the discount field. If the two differed, a
                            // rebate could be counted twice or left out.
                            return AbatimentoNoDesconto(l) ? QStringLiteral("0") : brasil::Centavos(l, kValorAbatimento);
                        }),
              brasil::DiasProtesto(QStringLiteral("00"), Regra::S),
          }),
          {}}});
    GeraRemessa(*form, layout);
}
