#pragma once
// The ids of the stored rows a dataset's change log holds: one bit per id from the lowest
// one held. Ids are handed out in turn, so the bits stay dense; an id is set and cleared
// without a node of its own, and listing them scans words, never the rows.

#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace kt {

class IdsAlterados {
public:
    bool insert(qint64 id);   // true when it was not there
    bool erase(qint64 id);    // true when it was there
    size_t size() const { return total_; }
    bool empty() const { return total_ == 0; }
    void clear();
    // f(id) for every id held, lowest first.
    template <typename F>
    void forEach(F&& f) const
    {
        for (size_t w = 0; w < bits_.size(); ++w)
            for (quint64 b = bits_[w]; b; b &= b - 1)
                f(base_ + static_cast<qint64>(w * 64 + static_cast<size_t>(__builtin_ctzll(b))));
    }

private:
    std::vector<quint64> bits_;
    qint64 base_ = 0;   // id of the first bit, a multiple of 64
    size_t total_ = 0;
};

} // namespace kt
