#include "core/indice_campos.h"

namespace kt {

namespace {

char16_t dobra(char16_t u)
{
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - 32) : u;
}

// Hash of a name with ASCII letters folded to upper case, from its length and a few of
// its characters (names differ at their ends); false when the name holds a character
// outside ASCII (its upper case is not a plain fold).
bool hashAscii(QStringView nome, size_t& hash)
{
    const char16_t* c = nome.utf16();
    const qsizetype n = nome.size();
    char16_t todos = 0;
    for (qsizetype i = 0; i < n; ++i)
        todos |= c[i];
    if (todos >= 0x80)
        return false;
    size_t h = static_cast<size_t>(n) * 0x9E3779B97F4A7C15ull;
    if (n > 0) {
        const qsizetype amostras[] = {0, 1, n / 2, n - 3, n - 2, n - 1};
        for (qsizetype i : amostras)
            if (i >= 0 && i < n)
                h = (h ^ dobra(c[i])) * 0x100000001B3ull;
    }
    hash = h ^ (h >> 29);
    return true;
}

// Equal with ASCII case folded (both ASCII).
bool iguaisAscii(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (dobra(a[i].unicode()) != dobra(b[i].unicode()))
            return false;
    return true;
}

} // namespace

void IndiceCampos::Acrescenta(const QString& nome)
{
    const int indice = Quantos();
    nomes_.push_back(nome);
    porMaiusculas_.insert(nome.toUpper(), indice);
    // The table doubles and is filled again past a third full.
    if (slots_.size() >= nomes_.size() * 3) {
        acrescentaAscii(indice);
        return;
    }
    size_t n = 16;
    while (n < nomes_.size() * 6)
        n *= 2;
    slots_.assign(n, -1);
    for (int i = 0; i < Quantos(); ++i)
        acrescentaAscii(i);
}

void IndiceCampos::acrescentaAscii(int indice)
{
    size_t h = 0;
    // ASCII names only: their upper case is the ASCII fold the lookup compares by.
    if (!hashAscii(nomes_[static_cast<size_t>(indice)], h))
        return;
    const size_t mascara = slots_.size() - 1;
    size_t i = h & mascara;
    while (slots_[i] >= 0)
        i = (i + 1) & mascara;
    slots_[i] = indice;
}

int IndiceCampos::procuraAscii(QStringView nome) const
{
    size_t h = 0;
    if (slots_.empty() || !hashAscii(nome, h))
        return -2;
    const size_t mascara = slots_.size() - 1;
    for (size_t i = h & mascara; slots_[i] >= 0; i = (i + 1) & mascara)
        if (iguaisAscii(nome, nomes_[static_cast<size_t>(slots_[i])]))
            return slots_[i];
    return -1;
}

int IndiceCampos::Procura(const QString& nome) const
{
    // Found by the ASCII fold; a miss goes on to the full upper case (a name such as
    // "ıd" folds to "ID" only there).
    if (const int i = procuraAscii(nome); i >= 0)
        return i;
    auto it = porMaiusculas_.constFind(nome.toUpper());
    return it == porMaiusculas_.constEnd() ? -1 : *it;
}

void IndiceCampos::Limpa()
{
    nomes_.clear();
    porMaiusculas_.clear();
    slots_.clear();
}

} // namespace kt
