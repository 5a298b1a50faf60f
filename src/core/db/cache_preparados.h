#pragma once
// The statements a session keeps prepared: a statement run a few times (same text, same
// parameter types) gets a name of its own, so that the server parses and plans it once
// instead of at every run. Only the choice is kept here; the connection sends the prepare
// and tells what did not take.

#include <QByteArray>
#include <QHash>

#include <vector>

namespace kt {

class CachePreparados {
public:
    // How one statement goes to the server: unnamed (empty name), under a name prepared
    // earlier, or prepared now under a new name.
    struct Envio {
        QByteArray chave;   // text and parameter types; empty for a statement never kept
        QByteArray nome;
        bool prepara = false;
    };

    static constexpr int kMaximo = 400;        // statements kept prepared per session
    static constexpr int kVezesParaPreparar = 3;

    // Statements worth keeping: the ones that read or write rows (not transaction or
    // session commands), after any comments in front of them. A statement written in
    // parentheses is never kept, so the server plans it with its values every time: for a
    // question about a table the run itself fills, whose plan kept from an empty table
    // would read the whole table later on.
    static bool Preparavel(const QByteArray& sql);

    // Counts the run and says how it goes; one to be prepared now is taken as kept.
    Envio Escolhe(const QByteArray& sql, const std::vector<unsigned int>& tipos);
    // The statement is not (or no longer) prepared on the server.
    void Remove(const QByteArray& chave) { nomes_.remove(chave); }
    // Its runs are counted afresh.
    void EsqueceVezes(const QByteArray& chave) { vezes_.remove(chave); }
    // A new session prepares its own.
    void Esquece();
    int Quantos() const { return static_cast<int>(nomes_.size()); }

private:
    QHash<QByteArray, QByteArray> nomes_;
    QHash<QByteArray, int> vezes_;   // runs of the ones not kept yet
    qint64 criados_ = 0;
};

} // namespace kt
