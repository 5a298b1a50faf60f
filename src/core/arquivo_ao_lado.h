#pragma once
// The files the module writes for the user (bank files, the files a service returns, the
// request of an automatic batch, exports): a new file of its own is written beside the
// target and renamed over it. Whatever lay at the name (a file, a link, a link to nothing)
// is replaced, never written through, and a write that fails leaves it as it was.
//
// The new file takes, of a regular file it replaces, only the read and write rights of its
// owner and of its group: never a set-id, sticky or execute bit, nor writing by others
// (nor reading by others, which the old file's owner may not have meant for a new content).
// Anything else at the name (a link, a device) leaves it the process's default rights.

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;

namespace kt {

// A free hidden name beside the target, for a file that waits for it or is kept aside:
// "." + the target's name + "." + the role + "-" + eight hexadecimal digits.
QString NomeAoLado(const QString& alvo, const char* papel);

// Gives the new file the rights it takes of the regular file at the target (see above).
void DireitosDoAnterior(const QString& alvo, const QString& novo);

// The bytes as the whole content of the file at the path, as above; raises Erro naming the
// file and the reason (a folder at the name: "é uma pasta").
void GravaArquivoAoLado(const QString& caminho, const QByteArray& bytes);
// The same, with the content written by `escreve` into the new file, open for writing; what
// it raises leaves the target as it was and is raised again.
void GravaArquivoAoLado(const QString& caminho, const std::function<void(QFile&)>& escreve);

// "Não foi possível <acao> o arquivo "<caminho>": <motivo>", as an Erro.
[[noreturn]] void FalhaArquivo(const QString& acao, const QString& caminho, const QString& motivo);
// The same with the system's reason for errno.
[[noreturn]] void FalhaArquivoDoSistema(const QString& acao, const QString& caminho);

// The reason a folder at a file's name gives.
QString MotivoPasta();

} // namespace kt
