#include "retorno/sessao_retorno.h"

#include "boleto_service/plug_boleto.h"
#include "core/global_library.h"

namespace retorno {

SessaoRetorno::SessaoRetorno(DadosRetorno::Ligacao& ligacao, TCasamentoRetorno::Formulario& formulario,
                             ObservadorRetorno& observador_)
    : observador(observador_),
      dados(ligacao),
      casamento(formulario, dados.cdsRetorno),
      leitura(dados, casamento, observador_),
      qryInserirNaoConciliado(&Conexao(), QStringLiteral("qryInserirNaoConciliado")),
      qryInserirConciliado(&Conexao(), QStringLiteral("qryInserirConciliado"))
{
    qryInserirNaoConciliado.SetSQL(TPlugBoleto::SqlInserirNaoConciliado());
    qryInserirConciliado.SetSQL(TPlugBoleto::SqlInserirConciliado());
}

} // namespace retorno
