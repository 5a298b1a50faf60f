#include "layouts/numero_banco.h"

#include <algorithm>
#include <cstring>

namespace kt::layouts {

namespace {

bool letra(QChar c) { return c >= u'A' && c <= u'Z'; }
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

// The text's letters and digits, upper-cased, and cut as the form says (its zeros kept).
QString numeroDaForma(const FormaNumero& forma, QStringView texto)
{
    QString n;
    n.reserve(texto.size());
    for (const QChar c : texto) {
        const QChar m = c.toUpper();
        if (digito(m) || letra(m))
            n += m;
    }
    if (forma.esquerda > 0 && n.size() > forma.esquerda)
        n.truncate(forma.esquerda);
    if (forma.digito && !n.isEmpty())
        n.chop(1);
    if (!forma.letras)
        n.removeIf([](QChar c) { return letra(c); });
    if (forma.direita > 0 && n.size() > forma.direita)
        n = n.right(forma.direita);
    return n;
}

QString semZerosAEsquerda(QString n)
{
    qsizetype zeros = 0;
    while (zeros < n.size() && n[zeros] == u'0')
        ++zeros;
    return n.mid(zeros);
}

// How a bank's return rows hold its number: texts up to `ate` letters and digits in the
// form the bank's readers give now, longer ones in the form of the bank's CNAB 240 field
// as an earlier reader stored it whole (38-57, or Itaú's 41-49).
struct FormaDoBanco {
    int banco;
    int ate;
    FormaNumero curta;
    FormaNumero longa;
};

const FormaDoBanco kFormasDosBancos[] = {
    // Bradesco: eleven digits (CNAB 400 71-81); the CNAB 240 field adds the portfolio and
    // five zeros before them and the check digit after.
    {237, 11, FormaNumero{}, FormaNumero{0, true, false, 11}},
    // Itaú: eight digits (CNAB 400 63-70); the CNAB 240 field adds the check digit.
    {341, 8, FormaNumero{}, FormaNumero{0, true, false, 8}},
    // Santander: the number and its check digit in both layouts (CNAB 400 63-70, CNAB 240
    // 41-53); the generic field 38-57 carried, after them, the portfolio and the start of
    // the company's number.
    {33, 13, FormaNumero{0, true, false, 0}, FormaNumero{13, true, false, 0}},
};

const FormaDoBanco* formaDoBanco(int banco)
{
    for (const FormaDoBanco& f : kFormasDosBancos)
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

QString semUltimo(const QString& x) { return x.size() >= 2 ? semZerosAEsquerda(x.chopped(1)) : QString(); }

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
    if (forma.direita > 0 && n.size() < forma.direita)
        n.prepend(QString(forma.direita - n.size(), u'0'));
    return n;
}

QString NumeroCanonico(int banco, QStringView nossoNumero)
{
    const FormaDoBanco* f = formaDoBanco(banco);
    if (!f)
        return NumeroCanonico(FormaNumero{}, nossoNumero);
    const qsizetype tamanho = numeroDaForma(FormaNumero{}, nossoNumero).size();
    return NumeroCanonico(tamanho > f->ate ? f->longa : f->curta, nossoNumero);
}

bool NumerosConcordam(int banco, QStringView daLinha, QStringView doTitulo)
{
    // A title's number is the host's (the number alone) or a line's as a reader stored it.
    const QString titulo[] = {NumeroCanonico(banco, doTitulo), soDigitos(doTitulo)};
    if (titulo[0].isEmpty() && titulo[1].isEmpty())
        return true;
    if (formaDoBanco(banco)) {
        // A bank whose forms this place knows: its number, exactly.
        const QString linha = NumeroCanonico(banco, daLinha);
        return linha.isEmpty() || linha == titulo[0] || linha == titulo[1];
    }
    const QString linha[] = {NumeroCanonico(banco, daLinha), soDigitos(daLinha)};
    if (linha[0].isEmpty() && linha[1].isEmpty())
        return true;
    for (const QString& a : linha)
        for (const QString& t : titulo)
            if (!a.isEmpty() && !t.isEmpty() && mesmoNumero(a, t))
                return true;
    return false;
}

namespace {

// CNAB 240: the company's identification of the title, segment P 196-220, comes back in
// segment T 106-130.
constexpr Posicao kControleP{196, 25};

LugarDoTitulo cnab240(const char* nome, int banco, Posicao controle, Posicao numero, FormaNumero forma,
                      Posicao numeroRemessa = {})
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
    l.chaveConta = {controle.inicio, 10};
    l.chaveTitulo = {controle.inicio + 10, 15};
    l.numeroRetorno = numero;
    l.forma = forma;
    return l;
}

std::vector<LugarDoTitulo> lugares()
{
    std::vector<LugarDoTitulo> t;

    // ---------------------------------------------------------------- CNAB 240
    // The FEBRABAN segment T: the control field at 106-130, the number at 38-57 as it
    // stands (Banco do Brasil's agreement and number, left-aligned, as the writer
    // registers them at P 38-57).
    t.push_back(cnab240("CNAB 240 FEBRABAN", 1, {106, 25}, {38, 20}, FormaNumero{}, {38, 20}));
    // Bradesco: portfolio (3), zeros (5), the number (11) and its check digit at 38-57;
    // the writer registers no number of its own.
    t.push_back(cnab240("CNAB 240 Bradesco", 237, {106, 25}, {38, 20}, FormaNumero{0, true, false, 11}));
    // Itaú: portfolio at 38-40, the number (8) and its check digit at 41-49.
    t.push_back(cnab240("CNAB 240 Itaú", 341, {106, 25}, {41, 9}, FormaNumero{0, true, false, 8}));
    // Santander: the number (12) and its check digit at 41-53, the portfolio at 54 and the
    // company's own number at 55-69; the control field at 101-125 (126-127 the currency,
    // 128 and after the payer's inscription).
    t.push_back(cnab240("CNAB 240 Santander", 33, {101, 25}, {41, 13}, FormaNumero{}));
    {
        // Sicoob's number (ten digits, then parcel, modality and form type) as it stands.
        LugarDoTitulo s = cnab240("CNAB 240 Sicoob", 756, {106, 25}, {38, 20}, FormaNumero{});
        s.escritores = {"ex_gera_remessa_cobranca_sicoob"};
        s.leitores = {"ex_importa_retorno_cobranca_sicoob"};
        t.push_back(std::move(s));
    }
    return t;
}

} // namespace

const std::vector<LugarDoTitulo>& LugaresDosTitulos()
{
    static const std::vector<LugarDoTitulo> t = lugares();
    return t;
}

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
        if (!febraban)
            febraban = &l;
    }
    return *febraban;
}

} // namespace kt::layouts
