/*
 * Passes the return side's two requests on to TPlugBoleto and keeps the service in use in
 * kt::ServicoInstalavel.
 */
#include "retorno/servico_boleto_retorno.h"

#include "boleto_service/plug_boleto.h"
#include "core/servico_instalavel.h"

void TServicoBoletoRetorno::EnviaArquivoRetorno(kt::Connection& conexao, kt::DataSet& Main_CDS, const QString& textoArquivo)
{
    TPlugBoleto::EnviaArquivoRetorno(conexao, Main_CDS, textoArquivo);
}

// The connection is taken from qryInserirConciliado, so that query must have one when this is
// called; qryInserirNaoConciliado is expected to be on the same one.
void TServicoBoletoRetorno::ConsultaRetorno(kt::DataSet& Main_CDS, kt::Query& qryInserirNaoConciliado,
                                            kt::Query& qryInserirConciliado)
{
    // The rows go on the session's connection, which the service's look-ups share.
    TPlugBoleto::ConsultaRetorno(*qryInserirConciliado.GetConnection(), Main_CDS, qryInserirNaoConciliado, qryInserirConciliado);
}

TServicoBoletoRetorno& TServicoBoletoRetorno::atual() { return kt::ServicoInstalavel<TServicoBoletoRetorno>::atual(); }

std::unique_ptr<TServicoBoletoRetorno> TServicoBoletoRetorno::instala(std::unique_ptr<TServicoBoletoRetorno> servico)
{
    return kt::ServicoInstalavel<TServicoBoletoRetorno>::instala(std::move(servico));
}
