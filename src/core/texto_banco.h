#pragma once
// Text routines of the bank files: the writers turn database values into record
// characters with them. Texts are UTF-16; they become Windows-1252 only when written.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class QFile;

QString SomenteNumeros(const QString& texto);
QString GeraEspacos(int quantidade);
QString RetiraAcentos(const QString& texto);
double ConverteValor(const QString& texto, double padrao);
double ArredondaDecimais(quint8 decimais, double valor);
QString ApagaTrecho(const QString& texto, int indice, int quantidade);
void SeparaCampos(QChar delimitador, const QString& texto, QStringList& lista);

// Upper case of the letters a to z only; accented letters keep their case.
QString MaiusculasAscii(const QString& texto);
// Removes characters of code 32 or less from both ends.
QString TrimControles(const QString& texto);
// The same as a view of the text, without copying it.
inline QStringView SemControlesNasPontas(QStringView texto)
{
    const char16_t* p = texto.utf16();
    qsizetype i = 0, f = texto.size();
    while (i < f && p[i] <= 32)
        ++i;
    while (f > i && p[f - 1] <= 32)
        --f;
    return QStringView(p + i, f - i);
}

// Whether Windows-1252 holds the character (a half of a surrogate pair never is).
bool CabeNoAnsi(char16_t c);
// Whether it holds every character of the text.
bool CabeNoAnsi(QStringView texto);
// Windows-1252, one byte per UTF-16 unit: a unit the code page cannot hold becomes "?",
// so a record keeps its length in bytes.
QByteArray CodificaAnsi(const QString& texto);
void CodificaAnsi(const QString& texto, QByteArray& destino);
// The same bytes into destino (texto.size() of them), by a table of every unit: for a
// whole record at a time.
void CodificaAnsiPorTabela(QStringView texto, char* destino);
QString DecodificaAnsi(const QByteArray& bytes);
// The same into `destino`, whose buffer is reused when it is not shared.
void DecodificaAnsi(QByteArrayView bytes, QString& destino);

// A bank file opened for reading, its descriptor (the caller closes it): only a regular
// file (a symbolic link to one included). A FIFO, a device or a folder is refused at once,
// with a message that says what it is, without waiting for a writer or reading without
// end. Raises with the file's name and the system's reason when it cannot be opened.
int AbreArquivoComum(const QString& caminho);
// The same opened into `f` for reading, which closes it; raises as AbreArquivoComum does.
void AbreArquivoComum(const QString& caminho, QFile& f);
// The same check alone: raises unless `caminho` names a regular file that opens.
void ConfereArquivoComum(const QString& caminho);
// The bytes of a bank file (a regular file, AbreArquivoComum); raises with the file's name
// and the system's reason when it cannot be opened or read.
QByteArray LeArquivoBytes(const QString& caminho);
// A bank file as a text list loads it: the encoding of its byte-order mark, otherwise
// the ANSI code page.
QString LeArquivoTexto(const QString& caminho);
