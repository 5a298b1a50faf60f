/*
 * Turns a failed request to the boleto service into the texts people see. An HTTP error gets two:
 * the constructor composes the full message once, for the base class, and TextoParaUsuario
 * composes a shorter one on demand from the status, reason and body kept in the object. Both
 * shorten the body through TrechoResposta, which first reduces an HTML page to its words. The
 * connection and size errors just format their message on construction.
 */
#include "boleto_service/erros_plug_boleto.h"

#include "core/mensagens.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// Judges by the text alone: a first character "<" after trimming, or "<html" anywhere in any case.
// An XML body therefore counts as a page too.
bool PaginaHTML(const QString& resposta)
{
    const QString t = resposta.trimmed();
    return t.startsWith(u'<') || t.contains(QLatin1String("<html"), Qt::CaseInsensitive);
}

// A character entity of a page: &#233;, &#xE9; or one of the names a Portuguese page
// uses; any other stays as written.
QString Entidade(const QString& nome)
{
    bool ok = false;
    if (nome.startsWith(u'#')) {
        const bool hexa = nome.startsWith(QLatin1String("#x"), Qt::CaseInsensitive);
        // "#xE9" drops two characters and reads "E9" in base 16, "#233" drops one and reads base
        // 10; both give 233, "é". Zero, a number beyond Unicode's last code point or one too large
        // for toUInt falls through to the table, which has no "#" names, so it stays as written.
        const char32_t c = nome.mid(hexa ? 2 : 1).toUInt(&ok, hexa ? 16 : 10);
        if (ok && c > 0 && c <= 0x10FFFF)
            return QString::fromUcs4(&c, 1);
    }
    // Built once, on the first call. Keys are case-sensitive, since "aacute" and "Aacute" are
    // different letters.
    static const QHash<QString, QString> nomes = [] {
        QHash<QString, QString> n;
        for (const auto& [entidade, texto] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"nbsp", " "},      {"lt", "<"},        {"gt", ">"},        {"quot", "\""},     {"apos", "'"},
                 {"amp", "&"},       {"aacute", "á"},    {"eacute", "é"},    {"iacute", "í"},     {"oacute", "ó"},
                 {"uacute", "ú"},    {"Aacute", "Á"},    {"Eacute", "É"},    {"Iacute", "Í"},     {"Oacute", "Ó"},
                 {"Uacute", "Ú"},    {"agrave", "à"},    {"Agrave", "À"},    {"acirc", "â"},      {"ecirc", "ê"},
                 {"ocirc", "ô"},     {"Acirc", "Â"},     {"Ecirc", "Ê"},     {"Ocirc", "Ô"},      {"atilde", "ã"},
                 {"otilde", "õ"},    {"Atilde", "Ã"},    {"Otilde", "Õ"},    {"ccedil", "ç"},     {"Ccedil", "Ç"},
                 {"uuml", "ü"},      {"Uuml", "Ü"}})
            n.insert(QString::fromLatin1(entidade), QString::fromUtf8(texto));
        return n;
    }();
    return nomes.value(nome, u'&' + nome + u';');
}

// The words of a page, as a browser would show them: no markup, scripts or styles, the
// entities decoded, blanks joined.
QString TextoDaPagina(const QString& pagina)
{
    // The back-reference makes a block end at the closing tag of its own name, and the word
    // boundary keeps "<header>" from being taken for "<head>".
    static const QRegularExpression blocos(QStringLiteral("<(script|style|head)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression marcas(QStringLiteral("<[^>]*>"));
    static const QRegularExpression entidades(QStringLiteral("&(#[0-9]+|#[xX][0-9a-fA-F]+|[a-zA-Z]+);"));
    static const QRegularExpression brancos(QStringLiteral("\\s+"));
    // The start of a page says what it is; a huge one is not read whole for a few words.
    QString t = pagina.left(64 * 1024);
    // Blocks go before single tags: with the tags gone first, the script and style contents would
    // stay behind as if they were words.
    t.remove(blocos);
    // A blank, not nothing, so that "<td>a</td><td>b</td>" gives "a b" and not "ab".
    t.replace(marcas, QStringLiteral(" "));
    QString r;
    qsizetype fim = 0;
    // Entities are decoded after the tags are gone, so "&lt;b&gt;" survives as the text "<b>". It
    // is a single pass over t, with fim marking the end of the last match: "&amp;lt;" becomes
    // "&lt;" and is not decoded again.
    for (QRegularExpressionMatchIterator it = entidades.globalMatch(t); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        r += QStringView(t).mid(fim, m.capturedStart() - fim);
        r += Entidade(m.captured(1));
        fim = m.capturedEnd();
    }
    r += QStringView(t).mid(fim);
    return r.replace(brancos, QStringLiteral(" ")).trimmed();
}

// The service's text in a message box: a page by its words, long texts cut.
QString TrechoResposta(const QString& resposta)
{
    constexpr qsizetype kMaximo = 1000;
    const QString t = PaginaHTML(resposta) ? TextoDaPagina(resposta) : resposta.trimmed();
    // The limit applies to the reduced text, so a page's markup does not use it up.
    return t.size() > kMaximo ? t.left(kMaximo) + QStringLiteral("...") : t;
}

QString TextoErroHTTP(int status, const QString& motivo, const QString& resposta)
{
    QString m = QStringLiteral("O serviço de boletos respondeu com o erro HTTP %1").arg(status);
    if (!motivo.isEmpty())
        m += u' ' + motivo;
    m += u'.';
    const QString trecho = TrechoResposta(resposta);
    if (!trecho.isEmpty())
        m += u'\n' + trecho;
    return m;
}

} // namespace

ErroHTTPPlugBoleto::ErroHTTPPlugBoleto(int status, const QString& motivo, const QString& resposta)
    : Erro(TextoErroHTTP(status, motivo, resposta)), status_(status), motivo_(motivo), resposta_(resposta)
{
}

QString ErroHTTPPlugBoleto::TextoParaUsuario() const
{
    // A result that differs from the body is taken as the message found in it. An unchanged one is
    // good enough only when the body has text and is no page; otherwise the status has to speak.
    const QString mensagem = kt::MensagemDaResposta(resposta_);
    if (mensagem != resposta_ || (!resposta_.trimmed().isEmpty() && !PaginaHTML(resposta_)))
        return mensagem;
    QString t = QStringLiteral("HTTP %1").arg(status_);
    if (!motivo_.isEmpty())
        t += u' ' + motivo_;
    const QString trecho = TrechoResposta(resposta_);
    // An empty body, or a page with nothing but markup, ends here: "HTTP 502 Bad Gateway: o
    // serviço de boletos respondeu sem texto."
    t += trecho.isEmpty() ? QStringLiteral(": o serviço de boletos respondeu sem texto.") : QStringLiteral(": ") + trecho;
    // Reached only by redirects with an empty body or a page; one with a readable message has
    // already returned above.
    if (status_ >= 300 && status_ < 400)
        t += QStringLiteral(" O serviço pediu um redirecionamento, que o módulo não segue: confira o endereço do serviço nas "
                            "configurações (plugboleto/URLBaseProducao ou plugboleto/URLBaseHomologacao).");
    return t;
}

// Both values go in one arg call, so a "%1" or "%2" inside destino is not itself replaced by
// causa.
ErroConexaoPlugBoleto::ErroConexaoPlugBoleto(const QString& destino, const QString& causa, bool tempoEsgotado)
    : Erro(QStringLiteral("Não foi possível falar com o serviço de boletos em %1: %2.").arg(destino, causa)),
      tempoEsgotado_(tempoEsgotado)
{
}

// limite is in bytes and shown in MB with up to four significant digits: 1572864 gives "1.5".
ErroTamanhoRespostaPlugBoleto::ErroTamanhoRespostaPlugBoleto(const QString& destino, qint64 limite)
    : Erro(QStringLiteral("A resposta do serviço de boletos em %1 passou do limite de %2 MB e foi interrompida; nada dela foi lido. "
                          "O limite é a configuração plugboleto/TamanhoMaximoResposta (KT77013_PLUGBOLETO_TAMANHOMAXIMORESPOSTA).")
               .arg(destino, QString::number(static_cast<double>(limite) / (1024 * 1024), 'g', 4)))
{
}
