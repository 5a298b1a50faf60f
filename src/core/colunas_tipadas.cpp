// ColunasTipadas: its slots and columns, and the cells of any kind (the numbers' own
// forms are in colunas_tipadas_numeros.cpp, the texts' store in colunas_tipadas_textos.cpp,
// what they share in colunas_tipadas_partes.h).

#include "core/colunas_tipadas.h"

#include "core/colunas_tipadas_partes.h"

#include <QDateTime>

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace kt {

namespace {

// Slots a column's first block starts with, so that a small dataset does not grow at each row:
// cresce(1) gives 16 slots and cresce(17) gives 32, unless kPorBloco caps them lower.
constexpr size_t kPrimeiraCapacidade = 16;

} // namespace

// Deleter of the column blocks. A block goes back to where it came from, so daRegiao and bytes
// must still describe its allocation when the pointer lets it go.
void ColunasTipadas::Devolucao::operator()(void* p) const
{
    if (!p)
        return;
    if (daRegiao)
        DevolveBlocoDeRegiao(p, bytes);
    else
        ::operator delete(p);
}

// Works on a const column because Ref, a const method, fills these two fields. Emptying lido as
// well lets go of whatever the kept value holds.
void ColunasTipadas::esqueceLido(const Coluna& col)
{
    col.vagaLida = kNenhuma;
    col.lido = QVariant();
}

ColunasTipadas::ColunasTipadas() = default;

ColunasTipadas::~ColunasTipadas() = default;

// Can be called when there are rows already: the new column gets blocks for the present capacity,
// laid out as cresce would have left them, and the existing slots read as null in it.
void ColunasTipadas::AcrescentaColuna(FieldType tipo)
{
    auto col = std::make_unique<Coluna>();
    switch (tipo) {
    case FieldType::Boolean: col->especie = Especie::Inteiro; col->tipo = QMetaType::Bool; break;
    case FieldType::Int8: col->especie = Especie::Inteiro; col->tipo = QMetaType::SChar; break;
    case FieldType::Int16: col->especie = Especie::Inteiro; col->tipo = QMetaType::Short; break;
    case FieldType::Int32: col->especie = Especie::Inteiro; col->tipo = QMetaType::Int; break;
    // Bcd shares the 64-bit integer form, so only a qint64 variant fits its cells; Poe keeps a
    // value of another type apart, as an exception.
    case FieldType::Int64:
    case FieldType::Bcd: col->especie = Especie::Inteiro; col->tipo = QMetaType::LongLong; break;
    case FieldType::Float: col->especie = Especie::Real; col->tipo = QMetaType::Double; break;
    case FieldType::DateTime: col->especie = Especie::Data; col->tipo = QMetaType::QDateTime; break;
    case FieldType::String:
    case FieldType::Memo: col->especie = Especie::Texto; col->tipo = QMetaType::QString; col->largura = 4; break;
    // No single type to expect, so the cells are whole QVariants and Poe stores in them whatever
    // it is given.
    case FieldType::Unknown:
    case FieldType::Blob: col->especie = Especie::Variante; break;
    }
    // Room for the slots there are, every cell null.
    const size_t blocos = (capacidade_ + kPorBloco - 1) / kPorBloco;
    for (size_t b = 0; b < blocos; ++b) {
        // Only block 0 may be shorter than kPorBloco: with a capacity of 32 below kPorBloco it has
        // 32 cells. cresce counts on this size when it copies the block.
        const size_t n = b == 0 ? std::min(capacidade_, kPorBloco) : kPorBloco;
        if (col->especie == Especie::Variante)
            col->variantes.push_back(std::make_unique<QVariant[]>(n));
        else
            col->blocos.push_back(reservaBloco<unsigned char>(n * col->largura));
    }
    // One presence bit per slot in 64-bit words, rounded up: 16 slots take 1 word, 65 take 2. The
    // bit is what tells a stored zero from a null.
    if (col->numerica())
        col->presentes.assign((capacidade_ + 63) / 64, 0);
    colunas_.push_back(std::move(col));
}

// Drops the columns along with the rows, whereas LiberaTodas alone keeps them with their kind and
// type, ready for new rows.
void ColunasTipadas::Limpa()
{
    LiberaTodas();
    colunas_.clear();
}

// Ends the life of all slots at once: numbers handed out before must not be used again, as Nova
// starts over from 0. Swapping with empty containers gives their memory back, which clear alone
// would not do.
void ColunasTipadas::LiberaTodas()
{
    for (auto& c : colunas_) {
        Coluna& col = *c;
        col.blocos.clear();
        col.blocos.shrink_to_fit();
        col.variantes.clear();
        col.variantes.shrink_to_fit();
        Bits().swap(col.presentes);
        Bits().swap(col.excecoes);
        col.comExcecao = 0;
        col.recentes.fill(0);
        col.lido = QVariant();
        col.vagaLida = kNenhuma;
        // The next rows choose the column's form again.
        col.modo = 0;
        col.largura = col.especie == Especie::Texto ? 4 : 1;
    }
    total_ = 0;
    capacidade_ = 0;
    std::vector<Vaga>().swap(livres_);
    // The text blocks go whole, with no solta for each cell; this holds because the references to
    // them were dropped with the columns' blocks above.
    std::vector<BlocoTexto>().swap(blocosTexto_);
    std::vector<quint32>().swap(blocosTextoLivres_);
    blocoAtual_ = 0xFFFFFFFFu;
    fontes_.clear();
    std::unordered_map<quint64, QVariant>().swap(excecoes_);
}

// Makes room only: no slot is handed out, and a number at or below the present capacity changes
// nothing.
void ColunasTipadas::Reserva(size_t vagas) { cresce(vagas); }

// Grows all columns together to hold at least this many slots. Only the first block is ever
// replaced, by a larger one, until it reaches kPorBloco; after that whole blocks are added and the
// cells already there stay where they are. Pointers and references into the first block do not
// survive a growth.
void ColunasTipadas::cresce(size_t vagas)
{
    if (vagas <= capacidade_)
        return;
    size_t nova;
    // Within the first block the size goes up by powers of two (20 slots ask for 32); past it, it
    // is rounded up to whole blocks, so kPorBloco + 1 slots give two.
    if (vagas <= kPorBloco)
        nova = std::min(kPorBloco, std::max(kPrimeiraCapacidade, std::bit_ceil(vagas)));
    else
        nova = (vagas + kPorBloco - 1) / kPorBloco * kPorBloco;
    // Zero while nothing is allocated; the copies below then touch no cell of a first block that
    // does not exist yet.
    const size_t primeiraAntes = std::min(capacidade_, kPorBloco);
    const size_t primeira = std::min(nova, kPorBloco);
    const size_t blocos = (nova + kPorBloco - 1) / kPorBloco;
    for (auto& c : colunas_) {
        Coluna& col = *c;
        if (col.especie == Especie::Variante) {
            if (primeira > primeiraAntes) {
                // Variants are objects and are swapped one by one into the new array, unlike the
                // plain cells below, which can be copied as bytes.
                auto bloco = std::make_unique<QVariant[]>(primeira);
                for (size_t i = 0; i < primeiraAntes; ++i)
                    bloco[i].swap(col.variantes[0][i]);
                if (col.variantes.empty())
                    col.variantes.push_back(std::move(bloco));
                else
                    col.variantes[0] = std::move(bloco);
            }
            while (col.variantes.size() < blocos)
                col.variantes.push_back(std::make_unique<QVariant[]>(kPorBloco));
        } else {
            if (primeira > primeiraAntes) {
                // The cells past the copied ones must come as zeros from reservaBloco: zero is the
                // null reference of a text, and Copia leaves a number's zero unwritten.
                auto bloco = reservaBloco<unsigned char>(primeira * col.largura);
                if (!col.blocos.empty())
                    std::memcpy(bloco.get(), col.blocos[0].get(), primeiraAntes * col.largura);
                if (col.blocos.empty())
                    col.blocos.push_back(std::move(bloco));
                else
                    col.blocos[0] = std::move(bloco);
            }
            while (col.blocos.size() < blocos)
                col.blocos.push_back(reservaBloco<unsigned char>(kPorBloco * col.largura));
        }
        if (col.numerica())
            col.presentes.resize((nova + 63) / 64, 0);
        // This bitmap stays empty until marcaExcecao first needs it, so a column without
        // exceptions pays nothing for it.
        if (!col.excecoes.empty())
            col.excecoes.resize((nova + 63) / 64, 0);
    }
    // Set last: if an allocation throws midway, the old capacity is still true for all columns and
    // a later call can grow them again.
    capacidade_ = nova;
}

// Hands out a slot that is null in all columns, the last one released first. A reused slot is
// clean because Libera cleared it, a fresh one because its cells were never written.
ColunasTipadas::Vaga ColunasTipadas::Nova()
{
    if (!livres_.empty()) {
        const Vaga v = livres_.back();
        livres_.pop_back();
        return v;
    }
    // kNenhuma stands for no slot, so it can never be given out as a number.
    if (total_ >= kNenhuma)
        throw std::length_error("ColunasTipadas: linhas demais");
    const auto v = static_cast<Vaga>(total_++);
    if (total_ > capacidade_)
        cresce(total_);
    return v;
}

// One cell of a slot into the same column of a slot that holds a null there.
inline void ColunasTipadas::copiaParaNova(Coluna& col, int c, Vaga origem, Vaga v)
{
    if (excecao(col, origem)) {
        marcaExcecao(col, v, c, excecoes_.at(chaveExcecao(origem, c)));
        return;
    }
    switch (col.especie) {
    case Especie::Inteiro:
    case Especie::Real:
    case Especie::Data:
        if (bit(col.presentes, origem)) {
            EscreveCelula(col.celula(v), col.largura, leCelula(col.celula(origem), col.largura));
            Liga(col.presentes, v);
        }
        break;
    case Especie::Texto: {
        const quint32 ref = refDe(col, origem);
        // The text itself is shared, not duplicated; each cell that refers to it holds it once,
        // and limpaCelula lets go of that hold.
        retem(ref);
        refDe(col, v) = ref;
        break;
    }
    case Especie::Variante:
        col.variante(v) = col.variante(origem);
        break;
    }
}

ColunasTipadas::Vaga ColunasTipadas::Copia(Vaga origem)
{
    // Taken before any cell is looked at, since Nova may grow the columns and replace their first
    // block.
    const Vaga v = Nova();
    for (size_t i = 0; i < colunas_.size(); ++i)
        copiaParaNova(*colunas_[i], static_cast<int>(i), origem, v);
    return v;
}

// Copies the listed columns and leaves the others null. The list must not repeat a column: a text
// named twice would be held twice by one cell.
ColunasTipadas::Vaga ColunasTipadas::Copia(Vaga origem, const std::vector<int>& colunas)
{
    const Vaga v = Nova();
    for (int c : colunas) {
        Coluna& col = coluna(c);
        // A number's cell as it is (the common case of copiaParaNova); a new slot's cells
        // are zeros already, so a zero is only marked there.
        if (col.numerica() && col.comExcecao == 0) {
            if (bit(col.presentes, origem)) {
                if (const qint64 n = leCelula(col.celula(origem), col.largura))
                    EscreveCelula(col.celula(v), col.largura, n);
                Liga(col.presentes, v);
            }
            continue;
        }
        copiaParaNova(col, c, origem, v);
    }
    return v;
}

// Gives the slot back for Nova to reuse. Each slot must be released once only; twice in livres_,
// it would be handed to two rows.
void ColunasTipadas::Libera(Vaga vaga)
{
    if (vaga == kNenhuma)
        return;
    for (size_t i = 0; i < colunas_.size(); ++i) {
        Coluna& col = *colunas_[i];
        // Needed here because Copia fills a reused slot without dropping the value Ref kept; the
        // new row would otherwise show the old row's value.
        esquece(col, vaga);
        limpaCelula(col, vaga, static_cast<int>(i));
    }
    livres_.push_back(vaga);
}

// Leaves the cell null whichever way it was stored, but does not touch the value kept by Ref:
// callers that change a cell drop that with esquece.
void ColunasTipadas::limpaCelula(Coluna& col, Vaga vaga, int c)
{
    tiraExcecao(col, vaga, c);
    switch (col.especie) {
    case Especie::Inteiro:
    case Especie::Real:
    case Especie::Data:
        desliga(col.presentes, vaga);
        // The bytes are zeroed too, not just the bit: if a released cell kept a 7, Copia of a 0
        // would only mark it present and the row would read 7.
        std::memset(col.celula(vaga), 0, col.largura);
        break;
    case Especie::Texto: {
        quint32& ref = refDe(col, vaga);
        const quint32 antes = ref;
        ref = 0;
        solta(antes);
        break;
    }
    case Especie::Variante:
        col.variante(vaga) = QVariant();
        break;
    }
}

// An estimate: cells count at full capacity, used or not (a text column with 32 slots is 128
// bytes), and an exception as its variant, its key and two pointers. Memory that the variants hold
// outside themselves is not counted.
size_t ColunasTipadas::Bytes() const
{
    size_t bytes = livres_.capacity() * sizeof(Vaga);
    for (const auto& c : colunas_) {
        const Coluna& col = *c;
        const size_t celulas = capacidade_;
        bytes += col.especie == Especie::Variante ? celulas * sizeof(QVariant) : celulas * col.largura;
        bytes += (col.presentes.capacity() + col.excecoes.capacity()) * sizeof(quint64);
    }
    for (const BlocoTexto& b : blocosTexto_)
        bytes += static_cast<size_t>(b.capacidade) * sizeof(quint32);
    bytes += excecoes_.size() * (sizeof(QVariant) + 2 * sizeof(void*) + sizeof(quint64));
    return bytes;
}

// Keeps apart a value the column's own form cannot hold exactly. The typed cell is cleared first,
// which also removes an earlier exception, so that the count and the bit do not register the same
// cell twice.
void ColunasTipadas::marcaExcecao(Coluna& col, Vaga vaga, int c, const QVariant& valor)
{
    const QVariant copia = valor;   // the value may be the one kept apart already
    limpaCelula(col, vaga, c);
    if (col.excecoes.empty())
        col.excecoes.assign((capacidade_ + 63) / 64, 0);
    Liga(col.excecoes, vaga);
    ++col.comExcecao;
    excecoes_[chaveExcecao(vaga, c)] = copia;
}

bool ColunasTipadas::Nulo(Vaga vaga, int c) const
{
    const Coluna& col = coluna(c);
    if (excecao(col, vaga)) {
        // A variant can have a type and still be null; it is kept as an exception so that its type
        // survives, yet it counts as null.
        const QVariant& v = excecoes_.at(chaveExcecao(vaga, c));
        return !v.isValid() || v.isNull();
    }
    switch (col.especie) {
    case Especie::Inteiro:
    case Especie::Real:
    case Especie::Data: return !bit(col.presentes, vaga);
    case Especie::Texto: return refDe(col, vaga) == 0;
    case Especie::Variante: {
        const QVariant& v = col.variante(vaga);
        return !v.isValid() || v.isNull();
    }
    }
    return true;
}

// Gives the value back with the type it was put in with: typed cells are rebuilt as the column's
// type, exceptions come back as they were stored. A null typed cell gives an invalid QVariant.
QVariant ColunasTipadas::Valor(Vaga vaga, int c) const
{
    const Coluna& col = coluna(c);
    if (excecao(col, vaga))
        return excecoes_.at(chaveExcecao(vaga, c));
    switch (col.especie) {
    case Especie::Inteiro: {
        if (!bit(col.presentes, vaga))
            return QVariant();
        const qint64 n = leNumero(col, vaga);
        switch (col.tipo) {
        case QMetaType::Bool: return QVariant(n != 0);
        case QMetaType::SChar: return QVariant::fromValue(static_cast<qint8>(n));
        case QMetaType::Short: return QVariant::fromValue(static_cast<qint16>(n));
        case QMetaType::Int: return QVariant::fromValue(static_cast<qint32>(n));
        default: return QVariant::fromValue(n);
        }
    }
    case Especie::Real:
        return bit(col.presentes, vaga) ? QVariant(realDe(col, leNumero(col, vaga))) : QVariant();
    case Especie::Data:
        return bit(col.presentes, vaga) ? QVariant(dataDe(col, leNumero(col, vaga))) : QVariant();
    case Especie::Texto: {
        const quint32 ref = refDe(col, vaga);
        return ref == 0 ? QVariant() : QVariant(textoDe(ref));
    }
    case Especie::Variante:
        return col.variante(vaga);
    }
    return QVariant();
}

// Outside Variante cells, the reference is to the one value the column keeps, so it lasts until a
// write to that cell or a Ref to another slot of the column: after Ref(1, c) and Ref(2, c) both
// references show slot 2. As this const method writes that value, threads must not call it on the
// same column at once.
const QVariant& ColunasTipadas::Ref(Vaga vaga, int c) const
{
    const Coluna& col = coluna(c);
    if (col.especie == Especie::Variante && !excecao(col, vaga))
        return col.variante(vaga);
    if (col.vagaLida != vaga) {
        col.lido = Valor(vaga, c);
        col.vagaLida = vaga;
    }
    return col.lido;
}

void ColunasTipadas::Anula(Vaga vaga, int c)
{
    Coluna& col = coluna(c);
    esquece(col, vaga);
    limpaCelula(col, vaga, c);
}

// Stores without converting: a value of exactly the column's type goes to the typed cell, anything
// else is kept apart as it came. An int 5 put in an Int64 column is thus an exception and reads
// back as an int.
void ColunasTipadas::Poe(Vaga vaga, int c, const QVariant& valor)
{
    Coluna& col = coluna(c);
    if (!valor.isValid()) {
        Anula(vaga, c);
        return;
    }
    // Before any write, or Ref would go on returning the old value for this slot.
    esquece(col, vaga);
    // A null that has a type fails this test on purpose: a typed cell could keep the null but not
    // its type.
    const bool doTipo = valor.typeId() == col.tipo && !valor.isNull();
    switch (col.especie) {
    case Especie::Inteiro:
        if (doTipo) {
            qint64 n = 0;
            switch (col.tipo) {
            case QMetaType::Bool: n = *static_cast<const bool*>(valor.constData()) ? 1 : 0; break;
            case QMetaType::SChar: n = *static_cast<const qint8*>(valor.constData()); break;
            case QMetaType::Short: n = *static_cast<const qint16*>(valor.constData()); break;
            case QMetaType::Int: n = *static_cast<const qint32*>(valor.constData()); break;
            default: n = *static_cast<const qint64*>(valor.constData()); break;
            }
            tiraExcecao(col, vaga, c);
            poeNumero(col, vaga, n);
            return;
        }
        break;
    case Especie::Real:
        if (doTipo) {
            tiraExcecao(col, vaga, c);
            // A false answer means the column's form cannot take this number; it then falls
            // through to marcaExcecao at the end.
            if (poeRealTipado(col, vaga, *static_cast<const double*>(valor.constData())))
                return;
        }
        break;
    case Especie::Data:
        if (doTipo) {
            tiraExcecao(col, vaga, c);
            if (poeDataHora(col, vaga, *static_cast<const QDateTime*>(valor.constData())))
                return;
        }
        break;
    case Especie::Texto:
        if (valor.typeId() == QMetaType::QString) {
            PoeTexto(vaga, c, *static_cast<const QString*>(valor.constData()));
            return;
        }
        break;
    case Especie::Variante:
        col.variante(vaga) = valor;
        return;
    }
    marcaExcecao(col, vaga, c, valor);
}

void ColunasTipadas::CopiaCelulaEntre(Vaga de, Vaga para, int c)
{
    // Not just a shortcut: clearing the target below would wipe the source when both are the same
    // slot.
    if (de == para)
        return;
    Coluna& col = coluna(c);
    esquece(col, para);
    if (col.especie == Especie::Texto && !excecao(col, de)) {
        // Held before the cell lets its own go: both may be the same shared text.
        const quint32 ref = refDe(col, de);
        retem(ref);
        limpaCelula(col, para, c);
        refDe(col, para) = ref;
        return;
    }
    // copiaParaNova needs a null target, and an exception in the source is still there after this,
    // as its key has another slot.
    limpaCelula(col, para, c);
    copiaParaNova(col, c, de, para);
}

// Copies between two columns of one slot, straight from cell to cell when both read the stored
// form alike, otherwise through a QVariant.
void ColunasTipadas::CopiaCelula(Vaga vaga, int de, int para)
{
    if (de == para)
        return;
    Coluna& origem = coluna(de);
    Coluna& destino = coluna(para);
    // Integers always take the long way, as columns of this kind can differ in type: an Int16 7
    // copied to an Int32 column arrives as a qint16 and Poe keeps it as an exception. The forms
    // must match because the same stored number can mean different values under different ones.
    if (!excecao(origem, vaga) && origem.especie == destino.especie && origem.modo == destino.modo &&
        (origem.especie == Especie::Data || origem.especie == Especie::Texto ||
         (origem.especie == Especie::Real && origem.modo != 2))) {
        esquece(destino, vaga);
        tiraExcecao(destino, vaga, para);
        if (origem.especie == Especie::Texto) {
            const quint32 ref = refDe(origem, vaga);
            // Held before poeRef replaces the target's text, which may be this same one.
            retem(ref);
            poeRef(destino, vaga, ref);
        } else if (bit(origem.presentes, vaga)) {
            poeNumero(destino, vaga, leNumero(origem, vaga));
        } else {
            limpaCelula(destino, vaga, para);
        }
        return;
    }
    // Valor returns a copy, so nothing written to the target can disturb it; a null source arrives
    // invalid and Poe clears the target.
    Poe(vaga, para, Valor(vaga, de));
}

} // namespace kt
