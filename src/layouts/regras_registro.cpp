/*
 * Fits values into fields of fixed width, tells what a field holds from its name, and raises the
 * errors for values that are too long. The rules exist in two forms that must give the same
 * characters: AplicaRegra appends to a QString through TContextoRemessa, and EscreveRegra writes
 * straight into a buffer already sized, so a change to a rule belongs in both switches. Both lean
 * on look-up tables taken from RetiraAcentos on first use and kept afterwards. The two forms
 * report a misfit by returning false; Formata and SemCorte throw instead.
 */
#include "layouts/regras_registro.h"

#include "layouts/contexto_remessa.h"
#include "layouts/texto_registro.h"

#include <algorithm>

namespace kt::layouts {

namespace {

// Starts at de so that a record under construction keeps the fields already written before this
// one.
void maiusculasNoLugar(QString& s, qsizetype de)
{
    QChar* p = s.data();
    for (qsizetype i = de; i < s.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c >= u'a' && c <= u'z')
            p[i] = QChar(static_cast<char16_t>(c - 32));
    }
}

// The table has an entry for each of the 65536 UTF-16 codes, so the index needs no range check,
// and one unit gives one unit: the field keeps its width.
void retiraAcentosNoLugar(QString& s, qsizetype de)
{
    const std::vector<char16_t>& t = TabelaAcentos();
    QChar* p = s.data();
    for (qsizetype i = de; i < s.size(); ++i)
        p[i] = QChar(t[p[i].unicode()]);
}

inline char16_t maiuscula(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

} // namespace

// RetiraAcentos maps every UTF-16 unit on its own; its mapping, taken from it once, lets
// a record be cleaned in place without a temporary text per field.
const std::vector<char16_t>& TabelaAcentos()
{
    static const std::vector<char16_t> tabela = [] {
        // Position c holds the character of code c, so after RetiraAcentos position c holds what
        // that character becomes. Code 0 is among them, hence the copy below by size and not up to
        // a terminator.
        QString todos(0x10000, Qt::Uninitialized);
        for (int c = 0; c < 0x10000; ++c)
            todos[c] = QChar(static_cast<char16_t>(c));
        const QString limpo = RetiraAcentos(todos);
        return std::vector<char16_t>(limpo.utf16(), limpo.utf16() + limpo.size());
    }();
    return tabela;
}

const char16_t* TabelaMaiusculasSemAcento()
{
    // The letter a (97) takes the entry of A (65). An accented letter is outside a to z, so it
    // takes its own entry without being upper-cased first: the same order as UAR and URA in
    // AplicaRegra.
    static const std::vector<char16_t> tabela = [] {
        const std::vector<char16_t>& acentos = TabelaAcentos();
        std::vector<char16_t> t(0x10000);
        for (int c = 0; c < 0x10000; ++c)
            t[c] = acentos[c >= u'a' && c <= u'z' ? c - 32 : c];
        return t;
    }();
    return tabela.data();
}

// The first test that matches wins and case counts. A name no test knows is Comum, which for a
// text rule means cutting instead of refusal.
Conteudo ConteudoDoNome(QStringView nome)
{
    if (nome == u"NUMERO_TITULO")
        return Conteudo::Titulo;
    if (nome == u"VALOR" || nome.startsWith(u"VALOR_"))
        return Conteudo::Valor;
    // Has to come before the DATA_ test, which would also match and make the due date an ordinary
    // date, allowed to be empty.
    if (nome.startsWith(u"DATA_VENCIMENTO"))
        return Conteudo::Vencimento;
    if (nome.startsWith(u"DATA_") && !nome.contains(u"HORA"))
        return Conteudo::Data;
    if (nome.startsWith(u"CPF_CNPJ") || nome == u"CNPJ")
        return Conteudo::Inscricao;
    if (nome.startsWith(u"CEP"))
        return Conteudo::Cep;
    if (nome.startsWith(u"NOSSO_NUMERO"))
        return Conteudo::NossoNumero;
    // Whole names here, not prefixes: a column that merely begins with CONTA stays out.
    for (const char16_t* conta : {u"PREFIXO_AGENCIA", u"CODIGO_AGENCIA", u"AGENCIA", u"CONTA_CORRENTE", u"NUMERO_CONTA",
                                  u"CONTA", u"CODIGO_CEDENTE", u"CODIGO_EMPRESA_BANCO"})
        if (nome == conta)
            return Conteudo::Conta;
    if (nome.startsWith(u"DIGITO_AGENCIA") || nome.startsWith(u"DIGITO_CONTA") || nome == u"DIGITO_CEDENTE")
        return Conteudo::Codigo;
    if (nome.startsWith(u"ESPECIE") || nome.startsWith(u"QR_CODE"))
        return Conteudo::Alfanumerico;
    if (nome == u"NUMERO_REMESSA" || nome.startsWith(u"SEQUENCIAL_LINHA") || nome == u"TOTAL_LINHAS")
        return Conteudo::Sequencia;
    return Conteudo::Comum;
}

QString MaisQueOCampo(qsizetype tamanho, int largura)
{
    const QString posicoes = largura == 1 ? QStringLiteral("a 1 posição") : QStringLiteral("as %1 posições").arg(largura);
    return QStringLiteral("tem %1 caracteres, mais que %2 do layout").arg(tamanho).arg(posicoes);
}

// The size comes apart from the value because SemCorte may count it without the blanks at the
// ends.
ValorLongo::ValorLongo(const QString& valor, qsizetype tamanho, int largura)
    : Erro(QStringLiteral("O valor \"%1\" %2").arg(valor, MaisQueOCampo(tamanho, largura))),
      valor(valor),
      tamanho(tamanho),
      largura(largura)
{
}

// With largura 8, "12345678" followed by two blanks comes back as its 8 digits, while "123456789"
// raises ValorLongo.
QString SemCorte(QString valor, int largura)
{
    if (valor.size() <= largura)
        return valor;
    // Blanks past the field are only its fill: they go, as the cut always took them.
    const QStringView resto = QStringView(valor).mid(largura);
    if (std::all_of(resto.begin(), resto.end(), [](QChar c) { return c.unicode() <= 32; })) {
        valor.truncate(largura);
        return valor;
    }
    // The message gives the trimmed size unless that would fit: two blanks before 8 digits in a
    // field of 8 trim to 8, and "8, more than 8" would contradict itself, so the full 10 is told.
    const qsizetype tamanho = Aparado(valor).size();
    throw ValorLongo(valor, tamanho > largura ? tamanho : valor.size(), largura);
}

bool AplicaRegra(QString& destino, Regra regra, QStringView valor, int largura)
{
    // Marks where this field begins in destino; the upper-casing and accent passes below must not
    // reach further back.
    const qsizetype inicio = destino.size();
    switch (regra) {
    case Regra::N:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'N', largura, true);
        return true;
    case Regra::A:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        return true;
    case Regra::UA:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        maiusculasNoLugar(destino, inicio);
        return true;
    // Accents go after trimming and cutting, so a blank born from a quote stays: a quote then AB
    // in 4 positions gives blank, A, B, blank, where URA gives AB and two blanks.
    case Regra::UAR:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        maiusculasNoLugar(destino, inicio);
        retiraAcentosNoLugar(destino, inicio);
        return true;
    case Regra::URA: {
        // RetiraAcentos comes before the trimming here: a quote at either end becomes a
        // blank that A then removes.
        QString t = valor.toString();
        maiusculasNoLugar(t, 0);
        retiraAcentosNoLugar(t, 0);
        TContextoRemessa::AcrescentaFormatado(destino, t, u'A', largura, true);
        return true;
    }
    case Regra::Z:
        TContextoRemessa::AcrescentaRetZero(destino, QStringView(), largura);
        return true;
    case Regra::B:
        TContextoRemessa::AcrescentaRetSpace(destino, QStringView(), largura);
        return true;
    // The length is judged after the append, so on false destino may already have changed and the
    // caller must discard it, as Formata does with r.
    case Regra::K:
        TContextoRemessa::AcrescentaRetZero(destino, valor, largura);
        return valor.size() <= largura;
    case Regra::S:
        TContextoRemessa::AcrescentaRetSpace(destino, valor, largura);
        return valor.size() <= largura;
    case Regra::Texto:
        TContextoRemessa::AcrescentaRetSpace(destino, valor, 0);
        return valor.size() == largura;
    }
    return false;
}

QString Formata(Regra regra, const QString& valor, int largura)
{
    QString r;
    if (!AplicaRegra(r, regra, valor, largura)) {
        // Only a longer value is a ValorLongo. A shorter one, such as 3 characters under Texto in
        // a field of 5, needs the other message.
        if (valor.size() > largura)
            throw ValorLongo(valor, valor.size(), largura);
        throw Erro(QStringLiteral("O valor \"%1\" não cabe em %2 posições").arg(valor).arg(largura));
    }
    return r;
}

// ---- the rules written in place: a field's w positions of a record sized beforehand

bool EscreveRegra(char16_t* d, Regra regra, QStringView valor, int w, const char16_t* semAcento)
{
    const char16_t* s = valor.utf16();
    switch (regra) {
    // In 6 positions "123" becomes "000123"; in 4, "12345" becomes "1234", the first characters
    // being kept.
    case Regra::N: {
        const QStringView t = Aparado(valor);
        const qsizetype n = std::min<qsizetype>(t.size(), w);
        Enche(d, u'0', w - n);
        Copia(d + (w - n), t.utf16(), n);
        return true;
    }
    // The three differ only in what happens to each character. Mapping unit by unit after the cut
    // gives what AplicaRegra gets from its separate passes.
    case Regra::A:
    case Regra::UA:
    case Regra::UAR: {
        const QStringView t = Aparado(valor);
        const qsizetype n = std::min<qsizetype>(t.size(), w);
        const char16_t* o = t.utf16();
        if (regra == Regra::A)
            Copia(d, o, n);
        else if (regra == Regra::UA)
            for (qsizetype i = 0; i < n; ++i)
                d[i] = maiuscula(o[i]);
        else
            for (qsizetype i = 0; i < n; ++i)
                d[i] = semAcento[o[i]];
        // RetiraAcentos leaves blanks alone: the padding is the same before or after it.
        Enche(d + n, u' ', w - n);
        return true;
    }
    case Regra::URA: {
        // Upper case and RetiraAcentos come before the trimming: a quote at either end
        // becomes a blank that A then removes.
        const auto limpo = [&](qsizetype i) { return semAcento[s[i]]; };
        // The ends are judged on the cleaned characters, not the raw ones. If nothing but blanks
        // is left, i meets f, n is 0 and the field is all blanks.
        qsizetype i = 0, f = valor.size();
        while (i < f && limpo(i) <= 32)
            ++i;
        while (f > i && limpo(f - 1) <= 32)
            --f;
        const qsizetype n = std::min<qsizetype>(f - i, w);
        for (qsizetype k = 0; k < n; ++k)
            d[k] = limpo(i + k);
        Enche(d + n, u' ', w - n);
        return true;
    }
    case Regra::Z:
        Enche(d, u'0', w);
        return true;
    case Regra::B:
        Enche(d, u' ', w);
        return true;
    // No trimming: a blank before "12" in 5 positions gives "00", the blank, then "12". An empty
    // value gives all zeros. The size test also keeps the fill count from going negative.
    case Regra::K:
        if (valor.size() > w)
            return false;
        Enche(d, u'0', w - valor.size());
        Copia(d + (w - valor.size()), s, valor.size());
        return true;
    case Regra::S:
        if (valor.size() > w)
            return false;
        Copia(d, s, valor.size());
        Enche(d + valor.size(), u' ', w - valor.size());
        return true;
    case Regra::Texto:
        if (valor.size() != w)
            return false;
        Copia(d, s, w);
        return true;
    }
    return false;
}

} // namespace kt::layouts
