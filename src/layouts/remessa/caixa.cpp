/*
 * Writes 400-character collection files for bank 104 in three variants that share one header, one
 * detail and one message record. A row gives a detail and, when the bank is to print the boleto, a
 * message record after it. The condition that lets the message record through also builds its text
 * and leaves it in a working value, from which six fields cut their lines. The second and third
 * variants replace header and detail fields by position, and the third also reads a setting before
 * it starts the file.
 */
#include "layouts/remessa/caixa.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"
#include "layouts/remessa/mensagem_boleto.h"

#include <cmath>

namespace kt::layouts::caixa {

namespace {

// Columns that the functions below read themselves; those merely copied are named in the tables.
const Coluna kImprimeBoleto("IMPRIME_BOLETO");
const Coluna kRegistrada("COBRANCA_REGISTRADA");
const Coluna kProtestar("PROTESTAR");
const Coluna kTipoInscricaoCliente("TIPO_INSCRICAO_CLIENTE");
const Coluna kChave("CHAVE");
const Coluna kAbatimento("VALOR_ABATIMENTO");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kAceite("ACEITE_COBRANCA");
const Coluna kValorMulta("VALOR_MULTA_FORMATADO");
const Coluna kDataMulta("DATA_MULTA");
const Coluna kDiasProtesto("DIAS_PROTESTO");
const Coluna kDiasDevolucao("DIAS_DEVOLUCAO");
const Coluna kInstrucao1("INSTRUCAO_1");

// Caixa's own bank row carries its boleto template.
constexpr int kBancoCaixa = 104;

// One name with three uses: the key of the setting, the working value that carries it to the rows,
// and the name of the field that writes it.
const QString kCalculoMora = QStringLiteral("calculo_mora");

} // namespace

double NumeroDe(Linha& l, const Coluna& coluna)
{
    // A blank column counts as zero and is never handed to Numero. The flags below depend on this:
    // a blank is the same as 0 and not an error.
    return l.Texto(coluna).trimmed().isEmpty() ? 0.0 : l.Numero(coluna);
}

// ComMensagem stores the text under this name and TrechoDaMensagem reads it back.
const QString kMensagem = QStringLiteral("mensagem do boleto");

bool ImprimeBoleto(Linha& l) { return NumeroDe(l, kImprimeBoleto) == 1; }
bool Registrada(Linha& l) { return NumeroDe(l, kRegistrada) == 1; }
bool Protestar(Linha& l) { return NumeroDe(l, kProtestar) == 1; }
// Not the opposite of ImprimeBoleto: a blank or 0 means the bank prints, 1 means it does not, and
// any other number satisfies neither test.
bool BancoImprimeBoleto(Linha& l) { return NumeroDe(l, kImprimeBoleto) == 0; }

Campo Escolha(int inicio, int largura, const QString& nome, Condicao condicao, const QString& sim, const QString& nao)
{
    // The condition and both texts are kept inside the function because the field outlives this
    // call. The texts should already have the field's width, as the callers' do.
    return Calculado(inicio, largura, Regra::Texto, nome,
                     [condicao = std::move(condicao), sim, nao](Linha& l) { return condicao(l) ? sim : nao; });
}

Campo TextoDe(int inicio, int largura, const QString& coluna)
{
    return Recorte(inicio, largura, Regra::S, coluna, kNome);
}

Campo InscricaoCliente(int inicio, int largura)
{
    return Calculado(inicio, largura, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE"), [](Linha& l) {
        // The column is read as a number and turned back into whole-number text, so "01" and "1"
        // both give 1 and a blank gives 0 before fitting.
        return QString::number(std::llround(NumeroDe(l, kTipoInscricaoCliente)));
    });
}

Condicao ComMensagem(int banco, Condicao quando)
{
    // A condition with a side effect: besides answering, it prepares the text the record will
    // show. It must therefore be evaluated for a row before that row's message fields are
    // computed.
    return [banco, quando = std::move(quando)](Linha& l) {
        // Without a condition every row passes. A rejected row leaves here, before any query is
        // made for its message.
        if (quando && !quando(l))
            return false;
        // The rows carry the rebate in cents; the message states it in reais.
        ConsultasDoBanco doBanco(l.Form());
        // A rebate of 1250 in the row reaches the message as 12.50. The value is replaced for each
        // row that gets this far, so a message does not carry over to the next title.
        l.DefineValor(kMensagem,
                      MontaMensagemBoleto(Consultas(doBanco), banco, NumeroDe(l, kChave), NumeroDe(l, kAbatimento) / 100.0));
        // True even if the message turns out empty; the record is then written all the same.
        return true;
    };
}

Campo TrechoDaMensagem(int inicio, int largura, int desde)
{
    return Calculado(inicio, largura, Regra::Texto, QStringLiteral("mensagem"), [largura, desde](Linha& l) {
        // The message is put on one line before it is cut, so that desde counts characters of the
        // joined text, starting from zero.
        return TrechoMensagem(MensagemNumaLinha(l.Valor(kMensagem)), desde, largura);
    });
}

namespace {

QString nossoNumero(Linha& l)
{
    // The number is sent only when IMPRIME_BOLETO is 1; otherwise the column is ignored and
    // positions 59-73 are fitted from an empty text.
    return ImprimeBoleto(l) ? MaiusculasAscii(SemCorte(l.Texto(kNossoNumero), 15)) : QString();
}

const Tabela& Cabecalho()
{
    // AberturaCabecalho supplies the positions before 12. The remittance number stands at 390-394,
    // just before the record number.
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("COBRANCA")),
        Recorte(27, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
        DaColuna(31, 6, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
        Brancos(37, 10),
        TextoDe(47, 30, QStringLiteral("NOME_EMPRESA")),
        Fixo(77, 18, Regra::S, QStringLiteral("104C ECON FEDERAL")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 289),
        DaColuna(390, 5, Regra::K, QStringLiteral("NUMERO_REMESSA")),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// The company at the bank, as the detail and the message record open.
std::vector<Campo> empresa(const char* tipo)
{
    // These fields fill positions 1-27, so both lists that continue from here start at 28. A new
    // vector is returned each time because the callers append to it.
    return {
        Literal(1, 1, QString::fromLatin1(tipo)),
        Recorte(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_EMPRESA")),
        DaColuna(4, 14, Regra::K, QStringLiteral("INSCRICAO_EMPRESA")),
        Recorte(18, 4, Regra::K, QStringLiteral("PREFIXO_AGENCIA")),
        DaColuna(22, 6, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
    };
}

Campo carteira(int inicio)
{
    return Escolha(inicio, 2, QStringLiteral("COBRANCA_REGISTRADA"), Registrada, QStringLiteral("01"), QStringLiteral("02"));
}

const Tabela& Detalhe()
{
    // The two lists are joined by a function that runs once, on first use, and the finished table
    // is then kept.
    static const Tabela t = [] {
        std::vector<Campo> c = empresa("1");
        // Some fields depend on each other. Positions 28 and 29 read the same flag and give 2 and
        // 0, or 1 and 1. Protestar chooses both the code at 157-158 and the days at 392-393:
        // protest days with 01, return days with 02. The fine date at 352-357 is taken only when
        // the fine's amount is above zero.
        const std::vector<Campo> resto = {
            Escolha(28, 1, QStringLiteral("IMPRIME_BOLETO"), ImprimeBoleto, QStringLiteral("2"), QStringLiteral("1")),
            Escolha(29, 1, QStringLiteral("IMPRIME_BOLETO"), ImprimeBoleto, QStringLiteral("0"), QStringLiteral("1")),
            Literal(30, 2, QStringLiteral("00")),
            Recorte(32, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
            Calculado(57, 2, Regra::Texto, QStringLiteral("COBRANCA_REGISTRADA"), [](Linha& l) {
                // The first digit tells registered (1) from unregistered (2), and the second is 4
                // when IMPRIME_BOLETO is 1 and 1 otherwise. A registered title with IMPRIME_BOLETO
                // at 0 gives 11.
                if (ImprimeBoleto(l))
                    return Registrada(l) ? QStringLiteral("14") : QStringLiteral("24");
                return Registrada(l) ? QStringLiteral("11") : QStringLiteral("21");
            }),
            Calculado(59, 15, Regra::K, QStringLiteral("NOSSO_NUMERO"), nossoNumero),
            Brancos(74, 3),
            Brancos(77, 30),
            carteira(107),
            DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
            DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
            DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
            Literal(140, 3, QStringLiteral("104")),
            Literal(143, 5, QStringLiteral("00000")),
            DaColuna(148, 2, Regra::K, QStringLiteral("ESPECIE_BOLETO")),
            Calculado(150, 1, Regra::S, QStringLiteral("ACEITE_COBRANCA"),
                      [](Linha& l) { return Registrada(l) ? l.Texto(kAceite) : QString(); }),
            DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
            Escolha(157, 2, QStringLiteral("PROTESTAR"), Protestar, QStringLiteral("01"), QStringLiteral("02")),
            Literal(159, 2, QStringLiteral("00")),
            DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
            DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
            DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
            Zeros(193, 13),
            DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
            InscricaoCliente(219, 2),
            DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
            TextoDe(235, 40, QStringLiteral("RAZAO_SOCIAL_CLIENTE")),
            TextoDe(275, 40, QStringLiteral("ENDERECO_CLIENTE")),
            TextoDe(315, 12, QStringLiteral("BAIRRO_CLIENTE")),
            DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
            TextoDe(335, 15, QStringLiteral("CIDADE_CLIENTE")),
            TextoDe(350, 2, QStringLiteral("UF_CLIENTE")),
            Calculado(352, 6, Regra::K, QStringLiteral("DATA_MULTA"),
                      [](Linha& l) { return NumeroDe(l, kValorMulta) > 0 ? l.Texto(kDataMulta) : QString(); }),
            DaColuna(358, 10, Regra::K, QStringLiteral("VALOR_MULTA_FORMATADO")),
            TextoDe(368, 22, QStringLiteral("SACADOR_AVALISTA")),
            Literal(390, 2, QStringLiteral("00")),
            Calculado(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO"),
                      [](Linha& l) { return l.Texto(Protestar(l) ? kDiasProtesto : kDiasDevolucao); }),
            DaColuna(394, 1, Regra::K, QStringLiteral("MOEDA")),
            NumeroDoRegistro(395, 6, Regra::K),
        };
        c.insert(c.end(), resto.begin(), resto.end());
        return Tabela(400, std::move(c));
    }();
    return t;
}

// The message cut by position into six lines of 40.
const Tabela& Mensagem()
{
    static const Tabela t = [] {
        std::vector<Campo> c = empresa("2");
        // Positions 57-58 need just 11 or 21 here, because this record exists only for rows with
        // IMPRIME_BOLETO at 0, where the detail writes the same codes.
        const std::vector<Campo> resto = {
            Brancos(28, 4),
            Brancos(32, 25),
            Escolha(57, 2, QStringLiteral("COBRANCA_REGISTRADA"), Registrada, QStringLiteral("11"), QStringLiteral("21")),
            Zeros(59, 15),
            Brancos(74, 33),
            carteira(107),
            DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
            Brancos(111, 29),
            Literal(140, 3, QStringLiteral("104")),
            Brancos(383, 12),
            NumeroDoRegistro(395, 6, Regra::K),
        };
        c.insert(c.end(), resto.begin(), resto.end());
        // The lines start at 143, 183, 223, 263, 303 and 343, and the last ends at 382, right
        // before the blanks at 383. They cut the message from 0, 40 and so on up to 200, so text
        // beyond 240 characters is not written. They are added after the field at 395: the start
        // position places a field, not its order in the list.
        for (int k = 0; k < 6; ++k)
            c.push_back(TrechoDaMensagem(143 + 40 * k, 40, 40 * k));
        return Tabela(400, std::move(c));
    }();
    return t;
}

// The trailer is the common "9", blanks and the record count.
LayoutRemessa layout(const Tabela& cabecalho, const Tabela& detalhe)
{
    // The message record stands after the detail so that it follows its own title, and all three
    // variants receive it from here.
    return LayoutCnab400(QStringLiteral("o Banco Caixa"), {FormatoRemessa::Cnab400}, cabecalho,
                          {{detalhe, {}}, {Mensagem(), ComMensagem(kBancoCaixa, BancoImprimeBoleto)}});
}

} // namespace

} // namespace kt::layouts::caixa

using namespace kt::layouts;

void GeraRemessaCobrancaCaixa(TContextoRemessa*& form)
{
    static const LayoutRemessa l = caixa::layout(caixa::Cabecalho(), caixa::Detalhe());
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaCaixaV2(TContextoRemessa*& form)
{
    // The agreement grows to seven positions and its neighbours give up the room. In the header it
    // takes 31-37 and the blanks shrink to nine; in the detail three zeros and seven digits fill
    // the ten positions 18-27. Positions 74-106 still add up to 33: 4 + 6 + 1 + 22.
    static const LayoutRemessa l = caixa::layout(
        caixa::Cabecalho().Altera({
            DaColuna(31, 7, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(38, 9),
            Literal(101, 3, QStringLiteral("007")),
            Brancos(104, 286),
        }),
        caixa::Detalhe().Altera({
            Literal(18, 3, QStringLiteral("000")),
            DaColuna(21, 7, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
            Brancos(74, 4),
            DaColuna(78, 6, Regra::K, QStringLiteral("DATA_MORA")),
            Literal(84, 1, QStringLiteral("0")),
            Brancos(85, 22),
        }));
    GeraRemessa(*form, l);
}

void GeraRemessaCobrancaCaixaV3(TContextoRemessa*& form)
{
    // Holds what does not change between exports. Position 77 reads the setting as a working
    // value: METODO_C writes 3 and anything else writes 1. Positions 157-158 carry INSTRUCAO_1
    // itself instead of the code chosen by Protestar.
    static const LayoutRemessa base = caixa::layout(
        caixa::Cabecalho().Altera({
            Literal(37, 1, QStringLiteral("0")),
            Brancos(38, 9),
        }),
        caixa::Detalhe().Altera({
            Brancos(74, 3),
            Calculado(77, 1, Regra::Texto, caixa::kCalculoMora,
                      [](Linha& l) { return QString(l.Valor(caixa::kCalculoMora) == u"METODO_C" ? u'3' : u'1'); }),
            Brancos(78, 6),
            Literal(84, 1, QStringLiteral("0")),
            Brancos(85, 22),
            Recorte(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        }));
    // Read before the file is touched: a failed read leaves the target as it was.
    QString calculoMora;
    try {
        // Lives only inside this block, so it is gone before the file is written.
        ConsultasDoBanco doBanco(*form);
        calculoMora = kt::VariantToStr(Consultas(doBanco).Configuracao(caixa::kCalculoMora));
    } catch (const Erro& e) {
        form->ExibeMensagem(QStringLiteral("Não foi possível ler a configuração \"calculo_mora\": %1").arg(e.mensagem()), erro);
        // Without this the export would go on with the setting unread, and position 77 would show
        // 1 as if that had been configured.
        Abort();
    }
    // A copy, because the next line ties the layout to this export's setting while the static base
    // serves later calls too.
    LayoutRemessa l = base;
    // The setting is captured by value and stored under the name that the field at position 77
    // looks up.
    l.prepara = [calculoMora](Linha& linha) { linha.DefineValor(caixa::kCalculoMora, calculoMora); };
    GeraRemessa(*form, l);
}
