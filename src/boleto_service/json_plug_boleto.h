#pragma once
// Reading and writing the boleto service's JSON.
//
// Reading: an answer is one JSON object; a member is read as text (a string's content, an
// integer's digits, "true" or "false", "null", the compact JSON text of an array, "[]"
// when empty); names match without regard to case. A missing member raises
// "TJSONObject[" + the quoted name + "] not found.", a member of another type than the
// one asked for (a text that is no JSON string: null, a number, a list, an object), or an
// answer that is no JSON object, raises ErroJSONPlugBoleto too, in Portuguese, naming the
// member and what came in its place. Every escape is decoded by the parser (\u00e9 is é,
// \u20ac is €).
//
// Writing: members in the order given, characters as themselves (only the quote, the
// backslash and control characters are escaped).

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

class MatrizJSON;

class ObjetoJSON {
public:
    // The answer text as one object; raises ErroJSONPlugBoleto when it is not one.
    static ObjetoJSON Le(const QString& texto);

    bool Tem(const QString& nome) const;
    // Any value, as text (see above).
    QString Texto(const QString& nome) const;
    // A member that must be a text: a JSON string, nothing else.
    QString Cadeia(const QString& nome) const;
    // A text or a whole number (a protocol), as text.
    QString CadeiaOuInteiro(const QString& nome) const;
    ObjetoJSON Objeto(const QString& nome) const;
    MatrizJSON Matriz(const QString& nome) const;

    // Value forms of the service (amounts and dates in the pt-BR forms, whatever the
    // machine's locale); a text that does not convert raises ErroConversao.
    // Amount: a string with a decimal comma ("0,00") or an integer; 10.5 is refused.
    double Valor(const QString& nome) const;
    // Boolean: only the text "true" is true.
    bool Logico(const QString& nome) const;
    // Number as text: an integer or a string of digits.
    qint64 Numero(const QString& nome) const;
    // Date "dd/mm/yyyy"; with horaPermitida a time may follow (only the date is kept).
    QDate Data(const QString& nome, bool horaPermitida = false) const;
    // As Data, and a JSON null gives no date.
    std::optional<QDate> DataOuNula(const QString& nome, bool horaPermitida = false) const;

private:
    explicit ObjetoJSON(QJsonObject o) : objeto_(std::move(o)) {}
    QJsonValue membro(const QString& nome) const;
    QJsonValue exigido(const QString& nome) const;   // raises when missing
    friend class MatrizJSON;
    QJsonObject objeto_;
};

class MatrizJSON {
public:
    qsizetype Tamanho() const { return matriz_.size(); }
    bool Vazia() const { return matriz_.isEmpty(); }
    ObjetoJSON Objeto(qsizetype i) const;
    QString Texto(qsizetype i) const;
    // An element that must be a JSON string.
    QString Cadeia(qsizetype i) const;

private:
    MatrizJSON(QJsonArray m, QString nome) : matriz_(std::move(m)), nome_(std::move(nome)) {}
    QJsonValue elemento(qsizetype i) const;
    friend class ObjetoJSON;
    QJsonArray matriz_;
    QString nome_;   // the member that holds it
};

// A JSON value as the service's reader gives it as text.
QString TextoDeValorJSON(const QJsonValue& valor);

// A JSON string literal of the text: quotes included, characters as themselves.
QString LiteralJSON(const QString& texto);

// Amounts and dates as the service's reader converts them (see ObjetoJSON).
double ValorDeTextoJSON(const QString& texto);
QDate DataDeTextoJSON(const QString& texto, bool horaPermitida);
