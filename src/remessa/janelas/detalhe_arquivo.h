#pragma once
// TF_ArquivoRemessaDetalheArquivo ("Remessa Detalhe Salvar Arquivo"): the file-name dialog
// of an account with a fixed remittance directory. The directory is shown and cannot be
// changed here (only on the account); the proposed name can be edited. OK takes the name as
// typed, provided it is a plain file name: the file stays in that directory.

#include "forms/lado_janelas.h"

#include "core/rotinas.h"
#include "forms/base_forms.h"

class QLabel;
class QLineEdit;

class TF_ArquivoRemessaDetalheArquivo : public TCF_Dialog_Form7 {
    Q_OBJECT
public:
    explicit TF_ArquivoRemessaDetalheArquivo(QWidget* parent = nullptr);
    ~TF_ArquivoRemessaDetalheArquivo() override;

    QString fDiretorioArquivo;
    QString fNomeArquivo;

    QLabel* lblDiretorio;
    QLineEdit* edtArquivo;
    QLabel* lblAviso;

    void FormShow() override;
    void B_OKClick() override;
};

// The dialog while it exists (created by the generation for one question), else nullptr.
extern TF_ArquivoRemessaDetalheArquivo* F_ArquivoRemessaDetalheArquivo;
