#pragma once
// A dataset's field names to their positions, case-insensitive. ASCII names (nearly all)
// are found through open addressing by a hash that ignores ASCII case, without building
// the upper-case name; any other name by its full upper case ("ıd" is "ID" only there).

#include <QHash>
#include <QString>
#include <QStringView>

#include <vector>

namespace kt {

class IndiceCampos {
public:
    // True when a name of the same upper case is there.
    bool Contem(const QString& nome) const { return porMaiusculas_.contains(nome.toUpper()); }
    // The name at the next position (Quantos()); the caller checks Contem first.
    void Acrescenta(const QString& nome);
    // Its position, -1 when absent.
    int Procura(const QString& nome) const;
    int Quantos() const { return static_cast<int>(nomes_.size()); }
    void Limpa();

private:
    int procuraAscii(QStringView nome) const;   // -1 when absent, -2 when not ASCII
    void acrescentaAscii(int indice);

    std::vector<QString> nomes_;
    QHash<QString, int> porMaiusculas_;
    std::vector<int> slots_;   // positions of ASCII names; -1 marks a free slot
};

} // namespace kt
