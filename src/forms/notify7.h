#pragma once
// Notifications the host sends by e-mail: the module only queues them in the host's
// tables, with their attachment files.

#include "forms/lado_janelas.h"

#include "forms/base_forms.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class TTag {
public:
    TTag() = default;
    TTag(QVariant variavel_, QVariant valor_) : variavel(std::move(variavel_)), valor(std::move(valor_)) {}
    QVariant variavel;   // the placeholder, e.g. "<DATA_REMESSA>"
    QVariant valor;      // its replacement
};

class TEntidade {
public:
    QVariant idEntidade;
    // Tags in the order they were added, each under its placeholder text.
    std::vector<TTag> ListaTags;
    bool adicionarTag(const TTag& tag);
    bool adicionarTag(const QVariant& variavel, const QVariant& valor);
    TTag* tag(const QString& variavel);
};

class TAnexo {
public:
    QVariant nomeArquivo;     // name as stored
    QVariant caminhoArquivo;  // full path to read
    QVariant tamanhoArquivo;
    QVariant idEntidade;      // 0: belongs to every entity
};

class TNotificacoes {
public:
    QVariant chave, tabela, remetente, destinatario, assunto, mensagem, nome, codigoEmpresa, idProcesso;
    std::vector<TAnexo> ListaAnexos;
    TEntidade Entidade;
};

// A single form (never shown) that holds the two insert statements on the module's
// connection.
class TF_Notify7 : public TCF_Single_Form7 {
    Q_OBJECT
public:
    explicit TF_Notify7(QWidget* parent = nullptr);

    kt::Query qryInserirNotificacoes;
    kt::Query qryInserirAnexoNotificacao;

    // Every placeholder of the tags replaced by its value, ignoring case, tag by tag.
    static QString SubstituiVariavelMensagem(const std::vector<TTag>& tags, const QString& texto);

    // Queues the notifications, each with its attachments in one transaction: a notification
    // whose row or any attachment fails is not queued at all (its error is shown). True only
    // when every notification of a non-empty list was queued whole.
    bool notificar(const std::vector<TNotificacoes*>& lista);
};
