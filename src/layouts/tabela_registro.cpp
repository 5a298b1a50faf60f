/*
 * Builds fixed-width record layouts and prepares them for writing. Small functions create the
 * fields, each with its position, rule and source; Tabela sorts them, checks that they cover the
 * record, and turns them into a plan in which neighbouring constants are merged into one text.
 * Altera and Estende leave their table untouched and pass a new field list through the same
 * constructor, so a derived layout gets the same checks. Errors in a layout are thrown while it is
 * built, before any record uses it.
 */
#include "layouts/registro.h"

#include <algorithm>

namespace kt::layouts {

namespace {

// What the content says wins over the rule; the rule decides only for contents that do not settle
// the kind. There is no default, so an enumerator not listed would also fall to the rule.
Natureza naturezaDoCampo(Regra regra, Conteudo conteudo)
{
    switch (conteudo) {
    case Conteudo::Titulo:
        return Natureza::Texto;
    case Conteudo::Valor:
        return Natureza::Valor;
    case Conteudo::Data:
    case Conteudo::Vencimento:
        return Natureza::Data;
    case Conteudo::Inscricao:
    case Conteudo::Cep:
    case Conteudo::Sequencia:
        return Natureza::Numero;
    case Conteudo::Comum:
    case Conteudo::NossoNumero:
    case Conteudo::Conta:
    case Conteudo::Codigo:
    case Conteudo::Alfanumerico:
        break;
    }
    return NaturezaDaRegra(regra);
}

Campo novo(int inicio, int largura, Regra regra, Campo::Fonte fonte, const QString& nome)
{
    Campo c;
    c.inicio = inicio;
    c.largura = largura;
    // For these sources the name is only a label, such as "brancos" or a quoted constant, and must
    // not be taken for a data name.
    if (fonte != Campo::Fonte::Nada && fonte != Campo::Fonte::Constante && fonte != Campo::Fonte::NumeroRegistro)
        c.conteudo = ConteudoDoNome(nome);
    // A hook may leave the due date out on purpose (the date of a fine, written only
    // with one): it is checked as a date that may be empty.
    if (c.conteudo == Conteudo::Vencimento && fonte == Campo::Fonte::Calculo)
        c.conteudo = Conteudo::Data;
    c.natureza = naturezaDoCampo(regra, c.conteudo);
    c.nome = nome;
    c.regra = regra;
    c.fonte = fonte;
    return c;
}

} // namespace

// The text has to fill the field exactly: "01" fits width 2, "1" throws. Fixo leaves the fitting
// to its rule, and the result is checked in planeja.
Campo Literal(int inicio, int largura, const QString& texto)
{
    Campo c = novo(inicio, largura, Regra::Texto, Campo::Fonte::Constante, QStringLiteral("\"%1\"").arg(texto));
    c.texto = texto;
    if (texto.size() != largura)
        throw Erro(QStringLiteral("Registro: o literal %1 não tem %2 caracteres").arg(c.nome).arg(largura));
    return c;
}

Campo Brancos(int inicio, int largura) { return novo(inicio, largura, Regra::B, Campo::Fonte::Nada, QStringLiteral("brancos")); }

Campo Zeros(int inicio, int largura) { return novo(inicio, largura, Regra::Z, Campo::Fonte::Nada, QStringLiteral("zeros")); }

Campo Fixo(int inicio, int largura, Regra regra, const QString& valor)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Constante, QStringLiteral("\"%1\"").arg(valor));
    c.texto = valor;
    return c;
}

Campo DaColuna(int inicio, int largura, Regra regra, const QString& coluna)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Coluna, coluna);
    c.coluna = Coluna(coluna);
    return c;
}

Campo DoValor(int inicio, int largura, Regra regra, const QString& nome)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Valor, nome);
    // The name is turned into a slot once, when the field is created.
    c.valor = Linha::SlotValor(nome);
    return c;
}

Campo Calculado(int inicio, int largura, Regra regra, const QString& nome, Gancho calculo)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Calculo, nome);
    c.calculo = std::move(calculo);
    return c;
}

Campo NumeroDoRegistro(int inicio, int largura, Regra regra)
{
    return novo(inicio, largura, regra, Campo::Fonte::NumeroRegistro, QStringLiteral("número do registro"));
}

// ---------------------------------------------------------------- Tabela

Tabela::Tabela(int tamanho, std::vector<Campo> campos) : tamanho_(tamanho), campos_(std::move(campos))
{
    // Sorting comes first because planeja merges fields that are neighbours in the list.
    OrdenaTrechos(campos_);
    VerificaTrechos(tamanho_, Cobertura::Inteira, campos_);
    planeja();
}

// Literals "0" at 1 and "1" at 2 become one constant "01" of width 2 starting at 1. A field with
// data keeps its own entry and ends the run.
void Tabela::planeja()
{
    plano_.clear();
    for (const Campo& c : campos_) {
        if (c.fonte != Campo::Fonte::Nada && c.fonte != Campo::Fonte::Constante) {
            plano_.push_back(c);
            continue;
        }
        QString texto;
        if (!AplicaRegra(texto, c.regra, c.texto, c.largura) || texto.size() != c.largura)
            throw Erro(QStringLiteral("Registro: a constante do campo %1 não cabe nele").arg(c.Descricao()));
        if (!plano_.empty() && plano_.back().fonte == Campo::Fonte::Constante) {
            plano_.back().texto += texto;
            plano_.back().largura += c.largura;
            continue;
        }
        Campo junto = c;
        // Blanks and zeros become plain constants too, so the next constant can join them.
        junto.fonte = Campo::Fonte::Constante;
        junto.regra = Regra::Texto;
        junto.texto = texto;
        plano_.push_back(std::move(junto));
    }
    // Made only once the plan is complete, one per entry and in the same order.
    atalhos_.clear();
    for (const Campo& c : plano_)
        atalhos_.push_back(atalhoDe(c));
}

Tabela Tabela::Altera(std::vector<Campo> mudancas) const { return Altera(tamanho_, std::move(mudancas)); }

// A change drops every old field it overlaps, even partly. Replacing 10 to 19 with a field at 10
// to 14 therefore needs another for 15 to 19, or the coverage check meets a gap.
Tabela Tabela::Altera(int tamanho, std::vector<Campo> mudancas) const
{
    std::vector<Campo> r;
    r.reserve(campos_.size() + mudancas.size());
    for (const Campo& c : campos_) {
        if (c.inicio > tamanho)
            continue;   // past the end of a shorter variant
        const bool trocado = std::any_of(mudancas.begin(), mudancas.end(),
                                         [&](const Campo& m) { return m.Sobrepoe(c); });
        if (!trocado)
            r.push_back(c);
    }
    for (Campo& m : mudancas)
        r.push_back(std::move(m));
    return Tabela(tamanho, std::move(r));
}

Tabela Tabela::Estende(std::vector<Campo> campos) const
{
    std::vector<Campo> r = campos_;
    int tamanho = tamanho_;
    for (Campo& c : campos) {
        // The end is read before c is moved away. A field ending at 444 makes a table of 400 grow
        // to 444.
        tamanho = std::max(tamanho, c.Fim());
        r.push_back(std::move(c));
    }
    return Tabela(tamanho, std::move(r));
}

// Searches campos_, not the plan, where merging may hide the field's start. The result is empty
// when no field starts exactly there or it is not a constant text.
QString Tabela::Tipo() const
{
    // A CNAB 240 record gives its type at position 8, after the bank and the batch.
    const int posicao = tamanho_ == 240 ? 8 : 1;
    for (const Campo& c : campos_)
        if (c.inicio == posicao)
            return c.fonte == Campo::Fonte::Constante && c.regra == Regra::Texto ? c.texto.left(1) : QString();
    return QString();
}

} // namespace kt::layouts
