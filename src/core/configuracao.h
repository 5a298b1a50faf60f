#pragma once
// The module's own settings: read from "M51872_KT77013.ini" beside the library, else from
// etc/ next to the library's lib/ folder (an installed prefix), or the file that
// KT77013_CONFIG names; each key may be overridden by an environment variable
// KT77013_<GROUP>_<KEY> in upper case. Values, secrets among them, are never logged.
// No setting of the module is a list: a value with an unquoted comma, which the file's
// format reads as one, is taken as written.

#include <QString>

namespace kt {

namespace chave {
inline constexpr const char* SenhaPapel = "banco/senha_papel";   // password of role KEVRA_USER
inline constexpr const char* TempoLimiteBanco = "banco/tempo_limite";   // seconds a connection may take to open
inline constexpr const char* ChaveCifra = "cifra/chave";         // built-in key of the text scrambler
inline constexpr const char* Editor = "editor/comando";          // program and arguments that open a remittance file
inline constexpr const char* ArquivoLog = "log/arquivo";         // the module's log file (core/log.h)
inline constexpr const char* TamanhoMaximoLog = "log/tamanho_maximo";   // MB before the log file is rotated
} // namespace chave

class Configuracao {
public:
    // Value of a setting; empty when it is not set anywhere.
    // Values of keys that hold passwords, keys or tokens are masked in the log.
    static QString valor(const QString& chave);
    static QString valor(const char* chave) { return valor(QString::fromLatin1(chave)); }
    // Name of the environment variable that overrides a key.
    static QString variavelAmbiente(const QString& chave);
    // The file in use (for diagnostics; the values are never shown).
    static QString arquivo();
    // Raises Erro when something is at the file's name that is not a regular file (a pipe,
    // a folder, a device): reading it could hang the host. valor() raises the same.
    static void verifica();
    // The value as the file has it after "key=" (blanks around it removed, nothing else
    // read into it), or the environment's: what a message about a setting may count. Empty
    // when the key is in neither.
    static QString comoEscrito(const QString& chave);
    static QString comoEscrito(const char* chave) { return comoEscrito(QString::fromLatin1(chave)); }
    // Tests point the module to another file; empty restores the default lookup.
    static void usaArquivo(const QString& caminho);
};

} // namespace kt
