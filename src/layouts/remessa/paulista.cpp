/*
 * Describes the remittance as tables of positioned fields: a header derived from the Sofisa one, a
 * detail, and a message record that follows the detail only when the title has a message. The
 * condition attached to the message record does more than decide: it looks the message up, splits
 * it and leaves the lines in the row's working values, from which the record's fields then read
 * them. The condition must therefore run before those fields are composed. The tables and the
 * layout are built once and reused, so whatever changes per title has to travel through the row
 * object.
 */
#include "layouts/remessa/paulista.h"

#include "core/db/query.h"
#include "core/texto_banco.h"
#include "layouts/remessa/sofisa.h"

using namespace kt::layouts;

namespace {

const Coluna kTipoCnpj("TIPO_CNPJ_REMESSA");
const Coluna kNomeEmpresa("NOME_EMPRESA");
const Coluna kNomeBanco("NOME_BANCO");
const Coluna kSeuNumero("SEU_NUMERO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kMora("VALOR_MORA_DIARIA");
const Coluna kTitulo("SEQUENCIAL_TITULO_RECEBER");

// The record has room for fewer lines than the splitter keeps: five slots of 70 characters
// starting at 38 end at 387, just before the closing blanks at 388.
constexpr int kLinhasGuardadas = 8;
constexpr int kLinhasEscritas = 5;

// Serves as the key of the working value, so the code that stores a line and the field that writes
// it must both use this function, counting from 1.
QString linhaDaMensagem(int i) { return QStringLiteral("linha %1 da mensagem").arg(i); }

// Holds the replacement look-up; while it is empty, temMensagem queries the database.
paulista::BuscaMensagem& busca()
{
    static paulista::BuscaMensagem b;
    return b;
}

// Looks the title's message up into the working values of the message record; true when
// the title has a message row. A failed look-up counts as no message.
bool temMensagem(Linha& l)
{
    // Working values outlive the row that set them, so all eight are emptied first. Otherwise a
    // title with two lines would carry lines three onwards of an earlier title.
    for (int i = 1; i <= kLinhasGuardadas; ++i)
        l.DefineValor(linhaDaMensagem(i), QString());
    const double titulo = l.Numero(kTitulo);
    // A missing or non-positive key gives no message record and costs no query.
    if (titulo <= 0)
        return false;
    std::optional<QString> mensagem;
    try {
        mensagem = busca() ? busca()(titulo) : paulista::MensagemDoBoleto(l.Form().ConexaoDoHost(), titulo);
    } catch (const std::exception&) {
        return false;
    }
    if (!mensagem)
        return false;
    const QStringList linhas = paulista::SeparaLinhasMensagem(*mensagem);
    for (int i = 0; i < linhas.size(); ++i)
        l.DefineValor(linhaDaMensagem(i + 1), linhas[i]);
    // A message row whose text has no usable line still counts, and its record is then written
    // with blank message lines.
    return true;
}

Campo texto(int inicio, int largura, const QString& coluna)
{
    return Recorte(inicio, largura, Regra::S, coluna, kNome);
}

const Tabela& Cabecalho()
{
    // The replaced fields cover the same positions without gaps: 14 from 27 and 6 from 41 lead up
    // to the name at 47, and 3 from 77 lead up to the bank name at 80.
    static const Tabela t = sofisa::Cabecalho().Altera({
        Recorte(27, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(41, 6),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), [](Linha& l) {
            // The inner read picks the column and the outer one reads it: "E" takes the company's
            // name, and any other value, including an empty one, takes the bank's name.
            return l.Texto(l.Texto(kTipoCnpj) == u"E" ? kNomeEmpresa : kNomeBanco);
        }, kNome),
        Literal(77, 3, QStringLiteral("611")),
        Literal(80, 15, QStringLiteral("Banco Paulista ")),
    });
    return t;
}

const Tabela& Detalhe()
{
    // Each field starts where the one before it ends, up to position 400, so changing a width
    // means moving its neighbours too.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Brancos(2, 16),
        Recorte(18, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(32, 6),
        // The account key's last 8 digits and the title key's last 13.
        Recorte(38, 21, Regra::S, QStringLiteral("SEU_NUMERO"), [](Linha& l) {
            const QString n = l.Texto(kSeuNumero);
            // With SEU_NUMERO "0012345678001234567890123" the pieces are "12345678" and
            // "1234567890123", which together fill the 21 positions.
            return n.mid(2, 8) + n.mid(12, 13);
        }, Maiusculas),
        Recorte(59, 12, Regra::K, QStringLiteral("NOSSO_NUMERO_BRADESCO"), Maiusculas),
        DaColuna(71, 10, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Brancos(81, 8),
        DaColuna(89, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(95, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Recorte(108, 1, Regra::S, QStringLiteral("CARTEIRA_REMESSA")),
        Recorte(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::K, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Zeros(140, 7),
        Brancos(147, 1),
        Literal(148, 2, QStringLiteral("01")),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"),
                  [](Linha& l) { return QString(MaiusculasAscii(l.Texto(kAceite).left(1)) == u"S" ? u'A' : u'N'); }),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        DaColuna(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        DaColuna(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        // The amount without the sign position of the rows' mask.
        Calculado(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA"), [](Linha& l) { return l.Texto(kMora).mid(1, 13); }),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        texto(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
        texto(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
        Brancos(315, 12),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        texto(335, 15, QStringLiteral("CIDADE_CLIENTE")),
        texto(350, 2, QStringLiteral("UF_CLIENTE")),
        Recorte(352, 40, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kNome),
        Brancos(392, 2),
        Literal(394, 1, QStringLiteral("0")),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

Campo linhaMensagem(int inicio, int i)
{
    const QString nome = linhaDaMensagem(i);
    // The key is captured by value because the field stays in a static table long after this
    // function has returned.
    return Recorte(inicio, 69, Regra::S, nome, [nome](Linha& l) { return l.Valor(nome); }, SemAcentos);
}

const Tabela& RegistroMensagens()
{
    static const Tabela t = [] {
        std::vector<Campo> campos = {
            Literal(1, 1, QStringLiteral("2")),
            Literal(2, 1, QStringLiteral("1")),
            Brancos(3, 15),
            Recorte(18, 14, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(32, 6),
        };
        for (int i = 1; i <= kLinhasEscritas; ++i) {
            const int inicio = 38 + (i - 1) * 70;
            campos.push_back(linhaMensagem(inicio, i));
            campos.push_back(Literal(inicio + 69, 1, QStringLiteral("3")));
        }
        campos.push_back(Brancos(388, 7));
        campos.push_back(NumeroDoRegistro(395, 6, Regra::K));
        return Tabela(400, std::move(campos));
    }();
    return t;
}

} // namespace

namespace kt::layouts::paulista {

std::optional<QString> MensagemDoBoleto(kt::Connection& conexao, double titulo)
{
    kt::Query q(&conexao, QStringLiteral("Q_MensagemBoleto"));
    q.SetSQL(QStringLiteral("SELECT MENSAGEM_COMPLETA FROM KEVRA_FIN.TITULO_RECEBER_BOLETO "
                            "WHERE SEQUENCIAL_TITULO_RECEBER = :SEQ_TIT ORDER BY DATA_CRIACAO DESC"));
    q.ParamByName(QStringLiteral("SEQ_TIT")).SetAsFloat(titulo);
    q.Open();
    // No row and an empty message are different results: only the first suppresses the message
    // record.
    if (q.IsEmpty())
        return std::nullopt;
    q.First();
    return q.FieldByName(QStringLiteral("MENSAGEM_COMPLETA")).AsString();
}

// The function is read again for each title, so a replacement takes effect even after the static
// layout has been built.
void DefineBuscaMensagem(BuscaMensagem b) { busca() = std::move(b); }

QStringList SeparaLinhasMensagem(const QString& mensagem)
{
    QString texto = mensagem;
    // CR LF first becomes "**" and then a single "*". A blank line between two texts still leaves
    // "**", whose empty piece is dropped below.
    texto.replace(u'\r', u'*').replace(u'\n', u'*').replace(QStringLiteral("**"), QStringLiteral("*"));
    QStringList pecas;
    SeparaCampos(u'*', texto, pecas);
    QStringList linhas;
    for (const QString& p : pecas) {
        // The limit counts lines kept rather than pieces read, so empty pieces do not use up
        // places.
        if (linhas.size() == kLinhasGuardadas)
            break;
        const QString linha = TrimControles(p);
        if (!linha.isEmpty())
            linhas.append(linha);
    }
    return linhas;
}

} // namespace kt::layouts::paulista

void GeraRemessaCobrancaPaulista(TContextoRemessa*& form)
{
    // The order of the records matters: the detail has no condition and comes first, then the
    // message record for the same title.
    static const LayoutRemessa l = LayoutCnab400(QStringLiteral("o Banco Paulista"), {FormatoRemessa::Cnab400}, Cabecalho(),
                                                  {{Detalhe(), {}}, {RegistroMensagens(), temMensagem}});
    GeraRemessa(*form, l);
}
