// The generation of the remittance file ("Gerar Arquivo" / "Enviar Arquivo" of the detail
// window): checks, file name and target, the layout writer or the boleto service.
#include "remessa/arquivo_remessa_detalhe.h"

#include "core/mensagens.h"

void TF_ArquivoRemessaDetalhe::b_EnviarClick()
{
    ExibeMensagem(QStringLiteral("A geração do arquivo de remessa ainda não está disponível nesta versão do módulo."), informacao);
}
