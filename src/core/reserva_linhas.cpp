#include "core/reserva_linhas.h"

#include "core/regioes_grandes.h"

#include <algorithm>
#include <bit>
#include <new>

namespace kt {

namespace {

constexpr size_t kAlinhamento = alignof(std::max_align_t);
// Blocks above this size go to the heap as they are: rows this wide are rare and a chunk
// of them would be mostly waste.
constexpr size_t kMaiorBloco = 64 * 1024;
constexpr size_t kPrimeiroChunk = 16 * 1024;
constexpr size_t kMaiorChunk = 32u << 20;
// Chunks come from the regions the row stores share, backed by huge pages where the system
// offers them (regioes_grandes.h): a block up to 1 MB, a region of its own past it.

size_t arredonda(size_t n, size_t passo) { return (n + passo - 1) / passo * passo; }

size_t tamanhoDoBloco(size_t bytes) { return arredonda(std::max<size_t>(bytes, 16), kAlinhamento); }

} // namespace

ReservaLinhas::~ReservaLinhas() { devolveTudo(); }

ReservaLinhas::Classe* ReservaLinhas::classeDe(size_t bytes)
{
    for (Classe& c : classes_) {
        if (c.bytes == bytes)
            return &c;
        if (c.bytes == 0) {
            c.bytes = bytes;
            return &c;
        }
    }
    return nullptr;
}

bool ReservaLinhas::doBloco(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    // The newest chunk first: it holds the rows appended last.
    for (auto b = blocos_.rbegin(); b != blocos_.rend(); ++b)
        if (c >= b->inicio && c < b->inicio + b->bytes)
            return true;
    return false;
}

void* ReservaLinhas::do_allocate(size_t bytes, size_t alinhamento)
{
    const size_t tamanho = tamanhoDoBloco(bytes);
    Classe* c = alinhamento <= kAlinhamento && tamanho <= kMaiorBloco ? classeDe(tamanho) : nullptr;
    if (!c)
        return ::operator new(bytes, std::align_val_t(std::max(alinhamento, kAlinhamento)));
    if (c->livres) {
        Livre* l = c->livres;
        c->livres = l->proximo;
        ++emUso_;
        return l;
    }
    if (static_cast<size_t>(fim_ - livre_) < tamanho) {
        // What is left of the last chunk stays unused: it is smaller than the block.
        proximoBloco_ = proximoBloco_ == 0 ? kPrimeiroChunk : std::min(proximoBloco_ * 2, kMaiorChunk);
        const size_t n = std::bit_ceil(std::max(proximoBloco_, tamanho));
        blocos_.reserve(blocos_.size() + 1);
        char* novo = static_cast<char*>(n > kMaiorBlocoDeRegiao ? MapeiaRegiao(n) : BlocoDeRegiao(n));
        blocos_.push_back({novo, n});
        reservados_ += n;
        livre_ = novo;
        fim_ = novo + n;
    }
    void* p = livre_;
    livre_ += tamanho;
    ++emUso_;
    return p;
}

void ReservaLinhas::do_deallocate(void* p, size_t bytes, size_t alinhamento)
{
    // A block is told by its address, not by its size: the sizes kept may have changed
    // since a block that went to the heap on its own was handed out.
    if (!doBloco(p)) {
        ::operator delete(p, std::align_val_t(std::max(alinhamento, kAlinhamento)));
        return;
    }
    Classe* c = classeDe(tamanhoDoBloco(bytes));
    auto* l = static_cast<Livre*>(p);
    l->proximo = c->livres;
    c->livres = l;
    if (--emUso_ == 0)
        devolveTudo();
}

void ReservaLinhas::devolveTudo()
{
    for (const Bloco& b : blocos_) {
        if (b.bytes > kMaiorBlocoDeRegiao)
            DesmapeiaRegiao(b.inicio, b.bytes);
        else
            DevolveBlocoDeRegiao(b.inicio, b.bytes);
    }
    blocos_.clear();
    for (Classe& c : classes_)
        c = Classe{};
    livre_ = fim_ = nullptr;
    proximoBloco_ = 0;
    reservados_ = 0;
}

} // namespace kt
