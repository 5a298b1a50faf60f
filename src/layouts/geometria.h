#pragma once
// Geometry of fixed-width bank records, shared by the remittance writers (registro.h) and
// the return readers: where a field is, how wide, what kind of content it holds, and the
// checks a record's table passes once, when it is built. Nothing here knows about rows,
// contexts or files.
//
// A field is a Trecho: start position (1-based, exactly as a layout table gives it), width,
// kind and a name that messages use ("038-062 (uso da empresa)"). VerificaTrechos takes the
// fields in order of start and raises Erro when one has no width, overlaps the one before,
// or passes the record's end; Cobertura::Inteira (every writer's record) also demands that
// they are contiguous from position 1 and end at the record's length, Cobertura::Parcial
// (a reader, which skips what it does not read) allows gaps.
//
//   // a reader's fields, checked once
//   static const std::vector<Trecho> campos = OrdenaEVerifica(400, Cobertura::Parcial, {
//       Trecho(1, 1, Natureza::Numero, "tipo"),
//       Trecho(38, 25, Natureza::Texto, "uso da empresa"),
//       Trecho(153, 13, Natureza::Valor, "valor do título"),
//   });
//   // a type of one's own: anything that derives from Trecho (as the writers' Campo does)
//   VerificaTrechos(tamanho, Cobertura::Inteira, campos);   // already ordered by start
//
// Trecho::Le cuts the field out of a record line (shorter lines give what is there).

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

namespace kt::layouts {

// What a field holds. Numero, Valor (an amount with its decimals implied) and Data are
// digits in the file; Texto is anything printable.
enum class Natureza { Texto, Numero, Valor, Data };

struct Trecho {
    int inicio = 1;
    int largura = 0;
    Natureza natureza = Natureza::Texto;
    QString nome;   // names the field in messages

    Trecho() = default;
    Trecho(int inicio_, int largura_, Natureza natureza_, const QString& nome_)
        : inicio(inicio_), largura(largura_), natureza(natureza_), nome(nome_)
    {
    }

    int Fim() const { return inicio + largura - 1; }
    bool Sobrepoe(const Trecho& outro) const { return outro.inicio <= Fim() && inicio <= outro.Fim(); }
    bool Numerico() const { return natureza != Natureza::Texto; }
    // "12-20 (nome)"
    QString Descricao() const;
    // The field's characters in a record line.
    QStringView Le(QStringView linha) const { return linha.mid(inicio - 1, largura); }
};

enum class Cobertura { Inteira, Parcial };

// Checks one field after another, in order of start; Termina checks the end.
class VerificacaoTrechos {
public:
    VerificacaoTrechos(int tamanho, Cobertura cobertura) : tamanho_(tamanho), cobertura_(cobertura) {}
    void Proximo(const Trecho& t);
    void Termina() const;

private:
    int tamanho_;
    Cobertura cobertura_;
    int proxima_ = 1;
};

template <class Trechos>
void VerificaTrechos(int tamanho, Cobertura cobertura, const Trechos& trechos)
{
    VerificacaoTrechos v(tamanho, cobertura);
    for (const Trecho& t : trechos)
        v.Proximo(t);
    v.Termina();
}

// Orders by start (fields of the same start keep their order).
template <class T>
void OrdenaTrechos(std::vector<T>& trechos)
{
    std::stable_sort(trechos.begin(), trechos.end(), [](const Trecho& a, const Trecho& b) { return a.inicio < b.inicio; });
}

template <class T>
std::vector<T> OrdenaEVerifica(int tamanho, Cobertura cobertura, std::vector<T> trechos)
{
    OrdenaTrechos(trechos);
    VerificaTrechos(tamanho, cobertura, trechos);
    return trechos;
}

} // namespace kt::layouts
