/*
 * Writes the CNAB 400 remittances of ZFAC, TrendBank and Kobold from one pair of tables. ZFAC uses
 * the shared Cabecalho and Detalhe as they stand, while the other two replace fields in them
 * through Altera, so an edit to a shared table reaches all three except where a field is replaced.
 * Each layout is built on the first call to its writer and reused. Most fields are copied from
 * columns of the row; Kobold's bank number also needs a database look-up through the host's
 * connection while the details are being formed.
 */
#include "layouts/remessa/factoring.h"

#include "core/db/query.h"
#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

using namespace kt::layouts;

namespace kt::layouts::factoring {

namespace {

const Coluna kNossoNumero("NOSSO_NUMERO");

} // namespace

// Gives the 12-position bank number used by TrendBank's detail. Control characters are trimmed
// before the comparisons, so a "." or "0" surrounded by them still counts as no number.
QString NumeroDoBanco12(Linha& l)
{
    const QString n = TrimControles(MaiusculasAscii(l.Texto(kNossoNumero)));
    // Empty, "." and "0" all mean that the title has no bank number yet and give "000000000000".
    // The match is on the whole text, so "00" goes on to the formatting below.
    if (n.isEmpty() || n == u"." || n == u"0")
        return QString(12, u'0');
    return Formata(Regra::A, SemCorte(n, 12), 12);
}

// Asks the database for the digit of an already assembled key. Each call runs its own query and
// nothing is cached, so the cost grows with the number of calls.
QString DigitoKobold(kt::Connection& conexao, const QString& numero)
{
    kt::Query q(&conexao, QStringLiteral("Q_DigitoKobold"));
    q.SetSQL(QStringLiteral("SELECT pkg_remessa.numero_titulo_kobold(:P_NUMERO) AS digito"));
    // Bound as a string so that leading zeros in the key survive.
    q.ParamByName(QStringLiteral("P_NUMERO")).SetAsString(numero);
    q.Open();
    // No row gives an empty string, which the caller appends without effect: the number then goes
    // out without a digit.
    if (q.IsEmpty())
        return QString();
    q.First();
    return q.FieldByName(QStringLiteral("digito")).AsString();
}

} // namespace kt::layouts::factoring

namespace {

const Coluna kFone("FONE_CLIENTE");
const Coluna kSequencial("SEQUENCIAL_LINHA");
// Declared again because the constant of the same name above sits in an unnamed namespace inside
// factoring, which unqualified names here don't reach.
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kAgencia("PREFIXO_AGENCIA");
const Coluna kConta("CONTA_CORRENTE");
const Coluna kCarteira("CODIGO_CARTEIRA");

Campo texto(int inicio, int largura, const QString& coluna) { return Recorte(inicio, largura, Regra::S, coluna, kNome); }
Campo zeros(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::K, coluna); }

const Tabela& Cabecalho()
{
    // The fields named here run without a gap from 12 to 400; what comes before them is supplied
    // by AberturaCabecalho.
    static const Tabela t(400, AberturaCabecalho({
        Literal(12, 9, QStringLiteral("COBRANCA ")),
        Brancos(21, 12),
        Recorte(33, 8, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(41, 7),
        texto(48, 30, QStringLiteral("NOME_EMPRESA")),
        Brancos(78, 18),
        zeros(96, 6, QStringLiteral("DATA_REMESSA")),
        Brancos(102, 293),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The fields tile 1 to 400 with no gap or overlap, each starting where the one before ends, so
    // a changed width has to be made up by a neighbour. The phone keeps its last ten characters:
    // "001234567890" gives "1234567890", dropping a prefix and not the end of the number.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Brancos(2, 21),
        Recorte(23, 8, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Recorte(31, 32, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Literal(63, 10, QStringLiteral("0000000000")),
        Brancos(73, 36),
        zeros(109, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        zeros(121, 6, QStringLiteral("DATA_VENCIMENTO")),
        zeros(127, 13, QStringLiteral("VALOR")),
        Brancos(140, 9),
        Literal(149, 2, QStringLiteral("DF")),
        zeros(151, 6, QStringLiteral("DATA_EMISSAO")),
        zeros(157, 13, QStringLiteral("VALOR_DESCONTO")),
        zeros(170, 6, QStringLiteral("DATA_DESCONTO")),
        Calculado(176, 10, Regra::S, QStringLiteral("FONE_CLIENTE"), [](Linha& l) { return l.Texto(kFone).right(10); }),
        Brancos(186, 64),
        zeros(250, 13, QStringLiteral("VALOR_ABATIMENTO")),
        Brancos(263, 2),
        zeros(265, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        texto(279, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        texto(319, 37, QStringLiteral("ENDERECO_CLIENTE")),
        texto(356, 15, QStringLiteral("BAIRRO_CLIENTE")),
        zeros(371, 8, QStringLiteral("CEP_CLIENTE")),
        texto(379, 15, QStringLiteral("CIDADE_CLIENTE")),
        texto(394, 2, QStringLiteral("UF_CLIENTE")),
        // The six-digit line number in five positions: past 99999 it is refused, not wrapped.
        Calculado(396, 5, Regra::K, QStringLiteral("SEQUENCIAL_LINHA"),
                  [](Linha& l) { return NumeroNoCampo(l, l.Texto(kSequencial), 5); }),
    });
    return t;
}

// TrendBank forms every field with FormataCampo.
Campo n(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::N, coluna); }
Campo maiusculoSemAcento(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::UAR, coluna); }

const Tabela& CabecalhoTrendBank()
{
    // The shared header's literal carries its own ninth character, a blank; here the eight letters
    // are given and Regra::A fills the field.
    static const Tabela t = Cabecalho().Altera({
        Fixo(12, 9, Regra::A, QStringLiteral("COBRANCA")),
        n(33, 8, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        DaColuna(48, 30, Regra::URA, QStringLiteral("NOME_EMPRESA")),
        n(96, 6, QStringLiteral("DATA_REMESSA")),
    });
    return t;
}

const Tabela& DetalheTrendBank()
{
    // The replaced fields must cover the same positions as those they displace. The shared detail
    // has 10 zeros and 36 blanks from 63 to 108; here the same 46 positions are split into 8
    // zeros, 12 for the bank number and 26 blanks.
    static const Tabela t = Detalhe().Altera({
        Zeros(2, 21),
        n(23, 8, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        DaColuna(31, 32, Regra::UA, QStringLiteral("SEU_NUMERO")),
        Literal(63, 8, QStringLiteral("00000000")),
        Calculado(71, 12, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), factoring::NumeroDoBanco12),
        Brancos(83, 26),
        n(109, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::UA, QStringLiteral("NUMERO_TITULO")),
        n(121, 6, QStringLiteral("DATA_VENCIMENTO")),
        n(127, 13, QStringLiteral("VALOR")),
        n(151, 6, QStringLiteral("DATA_EMISSAO")),
        n(157, 13, QStringLiteral("VALOR_DESCONTO")),
        n(170, 6, QStringLiteral("DATA_DESCONTO")),
        DaColuna(176, 10, Regra::A, QStringLiteral("FONE_CLIENTE")),
        n(250, 13, QStringLiteral("VALOR_ABATIMENTO")),
        n(265, 14, QStringLiteral("CPF_CNPJ_CLIENTE")),
        maiusculoSemAcento(279, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        maiusculoSemAcento(319, 37, QStringLiteral("ENDERECO_CLIENTE")),
        maiusculoSemAcento(356, 15, QStringLiteral("BAIRRO_CLIENTE")),
        n(371, 8, QStringLiteral("CEP_CLIENTE")),
        maiusculoSemAcento(379, 15, QStringLiteral("CIDADE_CLIENTE")),
        maiusculoSemAcento(394, 2, QStringLiteral("UF_CLIENTE")),
        // Its own counter: 1 before the first row, advanced before each detail.
        NumeroDoRegistro(396, 5),
    });
    return t;
}

// Kobold's bank number: the number and its check digit from the host, at most 10; "."
// and "0" go without a look-up.
QString numeroKobold(Linha& l)
{
    const QString nosso = l.Texto(kNossoNumero);
    if (nosso == u"." || nosso == u"0")
        return nosso.left(10);
    // The look-up key joins agency, account, portfolio and number without separators, so the
    // account is brought to five positions first to keep the parts aligned. With agency "1234",
    // account "56789", portfolio "09" and number "12345678" the key is "1234567890912345678"; a
    // returned digit "5" makes the field "123456785".
    const QString chave = l.Texto(kAgencia) + l.Form().RetZero(l.Texto(kConta), 5) + l.Texto(kCarteira) + nosso;
    return SemCorte(nosso + factoring::DigitoKobold(l.Form().ConexaoDoHost(), chave), 10);
}

const Tabela& DetalheKobold()
{
    static const Coluna kEspecie("ESPECIE_BOLETO");
    // Kobold gets the open balance, not the face value, and the discount and rebate amounts are
    // zeroed. Positions 149 and 150 become the first letter of ESPECIE_BOLETO followed by "F", so
    // a value starting with "D" yields the shared "DF" and one starting with "N" yields "NF". The
    // invoice number takes the phone's place at 176. The bank number block again fills 63 to 108,
    // as 10, 4 and 32.
    static const Tabela t = Detalhe().Altera({
        DaColuna(31, 32, Regra::S, QStringLiteral("SEU_NUMERO")),
        Calculado(63, 10, Regra::K, QStringLiteral("NOSSO_NUMERO"), numeroKobold),
        Literal(73, 4, QStringLiteral("0000")),
        Brancos(77, 32),
        DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        DaColuna(127, 13, Regra::N, QStringLiteral("VALOR_ABERTO")),
        Calculado(149, 1, Regra::K, QStringLiteral("ESPECIE_BOLETO"), [](Linha& l) { return l.Texto(kEspecie).left(1); }),
        Literal(150, 1, QStringLiteral("F")),
        Zeros(157, 13),
        zeros(176, 10, QStringLiteral("NOTA_FISCAL")),
        Zeros(250, 13),
    });
    return t;
}

} // namespace

void GeraRemessaCobrancaZFAC(TContextoRemessa*& form)
{
    static const LayoutRemessa l = LayoutCnab400(QStringLiteral("a Factoring ZFAC"), {FormatoRemessa::Cnab400}, Cabecalho(), {{Detalhe(), {}}},
                                                 TrailerTotalLinhas(Regra::K));
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaTrendBank(TContextoRemessa*& form)
{
    // Built from the inside out: the plain layout first, then TrendBank's refusals through
    // ComMotivos, then the Bradesco digit handling. The trailer uses Regra::N, like the numeric
    // fields of this bank's records, where the other two writers use Regra::K.
    static const LayoutRemessa l =
        ComDigitoBradesco(ComMotivos(LayoutCnab400(QStringLiteral("o Banco TrendBank"), {FormatoRemessa::Cnab400}, CabecalhoTrendBank(),
                                                   {{DetalheTrendBank(), {}}}, TrailerTotalLinhas(Regra::N)),
                                     RecusasTrendBank()));
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaKobold(TContextoRemessa*& form)
{
    // The company name is the one header field changed: it drops the kNome treatment that the
    // shared header applies. Altera is called on a const table, and its result goes into this
    // layout alone.
    static const LayoutRemessa l = LayoutCnab400(
        QStringLiteral("a Factoring Kobold"), {FormatoRemessa::Cnab400},
        Cabecalho().Altera({Recorte(48, 30, Regra::S, QStringLiteral("NOME_EMPRESA"))}), {{DetalheKobold(), {}}},
        TrailerTotalLinhas(Regra::K));
    GeraRemessa(*form, l);
}
