/*
 * Writes Itaú's collection remittances in several variants, all derived from one CNAB 400 header
 * and one detail. Each variant replaces only the positions where it differs, or adds records after
 * the detail, and keeps its finished layout in a static built on first use. The entry routines at
 * the end choose between a CNAB 400 and a CNAB 444 layout by the form's format and hand it to
 * GeraRemessa. The legacy routine differs: it reads its rows from a query of its own and first
 * checks that they belong to the remittance at hand.
 */
#include "layouts/remessa/itau.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

namespace kt::layouts::itau {

namespace {

const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kImprimeSacador("IMPRIME_SACADOR_AVALISTA");
const Coluna kSacador("SACADOR_AVALISTA");
const Coluna kNumeroTitulo("NUMERO_TITULO");
const Coluna kNomeEmpresa("NOME_EMPRESA");
const Coluna kNomeEmpresaMae("NOME_EMPRESA_MAE");

// The cut comes first and the clean-up works character by character, so the result never exceeds
// the width.
QString textoMaiusculo(const QString& valor, int largura) { return RetiraAcentos(MaiusculasAscii(valor.left(largura))); }

// The holding's name when the account has one.
QString nomeEmpresaMae(Linha& l)
{
    // A holding name made only of blanks counts as missing and falls back on the company's name.
    // Only the test is trimmed: the name itself goes out as the row gives it, cut to 30.
    const QString mae = l.Texto(kNomeEmpresaMae);
    return (TrimControles(mae).isEmpty() ? l.Texto(kNomeEmpresa) : mae).left(30);
}

} // namespace

Campo Primeiros(int inicio, int largura, Regra regra, const QString& coluna)
{
    // The column and its kind of content are worked out once, when the table is built, and kept in
    // the closure, so each row only reads its text and has it cut to the field's width.
    return Calculado(inicio, largura, regra, coluna, [c = Coluna(coluna), largura, k = ConteudoDoNome(coluna)](Linha& l) {
        return PrimeirosDoCampo(l.Texto(c), largura, k);
    });
}

// The width is both the cut and the size of the field, so a long address loses its end. Rule S
// then fills a shorter one with blanks.
Campo TextoCliente(int inicio, int largura, const QString& coluna)
{
    // RetiraAcentos maps each character on its own: cleaning before the fill is the same.
    return Calculado(inicio, largura, Regra::S, coluna,
                     [c = Coluna(coluna), largura](Linha& l) { return textoMaiusculo(l.Texto(c), largura); });
}

Campo ValorInteiro(int inicio, const QString& coluna)
{
    // The mask has no decimal point, so the column must already hold the amount with its decimals
    // implied: 1250 goes out as "0000000001250", and a fraction would not be kept.
    return Calculado(inicio, 13, Regra::K, coluna, [c = Coluna(coluna)](Linha& l) {
        return FormatFloat(QStringLiteral("0000000000000"), l.Numero(c));
    });
}

Campo Sacador(int inicio, int largura)
{
    // Any flag other than 1 gives an empty text, hence a blank field, even when the row has a
    // guarantor's name. Start and width are parameters because other banks' details place this
    // field elsewhere: Itaú uses 353 with 29, Industrial do Brasil 352 with 30.
    return Calculado(inicio, largura, Regra::S, QStringLiteral("SACADOR_AVALISTA"), [largura](Linha& l) {
        return l.Inteiro(kImprimeSacador) == 1 ? textoMaiusculo(l.Texto(kSacador), largura) : QString();
    });
}

Campo Aceite()
{
    // The whole text must be "S"; a lower-case s, a longer word or an empty text gives N.
    return Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                     [](Linha& l) { return QString(l.Texto(kAceite) == u"S" ? u'A' : u'N'); });
}

const Tabela& Cabecalho()
{
    // Base of every header in this file. The variants name the positions they replace, so moving a
    // field here means checking each alteration that starts at or covers it.
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::A, QStringLiteral("COBRANCA")),
        Primeiros(27, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(39, 8),
        Primeiros(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA")),
        Literal(77, 3, QStringLiteral("341")),
        Fixo(80, 15, Regra::A, QStringLiteral("BANCO ITAU SA")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 294),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Cabecalho444()
{
    // The blanks from 118 to 438 also cover the old record number at 395-400, which is written
    // again at 439-444. Positions 12-46 and 77-100 stay as in the 400 header, while the name gives
    // way to the holding's when there is one.
    static const Tabela t = Cabecalho().Altera(444, {
        Calculado(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA_MAE"), nomeEmpresaMae),
        Brancos(101, 8),
        Literal(109, 2, QStringLiteral("MX")),
        DaColuna(111, 7, Regra::N, QStringLiteral("NUMERO_REMESSA")),
        Brancos(118, 321),
        Literal(439, 6, QStringLiteral("000001")),
    });
    return t;
}

const Tabela& Detalhe()
{
    // Base of every detail in this file, so a change reaches the 444, PIX, fine, collateral and
    // legacy forms wherever they do not replace the field. The due date is written twice, at 121
    // and at 386. Of a title number such as "123456789012" only "3456789012" is sent.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Literal(2, 2, QStringLiteral("04")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Primeiros(18, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(30, 8),
        DaColuna(38, 25, Regra::S, QStringLiteral("SEU_NUMERO")),
        Primeiros(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO")),
        Zeros(71, 13),
        DaColuna(84, 3, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
        Brancos(87, 21),
        DaColuna(108, 1, Regra::S, QStringLiteral("TIPO_CARTEIRA")),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        // The title number's last ten characters.
        Calculado(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), [](Linha& l) { return l.Texto(kNumeroTitulo).right(10); }),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("341")),
        Zeros(143, 5),
        Primeiros(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
        Aceite(),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Primeiros(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        Primeiros(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        ValorInteiro(161, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        TextoCliente(235, 30, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        Brancos(265, 10),
        TextoCliente(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        TextoCliente(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        TextoCliente(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        TextoCliente(350, 2, QStringLiteral("UF_CLIENTE")),
        Brancos(352, 1),
        Sacador(353, 29),
        Brancos(382, 4),
        DaColuna(386, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        Brancos(394, 1),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

const Tabela& Detalhe444()
{
    // The 44 characters of the invoice's access key take 395-438, where the record number used to
    // begin, and the number moves to 439-444.
    static const Tabela t = Detalhe().Altera(444, {
        DaColuna(395, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE")),
        NumeroDoRegistro(439, 6),
    });
    return t;
}

const Tabela& Trailer444()
{
    // Only position 1 remains from the 400 trailer; blanks fill 2-438 and the record number closes
    // the line.
    static const Tabela t = Trailer400().Altera(444, {Brancos(2, 437), NumeroDoRegistro(439, 6)});
    return t;
}

void GeraPorItem(TContextoRemessa& form, const LayoutRemessa& cnab400, const LayoutRemessa& cnab444)
{
    // Only Cnab444 selects the second layout. Every other format goes on with the CNAB 400 one,
    // including formats that neither layout lists.
    GeraRemessa(form, form.Formato() == FormatoRemessa::Cnab444 ? cnab444 : cnab400);
}

namespace {

const QString kBanco = QStringLiteral("o Banco Itaú");

const LayoutRemessa& Jan00Cnab400()
{
    static const LayoutRemessa l = ComMotivos(
        LayoutCnab400(kBanco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, Cabecalho(), {{Detalhe(), {}}}, Trailer400()),
        RecusasItau());
    return l;
}

const LayoutRemessa& Jan00Cnab444()
{
    // Also the CNAB 444 form of the PIX and new CNAB 400 routines. In that format they therefore
    // write neither the PIX record nor the fine and guarantor records.
    static const LayoutRemessa l = ComMotivos(
        LayoutCnab400(kBanco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, Cabecalho444(), {{Detalhe444(), {}}}, Trailer444()),
        RecusasItau());
    return l;
}

// ---------------------------------------------------------------- PIX QR code

const Coluna kCodigoInstrucao("CODIGO_INSTRUCAO_COBRANCA");
const Coluna kIdLocation("QR_CODE_ID_LOCATION");

// A registration (01, or 71 already) goes as 71 when the title has a QR code location.
int OcorrenciaPix(Linha& l)
{
    const int codigo = l.Inteiro(kCodigoInstrucao);
    // Other instruction codes pass through untouched, with or without a QR code, so record 3 never
    // follows them.
    if (codigo != 1 && codigo != 71)
        return codigo;
    // The code is decided afresh from the location: 1 with a location becomes 71, and 71 without
    // one goes back to 1.
    return TrimControles(l.Texto(kIdLocation)).isEmpty() ? 1 : 71;
}

// Record 3, after the detail of a title that goes as 71: its PIX key and QR-code location.
RegistroRemessa GravaRegistroPix()
{
    static const Tabela registro3(400, {
        Literal(1, 1, QStringLiteral("3")),
        Primeiros(2, 77, Regra::S, QStringLiteral("QR_CODE_CHAVE_PIX")),
        Primeiros(79, 64, Regra::K, QStringLiteral("QR_CODE_ID_LOCATION")),
        Brancos(143, 252),
        NumeroDoRegistro(395, 6),
    });
    // The condition uses the same function that fills 109-110 of the detail, so code 71 and record
    // 3 appear together or not at all. Testing the row's own code here would break that pairing,
    // since a row with code 1 may go out as 71.
    return {registro3, [](Linha& l) { return OcorrenciaPix(l) == 71; }};
}

const LayoutRemessa& PixCnab400()
{
    // The number is given without padding, and rule K makes "01" of 1.
    static const Tabela detalhe = Detalhe().Altera({
        Calculado(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"),
                  [](Linha& l) { return QString::number(OcorrenciaPix(l)); }),
    });
    static const LayoutRemessa l = ComMotivos(LayoutCnab400(kBanco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, Cabecalho(),
                                                            {{detalhe, {}}, GravaRegistroPix()}, Trailer400()),
                                              RecusasItau());
    return l;
}

// ---------------------------------------------------------------- new CNAB 400

const Coluna kCpfCnpjAvalista("CPF_CNPJ_AVALISTA");
const Coluna kValorMulta("VALOR_MULTA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kValorMultaFormatado("VALOR_MULTA_FORMATADO");
const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");
// Names under which PreparaAvalista leaves its results on the Linha. Record 5 reads both, and its
// condition looks at the address, so the writer and the readers must use the same names.
const QString kInscricaoAvalista = QStringLiteral("inscricao_avalista");
const QString kEnderecoAvalista = QStringLiteral("endereco_avalista");

// The guarantor's inscription and address, looked up once for the whole file; both stay
// empty when the guarantor is not registered.
void PreparaAvalista(Linha& l)
{
    // Without rows there is no guarantor's document to look up.
    if (l.Linhas().Eof())
        return;
    // The query belongs to the form and may still be open from an earlier generation. It is closed
    // before the parameter is set, so that Open fetches the entity for this document.
    kt::Query& q = l.Form().Q_BradescoRegistro7();
    q.Close();
    q.ParamByName(QStringLiteral("CNPJ")).SetAsString(l.Texto(kCpfCnpjAvalista));
    q.Open();
    if (q.Eof())
        return;
    const auto campo = [&q](const char* nome) { return q.FieldByName(QString::fromLatin1(nome)).AsString(); };
    // Only "J" gives type 02; any other value, or an empty one, gives 01. Type and number make 2 +
    // 14 = 16 characters, exactly the width of record 5's field at 122.
    l.DefineValor(kInscricaoAvalista, (campo("tipo_entidade") == u"J" ? QStringLiteral("02") : QStringLiteral("01")) +
                                          Formata(Regra::N, campo("rg_inscricao"), 14));
    // The parts are filled one by one so that each lands in its own columns: 52 + 8 + 15 + 2 = 77,
    // the width of the field at 138. If all four are blank, the joined text is blank too and
    // record 5 is left out.
    l.DefineValor(kEnderecoAvalista, Formata(Regra::A, campo("endereco"), 52) + Formata(Regra::A, campo("cep"), 8) +
                                         Formata(Regra::A, campo("cidade"), 15) + Formata(Regra::A, campo("uf"), 2));
}

// Fine code: 1 an amount, 2 a percentage, 0 none; the amount is tested first.
QChar CodigoMulta(Linha& l)
{
    if (l.Numero(kValorMulta) > 0)
        return u'1';
    if (l.Numero(kPorcentagemMulta) > 0)
        return u'2';
    return u'0';
}

// The fine's amount, or its percentage, both with two implied decimals.
QString ValorMulta(Linha& l)
{
    // Switching on CodigoMulta keeps the value in step with the code in position 2: a title with
    // both an amount and a percentage sends code 1 and the amount. unicode() is needed because
    // QChar is a class and cannot be switched on directly.
    switch (CodigoMulta(l).unicode()) {
    case u'1':
        return l.Texto(kValorMultaFormatado);
    case u'2':
        return l.Texto(kPorcentagemMultaChar);
    default:
        return QStringLiteral("0");
    }
}

const LayoutRemessa& NovoCnab400()
{
    // Written for every title, even without a fine; the code and the value are then both 0.
    static const Tabela registro2(400, {
        Literal(1, 1, QStringLiteral("2")),
        Calculado(2, 1, Regra::Texto, QStringLiteral("VALOR_MULTA"), [](Linha& l) { return QString(CodigoMulta(l)); }),
        DaColuna(3, 8, Regra::K, QStringLiteral("DATA_MULTA_240")),
        Calculado(11, 13, Regra::N, QStringLiteral("VALOR_MULTA_FORMATADO"), ValorMulta),
        Brancos(24, 371),
        NumeroDoRegistro(395, 6),
    });
    // Both values are already built to their full width, so the fields take them as plain text. A
    // change to a width here must be matched in PreparaAvalista.
    static const Tabela registro5(400, {
        Literal(1, 1, QStringLiteral("5")),
        Brancos(2, 120),
        DoValor(122, 16, Regra::Texto, kInscricaoAvalista),
        DoValor(138, 77, Regra::Texto, kEnderecoAvalista),
        Brancos(215, 180),
        NumeroDoRegistro(395, 6),
    });
    // Built in a lambda because prepara and motivos have to be set before the layout becomes
    // const.
    static const LayoutRemessa l = [] {
        LayoutRemessa r = LayoutCnab400(kBanco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, Cabecalho(),
                                 {
                                     {Detalhe(), {}},
                                     {registro2, {}},
                                     {registro5,
                                      [](Linha& linha) { return !TrimControles(linha.Valor(kEnderecoAvalista)).isEmpty(); }},
                                 },
                                 Trailer400());
        // Record 5 depends on this hook: without it the address value stays empty, and the
        // condition above drops the record for every title.
        r.prepara = PreparaAvalista;
        r.motivos = &RecusasItau();
        return r;
    }();
    return l;
}

// ---------------------------------------------------------------- legacy rows

// The legacy rows carry a sign blank before some numbers: it is trimmed away.
Campo Aparado(int inicio, int largura, const QString& coluna)
{
    // Trimming comes before the zero fill, so " 1234" in a field of 13 becomes "0000000001234";
    // otherwise the blank would end up among the digits.
    return Calculado(inicio, largura, Regra::K, coluna,
                     [c = Coluna(coluna)](Linha& l) { return TrimControles(l.Texto(c)); });
}

// The bank's number, 063-070, blank-filled as the rows give it: a number all the same,
// checked as one.
Campo NumeroNoBancoLegado()
{
    Campo c = DaColuna(63, 8, Regra::S, QStringLiteral("NUMERO_TITULO_BANCO"));
    c.conteudo = Conteudo::NossoNumero;
    return c;
}

const LayoutRemessa& Legado()
{
    // These rows have their own column names, so most fields are pointed at other columns. Those
    // not replaced still read the names of the base tables, so the legacy query must also supply
    // DATA_REMESSA, TIPO_CARTEIRA, DATA_VENCIMENTO, DATA_EMISSAO and DATA_DESCONTO.
    static const LayoutRemessa l = [] {
        // Branch, "00", account and digit take 4 + 2 + 5 + 1 = 12 positions, the same 27-38 that
        // the base header fills from a single column.
        const Tabela cabecalho = Cabecalho().Altera({
            DaColuna(27, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Literal(31, 2, QStringLiteral("00")),
            DaColuna(33, 5, Regra::S, QStringLiteral("NUMERO_CONTA")),
            Aparado(38, 1, QStringLiteral("DIGITO_CONTA_CORRENTE")),
            DaColuna(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA")),
        });
        // Some replacements are wider than the field they start on: the payer's name takes
        // 235-274, including the base's ten blanks, and the blanks from 352 to 391 remove both the
        // guarantor and the second due date.
        const Tabela detalhe = Detalhe().Altera({
            Literal(2, 2, QStringLiteral("02")),
            DaColuna(4, 14, Regra::K, QStringLiteral("NUMERO_INSCRICAO")),
            DaColuna(18, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Literal(22, 2, QStringLiteral("00")),
            DaColuna(24, 5, Regra::S, QStringLiteral("NUMERO_CONTA")),
            Aparado(29, 1, QStringLiteral("DIGITO_CONTA_CORRENTE")),
            Brancos(30, 4),
            Zeros(34, 4),
            DaColuna(38, 25, Regra::S, QStringLiteral("SEQUENCIAL_TITULO_RECEBER")),
            NumeroNoBancoLegado(),
            DaColuna(84, 3, Regra::K, QStringLiteral("CARTEIRA")),
            Aparado(109, 2, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
            Aparado(127, 13, QStringLiteral("VALOR")),
            // Species, acceptance and instructions are fixed; no interest is sent.
            Literal(148, 2, QStringLiteral("01")),
            Literal(150, 1, QStringLiteral("N")),
            Literal(157, 2, QStringLiteral("81")),
            Literal(159, 2, QStringLiteral("05")),
            Brancos(161, 13),
            Aparado(180, 13, QStringLiteral("DESCONTO")),
            Zeros(206, 13),
            DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO")),
            DaColuna(221, 14, Regra::K, QStringLiteral("CNPJ")),
            DaColuna(235, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL")),
            DaColuna(275, 40, Regra::S, QStringLiteral("ENDERECO")),
            DaColuna(315, 12, Regra::S, QStringLiteral("BAIRRO")),
            DaColuna(327, 8, Regra::S, QStringLiteral("CEP")),
            DaColuna(335, 15, Regra::S, QStringLiteral("CIDADE")),
            DaColuna(350, 2, Regra::S, QStringLiteral("UF")),
            Brancos(352, 40),
            Literal(392, 2, QStringLiteral("05")),
        });
        // No format is listed here, as the entry routine checks the format itself through
        // LinhasLegadasDaRemessa.
        LayoutRemessa r = LayoutCnab400(kBanco, {}, cabecalho, {{detalhe, {}}}, Trailer400());
        // Takes the rows from the legacy query. The return type has to be written out: a lambda
        // without it would deduce a value and not a reference to the form's own data set.
        r.linhas = [](TContextoRemessa& form) -> kt::DataSet& { return form.Q_ArquivoItau(); };
        r.motivos = &RecusasItau();
        return r;
    }();
    return l;
}

// The generation opens the legacy rows, for the remittance being generated, only for bank
// 341 with layout item 0; in any other call they are closed or left from an earlier one.
bool LinhasLegadasDaRemessa(TContextoRemessa& form)
{
    // An open query alone proves nothing, as it may be left from another remittance; hence the
    // checks on format and bank together.
    if (form.Formato() != FormatoRemessa::Cnab240Febraban || !form.Q_ArquivoItau().Active())
        return false;
    kt::DataSet& banco = form.Q_Banco();
    if (!banco.Active() || banco.Eof())
        return false;
    // The order of the tests matters: a missing column gives a null pointer and must be caught
    // before the field is read. A null code or any bank other than 341 also answers false.
    const kt::Field* codigo = banco.FindField(QStringLiteral("CODIGO_BANCO"));
    return codigo && !codigo->IsNull() && codigo->AsFloat() == 341;
}

} // namespace

} // namespace kt::layouts::itau

using namespace kt::layouts;

void GeraRemessaCobrancaItauVersaoJan00(TContextoRemessa*& form)
{
    // Both layouts are arguments, so the first call builds the two of them even though only one is
    // used.
    itau::GeraPorItem(*form, itau::Jan00Cnab400(), itau::Jan00Cnab444());
}

// The lines of its 444 form differ in length: header and trailer have 400 characters, the detail
// 444, with the key at 401-444 after the record number, which stays at 395-400. The header keeps
// the holding's name and the remittance number of the 444 header, but closes at 400 again.
void GeraRemessaCobrancaItauVersaoJan00Evolut(TContextoRemessa*& form)
{
    // Its CNAB 444 form keeps header and trailer at 400 and appends the key to the detail.
    static const LayoutRemessa cnab444 = ComMotivos(
        LayoutCnab400(itau::kBanco, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444},
                      itau::Cabecalho444().Altera(400, {Brancos(118, 277), Literal(395, 6, QStringLiteral("000001"))}),
                      {{itau::Detalhe().Estende({DaColuna(401, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE"))}), {}}},
                      Trailer400()),
        RecusasItau());
    itau::GeraPorItem(*form, itau::Jan00Cnab400(), cnab444);
}

// Keeps Itaú's records, including the bank code 341, and changes only the service in the header
// and three detail fields: the bank's number and the abatement go as zeros, and the title number
// comes straight from its column, not from its last ten characters.
void GeraRemessaCobrancaUbsPactual(TContextoRemessa*& form)
{
    // Titles handed over as collateral: CNAB 400 only.
    static const LayoutRemessa layout = ComMotivos(
        LayoutCnab400(
            itau::kBanco, {FormatoRemessa::Cnab400},
            itau::Cabecalho().Altera({Literal(10, 2, QStringLiteral("18")), Fixo(12, 15, Regra::A, QStringLiteral("CAUCAO RECEBIV"))}),
            {{itau::Detalhe().Altera({
                  Zeros(63, 8),
                  DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
                  Zeros(206, 13),
              }),
              {}}},
            Trailer400()),
        RecusasItau());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaItauVersaoJan00QRCodePix(TContextoRemessa*& form)
{
    // In CNAB 444 the row's instruction code goes out as it is, without the switch between 1 and
    // 71.
    itau::GeraPorItem(*form, itau::PixCnab400(), itau::Jan00Cnab444());
}

void GeraRemessaCobrancaItauNovoCNAB400(TContextoRemessa*& form)
{
    itau::GeraPorItem(*form, itau::NovoCnab400(), itau::Jan00Cnab444());
}

void GeraRemessaCobrancaItau(TContextoRemessa*& form)
{
    // Checked before anything is generated, since the query could still hold another remittance's
    // rows. Abort ends the routine after the message, so GeraRemessa below runs only with rows
    // that passed.
    if (!itau::LinhasLegadasDaRemessa(*form)) {
        form->ExibeMensagem(itau::Legado().mensagemLayout, erro);
        Abort();
    }
    GeraRemessa(*form, itau::Legado());
}
