#include "core/regioes_grandes.h"

#include <sys/mman.h>

#include <atomic>
#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KT_ENVENENA(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KT_DESENVENENA(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KT_ENVENENA(p, n) ((void)(p), (void)(n))
#define KT_DESENVENENA(p, n) ((void)(p), (void)(n))
#endif

namespace kt {

namespace {

constexpr size_t kDoisMb = size_t{2} << 20;
constexpr int kClasses = 9;   // 4 KB ... 1 MB
static_assert(kMenorBlocoDeRegiao << (kClasses - 1) == kMaiorBlocoDeRegiao);
// Empty regions kept for the next store: 32 MB, the rows of a return of some 100,000 lines.
constexpr size_t kEsperando = 16;
// Regions made ready ahead at most, asked and not yet taken: 512 MB.
constexpr size_t kProntasNoMaximo = 256;

std::atomic<size_t> blocosEmUso{0};   // bytes of the blocks handed out
std::atomic<size_t> proprias{0};      // bytes of the regions of their own in use
std::atomic<size_t> mapeados{0};      // every byte mapped

size_t arredonda(size_t n, size_t passo) { return (n + passo - 1) / passo * passo; }

// `tamanho` (a multiple of 2 MB) mapped on a 2 MB boundary: a huge page backs only an
// aligned stretch.
char* mapeia(size_t tamanho)
{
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
#ifdef MADV_HUGEPAGE
    // Only advice: where huge pages are off, the region is backed by ordinary pages.
    ::madvise(reinterpret_cast<void*>(alinhado), tamanho, MADV_HUGEPAGE);
#endif
    mapeados.fetch_add(tamanho, std::memory_order_relaxed);
    return reinterpret_cast<char*>(alinhado);
}

void desmapeia(void* p, size_t tamanho)
{
    KT_DESENVENENA(p, tamanho);
    ::munmap(p, tamanho);
    mapeados.fetch_sub(tamanho, std::memory_order_relaxed);
}

int classeDe(size_t bytes)
{
    if (bytes < kMenorBlocoDeRegiao || bytes > kMaiorBlocoDeRegiao || !std::has_single_bit(bytes))
        throw std::invalid_argument("BlocoDeRegiao: tamanho de bloco inválido");
    return std::countr_zero(bytes) - std::countr_zero(kMenorBlocoDeRegiao);
}

// A shared region: 2 MB carved into blocks of any of the sizes, one after the other.
struct Regiao {
    char* base = nullptr;
    unsigned vivos = 0;                  // blocks handed out
    void* livres[kClasses] = {};         // blocks given back, by size, each holding the next one's address
    bool naLista[kClasses] = {};         // in the list of regions with a free block of the size
    bool usada = false;                  // its bytes are not the system's zeros
};

struct Compartilhadas {
    std::unordered_map<std::uintptr_t, std::unique_ptr<Regiao>> porBase;
    std::vector<Regiao*> comVaga[kClasses];   // regions with a free block of each size
    Regiao* atual = nullptr;                  // the region new blocks are carved from
    char* proximo = nullptr;                  // its first byte never handed out
    std::vector<char*> esperando;             // empty regions, their bytes not zeros
    std::vector<char*> prontas;               // regions faulted in ahead, zeros (AntecipaRegioes)

    // An empty region: one made ready ahead, one that waits, or a new one (zeros). Under
    // the lock.
    char* regiaoVazia(bool& usada)
    {
        if (!prontas.empty()) {
            char* r = prontas.back();
            prontas.pop_back();
            usada = false;
            return r;
        }
        if (!esperando.empty()) {
            char* r = esperando.back();
            esperando.pop_back();
            KT_DESENVENENA(r, kDoisMb);
            usada = true;
            return r;
        }
        usada = false;
        return mapeia(kDoisMb);
    }
    // An empty region kept for the next store, or given back. Under the lock.
    void esvaziada(char* r, bool encerrado)
    {
        if (!encerrado && esperando.size() < kEsperando) {
            KT_ENVENENA(r, kDoisMb);
            esperando.push_back(r);
        } else {
            desmapeia(r, kDoisMb);
        }
    }
    // A block given back to its region's list of its size. Under the lock; the lists have
    // room for every region (reserved when each region came).
    void guardaLivre(Regiao& r, void* bloco, int classe, size_t bytes)
    {
        std::memcpy(bloco, &r.livres[classe], sizeof(void*));
        r.livres[classe] = bloco;
        KT_ENVENENA(bloco, bytes);
        if (!r.naLista[classe]) {
            comVaga[classe].push_back(&r);
            r.naLista[classe] = true;
        }
    }
    // The rest of the region blocks are carved from, too small for the block asked, as free
    // blocks of the sizes it holds, and a new region to carve from. Under the lock.
    void novaAtual()
    {
        if (atual) {
            char* fim = atual->base + kDoisMb;
            for (int c = kClasses - 1; c >= 0; --c) {
                const size_t bytes = kMenorBlocoDeRegiao << c;
                while (static_cast<size_t>(fim - proximo) >= bytes) {
                    guardaLivre(*atual, proximo, c, bytes);
                    proximo += bytes;
                }
            }
        }
        auto nova = std::make_unique<Regiao>();
        nova->base = regiaoVazia(nova->usada);
        Regiao* r = nova.get();
        try {
            for (auto& lista : comVaga)
                lista.reserve(porBase.size() + 1);
            porBase.emplace(reinterpret_cast<std::uintptr_t>(r->base), std::move(nova));
        } catch (...) {
            esvaziada(r->base, false);
            throw;
        }
        atual = r;
        proximo = r->base;
    }
};

// The lock of everything below; trivially destroyed, so that it still works for stores
// given back while the statics are destroyed.
std::mutex trava;
Compartilhadas* estado = nullptr;   // made at the first block, under the lock
bool encerrado = false;             // the program (or the module) is ending

// The thread that makes regions ready ahead (AntecipaRegioes): it maps them and faults
// their pages in, then hands them to the shared ones under the lock. Made at the first ask.
// Its own lock is taken after the shared one, never around it.
struct Antecipacao {
    std::mutex m;
    std::condition_variable cv;
    size_t pedidas = 0;   // regions still to make ready
    unsigned rodada = 0;  // counts the DevolveRegioesLivres: a region asked before one is not kept
    bool fim = false;
    std::thread t;

    void laco();
};
Antecipacao* antecipacao = nullptr;   // under the lock

Compartilhadas& compartilhadas()
{
    if (!estado)
        estado = new Compartilhadas;
    return *estado;
}

// Once the program or the module ends and every block is back, the regions and the
// bookkeeping go: a module unloaded leaves nothing of them behind. A store that lives until
// after the end (a static destroyed later) gives its blocks back as before, and the last one
// does it. Under the lock.
void liberaSeEncerrado()
{
    if (!encerrado || !estado || !estado->porBase.empty())
        return;
    for (char* r : estado->esperando)
        desmapeia(r, kDoisMb);
    for (char* r : estado->prontas)
        desmapeia(r, kDoisMb);
    delete estado;
    estado = nullptr;
}

void Antecipacao::laco()
{
    unsigned pedidaNaRodada = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return fim || pedidas > 0; });
            if (fim)
                return;
            --pedidas;
            pedidaNaRodada = rodada;
        }
        char* r = nullptr;
        try {
            r = mapeia(kDoisMb);
        } catch (const std::bad_alloc&) {
            const std::lock_guard<std::mutex> l(m);
            pedidas = 0;   // the system has no more: the stores map what they need as before
            continue;
        }
        // A write a page faults it in (a huge page at the first one, where the system gives
        // it); the bytes stay zeros.
        for (size_t i = 0; i < kDoisMb; i += 4096)
            reinterpret_cast<volatile char*>(r)[i] = 0;
        // Free regions given back while this one was being made ready (DevolveRegioesLivres)
        // take it with them: nothing asked before stays mapped after.
        const std::lock_guard<std::mutex> t(trava);
        bool devolvida = encerrado;
        if (!devolvida) {
            const std::lock_guard<std::mutex> l(m);
            devolvida = pedidaNaRodada != rodada;
        }
        if (devolvida)
            desmapeia(r, kDoisMb);
        else
            compartilhadas().prontas.push_back(r);
    }
}

struct Encerramento {
    ~Encerramento()
    {
        Antecipacao* a = nullptr;
        {
            const std::lock_guard<std::mutex> t(trava);
            encerrado = true;
            a = antecipacao;
            antecipacao = nullptr;
        }
        if (a) {
            {
                const std::lock_guard<std::mutex> l(a->m);
                a->fim = true;
            }
            a->cv.notify_one();
            a->t.join();
            delete a;
        }
        const std::lock_guard<std::mutex> t(trava);
        liberaSeEncerrado();
    }
} encerramento;

} // namespace

size_t TamanhoDaRegiao(size_t bytes) { return arredonda(bytes == 0 ? 1 : bytes, kDoisMb); }

size_t TamanhoDoBlocoDeRegiao(size_t bytes)
{
    if (bytes > kMaiorBlocoDeRegiao)
        return 0;
    return std::bit_ceil(std::max(bytes, kMenorBlocoDeRegiao));
}

size_t BytesEmRegioes()
{
    return blocosEmUso.load(std::memory_order_relaxed) + proprias.load(std::memory_order_relaxed);
}

size_t BytesMapeadosEmRegioes() { return mapeados.load(std::memory_order_relaxed); }

void* MapeiaRegiao(size_t bytes)
{
    const size_t tamanho = TamanhoDaRegiao(bytes);
    char* r = nullptr;
    bool usada = false;
    if (tamanho == kDoisMb) {
        const std::lock_guard<std::mutex> t(trava);
        r = compartilhadas().regiaoVazia(usada);
    } else {
        r = mapeia(tamanho);
    }
    if (usada)
        std::memset(r, 0, tamanho);
    proprias.fetch_add(tamanho, std::memory_order_relaxed);
    return r;
}

void DesmapeiaRegiao(void* regiao, size_t bytes)
{
    if (!regiao)
        return;
    const size_t tamanho = TamanhoDaRegiao(bytes);
    proprias.fetch_sub(tamanho, std::memory_order_relaxed);
    if (tamanho == kDoisMb) {
        const std::lock_guard<std::mutex> t(trava);
        compartilhadas().esvaziada(static_cast<char*>(regiao), encerrado);
        liberaSeEncerrado();
        return;
    }
    desmapeia(regiao, tamanho);
}

void* BlocoDeRegiao(size_t bytes)
{
    const int classe = classeDe(bytes);
    void* b = nullptr;
    bool zerar = false;
    {
        const std::lock_guard<std::mutex> t(trava);
        Compartilhadas& c = compartilhadas();
        std::vector<Regiao*>& comVaga = c.comVaga[classe];
        if (!comVaga.empty()) {
            Regiao& r = *comVaga.back();
            b = r.livres[classe];
            KT_DESENVENENA(b, bytes);
            std::memcpy(&r.livres[classe], b, sizeof(void*));
            if (!r.livres[classe]) {
                r.naLista[classe] = false;
                comVaga.pop_back();
            }
            ++r.vivos;
            zerar = true;
        } else {
            if (!c.atual || static_cast<size_t>(c.atual->base + kDoisMb - c.proximo) < bytes)
                c.novaAtual();
            b = c.proximo;
            c.proximo += bytes;
            ++c.atual->vivos;
            zerar = c.atual->usada;
        }
    }
    if (zerar)
        std::memset(b, 0, bytes);
    blocosEmUso.fetch_add(bytes, std::memory_order_relaxed);
    return b;
}

void DevolveBlocoDeRegiao(void* bloco, size_t bytes)
{
    if (!bloco)
        return;
    const int classe = classeDe(bytes);
    const auto base = reinterpret_cast<std::uintptr_t>(bloco) & ~(std::uintptr_t{kDoisMb} - 1);
    blocosEmUso.fetch_sub(bytes, std::memory_order_relaxed);
    const std::lock_guard<std::mutex> t(trava);
    if (!estado)
        std::abort();   // no block was ever handed out: the heap is corrupt
    Compartilhadas& c = *estado;
    const auto achada = c.porBase.find(base);
    if (achada == c.porBase.end() || achada->second->vivos == 0)
        std::abort();   // not a block of these regions: the heap is corrupt
    Regiao& r = *achada->second;
    if (--r.vivos > 0) {
        c.guardaLivre(r, bloco, classe, bytes);
        return;
    }
    // Nothing of the region is handed out: it goes whole, its free blocks with it.
    for (int k = 0; k < kClasses; ++k)
        if (r.naLista[k])
            std::erase(c.comVaga[k], &r);
    if (c.atual == &r)
        c.atual = nullptr;
    char* livre = r.base;
    c.porBase.erase(achada);
    c.esvaziada(livre, encerrado);
    liberaSeEncerrado();
}

void DevolveRegioesLivres()
{
    const std::lock_guard<std::mutex> t(trava);
    if (antecipacao) {
        const std::lock_guard<std::mutex> l(antecipacao->m);
        antecipacao->pedidas = 0;
        ++antecipacao->rodada;
    }
    if (!estado)
        return;
    Compartilhadas& c = *estado;
    for (char* r : c.esperando)
        desmapeia(r, kDoisMb);
    c.esperando.clear();
    c.esperando.shrink_to_fit();
    for (char* r : c.prontas)
        desmapeia(r, kDoisMb);
    c.prontas.clear();
    c.prontas.shrink_to_fit();
}

void AntecipaRegioes(size_t bytes)
{
    size_t regioes = bytes / kDoisMb;
    if (regioes == 0)
        return;
    const std::lock_guard<std::mutex> t(trava);
    if (encerrado)
        return;
    const size_t prontas = estado ? estado->prontas.size() : 0;
    // The regions waiting for the next store are ready too (a store takes them without a
    // page fault), as are those made ready and not yet taken: only what they lack is made
    // ready. Else the thread would fault fresh regions in while the waiting ones stayed
    // unused, and the next import of the session would pay for its rows' memory as the
    // first did.
    const size_t esperando = estado ? estado->esperando.size() : 0;
    if (!antecipacao) {
        auto a = std::make_unique<Antecipacao>();
        try {
            a->t = std::thread([p = a.get()] { p->laco(); });
        } catch (const std::system_error&) {
            return;   // no thread to spare: the stores fault their memory in as before
        }
        antecipacao = a.release();
    }
    const std::lock_guard<std::mutex> l(antecipacao->m);
    const size_t jaPedidas = prontas + antecipacao->pedidas;
    regioes -= std::min(regioes, jaPedidas + esperando);
    regioes = std::min(regioes, kProntasNoMaximo - std::min(kProntasNoMaximo, jaPedidas));
    if (regioes == 0)
        return;
    antecipacao->pedidas += regioes;
    antecipacao->cv.notify_one();
}

} // namespace kt
