/*
 * Turns a bank's template into the finished boleto text by passing one string through a chain: the
 * template is read first, then the invoice, order and customer/agent look-ups and the rebate
 * phrase each replace their markers in the result of the step before. The queries sit behind an
 * interface, and a single static pointer decides whether the database or a substitute answers
 * them. Failures are absorbed here, at the template read and inside the shared substitution
 * helper, while the database look-ups themselves let exceptions through. The two helpers at the
 * end work on an already built message and fit it into fixed-width records.
 */
#include "layouts/remessa/mensagem_boleto.h"

#include "core/db/query.h"
#include "core/formato.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"
#include "layouts/contexto_remessa.h"

#include <cmath>
#include <exception>

namespace kt::layouts {

namespace {

// Returned by reference so that DefineConsultas can overwrite it. The pointer does not own its
// object, so whoever puts one in place must keep it alive until it is replaced.
ConsultasBoleto*& emUso()
{
    static ConsultasBoleto* c = nullptr;
    return c;
}

// Each placeholder by the column of the same place in the lookup's row. A failure keeps
// the text as it came.
QString substitui(ConsultasBoleto& c, const QString& texto, ConsultasBoleto::Busca busca, double titulo,
                  std::initializer_list<QStringView> marcadores)
{
    try {
        // One query serves all the markers of the call, and it runs even when the text holds none
        // of them.
        const QStringList valores = c.Valores(busca, titulo);
        QString r = texto;
        int i = 0;
        for (QStringView m : marcadores) {
            // value() gives an empty string past the end of the list, so a title without a row
            // loses its markers instead of failing.
            r.replace(m.toString(), valores.value(i++), Qt::CaseSensitive);
        }
        return r;
    } catch (const std::exception&) {
        return texto;
    }
}

} // namespace

QString ConsultasDoBanco::Modelo(int banco)
{
    kt::Query q(&form_.ConexaoDoHost());
    q.SetSQL(QStringLiteral("SELECT OBSERVACAO_BOLETO \n  FROM KEVRA_FIN.BANCO\n WHERE CODIGO_BANCO = :codigo_banco"));
    q.ParamByName(QStringLiteral("codigo_banco")).SetAsInteger(banco);
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

QStringList ConsultasDoBanco::Valores(Busca busca, double titulo)
{
    kt::Query q(&form_.ConexaoDoHost());
    switch (busca) {
    case Busca::NotaSaida:
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4048*/ COALESCE(ns.nota_saida::text, '') AS nota_saida\n"
            "  FROM kevra_fin.relacionamento_titulo_receber rtr\n"
            "  JOIN kevra_mat.nota_saida ns ON ns.sequencial_nota_saida = rtr.sequencial_nota_saida\n"
            " WHERE rtr.sequencial_titulo_receber = :sequencial_titulo_receber"));
        break;
    case Busca::Pedido:
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4048*/ COALESCE(ped.numero_pedido::text, '') AS numero_pedido\n"
            "  FROM kevra_fin.relacionamento_titulo_receber rtr\n"
            "  JOIN kevra_ven.pedido ped ON ped.sequencial_pedido = rtr.sequencial_pedido\n"
            " WHERE rtr.sequencial_titulo_receber = :sequencial_titulo_receber"));
        break;
    case Busca::ClienteAgente:
        // The column order must follow the marker order in SubstituiCodigoClienteAgente, because
        // values are paired with markers by position and not by name.
        q.SetSQL(QStringLiteral(
            "SELECT /*PRG# 4048*/ COALESCE(tr.codigo_cliente::text, '') AS codigo_cliente,\n"
            "       COALESCE(tr.codigo_representante::text, '') AS codigo_representante\n"
            "  FROM kevra_fin.titulo_receber tr\n"
            " WHERE tr.sequencial_titulo_receber = :sequencial_titulo_receber"));
        break;
    }
    // The key arrives as a double and is rounded to the nearest integer, so 1234.9999999 looks up
    // 1235 where truncation would give 1234.
    q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsInteger(std::llround(titulo));
    q.Open();
    QStringList r;
    if (q.IsEmpty())
        return r;
    q.First();
    for (int i = 0; i < q.FieldCount(); ++i)
        r << q.Fields(i).AsString();
    return r;
}

QVariant ConsultasDoBanco::Configuracao(const QString& campo)
{
    return BuscaConfiguracao(form_.ConexaoDoHost(), campo);
}

ConsultasBoleto& Consultas(ConsultasBoleto& doBanco)
{
    ConsultasBoleto* c = emUso();
    return c ? *c : doBanco;
}

ConsultasBoleto* DefineConsultas(ConsultasBoleto* consultas)
{
    // The previous pointer goes back to the caller, who can pass it in again to restore the
    // earlier state.
    ConsultasBoleto* antes = emUso();
    emUso() = consultas;
    return antes;
}

QString SubstituiNumeroNota(ConsultasBoleto& c, const QString& texto, double titulo)
{
    return substitui(c, texto, ConsultasBoleto::Busca::NotaSaida, titulo, {u"<numero nota>"});
}

QString SubstituiNumeroPedido(ConsultasBoleto& c, const QString& texto, double titulo)
{
    return substitui(c, texto, ConsultasBoleto::Busca::Pedido, titulo, {u"<numero pedido>"});
}

QString SubstituiCodigoClienteAgente(ConsultasBoleto& c, const QString& texto, double titulo)
{
    return substitui(c, texto, ConsultasBoleto::Busca::ClienteAgente, titulo, {u"<codigo cliente>", u"<codigo agente>"});
}

QString SubstituiValorAbatimento(const QString& texto, double abatimento)
{
    static const QString marcador = QStringLiteral("<valor abatimento>");
    const QString frase = abatimento > 0
        ? QStringLiteral(" Conceder Abatimento de %1 sobre o Valor do Título").arg(kt::FormatFloat(QStringLiteral(",0.00"), abatimento))
        : QString();
    // The first occurrence in any letter case goes while one in this exact form remains.
    QString r = texto;
    // With "<VALOR ABATIMENTO> e <valor abatimento>" the first pass replaces the upper-case marker
    // and the second the lower-case one; a text with only the upper-case form stays as it is. The
    // loop ends because the phrase contains no marker itself.
    while (r.contains(marcador, Qt::CaseSensitive))
        r.replace(r.indexOf(marcador, 0, Qt::CaseInsensitive), marcador.size(), frase);
    return r;
}

QString MontaMensagemBoleto(ConsultasBoleto& c, int banco, double titulo, double abatimento)
{
    QString modelo;
    try {
        modelo = c.Modelo(banco);
    } catch (const std::exception&) {
        // An empty template still goes through the steps below, which find nothing to replace.
        modelo.clear();
    }
    QString r = SubstituiNumeroNota(c, modelo, titulo);
    r = SubstituiNumeroPedido(c, r, titulo);
    r = SubstituiCodigoClienteAgente(c, r, titulo);
    return SubstituiValorAbatimento(r, abatimento);
}

QString TrechoMensagem(const QString& mensagem, int inicio, int largura)
{
    // mid() cuts and leftJustified() only pads, so a piece starting beyond the end of the message
    // comes out as largura blanks.
    return RetiraAcentos(mensagem.mid(inicio, largura).leftJustified(largura, u' '));
}

QString MensagemNumaLinha(const QString& mensagem)
{
    QString r = mensagem;
    // The pair must go before the single characters, otherwise "A\r\nB" would get two blanks
    // instead of one.
    r.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    r.replace(u'\r', u' ');
    r.replace(u'\n', u' ');
    return r;
}

} // namespace kt::layouts
