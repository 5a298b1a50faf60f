#pragma once
// The module's reversible text scrambler (the homologation seal is stored with it).
// It hides a value from casual reading; it detects no tampering.

#include <QString>

// Modo "E" encodes, "D" decodes; any other mode gives an empty text.
// The working key is `Chave` followed by the built-in key of the settings (cifra/chave),
// which must be kTamanhoChaveCifra printable ASCII characters: any other raises Erro naming
// the setting.
inline constexpr int kTamanhoChaveCifra = 47;
QString CifraTexto(const QString& Modo, const QString& Texto, const QString& Chave);

// The same with the built-in key given, for tests and tools.
QString CifraTextoComChave(const QString& Modo, const QString& Texto, const QString& Chave,
                           const QString& chaveInterna, int valorInicial = -1);

// Why a built-in key is refused, counted as the setting is written (the file's line or the
// environment's value, `escrita`; null: the key read): its characters, the first that is
// not printable ASCII, and a hint when the file's format cut it (";" or "," unquoted).
// Empty for a valid key.
QString MotivoChaveInvalida(const QString& lida, const QString& escrita);
