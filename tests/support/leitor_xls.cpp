/*
 * Runs a Perl script from the fixtures folder on the workbook and returns its output as lines,
 * throwing with the script's error text if it fails or exceeds two minutes.
 */
#include "support/leitor_xls.h"
#include "support/caminhos.h"

#include "core/erros.h"

#include <QProcess>

namespace kt::teste {

QStringList LeXls(const QString& arquivo)
{
    QProcess p;
    p.start(QStringLiteral("perl"), {(::kt::teste::PastaFixtures() + QStringLiteral("/xls/le_xls.pl")), arquivo});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        throw Erro(QStringLiteral("leitura do .xls falhou: ") + QString::fromUtf8(p.readAllStandardError()));
    QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    return linhas;
}

} // namespace kt::teste
