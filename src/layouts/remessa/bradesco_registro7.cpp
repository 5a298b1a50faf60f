// The Bradesco-layout writers with the guarantor record 7 (Bradesco, QI SCD, UY3,
// Finaxis, Bocom BBM), and the two that share their detail without it (generic Bradesco
// layout, BMP). Their detail is the Bradesco guarantor detail: one 40-character address
// and the guarantor block.
#include "layouts/remessa/bradesco.h"

#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

#include <cmath>

using namespace kt::layouts;
using namespace kt::layouts::bradesco;

namespace {


// These names tie PreparaRegistro7, which stores the address, to Registro7, which writes it, so
// both sides must use the same constant. The last one is a flag: it stays undefined when there is
// no address to write.
const QString kEndereco = QStringLiteral("endereco_avalista");
const QString kCep = QStringLiteral("cep_avalista");
const QString kCidade = QStringLiteral("cidade_avalista");
const QString kUf = QStringLiteral("uf_avalista");
const QString kTemEndereco = QStringLiteral("tem_endereco_avalista");

// The guarantor's registered address, written as the query gives it; each part keeps its
// place (a short postal code is blank-filled rather than shifting the rest).
const Tabela& Registro7()
{
    // The sixteen zeros only hold the place of 367-382, which Identificacao(367, 3) then takes: 3
    // + 5 + 7 + 1 = 16 positions. The nosso número is copied from the record written just before,
    // where mid(70, 12) is positions 71-82 counted from zero. So this record must directly follow
    // its title's detail.
    static const Tabela t = Tabela(400, {
        Literal(1, 1, QStringLiteral("7")),
        DoValor(2, 45, Regra::S, kEndereco),
        DoValor(47, 8, Regra::S, kCep),
        DoValor(55, 20, Regra::S, kCidade),
        DoValor(75, 2, Regra::S, kUf),
        Brancos(77, 290),
        Zeros(367, 16),   // the account block
        Calculado(383, 12, Regra::Texto, QStringLiteral("nosso número"),
                  [](Linha& l) { return l.RegistroAnterior().mid(70, 12); }),
        NumeroDoRegistro(395, 6),
    }).Altera(Identificacao(367, 3));
    return t;
}

// Working values from the first row: the company identification (also the account block
// of the type 7 record), and the guarantor's address looked up once by its CPF/CNPJ.
void PreparaRegistro7(Linha& l)
{
    // The fields made by Identificacao read working values and not columns, so this has to run
    // before the first detail is written.
    bradesco::PreparaIdentificacao(l);
    // The query belongs to the form and is not created here, so it is closed before the new
    // CPF/CNPJ is set and the search is opened again.
    kt::Query& q = l.Form().Q_BradescoRegistro7();
    q.Close();
    q.ParamByName(QStringLiteral("CNPJ")).SetAsString(l.Texto("CPF_CNPJ_AVALISTA"));
    q.Open();
    // An unknown guarantor is no error: nothing is defined, TemEnderecoAvalista answers false and
    // the details go out without a record 7.
    if (q.IsEmpty())
        return;
    q.First();
    QString junto;
    // The first pair is spelled out because the type of the other three, given as bare braces, is
    // deduced from it. Each part is stored untrimmed, and the four are also joined so that one
    // test can tell whether there is any address.
    for (const auto& [valor, coluna] : {std::pair{kEndereco, "endereco"}, {kCep, "cep"}, {kCidade, "cidade"}, {kUf, "uf"}}) {
        const QString t = q.FieldByName(QString::fromLatin1(coluna)).AsString();
        l.DefineValor(valor, t);
        junto += t;
    }
    // A guarantor found with four blank parts counts as having no address. One filled part is
    // enough: with just the city given, the record is written and the other parts are fitted from
    // their blank values.
    if (!TrimControles(junto).isEmpty())
        l.DefineValor(kTemEndereco, QStringLiteral("1"));
}

// Asks for the working value set during preparation, not for a column of the row, so the answer is
// the same for the whole export.
bool TemEnderecoAvalista(Linha& l) { return !l.Valor(kTemEndereco).isEmpty(); }

std::vector<RegistroRemessa> ComRegistro7(const Tabela& detalhe, Condicao quando)
{
    // The detail records come first and record 7 is added last, which is the order its copy of
    // positions 71-82 depends on.
    std::vector<RegistroRemessa> r = DetalheCnab444(detalhe);
    r.push_back({Registro7(), std::move(quando)});
    return r;
}

LayoutRemessa Membro(const QString& para, Tabela cabecalho, const Tabela& detalhe, Condicao registro7 = TemEnderecoAvalista)
{
    // One name serves both refusals, the one for CNAB240 and the one for other formats.
    LayoutRemessa l = bradesco::Layout(para, para, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, std::move(cabecalho), ComRegistro7(detalhe, std::move(registro7)));
    // This assignment replaces any preparation the layout already had, which is why
    // PreparaRegistro7 calls PreparaIdentificacao itself.
    l.prepara = PreparaRegistro7;
    return l;
}

// The text is the bank's three-digit code followed directly by its name, as in "457UY3"; the code
// takes 77-79 and the name starts at 80.
Tabela CabecalhoDe(const QString& banco) { return bradesco::Cabecalho().Altera({bradesco::Banco(banco)}); }

Tabela CabecalhoQI()
{
    return bradesco::Cabecalho().Altera({
        DaColuna(27, 20, Regra::A, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        bradesco::Banco(QStringLiteral("329QI SCD")),
    });
}

} // namespace

void GeraRemessaCobrancaBradescoSacadorRegistro7(TContextoRemessa*& form)
{
    // The layout is built on the first call and reused by later exports. Nothing taken from a form
    // may be put in it; what belongs to one export travels as working values.
    static const LayoutRemessa layout = Membro(QStringLiteral("o Banco Bradesco"), bradesco::Cabecalho(), bradesco::DetalheAvalista());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaQIQuata(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = Membro(QStringLiteral("o Banco QI SCD"), CabecalhoQI(), bradesco::DetalheAvalista());
    GeraRemessa(*form, layout);
}

// Differs from GeraRemessaCobrancaQIQuata in two points: detail positions 94-108 are blank, and
// record 7 also needs IMPRIME_SACADOR_AVALISTA to be 1. That column is read on the current row, so
// one file can hold titles with and without the record.
void GeraRemessaCobrancaQIQuataV2(TContextoRemessa*& form)
{
    // Only titles of accounts that print a guarantor get the guarantor's address.
    static const LayoutRemessa layout =
        Membro(QStringLiteral("o Banco QI SCD"), CabecalhoQI(), bradesco::DetalheAvalista().Altera({Brancos(94, 15)}),
               [](Linha& l) { return TemEnderecoAvalista(l) && l.Inteiro(kImprimeSacador) == 1; });
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaUY3(TContextoRemessa*& form)
{
    // The 40 positions of the single address field, 275-314, are split into 25 of address, 13 of
    // city and 2 of state. The three widths must go on adding up to 40, because the next field
    // starts at 315.
    static const LayoutRemessa layout = Membro(QStringLiteral("o Banco UY3"), CabecalhoDe(QStringLiteral("457UY3")),
                                               bradesco::DetalheAvalista().Altera({
                                                   DaColuna(275, 25, Regra::UAR, QStringLiteral("ENDERECO_CLIENTE")),
                                                   DaColuna(300, 13, Regra::UAR, QStringLiteral("CIDADE_CLIENTE")),
                                                   DaColuna(313, 2, Regra::UAR, QStringLiteral("UF_CLIENTE")),
                                               }));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaFinaxis(TContextoRemessa*& form)
{
    static const LayoutRemessa layout =
        Membro(QStringLiteral("o Banco Finaxis"), CabecalhoDe(QStringLiteral("094FINAXIS")), bradesco::DetalheAvalista());
    GeraRemessa(*form, layout);
}

// ---------------------------------------------------------------- without record 7

void GeraRemessaCobrancaBradescoGenerica(TContextoRemessa*& form)
{
    // The bank is the remittance's: its code and name in the header, its name in the refusals.
    static const LayoutRemessa base =
        bradesco::Layout(QString(), QString(), {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444},
                         bradesco::Cabecalho().Altera({DaColuna(77, 18, Regra::A, QStringLiteral("DESC_BANCO"))}),
                         DetalheCnab444(bradesco::DetalheAvalista()));
    // The bank's name is needed before GeraRemessa runs, since a refused format must already name
    // it, so it is read here from the first row.
    kt::DataSet& linhas = form->qryRemessaCNAB400();
    linhas.First();
    const QString banco = QStringLiteral("o ") + linhas.FieldByName(QStringLiteral("NOME_BANCO_REMESSA")).AsString();
    // The static base is copied and the messages are set on the copy. Changing the base itself
    // would carry one remittance's bank name into later exports.
    LayoutRemessa layout = base;
    layout.mensagemCnab240 = QStringLiteral("Layout \"CNAB240\" não disponível para %1.").arg(banco);
    layout.mensagemLayout = QStringLiteral("Layout não disponível para %1.").arg(banco);
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBMP(TContextoRemessa*& form)
{
    // The control number's 25 positions, 38-62, are split into 15 for the title and 10 blanks.
    // mid(11, 15) counts from zero, so it takes characters 12 to 26 of SEU_NUMERO; a value of
    // eleven characters or fewer leaves nothing to write.
    static const LayoutRemessa layout = ComMotivos(bradesco::Layout(
        QStringLiteral("o Banco BMP Money Plus"), QStringLiteral("o Banco BMP Money Plus"), {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444},
        CabecalhoDe(QStringLiteral("274BMP Money Plus")),
        {{bradesco::DetalheAvalista().Altera({
              Brancos(7, 1),
              Brancos(20, 1),
              // The title's part of the control number (the account's ten digits and one more left out).
              Calculado(38, 15, Regra::N, QStringLiteral("SEU_NUMERO"),
                        [](Linha& l) { return MaiusculasAscii(l.Texto(kSeuNumero).mid(11, 15)); }),
              Brancos(53, 10),
              bradesco::NossoNumero(QStringLiteral("NOSSO_NUMERO"), Regra::N),
              Literal(93, 1, QStringLiteral("2")),
              Literal(106, 1, QStringLiteral("0")),
              Calculado(148, 2, Regra::Texto, QStringLiteral("ESPECIE_BOLETO"),
                        [](Linha& l) {
                            // These codes belong to this writer: DM is 02 here but 01 in the table
                            // that Bocom uses, so the two must not be merged.
                            static const QHash<QString, QString> codigos = {
                                {"DM", "02"}, {"NP", "12"}, {"RC", "17"}, {"DS", "04"}};
                            // The text must match a key exactly; another kind of title, or "dm" in
                            // lower case, becomes 99.
                            return codigos.value(l.Texto(kEspecie), QStringLiteral("99"));
                        }),
              Literal(150, 1, QStringLiteral("N")),
          }),
          {}}}),
        RecusasBMP());
    GeraRemessa(*form, layout);
}

// ---------------------------------------------------------------- Bocom BBM

namespace {

// The two parameters describe the same bank: banco goes to header positions 77-94 and codigo to
// detail positions 63-65, so callers must pass a matching pair. The refusals name Bocom BBM in
// both cases.
LayoutRemessa Bocom(const QString& banco, const QString& codigo)
{
    const Tabela cabecalho = bradesco::Cabecalho().Altera({
        Calculado(27, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"),
                  [](Linha& l) { return l.Texto("IDENTIFICACAO_EMPRESA_COBRANCA").left(20); }),
        Calculado(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"),
                  [](Linha& l) { return RetiraAcentos(MaiusculasAscii(l.Texto("NOME_EMPRESA").left(30))); }),
        Fixo(77, 18, Regra::S, banco),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
    });
    // Positions 66 and 67-70 test the same VALOR_MULTA, so a title without a fine gets 0 together
    // with 0000 and one with a fine gets 2 with its percentage.
    const Tabela detalhe = bradesco::DetalheAvalista().Altera({
        Zeros(2, 19),
        Calculado(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"),
                  [](Linha& l) { return MaiusculasAscii(l.Texto(kSeuNumero).left(25)); }),
        Fixo(63, 3, Regra::S, codigo),
        Calculado(66, 1, Regra::Texto, QStringLiteral("VALOR_MULTA"),
                  [](Linha& l) { return l.Numero(kValorMulta) > 0 ? QStringLiteral("2") : QStringLiteral("0"); }),
        // The percentage in hundredths, rounded as the platform rounds (half to even).
        Calculado(67, 4, Regra::K, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) {
                      if (!(l.Numero(kValorMulta) > 0))
                          return QStringLiteral("0000");
                      // A fine of 2 percent gives 200. On a tie the even neighbour wins: 0.125
                      // gives 12.5 and is written from 12, while 0.375 gives 37.5 and is written
                      // from 38.
                      return QString::number(static_cast<qint64>(std::nearbyint(l.Numero(kPorcentagemMulta) * 100)));
                  }),
        bradesco::NossoNumero(QStringLiteral("NOSSO_NUMERO"), Regra::N),
        Brancos(95, 12),
        Literal(107, 2, QStringLiteral("01")),
        Zeros(140, 8),
        Calculado(148, 2, Regra::Texto, QStringLiteral("ESPECIE_BOLETO"),
                  [](Linha& l) {
                      static const QHash<QString, QString> codigos = {{"DM", "01"}, {"NP", "02"}, {"RC", "05"}, {"DS", "12"}};
                      return codigos.value(l.Texto(kEspecie), QStringLiteral("99"));
                  }),
    });
    // Going through Membro also brings record 7, with its default condition, and the preparation
    // that looks up the guarantor.
    return Membro(QStringLiteral("o Banco Bocom BBM"), cabecalho, detalhe);
}

} // namespace

void GeraRemessaCobrancaBocomBBM(TContextoRemessa*& form)
{
    // The code 033 appears twice, at the start of the header text and as the detail's code, and
    // both must change together.
    static const LayoutRemessa layout = Bocom(QStringLiteral("033SANTANDER"), QStringLiteral("033"));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBocomCorrespBradesco(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = Bocom(QStringLiteral("237BRADESCO"), QStringLiteral("237"));
    GeraRemessa(*form, layout);
}
