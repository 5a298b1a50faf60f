#pragma once
// Memory for the stores of many rows (a return of a million lines, a large remittance),
// apart from the heap: regions of 2 MB mapped on their own and asked to be backed by huge
// pages where the system offers them to a region that asks (transparent huge pages in
// "madvise" mode, as most distributions ship them). A store that fills 200 MB then takes
// one page fault every 2 MB instead of one every 4 KB, which on a virtual machine is most
// of what writing fresh memory costs; and it gives the memory back to the system as soon
// as it goes, whatever the heap keeps.
//
// Not thread-safe: one per store, as the store itself.

#include <cstddef>
#include <new>
#include <vector>

namespace kt {

// A region of `bytes` (rounded up to 2 MB), zero-filled by the system, aligned to 2 MB;
// raises std::bad_alloc when the system has no memory to map.
void* MapeiaRegiao(size_t bytes);
void DesmapeiaRegiao(void* regiao, size_t bytes);
// The size MapeiaRegiao maps for `bytes`.
size_t TamanhoDaRegiao(size_t bytes);
// Bytes the regions mapped by MapeiaRegiao and not yet given back hold, in the whole
// process (memory the heap's own figures do not see).
size_t BytesEmRegioes();

// An allocator for the arrays of a store of many rows (one pointer a row): an array of
// 2 MB or more is a region of its own, a smaller one comes from the heap.
template <class T>
struct AlocadorGrande {
    using value_type = T;
    AlocadorGrande() noexcept = default;
    template <class U>
    AlocadorGrande(const AlocadorGrande<U>&) noexcept
    {
    }
    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes >= kEmRegiao)
            return static_cast<T*>(MapeiaRegiao(bytes));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        if (n * sizeof(T) >= kEmRegiao)
            DesmapeiaRegiao(p, n * sizeof(T));
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const AlocadorGrande<U>&) const noexcept
    {
        return true;
    }
    static constexpr size_t kEmRegiao = size_t{2} << 20;
};

// Blocks of a few sizes (powers of two from 4 KB to 1 MB) carved from 2 MB regions, one
// after the other; a block given back is reused by the next block of its size, zero-filled
// again. Every region goes back to the system with DevolveTudo and with the arena.
class RegioesGrandes {
public:
    static constexpr size_t kMenorBloco = 4096;
    static constexpr size_t kMaiorBloco = size_t{1} << 20;

    RegioesGrandes() = default;
    RegioesGrandes(const RegioesGrandes&) = delete;
    RegioesGrandes& operator=(const RegioesGrandes&) = delete;
    ~RegioesGrandes() { DevolveTudo(); }

    // A zero-filled block of `bytes`, a power of two between kMenorBloco and kMaiorBloco.
    void* Bloco(size_t bytes);
    // A block handed out by Bloco, of the size it was asked with.
    void Devolve(void* bloco, size_t bytes);
    void DevolveTudo();
    // Bytes the regions hold (used or not).
    size_t Bytes() const { return regioes_.size() * kRegiao; }

private:
    static constexpr size_t kRegiao = size_t{2} << 20;
    static constexpr int kClasses = 9;   // 4 KB ... 1 MB
    static int classeDe(size_t bytes);

    std::vector<void*> regioes_;
    std::vector<void*> livres_[kClasses];
    char* proximo_ = nullptr;            // next free byte of the last region
    char* fim_ = nullptr;
};

} // namespace kt
