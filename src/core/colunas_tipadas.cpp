#include "core/colunas_tipadas.h"

#include "core/data_hora.h"

#include <QDateTime>
#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace kt {

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "a short text is kept in the bytes of its cell, in memory order");

namespace {

constexpr int kBitsBloco = ColunasTipadas::kBitsBloco;
constexpr size_t kPorBloco = ColunasTipadas::kPorBloco;
constexpr size_t kPrimeiraCapacidade = 16;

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

constexpr double kLimiteExato = 9007199254740992.0;   // 2^53: integers a double holds exactly
constexpr qint64 kDiaBase = ColunasTipadas::kDiaBase;
constexpr qint64 kMsDia = 86400000;

qint64 leCelula(const unsigned char* p, quint8 largura)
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

size_t palavrasDe(size_t bytes) { return (bytes + 3) / 4; }

// The slot of a text among a column's recent ones: a few multiplications over its words
// (the table has 64 slots; a text that lands on another's slot is only stored again).
size_t hashDosRecentes(QByteArrayView bytes, quint32 semente)
{
    const char* p = bytes.data();
    size_t n = static_cast<size_t>(bytes.size());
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
    return static_cast<size_t>(h ^ (h >> 32));
}

} // namespace


void ColunasTipadas::Devolucao::operator()(void* p) const
{
    if (!p)
        return;
    if (daRegiao)
        DevolveBlocoDeRegiao(p, bytes);
    else
        ::operator delete(p);
}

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

void ColunasTipadas::esqueceLido(const Coluna& col)
{
    col.vagaLida = kNenhuma;
    col.lido = QVariant();
}

ColunasTipadas::ColunasTipadas() = default;
ColunasTipadas::~ColunasTipadas() = default;

void ColunasTipadas::AcrescentaColuna(FieldType tipo)
{
    auto col = std::make_unique<Coluna>();
    switch (tipo) {
    case FieldType::Boolean: col->especie = Especie::Inteiro; col->tipo = QMetaType::Bool; break;
    case FieldType::Int8: col->especie = Especie::Inteiro; col->tipo = QMetaType::SChar; break;
    case FieldType::Int16: col->especie = Especie::Inteiro; col->tipo = QMetaType::Short; break;
    case FieldType::Int32: col->especie = Especie::Inteiro; col->tipo = QMetaType::Int; break;
    case FieldType::Int64:
    case FieldType::Bcd: col->especie = Especie::Inteiro; col->tipo = QMetaType::LongLong; break;
    case FieldType::Float: col->especie = Especie::Real; col->tipo = QMetaType::Double; break;
    case FieldType::DateTime: col->especie = Especie::Data; col->tipo = QMetaType::QDateTime; break;
    case FieldType::String:
    case FieldType::Memo: col->especie = Especie::Texto; col->tipo = QMetaType::QString; col->largura = 4; break;
    case FieldType::Unknown:
    case FieldType::Blob: col->especie = Especie::Variante; break;
    }
    // Room for the slots there are, every cell null.
    const size_t blocos = (capacidade_ + kPorBloco - 1) / kPorBloco;
    for (size_t b = 0; b < blocos; ++b) {
        const size_t n = b == 0 ? std::min(capacidade_, kPorBloco) : kPorBloco;
        if (col->especie == Especie::Variante)
            col->variantes.push_back(std::make_unique<QVariant[]>(n));
        else
            col->blocos.push_back(reservaBloco<unsigned char>(n * col->largura));
    }
    if (col->numerica())
        col->presentes.assign((capacidade_ + 63) / 64, 0);
    colunas_.push_back(std::move(col));
}

void ColunasTipadas::Limpa()
{
    LiberaTodas();
    colunas_.clear();
}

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
    std::vector<BlocoTexto>().swap(blocosTexto_);
    std::vector<quint32>().swap(blocosTextoLivres_);
    blocoAtual_ = 0xFFFFFFFFu;
    fontes_.clear();
    std::unordered_map<quint64, QVariant>().swap(excecoes_);
}

void ColunasTipadas::Reserva(size_t vagas) { cresce(vagas); }

void ColunasTipadas::cresce(size_t vagas)
{
    if (vagas <= capacidade_)
        return;
    size_t nova;
    if (vagas <= kPorBloco)
        nova = std::min(kPorBloco, std::max(kPrimeiraCapacidade, std::bit_ceil(vagas)));
    else
        nova = (vagas + kPorBloco - 1) / kPorBloco * kPorBloco;
    const size_t primeiraAntes = std::min(capacidade_, kPorBloco);
    const size_t primeira = std::min(nova, kPorBloco);
    const size_t blocos = (nova + kPorBloco - 1) / kPorBloco;
    for (auto& c : colunas_) {
        Coluna& col = *c;
        if (col.especie == Especie::Variante) {
            if (primeira > primeiraAntes) {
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
        if (!col.excecoes.empty())
            col.excecoes.resize((nova + 63) / 64, 0);
    }
    capacidade_ = nova;
}

ColunasTipadas::Vaga ColunasTipadas::Nova()
{
    if (!livres_.empty()) {
        const Vaga v = livres_.back();
        livres_.pop_back();
        return v;
    }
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
    const Vaga v = Nova();
    for (size_t i = 0; i < colunas_.size(); ++i)
        copiaParaNova(*colunas_[i], static_cast<int>(i), origem, v);
    return v;
}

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

void ColunasTipadas::Libera(Vaga vaga)
{
    if (vaga == kNenhuma)
        return;
    for (size_t i = 0; i < colunas_.size(); ++i) {
        Coluna& col = *colunas_[i];
        esquece(col, vaga);
        limpaCelula(col, vaga, static_cast<int>(i));
    }
    livres_.push_back(vaga);
}

inline void ColunasTipadas::esquece(Coluna& col, Vaga vaga) const
{
    if (col.vagaLida == vaga) {
        col.vagaLida = kNenhuma;
        col.lido = QVariant();
    }
}

void ColunasTipadas::limpaCelula(Coluna& col, Vaga vaga, int c)
{
    tiraExcecao(col, vaga, c);
    switch (col.especie) {
    case Especie::Inteiro:
    case Especie::Real:
    case Especie::Data:
        desliga(col.presentes, vaga);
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

// ---------------------------------------------------------------- values kept apart

inline bool ColunasTipadas::excecao(const Coluna& col, Vaga vaga) const
{
    return col.comExcecao > 0 && bit(col.excecoes, vaga);
}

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

inline void ColunasTipadas::tiraExcecao(Coluna& col, Vaga vaga, int c)
{
    if (!excecao(col, vaga))
        return;
    desliga(col.excecoes, vaga);
    --col.comExcecao;
    excecoes_.erase(chaveExcecao(vaga, c));
}

// ---------------------------------------------------------------- cells

bool ColunasTipadas::Nulo(Vaga vaga, int c) const
{
    const Coluna& col = coluna(c);
    if (excecao(col, vaga)) {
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

void ColunasTipadas::Poe(Vaga vaga, int c, const QVariant& valor)
{
    Coluna& col = coluna(c);
    if (!valor.isValid()) {
        Anula(vaga, c);
        return;
    }
    esquece(col, vaga);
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

bool ColunasTipadas::PoeReal(Vaga vaga, int c, double valor)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Real)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (!poeRealTipado(col, vaga, valor))
        marcaExcecao(col, vaga, c, QVariant(valor));
    return true;
}

bool ColunasTipadas::PoeDecimal(Vaga vaga, int c, qint64 n, bool centavos)
{
    // Past what the cents hold exactly, the double's own path decides.
    constexpr qint64 kLimiteCentavos = 90071992547409;   // 2^53 / 100
    if (n <= -kLimiteCentavos || n >= kLimiteCentavos)
        return PoeReal(vaga, c, centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n));
    Coluna& col = coluna(c);
    if (col.especie != Especie::Real)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (col.modo == 2) {
        const double d = centavos ? static_cast<double>(n) / 100.0 : static_cast<double>(n);
        poeNumero(col, vaga, std::bit_cast<qint64>(d));
        return true;
    }
    // What poeRealTipado keeps for the same value: integers as they are while the column
    // holds integers, cents once it holds them or the value has any.
    if (!centavos) {
        poeNumero(col, vaga, col.modo == 0 ? n : n * 100);
        return true;
    }
    if (col.modo == 0) {
        if (n % 100 == 0) {
            poeNumero(col, vaga, n / 100);
            return true;
        }
        mudaModo(col, 1);
        if (col.modo != 1) {
            poeNumero(col, vaga, std::bit_cast<qint64>(static_cast<double>(n) / 100.0));
            return true;
        }
    }
    poeNumero(col, vaga, n);
    return true;
}

bool ColunasTipadas::PoeInteiro(Vaga vaga, int c, qint64 valor)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Inteiro)
        return false;
    switch (col.tipo) {
    case QMetaType::Bool:
        if (valor != 0 && valor != 1)
            return false;
        break;
    case QMetaType::SChar:
        if (valor != static_cast<qint8>(valor))
            return false;
        break;
    case QMetaType::Short:
        if (valor != static_cast<qint16>(valor))
            return false;
        break;
    case QMetaType::Int:
        if (valor != static_cast<qint32>(valor))
            return false;
        break;
    default:
        break;
    }
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    poeNumero(col, vaga, valor);
    return true;
}

void ColunasTipadas::CopiaCelulaEntre(Vaga de, Vaga para, int c)
{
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
    limpaCelula(col, para, c);
    copiaParaNova(col, c, de, para);
}

void ColunasTipadas::CopiaCelula(Vaga vaga, int de, int para)
{
    if (de == para)
        return;
    Coluna& origem = coluna(de);
    Coluna& destino = coluna(para);
    if (!excecao(origem, vaga) && origem.especie == destino.especie && origem.modo == destino.modo &&
        (origem.especie == Especie::Data || origem.especie == Especie::Texto ||
         (origem.especie == Especie::Real && origem.modo != 2))) {
        esquece(destino, vaga);
        tiraExcecao(destino, vaga, para);
        if (origem.especie == Especie::Texto) {
            const quint32 ref = refDe(origem, vaga);
            retem(ref);
            poeRef(destino, vaga, ref);
        } else if (bit(origem.presentes, vaga)) {
            poeNumero(destino, vaga, leNumero(origem, vaga));
        } else {
            limpaCelula(destino, vaga, para);
        }
        return;
    }
    Poe(vaga, para, Valor(vaga, de));
}

bool ColunasTipadas::PoeDia(Vaga vaga, int c, QDate dia)
{
    Coluna& col = coluna(c);
    if (col.especie != Especie::Data)
        return false;
    esquece(col, vaga);
    tiraExcecao(col, vaga, c);
    if (!dia.isValid()) {
        marcaExcecao(col, vaga, c, QVariant(DataHoraLocal(dia)));
        return true;
    }
    const qint64 dias = dia.toJulianDay() - kDiaBase;
    poeNumero(col, vaga, col.modo == 0 ? dias : dias * kMsDia);
    return true;
}

// ---------------------------------------------------------------- numbers

qint64 ColunasTipadas::leNumero(const Coluna& col, Vaga vaga) const { return leCelula(col.celula(vaga), col.largura); }

inline void ColunasTipadas::poeNumero(Coluna& col, Vaga vaga, qint64 n)
{
    const quint8 largura = LarguraDe(n);
    if (largura > col.largura)
        alarga(col, largura);
    EscreveCelula(col.celula(vaga), col.largura, n);
    Liga(col.presentes, vaga);
}

void ColunasTipadas::alarga(Coluna& col, quint8 largura)
{
    for (size_t b = 0; b < col.blocos.size(); ++b) {
        const size_t n = b == 0 ? std::min(capacidade_, kPorBloco) : kPorBloco;
        auto novo = reservaBloco<unsigned char>(n * largura);
        const unsigned char* velho = col.blocos[b].get();
        for (size_t i = 0; i < n; ++i)
            EscreveCelula(novo.get() + i * largura, largura, leCelula(velho + i * col.largura, col.largura));
        col.blocos[b] = std::move(novo);
    }
    col.largura = largura;
}

void ColunasTipadas::mudaModo(Coluna& col, quint8 modo)
{
    // Every value there, in the new form: cents from integers, doubles from either,
    // milliseconds from days.
    const auto paraCada = [&](auto&& f) {
        for (size_t v = 0; v < total_; ++v)
            if (bit(col.presentes, static_cast<Vaga>(v)))
                f(static_cast<Vaga>(v));
    };
    if (col.especie == Especie::Real && modo == 1) {
        bool cabe = true;
        quint8 largura = col.largura;
        paraCada([&](Vaga v) {
            const qint64 n = leNumero(col, v);
            if (std::fabs(static_cast<double>(n)) * 100 >= kLimiteExato)
                cabe = false;
            else
                largura = std::max(largura, LarguraDe(n * 100));
        });
        if (!cabe) {
            mudaModo(col, 2);
            return;
        }
        if (largura > col.largura)
            alarga(col, largura);
        paraCada([&](Vaga v) { EscreveCelula(col.celula(v), col.largura, leNumero(col, v) * 100); });
    } else if (col.especie == Especie::Real && modo == 2) {
        const quint8 antes = col.modo;
        if (col.largura < 8)
            alarga(col, 8);
        paraCada([&](Vaga v) {
            const qint64 n = leNumero(col, v);
            const double d = antes == 0 ? static_cast<double>(n) : static_cast<double>(n) / 100.0;
            EscreveCelula(col.celula(v), 8, std::bit_cast<qint64>(d));
        });
    } else if (col.especie == Especie::Data && modo == 1) {
        if (col.largura < 8)
            alarga(col, 8);
        paraCada([&](Vaga v) { EscreveCelula(col.celula(v), 8, leNumero(col, v) * kMsDia); });
    }
    col.modo = modo;
}

double ColunasTipadas::realDe(const Coluna& col, qint64 n) const
{
    switch (col.modo) {
    case 0: return static_cast<double>(n);
    case 1: return static_cast<double>(n) / 100.0;
    default: return std::bit_cast<double>(n);
    }
}

bool ColunasTipadas::poeRealTipado(Coluna& col, Vaga vaga, double valor)
{
    // A NaN, an infinity and -0.0 have no integer form: kept apart.
    if (!std::isfinite(valor) || (valor == 0 && std::signbit(valor)))
        return false;
    if (col.modo == 2) {
        poeNumero(col, vaga, std::bit_cast<qint64>(valor));
        return true;
    }
    if (std::fabs(valor) < kLimiteExato && valor == std::trunc(valor)) {
        const auto n = static_cast<qint64>(valor);
        if (col.modo == 0) {
            poeNumero(col, vaga, n);
            return true;
        }
        if (std::fabs(valor) * 100 < kLimiteExato) {
            poeNumero(col, vaga, n * 100);
            return true;
        }
    } else {
        const double centavos = std::nearbyint(valor * 100);
        if (std::fabs(centavos) < kLimiteExato && centavos / 100.0 == valor) {
            if (col.modo == 0)
                mudaModo(col, 1);
            if (col.modo == 1) {
                poeNumero(col, vaga, static_cast<qint64>(centavos));
                return true;
            }
        }
    }
    if (col.modo != 2)
        mudaModo(col, 2);
    poeNumero(col, vaga, std::bit_cast<qint64>(valor));
    return true;
}

QDateTime ColunasTipadas::dataDe(const Coluna& col, qint64 n) const
{
    if (col.modo == 0)
        return DataHoraLocal(QDate::fromJulianDay(n + kDiaBase));
    qint64 dias = n / kMsDia;
    qint64 ms = n % kMsDia;
    if (ms < 0) {
        ms += kMsDia;
        --dias;
    }
    return DataHoraLocal(QDate::fromJulianDay(dias + kDiaBase), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

bool ColunasTipadas::poeDataHora(Coluna& col, Vaga vaga, const QDateTime& valor)
{
    if (!valor.isValid() || valor.timeSpec() != Qt::LocalTime)
        return false;
    const QDate dia = valor.date();
    const QTime hora = valor.time();
    // What is read back is the same local date and time: anything else is kept apart.
    if (DataHoraLocal(dia, hora) != valor)
        return false;
    const qint64 dias = dia.toJulianDay() - kDiaBase;
    const int ms = hora.msecsSinceStartOfDay();
    if (ms != 0 && col.modo == 0)
        mudaModo(col, 1);
    poeNumero(col, vaga, col.modo == 0 ? dias : dias * kMsDia + ms);
    return true;
}

bool ColunasTipadas::LeReal(Vaga vaga, int c, double& valor) const
{
    const Coluna& col = coluna(c);
    if ((col.especie != Especie::Real && col.especie != Especie::Inteiro) || !bit(col.presentes, vaga))
        return false;
    const qint64 n = leNumero(col, vaga);
    valor = col.especie == Especie::Real ? realDe(col, n) : static_cast<double>(n);
    return true;
}

bool ColunasTipadas::LeInteiro(Vaga vaga, int c, qint64& valor) const
{
    const Coluna& col = coluna(c);
    if (col.especie != Especie::Inteiro || !bit(col.presentes, vaga))
        return false;
    valor = leNumero(col, vaga);
    return true;
}

// ---------------------------------------------------------------- texts

quint32& ColunasTipadas::refDe(const Coluna& col, Vaga vaga) const
{
    return *reinterpret_cast<quint32*>(col.celula(vaga));
}

quint32* ColunasTipadas::entrada(quint32 ref) const
{
    const quint32 r = ref - 1;
    return blocosTexto_[r >> kBitsPalavra].palavras.get() + (r & (kPalavrasBloco - 1));
}

void ColunasTipadas::retem(quint32 ref)
{
    if (ref != 0 && !(ref & kCurto))
        ++entrada(ref)[0];
}

void ColunasTipadas::solta(quint32 ref)
{
    if (ref == 0 || (ref & kCurto))
        return;
    quint32* e = entrada(ref);
    if (--e[0] > 0)
        return;
    const quint32 info = e[1];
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
    if (b == blocoAtual_) {
        bloco.usadas = 0;
        return;
    }
    bloco.palavras.reset();
    bloco.capacidade = bloco.usadas = 0;
    blocosTextoLivres_.push_back(b);
}

void ColunasTipadas::esqueceRecentes()
{
    for (auto& c : colunas_)
        if (c->especie == Especie::Texto)
            c->recentes.fill(0);
}

QString ColunasTipadas::textoDe(quint32 ref) const
{
    if (ref & kCurto) {
        if (ref & kQStringNula)
            return QString();
        const int n = static_cast<int>((ref >> kDeslocaCurto) & 3u);
        char bytes[4];
        std::memcpy(bytes, &ref, 4);
        return QString::fromLatin1(bytes, n);
    }
    const quint32* e = entrada(ref);
    const quint32 info = e[1];
    const auto n = static_cast<qsizetype>(info & kComprimento);
    if (info & kCodificado) {
        const TextoPorChave* fonte = fontes_[e[2]];
        return fonte->Texto(QByteArrayView(reinterpret_cast<const char*>(e + 3), n));
    }
    if (info & kUtf16)
        return QString(reinterpret_cast<const QChar*>(e + 2), n);
    return QString::fromLatin1(reinterpret_cast<const char*>(e + 2), n);
}

void ColunasTipadas::poeRef(Coluna& col, Vaga vaga, quint32 ref)
{
    quint32& celula = refDe(col, vaga);
    const quint32 antes = celula;
    celula = ref;
    solta(antes);
}

quint32 ColunasTipadas::guardaTexto(Coluna& col, QByteArrayView bytes, bool utf16, const TextoPorChave* fonte)
{
    quint32 indiceFonte = 0;
    if (fonte) {
        const auto it = std::find(fontes_.begin(), fontes_.end(), fonte);
        indiceFonte = static_cast<quint32>(it - fontes_.begin());
        if (it == fontes_.end())
            fontes_.push_back(fonte);
    }
    const quint32 info = static_cast<quint32>(bytes.size() / (utf16 ? 2 : 1)) | (utf16 ? kUtf16 : 0u) | (fonte ? kCodificado : 0u);
    const size_t cabecalho = fonte ? 3 : 2;
    // The same text stored lately by the column: shared.
    const size_t h = hashDosRecentes(bytes, info ^ indiceFonte) & (col.recentes.size() - 1);
    if (const quint32 recente = col.recentes[h]) {
        quint32* e = entrada(recente);
        if (e[0] > 0 && e[1] == info && (!fonte || e[2] == indiceFonte) &&
            std::memcmp(e + cabecalho, bytes.data(), static_cast<size_t>(bytes.size())) == 0) {
            ++e[0];
            return recente;
        }
    }
    const size_t palavras = cabecalho + palavrasDe(static_cast<size_t>(bytes.size()));
    if (static_cast<size_t>(bytes.size() / (utf16 ? 2 : 1)) > kComprimento)
        throw std::length_error("ColunasTipadas: texto longo demais");
    const auto novoBloco = [&](size_t capacidade) -> quint32 {
        quint32 b;
        if (!blocosTextoLivres_.empty()) {
            b = blocosTextoLivres_.back();
            blocosTextoLivres_.pop_back();
        } else {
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
    if (palavras > kPalavrasBloco) {
        // A text longer than a block has a block of its own.
        b = novoBloco(palavras);
    } else {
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
    BlocoTexto& bloco = blocosTexto_[b];
    quint32* e = bloco.palavras.get() + bloco.usadas;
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
        if (texto.isNull())
            return PoeLatin1(vaga, c, QLatin1StringView());
        if (n == 0)
            return PoeLatin1(vaga, c, QLatin1StringView(""));
        rascunho_.resize(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            rascunho_[static_cast<size_t>(i)] = static_cast<char>(p[i]);
        return PoeLatin1(vaga, c, QLatin1StringView(rascunho_.data(), n));
    }
    Coluna& col = coluna(c);
    if (col.especie != Especie::Texto)
        return false;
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
        poeRef(col, vaga, kCurto | kQStringNula);
        return true;
    }
    const qsizetype n = texto.size();
    if (n <= 3) {
        quint32 ref = kCurto | (static_cast<quint32>(n) << kDeslocaCurto);
        for (qsizetype i = 0; i < n; ++i)
            ref |= static_cast<quint32>(static_cast<unsigned char>(texto.data()[i])) << (8 * i);
        poeRef(col, vaga, ref);
        return true;
    }
    poeRef(col, vaga, guardaTexto(col, QByteArrayView(texto.data(), n), false, nullptr));
    return true;
}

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

bool ColunasTipadas::LeVista(Vaga vaga, int c, QLatin1StringView& latin1, QStringView& utf16, bool& ehLatin1) const
{
    const Coluna& col = coluna(c);
    if (col.especie != Especie::Texto || excecao(col, vaga))
        return false;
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
