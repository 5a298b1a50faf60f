#include "retorno/servico_boleto_retorno.h"

#include "core/erros.h"
#include "core/mensagens.h"
#include "core/servico_instalavel.h"

namespace {

[[noreturn]] void ServicoIndisponivel()
{
    ExibeMensagem(QStringLiteral("A comunicação de retornos com o PlugBoleto ainda não está disponível nesta versão do "
                                 "módulo. Nada foi enviado nem consultado."),
                  alerta);
    Abort();
}

} // namespace

void TServicoBoletoRetorno::EnviaArquivoRetorno(kt::DataSet&, const QString&) { ServicoIndisponivel(); }

void TServicoBoletoRetorno::ConsultaRetorno(kt::DataSet&, kt::Query&, kt::Query&) { ServicoIndisponivel(); }

TServicoBoletoRetorno& TServicoBoletoRetorno::atual() { return kt::ServicoInstalavel<TServicoBoletoRetorno>::atual(); }

std::unique_ptr<TServicoBoletoRetorno> TServicoBoletoRetorno::instala(std::unique_ptr<TServicoBoletoRetorno> servico)
{
    return kt::ServicoInstalavel<TServicoBoletoRetorno>::instala(std::move(servico));
}
