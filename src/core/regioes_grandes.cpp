#include "core/regioes_grandes.h"

#include <sys/mman.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

namespace kt {

namespace {

constexpr size_t kDoisMb = size_t{2} << 20;

std::atomic<size_t> mapeados{0};

size_t arredonda(size_t n, size_t passo) { return (n + passo - 1) / passo * passo; }

} // namespace

size_t TamanhoDaRegiao(size_t bytes) { return arredonda(bytes == 0 ? 1 : bytes, kDoisMb); }

size_t BytesEmRegioes() { return mapeados.load(std::memory_order_relaxed); }

void* MapeiaRegiao(size_t bytes)
{
    const size_t tamanho = TamanhoDaRegiao(bytes);
    // Mapped with 2 MB to spare, then trimmed to a 2 MB boundary: a huge page backs only
    // an aligned stretch.
    const size_t mapeado = tamanho + kDoisMb;
    void* p = ::mmap(nullptr, mapeado, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    const auto inicio = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t alinhado = arredonda(inicio, kDoisMb);
    if (alinhado > inicio)
        ::munmap(p, alinhado - inicio);
    const std::uintptr_t fim = alinhado + tamanho;
    const std::uintptr_t fimMapeado = inicio + mapeado;
    if (fimMapeado > fim)
        ::munmap(reinterpret_cast<void*>(fim), fimMapeado - fim);
    mapeados.fetch_add(tamanho, std::memory_order_relaxed);
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, the region is backed by ordinary pages.
    ::madvise(reinterpret_cast<void*>(alinhado), tamanho, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(alinhado);
}

void DesmapeiaRegiao(void* regiao, size_t bytes)
{
    if (!regiao)
        return;
    ::munmap(regiao, TamanhoDaRegiao(bytes));
    mapeados.fetch_sub(TamanhoDaRegiao(bytes), std::memory_order_relaxed);
}

int RegioesGrandes::classeDe(size_t bytes)
{
    if (bytes < kMenorBloco || bytes > kMaiorBloco || !std::has_single_bit(bytes))
        throw std::invalid_argument("RegioesGrandes: tamanho de bloco inválido");
    return std::countr_zero(bytes) - std::countr_zero(kMenorBloco);
}

void* RegioesGrandes::Bloco(size_t bytes)
{
    std::vector<void*>& livres = livres_[classeDe(bytes)];
    if (!livres.empty()) {
        void* b = livres.back();
        livres.pop_back();
        std::memset(b, 0, bytes);
        return b;
    }
    if (static_cast<size_t>(fim_ - proximo_) < bytes) {
        // What is left of the last region stays unused: it is smaller than the block (the
        // blocks are powers of two from a boundary of 2 MB, so a block never straddles).
        regioes_.reserve(regioes_.size() + 1);
        auto* regiao = static_cast<char*>(MapeiaRegiao(kRegiao));
        regioes_.push_back(regiao);
        proximo_ = regiao;
        fim_ = regiao + kRegiao;
    }
    void* b = proximo_;
    proximo_ += bytes;
    return b;
}

void RegioesGrandes::Devolve(void* bloco, size_t bytes)
{
    if (bloco)
        livres_[classeDe(bytes)].push_back(bloco);
}

void RegioesGrandes::DevolveTudo()
{
    for (void* r : regioes_)
        DesmapeiaRegiao(r, kRegiao);
    regioes_.clear();
    regioes_.shrink_to_fit();
    for (auto& l : livres_) {
        l.clear();
        l.shrink_to_fit();
    }
    proximo_ = fim_ = nullptr;
}

} // namespace kt
