/*
 * Decides for each run whether a statement goes unnamed, under a kept name, or prepared under a
 * new one. Escolhe filters with Preparavel, looks among the kept names, and only then counts the
 * run.
 */
#include "core/db/cache_preparados.h"

namespace kt {

bool CachePreparados::Preparavel(const QByteArray& sql)
{
    int i = 0;
    const int n = static_cast<int>(sql.size());
    for (;;) {
        while (i < n && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\r' || sql[i] == '\t'))
            ++i;
        if (i + 1 < n && sql[i] == '/' && sql[i + 1] == '*') {
            const int fim = sql.indexOf("*/", i + 2);
            if (fim < 0)
                return false;
            i = fim + 2;
            continue;
        }
        break;
    }
    const QByteArray palavra = sql.mid(i, 7).toUpper();
    return palavra.startsWith("SELECT") || palavra.startsWith("INSERT") || palavra.startsWith("UPDATE") ||
           palavra.startsWith("DELETE") || palavra.startsWith("WITH");
}

CachePreparados::Envio CachePreparados::Escolhe(const QByteArray& sql, const std::vector<unsigned int>& tipos)
{
    Envio e;
    if (!Preparavel(sql))
        return e;
    e.chave = sql;
    // Types join the key, so one text with other parameter types is counted and named separately.
    e.chave.append('\0');
    for (const unsigned int t : tipos)
        e.chave.append(reinterpret_cast<const char*>(&t), sizeof t);
    auto achado = nomes_.constFind(e.chave);
    if (achado != nomes_.constEnd()) {
        e.nome = *achado;
        return e;
    }
    // Nothing is evicted when full: new statements go unnamed and uncounted until Remove or
    // Esquece makes room.
    if (nomes_.size() >= kMaximo)
        return e;
    if (vezes_.size() > 20 * kMaximo)
        vezes_.clear();   // texts built on the fly: counted afresh
    // With a threshold of 3, runs one and two leave here unnamed; the third gets the name.
    if (++vezes_[e.chave] < kVezesParaPreparar)
        return e;
    e.nome = QByteArray("kt_p") + QByteArray::number(++criados_);
    e.prepara = true;
    vezes_.remove(e.chave);
    nomes_.insert(e.chave, e.nome);
    return e;
}

void CachePreparados::Esquece()
{
    // criados_ keeps counting, so later names never repeat earlier ones.
    nomes_.clear();
    vezes_.clear();
}

} // namespace kt
