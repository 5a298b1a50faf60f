#include "retorno/sessao_retorno.h"

#include "boleto_service/plug_boleto.h"
#include "core/global_library.h"

namespace retorno {

namespace {

TCasamentoRetorno::Formulario sobreAsLinhas(TCasamentoRetorno::Formulario f, DadosRetorno& dados)
{
    f.cdsRetorno = &dados.cdsRetorno;
    return f;
}

} // namespace

SessaoRetorno::SessaoRetorno(DadosRetorno::Ligacao ligacao, TCasamentoRetorno::Formulario formulario, ProgressoLeitura& progresso)
    : dados(std::move(ligacao)),
      casamento(sobreAsLinhas(std::move(formulario), dados)),
      leitura(dados, casamento, progresso),
      qryInserirNaoConciliado(&Conexao(), QStringLiteral("qryInserirNaoConciliado")),
      qryInserirConciliado(&Conexao(), QStringLiteral("qryInserirConciliado"))
{
    qryInserirNaoConciliado.SetSQL(TPlugBoleto::SqlInserirNaoConciliado());
    qryInserirConciliado.SetSQL(TPlugBoleto::SqlInserirConciliado());
}

} // namespace retorno
