/*
 * Puts on screen what remittance generation asks or tells the user: the file name question, the
 * save dialogs, the divergence report and the refused values. The windows built here are local
 * objects owned by dono_ that last only for the call.
 */
#include "remessa/janelas_geracao.h"

#include "core/log.h"
#include "forms/servicos_janela.h"
#include "remessa/detalhe_arquivo.h"
#include "remessa/divergencia_homologacao.h"
#include "remessa/recusas_remessa.h"

// nome goes in as the proposal and comes out as the dialog left it, even on cancel or when an
// exception passes through; only the return value tells whether it was accepted.
bool TJanelasGeracaoQt::PerguntaNomeArquivo(const QString& diretorio, QString& nome)
{
    TF_ArquivoRemessaDetalheArquivo dialogo(dono_);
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
}

QString TJanelasGeracaoQt::SalvaArquivoRemessa(const QString& proposto)
{
    kt::DialogoSalvar d;
    d.titulo = QStringLiteral("Salvar Arquivo de Remessa");
    d.filtro = QStringLiteral("Todos os Arquivos|*.*");
    d.diretorio = proposto;
    return kt::DialogoArquivo::atual().salvar(d);
}

QString TJanelasGeracaoQt::SalvaArquivoServico(const QString& proposto)
{
    kt::DialogoSalvar d;
    d.titulo = QStringLiteral("Salvar Arquivo de Remessa");
    d.filtro = QStringLiteral("txt|*.txt");
    d.extensaoPadrao = QStringLiteral("txt");
    d.diretorio = proposto;
    return kt::DialogoArquivo::atual().salvar(d);
}

void TJanelasGeracaoQt::ImprimeDivergencia()
{
    TF_Rel_DivergenciaHomologacaoRemessa relatorio(dono_);
    relatorio.Pr_ImprimeDivergenciaHomologacao();
}

// Needs at least one refusal, since front() on an empty vector is undefined. Three refusals give
// "tem 3 valores" and the first one's text, which goes in by the last arg() so that a percent sign
// in it is not taken for a placeholder.
void TJanelasGeracaoQt::MostraRecusas(TContextoRemessa&, const std::vector<kt::layouts::RecusaRemessa>& recusas)
{
    kt::LoggedJob::shown(recusas.size() == 1
                             ? kt::layouts::MensagemDasRecusas(recusas)
                             : QStringLiteral("A remessa tem %1 valores que o banco recusaria; o arquivo não foi gerado. O "
                                              "primeiro: %2.")
                                   .arg(recusas.size())
                                   .arg(recusas.front().Texto()),
                         kt::Mostrada::Problema);
    TF_RecusasRemessa lista(dono_);
    lista.Mostra(recusas);
}
