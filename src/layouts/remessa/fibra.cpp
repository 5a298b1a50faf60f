// Banco Fibra and the writers on its records: Fibra version 3, Voiter, C6, Banco do
// Nordeste, INTERCAP and Indusval. One detail line per row, numbered by the rows.
#include "layouts/remessa/fibra.h"

#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/conferencia_titulo.h"

#include <cmath>

namespace kt::layouts::fibra {

namespace {

const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");

} // namespace

Campo Texto(int inicio, int largura, const QString& coluna)
{
    return Recorte(inicio, largura, Regra::S, coluna, kNome);
}

// The name is computed by NomeAvalista instead of being read straight from the column. The width
// varies with the bank: 30 positions for Fibra, 40 for Voiter and Banco do Nordeste.
Campo Avalista(int inicio, int largura)
{
    return Recorte(inicio, largura, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kNome);
}

// Treats an absent value as none: a null, or a text that TrimControles leaves empty, gives 0
// before Numero is asked to read it. The writers below use it for fines, rebates and daily
// interest, where 0 leads to the field's zeros.
double NumeroOuZero(Linha& l, const Coluna& coluna)
{
    kt::Field& f = l.Dado(coluna);
    if (f.IsNull() || TrimControles(f.AsString()).isEmpty())
        return 0;
    return l.Numero(coluna);
}

QString Carteira(Linha& l) { return l.Form().RetSpace(l.Texto(kCarteira), 1); }

// Looks at the first character alone, in either case: "S", "s" and "Sim" give A, while "N" and an
// empty text give N. Banco do Nordeste's own test further down is exact and answers B instead of
// N.
QString AceiteMaiusculo(Linha& l) { return QString(MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S" ? u'A' : u'N'); }

// The other writers of this file start their headers from this one. What a writer does not replace
// it takes from here or from Sofisa's header, so a change in either reaches them.
const Tabela& Cabecalho()
{
    static const Tabela t = sofisa::Cabecalho().Altera({
        DaColuna(27, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(39, 8),
        Literal(77, 18, QStringLiteral("224BANCO FIBRA S/A")),
    });
    return t;
}

// Sofisa's detail with the company's own registration, Fibra's code and bank, the names
// and addresses under "text" and the rows' own line numbers.
const Tabela& Detalhe()
{
    // Here 63-83 holds 12 positions of the bank's number and 9 zeros. A writer that moves one of
    // these limits has to give new limits to the neighbours as well, as C6 does from 75 to 108.
    // The line number is the row's own, which works as long as a row writes one record.
    static const Tabela t = sofisa::Detalhe().Altera({
        DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
        DaColuna(18, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(30, 8),
        Recorte(63, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
        Zeros(75, 9),
        Brancos(84, 24),
        DaColuna(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
        Literal(140, 3, QStringLiteral("224")),
        DaColuna(148, 2, Regra::S, QStringLiteral("ESPECIE_BOLETO")),
        Texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Texto(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
        Texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        Avalista(352, 30),
        Literal(394, 1, QStringLiteral("0")),
        DaColuna(395, 6, Regra::K, QStringLiteral("SEQUENCIAL_LINHA")),
    });
    return t;
}

// The trailer that layoutFibra uses when it is given none; C6 and Voiter name it themselves.
// INTERCAP and Indusval pass another one, with the total under N.
const Tabela& Trailer()
{
    static const Tabela t = TrailerTotalLinhas(Regra::K);
    return t;
}

// Gives the fields of 87-107, 21 positions in all, to be placed in a table together. Both codes
// ask temMulta, so they agree: a fine of 2 gives "2" in 90 and "01" in 104-105, no fine gives "0"
// and "00". The 13 positions between them are written from their column either way.
std::vector<Campo> MultaPine()
{
    // The lambdas below capture it by copy, because the fields they belong to outlive this call.
    const auto temMulta = [](Linha& l) { return l.Numero(kPorcentagemMulta) > 0; };
    return {
        Brancos(87, 3),
        Calculado(90, 1, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [temMulta](Linha& l) { return QString(temMulta(l) ? u'2' : u'0'); }),
        DaColuna(91, 13, Regra::K, QStringLiteral("PORCENTAGEM_MULTA_4C")),
        Calculado(104, 2, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"),
                  [temMulta](Linha& l) { return temMulta(l) ? QStringLiteral("01") : QStringLiteral("00"); }),
        Brancos(106, 2),
    };
}

} // namespace kt::layouts::fibra

using namespace kt::layouts;

namespace {


// These stand outside kt::layouts::fibra, whose unnamed namespace has a kCarteira, a kAceite and a
// kPorcentagemMulta of its own. The using directive names kt::layouts and does not bring those in,
// so the writers need their own.
const Coluna kChave("CHAVE_ACESSO_NFE");
const Coluna kMoraDiaria("VALOR_MORA_DIARIA");
const Coluna kNumeroTitulo("NUMERO_TITULO");
const Coluna kCarteira("CARTEIRA_IMPRESSAO");
const Coluna kMultaFormatada("VALOR_MULTA_FORMATADO");
const Coluna kValorMulta("VALOR_MULTA");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kDataMulta("DATA_MULTA");
const Coluna kIdentificacao("IDENTIFICACAO_EMPRESA_COBRANCA");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kAbatimento("VALOR_ABATIMENTO");

const QString kFibra = QStringLiteral("o Banco Fibra");

// The whole part of the fine's percentage, in digits: 2.5 gives 02, 12 gives 12; 150, which
// two positions do not hold, is refused rather than written as 15.
QString multaInteira(Linha& l)
{
    // trunc drops the fraction without rounding, so 2.99 gives 2, and an empty percentage counts
    // as 0. SemCorte checks the digits before the field's rule sees them; the rule then pads 2 to
    // 02.
    return SemCorte(QString::number(static_cast<qint64>(std::trunc(fibra::NumeroOuZero(l, kPorcentagemMulta)))), 2);
}

// A column written as given: a value of another width stops the file, naming the title.
Campo exato(int inicio, int largura, const QString& coluna)
{
    // The closure keeps its own column and width, since the field goes on living in a static table
    // after this call.
    return Calculado(inicio, largura, Regra::Texto, coluna, [c = Coluna(coluna), largura](Linha& l) {
        const QString v = l.Texto(c);
        // Compares the length and nothing else. For VALOR in 13 positions "0000000012345" passes,
        // while "12345" is refused and not padded.
        if (v.size() != largura) {
            RecusaRemessa r;
            r.campo = c.Nome();
            r.valor = v;
            r.problema = QStringLiteral("não tem as %1 posições do layout").arg(largura);
            l.Recusa(std::move(r));
        }
        return v;
    });
}

// Indusval's file registers titles only (109-110 is always "01"): a write-off or any other
// instruction would reach the bank as a new title, so every title that is one is refused.
void somenteEntradas(Linha& l)
{
    static const Coluna kInstrucao("CODIGO_INSTRUCAO_COBRANCA");
    kt::DataSet& linhas = l.Linhas();
    // Visits every row: AnotaRecusa keeps a refusal and lets the loop go on, where the Recusa used
    // by exato stops the file at the first one. A single attempt therefore names all the titles
    // concerned.
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        const QString instrucao = TrimControles(l.Texto(kInstrucao));
        bool numero = false;
        // toInt sets numero before the right side of && reads it. "1" and "01" pass; "02" is
        // refused, and so are an empty text and "1A", which do not convert.
        if (instrucao.toInt(&numero) == 1 && numero)
            continue;
        RecusaRemessa r;
        // The text given below is a whole sentence with the title and the instruction already in
        // it, unlike the fragment that exato supplies.
        r.frase = true;
        r.titulo = l.IdentificaTitulo();
        r.campo = kInstrucao.Nome();
        r.valor = instrucao;
        r.problema = QString::fromUtf8("O layout do Banco Indusval só envia entradas de títulos: o título %1 tem a instrução \"%2\"")
                         .arg(r.titulo, instrucao);
        l.AnotaRecusa(std::move(r));
    }
    // The loop leaves the cursor past the last row. The titles are read from this same set, so
    // without going back to the first one the next reader would start at the end.
    linhas.First();
}

// Joins the tables into a layout that accepts the 400 format alone and writes one detail per row,
// since the condition beside detalhe is empty. The header and trailer come by value and are moved
// in; detalhe is copied, so the caller's table stays intact.
LayoutRemessa layoutFibra(const QString& banco, Tabela cabecalho, const Tabela& detalhe, Tabela trailer = fibra::Trailer())
{
    return LayoutCnab400(banco, {FormatoRemessa::Cnab400}, std::move(cabecalho), {{detalhe, {}}}, std::move(trailer));
}

} // namespace

void GeraRemessaCobrancaFibra(TContextoRemessa*& form)
{
    // Built on the first call and reused afterwards; form plays no part in building it. The
    // writers below keep to this pattern, most of them with a lambda that runs once because their
    // tables take several steps.
    static const LayoutRemessa layout = layoutFibra(kFibra, fibra::Cabecalho(), fibra::Detalhe());
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaFibraV3(TContextoRemessa*& form)
{
    // Version 3 divides 63-83 the other way round: 8 zeros and then 13 positions of the bank's
    // number, against 12 positions and 9 zeros in Fibra's detail. Both make 21, so 84 onwards
    // stays in place. The bank's code is read from the row instead of being the constant "224".
    static const LayoutRemessa layout = layoutFibra(kFibra, fibra::Cabecalho(),
                                                    fibra::Detalhe().Altera({
                                                        Zeros(63, 8),
                                                        Recorte(71, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
                                                        Recorte(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO"), Maiusculas),
                                                    }));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaVoiter(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        const QString voiter = QStringLiteral("o Banco Voiter");
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            Recorte(27, 18, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(45, 2),
            Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA")),
            Literal(77, 3, QStringLiteral("653")),
            Fixo(80, 15, Regra::S, QStringLiteral("VOITER")),
        });
        // The address takes 52 positions from 275 and so covers the neighbourhood's field at 315
        // as well. NUMERO_TITULO keeps its last ten characters: "123456789012" gives "3456789012".
        // VALOR has to arrive with exactly 13 positions, because exato does not pad it. The daily
        // interest is rounded to a whole number, so 2.5 gives 3 and an empty value gives 0.
        const Tabela detalhe = fibra::Detalhe().Altera({
            Literal(2, 2, QStringLiteral("02")),
            DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
            Recorte(18, 18, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(36, 2),
            DaColuna(38, 25, Regra::S, QStringLiteral("SEU_NUMERO")),
            Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO")),
            Brancos(71, 13),
            DaColuna(84, 3, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
            Brancos(87, 21),
            DaColuna(108, 1, Regra::S, QStringLiteral("TIPO_CARTEIRA")),
            Calculado(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), [](Linha& l) { return l.Texto(kNumeroTitulo).right(10); }),
            exato(127, 13, QStringLiteral("VALOR")),
            Brancos(140, 8),
            Recorte(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
            Recorte(157, 2, Regra::S, QStringLiteral("INSTRUCAO_1")),
            Recorte(159, 2, Regra::S, QStringLiteral("INSTRUCAO_2")),
            Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA"),
                      [](Linha& l) { return QString::number(std::llround(fibra::NumeroOuZero(l, kMoraDiaria))); }),
            Brancos(193, 13),
            DaColuna(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO")),
            fibra::Texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            fibra::Texto(275, 52, QStringLiteral("ENDERECO_CLIENTE")),
            fibra::Avalista(352, 40),
            DaColuna(392, 2, Regra::S, QStringLiteral("DIAS_PROTESTO")),
            Brancos(394, 1),
        });
        // Cnab444 is among the formats although there is no record of 444 positions: the choice is
        // let through so that prepara can answer it.
        LayoutRemessa l = LayoutCnab400(voiter, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, cabecalho, {{detalhe, {}}}, fibra::Trailer());
        // Item 2 has a message of its own.
        l.prepara = [voiter](Linha& linha) {
            // The bank's name is held by copy, because the static layout outlives the lambda that
            // builds it. The message has to come before Abort, which ends the generation.
            if (linha.Form().Formato() == FormatoRemessa::Cnab444) {
                linha.Form().ExibeMensagem(QStringLiteral("Layout \"CNAB444\" não disponível para %1.").arg(voiter), erro);
                Abort();
            }
        };
        return l;
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaC6Bank(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // The 286 blanks from 101 end at 386 and leave 387-394 for the remittance number. Changing
        // the width of one means changing the other.
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            Recorte(27, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA")),
            Literal(77, 3, QStringLiteral("336")),
            Brancos(80, 15),
            DaColuna(95, 6, Regra::N, QStringLiteral("DATA_REMESSA")),
            Brancos(101, 286),
            DaColuna(387, 8, Regra::N, QStringLiteral("NUMERO_REMESSA")),
        });
        // The wallet has two positions here, 107-108, one more than in Fibra's detail, so the
        // blanks before it end at 106. The guarantor's 352-381 is inherited, and the fine starts
        // right after it at 382. The due date is written twice, in 121-126 and in 386-391.
        const Tabela detalhe = fibra::Detalhe().Altera({
            DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
            Recorte(18, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            DaColuna(38, 25, Regra::K, QStringLiteral("SEU_NUMERO")),
            Recorte(63, 12, Regra::K, QStringLiteral("NOSSO_NUMERO")),
            Brancos(75, 8),
            Calculado(83, 3, Regra::Texto, QStringLiteral("CARTEIRA_IMPRESSAO"), [](Linha& l) {
                // Wallet 20 writes 336, the same code as in 77-79 of the header; another wallet,
                // such as 10, writes 000.
                return l.Form().RetZero(l.Texto(kCarteira), 2) == u"20" ? QStringLiteral("336") : QStringLiteral("000");
            }),
            Brancos(86, 21),
            DaColuna(107, 2, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
            DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
            DaColuna(121, 6, Regra::N, QStringLiteral("DATA_VENCIMENTO")),
            DaColuna(127, 13, Regra::N, QStringLiteral("VALOR")),
            Brancos(140, 8),
            DaColuna(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
            DaColuna(151, 6, Regra::N, QStringLiteral("DATA_EMISSAO")),
            DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
            DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
            DaColuna(161, 13, Regra::N, QStringLiteral("VALOR_MORA_DIARIA")),
            DaColuna(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO")),
            DaColuna(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO")),
            Calculado(193, 6, Regra::N, QStringLiteral("DATA_MULTA"), [](Linha& l) {
                // Six zeros replace the date when VALOR_MULTA_FORMATADO is empty or not above 0.
                // The flag in 382 asks VALOR_MULTA and 383-384 come from PORCENTAGEM_MULTA, so the
                // fine depends on three columns that have to agree in the row.
                return fibra::NumeroOuZero(l, kMultaFormatada) > 0 ? l.Texto(kDataMulta) : QStringLiteral("000000");
            }),
            Brancos(199, 7),
            DaColuna(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO")),
            fibra::Texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            Calculado(382, 1, Regra::Texto, QStringLiteral("VALOR_MULTA"),
                      [](Linha& l) { return QString(l.Numero(kValorMulta) > 0 ? u'2' : u'0'); }),
            // The percentage's whole part: its text would put the decimal comma in the field.
            Calculado(383, 2, Regra::N, QStringLiteral("PORCENTAGEM_MULTA"), multaInteira),
            Brancos(385, 1),
            DaColuna(386, 6, Regra::N, QStringLiteral("DATA_VENCIMENTO")),
            Brancos(394, 1),
        });
        // Item 2 appends the row's access key; a row without one keeps its 400 positions.
        const auto comChave = [](Linha& l) { return l.Form().Formato() == FormatoRemessa::Cnab444 && !l.Texto(kChave).isEmpty(); };
        // The second condition negates the first, so a row writes exactly one of the two records.
        // Under Cnab400 comChave is false and the short one is used. Under Cnab444 a row with a
        // key gets 401-444 through exato, which refuses a key of 43 characters instead of padding
        // it.
        return ComDigitoBradesco(
            ComMotivos(LayoutCnab400(QStringLiteral("o Banco C6Bank"), {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, cabecalho,
                                     {
                                         {detalhe.Estende({exato(401, 44, QStringLiteral("CHAVE_ACESSO_NFE"))}), comChave},
                                         {detalhe, [comChave](Linha& l) { return !comChave(l); }},
                                     },
                                     fibra::Trailer()),
                       RecusasC6()));
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaBancoNordeste(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // left(14) holds the company's code to the width that the detail gives it in 18-31,
        // although the header's field has 20 positions.
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            Calculado(27, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA"),
                      [](Linha& l) { return l.Texto(kIdentificacao).left(14); }),
            Fixo(77, 18, Regra::S, QStringLiteral("004B.DO NORDESTE")),
        });
        // Blanks take the place of the company's registration in 2-17. The fine goes to 32-33 as a
        // whole percentage, so 12.5 is written 12. The zeros from 71 run to 99, past the end of
        // Fibra's own zeros, so the blanks start again at 100. Acceptance is an exact test: "S"
        // gives A, while "s" and "Sim" give B.
        const Tabela detalhe = fibra::Detalhe().Altera({
            Brancos(2, 16),
            Recorte(18, 14, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Calculado(32, 2, Regra::K, QStringLiteral("PORCENTAGEM_MULTA"), multaInteira),
            Brancos(34, 4),
            Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO")),
            Zeros(71, 29),
            Brancos(100, 8),
            Recorte(108, 1, Regra::K, QStringLiteral("CARTEIRA_REMESSA")),
            Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
            Zeros(140, 7),
            Brancos(147, 1),
            Recorte(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                      [](Linha& l) { return QString(l.Texto(kAceite) == u"S" ? u'A' : u'B'); }),
            fibra::Texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            fibra::Avalista(352, 40),
            DaColuna(394, 1, Regra::K, QStringLiteral("MOEDA")),
        });
        return layoutFibra(QStringLiteral("o Banco do Nordeste"), cabecalho, detalhe);
    }();
    GeraRemessa(*form, layout);
}

namespace {

// INTERCAP and Indusval fit every name and address with upper case, A and the accents
// removed after it; the trailer takes TOTAL_LINHAS under N.
Campo maiusculoSemAcento(int inicio, int largura, const QString& coluna) { return DaColuna(inicio, largura, Regra::UAR, coluna); }

// Upper case, N-fit, accents removed: a field of digits, where a control character stops
// the file as in every other one.
Campo numeroMaiusculo(int inicio, int largura, const QString& coluna)
{
    // The fitting is done here, under N between the upper-casing and the removal of accents, so
    // the field itself is Regra::Texto and takes the result as it stands.
    Campo campo = Calculado(inicio, largura, Regra::Texto, coluna, [c = Coluna(coluna), largura](Linha& l) {
        return RetiraAcentos(Formata(Regra::N, MaiusculasAscii(l.Texto(c)), largura));
    });
    // The rule is Regra::Texto, so the field has to be marked as a number by hand; the treatment
    // of control characters described above depends on this mark.
    campo.natureza = Natureza::Numero;
    return campo;
}

// Starts at 352 for both banks. INTERCAP takes 30 positions and fills 382-391 with blanks;
// Indusval takes 40, which end at 391 as well. The text comes from NomeAvalista, so
// maiusculoSemAcento, which is given just a column, does not serve here.
Campo avalistaMaiusculo(int largura)
{
    return Calculado(352, largura, Regra::UAR, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista);
}

} // namespace

void GeraRemessaCobrancaINTERCAP(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // The company's code fills 27-46 whole, where Fibra has 12 positions and 8 blanks. It
        // comes from CODIGO_EMPRESA_BANCO, the column that 18-37 of the detail also takes, there
        // under A.
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            DaColuna(27, 20, Regra::N, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            DaColuna(47, 30, Regra::URA, QStringLiteral("NOME_EMPRESA")),
            Literal(77, 3, QStringLiteral("630")),
            Fixo(80, 15, Regra::S, QStringLiteral("INTERCAP")),
            DaColuna(95, 6, Regra::N, QStringLiteral("DATA_REMESSA")),
        });
        // Written out in full instead of altered from Fibra's, so changes to Fibra's or Sofisa's
        // detail do not reach it, and its fields must cover 1 to 400 by themselves without gap or
        // overlap. The bank's number is eight zeros in 63-70, and 111-120 carries SEU_NUMERO,
        // where Voiter and C6 put NUMERO_TITULO.
        const Tabela detalhe(400, {
            Literal(1, 1, QStringLiteral("1")),
            DaColuna(2, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
            DaColuna(4, 14, Regra::N, QStringLiteral("INSCRICAO_EMPRESA")),
            DaColuna(18, 20, Regra::A, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(38, 25),
            Literal(63, 8, QStringLiteral("00000000")),
            Brancos(71, 37),
            Literal(108, 1, QStringLiteral("1")),
            DaColuna(109, 2, Regra::N, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            DaColuna(111, 10, Regra::UA, QStringLiteral("SEU_NUMERO")),
            DaColuna(121, 6, Regra::N, QStringLiteral("DATA_VENCIMENTO")),
            DaColuna(127, 13, Regra::N, QStringLiteral("VALOR")),
            Literal(140, 3, QStringLiteral("630")),
            Literal(143, 5, QStringLiteral("00000")),
            Calculado(148, 2, Regra::Texto, QStringLiteral("ESPECIE_BOLETO"), sofisa::EspecieDmNp),
            Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
            DaColuna(151, 6, Regra::N, QStringLiteral("DATA_EMISSAO")),
            DaColuna(157, 2, Regra::N, QStringLiteral("INSTRUCAO_1")),
            DaColuna(159, 2, Regra::N, QStringLiteral("INSTRUCAO_2")),
            DaColuna(161, 13, Regra::N, QStringLiteral("VALOR_MORA_DIARIA")),
            DaColuna(174, 6, Regra::N, QStringLiteral("DATA_DESCONTO")),
            DaColuna(180, 13, Regra::N, QStringLiteral("VALOR_DESCONTO")),
            Zeros(193, 13),
            DaColuna(206, 13, Regra::N, QStringLiteral("VALOR_ABATIMENTO")),
            DaColuna(219, 2, Regra::N, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
            DaColuna(221, 14, Regra::N, QStringLiteral("CPF_CNPJ_CLIENTE")),
            maiusculoSemAcento(235, 30, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            Brancos(265, 10),
            maiusculoSemAcento(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
            maiusculoSemAcento(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
            numeroMaiusculo(327, 8, QStringLiteral("CEP_CLIENTE")),
            maiusculoSemAcento(335, 15, QStringLiteral("CIDADE_CLIENTE")),
            maiusculoSemAcento(350, 2, QStringLiteral("UF_CLIENTE")),
            avalistaMaiusculo(30),
            Brancos(382, 10),
            numeroMaiusculo(392, 2, QStringLiteral("DIAS_PROTESTO")),
            Literal(394, 1, QStringLiteral("0")),
            DaColuna(395, 6, Regra::N, QStringLiteral("SEQUENCIAL_LINHA")),
        });
        return layoutFibra(QStringLiteral("o Banco INTERCAP"), cabecalho, detalhe, TrailerTotalLinhas(Regra::N));
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaIndusval(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // The 289 blanks from 101 end at 389, which leaves 390-394 for the remittance number: five
        // positions, against eight at C6.
        const Tabela cabecalho = fibra::Cabecalho().Altera({
            DaColuna(27, 20, Regra::A, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            DaColuna(47, 30, Regra::URA, QStringLiteral("NOME_EMPRESA")),
            Fixo(77, 18, Regra::S, QStringLiteral("653BANCO INDUSVAL")),
            DaColuna(95, 6, Regra::N, QStringLiteral("DATA_REMESSA")),
            Brancos(101, 289),
            DaColuna(390, 5, Regra::N, QStringLiteral("NUMERO_REMESSA")),
        });
        // The constant "01" in 109-110 is right for the rows because somenteEntradas refuses the
        // others. The date and value of a discount, 174-192, are zeros whatever the row holds, and
        // 161-173 takes the daily interest from PORCENTAGEM_MORA_DIARIA, not from
        // VALOR_MORA_DIARIA as at C6.
        const Tabela detalhe = fibra::Detalhe().Altera({
            DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
            DaColuna(18, 20, Regra::A, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
            Brancos(63, 8),
            Recorte(71, 12, Regra::K, QStringLiteral("NOSSO_NUMERO"), Maiusculas),
            Brancos(83, 10),
            Literal(93, 1, QStringLiteral("2")),
            Brancos(94, 14),
            Literal(108, 1, QStringLiteral("5")),
            Literal(109, 2, QStringLiteral("01")),
            Literal(140, 3, QStringLiteral("037")),
            Literal(148, 2, QStringLiteral("01")),
            Calculado(157, 2, Regra::Texto, QStringLiteral("VALOR_ABATIMENTO"), [](Linha& l) {
                // A rebate above 0 puts 07 in 157-158; an empty one counts as 0 and gives 00.
                return fibra::NumeroOuZero(l, kAbatimento) > 0 ? QStringLiteral("07") : QStringLiteral("00");
            }),
            Literal(159, 2, QStringLiteral("00")),
            DaColuna(161, 13, Regra::K, QStringLiteral("PORCENTAGEM_MORA_DIARIA")),
            Literal(174, 6, QStringLiteral("000000")),
            Zeros(180, 13),
            fibra::Texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            avalistaMaiusculo(40),
            Literal(394, 1, QStringLiteral("1")),
            DaColuna(395, 6, Regra::N, QStringLiteral("SEQUENCIAL_LINHA")),
        });
        // Kept in a local that is not const, so that prepara can be set before the layout goes
        // into the static one. Letting other instructions through would take two changes together:
        // this check and the fixed code in 109-110.
        LayoutRemessa l = layoutFibra(QStringLiteral("o Banco Indusval"), cabecalho, detalhe, TrailerTotalLinhas(Regra::N));
        l.prepara = somenteEntradas;
        return l;
    }();
    GeraRemessa(*form, layout);
}
