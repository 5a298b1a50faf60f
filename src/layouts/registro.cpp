#include "layouts/registro.h"

#include "layouts/numeros_registro.h"
#include "layouts/texto_registro.h"

#include <algorithm>

namespace kt::layouts {

// What the record builder reads and marks of the row cache: the one class that sees its
// cells, so that a field is written from the row's room, without a copy.
class AcessoDaMontagem {
public:
    // The column's cell, its text taken from the current row and its read marked.
    [[gnu::always_inline]] static const Linha::Celula& celula(Linha& linha, const Coluna& coluna)
    {
        return linha.celula(coluna);
    }
    // The column's text as the field's rule reads it, and what is known of it (nothing
    // when it is not in its room).
    static QStringView texto(Linha& linha, const Coluna& coluna, QString& copia, FeitioDoTexto& feitio)
    {
        const Linha::Celula& c = linha.celula(coluna);
        feitio = c.naSala ? c.feitio : FeitioDoTexto();
        return linha.textoDaCelula(c, copia);
    }
    static QStringView textoDaEmissao(Linha& linha, const kt::Field& f) { return linha.textoDaEmissao(f); }
    // The record about to be built: the one its refusals name, among the row's records when
    // it belongs to a row.
    static void comecaRegistro(Linha& linha, const Tabela& tabela)
    {
        linha.tabelaAtual_ = &tabela;
        if (linha.emLinha_)
            linha.tabelasDaLinha_.push_back(&tabela);
    }
    // The field being built, which the refusals of its hooks and reads name.
    static const Campo*& campoAtual(Linha& linha) { return linha.campoAtual_; }
};

namespace {

[[noreturn]] void recusaCampo(Linha& linha, const Tabela&, const Campo& c, const QString& problema, QStringView valor = {})
{
    RecusaRemessa r;
    r.campo = c.nome;
    r.inicio = c.inicio;
    r.fim = c.Fim();
    r.valor = valor.toString();
    r.problema = problema;
    // The account, the remittance's and the company's data and the values taken once from the
    // first row repeat on every title: one refusal says it.
    r.unica = c.fonte == Campo::Fonte::Valor || c.conteudo == Conteudo::Conta || c.conteudo == Conteudo::Codigo ||
              c.nome == u"NUMERO_REMESSA" || c.nome == u"DATA_REMESSA" || c.nome.contains(u"EMPRESA");
    linha.Recusa(std::move(r));
}

bool cortaPelaRegra(Regra r) { return r == Regra::N || r == Regra::A || r == Regra::UA || r == Regra::UAR || r == Regra::URA; }

bool ehRegraDeTexto(Regra r) { return NaturezaDaRegra(r) == Natureza::Texto; }

// A record's sequence number that its field cannot hold (past 999999 in six positions)
// would wrap silently; the file stops before it is written.
[[noreturn]] void recusaNumeracao(Linha& linha, const Campo& c)
{
    RecusaRemessa r;
    r.frase = true;
    r.campo = c.nome;
    r.problema = QStringLiteral("A remessa passa de %1 registros, o maior número sequencial que as posições %2 a %3 comportam")
                     .arg(QString(c.largura, u'9'))
                     .arg(c.inicio)
                     .arg(c.Fim());
    linha.Recusa(std::move(r));
}

QString valorDoCampo(const Campo& c, Linha& linha)
{
    switch (c.fonte) {
    case Campo::Fonte::Nada:
        return QString();
    case Campo::Fonte::Constante:
        return c.texto;
    case Campo::Fonte::Coluna:
        return linha.Dado(c.coluna).AsString();
    case Campo::Fonte::Valor:
        return linha.ValorNoSlot(c.valor);
    case Campo::Fonte::Calculo:
        return c.calculo(linha);
    case Campo::Fonte::NumeroRegistro:
        return QString::number(linha.NumeroRegistro());
    }
    return QString();
}

// largura: what the layout gives the value, the field's width unless a hook takes less of it.
[[noreturn]] void recusaLongo(Linha& linha, const Tabela& tabela, const Campo& c, qsizetype tamanho, int largura,
                              QStringView valor)
{
    recusaCampo(linha, tabela, c, MaisQueOCampo(tamanho, largura), valor);
}

// What a field's content asks of its value before the rule fits it: the value to fit
// (a CPF/CNPJ without its punctuation, a text without what the code page cannot hold).
QStringView confereAntes(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QString& copiado,
                         bool soAnsi)
{
    if (!c.Numerico() && !soAnsi) {
        QString trocado;
        if (TrocaForaDoAnsi(valor, c.regra, TabelaAcentos().data(), trocado)) {
            copiado = std::move(trocado);
            valor = copiado;
        }
    }
    const QStringView aparado_ = Aparado(valor);
    if (c.conteudo == Conteudo::Inscricao) {
        // "12.345.678/0001-90" is written as its digits; anything else but digits is refused.
        if (std::any_of(aparado_.begin(), aparado_.end(), [](QChar ch) { return ch == u'.' || ch == u'/' || ch == u'-'; })) {
            QString digitos;
            for (QChar ch : aparado_)
                if (ch != u'.' && ch != u'/' && ch != u'-')
                    digitos.append(ch);
            copiado = std::move(digitos);
            valor = copiado;
        }
        // Zeros on the left of a CNPJ (a 15-digit field's value) are only its fill.
        const QStringView t = Aparado(valor);
        const bool preenchido = t.size() > 14 && VazioOuZeros(t.first(t.size() - 14));
        if (SoDigitos(t) && !VazioOuZeros(t) && t.size() != 11 && t.size() != 14 && !preenchido)
            recusaCampo(linha, tabela, c,
                        QStringLiteral("contém \"%1\", que não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)").arg(t), valor);
        // Where the field is narrower than such a value, the rule would cut its last digits:
        // the fill goes instead.
        if (preenchido && SoDigitos(t) && t.size() > c.largura && c.largura >= 14 && cortaPelaRegra(c.regra))
            return t.last(c.largura);
        return valor;
    }
    if (c.conteudo == Conteudo::Valor && aparado_.startsWith(u'-'))
        recusaCampo(linha, tabela, c,
                    QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(aparado_), valor);
    // A number of the layout's own (a remittance's number, a percentage) is never cut
    // either: its leftmost digits would be another number.
    const bool numeroProprio = c.conteudo == Conteudo::Comum && c.regra == Regra::N;
    if ((NaoSeCorta(c.conteudo) || numeroProprio) && cortaPelaRegra(c.regra) && aparado_.size() > c.largura)
        recusaLongo(linha, tabela, c, aparado_.size(), c.largura, valor);
    return valor;
}

// An agency or an account, whatever the rule that writes it.
bool ehContaOuAgencia(const Campo& c)
{
    if (c.conteudo != Conteudo::Conta)
        return false;
    for (const char16_t* nome : {u"PREFIXO_AGENCIA", u"CODIGO_AGENCIA", u"AGENCIA", u"CONTA_CORRENTE", u"NUMERO_CONTA", u"CONTA"})
        if (c.nome == nome)
            return true;
    return false;
}

// The letters a nosso número's last character may be: the layout's own, and the check
// digit "P" of the Bradesco number (and "X" of Banco do Brasil's) where a field carries the
// number of a correspondent bank.
bool letraDoDigito(const Campo& c, Linha& linha, QChar ultimo)
{
    if (linha.LetrasDoDigito().contains(ultimo))
        return true;
    if (c.nome == u"NOSSO_NUMERO_BRADESCO")
        return ultimo == u'P';
    if (c.nome.startsWith(u"NOSSO_NUMERO_BCO"))
        return ultimo == u'P' || ultimo == u'X';
    return false;
}

// The bank's number as written: its digits, blanks of the fill around them, and a last
// check digit that may be a letter where the layout allows one.
void confereNossoNumero(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QStringView escrito)
{
    if (TemControle(escrito))
        recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
    QStringView t = Aparado(escrito);
    if (!t.isEmpty() && !EhDigito(t.back().unicode()) && letraDoDigito(c, linha, t.back()))
        t.chop(1);
    if (SoDigitos(t))
        return;
    recusaCampo(linha, tabela, c,
                QStringLiteral("contém \"%1\", que não é um número%2")
                    .arg(Aparado(valor),
                         linha.LetrasDoDigito().isEmpty()
                             ? QString()
                             : QStringLiteral(" (só o dígito verificador, no fim, pode ser %1)").arg(linha.LetrasDoDigito())),
                valor);
}

// A field of digits as written: digits only (a text rule may leave it blank); a date a
// real one, the due date given and not before the issue date. A nosso número, an agency
// and an account are checked whatever their rule.
void confereDigitos(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QStringView escrito)
{
    if (c.conteudo == Conteudo::NossoNumero) {
        confereNossoNumero(c, linha, tabela, valor, escrito);
        return;
    }
    // A check digit keeps the letters that some banks give it ("X", "P"), a code of the
    // layout its letters; a control character in them still stops the file.
    if (c.conteudo == Conteudo::Codigo || c.conteudo == Conteudo::Alfanumerico) {
        if (TemControle(escrito))
            recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
        return;
    }
    // Under a text rule only an agency and an account are digits; blanks at the ends are a
    // text rule's fill.
    if (!c.Numerico() && !ehContaOuAgencia(c))
        return;
    const QStringView digitos = ehRegraDeTexto(c.regra) ? Aparado(escrito) : escrito;
    if (!SoDigitos(digitos)) {
        const bool branco = std::all_of(escrito.begin(), escrito.end(), [](QChar ch) { return ch == u' '; });
        if (branco && ehRegraDeTexto(c.regra) && c.conteudo != Conteudo::Vencimento)
            return;
        if (TemControle(escrito))
            recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
        recusaCampo(linha, tabela, c, QStringLiteral("contém \"%1\", que não é um número").arg(Aparado(valor)), valor);
    }
    if (c.conteudo != Conteudo::Data && c.conteudo != Conteudo::Vencimento)
        return;
    const QStringView t = Aparado(valor);
    if (VazioOuZeros(t)) {
        if (c.conteudo == Conteudo::Vencimento)
            recusaCampo(linha, tabela, c, QStringLiteral("está vazio, e o título precisa de uma data de vencimento"), valor);
        return;
    }
    const Dia data = LeData(t);
    if (!data.valido)
        recusaCampo(linha, tabela, c, QStringLiteral("contém \"%1\", que não é uma data válida").arg(t), valor);
    if (c.conteudo != Conteudo::Vencimento || !linha.EmLinha())
        return;
    if (kt::Field* f = linha.Emissao()) {
        const QStringView emissao = AcessoDaMontagem::textoDaEmissao(linha, *f).trimmed();
        const Dia de = LeData(emissao);
        if (de.valido && data < de)
            recusaCampo(linha, tabela, c,
                        QStringLiteral("contém o vencimento \"%1\", anterior à emissão \"%2\"").arg(t, emissao), valor);
    }
}

// Whether a field writes digits under N or K that need no more than escreveDigitos checks.
inline bool digitosDiretos(const Campo& c)
{
    if ((c.regra != Regra::N && c.regra != Regra::K) || !c.Numerico())
        return false;
    switch (c.conteudo) {
    case Conteudo::Comum:
    case Conteudo::Valor:
    case Conteudo::Data:
    case Conteudo::Vencimento:
    case Conteudo::Inscricao:
    case Conteudo::Cep:
    case Conteudo::Sequencia:
    case Conteudo::Conta:
        return true;
    default:
        return false;
    }
}

// The usual value of a field of digits (digitosDiretos): its digits (trimmed under N), no
// more than the field holds, with zeros before them; a CPF or CNPJ of 11 or 14 digits (or
// zeros); a date a real one, a due date given and not before the issue date. That is what
// the rule writes and confereAntes and confereDigitos pass; false, with nothing promised
// about d, for anything else, which they then take.
bool escreveDigitos(const Campo& c, Linha& linha, QStringView valor, bool soDigitosJa, char16_t* d)
{
    const QStringView t = soDigitosJa || c.regra != Regra::N ? valor : Aparado(valor);
    const qsizetype n = t.size();
    if (n > c.largura || (!soDigitosJa && !SoDigitos(t)))
        return false;
    if (c.conteudo == Conteudo::Inscricao && n != 11 && n != 14 && !VazioOuZeros(t))
        return false;
    if (c.conteudo == Conteudo::Data || c.conteudo == Conteudo::Vencimento) {
        if (VazioOuZeros(t)) {
            if (c.conteudo == Conteudo::Vencimento)
                return false;
        } else {
            const Dia data = LeData(t);
            if (!data.valido)
                return false;
            if (c.conteudo == Conteudo::Vencimento && linha.EmLinha())
                if (kt::Field* f = linha.Emissao()) {
                    const Dia de = LeData(AcessoDaMontagem::textoDaEmissao(linha, *f).trimmed());
                    if (de.valido && data < de)
                        return false;
                }
        }
    }
    Enche(d, u'0', c.largura - n);
    Copia(d + (c.largura - n), t.utf16(), n);
    return true;
}

// Whether a text field asks nothing of a value that Windows-1252 holds as it is but what
// its rule writes (EscreveRegra, false where it does not fit).
inline bool textoDireto(const Campo& c)
{
    if (c.Numerico() || c.regra == Regra::URA)
        return false;
    return c.conteudo == Conteudo::Comum || c.conteudo == Conteudo::Titulo || c.conteudo == Conteudo::Alfanumerico;
}

// The field being built, for the refusals of the hooks and reads it runs; cleared however
// the field ends.
class CampoEmConstrucao {
public:
    CampoEmConstrucao(const Campo*& atual, const Campo& c) : atual_(atual) { atual_ = &c; }
    ~CampoEmConstrucao() { atual_ = nullptr; }
    CampoEmConstrucao(const CampoEmConstrucao&) = delete;
    CampoEmConstrucao& operator=(const CampoEmConstrucao&) = delete;

private:
    const Campo*& atual_;
};

// One field of a record into its positions at d.
void montaCampo(const Campo& c, const Tabela& tabela, Linha& linha, char16_t* d, const char16_t* semAcento)
{
    char16_t digitos[12];
    QStringView valor;
    QString copiado;
    FeitioDoTexto feitio;   // what is known of valor
    switch (c.fonte) {
    case Campo::Fonte::Coluna:
        // A column kept as text is read where the row keeps it, without a copy.
        valor = AcessoDaMontagem::texto(linha, c.coluna, copiado, feitio);
        break;
    case Campo::Fonte::Valor:
        valor = linha.ValorNoSlot(c.valor);
        break;
    case Campo::Fonte::NumeroRegistro: {
        unsigned n = static_cast<unsigned>(linha.NumeroRegistro());
        char16_t* fim = digitos + 12;
        char16_t* q = fim;
        do {
            *--q = static_cast<char16_t>(u'0' + n % 10);
            n /= 10;
        } while (n);
        if (fim - q > c.largura)
            recusaNumeracao(linha, c);
        valor = QStringView(q, fim - q);
        feitio = {true, true};
        break;
    }
    default:
        try {
            valor = copiado = valorDoCampo(c, linha);
        } catch (const ValorLongo& e) {
            recusaLongo(linha, tabela, c, e.tamanho, e.largura, e.valor);
        } catch (const ErroConversao& e) {
            // A value that is not the number the layout reads it as: the message names the
            // title and the field.
            recusaCampo(linha, tabela, c, QStringLiteral("não pôde ser lido (%1)").arg(e.mensagem()));
        }
        break;
    }
    if (digitosDiretos(c)) {
        if (escreveDigitos(c, linha, valor, feitio.soDigitos, d))
            return;
    } else if (textoDireto(c) && (feitio.soAnsi || CabeNoAnsi(valor)) &&
               EscreveRegra(d, c.regra, valor, c.largura, semAcento)) {
        return;
    }
    if (c.Numerico() || c.conteudo != Conteudo::Comum)
        valor = confereAntes(c, linha, tabela, valor, copiado, feitio.soAnsi);
    else if (!feitio.soAnsi && TrocaForaDoAnsi(valor, c.regra, TabelaAcentos().data(), copiado))
        valor = copiado;
    if (EscreveRegra(d, c.regra, valor, c.largura, semAcento)) {
        if (c.Numerico() || c.conteudo == Conteudo::NossoNumero || c.conteudo == Conteudo::Conta)
            confereDigitos(c, linha, tabela, valor, QStringView(d, c.largura));
        return;
    }
    // K, S and a value of its own width (Texto) are the rules that can fail.
    if (valor.size() > c.largura)
        recusaCampo(linha, tabela, c, MaisQueOCampo(valor.size(), c.largura), valor);
    recusaCampo(linha, tabela, c,
                QStringLiteral("tem %1 caracteres, e o layout pede exatamente %2").arg(valor.size()).arg(c.largura), valor);
}

// A control character (a tab, a line break that would split the record) becomes one blank
// in a text field; in a field of digits it stops the file.
void trocaControles(const Tabela& tabela, Linha& linha, QString& registro)
{
    QChar* q = registro.data();
    for (const Campo& c : tabela.Campos()) {
        const QStringView trecho = QStringView(registro).mid(c.inicio - 1, c.largura);
        if (!TemControle(trecho))
            continue;
        if (c.Numerico()) {
            try {
                recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), trecho);
            } catch (const CampoRecusado&) {
            }
        }
        for (int i = c.inicio - 1; i < c.Fim(); ++i)
            if (EhControle(q[i]))
                q[i] = u' ';
    }
}

} // namespace

// A column or working value whose usual value MontaRegistro writes at once: digits that
// escreveDigitos writes, a column's text that textoDireto lets its rule write.
Tabela::Atalho Tabela::atalhoDe(const Campo& c)
{
    if (c.fonte == Campo::Fonte::Valor)
        return digitosDiretos(c) ? Tabela::Atalho::DigitosDoValor : Tabela::Atalho::Nenhum;
    if (c.fonte != Campo::Fonte::Coluna)
        return Tabela::Atalho::Nenhum;
    if (digitosDiretos(c))
        return c.conteudo == Conteudo::Data || c.conteudo == Conteudo::Vencimento || c.conteudo == Conteudo::Inscricao
                   ? Tabela::Atalho::Digitos
                   : Tabela::Atalho::SoDigitos;
    return textoDireto(c) ? Tabela::Atalho::Texto : Tabela::Atalho::Nenhum;
}

void MontaRegistro(const Tabela& tabela, Linha& linha, QString& registro)
{
    // Every field writes exactly its positions and the fields cover the record: sized once,
    // the record is written in place (the buffer of an earlier record is reused as it is).
    if (registro.size() != tabela.Tamanho() || !registro.isDetached())
        registro.resize(tabela.Tamanho());
    char16_t* p = reinterpret_cast<char16_t*>(registro.data());
    const char16_t* semAcento = TabelaMaiusculasSemAcento();
    AcessoDaMontagem::comecaRegistro(linha, tabela);
    const Tabela::Atalho* atalho = tabela.atalhos_.data();
    for (const Campo& c : tabela.plano_) {
        char16_t* d = p + (c.inicio - 1);
        const Tabela::Atalho a = *atalho++;
        if (a != Tabela::Atalho::Nenhum) {
            // The usual value, written as montaCampo would write it: a column's from the row's
            // room, a working value's where the call keeps it.
            const CampoEmConstrucao emConstrucao(AcessoDaMontagem::campoAtual(linha), c);
            try {
                if (a == Tabela::Atalho::DigitosDoValor) {
                    if (escreveDigitos(c, linha, linha.ValorNoSlot(c.valor), false, d))
                        continue;
                } else if (const auto& cel = AcessoDaMontagem::celula(linha, c.coluna); cel.naSala) {
                    if (a == Tabela::Atalho::SoDigitos) {
                        // Digits that fit are all escreveDigitos asks of these contents.
                        const qsizetype n = cel.sala.size();
                        if (cel.feitio.soDigitos && n <= c.largura) {
                            Enche(d, u'0', c.largura - n);
                            Copia(d + (c.largura - n), reinterpret_cast<const char16_t*>(cel.sala.constData()), n);
                            continue;
                        }
                    } else if (a == Tabela::Atalho::Digitos) {
                        if (cel.feitio.soDigitos && escreveDigitos(c, linha, cel.sala, true, d))
                            continue;
                    } else if (cel.feitio.soAnsi && EscreveRegra(d, c.regra, cel.sala, c.largura, semAcento)) {
                        continue;
                    }
                }
                montaCampo(c, tabela, linha, d, semAcento);
            } catch (const CampoRecusado&) {
                Enche(d, u' ', c.largura);
            }
            continue;
        }
        if (c.fonte == Campo::Fonte::Constante) {
            // Constants come fitted from the table (planeja), runs of them joined.
            Copia(d, QStringView(c.texto).utf16(), c.largura);
            continue;
        }
        if (c.fonte == Campo::Fonte::Nada) {
            EscreveRegra(d, c.regra, QStringView(), c.largura, semAcento);
            continue;
        }
        const CampoEmConstrucao emConstrucao(AcessoDaMontagem::campoAtual(linha), c);
        try {
            montaCampo(c, tabela, linha, d, semAcento);
        } catch (const CampoRecusado&) {
            // Gathered with the others: the field stays blank and the record goes on.
            Enche(d, u' ', c.largura);
        }
    }
    if (TemControle(registro))
        trocaControles(tabela, linha, registro);
}

} // namespace kt::layouts
