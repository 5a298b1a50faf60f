/*
 * Mails the XML of a remittance's authorized invoices as one zip attachment. The account's e-mail
 * settings are read and checked first, then the invoices are queried, and each XML is written to a
 * temporary folder and registered in the archive. Closing the archive is what reads those files,
 * and the finished zip is then handed to the notification queue. The folder lives until the send
 * returns, so archive and queue must be done with its files by then. Missing settings, no invoices
 * or a refusal by the queue give false; export failures are thrown.
 */
#include "remessa/email_nfe.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/rotinas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include <memory>

namespace {

void erroDeConfiguracao(const QString& texto) { ExibeMensagem(texto, erro); }

// Called between invoices to keep the windows alive. Pending events run inside this call, so their
// handlers execute in the middle of an export. Without an application object, there is nothing to
// process.
void deixaJanelasResponderem()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// The archive, written by libzip when it is closed; the files it takes must stay in place
// until then.
class ArquivoZip {
public:
    // Opens a new archive or throws. When the open fails there is no archive to ask for the
    // reason, so the returned code is turned into text through a temporary error object.
    explicit ArquivoZip(const QString& caminho) : caminho_(caminho)
    {
        int codigo = 0;
        // A name already taken (a planted link among them) fails: nothing is written through it.
        zip_ = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_EXCL, &codigo);
        if (!zip_) {
            zip_error_t e;
            zip_error_init_with_code(&e, codigo);
            // The text is copied into the QString before zip_error_fini releases the object that
            // owns it.
            const QString texto = QString::fromUtf8(zip_error_strerror(&e));
            zip_error_fini(&e);
            throw Erro(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(caminho, texto));
        }
    }
    // The destructor disposes of the handle, so a copy would dispose of it a second time.
    ArquivoZip(const ArquivoZip&) = delete;
    ArquivoZip& operator=(const ArquivoZip&) = delete;
    // A handle still set here means fecha() did not succeed, for example because an exception left
    // the export halfway. Discarding drops the pending entries without writing an archive.
    ~ArquivoZip()
    {
        if (zip_)
            zip_discard(zip_);
    }

    // Registers the whole of `arquivo` (from offset 0, with -1 for up to its end) under the entry
    // name `nome`.
    void adiciona(const QString& nome, const QString& arquivo)
    {
        zip_source_t* fonte = zip_source_file(zip_, QFile::encodeName(arquivo).constData(), 0, -1);
        if (!fonte)
            falha();
        // An entry of the same name is replaced instead of refused. Once added, the source belongs
        // to the archive; when the add fails it is still ours and has to be freed.
        if (zip_file_add(zip_, nome.toUtf8().constData(), fonte, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(fonte);
            falha();
        }
    }

    // Writes the archive. A failed zip_close leaves the handle open, so falha() can still read its
    // error and the destructor discards it. After a success the handle is gone, and the null keeps
    // the destructor away from it.
    void fecha()
    {
        if (zip_close(zip_) < 0)
            falha();
        zip_ = nullptr;
    }

private:
    // Takes the reason from the open handle, so it must be called before zip_ is cleared.
    [[noreturn]] void falha()
    {
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2")
                       .arg(caminho_, QString::fromUtf8(zip_strerror(zip_))));
    }

    QString caminho_;
    zip_t* zip_ = nullptr;
};

void GravaXML(const QString& caminho, const QString& texto)
{
    // The stored text's own UTF-8 bytes: the document declares that encoding. A new file
    // only: a name that is taken, or a link, is refused rather than written through.
    const QByteArray bytes = texto.toUtf8();
    // Mode 0600 leaves the invoice readable by its owner alone, and O_CLOEXEC keeps the descriptor
    // out of programs started meanwhile.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    QFile f;
    // A failed open() short-circuits, so QFile is not given an invalid descriptor. With
    // AutoCloseHandle the QFile closes the descriptor once it has taken it.
    if (fd < 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        // Read before ::close, which may change errno.
        const QString motivo = QString::fromLocal8Bit(strerror(errno));
        if (fd >= 0)
            ::close(fd);
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, motivo));
    }
    // The flush pushes out QFile's buffer here, where a full disk can still be reported; left to
    // the destructor, the error would go unnoticed.
    if (f.write(bytes) != bytes.size() || !f.flush())
        throw Erro(QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(caminho, f.errorString()));
}

// The remittance's account, its e-mail text and sender.
const char* const kSqlDadosEmail =
    "SELECT r.sequencial_remessa, r.data, cc.numero_conta, a.codigo_agencia,\n"
    "       cc.email_notificacao AS email_destinatario,\n"
    "       COALESCE(cc.gerar_remessa_xml_nfe, 0) AS gerar_remessa_xml_nfe, cc.id_auto_texto,\n"
    "       t.assunto, t.mensagem, p.remetente_default AS email_remetente, p.id_processo_notificacao,\n"
    "       e.codigo_empresa\n"
    "  FROM kevra_fin.remessa r\n"
    "  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
    "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = cc.sequencial_agencia\n"
    "  JOIN kevra_fis.empresa e ON e.codigo_empresa = r.codigo_empresa\n"
    "  LEFT JOIN kevra.auto_texto t ON t.id_auto_texto = cc.id_auto_texto\n"
    "  LEFT JOIN kevra.processo_notificacao p ON p.id_processo_notificacao = t.id_processo_notificacao\n"
    " WHERE r.sequencial_remessa = :sequencial_remessa";

// The authorized invoices of the remittance's titles, with their XML.
const char* const kSqlXML =
    "SELECT nf.chave_acesso, nf.numero_documento, nf.serie, nf.arquivo_nfe, count(*) OVER () AS qtd_registros\n"
    "  FROM (SELECT DISTINCT rt.sequencial_nota_saida\n"
    "          FROM kevra_fin.relacionamento_titulo_receber rt\n"
    "         WHERE rt.sequencial_nota_saida IS NOT NULL\n"
    "           AND rt.sequencial_titulo_receber IN (SELECT it.sequencial_titulo_receber\n"
    "                                                  FROM kevra_fin.instrucao_titulo it\n"
    "                                                 WHERE it.sequencial_remessa = :sequencial_remessa)) n\n"
    "  JOIN kevra_mat.nota_saida ns ON ns.sequencial_nota_saida = n.sequencial_nota_saida\n"
    "  JOIN kevra_nfe.nota_fiscal nf ON nf.sequencial_nota_saida = ns.sequencial_nota_saida\n"
    " WHERE COALESCE(ns.situacao, ' ') NOT IN ('R', 'C')\n"
    "   AND (nf.situacao = 'A' OR (nf.situacao = 'D' AND COALESCE(nf.forma_emissao, 0) <> 1))\n"
    " ORDER BY nf.numero_documento, nf.chave_acesso";

// Whether the account is set up to send the XML by e-mail; says what is missing when not.
template <class Dado, class Vazio>
bool contaConfigurada(Dado& dado, Vazio& vazio)
{
    // The checks stop at the first missing setting, so one message is shown at a time. An account
    // that never had the flag set is refused too, since the query turns null into 0.
    if (dado("gerar_remessa_xml_nfe").AsInteger() == 0) {
        erroDeConfiguracao(QStringLiteral(
            "A conta corrente não está parametrizada para enviar e-mail! Verifique no cadastro de conta corrente, aba "
            "Impressão Boleto / Cobrança Eletrônica, sub-aba Remessa! Por Favor Verifique!"));
        return false;
    }
    if (vazio("email_destinatario")) {
        erroDeConfiguracao(QStringLiteral(
            "Não foi informado o e-mail do destinatário no cadastro de conta corrente! Por Favor Verifique!"));
        return false;
    }
    if (dado("id_auto_texto").IsNull()) {
        erroDeConfiguracao(
            QStringLiteral("Não foi informado o Auto Texto no cadastro de conta corrente! Por Favor Verifique!"));
        return false;
    }
    // The sender is reached through the automatic text and its notification process, both outer
    // joins. It is therefore also empty when either row is missing, which is why the text's own id
    // is checked before it.
    if (vazio("email_remetente")) {
        erroDeConfiguracao(QStringLiteral(
            "Não foi informado o e-mail do rementente na tela de Processo de Notificação! Por Favor Verifique!"));
        return false;
    }
    return true;
}

// Every invoice's XML into the archive, one file each in the send's folder.
void exportaXMLs(kt::Query& Q_XML, const QString& pasta, const QString& caminhoZip, const TAcompanhamentoXML& acompanhamento)
{
    // Local to this function: an exception before fecha() destroys it and no archive is written.
    ArquivoZip zip(caminhoZip);
    for (Q_XML.First(); !Q_XML.Eof(); Q_XML.Next()) {
        const QString xml = Q_XML.FieldByName(QStringLiteral("arquivo_nfe")).AsString();
        VerificaErroXML(xml, Q_XML.FieldByName(QStringLiteral("numero_documento")).AsString(),
                        Q_XML.FieldByName(QStringLiteral("serie")).AsString());
        // The access key names a file in the folder: it must not name one elsewhere.
        const QString nome = Q_XML.FieldByName(QStringLiteral("chave_acesso")).AsString() + QStringLiteral(".xml");
        // A row without a key would yield just ".xml", hence the second test.
        if (!NomeArquivoSimples(nome) || nome == QLatin1String(".xml"))
            throw Erro(QStringLiteral("Chave de acesso inválida para um nome de arquivo: \"%1\".").arg(nome));
        const QString caminho = QDir(pasta).filePath(nome);
        // Two invoices of one key give one entry, the later text, as before.
        if (QFile::exists(caminho))
            QFile::remove(caminho);
        GravaXML(caminho, xml);
        // Only registers the file, whose content is read at fecha(), so it has to stay in the
        // folder. For a repeated key the file was removed first, because GravaXML refuses an
        // existing name, and the new entry replaces the earlier one.
        zip.adiciona(nome, caminho);
        if (acompanhamento.avanca)
            acompanhamento.avanca();
        deixaJanelasResponderem();
    }
    zip.fecha();
}

} // namespace

// QTemporaryDir replaces the trailing XXXXXX with random characters.
QString ModeloPastaXMLRemessa() { return QDir(QDir::tempPath()).filePath(QStringLiteral("M51872_KT77013-xml-XXXXXX")); }

// The stored text may hold an error message in place of the XML. The search ignores case, so
// "java.lang.Exception: timeout" is thrown as an error naming the invoice and series.
void VerificaErroXML(const QString& texto, const QString& nota, const QString& serie)
{
    if (texto.toUpper().contains(QLatin1String("EXCEPTION")))
        throw Erro(QStringLiteral("Erro ao recuperar xml da nota: ") + nota + QStringLiteral(", Série: ") + serie +
                   QStringLiteral(". Verifique se a mesma se encontra mesmo Autorizada e na base de dados do Nuvex! Erro: ") +
                   u' ' + texto);
}

bool EnviaXMLRemessa(kt::Connection& conexao, double sequencialRemessa, TFilaNotificacoes& fila, const TAcompanhamentoXML& acompanhamento)
{
    kt::Query Q_DadosEmail(&conexao, QStringLiteral("Q_DadosEmail"));
    Q_DadosEmail.SetSQL(QString::fromLatin1(kSqlDadosEmail));
    Q_DadosEmail.ParamByName(QStringLiteral("sequencial_remessa")).SetAsFloat(sequencialRemessa);
    Q_DadosEmail.Open();
    // No row means the remittance does not exist or lacks its account, agency or company, which
    // are inner joins. This exit shows no message.
    if (Q_DadosEmail.IsEmpty())
        return false;
    auto dado = [&Q_DadosEmail](const char* campo) -> const kt::Field& {
        return Q_DadosEmail.FieldByName(QString::fromLatin1(campo));
    };
    // The host writes no empty text: an empty one counts as not filled.
    auto vazio = [&dado](const char* campo) { return dado(campo).AsString().trimmed().isEmpty(); };

    if (!contaConfigurada(dado, vazio))
        return false;

    kt::Query Q_XML(&conexao, QStringLiteral("Q_XML"));
    // The statement reduces titles to distinct sale notes before joining the invoices, so a note
    // split into three titles does not repeat its XML. Invoices in situation 'D' count unless
    // their forma_emissao is 1; a null there is read as 0 and passes.
    Q_XML.SetSQL(QString::fromLatin1(kSqlXML));
    Q_XML.ParamByName(QStringLiteral("sequencial_remessa")).SetAsFloat(sequencialRemessa);
    Q_XML.Open();
    // The window count repeats the total on each row, so the first row gives it before the loop
    // starts.
    const int esperados = Q_XML.IsEmpty() ? 0 : Q_XML.FieldByName(QStringLiteral("qtd_registros")).AsInteger();
    // An archive without documents is not worth a message to the bank.
    if (esperados == 0) {
        ExibeMensagem(QStringLiteral("Não há XML de NF-e autorizada nesta remessa. Nenhum e-mail foi enviado."), alerta);
        return false;
    }

    // Calls termina on every exit from here on, exceptions included. Being declared before inicia
    // is called, it also covers a failure there. The temporary folder is declared later and so is
    // removed before termina runs.
    struct Termina {
        const TAcompanhamentoXML& a;
        // Destructors are noexcept by default: a callback that throws here would end the program.
        ~Termina()
        {
            if (a.termina)
                a.termina();
        }
    } termina{acompanhamento};
    if (acompanhamento.inicia)
        acompanhamento.inicia(esperados);
    deixaJanelasResponderem();

    const QString chave = kt::FloatToStr(sequencialRemessa);
    TNotificacaoXML notificacao;
    notificacao.chave = sequencialRemessa;
    notificacao.tabela = QStringLiteral("KEVRA_FIN.REMESSA");
    // The sender was checked as filled, so the text and process rows behind it exist; subject and
    // message are not checked and may be empty.
    notificacao.remetente = dado("email_remetente").AsString();
    notificacao.destinatario = dado("email_destinatario").AsString();
    notificacao.assunto = dado("assunto").AsString();
    notificacao.mensagem = dado("mensagem").AsString();
    notificacao.idProcesso = dado("id_processo_notificacao").Value();
    notificacao.codigoEmpresa = dado("codigo_empresa").Value();
    notificacao.tags.emplace_back(QStringLiteral("<DATA_REMESSA>"), kt::DateTimeToStr(dado("data").AsDateTime()));
    notificacao.tags.emplace_back(QStringLiteral("<CONTA_REMESSA>"), dado("numero_conta").AsString());
    notificacao.tags.emplace_back(QStringLiteral("<AGENCIA_REMESSA>"), dado("codigo_agencia").AsString());

    // A folder of this send's own (created owner-only, under a name nobody could foresee),
    // removed with everything in it when the send ends, whatever happened.
    QTemporaryDir temporaria(ModeloPastaXMLRemessa());
    // The constructor does not throw when the folder cannot be created, so this has to be asked.
    if (!temporaria.isValid())
        throw Erro(QStringLiteral("Não foi possível criar uma pasta temporária em \"%1\": %2")
                       .arg(QDir::tempPath(), temporaria.errorString()));
    const QString pasta = temporaria.path();
    // Remittance 1000 gives "XML_1000.zip".
    const QString nomeZip = QStringLiteral("XML_") + chave + QStringLiteral(".zip");
    const QString caminhoZip = QDir(pasta).filePath(nomeZip);

    try {
        exportaXMLs(Q_XML, pasta, caminhoZip, acompanhamento);
    } catch (const std::exception& e) {
        // The user sees the message here, and the caller gets the same text as an Erro. Unwinding
        // still removes the folder and calls termina.
        const QString texto = TextoDoErro(e);
        ExibeMensagem(QStringLiteral("Problemas ao exportar XML!") + u'\r' + texto, erro);
        throw Erro(texto);
    }

    notificacao.nomeAnexo = nomeZip;
    notificacao.caminhoAnexo = caminhoZip;
    // The size exists only now, since the archive is written when exportaXMLs closes it.
    notificacao.tamanhoAnexo = QFileInfo(caminhoZip).size();
    notificacao.tags.emplace_back(QStringLiteral("<LISTA_ANEXO>"), nomeZip);

    // The attachment path is valid only until this function returns, so the queue has to take the
    // content during this call.
    if (fila.Enfileira(notificacao)) {
        ExibeMensagem(QStringLiteral("Arquivo XML enviado com sucesso."), informacao);
        return true;
    }
    ExibeMensagem(QStringLiteral("Erro ao enviar arquivo XML."), erro);
    return false;
}
