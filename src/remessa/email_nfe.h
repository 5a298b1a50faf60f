#pragma once
// E-mail of a remittance's NF-e XML files: the authorized XML documents of the invoices
// behind the remittance's titles go into one zip archive under the temporary directory,
// and one notification with that archive attached is queued for the account's e-mail
// address (through the queue handed in: the list hands in the notification writer,
// remessa/janelas/fila_notificacoes.h); the host sends it. The remittance list's "XML" button calls
// EnviaXMLRemessa with its current remittance.
//
// Files: a folder of each send's own under the temporary directory (owner-only, a name
// nobody can foresee), one "<access key>.xml" per invoice with the stored text's UTF-8 bytes,
// and the archive "XML_<remittance>.zip" holding them by those names. No file is written
// through a link. The folder goes once the notification is queued or the send failed: the
// attachment is kept in the notification's rows.

#include <QString>
#include <QVariant>

#include <functional>
#include <utility>
#include <vector>

namespace kt {
class Connection;
}

// The list window's progress panel (pXML with ProgressBar1): shown with the number of
// invoices, advanced once per file, and reset and hidden at the end of every send that
// reached it.
struct TAcompanhamentoXML {
    std::function<void(int maximo)> inicia;
    std::function<void()> avanca;
    std::function<void()> termina;
};

// One send's notification, as the host's notification queue takes it.
struct TNotificacaoXML {
    double chave = 0;                 // the remittance
    QString tabela;                   // "KEVRA_FIN.REMESSA"
    QString remetente, destinatario, assunto, mensagem;
    QVariant idProcesso, codigoEmpresa;
    // The placeholders of the text and their values, in order.
    std::vector<std::pair<QString, QString>> tags;
    // The one attachment: its name as stored, the file to read and its size.
    QString nomeAnexo, caminhoAnexo;
    qint64 tamanhoAnexo = 0;
};

// Where a send's notification goes.
class TFilaNotificacoes {
public:
    virtual ~TFilaNotificacoes() = default;
    // Queues it with its attachment, whole or not at all (showing why); true when queued.
    virtual bool Enfileira(const TNotificacaoXML& notificacao) = 0;
};

// Queues the e-mail of the remittance's NF-e XML files into fila. False, after its message, when the
// account is not set up for it, the remittance has no authorized NF-e, an XML cannot be
// exported or the notification is not queued; false without a message when the remittance
// has no account, agency or company. An XML that holds an error text stops the send with
// "Problemas ao exportar XML!" and raises that error. Reads the remittance on conexao.
bool EnviaXMLRemessa(kt::Connection& conexao, double sequencialRemessa, TFilaNotificacoes& fila, const TAcompanhamentoXML& acompanhamento = {});

// Raises when the stored XML text is the error text of a failed retrieval ("EXCEPTION" in it,
// in any case), naming the note and its series.
void VerificaErroXML(const QString& texto, const QString& nota, const QString& serie);

// The name pattern of a send's folder: <temporary directory>/M51872_KT77013-xml-XXXXXX.
QString ModeloPastaXMLRemessa();
