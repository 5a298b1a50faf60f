#pragma once
// Memory for the row stores (the columns of a return of a million lines, the rows of a
// large remittance), apart from the heap: regions of 2 MB mapped on their own and asked to
// be backed by huge pages where the system offers them to a region that asks (transparent
// huge pages in "madvise" mode, as most distributions ship them). A store that fills
// 200 MB then takes one page fault every 2 MB instead of one every 4 KB, which on a virtual
// machine is most of what writing fresh memory costs.
//
// The blocks of a few sizes (powers of two from 4 KB to 1 MB) are carved one after the
// other from regions the whole process shares, so that a small store takes a few blocks of
// one or two regions and not a region of its own; a block given back is reused by the next
// block of its size. A region whose blocks have all come back waits, up to a few of them,
// for the next store (the next import of the session finds its memory ready instead of
// faulting it in again); past those it goes back to the system. The heap would give most of
// that memory back at every import and fault it in again at the next.
//
// Thread-safe.

#include <cstddef>
#include <new>

namespace kt {

// A region of its own of `bytes` (rounded up to 2 MB), zero-filled, aligned to 2 MB;
// raises std::bad_alloc when the system has no memory to map.
void* MapeiaRegiao(size_t bytes);
void DesmapeiaRegiao(void* regiao, size_t bytes);
// The size MapeiaRegiao maps for `bytes`.
size_t TamanhoDaRegiao(size_t bytes);

// The block sizes the shared regions carve.
inline constexpr size_t kMenorBlocoDeRegiao = 4096;
inline constexpr size_t kMaiorBlocoDeRegiao = size_t{1} << 20;
// The size of the block BlocoDeRegiao hands out for `bytes` (the power of two at or above
// it), or 0 when `bytes` is outside the sizes the regions carve.
size_t TamanhoDoBlocoDeRegiao(size_t bytes);
// A zero-filled block of `bytes`, a power of two between kMenorBlocoDeRegiao and
// kMaiorBlocoDeRegiao (std::invalid_argument otherwise), aligned to 4 KB, within one region.
void* BlocoDeRegiao(size_t bytes);
// A block handed out by BlocoDeRegiao, with the size it was asked with.
void DevolveBlocoDeRegiao(void* bloco, size_t bytes);

// Bytes the stores hold in regions, in the whole process: the blocks handed out and not
// given back, and the regions of their own (memory the heap's figures do not see).
size_t BytesEmRegioes();
// Bytes mapped for the regions, used or not (the shared regions' free blocks, the regions
// waiting for the next store).
size_t BytesMapeadosEmRegioes();
// Gives the waiting regions back to the system at once (the next store faults its memory
// in as a new process would).
void DevolveRegioesLivres();
// Asks for `bytes` (in whole regions, the rest left out) of shared regions to be ready,
// those that wait for the next store or were made ready before counted, the rest made ready
// by a thread of their own while the caller goes on: mapped and their pages faulted in, so
// that the blocks a store asks next come without the page faults of fresh memory (most of
// what filling a large store costs on a virtual machine). Only advice: a block asked before
// its region is ready comes from a region mapped at once, as without it. Regions made
// ready and never used wait for the next store (DevolveRegioesLivres gives them back); at
// most 512 MB are asked and not yet used at a time.
void AntecipaRegioes(size_t bytes);

// An allocator for the arrays of a store of many rows (one pointer a row): an array of
// 4 KB or more comes from the regions (a block, or a region of its own past 1 MB), a
// smaller one from the heap.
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
        if (bytes > kMaiorBlocoDeRegiao)
            return static_cast<T*>(MapeiaRegiao(bytes));
        if (bytes >= kMenorBlocoDeRegiao)
            return static_cast<T*>(BlocoDeRegiao(TamanhoDoBlocoDeRegiao(bytes)));
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes > kMaiorBlocoDeRegiao)
            DesmapeiaRegiao(p, bytes);
        else if (bytes >= kMenorBlocoDeRegiao)
            DevolveBlocoDeRegiao(p, TamanhoDoBlocoDeRegiao(bytes));
        else
            ::operator delete(p);
    }
    template <class U>
    bool operator==(const AlocadorGrande<U>&) const noexcept
    {
        return true;
    }
};

} // namespace kt
