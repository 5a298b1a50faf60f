/*
 * Writes 240-character remittances holding a single batch: two headers, the segments P, Q and R
 * for each title, and two trailers. The entry routine at the end reads the bank from the first row
 * and turns the chosen format into an item, 0 or 1. RegistrosDoBanco builds the seven tables for
 * that pair once and keeps them, and Layout puts them in file order for GeraRemessa. Most tables
 * start from common fields, and a switch on the bank then adds or replaces some. Item 1 puts the
 * company's identification in place of the account and leaves out Banco do Brasil's title number.
 */
#include "layouts/remessa/cnab240.h"


#include "core/erros.h"
#include "core/texto_banco.h"

#include <map>
#include <optional>

namespace kt::layouts::cnab240 {


namespace {

const Coluna kCodigoBanco("CODIGO_BANCO_REMESSA");
const Coluna kTipoCobranca("TIPO_COBRANCA");
const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kMoraDiaria("PORCENTAGEM_MORA_DIARIA");
const Coluna kValorDesconto("VALOR_DESCONTO");
const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kMulta("PORCENTAGEM_MULTA");
const Coluna kCpfCnpjAvalista("CPF_CNPJ_AVALISTA");
const Coluna kTipoInscricaoAvalista("TIPO_INSCRICAO_SAC_AVAL_240");

// Keeps a missing value apart from zero: null and blank text both give nullopt. Tests against 0
// depend on this, since a blank IMPRIME_BOLETO must not be taken for 0.
std::optional<double> numero(Linha& l, const Coluna& c)
{
    kt::Field& f = l.Dado(c);
    if (f.IsNull() || TrimControles(f.AsString()).isEmpty())
        return std::nullopt;
    return l.Numero(c);
}

// Literal of one of two texts of the same width.
Campo SeNao(int inicio, const QString& nome, Condicao se, const QString& sim, const QString& nao)
{
    // The width is taken from sim alone, so a nao of another length would not match the field. The
    // texts are captured by value because the tables stay in a cache after the builder returns.
    return Calculado(inicio, sim.size(), Regra::Texto, nome, [se = std::move(se), sim, nao](Linha& l) { return se(l) ? sim : nao; });
}

// Opens all seven records. It is read from the row and not derived from Banco, because
// Banco::Outros stands for many different codes.
Campo CodigoBanco() { return Recorte(1, 3, Regra::K, QStringLiteral("CODIGO_BANCO_REMESSA")); }

// Segments P, Q and R: their number within the batch.
Campo NumeroNoLote()
{
    // The file header and the batch header come before the first segment. With records counted
    // from 1, the first P is record 3 and gets number 1 in the batch, its Q gets 2 and its R gets
    // 3. Another header record would require a different subtraction.
    return Calculado(9, 5, Regra::K, QStringLiteral("número do registro no lote"),
                     [](Linha& l) { return QString::number(l.NumeroRegistro() - 2); });
}

// Covers positions 1 to 17, so the fields that a segment adds must begin at 18.
std::vector<Campo> InicioSegmento(QChar segmento)
{
    return {
        CodigoBanco(),
        Literal(4, 4, QStringLiteral("0001")),
        Literal(8, 1, QStringLiteral("3")),
        NumeroNoLote(),
        Literal(14, 1, QString(segmento)),
        Brancos(15, 1),
        DaColuna(16, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
    };
}

// Expects resto to cover 18 to 240; the bank's changes are made later on the finished table.
Tabela ComInicio(QChar segmento, std::vector<Campo> resto)
{
    std::vector<Campo> campos = InicioSegmento(segmento);
    for (Campo& c : resto)
        campos.push_back(std::move(c));
    return Tabela(240, std::move(campos));
}

// Both lists are taken by value, so callers move theirs in and the result is assigned back. The
// fields of b follow those of a.
std::vector<Campo> Junta(std::vector<Campo> a, std::vector<Campo> b)
{
    for (Campo& c : b)
        a.push_back(std::move(c));
    return a;
}

// For these banks the 20 agreement positions are left blank in both headers.
bool semAcordo(Banco b) { return b == Banco::Sicoob || b == Banco::Itau || b == Banco::Banestes; }

// Positions 033-052 of the file header and 034-053 of the batch header.
Campo Acordo(int inicio, Banco banco)
{
    return semAcordo(banco) ? Brancos(inicio, 20) : DaColuna(inicio, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"));
}

// Fills the whole account area when item is not 0, under the numeric rule Regra::K; Acordo writes
// the same column under Regra::S.
Campo Identificacao(int inicio) { return DaColuna(inicio, 20, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")); }

// The account block and what follows it in its 20 positions.
std::vector<Campo> Conta(int inicio, Banco banco, int item, bool cabecalhoArquivo)
{
    // For item 1 the bank makes no difference: one field takes all 20 positions.
    if (item != 0)
        return {Identificacao(inicio)};
    // BlocoConta fills 19 positions and the twentieth is added here, since it depends on the
    // record too. In the file header, with inicio 53, position 72 is "0", but blank for Banestes;
    // in the batch header and in segment P it is blank.
    std::vector<Campo> c = BlocoConta(inicio, banco);
    if (cabecalhoArquivo && banco != Banco::Banestes)
        c.push_back(Literal(inicio + 19, 1, QStringLiteral("0")));
    else
        c.push_back(Brancos(inicio + 19, 1));
    return c;
}

// The list leaves two openings: 53 to 72, which Conta fills, and 172 to 240, which the switch
// fills. Each case must supply exactly 69 positions, as Itau does with 54 + 3 + 12.
Tabela CabecalhoArquivo(Banco banco, int item)
{
    std::vector<Campo> c = {
        CodigoBanco(),
        Literal(4, 4, QStringLiteral("0000")),
        Literal(8, 1, QStringLiteral("0")),
        Brancos(9, 9),
        SegundoCaractere(18, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(19, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Acordo(33, banco),
        Recorte(73, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Recorte(103, 30, Regra::S, QStringLiteral("NOME_BANCO_REMESSA"), kNome),
        Brancos(133, 10),
        Literal(143, 1, QStringLiteral("1")),
        DaColuna(144, 14, Regra::K, QStringLiteral("DATA_HORA_REMESSA_240")),
        DaColuna(158, 6, Regra::K, QStringLiteral("NUMERO_REMESSA")),
        DaColuna(164, 3, Regra::K, QStringLiteral("VERSAO_LEIAUTE_ARQUIVO")),
        DaColuna(167, 5, Regra::K, QStringLiteral("DENSIDADE_GRAVACAO")),
    };
    c = Junta(std::move(c), Conta(53, banco, item, true));
    switch (banco) {
    case Banco::Itau:
        c = Junta(std::move(c), {Brancos(172, 54), Zeros(226, 3), Brancos(229, 12)});
        break;
    case Banco::Banestes:
        c = Junta(std::move(c), {
                                    Calculado(172, 7, Regra::S, QStringLiteral("TIPO_COBRANCA"),
                                              [](Linha& l) {
                                                  // "CARNES" has six letters in a field of seven, so
                                                  // the field goes through Regra::S and not through
                                                  // SeNao, which needs equal widths. A blank
                                                  // TIPO_COBRANCA gives "REMESSA".
                                                  return Igual(l, kTipoCobranca, 1) ? QStringLiteral("CARNES")
                                                                                    : QStringLiteral("REMESSA");
                                              }),
                                    Brancos(179, 62),
                                });
        break;
    default:
        c.push_back(Brancos(172, 69));
    }
    return Tabela(240, std::move(c));
}

// The company's registration is 15 wide here against 14 in the file header, which moves the
// agreement to 34, the account to 54 and the name to 74, one position later each.
Tabela CabecalhoLote(Banco banco, int item)
{
    std::vector<Campo> c = {
        CodigoBanco(),
        Literal(4, 4, QStringLiteral("0001")),
        Literal(8, 1, QStringLiteral("1")),
        Literal(9, 1, QStringLiteral("R")),
        Literal(10, 2, QStringLiteral("01")),
        banco == Banco::Itau ? Literal(12, 2, QStringLiteral("00")) : Brancos(12, 2),
        DaColuna(14, 3, Regra::K, QStringLiteral("VERSAO_LEIAUTE_LOTE")),
        Brancos(17, 1),
        SegundoCaractere(18, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(19, 15, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Acordo(34, banco),
        Recorte(74, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Brancos(104, 80),
        DaColuna(184, 8, Regra::K, QStringLiteral("NUMERO_REMESSA")),
        DaColuna(192, 8, Regra::K, QStringLiteral("DATA_REMESSA_240")),
        Zeros(200, 8),
        Brancos(208, 33),
    };
    return Tabela(240, Junta(std::move(c), Conta(54, banco, item, false)));
}

// 038-057: the title at the bank. Banestes takes 038-060, its wallet "1" in the place of
// the document type's blank, so that every later field stays where the layout puts it.
std::vector<Campo> NumeroNoBanco(Banco banco, int item)
{
    // "03" when TIPO_COBRANCA is 1, and "01" for anything else, a blank included. Sicoob puts it
    // at 50 and Banestes at 58.
    const auto modalidade = [](int inicio) {
        return SeNao(inicio, QStringLiteral("TIPO_COBRANCA"), [](Linha& l) { return Igual(l, kTipoCobranca, 1); },
                     QStringLiteral("03"), QStringLiteral("01"));
    };
    switch (banco) {
    case Banco::Sicoob:
        return {
            Recorte(38, 10, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Literal(48, 2, QStringLiteral("01")),
            modalidade(50),
            Literal(52, 1, QStringLiteral("4")),
            Brancos(53, 5),
        };
    // Takes 10 + 10 + 2 + 1 = 23 positions, three more than the other cases, and so also replaces
    // the wallet at 58, the "0" at 59 and the blank at 60.
    case Banco::Banestes:
        return {
            Recorte(38, 10, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Brancos(48, 10),
            modalidade(58),
            Literal(60, 1, QStringLiteral("1")),
        };
    case Banco::Brasil:
        // Item 0 writes the number in a field of 20 but accepts at most 17 characters. With item 1
        // the case ends in the blanks at the bottom.
        if (item == 0)
            return {Calculado(38, 20, Regra::S, QStringLiteral("NOSSO_NUMERO"), [c = Coluna("NOSSO_NUMERO")](Linha& l) {
                return MaiusculasAscii(SemCorte(l.Texto(c), 17));
            })};
        break;
    // Eight zeros and a number of 12 make up the 20 positions.
    case Banco::Cresol:
        return {Zeros(38, 8), Recorte(46, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas)};
    default:
        break;
    }
    // No number of the bank's own: blanks keep the fields that follow in place.
    return {Brancos(38, 20)};
}

Tabela SegmentoP(Banco banco, int item)
{
    // The code for a title with protest days; a title without them gets "3" from any bank.
    const QString protesto = banco == Banco::Cresol ? QStringLiteral("1") : QStringLiteral("2");
    // The common segment, complete from 1 to 240. The two runs of blanks at 18 and 38 just hold
    // the places, and both are replaced through mudancas. When DIAS_PROTESTO is blank, zero or
    // negative, the days field receives an empty text along with code "3".
    const Tabela base = ComInicio(u'P', {
        Brancos(18, 20),   // the account, below
        Brancos(38, 20),   // the title at the bank, below
        Calculado(58, 1, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO"), [c = Coluna("CARTEIRA_IMPRESSAO")](Linha& l) {
            // A wallet of two digits is reduced to its first: "17" gives "1".
            return TrimControles(l.Texto(c).left(1));
        }),
        Literal(59, 1, QStringLiteral("0")),
        Brancos(60, 1),
        SeNao(61, QStringLiteral("IMPRIME_BOLETO"), [](Linha& l) { return Igual(l, kImprimeBoleto, 0); }, QStringLiteral("11"),
              QStringLiteral("22")),
        Recorte(63, 15, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        DaColuna(78, 8, Regra::K, QStringLiteral("DATA_VENCIMENTO_240")),
        DaColuna(86, 15, Regra::K, QStringLiteral("VALOR")),
        Zeros(101, 5),
        Brancos(106, 1),
        Literal(107, 2, QStringLiteral("02")),
        SeNao(109, QStringLiteral("ACEITE_COBRANCA"),
              [](Linha& l) { return MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S"; }, QStringLiteral("A"),
              QStringLiteral("N")),
        DaColuna(110, 8, Regra::K, QStringLiteral("DATA_EMISSAO_240")),
        SeNao(118, QStringLiteral("PORCENTAGEM_MORA_DIARIA"), [](Linha& l) { return MaiorQueZero(l, kMoraDiaria); },
              QStringLiteral("2"), QStringLiteral("0")),
        DaColuna(119, 8, Regra::K, QStringLiteral("DATA_VENCIMENTO_240")),
        DaColuna(127, 15, Regra::K, QStringLiteral("PORCENTAGEM_MORA_MES")),
        SeNao(142, QStringLiteral("VALOR_DESCONTO"), [](Linha& l) { return MaiorQueZero(l, kValorDesconto); },
              QStringLiteral("1"), QStringLiteral("0")),
        DaColuna(143, 8, Regra::K, QStringLiteral("DATA_DESCONTO_240")),
        DaColuna(151, 15, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(166, 15),
        DaColuna(181, 15, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        Recorte(196, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        SeNao(221, QStringLiteral("DIAS_PROTESTO"), [](Linha& l) { return MaiorQueZero(l, kDiasProtesto); }, protesto,
              QStringLiteral("3")),
        Calculado(222, 2, Regra::K, QStringLiteral("DIAS_PROTESTO"),
                  [](Linha& l) { return MaiorQueZero(l, kDiasProtesto) ? l.Texto(kDiasProtesto) : QString(); }),
        Literal(224, 1, QStringLiteral("0")),
        Brancos(225, 3),
        DaColuna(228, 2, Regra::K, QStringLiteral("MOEDA")),
        Zeros(230, 10),
        Brancos(240, 1),
    });
    // These two lists replace the held places for every bank, before the switch adds what is
    // particular to one.
    std::vector<Campo> mudancas = Junta(Conta(18, banco, item, false), NumeroNoBanco(banco, item));
    switch (banco) {
    case Banco::Banestes:
        mudancas.push_back(Literal(106, 1, QStringLiteral("0")));
        break;
    // The interest code is fixed at "1", whatever the row's percentage, and 127 to 141 takes
    // VALOR_MORA_DIARIA_133 instead of the monthly percentage. Zeros run to the end of the record,
    // covering position 240, which is blank in the common segment.
    case Banco::Cresol:
        mudancas = Junta(std::move(mudancas), {
                                                  Literal(118, 1, QStringLiteral("1")),
                                                  DaColuna(127, 15, Regra::K, QStringLiteral("VALOR_MORA_DIARIA_133")),
                                                  Zeros(230, 11),
                                              });
        break;
    // The five zeros at 58 also replace the wallet and the code that depends on IMPRIME_BOLETO.
    // The interest and discount codes are fixed at "0" even when the row has amounts, and the
    // zeros from 227 take the place of the currency.
    case Banco::Itau:
        // Document number in 063-072 and the daily interest amount in 127-141, both
        // zero- or blank-filled to their layout widths.
        mudancas = Junta(std::move(mudancas), {
                                                  Zeros(58, 5),
                                                  Recorte(63, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
                                                  Brancos(73, 5),
                                                  Literal(118, 1, QStringLiteral("0")),
                                                  DaColuna(127, 15, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
                                                  Literal(142, 1, QStringLiteral("0")),
                                                  Brancos(225, 2),
                                                  Zeros(227, 13),
                                                  Brancos(240, 1),
                                              });
        break;
    default:
        break;
    }
    return base.Altera(std::move(mudancas));
}

// The payer and, when ImprimeAvalista allows it, the guarantor. The account plays no part here, so
// the segment does not depend on item.
Tabela SegmentoQ(Banco banco)
{
    const Tabela base = ComInicio(u'Q', {
        SegundoCaractere(18, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(19, 15, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(34, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Recorte(74, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kNome),
        Recorte(114, 15, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kNome),
        DaColuna(129, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Recorte(137, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kNome),
        Recorte(152, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
        // The guarantor, when the account prints it: each field blank otherwise.
        Calculado(154, 1, Regra::S, QStringLiteral("TIPO_INSCRICAO_SAC_AVAL_240"),
                  [](Linha& l) {
                      // The second character is the one wanted, so "02" gives "2". The number is
                      // formatted just when the guarantor is printed; otherwise the empty text
                      // under Regra::S leaves a blank and not a zero.
                      return ImprimeAvalista(l) ? Formata(Regra::K, l.Texto(kTipoInscricaoAvalista).mid(1, 1), 1) : QString();
                  }),
        Calculado(155, 15, Regra::S, QStringLiteral("CPF_CNPJ_AVALISTA"),
                  [](Linha& l) {
                      // The filling to 15 happens inside the condition for the same reason: a
                      // guarantor that is not printed must leave blanks.
                      return ImprimeAvalista(l) ? l.Form().RetZero(l.Texto(kCpfCnpjAvalista), 15) : QString();
                  }),
        Calculado(170, 40, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista),
        DaColuna(210, 3, Regra::K, QStringLiteral("BANCO_CORRESPONDENTE")),
        Recorte(213, 20, Regra::K, QStringLiteral("NOSSO_NUMERO_BCOCORRESPONDENTE"), Maiusculas),
        Brancos(233, 8),
    });
    switch (banco) {
    // The name is cut to 30 and ten blanks keep the address at 74. The correspondent bank and its
    // number, 210 to 232, are replaced by zeros and blanks.
    case Banco::Itau:
        return base.Altera({
            Recorte(34, 30, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
            Brancos(64, 10),
            Zeros(210, 3),
            Brancos(213, 28),
        });
    // Like Itau, drops the correspondent bank's two fields, with its own pattern of zeros and
    // blanks: 3 + 6 + 4 + 10 positions.
    case Banco::Banestes:
        return base.Altera({Zeros(210, 3), Brancos(213, 6), Zeros(219, 4), Brancos(223, 10)});
    // No guarantor is written for this bank even when ImprimeAvalista holds: zeros for type and
    // number, blanks for the name.
    case Banco::Cresol:
        return base.Altera({Zeros(154, 1), Zeros(155, 15), Brancos(170, 40)});
    default:
        return base;
    }
}

// The same for all banks and both items. The fine's code is "2" just for a percentage above zero,
// while the date and the percentage are written in any case. The rest, from 18 on, is fixed zeros
// and blanks.
Tabela SegmentoR()
{
    return ComInicio(u'R', {
        Zeros(18, 1),
        Zeros(19, 8),
        Zeros(27, 15),
        Zeros(42, 1),
        Zeros(43, 8),
        Zeros(51, 15),
        SeNao(66, QStringLiteral("PORCENTAGEM_MULTA"), [](Linha& l) { return MaiorQueZero(l, kMulta); }, QStringLiteral("2"),
              QStringLiteral("0")),
        DaColuna(67, 8, Regra::K, QStringLiteral("DATA_VENCIMENTO_240")),
        DaColuna(75, 15, Regra::K, QStringLiteral("PORCENTAGEM_MULTA_2C")),
        Brancos(90, 110),
        Zeros(200, 16),
        Brancos(216, 1),
        Zeros(217, 12),
        Brancos(229, 2),
        Zeros(231, 1),
        Brancos(232, 9),
    });
}

// The batch's count leaves out the file header. With one title the records are two headers, P, Q
// and R, so this trailer is record 6 and writes 5: the batch header, three segments and itself.
Tabela TrailerLote(Banco banco)
{
    const Tabela base(240, {
        CodigoBanco(),
        Literal(4, 4, QStringLiteral("0001")),
        Literal(8, 1, QStringLiteral("5")),
        Brancos(9, 9),
        Calculado(18, 6, Regra::K, QStringLiteral("quantidade de registros do lote"),
                  [](Linha& l) { return QString::number(l.NumeroRegistro() - 1); }),
        DaColuna(24, 6, Regra::K, QStringLiteral("QTDE_COBRANCA_SIMPLES")),
        DaColuna(30, 17, Regra::K, QStringLiteral("VALOR_COBRANCA_SIMPLES")),
        DaColuna(47, 6, Regra::K, QStringLiteral("QTDE_COBRANCA_VINCULADA")),
        DaColuna(53, 17, Regra::K, QStringLiteral("VALOR_COBRANCA_VINCULADA")),
        DaColuna(70, 6, Regra::K, QStringLiteral("QTDE_COBRANCA_CAUCIONADA")),
        DaColuna(76, 17, Regra::K, QStringLiteral("VALOR_COBRANCA_CAUCIONADA")),
        DaColuna(93, 6, Regra::K, QStringLiteral("QTDE_COBRANCA_DESCONTADA")),
        DaColuna(99, 17, Regra::K, QStringLiteral("VALOR_COBRANCA_DESCONTADA")),
        Brancos(116, 125),
    });
    // The totals are four pairs of 6 + 17 positions, 24 to 115, or 92 in all. Brasil blanks them
    // through to 240, Cresol fills them with zeros, and Itau zeroes just the last two pairs, 70 to
    // 115.
    switch (banco) {
    case Banco::Brasil:
        return base.Altera({Brancos(24, 217)});
    case Banco::Cresol:
        return base.Altera({Zeros(24, 92)});
    case Banco::Itau:
        return base.Altera({Zeros(70, 46)});
    default:
        return base;
    }
}

// The batch count is fixed at 000001, in keeping with the single batch. As the last record, its
// own number is also the file's total: 7 for a remittance of one title.
Tabela TrailerArquivo()
{
    return Tabela(240, {
        CodigoBanco(),
        Literal(4, 4, QStringLiteral("9999")),
        Literal(8, 1, QStringLiteral("9")),
        Brancos(9, 9),
        Literal(18, 6, QStringLiteral("000001")),
        NumeroDoRegistro(24, 6, Regra::K),
        Zeros(30, 6),
        Brancos(36, 205),
    });
}

} // namespace

// Codes without a case are not refused: 237, for example, gives Outros and takes the common
// records.
Banco BancoDoCodigo(int codigo)
{
    switch (codigo) {
    case 1:
        return Banco::Brasil;
    case 21:
        return Banco::Banestes;
    case 133:
        return Banco::Cresol;
    case 341:
        return Banco::Itau;
    case 756:
        return Banco::Sicoob;
    default:
        return Banco::Outros;
    }
}

// Every case must fill exactly 19 positions from inicio, because Conta writes the next one. Itau
// has 1 + 4 + 1 + 7 + 5 + 1 and carries no check digits; Banestes puts zeros where the others have
// the agency.
std::vector<Campo> BlocoConta(int inicio, Banco banco)
{
    const int i = inicio;
    switch (banco) {
    case Banco::Itau:
        return {
            Zeros(i, 1),
            Recorte(i + 1, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Brancos(i + 5, 1),
            Zeros(i + 6, 7),
            Recorte(i + 13, 5, Regra::K, QStringLiteral("CONTA_CORRENTE")),
            Brancos(i + 18, 1),
        };
    case Banco::Banestes:
        return {
            Zeros(i, 5),
            Brancos(i + 5, 1),
            Recorte(i + 6, 12, Regra::K, QStringLiteral("CONTA_CORRENTE")),
            Zeros(i + 18, 1),
        };
    default:
        return {
            Recorte(i, 5, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
            Recorte(i + 5, 1, Regra::S, QStringLiteral("DIGITO_AGENCIA"), Maiusculas),
            Recorte(i + 6, 12, Regra::K, QStringLiteral("CONTA_CORRENTE")),
            Recorte(i + 18, 1, Regra::S, QStringLiteral("DIGITO_CONTA_CORRENTE")),
        };
    }
}

// Null and blank become 0 here, so a caller that must tell them from a real zero needs Igual
// instead.
double NumeroOuZero(Linha& linha, const Coluna& coluna) { return numero(linha, coluna).value_or(0); }

// A missing value counts as not above zero, so the code fields that use this fall to their second
// text.
bool MaiorQueZero(Linha& linha, const Coluna& coluna)
{
    const std::optional<double> v = numero(linha, coluna);
    return v && *v > 0;
}

// A missing value equals nothing, not even 0. The comparison is exact, which suits the small whole
// codes it is used for.
bool Igual(Linha& linha, const Coluna& coluna, double valor)
{
    const std::optional<double> v = numero(linha, coluna);
    return v && *v == valor;
}

// Reduces a two-character code to its last digit: "02" gives "2". A text of a single character
// gives an empty one, not that character.
Campo SegundoCaractere(int inicio, const QString& coluna)
{
    return Calculado(inicio, 1, Regra::K, coluna, [c = Coluna(coluna)](Linha& l) { return l.Texto(c).mid(1, 1); });
}

// The tables depend on nothing but the pair in the key, and row values are read later, so one set
// serves every remittance of that bank and item. The returned reference stays valid when more
// pairs are added, since std::map does not move its elements.
const Registros& RegistrosDoBanco(Banco banco, int item)
{
    static std::map<std::pair<Banco, int>, Registros> feitos;
    const auto chave = std::make_pair(banco, item);
    auto it = feitos.find(chave);
    if (it == feitos.end())
        it = feitos
                 .emplace(chave, Registros{CabecalhoArquivo(banco, item), CabecalhoLote(banco, item), SegmentoP(banco, item),
                                           SegmentoQ(banco), SegmentoR(), TrailerLote(banco), TrailerArquivo()})
                 .first;
    return it->second;
}

QString Recusa() { return QString::fromUtf8("Layout não disponível para o Banco informado."); }

// The order of the lists is the order of the file, and NumeroNoLote and the batch trailer's count
// rely on there being exactly two headers. The same refusal text serves both messages.
LayoutRemessa Layout(const Registros& registros, const QString& recusa)
{
    LayoutRemessa l;
    l.mensagemCnab240 = recusa;
    l.mensagemLayout = recusa;
    l.itensAceitos = {FormatoRemessa::Cnab240Febraban, FormatoRemessa::Cnab400};
    l.cabecalho = {{registros.arquivo, {}}, {registros.lote, {}}};
    l.porLinha = {{registros.p, {}}, {registros.q, {}}, {registros.r, {}}};
    l.rodape = {{registros.trailerLote, {}}, {registros.trailerArquivo, {}}};
    return l;
}

} // namespace kt::layouts::cnab240

using namespace kt::layouts;

void GeraRemessaCobrancaCNAB240(TContextoRemessa*& form)
{
    // Every row of a remittance names the remittance's bank: the first one chooses the
    // bank's records for the whole file (an empty remittance takes the common ones).
    const FormatoRemessa formato = form->Formato();
    // Stays Outros when the format is not accepted, when there are no rows and when the first
    // row's code is null or blank.
    cnab240::Banco banco = cnab240::Banco::Outros;
    kt::DataSet& linhas = form->qryRemessaCNAB400();
    // The bank must come from the first row, wherever the cursor was left before.
    linhas.First();
    if ((formato == FormatoRemessa::Cnab240Febraban || formato == FormatoRemessa::Cnab400) && !linhas.Eof()) {
        const kt::Field& codigo = linhas.FieldByName(QStringLiteral("CODIGO_BANCO_REMESSA"));
        // The blank test comes before the conversion, so AsFloat is not asked to read an empty
        // text.
        if (!codigo.IsNull() && !TrimControles(codigo.AsString()).isEmpty())
            banco = cnab240::BancoDoCodigo(static_cast<int>(codigo.AsFloat()));
    }
    // The Cnab400 choice also produces 240-character records here; it just selects item 1, the
    // variant with the identification in place of the account.
    const cnab240::Registros& registros = cnab240::RegistrosDoBanco(banco, formato == FormatoRemessa::Cnab400 ? 1 : 0);
    // The layout is put together anew on each call, unlike the tables it is made from.
    GeraRemessa(*form, cnab240::Layout(registros, cnab240::Recusa()));
}
