/*
 * Writes the Bradesco CNAB 400 remittance and those of the banks and factorings that use the same
 * grid with changes. Cabecalho() and Detalhe() hold the base tables; a variant lays its own fields
 * over them with Altera, and Layout() joins tables, accepted formats and refusal reasons into the
 * LayoutRemessa that GeraRemessa writes from. The company identification takes another path:
 * PreparaIdentificacao stores four columns as values, and the fields made by Identificacao read
 * them, so a layout with those fields needs that hook. Each entry routine keeps its layout in a
 * static local, built on the first call and reused, so nothing taken from the form may go into it.
 */
#include "layouts/remessa/bradesco.h"

#include "layouts/conferencia_titulo.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"

#include <algorithm>
#include <cmath>

namespace kt::layouts::bradesco {

namespace {

// A title without a fine has an empty fine percentage: it writes no fine. A percentage of
// 100 or more does not fit the four positions: refused, not cut to another one.
QString multa(Linha& l)
{
    // A view of the column's text, so the usual case below is settled without converting or
    // copying it.
    const QStringView t = l.Vista(kPorcentagemMultaChar);
    // The usual percentage, up to four digits: "2" and the digits after zeros, as below.
    if (!t.isEmpty() && t.size() <= 4 && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        // Only zeros means no fine: without this test "0000" would go out as "20000", the fine
        // flag with a percentage of zero.
        if (std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'0'; }))
            return QStringLiteral("00000");
        QString r(5, u'0');
        r[0] = u'2';
        // Right-aligns the digits behind the flag: "200" starts at index 2 and gives "20200",
        // "1000" starts at index 1 and gives "21000". The limit of four characters tested above
        // keeps the copy off the flag at index 0.
        std::copy(t.begin(), t.end(), r.begin() + (5 - t.size()));
        return r;
    }
    // Takes what the quick path left: text with spaces or separators, or longer than four
    // characters. SemCorte comes before the rule so that an oversized percentage is refused while
    // it is still whole.
    if (!Aparado(t).isEmpty() && l.Numero(kPorcentagemMultaChar) > 0) {
        QString r;
        r.reserve(5);
        r += u'2';
        AplicaRegra(r, Regra::N, SemCorte(Aparado(t).toString(), 4), 4);
        return r;
    }
    return QStringLiteral("00000");
}

QString especie(Linha& l)
{
    // The comparison is exact, so "dm" or "DM " also ends in "99", as does an empty column.
    const QStringView e = l.Vista(kEspecie);
    if (e == u"DM")
        return QStringLiteral("01");
    if (e == u"NP")
        return QStringLiteral("02");
    return QStringLiteral("99");
}

QString desconto(Linha& l)
{
    // Works as a pair with abatimento(): both ask AbatimentoNoDesconto, so the abatement goes out
    // once. With a discount of 10 and an abatement of 5, either 180-192 carries 15 and the
    // abatement column is left out of 206-218, or the two fields carry 10 and 5. Changing the
    // condition in one of them alone would send the abatement twice or lose it.
    return AbatimentoNoDesconto(l) ? SomaValores(l, kValorDesconto, kValorAbatimento) : l.Texto(kValorDesconto);
}

QString abatimento(Linha& l) { return AbatimentoNoDesconto(l) ? QString() : l.Texto(kValorAbatimento); }

} // namespace

// Positions 77-94 of the header. Variants with another bank pass this field to Altera with their
// own number and name in one literal.
Campo Banco(const QString& literal) { return Fixo(77, 18, Regra::A, literal); }

// Builds positions 71-82 from the given column, by one of two paths. Under rules A and N the
// field's own rule does the fitting; under any other rule the hook returns the twelve finished
// characters and the field writes them as plain text.
Campo NossoNumero(const QString& coluna, Regra regra)
{
    static const QString zeros = Formata(Regra::Z, QString(), 12);
    // What counts as a title without a number: nothing, a lone "." or a single "0". Other runs of
    // zeros, such as "00", are not caught here and go through the rule as a number.
    const auto vazio = [](QStringView n) { return n.isEmpty() || n == u"." || n == u"0"; };
    if (regra == Regra::A || regra == Regra::N) {
        // Both rules trim the value and fit it to the twelve positions themselves: the hook
        // only upper-cases it, and hands the column's own text on when it has nothing to
        // upper-case. The field keeps the kind of the text it writes.
        Campo c = Calculado(71, 12, regra, coluna, [coluna = Coluna(coluna), vazio](Linha& l) {
            // The view is trimmed only for this test, so a column of blanks also gets the zeros;
            // the text handed on below is untrimmed.
            const QStringView v = l.Vista(coluna);
            if (vazio(Aparado(v)))
                return zeros;
            // Looks for a to z only, the letters an ASCII upper-casing would change.
            if (std::none_of(v.begin(), v.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
                return l.Texto(coluna);
            return MaiusculasAscii(v.toString());
        });
        // Set by hand because the rule may be N while the value can hold letters.
        c.natureza = Natureza::Texto;
        return c;
    }
    return Calculado(71, 12, Regra::Texto, coluna, [coluna = Coluna(coluna), regra, vazio](Linha& l) {
        const QString n = TrimControles(MaiusculasAscii(l.Texto(coluna)));
        if (vazio(n))
            return zeros;
        // The length is checked before formatting, so a number of more than twelve characters is
        // refused and not shortened into the number of another title.
        return Formata(regra, SemCorte(n, 12), 12);
    });
}

// Both conditions must hold: POSSUE_APENAS_ABATIMENTO is 0 and TIPO_COBRANCA is 2. The discount,
// the abatement and, in the Vale Cred layout, the title's value depend on this answer, so a change
// here moves amounts in several fields at once.
bool AbatimentoNoDesconto(Linha& l) { return l.Numero(kPossueApenasAbatimento) == 0 && l.Numero(kTipoCobranca) == 2; }

QString SomaValores(Linha& l, const Coluna& a, const Coluna& b) { return TextoDoValor(l.Numero(a) + l.Numero(b)); }

std::vector<Campo> BlocoAvalista()
{
    // Splits the single 60-position field at 335 of the base detail: 15 for the document, 2 blanks
    // and 43 for the name, ending at 394, just before the record number.
    return {
        DaColuna(335, 15, Regra::N, QStringLiteral("CPF_CNPJ_AVALISTA")),
        Brancos(350, 2),
        DaColuna(352, 43, Regra::UAR, QStringLiteral("SACADOR_AVALISTA_PREENCHIDO")),
    };
}

// Covers 275-314, the place of three base fields (address 25, city 13, state 2). A layout that
// uses it therefore has no separate city and state there.
Campo Endereco40() { return DaColuna(275, 40, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE")); }

std::vector<Campo> ValoresPorNumeros()
{
    // Same split as desconto() and abatimento(), but each amount passes through a number and
    // TextoDoValor instead of going out as the column's text. When the abatement is in the
    // discount, its own field gets the text of zero, not an empty one.
    return {
        Calculado(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO"),
                  [](Linha& l) {
                      return AbatimentoNoDesconto(l) ? SomaValores(l, kValorDesconto, kValorAbatimento)
                                                     : TextoDoValor(l.Numero(kValorDesconto));
                  }),
        Calculado(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO"),
                  [](Linha& l) { return TextoDoValor(AbatimentoNoDesconto(l) ? 0 : l.Numero(kValorAbatimento)); }),
    };
}

Tabela Altera(const Tabela& base, std::vector<Campo> mudancas, std::vector<Campo> mais)
{
    // Joins both lists so that the base table is altered once; the fields of the second list are
    // moved out, which is why both come by value.
    mudancas.insert(mudancas.end(), std::make_move_iterator(mais.begin()), std::make_move_iterator(mais.end()));
    return base.Altera(std::move(mudancas));
}

const Tabela& DetalheAvalista()
{
    static const Tabela t = Altera(Detalhe(), {Endereco40()}, BlocoAvalista());
    return t;
}

void PreparaIdentificacao(Linha& l)
{
    // The names stored here must match those read by the DoValor fields in Identificacao. A column
    // missing from this list would leave its field without its value.
    for (const char* coluna : {"CARTEIRA_IMPRESSAO", "PREFIXO_AGENCIA", "CONTA_CORRENTE", "DIGITO_CONTA_CORRENTE"})
        l.DefineValor(QString::fromLatin1(coluna), l.Texto(coluna));
}

std::vector<Campo> Identificacao(int inicio, int larguraCarteira)
{
    // Each part under its column's name: one that its positions cannot hold stops the file.
    const int agencia = inicio + larguraCarteira;
    // The parts follow one another and take larguraCarteira + 13 positions. Identificacao(21, 4)
    // gives the portfolio 21-24, the branch 25-29, the account 30-36 and its digit 37, the same 17
    // positions as the zeros it replaces in the detail.
    return {
        DoValor(inicio, larguraCarteira, Regra::N, QStringLiteral("CARTEIRA_IMPRESSAO")),
        DoValor(agencia, 5, Regra::N, QStringLiteral("PREFIXO_AGENCIA")),
        DoValor(agencia + 5, 7, Regra::N, QStringLiteral("CONTA_CORRENTE")),
        DoValor(agencia + 12, 1, Regra::N, QStringLiteral("DIGITO_CONTA_CORRENTE")),
    };
}

const Tabela& Cabecalho()
{
    // The fields listed run without a gap from 12 to 400. The record number is a literal because
    // the header is the first record of the file.
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::A, QStringLiteral("COBRANCA")),
        DaColuna(27, 20, Regra::N, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        DaColuna(47, 30, Regra::URA, QStringLiteral("NOME_EMPRESA")),
        Banco(QStringLiteral("237BRADESCO")),
        DaColuna(95, 6, Regra::N, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 8),
        Literal(109, 2, QStringLiteral("MX")),
        DaColuna(111, 7, Regra::N, QStringLiteral("NUMERO_REMESSA")),
        Brancos(118, 277),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The fields cover 1 to 400 without gaps or overlaps, and the variants rely on these
    // boundaries when they replace a group of fields by another of the same total width. The
    // closing Altera puts the identification over the zeros at 21-37; a variant that must not send
    // it puts Zeros(21, 17) back.
    static const Tabela t = Tabela(400, {
        Literal(1, 1, QStringLiteral("1")),
        Zeros(2, 5),
        Literal(7, 1, QStringLiteral("0")),
        Zeros(8, 5),
        Zeros(13, 7),
        Literal(20, 1, QStringLiteral("0")),
        Zeros(21, 17),   // the company identification
        DaColuna(38, 25, Regra::UA, QStringLiteral("SEU_NUMERO")),
        Zeros(63, 3),
        Calculado(66, 5, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA_CHAR"), multa),
        NossoNumero(QStringLiteral("NOSSO_NUMERO")),
        Zeros(83, 10),
        Calculado(93, 1, Regra::Texto, QStringLiteral("IMPRIME_BOLETO"),
                  [](Linha& l) { return l.Inteiro(kImprimeBoleto) == 1 ? QStringLiteral("2") : QStringLiteral("1"); }),
        Literal(94, 1, QStringLiteral("N")),
        Brancos(95, 10),
        Brancos(105, 1),
        Literal(106, 1, QStringLiteral("2")),
        Brancos(107, 2),
        DaColuna(109, 2, Regra::N, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::UA, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::N, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::N, QStringLiteral("VALOR")),
        Zeros(140, 3),
        Zeros(143, 5),
        Calculado(148, 2, Regra::Texto, QStringLiteral("ESPECIE_BOLETO"), especie),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                  [](Linha& l) { return l.Vista(kAceite) == u"S" ? QStringLiteral("A") : QStringLiteral("N"); }),
        DaColuna(151, 6, Regra::N, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::N, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::N, QStringLiteral("INSTRUCAO_2")),
        DaColuna(161, 13, Regra::N, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO")),
        Calculado(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO"), desconto),
        Zeros(193, 13),
        Calculado(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO"), abatimento),
        DaColuna(219, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::N, QStringLiteral("CPF_CNPJ_CLIENTE")),
        DaColuna(235, 40, Regra::UAR, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        DaColuna(275, 25, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE_FORMATADO")),
        DaColuna(300, 13, Regra::UAR, QStringLiteral("CIDADE_CLIENTE")),
        DaColuna(313, 2, Regra::UAR, QStringLiteral("UF_CLIENTE")),
        Brancos(315, 12),
        DaColuna(327, 8, Regra::N, QStringLiteral("CEP_CLIENTE")),
        Calculado(335, 60, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"),
                  [](Linha& l) { return l.Inteiro(kImprimeSacador) == 1 ? l.Texto(kSacador) : QString(); }),
        NumeroDoRegistro(395, 6),
    }).Altera(Identificacao(21, 4));
    return t;
}

LayoutRemessa Layout(const QString& paraCnab240, const QString& paraOutros, std::vector<FormatoRemessa> itens,
                     Tabela cabecalho, std::vector<RegistroRemessa> porLinha)
{
    LayoutRemessa l = LayoutCnab400({paraCnab240, paraOutros}, std::move(itens), std::move(cabecalho), std::move(porLinha));
    // Fills the values behind the identification fields. A layout that drops those fields can
    // clear the hook after this call, as the Sifra - Opiniao one does.
    l.prepara = PreparaIdentificacao;
    // Bradesco's check digit of the nosso número is "P" where it would be 10.
    l.letrasDoDigito = QStringLiteral("P");
    // Only a pointer is kept, so the object behind it has to live as long as the static layouts of
    // the entry routines.
    l.motivos = &RecusasBradesco();
    return l;
}

} // namespace kt::layouts::bradesco

using namespace kt::layouts;

void GeraRemessaCobrancaBradesco(TContextoRemessa*& form)
{
    // DetalheCnab444 supplies the detail records for both accepted formats, while So400 below
    // suits the routines that accept CNAB 400 alone.
    static const LayoutRemessa layout = bradesco::Layout(QStringLiteral("o Banco Bradesco"), QStringLiteral("o Banco Bradesco"),
                                                         {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, bradesco::Cabecalho(), DetalheCnab444(bradesco::Detalhe()));
    GeraRemessa(*form, layout);
}

// ---------------------------------------------------------------- Bradesco-layout variants

using namespace kt::layouts::bradesco;

namespace {

// Only item 1: the detail is always 400 characters.
std::vector<RegistroRemessa> So400(Tabela detalhe) { return {{std::move(detalhe), {}}}; }

// Initialized with the program, before the entry routines that copy it into their static layouts
// are first called.
const QString kBancoBradesco = QStringLiteral("o Banco Bradesco");

} // namespace

void GeraRemessaCobrancaAthena(TContextoRemessa*& form)
{
    // Starts from the guarantor detail, then puts zeros back over the identification at 21-37 and
    // takes the nosso número from NOSSO_NUMERO_BRADESCO instead of NOSSO_NUMERO.
    static const LayoutRemessa layout = bradesco::Layout(
        QStringLiteral("o Banco Athena"), QStringLiteral("o Banco Athena"), {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444},
        bradesco::Cabecalho().Altera({bradesco::Banco(QStringLiteral("000ATHENABANCO"))}),
        DetalheCnab444(bradesco::DetalheAvalista().Altera(
            {Zeros(21, 17), bradesco::NossoNumero(QStringLiteral("NOSSO_NUMERO_BRADESCO"))})));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSulInvest(TContextoRemessa*& form)
{
    // Positions 335-394 carry FONE_CLIENTE here, not the guarantor's name, though IMPRIME_SACADOR
    // still decides whether they are filled.
    static const LayoutRemessa layout = bradesco::Layout(
        kBancoBradesco, kBancoBradesco, {FormatoRemessa::Cnab400}, bradesco::Cabecalho(),
        So400(Altera(bradesco::Detalhe(),
                     {Endereco40(),
                      Calculado(335, 60, Regra::UAR, QStringLiteral("FONE_CLIENTE"),
                                [](Linha& l) { return l.Inteiro(kImprimeSacador) == 1 ? l.Texto(kFone) : QString(); })},
                     bradesco::ValoresPorNumeros())));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaValeCred(TContextoRemessa*& form)
{
    // With the abatement in the discount the title goes net of both, and neither is sent.
    static const auto liquido = [](Linha& l) { return bradesco::AbatimentoNoDesconto(l); };
    // The value, the discount and its date are replaced, all under the same condition. The
    // abatement at 206 needs no change: the base detail already leaves it empty when
    // AbatimentoNoDesconto holds.
    static const LayoutRemessa layout = bradesco::Layout(
        QStringLiteral("a factoring Vale Cred"), QStringLiteral("a Factoring Vale Cred"), {FormatoRemessa::Cnab400}, bradesco::Cabecalho(),
        So400(bradesco::Detalhe().Altera({
            Literal(63, 3, QStringLiteral("237")),
            Calculado(127, 13, Regra::N, QStringLiteral("VALOR"),
                      [](Linha& l) {
                          if (!liquido(l))
                              return l.Texto(kValor);
                          // A title of 1000 with a discount of 50 and an abatement of 30 goes out
                          // as 920. Sending either amount again in its own field would take it off
                          // twice.
                          const double valor = l.Numero(kValor) - l.Numero(kValorDesconto) - l.Numero(kValorAbatimento);
                          // Without its sign a negative net value would register the title for
                          // the digits of the difference, and a net of zero is no title.
                          if (valor <= 0)
                              l.RecusaCampo(QStringLiteral("ficaria %1: o desconto e o abatimento não são menores que o valor do título")
                                                .arg(valor < 0 ? QStringLiteral("negativo") : QStringLiteral("zerado")),
                                            l.MotivoDoBanco(Conferencia::Desconto));
                          // Keeps only the digits, so the sign would vanish here; the test for
                          // zero or less has to come first.
                          return SomenteNumeros(TextoDoValor(valor));
                      }),
            Literal(150, 1, QStringLiteral("N")),
            Calculado(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO"),
                      [](Linha& l) { return liquido(l) ? QString() : l.Texto("DATA_DESCONTO"); }),
            Calculado(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO"),
                      [](Linha& l) { return liquido(l) ? QString() : l.Texto(kValorDesconto); }),
            Endereco40(),
        })));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBradescoFactoring(TContextoRemessa*& form)
{
    // Differs from the plain Bradesco layout in the 40-position address, the amounts written from
    // numbers and the single accepted format.
    static const LayoutRemessa layout =
        bradesco::Layout(kBancoBradesco, kBancoBradesco, {FormatoRemessa::Cnab400}, bradesco::Cabecalho(),
                         So400(Altera(bradesco::Detalhe(), {Endereco40()}, bradesco::ValoresPorNumeros())));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBradescoSacador(TContextoRemessa*& form)
{
    // Uses the guarantor detail: document and name in separate fields from 335, and the address in
    // 40 positions.
    static const LayoutRemessa layout =
        bradesco::Layout(kBancoBradesco, kBancoBradesco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, bradesco::Cabecalho(),
                         DetalheCnab444(bradesco::DetalheAvalista()));
    GeraRemessa(*form, layout);
}

// ---------------------------------------------------------------- Sifra, Ouribank

namespace {


// The first n characters of a column, before its rule (nothing trimmed first).
Gancho Inicio(const Coluna& coluna, int n)
{
    // Cuts the raw text, so leading blanks count towards n and the field's rule never sees the
    // rest. The column and n are captured by value because the hook lives on in static tables
    // after this function returns.
    return [coluna, n](Linha& l) { return l.Texto(coluna).left(n); };
}

// Positions 71-82 from NOSSO_NUMERO_BRADESCO and the invoice number in 95-104.
std::vector<Campo> NotaENossoNumero()
{
    // The invoice number takes the ten blanks the base detail has at 95-104.
    return {
        bradesco::NossoNumero(QStringLiteral("NOSSO_NUMERO_BRADESCO")),
        Calculado(95, 10, Regra::S, QStringLiteral("NOTA_SAIDA"), Inicio(kNotaSaida, 10)),
    };
}

// After the detail of a title with an invoice, unless the detail already carries its key.
bool TemNotaSemChave(Linha& l) { return !l.Nulo(kNotaSaida) && !LayoutCnab444(l); }

std::vector<RegistroRemessa> ComRegistroDaNota(const Tabela& detalhe, Tabela nota)
{
    // The detail records come first and the invoice record is added last, so it follows the detail
    // of its own title. Its condition is tested for each row: a null NOTA_SAIDA or a CNAB 444 file
    // leaves it out.
    std::vector<RegistroRemessa> r = DetalheCnab444(detalhe);
    r.push_back({std::move(nota), TemNotaSemChave});
    return r;
}

} // namespace

void GeraRemessaCobrancaSifraBradesco(TContextoRemessa*& form)
{
    static const Tabela registro4(400, {
        Literal(1, 1, QStringLiteral("4")),
        DaColuna(2, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE")),
        Literal(46, 2, QStringLiteral("01")),
        Literal(48, 2, QStringLiteral("01")),
        Brancos(50, 345),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    static const LayoutRemessa layout = bradesco::Layout(
        kBancoBradesco, kBancoBradesco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, bradesco::Cabecalho(),
        ComRegistroDaNota(Altera(bradesco::Detalhe(),
                                 {Calculado(275, 40, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE"),
                                            [](Linha& l) {
                                                // At most 26 + 1 + 10 + 1 + 2 = 40 characters,
                                                // exactly the field's width, so a long address
                                                // cannot push out the city or the state. The parts
                                                // are not padded: short ones move left and sit one
                                                // blank apart.
                                                return l.Texto(kEnderecoCliente).left(26) + u' ' +
                                                       l.Texto(kCidadeCliente).left(10) + u' ' + l.Texto(kUfCliente).left(2);
                                            })},
                                 NotaENossoNumero()),
                          registro4));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaOuribank(TContextoRemessa*& form)
{
    // The key takes 82-125 between runs of blanks that fill the record up to the number at 395.
    static const Tabela registro2(400, {
        Literal(1, 1, QStringLiteral("2")),
        Brancos(2, 80),
        DaColuna(82, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE")),
        Brancos(126, 116),
        Brancos(242, 80),
        Brancos(322, 73),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    // Address, city and state take 38 + 12 + 2 = 52 positions from 275 to 326, which covers the
    // base detail's three fields and the twelve blanks after them; the postal code at 327 stays in
    // place.
    static const LayoutRemessa layout = bradesco::Layout(
        QStringLiteral("o Banco Ouribank"), QStringLiteral("o Banco OuriBank"), {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444},
        bradesco::Cabecalho().Altera({bradesco::Banco(QStringLiteral("712Banco Ouribank"))}),
        ComRegistroDaNota(
            Altera(bradesco::Detalhe(),
                   {
                       Calculado(275, 38, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE"), Inicio(kEnderecoCliente, 38)),
                       Calculado(313, 12, Regra::UAR, QStringLiteral("CIDADE_CLIENTE"), Inicio(kCidadeCliente, 12)),
                       Calculado(325, 2, Regra::UAR, QStringLiteral("UF_CLIENTE"), Inicio(kUfCliente, 2)),
                       Calculado(335, 60, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"),
                                 [](Linha& l) {
                                     if (l.Inteiro(kImprimeSacador) != 1)
                                         return QString();
                                     // The document takes 14 positions and a blank follows, which
                                     // leaves 45 of the 60 for the name.
                                     return Formata(Regra::N, l.Texto("INSCRICAO_EMPRESA_SACADOR"), 14) + u' ' +
                                            l.Texto("SACADOR_AVALISTA");
                                 }),
                   },
                   NotaENossoNumero()),
            registro2));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSifraOpiniao(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // The discount here is always the sum of VALOR_DESCONTO and VALOR_ABATIMENTO, without
        // asking AbatimentoNoDesconto, so the abatement field is fixed at zeros to keep it from
        // being sent twice. SEU_NUMERO moves to 352-376 because 38-62 carries the phone. City and
        // state are cut to 15 and 2 characters before upper-casing and the removal of accents.
        LayoutRemessa l = bradesco::Layout(
            QStringLiteral("o Banco Sifra - Opiniao"), kBancoBradesco, {FormatoRemessa::Cnab400}, bradesco::Cabecalho(),
            So400(bradesco::Detalhe().Altera({
                Zeros(21, 17),
                DaColuna(38, 25, Regra::A, QStringLiteral("FONE_CLIENTE")),
                Zeros(66, 5),
                Literal(93, 1, QStringLiteral("0")),
                Brancos(94, 1),
                Calculado(95, 10, Regra::A, QStringLiteral("NOTA_FISCAL"), Inicio(Coluna("NOTA_FISCAL"), 10)),
                Brancos(105, 4),
                Literal(148, 2, QStringLiteral("01")),
                Literal(150, 1, QStringLiteral("N")),
                Calculado(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO"),
                          [](Linha& l) { return bradesco::SomaValores(l, kValorDesconto, kValorAbatimento); }),
                Zeros(206, 13),
                Endereco40(),
                Calculado(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"),
                          [](Linha& l) { return RetiraAcentos(MaiusculasAscii(l.Texto(kCidadeCliente).left(15))); }),
                Calculado(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"),
                          [](Linha& l) { return RetiraAcentos(MaiusculasAscii(l.Texto(kUfCliente).left(2))); }),
                DaColuna(352, 25, Regra::UA, QStringLiteral("SEU_NUMERO")),
                Brancos(377, 18),
            })));
        // Has to come after bradesco::Layout, which sets the hook. This is possible only because
        // Zeros(21, 17) has replaced the fields that read its values.
        l.prepara = {};   // no company identification in this layout
        return l;
    }();
    GeraRemessa(*form, layout);
}

