/*
 * Builds a return's session and loads the two insert statements with the SQL that TPlugBoleto
 * gives for them.
 */
#include "retorno/sessao_retorno.h"

#include "boleto_service/plug_boleto.h"

namespace retorno {

// Members are built in the order the class declares them, which must keep dados before casamento
// and both before leitura.
SessaoRetorno::SessaoRetorno(kt::Connection& conexao_, DadosRetorno::Ligacao& ligacao,
                             TCasamentoRetorno::Formulario& formulario, ObservadorRetorno& observador_)
    : conexao(conexao_),
      observador(observador_),
      dados(conexao_, ligacao),
      casamento(conexao_, formulario, dados.cdsRetorno),
      leitura(dados, casamento, observador_),
      qryInserirNaoConciliado(&conexao_, QStringLiteral("qryInserirNaoConciliado")),
      qryInserirConciliado(&conexao_, QStringLiteral("qryInserirConciliado"))
{
    qryInserirNaoConciliado.SetSQL(TPlugBoleto::SqlInserirNaoConciliado());
    qryInserirConciliado.SetSQL(TPlugBoleto::SqlInserirConciliado());
}

} // namespace retorno
