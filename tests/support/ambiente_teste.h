#pragma once
// A variable of the process's environment set for one scope (a null value unsets it) and put
// back as it was when the scope ends: the module reads its settings there at every use, and
// the programs a test starts get it.

#include <QByteArray>

namespace kt::teste {

class Ambiente {
public:
    Ambiente(const char* nome, const QByteArray& valor);
    ~Ambiente();
    Ambiente(const Ambiente&) = delete;
    Ambiente& operator=(const Ambiente&) = delete;

private:
    QByteArray nome_, antes_;
    bool tinha_;
};

} // namespace kt::teste
