// Banco Rendimento: the family's records under the Bradesco-style rules (N, A, UA, UAR),
// version 1 naming Bradesco as the collecting bank, version 2 with the fine, the
// company's address in record 5 and the invoice in record 4.
#include "layouts/remessa/sofisa.h"

#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

using namespace kt::layouts;

namespace {

const Coluna kEspecie("ESPECIE_BOLETO");
const Coluna kMoeda("MOEDA");
const Coluna kTotalLinhas("TOTAL_LINHAS");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNossoNumeroBradesco("NOSSO_NUMERO_BRADESCO");
const Coluna kCodigoBanco("CODIGO_BANCO");
// The percentage comes in two columns: this one is read as a number to decide whether there is a
// fine, PORCENTAGEM_MULTA_CHAR supplies the text that is written.
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");
const Coluna kNotaSaida("NOTA_SAIDA");

const QString kRendimento = QStringLiteral("o Banco Rendimento");

// Decides both position 90 and 104-105 of version 2, so the two marks cannot disagree. A
// percentage of zero counts as no fine.
bool temMulta(Linha& l) { return l.Numero(kPorcentagemMulta) > 0; }

const Tabela& Cabecalho()
{
    // Altera gives a new table and leaves Sofisa's as it was; what is not listed here, such as
    // 1-26 and everything from 101 on, stays as Sofisa has it. The bank's text has 17 characters
    // for 18 positions, so it goes through Fixo and its rule rather than as a Literal of exact
    // width.
    static const Tabela t = sofisa::Cabecalho().Altera({
        DaColuna(27, 20, Regra::A, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        DaColuna(47, 30, Regra::URA, QStringLiteral("NOME_EMPRESA")),
        Fixo(77, 18, Regra::A, QStringLiteral("633BCO RENDIMENTO")),
        DaColuna(95, 6, Regra::N, QStringLiteral("DATA_REMESSA")),
    });
    return t;
}

const Tabela& Detalhe()
{
    // Positions missing from this list, such as 143-147, 150 and 193-205, are still Sofisa's, so a
    // change there reaches this detail too. The record number at 395-400 is the row's own
    // SEQUENCIAL_LINHA, which works while a row gives a single record. Position 394 is "1" when
    // MOEDA is 9 and "2" for other values.
    static const Tabela t = sofisa::Detalhe().Altera({
        DaColuna(2, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::N, QStringLiteral("INSCRICAO_EMPRESA")),
        DaColuna(18, 20, Regra::A, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        DaColuna(38, 25, Regra::UA, QStringLiteral("SEU_NUMERO")),
        Brancos(63, 8),
        Calculado(71, 13, Regra::N, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) { return MaiusculasAscii(l.Texto(kNossoNumero)); }),
        Brancos(84, 24),
        Literal(108, 1, QStringLiteral("4")),
        DaColuna(109, 2, Regra::N, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::UA, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::N, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::N, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("237")),
        Calculado(148, 2, Regra::Texto, QStringLiteral("ESPECIE_BOLETO"), sofisa::EspecieDmNp),
        DaColuna(151, 6, Regra::N, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::N, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::N, QStringLiteral("INSTRUCAO_2")),
        DaColuna(161, 13, Regra::N, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO")),
        DaColuna(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::N, QStringLiteral("CPF_CNPJ_CLIENTE")),
        DaColuna(235, 30, Regra::UAR, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        DaColuna(275, 40, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE")),
        DaColuna(315, 12, Regra::UAR, QStringLiteral("BAIRRO_CLIENTE")),
        DaColuna(327, 8, Regra::N, QStringLiteral("CEP_CLIENTE")),
        // The city and state go as the rows hold them.
        DaColuna(335, 15, Regra::A, QStringLiteral("CIDADE_CLIENTE")),
        DaColuna(350, 2, Regra::A, QStringLiteral("UF_CLIENTE")),
        Calculado(352, 30, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
        DaColuna(392, 2, Regra::N, QStringLiteral("DIAS_PROTESTO")),
        Calculado(394, 1, Regra::Texto, QStringLiteral("MOEDA"),
                  [](Linha& l) { return QString(l.Numero(kMoeda) == 9 ? u'1' : u'2'); }),
        DaColuna(395, 6, Regra::N, QStringLiteral("SEQUENCIAL_LINHA")),
    });
    return t;
}

const Tabela& DetalheV2()
{
    // The new fields from 63 to 107 replace version 1's blanks, number and blanks over exactly the
    // same span: 11 + 13 + 3 + 1 + 13 + 2 + 2 = 45 positions. The bank's number thereby moves from
    // 71-83 to 74-86. A row can now give several records, so 395-400 takes the number of the
    // record instead of the row's SEQUENCIAL_LINHA.
    static const Tabela t = Detalhe().Altera({
        DaColuna(2, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_SACADOR2")),
        DaColuna(4, 14, Regra::N, QStringLiteral("INSCRICAO_EMPRESA_SACADOR")),
        Zeros(63, 11),
        Calculado(74, 13, Regra::N, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
            // The bank code is compared as text. With "237" the number comes from
            // NOSSO_NUMERO_BRADESCO, with another code from NOSSO_NUMERO; 140-142 carries the same
            // CODIGO_BANCO, so number and bank stay paired.
            return MaiusculasAscii(l.Texto(l.Texto(kCodigoBanco) == u"237" ? kNossoNumeroBradesco : kNossoNumero));
        }),
        Brancos(87, 3),
        Calculado(90, 1, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) { return QString(temMulta(l) ? u'2' : u'0'); }),
        // The percentage with two decimals and "00": four decimals.
        Calculado(91, 13, Regra::N, QStringLiteral("PORCENTAGEM_MULTA_CHAR"),
                  [](Linha& l) { return MaiusculasAscii(l.Texto(kPorcentagemMultaChar) + QStringLiteral("00")); }),
        Calculado(104, 2, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) { return temMulta(l) ? QStringLiteral("01") : QStringLiteral("00"); }),
        Brancos(106, 2),
        DaColuna(108, 1, Regra::N, QStringLiteral("CARTEIRA_IMPRESSAO")),
        DaColuna(140, 3, Regra::N, QStringLiteral("CODIGO_BANCO")),
        NumeroDoRegistro(395, 6, Regra::N),
    });
    return t;
}

} // namespace

namespace kt::layouts::sofisa {

QString EspecieDmNp(Linha& l)
{
    // The match is exact: "DM" gives "01", "NP" gives "02", and the rest, an empty text or "dm"
    // included, gives "99". The result has two characters in each case, as the detail's 148-149
    // needs under Regra::Texto.
    const QString e = l.Texto(kEspecie);
    return e == u"DM" ? QStringLiteral("01") : e == u"NP" ? QStringLiteral("02") : QStringLiteral("99");
}

// Record 5 of Rendimento carries the company, with its own registration and address:
// the detail already names the guarantor in 2-17.
const Tabela& Registro5Empresa()
{
    // The seven fields run without a gap from 122 to 214 (2 + 14 + 40 + 12 + 8 + 15 + 2 = 93
    // positions); the rest of the record is Sofisa's record 5. The postal code goes through
    // SemAcentos where the other address fields use kNome.
    static const Tabela t = sofisa::Registro5().Altera({
        Recorte(122, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        Recorte(124, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(138, 40, Regra::S, QStringLiteral("LOGRADOURO_SACADOR"), kNome),
        Recorte(178, 12, Regra::S, QStringLiteral("BAIRRO_SACADOR"), kNome),
        Recorte(190, 8, Regra::K, QStringLiteral("CEP_SACADOR"), SemAcentos),
        Recorte(198, 15, Regra::S, QStringLiteral("CIDADE_SACADOR"), kNome),
        Recorte(213, 2, Regra::S, QStringLiteral("ESTADO_SACADOR"), kNome),
    });
    return t;
}

} // namespace kt::layouts::sofisa

// Version 1: the layout is built once and wrapped twice, first with RecusasRendimento's reasons,
// then with the Bradesco digit. Adding a second record per row here would break the trailer's
// count and the detail's numbering, as both come from the rows.
void GeraRemessaCobrancaRendimento(TContextoRemessa*& form)
{
    // One record per row: the trailer's number is the rows' count of lines.
    static const LayoutRemessa layout = ComDigitoBradesco(ComMotivos(
        LayoutCnab400(kRendimento, {FormatoRemessa::Cnab400}, Cabecalho(), {{Detalhe(), {}}}, TrailerTotalLinhas(Regra::N)),
        RecusasRendimento()));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaRendimentoV2(TContextoRemessa*& form)
{
    // A row gives one to three records in this order: the detail, record 5 when ImprimeAvalista
    // holds, record 4 when NOTA_SAIDA is not null. The rows' count of lines would no longer match
    // the file, so TrailerTotalLinhas is not passed and LayoutCnab400 supplies its own trailer.
    // The wrappers are those of version 1.
    static const LayoutRemessa layout =
        ComDigitoBradesco(ComMotivos(LayoutCnab400(kRendimento, {FormatoRemessa::Cnab400}, Cabecalho(),
                                                   {
                                                       {DetalheV2(), {}},
                                                       {sofisa::Registro5Empresa(), ImprimeAvalista},
                                                       {sofisa::Registro4(), [](Linha& l) { return !l.Nulo(kNotaSaida); }},
                                                   }),
                                     RecusasRendimento()));
    GeraRemessa(*form, layout);
}
