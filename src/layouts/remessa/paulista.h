#pragma once
// Banco Paulista (611) CNAB 400 remittance writer: after each title's detail, a message
// record with the first five lines of the title's newest boleto message.

#include "layouts/escrita_remessa.h"

#include <QStringList>

#include <functional>
#include <optional>

void GeraRemessaCobrancaPaulista(TContextoRemessa*& form);

namespace kt::layouts::paulista {

// The newest boleto message stored for a title (KEVRA_FIN.TITULO_RECEBER_BOLETO), or none
// when the title has no message row.
std::optional<QString> MensagemDoBoleto(kt::Connection& conexao, double titulo);

// The look-up the writer uses; tests put their own in place of the database one (an
// empty function restores it).
using BuscaMensagem = std::function<std::optional<QString>(double titulo)>;
void DefineBuscaMensagem(BuscaMensagem busca);

// The lines of a message: CR, LF and "*" separate them; empty lines are dropped and at
// most eight are kept.
QStringList SeparaLinhasMensagem(const QString& mensagem);

} // namespace kt::layouts::paulista
