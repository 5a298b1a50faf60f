/*
 * Defines four CNAB 400 remittance layouts for two banks by changing tables borrowed from the
 * fibra and sofisa namespaces. The detail tables form a chain: DetalheV2 alters the fibra detail,
 * DetalheIndustrialV2 alters DetalheV2, and two of the generators alter one of these again, so an
 * edit to DetalheV2 reaches all four files unless a later table replaces the field. The headers
 * chain in the same way. Each generator builds its layout on its first call, keeps it, and hands
 * it with the form to GeraRemessa; the row's data reaches the hooks through Linha.
 */
#include "layouts/remessa/abc_brasil.h"

#include "core/texto_banco.h"

using namespace kt::layouts;

namespace {


const Coluna kBancoRemessa("CODIGO_BANCO_REMESSA");
const Coluna kCodigoBanco("CODIGO_BANCO");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNossoCorrespondente("NOSSO_NUMERO_BCOCORRESPONDENTE");
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kMoeda("MOEDA");
const Coluna kNotaSaida("NOTA_SAIDA");
const Coluna kTipoCnpj("TIPO_CNPJ_REMESSA");
const Coluna kTipoEmpresa("TIPO_INSCRICAO_EMPRESA");
const Coluna kTipoAgencia("TIPO_INSCRICAO_AGENCIA");
const Coluna kInscricaoEmpresa("INSCRICAO_EMPRESA");
const Coluna kInscricaoAgencia("INSCRICAO_AGENCIA");
const Coluna kNomeEmpresa("NOME_EMPRESA");
const Coluna kNomeBanco("NOME_BANCO");

const QString kAbc = QStringLiteral("o Banco ABC Brasil");
const QString kIndustrial = QStringLiteral("o Banco Industrial do Brasil");

// Files sent through Itaú (remittance bank 341) number titles the Itaú way.
bool viaItau(Linha& l) { return l.Inteiro(kBancoRemessa) == 341; }
// Looks at the title's own bank, while viaItau looks at the bank the file goes through, so both
// can hold for one row. The two nosso número builders below test viaItau first, which therefore
// wins.
bool tituloBradesco(Linha& l) { return l.Inteiro(kCodigoBanco) == 237; }

// The column upper-cased, zero-filled to w; longer than n characters it is refused.
QString numero(Linha& l, const Coluna& c, int n, int w) { return Formata(Regra::K, MaiusculasAscii(SemCorte(l.Texto(c), n)), w); }

// 63-73 of a wallet "6" title: the bank number; a Bradesco title carries it whole in 74-86
// (which refuses a longer one), and here only its first 11 characters repeat it.
QString numeroDaCarteira(Linha& l)
{
    // A 13-character number "1234567890123" gives "12345678901" here. The left(11) is what keeps K
    // from refusing it; other titles go through SemCorte and a number of 12 is refused.
    if (tituloBradesco(l))
        return Formata(Regra::K, MaiusculasAscii(l.Texto(kNossoNumero).left(11)), 11);
    return numero(l, kNossoNumero, 11, 11);
}

// 63-73: the bank number for wallet "6" titles; semCarteira for the others.
Campo nossoNumeroCarteira(std::function<QString(Linha&)> semCarteira)
{
    // Under Texto nothing is padded or cut, so every branch, semCarteira included, must return
    // exactly 11 characters. The hook owns semCarteira, since the field outlives this call inside
    // a static table.
    return Calculado(63, 11, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), [semCarteira = std::move(semCarteira)](Linha& l) {
        if (viaItau(l))
            return QString(11, u'0');
        if (fibra::Carteira(l) == u"6")
            return numeroDaCarteira(l);
        return semCarteira(l);
    });
}

// 74-86: through Itaú its 8 digits; Bradesco's titles their own number; semBradesco for the others.
Campo nossoNumeroBanco(std::function<QString(Linha&)> semBradesco)
{
    return Calculado(74, 13, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), [semBradesco = std::move(semBradesco)](Linha& l) {
        // "12345678" becomes "0000012345678"; a ninth character is refused even though the field
        // has room for 13.
        if (viaItau(l))
            return numero(l, kNossoNumero, 8, 13);
        if (tituloBradesco(l))
            return numero(l, kNossoNumero, 13, 13);
        return semBradesco(l);
    });
}

const Tabela& CabecalhoV2()
{
    // Altera returns a new table, so the fibra header stays as it is for its other users. The
    // literal has exactly the 18 characters of 77-94.
    static const Tabela t = fibra::Cabecalho().Altera({
        Recorte(27, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Literal(77, 18, QStringLiteral("246BANCO ABCBRASIL")),
    });
    return t;
}

const Tabela& DetalheV2()
{
    // Positions 87 to 108 are laid out without a gap as 3 + 16 + 2 + 1. Resizing one of these
    // fields means adjusting its neighbours, or the table raises Erro when it is built.
    static const Tabela t = fibra::Detalhe().Altera({
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        nossoNumeroCarteira([](Linha&) { return QString(11, u'0'); }),
        nossoNumeroBanco([](Linha& l) {
            // Reached only when neither viaItau nor tituloBradesco holds. No correspondent number
            // leaves the field blank, not zero.
            return l.Nulo(kNossoCorrespondente) ? QString(13, u' ') : numero(l, kNossoCorrespondente, 13, 13);
        }),
        Brancos(87, 3),
        Calculado(90, 16, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"), sofisa::Multa),
        Brancos(106, 2),
        Calculado(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO"),
                  [](Linha& l) { return viaItau(l) ? QStringLiteral("A") : l.Texto(kCarteira); }),
        DaColuna(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
        Literal(148, 2, QStringLiteral("01")),
        DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        Calculado(352, 30, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
        Calculado(394, 1, Regra::K, QStringLiteral("MOEDA"),
                  [](Linha& l) { return viaItau(l) ? QStringLiteral("1") : l.Texto(kMoeda); }),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// Record 4 of ABC V2 and Industrial V3: the empty invoice slots have zeros for dates and keys.
const Tabela& Registro4Zeros()
{
    // Two slots of the same shape, a field of 8 and one of 44, at 110-161 and again 80 positions
    // on, at 190-241.
    static const Tabela t = sofisa::Registro4().Altera({Zeros(110, 8), Zeros(118, 44), Zeros(190, 8), Zeros(198, 44)});
    return t;
}

bool temNota(Linha& l) { return !l.Nulo(kNotaSaida); }

// The list gives the records of a title in order: the detail, which has no condition, then record
// 5 if registro5 allows it, then record 4 if the row has an invoice. Since one title can give
// several records, the detail numbers itself with NumeroDoRegistro and not by title.
LayoutRemessa layoutV2(const QString& banco, Tabela cabecalho, const Tabela& detalhe, Condicao registro5,
                       const Tabela& registro4)
{
    return LayoutCnab400(banco, {FormatoRemessa::Cnab400}, std::move(cabecalho),
                          {
                              {detalhe, {}},
                              {sofisa::Registro5Empresa(), std::move(registro5)},
                              {registro4, temNota},
                          });
}

// Chooses whose identification the file carries: "E" takes the company's columns, any other value
// the agency's or bank's. The type in 2-3, the number in 4-17 and the header's name all ask here,
// so that they speak of the same party.
bool pelaEmpresa(Linha& l) { return l.Texto(kTipoCnpj) == u"E"; }

const Tabela& DetalheIndustrialV2()
{
    // MultaPine's fields and the ones listed here go into a single Altera, so contiguity is
    // checked on the combined result.
    static const Tabela t = [] {
        std::vector<Campo> mudancas = fibra::MultaPine();
        const std::vector<Campo> industrial = {
            Calculado(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA"), [](Linha& l) {
                // For the company "02" is written as "04" and any other type as "03"; the agency's
                // type goes as it is, cut to 2 characters.
                if (pelaEmpresa(l))
                    return l.Texto(kTipoEmpresa) == u"02" ? QStringLiteral("04") : QStringLiteral("03");
                return l.Texto(kTipoAgencia).left(2);
            }),
            Calculado(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA"), [](Linha& l) {
                // The cut comes before the rule, so K never meets more than 14 characters here and
                // does not refuse a longer column.
                return l.Texto(pelaEmpresa(l) ? kInscricaoEmpresa : kInscricaoAgencia).left(14);
            }),
            Recorte(18, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(32, 6),
            Calculado(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
                // The empty text becomes 11 zeros under K. Unlike nossoNumeroCarteira, this hook
                // has no case for viaItau.
                return fibra::Carteira(l) == u"6" ? numeroDaCarteira(l) : QString();
            }),
            Calculado(74, 13, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
                // Texto and not K, which would turn blanks meant as "no number" into a field the
                // rule fills with zeros when empty.
                return tituloBradesco(l) ? numero(l, kNossoNumero, 13, 13) : QString(13, u' ');
            }),
            DaColuna(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), fibra::AceiteMaiusculo),
            fibra::Avalista(352, 30),
            Literal(394, 1, QStringLiteral("0")),
        };
        mudancas.insert(mudancas.end(), industrial.begin(), industrial.end());
        return DetalheV2().Altera(std::move(mudancas));
    }();
    return t;
}

const Tabela& CabecalhoIndustrial()
{
    // 27-40 and 41-46 together replace the 20 positions that are one field in CabecalhoV2, as
    // 77-79 and 80-94 replace its literal of 18. "BCO INDUSTRIAL" has 14 characters for 15
    // positions, so it is a Fixo padded by S; a Literal must have the exact width.
    static const Tabela t = CabecalhoV2().Altera({
        Recorte(27, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(41, 6),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"),
                [](Linha& l) { return l.Texto(pelaEmpresa(l) ? kNomeEmpresa : kNomeBanco); }, kNome),
        Literal(77, 3, QStringLiteral("604")),
        Fixo(80, 15, Regra::S, QStringLiteral("BCO INDUSTRIAL")),
    });
    return t;
}

// Industrial do Brasil sends no guarantor record for wallet "4".
bool registro5Industrial(Linha& l) { return ImprimeAvalista(l) && fibra::Carteira(l) != u"4"; }

// Trimmed, then zero-filled to the field's width.
Campo aparado(int inicio, int largura, const QString& coluna)
{
    // K does not trim by itself: "5" and a blank in 2 positions would go out unchanged, where here
    // they give "05". An empty column gives zeros. The Coluna is made once with the table and kept
    // in the hook, not made again for each row.
    return Calculado(inicio, largura, Regra::K, coluna, [c = Coluna(coluna)](Linha& l) { return TrimControles(l.Texto(c)); });
}

} // namespace

void GeraRemessaCobrancaAbcBrasilV2(TContextoRemessa*& form)
{
    // Static, so built on the first call and reused by later ones: nothing taken from form may go
    // into it.
    static const LayoutRemessa layout = layoutV2(kAbc, CabecalhoV2(), DetalheV2(), ImprimeAvalista, Registro4Zeros());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaAbcBrasil(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // This variant writes the detail alone, without records 5 and 4. Its line number comes
        // from the SEQUENCIAL_LINHA column instead of the ordinal counted while writing, and its
        // trailer is TrailerTotalLinhas.
        const Tabela detalhe = DetalheV2().Altera({
            nossoNumeroCarteira([](Linha& l) {
                // For wallets other than "6", where DetalheV2 has only zeros, the correspondent's
                // number goes here; 74-86 then gets the zeros.
                return l.Nulo(kNossoCorrespondente) ? QString(11, u'0') : numero(l, kNossoCorrespondente, 11, 11);
            }),
            nossoNumeroBanco([](Linha&) { return QString(13, u'0'); }),
            Calculado(90, 18, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"), [](Linha& l) {
                // One field of 18 covers the 16 + 2 of DetalheV2. A fine that starts with 2 gets
                // two blanks to reach 18, which relies on sofisa::Multa giving 16 characters;
                // anything else becomes 18 blanks.
                const QString multa = sofisa::Multa(l);
                return multa.startsWith(u'2') ? multa + QStringLiteral("  ") : QString(18, u' ');
            }),
            // ABC's own titles name ABC; the title's bank otherwise, three digits.
            Calculado(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO"), [](Linha& l) {
                return !viaItau(l) && !tituloBradesco(l) ? QStringLiteral("246") : l.Texto(kCodigoBanco);
            }),
            Literal(157, 4, QStringLiteral("0000")),
            DaColuna(395, 6, Regra::K, QStringLiteral("SEQUENCIAL_LINHA")),
        });
        return LayoutCnab400(kAbc, {FormatoRemessa::Cnab400}, CabecalhoV2(), {{detalhe, {}}}, TrailerTotalLinhas(Regra::K));
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaIndustrialBrasilV2(TContextoRemessa*& form)
{
    // Takes record 4 from sofisa unchanged, whereas the V3 layout fills its empty slots with
    // zeros.
    static const LayoutRemessa layout =
        layoutV2(kIndustrial, CabecalhoIndustrial(), DetalheIndustrialV2(), registro5Industrial, sofisa::Registro4());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaIndustrialBrasilV3(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // Differs from the V2 detail in three ways: the company's type goes as the column has it,
        // without the change to "03" or "04"; the title number is filled with blanks on the right
        // instead of zeros on the left; and the instructions, interest and discount fields are
        // trimmed before the zeros go in.
        const Tabela detalhe = DetalheIndustrialV2().Altera({
            Calculado(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA"),
                      [](Linha& l) { return pelaEmpresa(l) ? l.Texto(kTipoEmpresa) : l.Texto(kTipoAgencia).left(2); }),
            DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
            aparado(157, 2, QStringLiteral("INSTRUCAO_1")),
            aparado(159, 2, QStringLiteral("INSTRUCAO_2")),
            aparado(161, 13, QStringLiteral("VALOR_MORA_DIARIA")),
            aparado(174, 6, QStringLiteral("DATA_DESCONTO")),
            aparado(180, 13, QStringLiteral("VALOR_DESCONTO")),
        });
        return layoutV2(kIndustrial, CabecalhoIndustrial(), detalhe, registro5Industrial, Registro4Zeros());
    }();
    GeraRemessa(*form, layout);
}
