#pragma once
// The operating system's error texts in Portuguese. The module runs under whatever locale
// the host has (often C), so strerror and QFile::errorString speak English; a message of
// the module is one language from start to end.

#include <QString>

class QFileDevice;

namespace kt {

// The text of an errno value; the system's own text for one not in the table.
QString TextoDoErroDoSistema(int codigo);
// The text of a file's last error: its errno text in Portuguese when the file's text is
// one of them, otherwise the file's own text.
QString TextoDoErroDeArquivo(const QFileDevice& arquivo);
// The same for a text the system gave (strerror of some errno).
QString TraduzErroDoSistema(const QString& texto);
// A message with the system's texts inside it ("...: Permission denied"), each put in
// Portuguese; the rest of the message as it is.
QString TraduzErrosNoTexto(const QString& mensagem);

} // namespace kt
