/*
 * Walks a record's fields with one running number, proxima_, the first position not yet covered,
 * and raises Erro at the first field that breaks the geometry.
 */
#include "layouts/geometria.h"

#include "core/erros.h"

namespace kt::layouts {

QString Trecho::Descricao() const { return QStringLiteral("%1-%2 (%3)").arg(inicio).arg(Fim()).arg(nome); }

void VerificacaoTrechos::Proximo(const Trecho& t)
{
    if (t.largura <= 0)
        throw Erro(QStringLiteral("Registro: o campo %1 não tem largura").arg(t.Descricao()));
    // With full coverage this catches gaps and overlaps alike; the next check then matters only to
    // partial coverage.
    if (cobertura_ == Cobertura::Inteira && t.inicio != proxima_)
        throw Erro(QStringLiteral("Registro: o campo %1 deveria começar na posição %2").arg(t.Descricao()).arg(proxima_));
    if (t.inicio < proxima_)
        throw Erro(QStringLiteral("Registro: o campo %1 começa antes do fim do anterior, na posição %2").arg(t.Descricao()).arg(proxima_ - 1));
    if (cobertura_ == Cobertura::Parcial && t.Fim() > tamanho_)
        throw Erro(QStringLiteral("Registro: o campo %1 passa do fim do registro, que tem %2").arg(t.Descricao()).arg(tamanho_));
    proxima_ = t.Fim() + 1;
}

void VerificacaoTrechos::Termina() const
{
    // For 400 positions proxima_ must end at 401; a full record that runs too long is caught only
    // here.
    if (cobertura_ == Cobertura::Inteira && proxima_ != tamanho_ + 1)
        throw Erro(QStringLiteral("Registro: os campos terminam na posição %1, o registro tem %2").arg(proxima_ - 1).arg(tamanho_));
}

} // namespace kt::layouts
