#pragma once
// Memory for the value arrays of one dataset's rows. Every row of a dataset holds as many
// values as it has fields, so the arrays are blocks of a few sizes: they are carved one
// after the other from chunks the dataset keeps, and a block given back is reused by the
// next row. Rows appended in turn lie side by side, so a pass over the rows reads memory
// in order instead of jumping between heap blocks, and a row costs no heap allocation of
// its own. Everything goes back to the heap when the last block is given back and when
// the dataset goes.
//
// Not thread-safe, as the dataset itself.

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace kt {

class ReservaLinhas final : public std::pmr::memory_resource {
public:
    ReservaLinhas() = default;
    ReservaLinhas(const ReservaLinhas&) = delete;
    ReservaLinhas& operator=(const ReservaLinhas&) = delete;
    ~ReservaLinhas() override;

    // Blocks handed out from the chunks and not given back.
    size_t EmUso() const { return emUso_; }
    // Bytes the chunks hold (used or not).
    size_t BytesReservados() const { return reservados_; }

private:
    void* do_allocate(size_t bytes, size_t alinhamento) override;
    void do_deallocate(void* p, size_t bytes, size_t alinhamento) override;
    bool do_is_equal(const std::pmr::memory_resource& outro) const noexcept override { return this == &outro; }

    struct Livre {
        Livre* proximo;
    };
    struct Classe {
        size_t bytes = 0;
        Livre* livres = nullptr;
    };
    struct Bloco {
        char* inicio;
        size_t bytes;
    };

    Classe* classeDe(size_t bytes);
    bool doBloco(const void* p) const;
    void devolveTudo();

    // A handful of sizes: the width of the rows, and of the rows after fields were added.
    static constexpr int kClasses = 4;
    Classe classes_[kClasses];
    std::vector<Bloco> blocos_;
    char* livre_ = nullptr;         // next free byte of the last chunk
    char* fim_ = nullptr;
    size_t proximoBloco_ = 0;
    size_t emUso_ = 0;
    size_t reservados_ = 0;
};

} // namespace kt
