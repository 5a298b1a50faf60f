#pragma once
// The windows of a generation, as the detail window hands them to the engine
// (TJanelasGeracao of remessa/geracao.h): the file-name dialog of an account with a fixed
// directory (TF_ArquivoRemessaDetalheArquivo), the save dialogs of the file and of the
// boleto service's files, and the divergence report of the seal check
// (TF_Rel_DivergenciaHomologacaoRemessa), and the list of what a writer refused
// (TF_RecusasRemessa).

#include "remessa/geracao.h"

class QWidget;

// The dialogs and the report, owned by dono while they are shown.
class TJanelasGeracaoQt : public TJanelasGeracao {
public:
    explicit TJanelasGeracaoQt(QWidget* dono = nullptr) : dono_(dono) {}

    bool PerguntaNomeArquivo(const QString& diretorio, QString& nome) override;
    QString SalvaArquivoRemessa(const QString& proposto) override;
    QString SalvaArquivoServico(const QString& proposto) override;
    void ImprimeDivergencia() override;
    // The list window TF_RecusasRemessa, modally; the job's log names how many and the first.
    void MostraRecusas(TContextoRemessa& form, const std::vector<kt::layouts::RecusaRemessa>& recusas) override;

private:
    QWidget* dono_;
};
