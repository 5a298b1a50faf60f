/*
 * Reads the service's JSON answers and turns any surprise into an error that names the field. Le
 * parses the text into an ObjetoJSON, whose readers find their member through exigido and so raise
 * when it is absent. Strict readers (Cadeia, Objeto, Matriz) check the JSON type; the others turn
 * the value into text with TextoDeValorJSON and interpret that text, so a quoted and a bare value
 * are read alike. Nested objects and lists come back as the same wrapper types, a list keeping its
 * name for messages.
 */
#include "boleto_service/json_plug_boleto.h"

#include "boleto_service/erros_plug_boleto.h"
#include "core/formato.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace {

QString Aspas(const QString& nome) { return LiteralJSON(nome); }

// Being noreturn, this and OutroTipo let the callers go on below the check with a value known to
// be good.
[[noreturn]] void NaoEncontrado(const QString& nome)
{
    throw ErroJSONPlugBoleto(QStringLiteral("TJSONObject[") + Aspas(nome) + QStringLiteral("] not found."));
}

// What a JSON value is, as a sentence names it.
QString Especie(const QJsonValue& v)
{
    // Only booleans and numbers are shown with their value; texts, lists and objects are named by
    // kind, which keeps their contents out of the message.
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("o valor true") : QStringLiteral("o valor false");
    case QJsonValue::Double: return QStringLiteral("o número %1").arg(TextoDeValorJSON(v));
    case QJsonValue::String: return QStringLiteral("um texto");
    case QJsonValue::Array: return QStringLiteral("uma lista");
    case QJsonValue::Object: return QStringLiteral("um objeto");
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("nada");
}

// The service answered, but not with what the module reads: a service error, never a value.
[[noreturn]] void OutroTipo(const QString& onde, const QJsonValue& v, const char* esperado)
{
    throw ErroJSONPlugBoleto(QStringLiteral("A resposta do serviço de boletos não é a esperada: %1 deveria ser %2, mas veio %3.")
                                 .arg(onde, QString::fromUtf8(esperado), Especie(v)));
}

QString Membro(const QString& nome) { return QStringLiteral("o campo ") + Aspas(nome); }

// Positions in messages count from 1: index 0 is "o elemento 1".
QString Elemento(const QString& lista, qsizetype i)
{
    return QStringLiteral("o elemento %1 da lista %2").arg(i + 1).arg(Aspas(lista));
}

// Qt's variant of a JSON number is a LongLong when the number is held as an integer: 21 passes,
// 1.5 does not.
bool Inteiro(const QJsonValue& v) { return v.isDouble() && v.toVariant().typeId() == QMetaType::LongLong; }

} // namespace

ObjetoJSON ObjetoJSON::Le(const QString& texto)
{
    // The offset reported counts bytes of the UTF-8 form, so accented letters before the error
    // push it past the character position.
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError)
        throw ErroJSONPlugBoleto(QStringLiteral("A resposta do serviço de boletos não é um JSON válido (%1, na posição %2).")
                                     .arg(erro.errorString())
                                     .arg(erro.offset));
    if (!doc.isObject())
        throw ErroJSONPlugBoleto(QStringLiteral("A resposta do serviço de boletos não é um objeto JSON."));
    return ObjetoJSON(doc.object());
}

// An exact name wins; only then is case ignored, so "IdIntegracao" also finds "idintegracao".
// Absence is Undefined, which is distinct from a member whose value is null.
QJsonValue ObjetoJSON::membro(const QString& nome) const
{
    const auto exato = objeto_.constFind(nome);
    if (exato != objeto_.constEnd())
        return *exato;
    for (auto it = objeto_.constBegin(); it != objeto_.constEnd(); ++it)
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0)
            return *it;
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue ObjetoJSON::exigido(const QString& nome) const
{
    const QJsonValue v = membro(nome);
    // Only absence raises here; a null member goes through, and each reader decides what to do
    // with it.
    if (v.isUndefined())
        NaoEncontrado(nome);
    return v;
}

// True for a member that is present with null, too.
bool ObjetoJSON::Tem(const QString& nome) const { return !membro(nome).isUndefined(); }

QString ObjetoJSON::Texto(const QString& nome) const { return TextoDeValorJSON(exigido(nome)); }

QString ObjetoJSON::Cadeia(const QString& nome) const
{
    const QJsonValue v = exigido(nome);
    if (!v.isString())
        OutroTipo(Membro(nome), v, "um texto");
    return v.toString();
}

// For ids that may come quoted or bare: "21" and 21 both give "21", while 1.5, true and null
// raise.
QString ObjetoJSON::CadeiaOuInteiro(const QString& nome) const
{
    const QJsonValue v = exigido(nome);
    if (!v.isString() && !Inteiro(v))
        OutroTipo(Membro(nome), v, "um texto");
    return TextoDeValorJSON(v);
}

ObjetoJSON ObjetoJSON::Objeto(const QString& nome) const
{
    const QJsonValue v = exigido(nome);
    if (!v.isObject())
        OutroTipo(Membro(nome), v, "um objeto");
    return ObjetoJSON(v.toObject());
}

MatrizJSON ObjetoJSON::Matriz(const QString& nome) const
{
    const QJsonValue v = exigido(nome);
    if (!v.isArray())
        OutroTipo(Membro(nome), v, "uma lista");
    return MatrizJSON(v.toArray(), nome);
}

// Works from the text, so the string "640" and the number 640 take the same path through
// kt::StrToFloat.
double ObjetoJSON::Valor(const QString& nome) const { return ValorDeTextoJSON(Texto(nome)); }

// The boolean true and the string "true" count; anything else present, such as null, 1 or "True",
// is false. A missing member still raises.
bool ObjetoJSON::Logico(const QString& nome) const { return Texto(nome) == QLatin1String("true"); }

qint64 ObjetoJSON::Numero(const QString& nome) const { return kt::StrToInt64(Texto(nome)); }

QDate ObjetoJSON::Data(const QString& nome, bool horaPermitida) const
{
    return DataDeTextoJSON(Texto(nome), horaPermitida);
}

std::optional<QDate> ObjetoJSON::DataOuNula(const QString& nome, bool horaPermitida) const
{
    // Texto gives "null" for a JSON null, and for the string "null" as well. An empty string is
    // not a null date: it goes on to DataDeTextoJSON and raises there.
    const QString t = Texto(nome);
    if (t == QLatin1String("null"))
        return std::nullopt;
    return DataDeTextoJSON(t, horaPermitida);
}

// Bounds are checked here for all the list's readers. An empty list gets its own wording, whatever
// the index asked for.
QJsonValue MatrizJSON::elemento(qsizetype i) const
{
    if (i < 0 || i >= matriz_.size())
        throw ErroJSONPlugBoleto(QStringLiteral("A resposta do serviço de boletos não é a esperada: a lista %1 %2.")
                                     .arg(Aspas(nome_), matriz_.isEmpty() ? QStringLiteral("veio vazia")
                                                                          : QStringLiteral("não tem o elemento %1").arg(i + 1)));
    return matriz_.at(i);
}

ObjetoJSON MatrizJSON::Objeto(qsizetype i) const
{
    const QJsonValue v = elemento(i);
    if (!v.isObject())
        OutroTipo(Elemento(nome_, i), v, "um objeto");
    return ObjetoJSON(v.toObject());
}

QString MatrizJSON::Texto(qsizetype i) const { return TextoDeValorJSON(elemento(i)); }

QString MatrizJSON::Cadeia(qsizetype i) const
{
    const QJsonValue v = elemento(i);
    if (!v.isString())
        OutroTipo(Elemento(nome_, i), v, "um texto");
    return v.toString();
}

// The text forms are relied on elsewhere: Logico compares with "true" and DataOuNula with "null".
// Lists and objects become compact JSON.
QString TextoDeValorJSON(const QJsonValue& valor)
{
    switch (valor.type()) {
    case QJsonValue::String:
        return valor.toString();
    case QJsonValue::Bool:
        return valor.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Double: {
        // The parser keeps whole numbers as integers; any other number keeps its point,
        // so that an amount such as 10.5 is refused instead of read as 105 or 10.
        const QVariant v = valor.toVariant();
        if (v.typeId() == QMetaType::LongLong)
            return QString::number(v.toLongLong());
        // Seventeen significant digits are enough to get the same double back, at the price of
        // forms such as 0.10000000000000001 for 0.1.
        return QString::number(valor.toDouble(), 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(valor.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(valor.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Undefined:
        break;
    }
    return QString();
}

// Writes the text as a quoted JSON string. Characters outside ASCII stay as themselves; quotes,
// backslashes and control characters are escaped.
QString LiteralJSON(const QString& texto)
{
    QString r;
    r.reserve(texto.size() + 2);
    r.append(u'"');
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'"': r.append(QLatin1String("\\\"")); break;
        case u'\\': r.append(QLatin1String("\\\\")); break;
        case u'\b': r.append(QLatin1String("\\b")); break;
        case u'\f': r.append(QLatin1String("\\f")); break;
        case u'\n': r.append(QLatin1String("\\n")); break;
        case u'\r': r.append(QLatin1String("\\r")); break;
        case u'\t': r.append(QLatin1String("\\t")); break;
        default:
            if (c.unicode() < 0x20)
                r.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
            else
                r.append(c);
        }
    }
    r.append(u'"');
    return r;
}

double ValorDeTextoJSON(const QString& texto) { return kt::StrToFloat(texto); }

QDate DataDeTextoJSON(const QString& texto, bool horaPermitida)
{
    // Group 1 is the date and group 2 the optional time, without the blank: "03/12/2026 00:00:00"
    // gives "03/12/2026" and "00:00:00". The form checks digits only; the ranges are left to the
    // Qt parsers below.
    static const QRegularExpression forma(QStringLiteral("^(\\d{2}/\\d{2}/\\d{4})(?: (\\d{1,2}:\\d{2}(?::\\d{2})?))?$"));
    const QRegularExpressionMatch m = forma.match(texto);
    // Stays invalid when the form does not match, which the final check refuses. "31/02/2026"
    // matches the form but still ends up invalid.
    QDate data;
    bool horaValida = true;
    if (m.hasMatch()) {
        data = QDate::fromString(m.captured(1), kt::Formato().formatoData);
        // A time must be allowed and also real: "25:00" fits the form and is refused. It is
        // checked but not returned, since the result is just the date.
        if (m.hasCaptured(2)) {
            horaValida = horaPermitida && (QTime::fromString(m.captured(2), QStringLiteral("H:mm")).isValid() ||
                                           QTime::fromString(m.captured(2), QStringLiteral("H:mm:ss")).isValid());
        }
    }
    // A bad date raises ErroConversao, not ErroJSONPlugBoleto, so a caller that catches only the
    // latter does not see it.
    if (!data.isValid() || !horaValida)
        throw ErroConversao(QStringLiteral("'%1' não é uma data válida").arg(texto));
    return data;
}
