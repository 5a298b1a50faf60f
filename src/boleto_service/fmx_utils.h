#pragma once
// Small text routines of the boleto service integration.

#include <QString>

class TFMXUtils {
public:
    // Replaces each "\u" and the four characters after it (fewer at the end of the text)
    // by HexToString of those characters, every occurrence of the same escape at once:
    // "Jos\u00e9" gives "José"; only the low byte of the code survives ("\u20ac" gives the
    // character 0xAC). Raises ErroConversao on digits that are not hexadecimal.
    // The module's own JSON never needs it (its writer leaves characters as themselves and
    // answers are decoded by a JSON parser); it is kept for texts escaped elsewhere.
    static QString ReplaceHexToString(const QString& texto);
    // Each pair of hexadecimal digits as the character of that code (an odd last digit is
    // ignored), without the first character, at most 100 characters.
    static QString HexToString(const QString& hexa);
    // Removes every double quote (ids that a comma list quoted go bare).
    static QString ReplaceCommaText(const QString& texto);
    // Accented letters lose their accents; every other character outside ASCII becomes "?".
    static QString RemoveAcento(const QString& texto);
};
