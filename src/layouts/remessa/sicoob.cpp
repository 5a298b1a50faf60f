// Sicoob (756): its CNAB 240 file is the generic one of bank 756 under item 0 with the
// bank's fixed values; its CNAB 400 file is the bank's own.
#include "layouts/remessa/cnab240.h"

#include "core/formato.h"
#include "core/texto_banco.h"

namespace kt::layouts::sicoob {


namespace {

const Coluna kTipoCnpj("TIPO_CNPJ_REMESSA");
const Coluna kTipoInscricaoEmpresa("TIPO_INSCRICAO_EMPRESA");
const Coluna kTipoInscricaoSacador("TIPO_INSCRICAO_SACADOR3");
const Coluna kInscricaoEmpresa("INSCRICAO_EMPRESA");
const Coluna kInscricaoSacador("INSCRICAO_EMPRESA_SACADOR");
const Coluna kNomeEmpresa("NOME_EMPRESA");
const Coluna kSacador("SACADOR_AVALISTA");
const Coluna kMoraMes("PORCENTAGEM_MORA_MES");
const Coluna kMulta("PORCENTAGEM_MULTA");
// One date column serves two CNAB 240 fields: position 119 of segment P, written when the monthly
// interest is above zero, and position 67 of segment R, written when the fine is. Each field tests
// its own rate, so one can carry the date while the other is empty.
const Coluna kDataMulta("DATA_MULTA_240");
const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kCorrespondente("NOSSO_NUMERO_BCOCORRESPONDENTE");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kInstrucao1("INSTRUCAO_1");
const Coluna kInstrucao2("INSTRUCAO_2");

// The account's remittances go out in the guarantor's name when TIPO_CNPJ_REMESSA is "S".
bool PeloSacador(Linha& l) { return l.Texto(kTipoCnpj) == u"S"; }

// Asks the same PeloSacador question as Inscricao and Nome, so that the type, the number and the
// name in a record describe the same party. A change to the choice has to reach all three.
QString TipoInscricao(Linha& l) { return l.Texto(PeloSacador(l) ? kTipoInscricaoSacador : kTipoInscricaoEmpresa); }

// The width is a parameter because the number takes 14 positions in the CNAB 240 file header and
// the CNAB 400 detail, but 15 in the batch header, where Regra::K fills the extra one with a zero
// on the left.
Campo Inscricao(int inicio, int largura)
{
    return Calculado(inicio, largura, Regra::K, QStringLiteral("INSCRICAO_EMPRESA"),
                     [](Linha& l) { return l.Texto(PeloSacador(l) ? kInscricaoSacador : kInscricaoEmpresa); });
}

Campo Nome(int inicio)
{
    return Recorte(inicio, 30, Regra::S, QStringLiteral("NOME_EMPRESA"),
                   [](Linha& l) { return l.Texto(PeloSacador(l) ? kSacador : kNomeEmpresa); }, kNome);
}

Campo Banco() { return Literal(1, 3, QStringLiteral("756")); }

// The column's value when the condition holds, else empty (zeros or blanks by the rule).
Campo Se(int inicio, int largura, Regra regra, const Coluna& coluna, Condicao se)
{
    return Calculado(inicio, largura, regra, coluna.Nome(),
                     [coluna, se = std::move(se)](Linha& l) { return se(l) ? l.Texto(coluna) : QString(); });
}

Campo Trimado(int inicio, int largura, const QString& coluna)
{
    return Calculado(inicio, largura, Regra::K, coluna, [c = Coluna(coluna)](Linha& l) { return TrimControles(l.Texto(c)); });
}

// A rate with four implied decimals: the value times fator times 10000, rounded, at
// least six digits (a rate that needs seven stops the file at its field).
Campo Taxa(int inicio, const QString& coluna, double fator)
{
    return Calculado(inicio, 6, Regra::K, coluna, [c = Coluna(coluna), fator](Linha& l) {
        // With fator 30 a daily rate of 0.1 becomes 0.1 x 30 x 10000 = 30000, written 030000; with
        // fator 1 a fine of 2 becomes 020000. The largest rate that fits the six digits is
        // 99.9999.
        return FormatFloat(QStringLiteral("000000"), cnab240::NumeroOuZero(l, c) * fator * 10000);
    });
}

const LayoutRemessa& Cnab240()
{
    // Built on the first call and kept for the life of the program, so nothing that belongs to a
    // title may be computed here. Such values sit in hooks, which receive the current Linha when a
    // record is written.
    static const LayoutRemessa l = [] {
        using namespace cnab240;
        const Registros& g = RegistrosDoBanco(cnab240::Banco::Sicoob, 0);
        // The two CNAB 240 headers have one position for the type, so the second character of the
        // two-character column is taken: 02 gives 2. The CNAB 400 detail writes both. A
        // one-character value would leave mid(1, 1) empty.
        const Campo tipo = Calculado(18, 1, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA"),
                                     [](Linha& x) { return TipoInscricao(x).mid(1, 1); });
        // Each Altera starts from the generic table and replaces the listed fields, keeping the
        // others. In segment P, positions 221 to 223 go together: 5 days of protest write 2 and
        // 05, zero days write 3 and 00. The tables fill Registros by position, so their order has
        // to follow its members.
        const Registros s{
            g.arquivo.Altera({
                Banco(),
                tipo,
                Inscricao(19, 14),
                Nome(73),
                Fixo(103, 30, Regra::S, QStringLiteral("SICOOB")),
                Literal(164, 3, QStringLiteral("081")),
                Zeros(167, 5),
            }),
            g.lote.Altera({
                Banco(),
                Literal(14, 3, QStringLiteral("040")),
                tipo,
                Inscricao(19, 15),
                Nome(74),
            }),
            g.p.Altera({
                Banco(),
                Trimado(58, 1, QStringLiteral("CARTEIRA_IMPRESSAO")),
                Se(119, 8, Regra::K, kDataMulta, [](Linha& x) { return MaiorQueZero(x, kMoraMes); }),
                Calculado(221, 1, Regra::Texto, QStringLiteral("DIAS_PROTESTO"),
                          [](Linha& x) { return QString(MaiorQueZero(x, kDiasProtesto) ? u'2' : u'3'); }),
                DaColuna(222, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
            }),
            g.q.Altera({
                Banco(),
                Calculado(213, 20, Regra::S, QStringLiteral("NOSSO_NUMERO_BCOCORRESPONDENTE"),
                          [](Linha& x) {
                              const QString n = x.Texto(kCorrespondente);
                              // An empty number returns before RetZero, so a title without a
                              // correspondent's number leaves the 20 positions to Regra::S.
                              return n.isEmpty() ? QString() : x.Form().RetZero(MaiusculasAscii(SemCorte(n, 20)), 20);
                          }),
            }),
            g.r.Altera({
                Banco(),
                Se(67, 8, Regra::K, kDataMulta, [](Linha& x) { return MaiorQueZero(x, kMulta); }),
            }),
            g.trailerLote.Altera({
                Banco(),
                Calculado(18, 6, Regra::K, QStringLiteral("quantidade de segmentos do lote"),
                          [](Linha& x) { return QString::number(x.NumeroRegistro() - 3); }),
            }),
            g.trailerArquivo.Altera({Banco()}),
        };
        return Layout(s, Recusa());
    }();
    return l;
}

const LayoutRemessa& Cnab400()
{
    static const LayoutRemessa l = [] {
        // AberturaCabecalho supplies what comes before position 12, and the fields here run on
        // from there without a gap to 400. COBRANÇA goes through fromUtf8 for its accented letter
        // and counts as 8 characters, not as its 9 UTF-8 bytes.
        const Tabela cabecalho(400, AberturaCabecalho({
            Literal(12, 8, QString::fromUtf8("COBRANÇA")),
            Brancos(20, 7),
            Recorte(27, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Recorte(31, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
            Recorte(32, 8, Regra::K, QStringLiteral("CODIGO_CEDENTE")),
            Recorte(40, 1, Regra::S, QStringLiteral("DIGITO_CEDENTE")),
            Brancos(41, 6),
            Nome(47),
            Literal(77, 13, QStringLiteral("756BANCOOBCED")),
            Brancos(90, 5),
            DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
            DaColuna(101, 7, Regra::K, QStringLiteral("NUMERO_REMESSA")),
            Brancos(108, 287),
            Literal(395, 6, QStringLiteral("000001")),
        }));
        // Three lists joined in position order: the first ends at 218, Pagador400 covers the
        // payer's 219 to 351 and the last resumes at 352. A field that changes width has to be
        // made up for by its neighbours. The interest at 161 is the daily rate times 30; the fine
        // at 167 goes as it is.
        const Tabela detalhe(400, Juntos({
            Literal(1, 1, QStringLiteral("1")),
            Recorte(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA"), TipoInscricao, 0),
            Inscricao(4, 14),
            Recorte(18, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Recorte(22, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
            Recorte(23, 8, Regra::K, QStringLiteral("CONTA_CORRENTE")),
            Recorte(31, 1, Regra::S, QStringLiteral("DIGITO_CONTA_CORRENTE")),
            Zeros(32, 6),
            Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
            Recorte(63, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Literal(75, 2, QStringLiteral("01")),
            Zeros(77, 2),
            Brancos(79, 3),
            Calculado(82, 1, Regra::S, QStringLiteral("IMPRIME_SACADOR_AVALISTA"),
                      [](Linha& x) { return ImprimeAvalista(x) ? QStringLiteral("A") : QString(); }),
            Brancos(83, 3),
            Recorte(86, 3, Regra::K, QStringLiteral("VARIACAO_CARTEIRA")),
            Zeros(89, 13),
            Brancos(102, 4),
            Literal(106, 1, QStringLiteral("2")),
            Trimado(107, 2, QStringLiteral("CARTEIRA_IMPRESSAO")),
            DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
            DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
            DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
            Literal(140, 3, QStringLiteral("756")),
            Recorte(143, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Recorte(147, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
            Literal(148, 2, QStringLiteral("01")),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                      [](Linha& x) { return QString(MaiusculasAscii(x.Texto(kAceite).left(1)) == u"S" ? u'1' : u'0'); }),
            DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
            DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
            DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
            Taxa(161, QStringLiteral("PORCENTAGEM_MORA_DIARIA"), 30),
            Taxa(167, QStringLiteral("PORCENTAGEM_MULTA"), 1),
            Brancos(173, 1),
            DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
            DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
            DaColuna(193, 1, Regra::K, QStringLiteral("MOEDA")),
            Zeros(194, 12),
            DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        }, Pagador400(37, 15), {
            Calculado(352, 40, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
            DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
            Brancos(394, 1),
            NumeroDoRegistro(395, 6),
        }));
        const Tabela trailer(400, {
            Literal(1, 1, QStringLiteral("9")),
            Brancos(2, 193),
            Calculado(195, 200, Regra::S, QStringLiteral("mensagem"),
                      [](Linha& x) {
                          if (x.Texto(kInstrucao1) != u"01" || x.Texto(kInstrucao2) != u"01")
                              return QString();
                          // Reached only when both instructions are exactly 01. Each sentence is
                          // padded with blanks to 40 characters, so the first takes 195 to 234 and
                          // the second starts at 235; new wording has to keep that padding. The
                          // rates are part of the text, not read from the row.
                          return QString::fromUtf8("Após vencimento cobrar multa de 2% e    "
                                                   "Juros de mora de 0,3% ao dia            ");
                      }),
            NumeroDoRegistro(395, 6),
        });
        // Header, detail and trailer hold one table each, with an empty condition. Both refusal
        // messages take the text that the CNAB 240 layout also uses.
        LayoutRemessa r;
        r.mensagemCnab240 = cnab240::Recusa();
        r.mensagemLayout = cnab240::Recusa();
        r.itensAceitos = {FormatoRemessa::Cnab400};
        r.cabecalho = {{cabecalho, {}}};
        r.porLinha = {{detalhe, {}}};
        r.rodape = {{trailer, {}}};
        return r;
    }();
    return l;
}

} // namespace

} // namespace kt::layouts::sicoob

void GeraRemessaCobrancaSicoob(TContextoRemessa*& form)
{
    using namespace kt::layouts;
    // Every format other than CNAB 240 falls to the CNAB 400 layout, whose itensAceitos lists CNAB
    // 400 alone. Just the chosen layout gets built, since each is a static inside its own
    // function.
    GeraRemessa(*form, form->Formato() == FormatoRemessa::Cnab240Febraban ? sicoob::Cnab240() : sicoob::Cnab400());
}
