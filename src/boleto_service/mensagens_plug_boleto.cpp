/*
 * Turns the module's data into the boleto service's JSON request bodies and the service's answers
 * into plain structs. The bodies are joined as text: small helpers shape one member, date, amount
 * or list of lines, and the builders string the results together in the order given. The readers
 * parse the whole answer, step into "_dados" (an array in the title queries, an object in the
 * batch and return results) and copy the members into a new struct. Nothing here sends a request
 * or keeps state between calls.
 */
#include "boleto_service/mensagens_plug_boleto.h"

#include "boleto_service/fmx_utils.h"
#include "boleto_service/json_plug_boleto.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"

using kt::FormatFloat;
using kt::StrToInt;

namespace {

const QString kDados = QStringLiteral("_dados");

// One pair without comma or braces, which the builders add. The value goes out as a JSON string
// even when it is a number: tipo 0 becomes "Tipo":"0".
QString Membro(const char* nome, const QString& valor) { return LiteralJSON(QString::fromLatin1(nome)) + u':' + LiteralJSON(valor); }

// Text goes through the module's own date parser, other values through QVariant's conversion, and
// the time of day is dropped. An empty QVariant converts to an invalid date and so raises.
QString DataComplemento(const QVariant& complemento)
{
    const QDateTime dt = complemento.metaType().id() == QMetaType::QString ? kt::StrToDateTime(complemento.toString())
                                                                           : complemento.toDateTime();
    if (!dt.isValid())
        throw ErroConversao(QStringLiteral("'%1' não é uma data e hora válida").arg(complemento.toString()));
    return kt::DateToStr(dt.date());
}

QString ValorComplemento(const QVariant& complemento)
{
    return FormatFloat(QStringLiteral("#,##0.00"), kt::VariantToFloat(complemento));
}

// The lines of a text as a string list holds them: a last line break ends the last line.
QStringList Linhas(const QString& texto)
{
    QString t = texto;
    // CR LF must be replaced before the lone CR, or each CR LF would count as two breaks and add
    // an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList linhas = t.split(u'\n');
    // Only one empty tail is dropped: "a\r\nb\r\n" splits into "a", "b" and "" and leaves two
    // lines, while a blank line before the last break stays. An empty text gives no lines.
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

} // namespace

QString MontaJSONIds(const QStringList& ids)
{
    QStringList elementos;
    elementos.reserve(ids.size());
    for (const QString& id : ids)
        elementos.append(LiteralJSON(TFMXUtils::ReplaceCommaText(id)));
    return u'[' + elementos.join(u',') + u']';
}

QString MontaJSONAlteracao(int tipo, const QList<TBoletoAlteracao>& boletos)
{
    QStringList elementos;
    elementos.reserve(boletos.size());
    for (const TBoletoAlteracao& b : boletos) {
        // The object stays open here so that the switch can add a second member with its leading
        // comma; the brace comes after it. For tipo 1 and a complement of 1234.5 that member is
        // "TituloValor":"1.234,50".
        QString e = u'{' + Membro("IdIntegracao", b.IdIntegracao);
        switch (tipo) {
        case 0: e += u',' + Membro("TituloDataVencimento", DataComplemento(b.Complemento)); break;
        case 1: e += u',' + Membro("TituloValor", ValorComplemento(b.Complemento)); break;
        case 2: e += u',' + Membro("TituloValorAbatimento", ValorComplemento(b.Complemento)); break;
        default: break;
        }
        elementos.append(e + u'}');
    }
    return u'{' + Membro("Tipo", QString::number(tipo)) + QStringLiteral(",\"Boletos\":[") + elementos.join(u',') + QStringLiteral("]}");
}

QString MontaJSONArquivoRetorno(const QString& textoArquivo)
{
    // Each line is encoded and closed again with CR LF, so mixed line breaks come out uniform and
    // the last line is closed too: "A\nB" becomes the bytes of "A\r\nB\r\n", in Base64 QQ0KQg0K.
    QByteArray bytes;
    for (const QString& linha : Linhas(textoArquivo)) {
        bytes += CodificaAnsi(linha);
        bytes += "\r\n";
    }
    return u'{' + Membro("Arquivo", QString::fromLatin1(bytes.toBase64())) + u'}';
}

QList<TTituloConsultado> LeConsultaTitulos(const QString& resposta)
{
    const MatrizJSON dados = ObjetoJSON::Le(resposta).Matriz(kDados);
    QList<TTituloConsultado> titulos;
    for (qsizetype i = 0; i < dados.Tamanho(); ++i) {
        const ObjetoJSON t = dados.Objeto(i);
        // The braces fill the struct by position; both fields are text, so a changed field order
        // in the header would swap them without a compile error.
        titulos.append({t.Cadeia(QStringLiteral("situacao")), t.Cadeia(QStringLiteral("idintegracao"))});
    }
    return titulos;
}

QString TArquivoGerado::EstadoRemessa() const
{
    if (situacao == QLatin1String("GERADA"))
        return QStringLiteral("G");
    if (situacao == QLatin1String("FALHA"))
        return QStringLiteral("F");
    return QStringLiteral("E");
}

QByteArray TArquivoGerado::RemessaDecodificada() const
{
    QByteArray base64 = remessa.toLatin1();
    // The strict decoding below refuses line breaks, so they come out first; a blank inside the
    // text still raises.
    base64.replace("\r", "").replace("\n", "");
    const auto r = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        throw Erro(QStringLiteral("O arquivo de remessa \"%1\" devolvido pelo serviço de boletos não está em Base64.").arg(arquivo));
    return *r;
}

TResultadoLote LeResultadoLote(const QString& resposta)
{
    const ObjetoJSON dados = ObjetoJSON::Le(resposta).Objeto(kDados);
    const MatrizJSON sucesso = dados.Matriz(QStringLiteral("_sucesso"));
    const MatrizJSON falha = dados.Matriz(QStringLiteral("_falha"));
    TResultadoLote r;
    for (qsizetype i = 0; i < sucesso.Tamanho(); ++i) {
        const ObjetoJSON a = sucesso.Objeto(i);
        r.sucesso.append({a.Cadeia(QStringLiteral("arquivo")), a.Cadeia(QStringLiteral("remessa")),
                          a.Cadeia(QStringLiteral("situacao")), a.Cadeia(QStringLiteral("mensagem"))});
    }
    // One file is enough to leave falha empty, even when titles failed as well: with one file and
    // two failures the result holds the file alone.
    if (r.sucesso.isEmpty()) {
        for (qsizetype i = 0; i < falha.Tamanho(); ++i) {
            const ObjetoJSON f = falha.Objeto(i);
            r.falha.append({f.Cadeia(QStringLiteral("idintegracao")), f.Cadeia(QStringLiteral("_erro"))});
        }
    }
    return r;
}

TResultadoRetorno LeResultadoRetorno(const QString& resposta)
{
    const ObjetoJSON dados = ObjetoJSON::Le(resposta).Objeto(kDados);
    const MatrizJSON titulos = dados.Matriz(QStringLiteral("titulos"));
    const MatrizJSON naoConciliados = dados.Matriz(QStringLiteral("titulosNaoConciliados"));
    TResultadoRetorno r;
    for (qsizetype i = 0; i < titulos.Tamanho(); ++i)
        r.titulos.append(titulos.Objeto(i).Cadeia(QStringLiteral("idIntegracao")));
    for (qsizetype i = 0; i < naoConciliados.Tamanho(); ++i) {
        const ObjetoJSON t = naoConciliados.Objeto(i);
        TTituloNaoConciliado n;
        n.Ocorrencia = t.Matriz(QStringLiteral("Ocorrencias")).Cadeia(0);
        n.CodigoMovimento = StrToInt(t.Texto(QStringLiteral("CodigoMovimento")));
        n.TituloNossoNumero = t.Cadeia(QStringLiteral("TituloNossoNumero"));
        n.PagamentoValorPago = t.Valor(QStringLiteral("PagamentoValorPago"));
        // The payment date must hold a date here, while the credit date below may be null and then
        // stays unset.
        n.PagamentoData = t.Data(QStringLiteral("PagamentoData"));
        n.PagamentoRealizado = t.Logico(QStringLiteral("PagamentoRealizado"));
        n.PagamentoDataCredito = t.DataOuNula(QStringLiteral("PagamentoDataCredito"));
        n.TituloNumeroDocumento = t.Cadeia(QStringLiteral("TituloNumeroDocumento"));
        n.PagamentoValorTaxaCobranca = t.Valor(QStringLiteral("PagamentoValorTaxaCobranca"));
        n.TituloIdentificacaoEmpresa = t.Cadeia(QStringLiteral("TituloIdentificacaoEmpresa"));
        r.titulosNaoConciliados.append(n);
    }
    // The reader raises on an absent member, so this condition is what lets an answer that lists
    // titles come without "mensagem".
    if (r.titulos.isEmpty() && r.titulosNaoConciliados.isEmpty())
        r.mensagem = dados.Cadeia(QStringLiteral("mensagem"));
    return r;
}

bool TTituloConciliado::Liquidado() const { return situacao == QLatin1String("LIQUIDADO") && PagamentoRealizado; }

TTituloConciliado LeTituloConciliado(const QString& resposta)
{
    const ObjetoJSON t = ObjetoJSON::Le(resposta).Matriz(kDados).Objeto(0);
    // The dates of this answer are read with a time of day; the QDate fields keep the day alone.
    constexpr bool comHora = true;
    TTituloConciliado c;
    c.IdIntegracao = t.Cadeia(QStringLiteral("IdIntegracao"));
    c.situacao = t.Cadeia(QStringLiteral("situacao"));
    c.PagamentoRealizado = t.Logico(QStringLiteral("PagamentoRealizado"));
    c.PagamentoValorPago = t.Valor(QStringLiteral("PagamentoValorPago"));
    c.TituloValor = t.Valor(QStringLiteral("TituloValor"));
    c.PagamentoValorTaxaCobranca = t.Valor(QStringLiteral("PagamentoValorTaxaCobranca"));
    c.TituloValorJuros = t.Valor(QStringLiteral("TituloValorJuros"));
    c.TituloValorDesconto = t.Valor(QStringLiteral("TituloValorDesconto"));
    c.TituloNossoNumeroImpressao = t.Cadeia(QStringLiteral("TituloNossoNumeroImpressao"));
    c.TituloNossoNumero = t.Cadeia(QStringLiteral("TituloNossoNumero"));
    // The account, branch and CedenteCarteira codes are stored as integers, so leading zeros are
    // not kept.
    c.CedenteConta = t.Numero(QStringLiteral("CedenteConta"));
    c.CedenteContaNumeroDV = t.Numero(QStringLiteral("CedenteContaNumeroDV"));
    c.CedenteAgencia = t.Numero(QStringLiteral("CedenteAgencia"));
    c.CedenteAgenciaDV = t.Numero(QStringLiteral("CedenteAgenciaDV"));
    c.TituloNumeroDocumento = t.Cadeia(QStringLiteral("TituloNumeroDocumento"));
    c.PagamentoData = t.DataOuNula(QStringLiteral("PagamentoData"), comHora);
    c.PagamentoDataCredito = t.DataOuNula(QStringLiteral("PagamentoDataCredito"), comHora);
    c.TituloDataEmissao = t.Data(QStringLiteral("TituloDataEmissao"), comHora);
    c.CedenteCarteira = t.Numero(QStringLiteral("CedenteCarteira"));
    t.Texto(QStringLiteral("TituloDocEspecie"));   // must be there, whatever it holds
    c.PagamentoValorOutrasDespesas = t.Valor(QStringLiteral("PagamentoValorOutrasDespesas"));
    const MatrizJSON movimentos = t.Matriz(QStringLiteral("TituloMovimentos"));
    for (qsizetype i = 0; i < movimentos.Tamanho(); ++i) {
        const ObjetoJSON m = movimentos.Objeto(i);
        TMovimentoTitulo mov;
        mov.codigo = StrToInt(m.Texto(QStringLiteral("codigo")));
        mov.mensagem = m.Cadeia(QStringLiteral("mensagem"));
        // The member must be there, but an empty text is accepted and leaves the movement without
        // a date.
        const QString data = m.Cadeia(QStringLiteral("data"));
        if (!data.isEmpty())
            mov.data = DataDeTextoJSON(data, comHora);
        mov.taxa = m.Texto(QStringLiteral("taxa"));
        // The converted number is discarded; the call is made for the error it raises on any other
        // text.
        ValorDeTextoJSON(mov.taxa);   // an amount, kept as received
        c.TituloMovimentos.append(mov);
    }
    return c;
}
