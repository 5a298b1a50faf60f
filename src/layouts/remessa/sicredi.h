#pragma once
// The Sicredi writers (bank 748, CNAB 400): the template and its newer version. A title
// may get, after its detail, a message record (type 2) from the boleto message template,
// a guarantor record (type 6) and a discount record (type 7).

#include "layouts/escrita_remessa.h"

#include <QStringList>

// Entry routines, one per export.
void GeraRemessaCobrancaSicredi(TContextoRemessa*& form);
void GeraRemessaCobrancaSicrediv1(TContextoRemessa*& form);

namespace kt::layouts::sicredi {

// The message broken into lines of at most largura characters, as a text box wraps it:
// at the last blank that lets the line fit (the blank itself dropped), inside a word
// longer than the line, and at every line break of the template.
QStringList QuebraMensagem(const QString& mensagem, int largura);

} // namespace kt::layouts::sicredi
