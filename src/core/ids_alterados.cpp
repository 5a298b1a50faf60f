/*
 * Keeps a set of ids as a bitmap whose first word starts at base_. Insertion can grow it at either
 * end, and total_ follows each bit that really changes, so the size needs no scan.
 */
#include "core/ids_alterados.h"

#include <algorithm>

namespace kt {

namespace {

// The multiple of 64 at or below the id.
qint64 palavraDe(qint64 id) { return id >= 0 ? id / 64 * 64 : -((-id + 63) / 64 * 64); }

} // namespace

bool IdsAlterados::insert(qint64 id)
{
    const qint64 inicio = palavraDe(id);
    if (bits_.empty()) {
        base_ = inicio;
        bits_.assign(1, 0);
    } else if (inicio < base_) {
        // An older row changes: the words before the first one go in front.
        const auto novas = static_cast<size_t>((base_ - inicio) / 64);
        bits_.insert(bits_.begin(), novas, 0);
        base_ = inicio;
    }
    const auto w = static_cast<size_t>((inicio - base_) / 64);
    // Growing by half spares rising ids a resize per word: with 10 words, w = 10 gives 15.
    if (w >= bits_.size())
        bits_.resize(std::max(w + 1, bits_.size() + bits_.size() / 2), 0);
    // The shift stays within 0 to 63 for negative ids too: id -1 has inicio -64, hence bit 63.
    const quint64 bit = quint64(1) << (id - inicio);
    if (bits_[w] & bit)
        return false;
    bits_[w] |= bit;
    ++total_;
    return true;
}

bool IdsAlterados::erase(qint64 id)
{
    if (bits_.empty() || id < base_)
        return false;
    const qint64 inicio = palavraDe(id);
    const auto w = static_cast<size_t>((inicio - base_) / 64);
    const quint64 bit = quint64(1) << (id - inicio);
    if (w >= bits_.size() || !(bits_[w] & bit))
        return false;
    bits_[w] &= ~bit;
    // With no id left the words are freed, and the next insert picks a new base_.
    if (--total_ == 0)
        clear();
    return true;
}

void IdsAlterados::clear()
{
    bits_.clear();
    bits_.shrink_to_fit();
    base_ = 0;
    total_ = 0;
}

} // namespace kt
