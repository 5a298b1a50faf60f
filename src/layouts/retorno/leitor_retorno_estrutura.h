// The checks of a return file's structure as a whole, made before any row is read: its
// header, that it is a collection return, and its lines up to the trailer with the records
// that repeat an earlier one.

#pragma once

#include "layouts/retorno/leitor_retorno.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <unordered_map>


namespace kt::layouts::retorno {

// What the pass over the lines finds of the file as a whole, before any row is read.
struct ArquivoConferido {
    QString estrutura;                   // said in the file's refusal (see confereEstruturaDaLinha)
    QString umRetorno;                   // a line after the trailer: a message of its own
    QString fim;                         // no trailer, or one whose counts the file does not have
    // Detail lines that repeat an earlier one (the same record under another sequence
    // number, or the same T/U pair again): the line, and the one it repeats.
    std::unordered_map<int, int> repetidas;
};

// What the first record is, when it is not a header the reader accepts; empty when it is.
QString confereCabecalho(const Leitura& l);

class ConfereLinhas;
class CobrancaDas240;
class ConfereBytes;

// A collection return, not a statement or a payment file of the same layout; what the
// file is, or empty. `bytes`: the pass that counted the lines.
QString confereCobranca(const Leitura& l, const ConfereBytes& bytes);

// The structure's checks over the lines' bytes, as the file's first pass reads them: `linha`
// for each. What it found holds when the file turns out to be of the single-byte code page.
class ConfereBytes {
public:
    explicit ConfereBytes(const Leitura& l);
    ~ConfereBytes();
    ConfereBytes(const ConfereBytes&) = delete;
    ConfereBytes& operator=(const ConfereBytes&) = delete;

    void linha(QByteArrayView bruta);
    void termina();
    // What the lines of a CNAB 240 file say of its service (see confereCobranca).
    QString cobranca() const;

    ArquivoConferido achado;

private:
    std::unique_ptr<ConfereLinhas> confere_;
    std::unique_ptr<CobrancaDas240> cobranca_;
    QString inicio_;                     // the start of the line, decoded
    QByteArray banco_;
    bool parou_ = false;
    bool cobrancaParou_ = false;
};

// The same over the decoded lines, for a file of UTF-8 or lines in memory.
void confereLinhas(const Leitura& l, ArquivoConferido& achado);

} // namespace kt::layouts::retorno
