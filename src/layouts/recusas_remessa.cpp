/*
 * Words refusals as Portuguese sentences and keeps each thread's current collector. Texto builds
 * one refusal's sentence, and MensagemDasRecusas wraps one or several into the message shown.
 * Collectors nest: each remembers the one before it and restores it when destroyed, so they must
 * end in reverse order of creation, on the thread that made them.
 */
#include "layouts/recusas_remessa.h"

#include <QStringList>

namespace kt::layouts {

QString MotivosBanco::Descreve(Conferencia conferencia) const
{
    // The first motive listed for a check wins; a later duplicate is never reached.
    for (const MotivoBanco& m : motivos)
        if (m.conferencia == conferencia)
            return QStringLiteral("%1: motivo %2 \"%3\"").arg(banco, m.codigo, m.texto);
    return QString();
}

QString RecusaRemessa::Texto() const
{
    QString t;
    if (frase) {
        t = problema;
    } else if (campo.isEmpty()) {
        t = QStringLiteral("O título %1 %2").arg(titulo, problema);
    } else {
        t = QStringLiteral("O campo ") + campo;
        if (inicio > 0)
            t += QStringLiteral(" (posições %1 a %2)").arg(inicio).arg(fim);
        t += titulo.isEmpty() ? QStringLiteral(" do registro tipo %1").arg(registro) : QStringLiteral(" do título %1").arg(titulo);
        t += u' ' + problema;
    }
    if (!motivoBanco.isEmpty())
        t += QStringLiteral(" (%1)").arg(motivoBanco);
    return t;
}

QString MensagemDasRecusas(const std::vector<RecusaRemessa>& recusas)
{
    // An empty list falls through to the heading, which then counts 0.
    if (recusas.size() == 1)
        return recusas.front().literal ? recusas.front().Texto() : recusas.front().Texto() + QStringLiteral(". O arquivo não foi gerado.");
    QStringList linhas;
    linhas << QStringLiteral("A remessa tem %1 valores que o banco recusaria; o arquivo não foi gerado:").arg(recusas.size());
    for (const RecusaRemessa& r : recusas) {
        // One line each: the line breaks of a layout's own message become blanks.
        QString t = r.Texto();
        // The pair goes first, so that "\r\n" leaves one blank, not two.
        t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
        linhas << QStringLiteral("- ") + t + u'.';
    }
    return linhas.join(u'\n');
}

namespace {

thread_local RecusasRetidas* retidasAtual = nullptr;

} // namespace

RecusasRetidas::RecusasRetidas() : anterior_(retidasAtual) { retidasAtual = this; }

RecusasRetidas::~RecusasRetidas() { retidasAtual = anterior_; }

void RecusasRetidas::Retem(std::vector<RecusaRemessa> recusas)
{
    // Appended, so successive calls accumulate in order.
    for (RecusaRemessa& r : recusas)
        recusas_.push_back(std::move(r));
}

RecusasRetidas* RecusasRetidas::atual() { return retidasAtual; }

} // namespace kt::layouts
