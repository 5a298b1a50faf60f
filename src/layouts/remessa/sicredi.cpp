/*
 * Writes Sicredi's CNAB 400 collection files in two versions from one set of record tables. Each
 * entry routine builds its layout once, on its first call, and hands it to GeraRemessa; the newer
 * version takes the same tables and replaces some fields through Altera. For a title, layout()
 * lists two details, chosen by who prints the boleto, then the message, guarantor and discount
 * records, each with its own condition. Values that depend on the title come from hooks that read
 * the current row, so the static tables hold nothing of a title.
 */
#include "layouts/remessa/sicredi.h"

#include "core/formato.h"
#include "core/texto_banco.h"
#include "layouts/remessa/caixa.h"
#include "layouts/remessa/mensagem_boleto.h"

namespace kt::layouts::sicredi {

// largura must be at least 1: with zero the forced cut would remove nothing and the loop would not
// end. Blank lines stay in the list as empty entries, and an empty message gives one empty line;
// linhaQuebrada skips them later.
QStringList QuebraMensagem(const QString& mensagem, int largura)
{
    QString texto = mensagem;
    // The order matters: replacing the lone carriage return first would turn each CR LF pair into
    // two line breaks and add an empty line.
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    texto.replace(u'\r', u'\n');
    QStringList linhas;
    for (QString resto : texto.split(u'\n')) {
        while (resto.size() > largura) {
            // The search starts at index largura, one past the last character that fits, so a line
            // that fills the width right up to a blank is not broken early: with largura 5, "abcde
            // fgh" gives "abcde" and "fgh". A blank at index 0 does not count, since cutting there
            // would give an empty line.
            const qsizetype branco = resto.lastIndexOf(u' ', largura);
            if (branco > 0) {
                linhas << resto.left(branco);
                resto.remove(0, branco + 1);
            } else {
                linhas << resto.left(largura);
                resto.remove(0, largura);
            }
        }
        linhas << resto;
    }
    return linhas;
}

namespace {

using caixa::Escolha;
using caixa::ImprimeBoleto;
using caixa::Registrada;
using caixa::TextoDe;

const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNumeroTitulo("NUMERO_TITULO");
const Coluna kCodigoCliente("CODIGO_CLIENTE");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kImprimeSacador("IMPRIME_SACADOR_AVALISTA");
const Coluna kSacador("SACADOR_AVALISTA");
const Coluna kInscricaoEmpresa("INSCRICAO_EMPRESA");
const Coluna kInscricaoSacador("INSCRICAO_EMPRESA_SACADOR");
const Coluna kValorDesconto("VALOR_DESCONTO");

constexpr int kBancoSicredi = 748;
constexpr int kLinhasMensagem = 4;
constexpr int kLarguraMensagem = 80;

// Decides both the guarantor fields of the company-printed detail (340 and 354) and the type 6
// record, so the two appear together.
bool imprimeAvalista(Linha& l) { return l.Inteiro(kImprimeSacador) == 1; }

// The bank number's first 9 characters, zeros on the left: the records keep their width
// whatever the number's.
QString nossoNumero(Linha& l) { return Formata(Regra::K, SemCorte(l.Texto(kNossoNumero), 9), 9); }

// The guarantor's registration: the template always writes the company's, the newer
// version the account's guarantor when it has one.
QString documentoEmpresa(Linha& l) { return l.Texto(kInscricaoEmpresa); }
QString documentoAvalista(Linha& l)
{
    const QString avalista = l.Texto(kInscricaoSacador);
    return avalista.isEmpty() ? l.Texto(kInscricaoEmpresa) : avalista;
}

// Skips the first character: 12345678901 gives 2345678901, where titulo1a10 gives 1234567890.
QString titulo2a11(Linha& l) { return l.Texto(kNumeroTitulo).mid(1, 10); }
QString titulo1a10(Linha& l) { return l.Texto(kNumeroTitulo).left(10); }
QString cliente(Linha& l) { return l.Texto(kCodigoCliente); }
QString clienteUltimos5(Linha& l) { return l.Texto(kCodigoCliente).right(5); }

Campo numeroTitulo(int inicio, Gancho trecho) { return Calculado(inicio, 10, Regra::K, QStringLiteral("NUMERO_TITULO"), trecho); }
Campo codigoCliente(int inicio, Gancho codigo) { return Calculado(inicio, 5, Regra::K, QStringLiteral("CODIGO_CLIENTE"), codigo); }
Campo documento(int inicio, Gancho doc) { return Calculado(inicio, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA_SACADOR"), doc); }

const Tabela& Cabecalho()
{
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("COBRANCA")),
        Recorte(27, 5, Regra::K, QStringLiteral("CODIGO_CEDENTE_FORMATADO"), SemAcentos),
        DaColuna(32, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Brancos(46, 31),
        Fixo(77, 18, Regra::S, QStringLiteral("748SICREDI")),
        DaColuna(95, 8, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(103, 8),
        DaColuna(111, 7, Regra::K, QStringLiteral("NUMERO_REMESSA")),
        Brancos(118, 273),
        Literal(391, 4, QStringLiteral("2.00")),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// The detail of a title whose boleto the company prints (IMPRIME_BOLETO 1).
const Tabela& Detalhe()
{
    // The fine at 93 has two implied decimals: 2.5 becomes 250 and is written 0250. The aceite at
    // 150 and the protest code at 157 depend on registered collection. Positions 335 to 394, the
    // client code and the guarantor, are the run that BancoImprime replaces.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Escolha(2, 1, QStringLiteral("COBRANCA_REGISTRADA"), Registrada, QStringLiteral("A"), QStringLiteral("C")),
        Escolha(3, 1, QStringLiteral("COBRANCA_REGISTRADA"), Registrada, QStringLiteral("A"), QStringLiteral(" ")),
        Literal(4, 1, QStringLiteral("A")),
        Brancos(5, 12),
        Literal(17, 3, QStringLiteral("AAA")),
        Brancos(20, 28),
        Calculado(48, 9, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), nossoNumero),
        Brancos(57, 6),
        DaColuna(63, 8, Regra::K, QStringLiteral("DATA_INSTRUCAO")),
        Literal(71, 4, QStringLiteral(" N B")),
        Fixo(75, 4, Regra::K, QStringLiteral("0")),
        Brancos(79, 4),
        Fixo(83, 10, Regra::K, QStringLiteral("0")),
        Calculado(93, 4, Regra::K, QStringLiteral("PORCENTAGEM_MULTA"),
                  [](Linha& l) { return kt::FormatFloat(QStringLiteral("0000"), caixa::NumeroDe(l, kPorcentagemMulta) * 100); }),
        Brancos(97, 12),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        numeroTitulo(111, titulo2a11),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Brancos(140, 9),
        DaColuna(149, 1, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
        Calculado(150, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"),
                  [](Linha& l) { return Registrada(l) ? l.Texto(kAceite) : QString(); }),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        // Protest only for registered collection; otherwise no instruction.
        Calculado(157, 2, Regra::Texto, QStringLiteral("PROTESTAR"), [](Linha& l) {
            if (!Registrada(l))
                return QStringLiteral("  ");
            return caixa::Protestar(l) ? QStringLiteral("06") : QStringLiteral("00");
        }),
        DaColuna(159, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        caixa::InscricaoCliente(219, 1),
        Literal(220, 1, QStringLiteral("0")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        TextoDe(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        TextoDe(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Zeros(315, 5),
        Zeros(320, 6),
        Brancos(326, 1),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        codigoCliente(335, cliente),
        documento(340, [](Linha& l) { return imprimeAvalista(l) ? documentoEmpresa(l) : QString(); }),
        Recorte(354, 41, Regra::S, QStringLiteral("SACADOR_AVALISTA"),
                        [](Linha& l) { return imprimeAvalista(l) ? l.Texto(kSacador) : QString(); }, kNome),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// What the detail of a title whose boleto the bank prints changes: no bank number, the
// bank posts and prints the boleto, and the payer's city in place of the guarantor.
std::vector<Campo> BancoImprime(Gancho cliente5)
{
    // The last four fields take 25 + 2 + 5 + 28 = 60 positions, 335 to 394, the same run as the
    // code, registration and name they replace (5 + 14 + 41). Changing one width means adjusting
    // the others, because the record number stays at 395.
    return {
        Brancos(48, 9),
        Literal(71, 4, QStringLiteral(" S A")),
        TextoDe(335, 25, QStringLiteral("CIDADE_CLIENTE")),
        TextoDe(360, 2, QStringLiteral("UF_CLIENTE")),
        codigoCliente(362, std::move(cliente5)),
        Brancos(367, 28),
    };
}

Campo linhaMensagem(int k, Gancho linha)
{
    return Calculado(22 + kLarguraMensagem * k, kLarguraMensagem, Regra::Texto, QStringLiteral("mensagem"), std::move(linha));
}

// The message cut by position into four lines of 80.
const Tabela& Mensagem()
{
    static const Tabela t = [] {
        std::vector<Campo> c = {
            Literal(1, 1, QStringLiteral("2")),
            Brancos(2, 11),
            Calculado(13, 9, Regra::Texto, QStringLiteral("NOSSO_NUMERO"), nossoNumero),
            Recorte(342, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
            Brancos(352, 43),
            NumeroDoRegistro(395, 6, Regra::K),
        };
        // k runs from 0 to 3 and gives the starts 22, 102, 182 and 262, each with its own 80
        // characters of the message (from 0, 80, 160 and 240). The last field ends at 341, just
        // before the title number at 342, so a fifth line would not fit.
        for (int k = 0; k < kLinhasMensagem; ++k)
            c.push_back(caixa::TrechoDaMensagem(22 + kLarguraMensagem * k, kLarguraMensagem, kLarguraMensagem * k));
        return Tabela(400, std::move(c));
    }();
    return t;
}

// The newer version's lines: the wrapped lines that hold more than blanks, the first four.
QString linhaQuebrada(Linha& l, int k)
{
    int achadas = 0;
    // The message is wrapped again for each of the four fields, and only lines with something in
    // them count: for the lines A, blank and B, k = 1 passes A, skips the blank and returns B.
    // achadas is compared before it is raised, so k counts from 0.
    for (const QString& linha : QuebraMensagem(l.Valor(caixa::kMensagem), kLarguraMensagem)) {
        if (TrimControles(linha).isEmpty())
            continue;
        if (achadas++ == k)
            return TrechoMensagem(linha, 0, kLarguraMensagem);
    }
    return TrechoMensagem(QString(), 0, kLarguraMensagem);
}

const Tabela& MensagemQuebrada()
{
    // Only the four text fields are swapped; the type, the bank number, the title number and the
    // record number stay those of Mensagem. k is captured by value because the hooks run after the
    // loop has ended.
    static const Tabela t = [] {
        std::vector<Campo> c;
        for (int k = 0; k < kLinhasMensagem; ++k)
            c.push_back(linhaMensagem(k, [k](Linha& l) { return linhaQuebrada(l, k); }));
        return Mensagem().Altera(std::move(c));
    }();
    return t;
}

Campo nossoNumero15() { return Calculado(2, 15, Regra::S, QStringLiteral("NOSSO_NUMERO"), nossoNumero); }

const Tabela& Avalista()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("6")),
        nossoNumero15(),
        numeroTitulo(17, titulo2a11),
        codigoCliente(27, cliente),
        documento(32, documentoEmpresa),
        TextoDe(46, 41, QStringLiteral("SACADOR_AVALISTA")),
        TextoDe(87, 45, QStringLiteral("LOGRADOURO_SACADOR")),
        TextoDe(132, 20, QStringLiteral("CIDADE_SACADOR")),
        TextoDe(152, 8, QStringLiteral("CEP_SACADOR")),
        TextoDe(160, 2, QStringLiteral("ESTADO_SACADOR")),
        Brancos(162, 233),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

const Tabela& Desconto()
{
    // One discount is filled; positions 60 to 97 hold two more pairs of the same 6 and 13 width,
    // as zeros.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("7")),
        nossoNumero15(),
        numeroTitulo(17, titulo2a11),
        documento(27, documentoEmpresa),
        DaColuna(41, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(47, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(60, 6),
        Zeros(66, 13),
        Zeros(79, 6),
        Zeros(85, 13),
        Brancos(98, 297),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

const Tabela& Trailer()
{
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("9")),
        Literal(2, 1, QStringLiteral("1")),
        Literal(3, 3, QStringLiteral("748")),
        DaColuna(6, 5, Regra::K, QStringLiteral("CODIGO_CEDENTE")),
        Brancos(11, 384),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

bool comDesconto(Linha& l) { return caixa::NumeroDe(l, kValorDesconto) > 0; }
// The exact opposite of ImprimeBoleto, so a title matches one of the two details, never both or
// neither.
bool naoImprime(Linha& l) { return !ImprimeBoleto(l); }

// What the two versions supply differently. Both callers fill it by position and the first five
// members share one type, so a swap would compile and put a table in another record's place.
// quandoMensagem goes on to ComMensagem; the newer version leaves it empty.
struct Registros {
    Tabela detalheEmpresa, detalheBanco, mensagem, avalista, desconto;
    Condicao quandoMensagem;
};

LayoutRemessa layout(const Registros& r)
{
    // The list gives the order of a title's records, so the detail has to come first and the type
    // 7 record last. The header and the trailer are the same in both versions.
    return LayoutCnab400(QStringLiteral("o Banco Sicredi"), {FormatoRemessa::Cnab400}, Cabecalho(),
                          {
                              {r.detalheEmpresa, ImprimeBoleto},
                              {r.detalheBanco, naoImprime},
                              {r.mensagem, caixa::ComMensagem(kBancoSicredi, r.quandoMensagem)},
                              {r.avalista, imprimeAvalista},
                              {r.desconto, comDesconto},
                          },
                          Trailer());
}

} // namespace

} // namespace kt::layouts::sicredi

using namespace kt::layouts;

void GeraRemessaCobrancaSicredi(TContextoRemessa*& form)
{
    // The bank-printed detail is derived from the company-printed one, so a change to a shared
    // field in Detalhe reaches both, and the newer version too.
    static const LayoutRemessa l = sicredi::layout({
        sicredi::Detalhe(),
        sicredi::Detalhe().Altera(sicredi::BancoImprime(sicredi::cliente)),
        sicredi::Mensagem(),
        sicredi::Avalista(),
        sicredi::Desconto(),
        caixa::BancoImprimeBoleto,
    });
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaSicrediv1(TContextoRemessa*& form)
{
    static const LayoutRemessa l = [] {
        // The change at 111 reaches both details. Those at 335 and 340 last only in the
        // company-printed one: BancoImprime, applied afterwards to this table, takes these
        // positions for the payer's city and what follows it.
        const Tabela detalhe = sicredi::Detalhe().Altera({
            sicredi::numeroTitulo(111, sicredi::titulo1a10),
            sicredi::codigoCliente(335, sicredi::clienteUltimos5),
            sicredi::documento(340, [](Linha& li) {
                return sicredi::imprimeAvalista(li) ? sicredi::documentoAvalista(li) : QString();
            }),
        });
        return sicredi::layout({
            detalhe,
            detalhe.Altera(sicredi::BancoImprime(sicredi::clienteUltimos5)),
            sicredi::MensagemQuebrada(),
            sicredi::Avalista().Altera({
                sicredi::codigoCliente(27, sicredi::clienteUltimos5),
                sicredi::documento(32, sicredi::documentoAvalista),
            }),
            sicredi::Desconto().Altera({sicredi::documento(27, sicredi::documentoAvalista)}),
            {},
        });
    }();
    GeraRemessa(*form, l);
}
