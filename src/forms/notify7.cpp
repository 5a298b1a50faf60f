/*
 * Turns each notification into one row plus one row per attachment file, all in a single
 * transaction. notificar takes a number, picks the attachments meant for the entity, writes their
 * names into the tag list and only then has the tags replaced in subject and message. A failure
 * rolls back and reports that one notification, and the loop goes on to the next. The two queries
 * are reused throughout, so every parameter is set again before each run.
 */
#include "forms/notify7.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/mensagens.h"
#include "core/rotinas.h"

#include <QFile>

bool TEntidade::adicionarTag(const TTag& t)
{
    ListaTags.push_back(t);
    return false;
}

bool TEntidade::adicionarTag(const QVariant& variavel, const QVariant& valor)
{
    return adicionarTag(TTag(variavel, valor));
}

// The match is exact, case included, unlike the replacement in SubstituiVariavelMensagem. The
// pointer leads into ListaTags, so adding a tag may leave it dangling.
TTag* TEntidade::tag(const QString& variavel)
{
    for (TTag& t : ListaTags)
        if (kt::VariantToStr(t.variavel) == variavel)
            return &t;
    return nullptr;
}

QString TF_Notify7::SubstituiVariavelMensagem(const std::vector<TTag>& tags, const QString& texto)
{
    QString r = texto;
    // Tags work on the result of the ones before: with A1 standing for B1 and then B1 for x, the
    // text A1 ends as x; in the opposite order it ends as B1.
    for (const TTag& t : tags) {
        const QString de = kt::VariantToStr(t.variavel);
        // QString::replace with an empty search text would put the value around every character.
        if (!de.isEmpty())
            r.replace(de, kt::VariantToStr(t.valor), Qt::CaseInsensitive);
    }
    return r;
}

namespace {

void mostraErro(const QString& texto)
{
    kt::Mensagens::atual().mostra({QStringLiteral(".:: Erro ::."), texto, kt::Icone::Erro, kt::Botoes::Ok});
}

bool pertence(const TAnexo& a, const TEntidade& e)
{
    // An attachment without an id counts like one with 0; other ids are compared as text, not as
    // variants.
    const QVariant id = a.idEntidade;
    if (!id.isValid() || id.isNull() || kt::VariantToStr(id) == QLatin1String("0"))
        return true;
    return kt::VariantToStr(id) == kt::VariantToStr(e.idEntidade);
}

} // namespace

TF_Notify7::TF_Notify7(QWidget* parent)
    : TCF_Single_Form7(parent),
      qryInserirNotificacoes(&Conexao(), QStringLiteral("qryInserirNotificacoes")),
      qryInserirAnexoNotificacao(&Conexao(), QStringLiteral("qryInserirAnexoNotificacao"))
{
    setObjectName(QStringLiteral("F_Notify7"));
    // The row and its attachments commit together (notificar), not row by row.
    qryInserirNotificacoes.SetSQL(QStringLiteral(
        "INSERT INTO kevra.notificacao (id_notificacao, id_processo_notificacao, data_criacao, usuario_criacao, tipo,\n"
        "       remetente, destinatario, assunto, mensagem, enviado, tabela, chave, codigo_empresa)\n"
        "VALUES (:id_notificacao, :id_processo_notificacao, date_trunc('day', clock_timestamp())::timestamp(0),\n"
        "        trim(session_user), :tipo, :remetente, :destinatario, :assunto, :mensagem, 0, :tabela, :chave,\n"
        "        :codigo_empresa)"));
    qryInserirAnexoNotificacao.SetSQL(QStringLiteral(
        "INSERT INTO kevra.notificacao_anexo (id_notificacao_anexo, id_notificacao, anexo, nome_arquivo)\n"
        "VALUES (nextval('kevra.sq_notificacao_anexo'), :id_notificacao, :anexo, :nome_arquivo)"));
}

bool TF_Notify7::notificar(const std::vector<TNotificacoes*>& lista)
{
    if (lista.empty())
        return false;
    kt::Connection& c = Conexao();
    bool todas = true;
    for (TNotificacoes* n : lista) {
        const double id = ProximoSequencial(Conexao(), QStringLiteral("KEVRA.SQ_NOTIFICACAO"));

        std::vector<const TAnexo*> anexos;
        QStringList nomes;
        for (const TAnexo& a : n->ListaAnexos)
            if (pertence(a, n->Entidade)) {
                anexos.push_back(&a);
                nomes << kt::VariantToStr(a.nomeArquivo);
            }
        // Must come before the texts are built below. Files a.pdf and b.pdf give "a.pdf; b.pdf",
        // none gives an empty value; the change stays in the caller's notification.
        if (TTag* t = n->Entidade.tag(QStringLiteral("<LISTA_ANEXO>")))
            t->valor = nomes.join(QStringLiteral("; "));

        // Names the step under way for the message in the catch; an error from Commit comes under
        // the second text.
        QString etapa = QStringLiteral("Erro ao gerar Notificação. Erro: ");
        try {
            c.StartTransaction();
            kt::Query& q = qryInserirNotificacoes;
            q.ParamByName(QStringLiteral("id_notificacao")).SetAsFloat(id);
            // isNull also holds for a QVariant that was not set, so both cases pass an empty value
            // instead of a converted number.
            q.ParamByName(QStringLiteral("id_processo_notificacao"))
                .SetValue(n->idProcesso.isNull() ? QVariant() : QVariant(kt::VariantToFloat(n->idProcesso)));
            q.ParamByName(QStringLiteral("tipo")).SetAsString(QStringLiteral("E"));
            q.ParamByName(QStringLiteral("remetente")).SetAsString(kt::VariantToStr(n->remetente));
            q.ParamByName(QStringLiteral("destinatario")).SetAsString(kt::VariantToStr(n->destinatario));
            q.ParamByName(QStringLiteral("assunto"))
                .SetAsString(SubstituiVariavelMensagem(n->Entidade.ListaTags, kt::VariantToStr(n->assunto)));
            q.ParamByName(QStringLiteral("mensagem"))
                .SetAsString(SubstituiVariavelMensagem(n->Entidade.ListaTags, kt::VariantToStr(n->mensagem)));
            q.ParamByName(QStringLiteral("tabela")).SetAsString(kt::VariantToStr(n->tabela));
            q.ParamByName(QStringLiteral("chave")).SetAsString(kt::VariantToStr(n->chave));
            q.ParamByName(QStringLiteral("codigo_empresa"))
                .SetValue(n->codigoEmpresa.isNull() ? QVariant() : QVariant(kt::VariantToFloat(n->codigoEmpresa)));
            q.ExecSQL();

            etapa = QStringLiteral("Erro ao gerar Anexo Notificação. Erro: ");
            kt::Query& qa = qryInserirAnexoNotificacao;
            for (const TAnexo* a : anexos) {
                const QString caminho = kt::VariantToStr(a->caminhoArquivo);
                QFile f(caminho);
                // Throwing sends an unreadable file to the catch below, which also undoes the row
                // inserted above.
                if (!f.open(QIODevice::ReadOnly))
                    throw Erro(QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(caminho, f.errorString()));
                qa.ParamByName(QStringLiteral("id_notificacao")).SetAsFloat(id);
                qa.ParamByName(QStringLiteral("anexo")).SetValue(f.readAll());
                qa.ParamByName(QStringLiteral("nome_arquivo")).SetAsString(kt::VariantToStr(a->nomeArquivo));
                qa.ExecSQL();
            }
            c.Commit();
        } catch (const std::exception& e) {
            // Taken before Rollback, whose own error is dropped so that the first cause is the one
            // shown.
            const QString texto = TextoDoErro(e);
            try {
                c.Rollback();
            } catch (const std::exception&) {
            }
            // Shown after the rollback, so that the transaction is not held open while the box
            // waits for an answer.
            mostraErro(etapa + texto);
            todas = false;
        }
    }
    return todas;
}
