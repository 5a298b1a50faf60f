/*
 * Turns the text of a bank number into one comparable form, compares a return line's number with a
 * title's, splits the module's control field into its two keys, and finds where a layout keeps
 * them. A text goes through numeroDaForma first; NumeroCanonico then strips its leading zeros, or
 * NumeroNaLargura pads it, and NumerosConcordam works on canonical texts. The banks' forms and
 * places are both gathered from DescricoesDasFamilias on first use and kept for the whole run, so
 * the pointers and references the searches return stay valid. Lugar400 and Lugar240 only fill in
 * one place and touch no shared state.
 */
#include "layouts/numero_banco.h"

#include "layouts/descricao_banco.h"

#include <algorithm>
#include <cstring>

namespace kt::layouts {

namespace {

bool letra(QChar c) { return c >= u'A' && c <= u'Z'; }
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

// The text's letters and digits, upper-cased, and cut as the form says (its zeros kept).
QString numeroDaForma(const FormaNumero& forma, QStringView texto)
{
    // The buffer takes the size of the text, which the kept characters cannot exceed; it is filled
    // through d and cut to the k characters written.
    QString n(texto.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(n.data());
    qsizetype k = 0;
    for (const QChar c : texto) {
        // ASCII upper-cased here; any other character as Unicode has it (a few become
        // ASCII letters).
        const char16_t u = c.unicode();
        const QChar m = u < 128 ? QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u) : c.toUpper();
        if (digito(m) || letra(m))
            d[k++] = m.unicode();
    }
    n.truncate(k);
    if (forma.esquerda > 0 && n.size() > forma.esquerda)
        n.truncate(forma.esquerda);
    // The check digit goes before the letters do, since it may be a letter itself: "123-P" gives
    // "123P" and then "123", while removing letters first would cost the number its 3.
    if (forma.digito && !n.isEmpty())
        n.chop(1);
    if (!forma.letras)
        n.removeIf([](QChar c) { return letra(c); });
    // Counted last, on what the other cuts left: with digito and direita 11,
    // "00900000000000790013" loses its final 3 and keeps "00000079001".
    if (forma.direita > 0 && n.size() > forma.direita)
        n = n.right(forma.direita);
    return n;
}

// A text of zeros alone becomes empty, which the comparisons take as no number.
QString semZerosAEsquerda(QString n)
{
    qsizetype zeros = 0;
    while (zeros < n.size() && n[zeros] == u'0')
        ++zeros;
    return n.mid(zeros);
}

// The bank's form, as the family of its own layouts declares it (descricao_banco.h).
const FormaDoBanco* formaDoBanco(int banco)
{
    static const std::vector<FormaDoBanco> formas = [] {
        std::vector<FormaDoBanco> f;
        for (const DescricaoDaFamilia& d : DescricoesDasFamilias())
            f.insert(f.end(), d.formas.begin(), d.formas.end());
        return f;
    }();
    // If two families declare the same bank, the first one gathered wins.
    for (const FormaDoBanco& f : formas)
        if (f.banco == banco)
            return &f;
    return nullptr;
}

// Digits alone, without leading zeros.
QString soDigitos(QStringView texto)
{
    QString n;
    for (const QChar c : texto)
        if (digito(c))
            n += c;
    return semZerosAEsquerda(std::move(n));
}

// y is the end of x (or x itself).
bool terminaCom(const QString& x, const QString& y) { return !y.isEmpty() && x.endsWith(y); }

// A text of one character gives an empty one, which terminaCom never matches.
QString semUltimo(const QString& x) { return x.size() >= 2 ? semZerosAEsquerda(x.chopped(1)) : QString(); }

// Tried both ways, as either side may carry the prefix or the check digit: "10979001" ends with
// "79001", and "790013" without its last digit is "79001".
bool mesmoNumero(const QString& a, const QString& t)
{
    return terminaCom(a, t) || terminaCom(t, a) || terminaCom(semUltimo(a), t) || terminaCom(semUltimo(t), a);
}

} // namespace

QString NumeroCanonico(const FormaNumero& forma, QStringView texto)
{
    return semZerosAEsquerda(numeroDaForma(forma, texto));
}

QString NumeroNaLargura(const FormaNumero& forma, QStringView texto)
{
    QString n = numeroDaForma(forma, texto);
    if (n.isEmpty())
        return n;
    // Only a form with direita has a width to fill: with 11, "79001" becomes "00000079001". Zeros
    // alone are not empty here and come back as zeros.
    if (forma.direita > 0 && n.size() < forma.direita)
        n.prepend(QString(forma.direita - n.size(), u'0'));
    return n;
}

bool FormaDeclarada(int banco) { return formaDoBanco(banco) != nullptr; }

QString NumeroCanonico(int banco, QStringView nossoNumero)
{
    const FormaDoBanco* f = formaDoBanco(banco);
    if (!f || f->ate == 0)
        return NumeroCanonico(FormaNumero{}, nossoNumero);
    // Measured before any cut, with separators gone but leading zeros still counted, because the
    // width is what tells the short form from the long one.
    const qsizetype tamanho = numeroDaForma(FormaNumero{}, nossoNumero).size();
    return NumeroCanonico(tamanho > f->ate ? f->longa : f->curta, nossoNumero);
}

bool NumerosConcordam(int banco, QStringView daLinha, QStringView doTitulo)
{
    // A title's number is the host's (the number alone) or a line's as a reader stored it.
    const QString titulo[] = {NumeroCanonico(banco, doTitulo), soDigitos(doTitulo)};
    if (titulo[0].isEmpty() && titulo[1].isEmpty())
        return true;
    // Here the line gets its canonical reading only, while the title may still match by its digits
    // alone.
    if (const FormaDoBanco* f = formaDoBanco(banco); f && f->exata) {
        // A bank whose forms are its number's definition: its number, exactly.
        const QString linha = NumeroCanonico(banco, daLinha);
        return linha.isEmpty() || linha == titulo[0] || linha == titulo[1];
    }
    const QString linha[] = {NumeroCanonico(banco, daLinha), soDigitos(daLinha)};
    if (linha[0].isEmpty() && linha[1].isEmpty())
        return true;
    // One agreeing pair of readings is enough; a reading can be empty alone, as the digits of a
    // text made of letters are.
    for (const QString& a : linha)
        for (const QString& t : titulo)
            if (!a.isEmpty() && !t.isEmpty() && mesmoNumero(a, t))
                return true;
    return false;
}

ChavesDoControle LeChavesDoControle(const ControleDoModulo& forma, QStringView campo)
{
    ChavesDoControle c;
    if (campo.size() != forma.Largura())
        return c;
    // A part's digits checked and added up in one go (every line reads its control field
    // twice): in whole numbers up to 15 digits, which a double holds exactly, so that the
    // value is the one the digits added up as doubles give.
    const auto valor = [](QStringView digitos, double& v) {
        if (digitos.size() <= 15) {
            quint64 n = 0;
            for (const QChar d : digitos) {
                const unsigned x = static_cast<unsigned>(d.unicode()) - u'0';
                // A character below '0' wraps round to a large unsigned value, so this one test
                // refuses it as well as those above '9'.
                if (x > 9)
                    return false;
                n = n * 10 + x;
            }
            v = static_cast<double>(n);
            return true;
        }
        double r = 0;
        for (const QChar d : digitos) {
            if (!digito(d))
                return false;
            r = r * 10 + (d.unicode() - u'0');
        }
        v = r;
        return true;
    };
    double conta = 0, titulo = 0;
    // With conta 0 the left part is empty and reads as 0, which is accepted only in that form. The
    // result is filled in after both parts pass, so a refused field leaves both keys 0. A title
    // key of 0 is not refused.
    if (!valor(campo.left(forma.conta), conta) || (forma.conta > 0 && conta == 0) || !valor(campo.mid(forma.conta), titulo))
        return c;
    c.doModulo = true;
    c.conta = conta;
    c.titulo = titulo;
    return c;
}

namespace {

// CNAB 240: the company's identification of the title, segment P 196-220, comes back in
// segment T 106-130.
constexpr Posicao kControleP{196, 25};

} // namespace

LugarDoTitulo Lugar400(const char* nome, int banco, std::vector<const char*> escritores, std::vector<const char*> leitores,
                       Eco controle, Eco numero, FormaNumero forma, char detalhe)
{
    LugarDoTitulo l;
    l.nome = nome;
    l.banco = banco;
    l.escritores = std::move(escritores);
    l.leitores = std::move(leitores);
    l.detalhe = detalhe;
    if (controle.largura > 0) {
        l.controleRemessa = {controle.escrito, controle.largura};
        l.controleRetorno = {controle.lido, controle.largura};
        // The title key takes the last 15 positions and the account key what lies before them:
        // kControle, 25 wide from 38, gives 38-47 and 48-62. The width has to be at least 15.
        const int conta = controle.largura == 25 ? 10 : controle.largura - 15;
        l.chaveConta = {controle.lido, conta};
        l.chaveTitulo = {controle.lido + conta, 15};
    }
    if (numero.largura > 0) {
        l.numeroRemessa = {numero.escrito, numero.largura};
        l.numeroRetorno = {numero.lido, numero.largura};
    }
    l.forma = forma;
    return l;
}

LugarDoTitulo Lugar240(const char* nome, int banco, Posicao controle, Posicao numero, FormaNumero forma, Posicao numeroRemessa)
{
    LugarDoTitulo l;
    l.nome = nome;
    l.banco = banco;
    l.leiaute = LeiauteArquivo::Cnab240;
    l.formato = FormatoRemessa::Cnab240Febraban;
    l.escritores = {"ex_gera_remessa_cobranca_cnab240"};
    l.leitores = {"ex_importa_retorno_cobranca_cnab240"};
    l.detalhe = 'P';
    l.controleRemessa = kControleP;
    l.numeroRemessa = numeroRemessa;
    l.controleRetorno = controle;
    // Only the start of controle places the keys: from 106, the account is at 106-115 and the
    // title at 116-130.
    l.chaveConta = {controle.inicio, 10};
    l.chaveTitulo = {controle.inicio + 10, 15};
    l.numeroRetorno = numero;
    l.forma = forma;
    // These three replace the defaults of LugarDoTitulo, which are CNAB 400 positions.
    l.ocorrenciaRetorno = {16, 2};
    l.dataRetorno = {138, 8};
    l.valorPagoRetorno = {78, 15};
    return l;
}

// The order is that of the families and of the places inside each; LugarDoLeitor and LugarCnab240
// depend on it when several places fit.
const std::vector<LugarDoTitulo>& LugaresDosTitulos()
{
    static const std::vector<LugarDoTitulo> t = [] {
        std::vector<LugarDoTitulo> l;
        for (const DescricaoDaFamilia& d : DescricoesDasFamilias())
            l.insert(l.end(), d.lugares.begin(), d.lugares.end());
        return l;
    }();
    return t;
}

// Reader names are compared by content, not by pointer. With a bank given, reader and bank must
// both match, else the result is null.
const LugarDoTitulo* LugarDoLeitor(const char* leitor, int banco)
{
    const LugarDoTitulo* primeiro = nullptr;
    for (const LugarDoTitulo& l : LugaresDosTitulos())
        for (const char* r : l.leitores)
            if (std::strcmp(r, leitor) == 0) {
                if (banco == 0 || l.banco == banco)
                    return &l;
                if (!primeiro)
                    primeiro = &l;
            }
    return banco == 0 ? primeiro : nullptr;
}

const LugarDoTitulo& LugarCnab240(int banco)
{
    const LugarDoTitulo* febraban = nullptr;
    for (const LugarDoTitulo& l : LugaresDosTitulos()) {
        if (l.leiaute != LeiauteArquivo::Cnab240)
            continue;
        if (l.banco == banco)
            return l;
        // A bank without a CNAB 240 place gets the first one of the list, whose banco is then not
        // the one asked for. The list must hold at least one such place, as the return
        // dereferences it.
        if (!febraban)
            febraban = &l;
    }
    return *febraban;
}

} // namespace kt::layouts
