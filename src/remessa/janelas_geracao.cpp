#include "remessa/janelas_geracao.h"

#include "forms/servicos_janela.h"
#include "remessa/detalhe_arquivo.h"
#include "remessa/divergencia_homologacao.h"

TJanelasGeracao JanelasGeracao(QWidget* dono)
{
    TJanelasGeracao janelas;
    janelas.PerguntaNomeArquivo = [dono](const QString& diretorio, QString& nome) {
        TF_ArquivoRemessaDetalheArquivo dialogo(dono);
        F_ArquivoRemessaDetalheArquivo = &dialogo;
        dialogo.fDiretorioArquivo = diretorio;
        dialogo.fNomeArquivo = nome;
        try {
            const bool confirmado = kt::ExibeModalmente(dialogo) == QDialog::Accepted;
            nome = dialogo.fNomeArquivo;
            return confirmado;
        } catch (...) {
            nome = dialogo.fNomeArquivo;
            throw;
        }
    };
    janelas.ImprimeDivergencia = [dono] {
        TF_Rel_DivergenciaHomologacaoRemessa relatorio(dono);
        relatorio.Pr_ImprimeDivergenciaHomologacao();
    };
    return janelas;
}
