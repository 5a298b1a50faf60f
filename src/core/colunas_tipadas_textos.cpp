// The texts of ColunasTipadas: up to three Latin-1 characters in the cell itself, longer
// ones as counted entries in blocks of 64 KB (Latin-1, UTF-16 or a key a TextoPorChave
// reads), the same text stored lately by a column shared.

#include "core/colunas_tipadas.h"

#include "core/colunas_tipadas_partes.h"

#include <algorithm>
#include <cstring>

namespace kt {

namespace {

// Rounds up to whole 4-byte words: 0 bytes take 0 words, 4 take 1 and 5 take 2.
size_t palavrasDe(size_t bytes) { return (bytes + 3) / 4; }

// The slot of a text among a column's recent ones: a few multiplications over its words
// (the table has 64 slots; a text that lands on another's slot is only stored again).
size_t hashDosRecentes(QByteArrayView bytes, quint32 semente)
{
    const char* p = bytes.data();
    size_t n = static_cast<size_t>(bytes.size());
    // The length goes into the seed because the tail below is padded with zeros; a text and the
    // same text followed by a zero byte would otherwise hash alike.
    quint64 h = (semente + n) * 0x9E3779B97F4A7C15ull;
    for (; n >= 8; p += 8, n -= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    if (n > 0) {
        quint64 w = 0;
        std::memcpy(&w, p, n);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    }
    // A multiplication carries upwards only, so the high half is folded down: the caller keeps
    // just the low bits.
    return static_cast<size_t>(h ^ (h >> 32));
}

} // namespace

// Gives back one reference. An entry that reaches zero is not reused by itself: its words are
// taken off the block's live count, and the room comes back when the whole block has none left.
void ColunasTipadas::solta(quint32 ref)
{
    // A null cell and a short text own no entry, so there is no count to lower.
    if (ref == 0 || (ref & kCurto))
        return;
    quint32* e = entrada(ref);
    if (--e[0] > 0)
        return;
    const quint32 info = e[1];
    // Must come to the same size guardaTexto added to vivas, or the block would never get to zero.
    // Five Latin-1 characters take 2 + 2 words, five of UTF-16 take 2 + 3, and a key has one more
    // word for its source.
    const size_t palavras = 2 + ((info & kCodificado) ? 1 : 0) +
                            palavrasDe((info & kComprimento) * ((info & kUtf16) ? 2u : 1u));
    const quint32 b = (ref - 1) >> kBitsPalavra;
    BlocoTexto& bloco = blocosTexto_[b];
    bloco.vivas -= static_cast<quint32>(palavras);
    if (bloco.vivas > 0)
        return;
    // Nothing of the block is referenced any more: its memory goes (the current block
    // starts over). The texts remembered as recent may have been there.
    esqueceRecentes();
    // The current block keeps its memory, since the next text is appended there; writing restarts
    // at word 0.
    if (b == blocoAtual_) {
        bloco.usadas = 0;
        return;
    }
    bloco.palavras.reset();
    bloco.capacidade = bloco.usadas = 0;
    // The emptied position stays in blocosTexto_ and is handed out again, so references into the
    // other blocks keep their numbers.
    blocosTextoLivres_.push_back(b);
}

// Remembered references are not counted, so they must be dropped before a block's memory goes or
// is written over. The blocks are shared by the columns, hence the walk over all of them; 0 marks
// an empty slot.
void ColunasTipadas::esqueceRecentes()
{
    for (auto& c : colunas_)
        if (c->especie == Especie::Texto)
            c->recentes.fill(0);
}

// The reference must not be 0: entrada subtracts 1 from it, so the caller tests for a null cell
// first.
QString ColunasTipadas::textoDe(quint32 ref) const
{
    if (ref & kCurto) {
        if (ref & kQStringNula)
            return QString();
        const int n = static_cast<int>((ref >> kDeslocaCurto) & 3u);
        char bytes[4];
        // The first character is in the lowest byte, so the reference copied to memory gives the
        // characters in order; the fourth byte holds flags and length and is left out by n.
        std::memcpy(bytes, &ref, 4);
        return QString::fromLatin1(bytes, n);
    }
    const quint32* e = entrada(ref);
    const quint32 info = e[1];
    const auto n = static_cast<qsizetype>(info & kComprimento);
    if (info & kCodificado) {
        // The entry holds a key and the source makes the text at each reading, so the source has
        // to outlive the texts stored through it.
        const TextoPorChave* fonte = fontes_[e[2]];
        return fonte->Texto(QByteArrayView(reinterpret_cast<const char*>(e + 3), n));
    }
    if (info & kUtf16)
        return QString(reinterpret_cast<const QChar*>(e + 2), n);
    return QString::fromLatin1(reinterpret_cast<const char*>(e + 2), n);
}

// Takes over a reference that is already counted. When a cell is given the text it already has and
// guardaTexto shares the entry, the count goes 1, 2, 1; releasing the old one first would have let
// the entry die.
void ColunasTipadas::poeRef(Coluna& col, Vaga vaga, quint32 ref)
{
    quint32& celula = refDe(col, vaga);
    const quint32 antes = celula;
    celula = ref;
    solta(antes);
}

// Returns a reference counted once for the caller, who must put it in a cell or release it. A text
// found among the column's recent ones is shared, any other is appended to a block.
quint32 ColunasTipadas::guardaTexto(Coluna& col, QByteArrayView bytes, bool utf16, const TextoPorChave* fonte)
{
    quint32 indiceFonte = 0;
    if (fonte) {
        const auto it = std::find(fontes_.begin(), fontes_.end(), fonte);
        // Taken before push_back, which may invalidate the iterator; for a new source it is the
        // position it is about to get.
        indiceFonte = static_cast<quint32>(it - fontes_.begin());
        if (it == fontes_.end())
            fontes_.push_back(fonte);
    }
    // The length counts characters, not bytes, for UTF-16. With the kind bits in the same word,
    // one comparison of e[1] settles both length and kind.
    const quint32 info = static_cast<quint32>(bytes.size() / (utf16 ? 2 : 1)) | (utf16 ? kUtf16 : 0u) | (fonte ? kCodificado : 0u);
    const size_t cabecalho = fonte ? 3 : 2;
    // The same text stored lately by the column: shared.
    const size_t h = hashDosRecentes(bytes, info ^ indiceFonte) & (col.recentes.size() - 1);
    if (const quint32 recente = col.recentes[h]) {
        quint32* e = entrada(recente);
        // An entry whose count fell to zero may still be remembered while its block lives. Its
        // words have already left vivas, so it must not be revived.
        if (e[0] > 0 && e[1] == info && (!fonte || e[2] == indiceFonte) &&
            std::memcmp(e + cabecalho, bytes.data(), static_cast<size_t>(bytes.size())) == 0) {
            ++e[0];
            return recente;
        }
    }
    const size_t palavras = cabecalho + palavrasDe(static_cast<size_t>(bytes.size()));
    // The length has 29 bits; the bits above it hold the kind.
    if (static_cast<size_t>(bytes.size() / (utf16 ? 2 : 1)) > kComprimento)
        throw std::length_error("ColunasTipadas: texto longo demais");
    const auto novoBloco = [&](size_t capacidade) -> quint32 {
        quint32 b;
        if (!blocosTextoLivres_.empty()) {
            b = blocosTextoLivres_.back();
            blocosTextoLivres_.pop_back();
        } else {
            // A reference has 31 bits below the short-text mark, 14 of them for the word, which
            // leaves 17 for the block. Stopping at 131071 blocks keeps the 1 added to the
            // reference from reaching that mark.
            if (blocosTexto_.size() >= (size_t{1} << (31 - kBitsPalavra)) - 1)
                throw std::length_error("ColunasTipadas: textos demais");
            b = static_cast<quint32>(blocosTexto_.size());
            blocosTexto_.emplace_back();
        }
        BlocoTexto& bloco = blocosTexto_[b];
        bloco.palavras = reservaBloco<quint32>(capacidade);
        bloco.capacidade = static_cast<quint32>(capacidade);
        bloco.usadas = bloco.vivas = 0;
        return b;
    };
    quint32 b;
    // Such a text starts at word 0 of its block, so its position still fits in 14 bits. The
    // current block goes on being filled by later texts.
    if (palavras > kPalavrasBloco) {
        // A text longer than a block has a block of its own.
        b = novoBloco(palavras);
    } else {
        // All ones means that no block was started yet. Words left over at the end of the old
        // block stay unused.
        if (blocoAtual_ == 0xFFFFFFFFu || blocosTexto_[blocoAtual_].capacidade - blocosTexto_[blocoAtual_].usadas < palavras) {
            const quint32 anterior = blocoAtual_;
            blocoAtual_ = novoBloco(kPalavrasBloco);
            // A block left behind with nothing referenced goes at once.
            if (anterior != 0xFFFFFFFFu && blocosTexto_[anterior].vivas == 0) {
                blocosTexto_[anterior].palavras.reset();
                blocosTexto_[anterior].capacidade = blocosTexto_[anterior].usadas = 0;
                blocosTextoLivres_.push_back(anterior);
                esqueceRecentes();
            }
        }
        b = blocoAtual_;
    }
    // Bound only now, because novoBloco may grow blocosTexto_ and move its elements.
    BlocoTexto& bloco = blocosTexto_[b];
    quint32* e = bloco.palavras.get() + bloco.usadas;
    // The 1 added keeps 0 free for null: word 100 of block 2 gives 2 * 16384 + 100 + 1 = 32869,
    // and entrada takes the 1 off again.
    const quint32 ref = ((b << kBitsPalavra) | bloco.usadas) + 1;
    bloco.usadas += static_cast<quint32>(palavras);
    bloco.vivas += static_cast<quint32>(palavras);
    e[0] = 1;
    e[1] = info;
    if (fonte)
        e[2] = indiceFonte;
    e[palavras - 1] = 0;   // the padding of the last word
    if (!bytes.isEmpty())
        std::memcpy(e + cabecalho, bytes.data(), static_cast<size_t>(bytes.size()));
    // The newest text takes the slot. The one it displaces stays stored and is merely no longer
    // found for sharing.
    col.recentes[h] = ref;
    return ref;
}

bool ColunasTipadas::PoeTexto(Vaga vaga, int c, QStringView texto)
{
    const qsizetype n = texto.size();
    const char16_t* p = texto.utf16();
    bool latin1 = true;
    for (qsizetype i = 0; i < n && latin1; ++i)
        latin1 = p[i] < 0x100;
    // A text of Latin-1 goes in a byte a character, as PoeLatin1 keeps it.
    if (latin1) {
        // A null text and an empty one are kept apart, as each reads back as what it was.
        if (texto.isNull())
            return PoeLatin1(vaga, c, QLatin1StringView());
        if (n == 0)
            return PoeLatin1(vaga, c, QLatin1StringView(""));
        // The scratch buffer is a member so that its room is reused from one text to the next;
        // PoeLatin1 copies the characters out before returning.
        rascunho_.resize(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            rascunho_[static_cast<size_t>(i)] = static_cast<char>(p[i]);
        return PoeLatin1(vaga, c, QLatin1StringView(rascunho_.data(), n));
    }
    Coluna& col = coluna(c);
    if (col.especie != Especie::Texto)
        return false;
    // The remembered reading and any exception value go before the new text: while the exception
    // bit is set, LeTexto and LeVista refuse the cell.
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    poeRef(col, vaga, guardaTexto(col, QByteArrayView(reinterpret_cast<const char*>(p), n * 2), true, nullptr));
    return true;
}

bool ColunasTipadas::PoeLatin1(Vaga vaga, int c, QLatin1StringView texto)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Texto)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (texto.isNull()) {
        // Not the same as a null cell, whose reference is 0: LeTexto succeeds here and gives a
        // null QString.
        poeRef(col, vaga, kCurto | kQStringNula);
        return true;
    }
    const qsizetype n = texto.size();
    if (n <= 3) {
        // "AB" becomes 0x80000000 | 2 << 29 | 0x4241 = 0xC0004241. Three characters end at bit 23,
        // below the null mark at bit 28.
        quint32 ref = kCurto | (static_cast<quint32>(n) << kDeslocaCurto);
        for (qsizetype i = 0; i < n; ++i)
            ref |= static_cast<quint32>(static_cast<unsigned char>(texto.data()[i])) << (8 * i);
        poeRef(col, vaga, ref);
        return true;
    }
    poeRef(col, vaga, guardaTexto(col, QByteArrayView(texto.data(), n), false, nullptr));
    return true;
}

// Keeps the key instead of the text. Even a short key gets an entry, as the cell itself has no
// room to name the source.
bool ColunasTipadas::PoePorChave(Vaga vaga, int c, const TextoPorChave& fonte, QByteArrayView chave)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Texto)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    poeRef(col, vaga, guardaTexto(col, chave, false, &fonte));
    return true;
}

// False means that the text is not here (another kind of column, an exception value or a null
// cell), and texto is left as it was.
bool ColunasTipadas::LeTexto(Vaga vaga, int c, QString& texto) const
{
    const Coluna& col = coluna(c);
    if (col.especie != Especie::Texto || excecao(col, vaga))
        return false;
    const quint32 ref = refDe(col, vaga);
    if (ref == 0)
        return false;
    texto = textoDe(ref);
    return true;
}

// Gives the characters in place, without a copy; ehLatin1 tells which of the two views was set. A
// key has no characters to point at and returns false, as does a null text, so the caller needs
// LeTexto for those.
bool ColunasTipadas::LeVista(Vaga vaga, int c, QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const
{
    const Coluna& col = coluna(c);
    if (col.especie != Especie::Texto || excecao(col, vaga))
        return false;
    // Has to be a reference to the cell: the view of a short text points into these bytes, and a
    // local copy would be gone on return.
    const quint32& ref = refDe(col, vaga);
    if (ref == 0)
        return false;
    if (ref & kCurto) {
        if (ref & kQStringNula)
            return false;
        ehLatin1 = true;
        latin1 = QLatin1StringView(reinterpret_cast<const char*>(&ref), static_cast<qsizetype>((ref >> kDeslocaCurto) & 3u));
        return true;
    }
    const quint32* e = entrada(ref);
    const quint32 info = e[1];
    if (info & kCodificado)
        return false;
    const auto n = static_cast<qsizetype>(info & kComprimento);
    ehLatin1 = !(info & kUtf16);
    if (ehLatin1)
        latin1 = QLatin1StringView(reinterpret_cast<const char*>(e + 2), n);
    else
        utf16 = QStringView(reinterpret_cast<const char16_t*>(e + 2), n);
    return true;
}

} // namespace kt
