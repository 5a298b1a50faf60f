/*
 * Builds the fixed-width tables of 400-character remittance files for five banks and hands them to
 * GeraRemessa. Cabecalho and Detalhe hold the common records; the other four writers pass the
 * fields that differ to Altera, so a change in either table reaches them too. Each entry routine
 * keeps its finished layout in a function static, built on the first call. Row values are not
 * known at that moment: tables hold column names and functions, and these read the Linha they are
 * given when a record is written.
 */
#include "layouts/remessa/citibank.h"

#include "core/texto_banco.h"

#include <cmath>

using namespace kt::layouts;

namespace {

// Columns that the functions below read from the row. Columns that just fill a field are named
// directly in the tables.
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kEspecie("ESPECIE_BOLETO");
const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kTipoCliente("TIPO_INSCRICAO_CLIENTE");
const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kObservacao("OBSERVACAO");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kValorMulta("VALOR_MULTA");
const Coluna kMoraDiaria("VALOR_MORA_DIARIA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");
const Coluna kDataVencimento("DATA_VENCIMENTO");



// HSBC's account: agency 4, account 5 and check digit 2, each zero-filled.
std::vector<Campo> contaHsbc(int inicio)
{
    // Fills 11 positions in a row: with inicio 34 the agency takes 34 to 37, the account 38 to 42
    // and the digit 43 to 44. The callers blank the two positions that remain of the 20 kept for
    // the identification.
    return {
        Recorte(inicio, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
        Recorte(inicio + 4, 5, Regra::K, QStringLiteral("CONTA_CORRENTE")),
        Recorte(inicio + 9, 2, Regra::K, QStringLiteral("DIGITO_CONTA_CORRENTE")),
    };
}

// The changes of a HSBC record with its account at inicio.
std::vector<Campo> comConta(int inicio, std::vector<Campo> mudancas)
{
    // The temporary vector lives until the loop ends, so its fields can be moved out one by one.
    for (Campo& c : contaHsbc(inicio))
        mudancas.push_back(std::move(c));
    return mudancas;
}

// The condition and both texts are captured by value because the field ends up in a static table
// that outlives the call. Callers pass sim and nao already at the field's width, such as "00900"
// and "00000" for 5.
Campo seDaLinha(int inicio, int largura, const QString& nome, Condicao cond, const QString& sim, const QString& nao)
{
    return Calculado(inicio, largura, Regra::Texto, nome, [cond = std::move(cond), sim, nao](Linha& l) { return cond(l) ? sim : nao; });
}

// Just the number 1 counts as yes, whatever else the column holds.
bool imprimeBoleto(Linha& l) { return l.Inteiro(kImprimeBoleto) == 1; }
// An exact comparison: a small "s" or a longer word fails it. Unibanco has its own test, which
// looks at the first letter in upper case.
bool aceiteS(Linha& l) { return l.Texto(kAceite) == u"S"; }

// Taken from the form's bank query and not from the title's row, so that the header and the detail
// can use the same function.
QString codigoBancoRural(Linha& l) { return l.Form().Q_Banco().FieldByName(QStringLiteral("CODIGO_BANCO")).AsString(); }

// Every layout here accepts the Cnab400 format alone. The records in porLinha are those written
// for a title, one for most banks and two for BIC; just Unibanco replaces the default trailer.
LayoutRemessa layout(const char* banco, Tabela cabecalho, std::vector<RegistroRemessa> porLinha, Tabela trailer = Trailer400())
{
    return LayoutCnab400(QString::fromUtf8(banco), {FormatoRemessa::Cnab400}, std::move(cabecalho), std::move(porLinha), std::move(trailer));
}

// Rural: the first 8 as they come; a number longer than 8 is refused.
QString nossoNumeroRural(Linha& l)
{
    const QString n = l.Texto(kNossoNumero);
    // The length is judged on the trimmed text while the cut is made on the raw one. Eight
    // characters followed by padding count as 8, and left(8) then drops the padding.
    const QString t = TrimControles(n);
    return MaiusculasAscii(t.size() < 9 ? n.left(8) : SemCorte(t, 8));
}

// The fine spread over 30 days, in hundredths.
QString jurosDaMulta(Linha& l)
{
    // A fine of 8.70 gives 0.29 a day and the text "29". The rounding after the multiplication
    // matters: 0.29 * 100 falls just under 29 in floating point, and plain truncation would write
    // 28.
    const double multa = l.Numero(kValorMulta);
    if (multa > 0)
        return QString::number(std::llround(ArredondaDecimais(2, multa / 30) * 100));
    // With a zero or negative fine the daily interest column goes out as it stands, which is what
    // the common detail writes in this field.
    return l.Texto(kMoraDiaria);
}

// BIC tests this for three neighbouring fields, the fine's code, date and percentage, so that they
// agree with each other.
bool temMulta(Linha& l) { return l.Numero(kPorcentagemMulta) > 0; }

} // namespace

namespace kt::layouts::citibank {

// The fields given here run without a gap from 12 to 400, and AberturaCabecalho supplies what
// stands before them. The header's number is the literal 000001 because it is the first record.
// The 20 positions 27 to 46 identify the company, and each bank that replaces them must again fill
// exactly 20.
const Tabela& Cabecalho()
{
    static const Tabela t(400, AberturaCabecalho({
        Literal(12, 15, QStringLiteral("COBRANCA       ")),
        // Both records carry the same 20 digits: the identification and the wallet.
        DaColuna(27, 17, Regra::N, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        DaColuna(44, 3, Regra::N, QStringLiteral("CARTEIRA_IMPRESSAO")),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Literal(77, 18, QStringLiteral("745CITIBANK       ")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Literal(101, 5, QStringLiteral("01600")),
        Literal(106, 3, QStringLiteral("BPI")),
        Brancos(109, 286),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// The middle list, Pagador400, has the payer's positions, 219 to 351, between the two explicit
// lists. The company's identification sits at 18 to 37, the same 20 positions that the header has
// at 27 to 46. The table is returned by reference and other writers derive theirs from it, so
// moving a field here moves it for them as well.
const Tabela& Detalhe()
{
    static const Tabela t(400, Juntos({
        Literal(1, 1, QStringLiteral("1")),
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
        DaColuna(18, 17, Regra::N, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        DaColuna(35, 3, Regra::N, QStringLiteral("CARTEIRA_IMPRESSAO")),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        seDaLinha(63, 2, QStringLiteral("ESPECIE_BOLETO"), [](Linha& l) { return l.Texto(kEspecie) == u"DM"; },
                  QStringLiteral("02"), QStringLiteral("00")),
        Recorte(65, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Brancos(77, 6),
        Zeros(83, 19),
        Brancos(102, 6),
        DaColuna(108, 1, Regra::K, QStringLiteral("TIPO_COBRANCA")),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("745")),
        Literal(143, 5, QStringLiteral("00000")),
        seDaLinha(148, 2, QStringLiteral("IMPRIME_BOLETO"), imprimeBoleto, QStringLiteral("07"), QStringLiteral("01")),
        Recorte(150, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"), Maiusculas),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::N, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
    }, Pagador400(40, 12), {
        Brancos(352, 42),
        DaColuna(394, 1, Regra::K, QStringLiteral("MOEDA")),
        NumeroDoRegistro(395, 6, Regra::K),
    }));
    return t;
}

} // namespace kt::layouts::citibank

using namespace kt::layouts::citibank;

// CitiBank uses the two common tables unchanged, with the default trailer.
void GeraRemessaCobrancaCitiBank(TContextoRemessa*& form)
{
    // Built once and then reused for every later remittance. Nothing taken from form may go into
    // it, or the first remittance's values would be repeated in the following ones.
    static const LayoutRemessa l = layout("o Banco CitiBank", Cabecalho(), {{Detalhe(), {}}});
    GeraRemessa(*form, l);
}

// HSBC splits the 20 identification positions into "0", the agency, "55", the account block and
// two blanks: 1 + 4 + 2 + 11 + 2. The agency therefore appears twice, once before the "55" and
// once inside the block.
void GeraRemessaCobrancaHSBC(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        // From 77 on, "399" and the bank's name take the 18 positions of CitiBank's literal, and
        // 109 to 394 is divided as 2 + 7 + 277 to keep its 286 positions.
        const Tabela cabecalho = Cabecalho().Altera(comConta(34, {
            Literal(27, 1, QStringLiteral("0")),
            Recorte(28, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Literal(32, 2, QStringLiteral("55")),
            Brancos(45, 2),
            Literal(77, 3, QStringLiteral("399")),
            Fixo(80, 15, Regra::S, QStringLiteral("HSBC")),
            Brancos(109, 2),
            Literal(111, 7, QStringLiteral("LANCV08")),
            Brancos(118, 277),
        }));
        // The title's number starts at 63, where the common detail has the document type, so that
        // type moves to 148 and zeros fill 74 to 107. The last stretch, 352 to 393, is divided
        // between the guarantor, a blank and the protest days.
        const Tabela detalhe = Detalhe().Altera(comConta(25, {
            Literal(18, 1, QStringLiteral("0")),
            Recorte(19, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Literal(23, 2, QStringLiteral("55")),
            Brancos(36, 2),
            Recorte(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Zeros(74, 34),
            Recorte(108, 1, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Literal(140, 3, QStringLiteral("399")),
            DaColuna(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
            DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
            DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
            Calculado(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE"), [](Linha& l) {
                // The number decides but the column's own text is written: "01" reads as 1 and
                // passes as it is, while 3 becomes "99".
                const int tipo = l.Inteiro(kTipoCliente);
                return tipo == 1 || tipo == 2 ? l.Texto(kTipoCliente) : QStringLiteral("99");
            }),
            Recorte(275, 38, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
            Brancos(313, 2),
            Recorte(352, 39, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kNome),
            Brancos(391, 1),
            Calculado(392, 2, Regra::Texto, QStringLiteral("DIAS_PROTESTO"), [](Linha& l) {
                // Zero days must leave two blanks, not "00", so the function returns the finished
                // two characters: 5 gives "05", 0 gives blanks.
                return l.Inteiro(kDiasProtesto) != 0 ? Formata(Regra::K, l.Texto(kDiasProtesto), 2) : QStringLiteral("  ");
            }),
        }));
        return layout("o Banco HSBC", cabecalho, {{detalhe, {}}});
    }();
    GeraRemessa(*form, l);
}

// Unibanco changes the trailer too, and its account block fills all 20 identification positions: 4
// + 6 + 1 + 9.
void GeraRemessaCobrancaUnibanco(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        // The positions here are offsets from zero and not yet places in a record; contaEm turns
        // them into real ones.
        const std::vector<Campo> conta = {
            Recorte(0, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Recorte(4, 6, Regra::K, QStringLiteral("CONTA_CORRENTE")),
            Recorte(10, 1, Regra::S, QStringLiteral("DIGITO_CONTA_CORRENTE")),
            Zeros(11, 9),
        };
        // Agency, account, digit and nine zeros, at 27 in the header and at 18 in the detail.
        const auto contaEm = [&conta](int inicio) {
            // Works on a copy, so that the offsets are still intact for the second call. The
            // account at offset 4 lands on 31 in the header and on 22 in the detail.
            std::vector<Campo> r = conta;
            for (Campo& c : r)
                c.inicio += inicio;
            return r;
        };
        // The filler from 109 to 394 is zeros here, where the common header has blanks.
        std::vector<Campo> mudancasCabecalho = contaEm(27);
        mudancasCabecalho.insert(mudancasCabecalho.end(), {
            Literal(77, 11, QStringLiteral("409UNIBANCO")),
            Brancos(88, 7),
            Zeros(109, 286),
        });
        // The observation goes to 74 to 103 just for titles with IMPRIME_BOLETO equal to 1; other
        // titles give an empty text. The protest days move from 159 to 392 because 157 to 160 now
        // holds two fixed codes. Name and address are cut to 30, and ten blanks after each keep
        // the following fields in place.
        std::vector<Campo> mudancasDetalhe = contaEm(18);
        mudancasDetalhe.insert(mudancasDetalhe.end(), {
            Recorte(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Recorte(74, 30, Regra::S, QStringLiteral("OBSERVACAO"),
                    [](Linha& l) { return imprimeBoleto(l) ? l.Texto(kObservacao) : QString(); }, 0),
            Literal(104, 4, QStringLiteral("R$14")),
            Recorte(108, 1, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Literal(140, 3, QStringLiteral("409")),
            Literal(148, 2, QStringLiteral("01")),
            seDaLinha(150, 1, QStringLiteral("ACEITE_COBRANCA"),
                      [](Linha& l) { return MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S"; }, QStringLiteral("A"),
                      QStringLiteral("N")),
            Literal(157, 2, QStringLiteral("05")),
            Literal(159, 2, QStringLiteral("05")),
            Brancos(193, 13),
            Recorte(235, 30, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
            Brancos(265, 10),
            Recorte(275, 30, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
            Brancos(305, 10),
            Brancos(352, 30),
            Zeros(382, 10),
            DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
            Literal(394, 1, QStringLiteral("0")),
        });
        // Zeros from 2 to 394 leave the record type at 1 and the record number at 395 as the
        // common trailer has them.
        const Tabela trailer = Trailer400().Altera({Zeros(2, 393)});
        return layout("o Banco Unibanco", Cabecalho().Altera(mudancasCabecalho), {{Detalhe().Altera(mudancasDetalhe), {}}},
                      trailer);
    }();
    GeraRemessa(*form, l);
}

// Rural takes the bank code from a query instead of a literal, in both records.
void GeraRemessaCobrancaRural(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        // The identification shrinks to 14 characters and six blanks make up the 20. The blanks
        // from 95 to 109 also remove the remittance date that the common header carries there.
        const Tabela cabecalho = Cabecalho().Altera({
            Literal(2, 1, QStringLiteral("9")),
            Recorte(27, 14, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(41, 6),
            Recorte(47, 30, Regra::S, QStringLiteral("RAZAO_SOCIAL"), [](Linha& l) {
                // The name comes from the form's parameters, not from the row's NOME_EMPRESA.
                return l.Form().Q_Parametros().FieldByName(QStringLiteral("RAZAO_SOCIAL")).AsString();
            }, kNome),
            Calculado(77, 3, Regra::K, QStringLiteral("CODIGO_BANCO"), codigoBancoRural),
            Literal(80, 15, QStringLiteral("RURAL          ")),
            Brancos(95, 15),
            Literal(110, 6, QStringLiteral("CD0V01")),
            Brancos(116, 279),
        });
        // The company's registration at 2 to 17 is blanked. Its 20 identification positions are
        // divided as 14 + 2 + 2 + 1 + 1 and carry the protest days and the currency, which is why
        // 157 to 160 is fixed at zeros and the currency's usual place at 394 falls within the
        // final blanks.
        const Tabela detalhe = Detalhe().Altera({
            Brancos(2, 16),
            Recorte(18, 14, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            DaColuna(32, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
            DaColuna(34, 2, Regra::K, QStringLiteral("MOEDA")),
            Literal(36, 1, QStringLiteral("2")),
            Brancos(37, 1),
            Calculado(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"), nossoNumeroRural),
            DaColuna(71, 10, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(81, 2),
            Literal(83, 2, QStringLiteral("02")),
            Literal(85, 14, QStringLiteral("00000000000000")),
            Brancos(99, 9),
            Recorte(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Calculado(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO"), codigoBancoRural),
            DaColuna(143, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Brancos(147, 1),
            seDaLinha(148, 2, QStringLiteral("IMPRIME_BOLETO"), imprimeBoleto, QStringLiteral("01"), QStringLiteral("21")),
            seDaLinha(150, 1, QStringLiteral("ACEITE_COBRANCA"), aceiteS, QStringLiteral("A"), QStringLiteral("B")),
            Literal(157, 4, QStringLiteral("0000")),
            DaColuna(219, 2, Regra::S, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
            Brancos(315, 12),
            Literal(352, 1, QStringLiteral("1")),
            Brancos(353, 42),
        });
        return layout("o Banco Rural", cabecalho, {{detalhe, {}}});
    }();
    GeraRemessa(*form, l);
}

// BIC writes two records for a title: the changed detail and a type 2 record built from nothing
// but the fields listed below.
void GeraRemessaCobrancaBic(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        // Here too the identification keeps its 20 positions: 10 for the company's code, 7 blanks
        // and 3 for the agency.
        const Tabela cabecalho = Cabecalho().Altera({
            Literal(10, 2, QStringLiteral("02")),
            DaColuna(27, 10, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(37, 7),
            Recorte(44, 3, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Literal(77, 3, QStringLiteral("320")),
            Fixo(80, 15, Regra::S, QStringLiteral("BICBANCO")),
            DaColuna(109, 7, Regra::K, QStringLiteral("NUMERO_REMESSA")),
            Brancos(116, 279),
        });
        // Company, its code at the bank and the title's numbers: the same in both records.
        const std::vector<Campo> empresa = {
            DaColuna(4, 15, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
            DaColuna(19, 10, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(29, 9),
        };
        // One definition used in both records, so the number stands at 63 to 70 in each.
        const Campo nossoNumero = Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas);
        // The company block covers 4 to 37. The registration is 15 wide, one more than in the
        // common detail, so the code after it begins at 19. The payer's fields begin at 221 with
        // widths of their own, so everything up to 394 is listed again; a width changed there has
        // to be made up by its neighbours.
        std::vector<Campo> mudancas = empresa;
        mudancas.insert(mudancas.end(), {
            nossoNumero,
            Brancos(71, 37),
            DaColuna(108, 1, Regra::S, QStringLiteral("TIPO_COBRANCA")),
            Recorte(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO"), Maiusculas),
            Literal(140, 3, QStringLiteral("320")),
            seDaLinha(143, 5, QStringLiteral("CARTEIRA_IMPRESSAO"),
                      [](Linha& l) { return l.Numero(kImprimeBoleto) == 1 && l.Texto(kCarteira) == u"09"; },
                      QStringLiteral("00900"), QStringLiteral("00000")),
            Calculado(148, 2, Regra::A, QStringLiteral("ESPECIE_BOLETO"),
                      [](Linha& l) { return l.Nulo(kEspecie) ? QStringLiteral("01") : l.Texto(kEspecie); }),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
            DaColuna(159, 2, Regra::N, QStringLiteral("INSTRUCAO_2")),
            Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MULTA"), jurosDaMulta),
            DaColuna(221, 15, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
            Recorte(236, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
            Recorte(276, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
            Recorte(316, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
            DaColuna(328, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
            Recorte(336, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
            Recorte(351, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
            seDaLinha(353, 1, QStringLiteral("PORCENTAGEM_MULTA"), temMulta, QStringLiteral("2"), QStringLiteral("3")),
            Calculado(354, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO"),
                      [](Linha& l) { return temMulta(l) ? l.Texto(kDataVencimento) : QString(); }),
            Calculado(360, 13, Regra::K, QStringLiteral("PORCENTAGEM_MULTA_CHAR"),
                      [](Linha& l) { return temMulta(l) ? l.Texto(kPorcentagemMultaChar) : QString(); }),
            Brancos(373, 19),
            DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
            DaColuna(394, 1, Regra::K, QStringLiteral("MOEDA")),
        });
        // The fields run from 1 to 400 without a gap, since no base table stands behind them to
        // fill a forgotten position.
        std::vector<Campo> registro2 = {
            Literal(1, 1, QStringLiteral("2")),
            DaColuna(2, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        };
        // The company block is copied, not moved, in both places, because both records need it.
        registro2.insert(registro2.end(), empresa.begin(), empresa.end());
        registro2.insert(registro2.end(), {
            Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
            nossoNumero,
            Brancos(71, 77),
            Literal(148, 2, QStringLiteral("00")),
            Zeros(150, 15),
            Brancos(165, 230),
            NumeroDoRegistro(395, 6, Regra::K),
        });
        // The order of the two entries matters: the detail comes first and its type 2 record
        // follows.
        return layout("o Banco BIC", cabecalho, {{Detalhe().Altera(mudancas), {}}, {Tabela(400, registro2), {}}});
    }();
    GeraRemessa(*form, l);
}
