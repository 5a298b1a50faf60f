#pragma once
// The notification writer (TF_Notify7) as the queue of the NF-e e-mail (TFilaNotificacoes of
// remessa/email_nfe.h).

#include "forms/lado_janelas.h"

#include "remessa/email_nfe.h"

class QWidget;

class TFilaNotificacoesNotify7 : public TFilaNotificacoes {
public:
    explicit TFilaNotificacoesNotify7(QWidget* dono = nullptr) : dono_(dono) {}
    bool Enfileira(const TNotificacaoXML& notificacao) override;

private:
    QWidget* dono_;
};
