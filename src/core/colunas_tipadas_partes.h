#pragma once
// What the parts of ColunasTipadas share: the form of its cells and text references, and
// the small steps every part takes on a cell, inline: the store's reads and writes go
// through them on every row.

#include "core/colunas_tipadas.h"

#include <bit>
#include <cstring>
#include <new>
#include <type_traits>

namespace kt {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "a short text is kept in the bytes of its cell, in memory order");

namespace {

constexpr int kBitsBloco = ColunasTipadas::kBitsBloco;
constexpr size_t kPorBloco = ColunasTipadas::kPorBloco;

// Texts: blocks of 64 KB, an entry is [references][length and kind][characters...].
constexpr quint32 kPalavrasBloco = 16384;
constexpr int kBitsPalavra = 14;
constexpr quint32 kCodificado = 1u << 29;
constexpr quint32 kUtf16 = 1u << 30;
constexpr quint32 kComprimento = (1u << 29) - 1;
// A reference: 0 null; the high bit marks up to three Latin-1 characters in the cell.
constexpr quint32 kCurto = 0x80000000u;
constexpr quint32 kQStringNula = 0x10000000u;
constexpr int kDeslocaCurto = 29;

inline qint64 leCelula(const unsigned char* p, quint8 largura)
{
    switch (largura) {
    case 1: return static_cast<qint8>(*p);
    case 2: { qint16 v; std::memcpy(&v, p, 2); return v; }
    case 4: { qint32 v; std::memcpy(&v, p, 4); return v; }
    default: { qint64 v; std::memcpy(&v, p, 8); return v; }
    }
}

template <class Bits>
bool bit(const Bits& bits, quint32 v) { return (bits[v >> 6] >> (v & 63)) & 1u; }
template <class Bits>
void desliga(Bits& bits, quint32 v) { bits[v >> 6] &= ~(quint64{1} << (v & 63)); }

} // namespace

template <class T>
ColunasTipadas::Bloco<T> ColunasTipadas::reservaBloco(size_t n)
{
    static_assert(std::is_trivial_v<T>, "a block holds the bytes of its values, nothing to construct");
    const size_t bytes = n * sizeof(T);
    if (bytes >= kMenorBlocoDeRegiao && bytes <= kMaiorBlocoDeRegiao && std::has_single_bit(bytes))
        return Bloco<T>(static_cast<T*>(BlocoDeRegiao(bytes)), Devolucao{bytes, true});
    void* p = ::operator new(bytes);
    std::memset(p, 0, bytes);
    return Bloco<T>(static_cast<T*>(p), Devolucao{bytes, false});
}

inline void ColunasTipadas::esquece(Coluna& col, Vaga vaga) const
{
    if (col.vagaLida == vaga) {
        col.vagaLida = kNenhuma;
        col.lido = QVariant();
    }
}

inline bool ColunasTipadas::excecao(const Coluna& col, Vaga vaga) const
{
    return col.comExcecao > 0 && bit(col.excecoes, vaga);
}

inline void ColunasTipadas::tiraExcecao(Coluna& col, Vaga vaga, int c)
{
    if (!excecao(col, vaga))
        return;
    desliga(col.excecoes, vaga);
    --col.comExcecao;
    excecoes_.erase(chaveExcecao(vaga, c));
}

inline qint64 ColunasTipadas::leNumero(const Coluna& col, Vaga vaga) const { return leCelula(col.celula(vaga), col.largura); }

inline void ColunasTipadas::poeNumero(Coluna& col, Vaga vaga, qint64 n)
{
    const quint8 largura = LarguraDe(n);
    if (largura > col.largura)
        alarga(col, largura);
    EscreveCelula(col.celula(vaga), col.largura, n);
    Liga(col.presentes, vaga);
}

inline quint32& ColunasTipadas::refDe(const Coluna& col, Vaga vaga) const
{
    return *reinterpret_cast<quint32*>(col.celula(vaga));
}

inline quint32* ColunasTipadas::entrada(quint32 ref) const
{
    const quint32 r = ref - 1;
    return blocosTexto_[r >> kBitsPalavra].palavras.get() + (r & (kPalavrasBloco - 1));
}

inline void ColunasTipadas::retem(quint32 ref)
{
    if (ref != 0 && !(ref & kCurto))
        ++entrada(ref)[0];
}

} // namespace kt
