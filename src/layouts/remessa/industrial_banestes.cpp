/*
 * Writes the CNAB 400 collection files of two banks by describing each record as a table of
 * fields, given by start position, width, fill rule and source. The entry routines at the end
 * build a static layout on their first call, from a header, a detail for each title and a
 * guarantor record with a condition, and pass it with the form to GeraRemessa. Banestes reuses the
 * Industrial header by replacing part of its positions, and derives its second detail from its
 * first in the same way. Fields read the row through Linha, and the tables never change once
 * built.
 */
#include "layouts/remessa/industrial_banestes.h"

#include "core/texto_banco.h"
#include "layouts/remessa/itau.h"

namespace kt::layouts::industrial {

namespace {


const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kTipoCnpj("TIPO_CNPJ_REMESSA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kPorcentagemMultaChar("PORCENTAGEM_MULTA_CHAR");
const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kInstrucao("CODIGO_INSTRUCAO_COBRANCA");
const Coluna kTipoEmpresa("TIPO_INSCRICAO_EMPRESA");
const Coluna kInscricaoEmpresa("INSCRICAO_EMPRESA");

// The match is exact: an empty text, a lower-case e or any other value takes the agency's or the
// bank's columns instead of the company's. The header's name and the detail's inscription use this
// same test, so for a given row they speak of the same party.
bool PelaEmpresa(Linha& l) { return l.Texto(kTipoCnpj) == u"E"; }
// A percentage of zero or below counts as no fine. Positions 73 and 74-82 of the Banestes detail
// both ask this, so the flag and the percentage cannot disagree.
bool ComMulta(Linha& l) { return l.Numero(kPorcentagemMulta) > 0; }

// The first n characters of whichever column the row chooses, zeros on the left to n.
Campo Escolhe(int inicio, int n, const QString& nome, const Coluna& sim, const Coluna& nao, bool (*escolha)(Linha&))
{
    // The capture must stay by value: callers pass temporary columns, which are gone by the time a
    // row is written, and [=] copies the objects behind the two references. The test runs again
    // for each row, so the choice can change from title to title.
    return Calculado(inicio, n, Regra::K, nome, [=](Linha& l) { return l.Texto(escolha(l) ? sim : nao).left(n); });
}

// The characters from the second on, at most n.
Campo DoSegundo(int inicio, int n, const QString& coluna)
{
    // The first character is dropped by position, and a text of one character or none gives only
    // fill. With n = 12, "0000000001234" becomes "000000001234"; in the Banestes interest field a
    // fixed 0 at 161 stands in for the dropped digit.
    return Calculado(inicio, n, Regra::K, coluna, [c = Coluna(coluna), n](Linha& l) { return l.Texto(c).mid(1, n); });
}

Campo Aceite()
{
    // Only the first character counts, in either case, so "s" and "Sim" give A, while an empty
    // text gives N. This is looser than the Itaú field of the same name, which compares the whole
    // text.
    return Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), [](Linha& l) {
        return MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S" ? QStringLiteral("A") : QStringLiteral("N");
    });
}

Campo Texto(int inicio, int largura, const QString& coluna)
{
    return Recorte(inicio, largura, Regra::S, coluna, kNome);
}

// The postal code of the company as guarantor: first 8 characters without accents.
Campo CepSacador(int inicio) { return Recorte(inicio, 8, Regra::K, QStringLiteral("CEP_SACADOR"), SemAcentos); }

const Tabela& Cabecalho()
{
    // Each start is the previous start plus the previous width (27 + 14 = 41, 41 + 6 = 47), up to
    // 395 + 6 for the record number. Banestes replaces whole stretches of this table, so a shift
    // here must be carried into its alterations as well.
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("COBRANCA")),
        Recorte(27, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(41, 6),
        Texto(47, 30, QStringLiteral("NOME_EMPRESA")),
        Literal(77, 3, QStringLiteral("604")),
        Fixo(80, 15, Regra::S, QStringLiteral("BCO INDUSTRIAL")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 294),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The guarantor's name goes in 352-381 through Itaú's field, which leaves blanks unless the
    // row asks for it; the address follows in record 5. The payer's name is cut to 30 and followed
    // by 10 blanks, which together fill the 40 positions that Banestes gives to the name alone.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Recorte(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR")),
        Recorte(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(32, 6),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Brancos(71, 37),
        Calculado(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO"),
                  [](Linha& l) { return TrimControles(l.Texto(kCarteira)).left(1); }),
        Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 3, QStringLiteral("604")),
        Literal(143, 7, QStringLiteral("0000001")),
        Aceite(),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Texto(235, 30, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        Brancos(265, 10),
        Texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Texto(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        Texto(350, 2, QStringLiteral("UF_CLIENTE")),
        itau::Sacador(352, 30),
        Brancos(382, 10),
        DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        Literal(394, 1, QStringLiteral("0")),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

const Tabela& Registro5()
{
    // Carries the inscription and address of the company as guarantor but no name, since the
    // detail just before it already holds one. The address takes 40 + 12 + 8 + 15 + 2 = 77
    // positions, 138 to 214, and blanks run from there to the record number.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("5")),
        Brancos(2, 120),
        Recorte(122, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        Recorte(124, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Texto(138, 40, QStringLiteral("LOGRADOURO_SACADOR")),
        Texto(178, 12, QStringLiteral("BAIRRO_SACADOR")),
        CepSacador(190),
        Texto(198, 15, QStringLiteral("CIDADE_SACADOR")),
        Texto(213, 2, QStringLiteral("ESTADO_SACADOR")),
        Brancos(215, 180),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

// ---------------------------------------------------------------- Banestes

// Positions 1-139 of both Banestes details, as the first one fills them.
const Tabela& DetalheBanestes()
{
    // Serves both as the first Banestes detail and as the base of the second, so a change in 1-139
    // or in 395-400 reaches both records unless AvalistaBanestes replaces that position. Rows
    // without a fine send 0 at 73 and an empty text at 74, which rule K turns into nine zeros.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Escolhe(2, 2, QStringLiteral("TIPO_INSCRICAO_SACADOR"), Coluna("TIPO_INSCRICAO_SACADOR"), Coluna("TIPO_INSCRICAO_AGENCIA"),
                PelaEmpresa),
        Escolhe(4, 14, QStringLiteral("INSCRICAO_EMPRESA"), kInscricaoEmpresa, Coluna("INSCRICAO_AGENCIA"), PelaEmpresa),
        Recorte(18, 11, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(29, 9),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 10, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Calculado(73, 1, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) { return ComMulta(l) ? QStringLiteral("1") : QStringLiteral("0"); }),
        Calculado(74, 9, Regra::K, QStringLiteral("PORCENTAGEM_MULTA_CHAR"),
                  [](Linha& l) { return ComMulta(l) ? l.Texto(kPorcentagemMultaChar).left(9) : QString(); }),
        Brancos(83, 6),
        Zeros(89, 4),
        // The company's inscription as guarantor; blanks without one.
        Calculado(93, 1, Regra::S, QStringLiteral("TIPO_INSCRICAO_EMPRESA"),
                  [](Linha& l) { return ImprimeAvalista(l) ? Formata(Regra::K, l.Texto(kTipoEmpresa).left(1), 1) : QString(); }),
        Calculado(94, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA"),
                  [](Linha& l) {
                      // The zeros are put in here because the field itself is filled with blanks:
                      // "123" must go out as "00000000000123", yet a row without a guarantor must
                      // leave all 14 positions blank. Giving the field rule K would turn that
                      // blank case into zeros.
                      return ImprimeAvalista(l) ? Formata(Regra::K, l.Texto(kInscricaoEmpresa).left(14), 14) : QString();
                  }),
        DaColuna(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
        Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        DaColuna(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
        Calculado(143, 5, Regra::Texto, QStringLiteral("IMPRIME_BOLETO"),
                  [](Linha& l) { return l.Inteiro(kImprimeBoleto) == 1 ? QStringLiteral("00501") : QStringLiteral("00000"); }),
        Literal(148, 2, QStringLiteral("01")),
        Aceite(),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        Literal(161, 1, QStringLiteral("0")),
        DoSegundo(162, 12, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        Texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Texto(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        Texto(350, 2, QStringLiteral("UF_CLIENTE")),
        Brancos(352, 40),
        Literal(392, 3, QStringLiteral("000")),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

// The same title again with the company as its guarantor, from position 140 on.
const Tabela& AvalistaBanestes()
{
    // The company's inscription moves from 93-107, blanked here, to 257-272 beside its name and
    // address, and also takes the place of the chosen one at 2-17. The new fields run without a
    // gap from 140 to 394 (273 + 122 = 395), so the record number at 395 is kept from the first
    // detail.
    static const Tabela t = DetalheBanestes().Altera({
        Recorte(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        Recorte(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        DoSegundo(74, 9, QStringLiteral("VALOR_MULTA_FORMATADO")),
        Brancos(93, 15),
        Texto(140, 40, QStringLiteral("SACADOR_AVALISTA")),
        Texto(180, 40, QStringLiteral("LOGRADOURO_SACADOR")),
        Texto(220, 12, QStringLiteral("BAIRRO_SACADOR")),
        CepSacador(232),
        Texto(240, 15, QStringLiteral("CIDADE_SACADOR")),
        Texto(255, 2, QStringLiteral("ESTADO_SACADOR")),
        Recorte(257, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        Recorte(259, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Brancos(273, 122),
    });
    return t;
}

LayoutRemessa Layout(const QString& banco, const Tabela& cabecalho, std::vector<RegistroRemessa> porLinha)
{
    // Both banks accept CNAB 400 alone. The bank's name is completed with its article, as in "o
    // Banco Banestes", and no trailer is passed, so both get the default one.
    return LayoutCnab400(QStringLiteral("o Banco %1").arg(banco), {FormatoRemessa::Cnab400}, cabecalho, std::move(porLinha));
}

} // namespace

} // namespace kt::layouts::industrial

using namespace kt::layouts;

void GeraRemessaCobrancaIndustrialBrasil(TContextoRemessa*& form)
{
    // An empty condition writes the record for every title; record 5 follows only where
    // ImprimeAvalista holds. The order of the list is the order in the file, so the guarantor
    // stays right behind its own title.
    static const LayoutRemessa layout = industrial::Layout(
        QStringLiteral("Industrial do Brasil"), industrial::Cabecalho(),
        {{industrial::Detalhe(), {}}, {industrial::Registro5(), ImprimeAvalista}});
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBanestes(TContextoRemessa*& form)
{
    // The company's code shrinks to 11 positions and the blanks grow to 9, which still fills 27-46
    // as 14 + 6 did. The second detail needs both a guarantor to print and the instruction code to
    // be exactly "24"; other titles go out with the first detail alone.
    static const LayoutRemessa layout = industrial::Layout(
        QStringLiteral("Banestes"),
        industrial::Cabecalho().Altera({
            Recorte(27, 11, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(38, 9),
            Calculado(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"),
                      [](Linha& l) {
                          const QString nome = l.Texto(industrial::PelaEmpresa(l) ? "NOME_EMPRESA" : "NOME_BANCO");
                          // The name is cut before it is cleaned, which is harmless because the
                          // accents are removed character by character and the length stays the
                          // same.
                          return RetiraAcentos(MaiusculasAscii(nome.left(30)));
                      }),
            Literal(77, 3, QStringLiteral("021")),
            Fixo(80, 15, Regra::S, QStringLiteral("BANESTES")),
        }),
        {{industrial::DetalheBanestes(), {}},
         {industrial::AvalistaBanestes(),
          [](Linha& l) { return ImprimeAvalista(l) && l.Texto(industrial::kInstrucao) == u"24"; }}});
    GeraRemessa(*form, layout);
}
