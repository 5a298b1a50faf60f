#pragma once

#include <QProcess>
#include <QProcessEnvironment>

namespace kt::teste {

// Exit code of a child process (the host stand-in, another test program) that a sanitizer
// stopped: one of its own, so that a test expecting the host's codes (0 to 3) never takes a
// sanitizer's report for the host's answer.
constexpr int kCodigoSanitizador = 86;

// LeakSanitizer's own stop-the-world tracer crashing at the child's exit ("Tracer caught
// signal"): the child's work is done and its output whole, only its leak check did not run.
// Such an exit is no finding of the child's and stands for the code the child would have
// given; a leak report is never taken for it.
bool FalhaDoRastreadorDeVazamentos(int codigo, const QString& saida);

// The test's environment, with the sanitizers of the child told to exit with that code.
QProcessEnvironment AmbienteDoFilho();

// Starts a child with that environment.
void IniciaFilho(QProcess& p, const QString& programa, const QStringList& argumentos);

} // namespace kt::teste
