#include "layouts/registro.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"

#include <QDate>
#include <QHash>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kt::layouts {

namespace {

Natureza naturezaDoCampo(Regra regra, Conteudo conteudo)
{
    switch (conteudo) {
    case Conteudo::Titulo:
        return Natureza::Texto;
    case Conteudo::Valor:
        return Natureza::Valor;
    case Conteudo::Data:
    case Conteudo::Vencimento:
        return Natureza::Data;
    case Conteudo::Inscricao:
    case Conteudo::Cep:
    case Conteudo::Sequencia:
        return Natureza::Numero;
    case Conteudo::Comum:
    case Conteudo::NossoNumero:
    case Conteudo::Conta:
    case Conteudo::Codigo:
    case Conteudo::Alfanumerico:
        break;
    }
    return NaturezaDaRegra(regra);
}

Campo novo(int inicio, int largura, Regra regra, Campo::Fonte fonte, const QString& nome)
{
    Campo c;
    c.inicio = inicio;
    c.largura = largura;
    if (fonte != Campo::Fonte::Nada && fonte != Campo::Fonte::Constante && fonte != Campo::Fonte::NumeroRegistro)
        c.conteudo = ConteudoDoNome(nome);
    // A hook may leave the due date out on purpose (the date of a fine, written only
    // with one): it is checked as a date that may be empty.
    if (c.conteudo == Conteudo::Vencimento && fonte == Campo::Fonte::Calculo)
        c.conteudo = Conteudo::Data;
    c.natureza = naturezaDoCampo(regra, c.conteudo);
    c.nome = nome;
    c.regra = regra;
    c.fonte = fonte;
    return c;
}

struct NomesColunas {
    QHash<QString, int> porNome;
    QStringList nomes;
};

NomesColunas& nomesColunas()
{
    static NomesColunas s;
    return s;
}

// RetiraAcentos maps every UTF-16 unit on its own; its mapping, taken from it once, lets
// a record be cleaned in place without a temporary text per field.
const std::vector<char16_t>& tabelaAcentos()
{
    static const std::vector<char16_t> tabela = [] {
        QString todos(0x10000, Qt::Uninitialized);
        for (int c = 0; c < 0x10000; ++c)
            todos[c] = QChar(static_cast<char16_t>(c));
        const QString limpo = RetiraAcentos(todos);
        return std::vector<char16_t>(limpo.utf16(), limpo.utf16() + limpo.size());
    }();
    return tabela;
}

// The same after the upper case of a to z, for UAR and URA: one look-up a character.
const char16_t* tabelaMaiusculasSemAcento()
{
    static const std::vector<char16_t> tabela = [] {
        const std::vector<char16_t>& acentos = tabelaAcentos();
        std::vector<char16_t> t(0x10000);
        for (int c = 0; c < 0x10000; ++c)
            t[c] = acentos[c >= u'a' && c <= u'z' ? c - 32 : c];
        return t;
    }();
    return tabela.data();
}

void maiusculasNoLugar(QString& s, qsizetype de)
{
    QChar* p = s.data();
    for (qsizetype i = de; i < s.size(); ++i) {
        const char16_t c = p[i].unicode();
        if (c >= u'a' && c <= u'z')
            p[i] = QChar(static_cast<char16_t>(c - 32));
    }
}

void retiraAcentosNoLugar(QString& s, qsizetype de)
{
    const std::vector<char16_t>& t = tabelaAcentos();
    QChar* p = s.data();
    for (qsizetype i = de; i < s.size(); ++i)
        p[i] = QChar(t[p[i].unicode()]);
}

// The variant's type told by its type pointer: inline, where typeId() calls into Qt.
template <class T>
bool guarda(const QVariant& v)
{
    const auto& d = v.data_ptr();
    return !d.is_null && d.typeInterface() == QMetaType::fromType<T>().iface();
}

} // namespace

namespace {

[[gnu::always_inline]] inline QStringView aparado(QStringView t)
{
    qsizetype i = 0, f = t.size();
    while (i < f && t[i].unicode() <= 32)
        ++i;
    while (f > i && t[f - 1].unicode() <= 32)
        --f;
    return QStringView(t.utf16() + i, f - i);
}

// TextoGuardado over the field's value already at hand.
inline const QString* textoDe(const kt::Field& f, const QVariant& v)
{
    if (f.DataType() != kt::FieldType::String && f.DataType() != kt::FieldType::Memo)
        return nullptr;
    if (guarda<QString>(v))
        return static_cast<const QString*>(v.constData());
    return f.TextoGuardado();
}

inline const QString* textoDaColuna(const kt::Field& f) { return textoDe(f, f.ValueRef()); }

} // namespace

const QString* TextoDaColuna(const kt::Field& f) { return textoDaColuna(f); }

Natureza NaturezaDaRegra(Regra regra)
{
    switch (regra) {
    case Regra::N:
    case Regra::Z:
    case Regra::K:
        return Natureza::Numero;
    default:
        return Natureza::Texto;
    }
}

Conteudo ConteudoDoNome(QStringView nome)
{
    if (nome == u"NUMERO_TITULO")
        return Conteudo::Titulo;
    if (nome == u"VALOR" || nome.startsWith(u"VALOR_"))
        return Conteudo::Valor;
    if (nome.startsWith(u"DATA_VENCIMENTO"))
        return Conteudo::Vencimento;
    if (nome.startsWith(u"DATA_") && !nome.contains(u"HORA"))
        return Conteudo::Data;
    if (nome.startsWith(u"CPF_CNPJ") || nome == u"CNPJ")
        return Conteudo::Inscricao;
    if (nome.startsWith(u"CEP"))
        return Conteudo::Cep;
    if (nome.startsWith(u"NOSSO_NUMERO"))
        return Conteudo::NossoNumero;
    for (const char16_t* conta : {u"PREFIXO_AGENCIA", u"CODIGO_AGENCIA", u"AGENCIA", u"CONTA_CORRENTE", u"NUMERO_CONTA",
                                  u"CONTA", u"CODIGO_CEDENTE", u"CODIGO_EMPRESA_BANCO"})
        if (nome == conta)
            return Conteudo::Conta;
    if (nome.startsWith(u"DIGITO_AGENCIA") || nome.startsWith(u"DIGITO_CONTA") || nome == u"DIGITO_CEDENTE")
        return Conteudo::Codigo;
    if (nome.startsWith(u"ESPECIE") || nome.startsWith(u"QR_CODE"))
        return Conteudo::Alfanumerico;
    if (nome == u"NUMERO_REMESSA" || nome.startsWith(u"SEQUENCIAL_LINHA") || nome == u"TOTAL_LINHAS")
        return Conteudo::Sequencia;
    return Conteudo::Comum;
}

bool NaoSeCorta(Conteudo conteudo)
{
    return conteudo != Conteudo::Comum && conteudo != Conteudo::Titulo && conteudo != Conteudo::Alfanumerico;
}

namespace {

// "tem 12 caracteres, mais que as 10 posições do layout" (a check digit: "a 1 posição").
QString maisQueOCampo(qsizetype tamanho, int largura)
{
    const QString posicoes = largura == 1 ? QStringLiteral("a 1 posição") : QStringLiteral("as %1 posições").arg(largura);
    return QStringLiteral("tem %1 caracteres, mais que %2 do layout").arg(tamanho).arg(posicoes);
}

// Raised by SemCorte inside a hook; MontaRegistro names the field. Anywhere else its own
// text reaches the caller.
class ValorLongo : public Erro {
public:
    ValorLongo(const QString& valor, qsizetype tamanho, int largura)
        : Erro(QStringLiteral("O valor \"%1\" %2").arg(valor, maisQueOCampo(tamanho, largura))),
          valor(valor),
          tamanho(tamanho),
          largura(largura)
    {
    }
    QString valor;
    qsizetype tamanho;
    int largura;
};

} // namespace

QString SemCorte(QString valor, int largura)
{
    if (valor.size() <= largura)
        return valor;
    // Blanks past the field are only its fill: they go, as the cut always took them.
    const QStringView resto = QStringView(valor).mid(largura);
    if (std::all_of(resto.begin(), resto.end(), [](QChar c) { return c.unicode() <= 32; })) {
        valor.truncate(largura);
        return valor;
    }
    const qsizetype tamanho = aparado(valor).size();
    throw ValorLongo(valor, tamanho > largura ? tamanho : valor.size(), largura);
}

Campo Literal(int inicio, int largura, const QString& texto)
{
    Campo c = novo(inicio, largura, Regra::Texto, Campo::Fonte::Constante, QStringLiteral("\"%1\"").arg(texto));
    c.texto = texto;
    if (texto.size() != largura)
        throw Erro(QStringLiteral("Registro: o literal %1 não tem %2 caracteres").arg(c.nome).arg(largura));
    return c;
}

Campo Brancos(int inicio, int largura) { return novo(inicio, largura, Regra::B, Campo::Fonte::Nada, QStringLiteral("brancos")); }

Campo Zeros(int inicio, int largura) { return novo(inicio, largura, Regra::Z, Campo::Fonte::Nada, QStringLiteral("zeros")); }

Campo Fixo(int inicio, int largura, Regra regra, const QString& valor)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Constante, QStringLiteral("\"%1\"").arg(valor));
    c.texto = valor;
    return c;
}

Campo DaColuna(int inicio, int largura, Regra regra, const QString& coluna)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Coluna, coluna);
    c.coluna = Coluna(coluna);
    return c;
}

Campo DoValor(int inicio, int largura, Regra regra, const QString& nome)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Valor, nome);
    c.valor = Linha::SlotValor(nome);
    return c;
}

Campo Calculado(int inicio, int largura, Regra regra, const QString& nome, Gancho calculo)
{
    Campo c = novo(inicio, largura, regra, Campo::Fonte::Calculo, nome);
    c.calculo = std::move(calculo);
    return c;
}

Campo NumeroDoRegistro(int inicio, int largura, Regra regra)
{
    return novo(inicio, largura, regra, Campo::Fonte::NumeroRegistro, QStringLiteral("número do registro"));
}

// ---------------------------------------------------------------- Tabela

Tabela::Tabela(int tamanho, std::vector<Campo> campos) : tamanho_(tamanho), campos_(std::move(campos))
{
    OrdenaTrechos(campos_);
    VerificaTrechos(tamanho_, Cobertura::Inteira, campos_);
    planeja();
}

void Tabela::planeja()
{
    plano_.clear();
    for (const Campo& c : campos_) {
        if (c.fonte != Campo::Fonte::Nada && c.fonte != Campo::Fonte::Constante) {
            plano_.push_back(c);
            continue;
        }
        QString texto;
        if (!AplicaRegra(texto, c.regra, c.texto, c.largura) || texto.size() != c.largura)
            throw Erro(QStringLiteral("Registro: a constante do campo %1 não cabe nele").arg(c.Descricao()));
        if (!plano_.empty() && plano_.back().fonte == Campo::Fonte::Constante) {
            plano_.back().texto += texto;
            plano_.back().largura += c.largura;
            continue;
        }
        Campo junto = c;
        junto.fonte = Campo::Fonte::Constante;
        junto.regra = Regra::Texto;
        junto.texto = texto;
        plano_.push_back(std::move(junto));
    }
    atalhos_.clear();
    for (const Campo& c : plano_)
        atalhos_.push_back(atalhoDe(c));
}

Tabela Tabela::Altera(std::vector<Campo> mudancas) const { return Altera(tamanho_, std::move(mudancas)); }

Tabela Tabela::Altera(int tamanho, std::vector<Campo> mudancas) const
{
    std::vector<Campo> r;
    r.reserve(campos_.size() + mudancas.size());
    for (const Campo& c : campos_) {
        if (c.inicio > tamanho)
            continue;   // past the end of a shorter variant
        const bool trocado = std::any_of(mudancas.begin(), mudancas.end(),
                                         [&](const Campo& m) { return m.Sobrepoe(c); });
        if (!trocado)
            r.push_back(c);
    }
    for (Campo& m : mudancas)
        r.push_back(std::move(m));
    return Tabela(tamanho, std::move(r));
}

Tabela Tabela::Estende(std::vector<Campo> campos) const
{
    std::vector<Campo> r = campos_;
    int tamanho = tamanho_;
    for (Campo& c : campos) {
        tamanho = std::max(tamanho, c.Fim());
        r.push_back(std::move(c));
    }
    return Tabela(tamanho, std::move(r));
}

QString Tabela::Tipo() const
{
    // A CNAB 240 record gives its type at position 8, after the bank and the batch.
    const int posicao = tamanho_ == 240 ? 8 : 1;
    for (const Campo& c : campos_)
        if (c.inicio == posicao)
            return c.fonte == Campo::Fonte::Constante && c.regra == Regra::Texto ? c.texto.left(1) : QString();
    return QString();
}

// ---------------------------------------------------------------- rules

bool AplicaRegra(QString& destino, Regra regra, QStringView valor, int largura)
{
    const qsizetype inicio = destino.size();
    switch (regra) {
    case Regra::N:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'N', largura, true);
        return true;
    case Regra::A:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        return true;
    case Regra::UA:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        maiusculasNoLugar(destino, inicio);
        return true;
    case Regra::UAR:
        TContextoRemessa::AcrescentaFormatado(destino, valor, u'A', largura, true);
        maiusculasNoLugar(destino, inicio);
        retiraAcentosNoLugar(destino, inicio);
        return true;
    case Regra::URA: {
        // RetiraAcentos comes before the trimming here: a quote at either end becomes a
        // blank that A then removes.
        QString t = valor.toString();
        maiusculasNoLugar(t, 0);
        retiraAcentosNoLugar(t, 0);
        TContextoRemessa::AcrescentaFormatado(destino, t, u'A', largura, true);
        return true;
    }
    case Regra::Z:
        TContextoRemessa::AcrescentaRetZero(destino, QStringView(), largura);
        return true;
    case Regra::B:
        TContextoRemessa::AcrescentaRetSpace(destino, QStringView(), largura);
        return true;
    case Regra::K:
        TContextoRemessa::AcrescentaRetZero(destino, valor, largura);
        return valor.size() <= largura;
    case Regra::S:
        TContextoRemessa::AcrescentaRetSpace(destino, valor, largura);
        return valor.size() <= largura;
    case Regra::Texto:
        TContextoRemessa::AcrescentaRetSpace(destino, valor, 0);
        return valor.size() == largura;
    }
    return false;
}

QString Formata(Regra regra, const QString& valor, int largura)
{
    QString r;
    if (!AplicaRegra(r, regra, valor, largura)) {
        if (valor.size() > largura)
            throw ValorLongo(valor, valor.size(), largura);
        throw Erro(QStringLiteral("O valor \"%1\" não cabe em %2 posições").arg(valor).arg(largura));
    }
    return r;
}

// ---------------------------------------------------------------- Linha

QStringList ColunasNomeadas() { return nomesColunas().nomes; }

Coluna::Coluna(const QString& nome) : nome_(nome), conteudo_(ConteudoDoNome(nome))
{
    NomesColunas& s = nomesColunas();
    auto it = s.porNome.constFind(nome);
    if (it != s.porNome.constEnd()) {
        slot_ = *it;
        return;
    }
    slot_ = static_cast<int>(s.nomes.size());
    s.porNome.insert(nome, slot_);
    s.nomes.append(nome);
}

Linha::Linha(TContextoRemessa& form, kt::DataSet& linhas) : form_(form), linhas_(linhas) {}

namespace {

bool ehTexto(const kt::Field& f) { return f.DataType() == kt::FieldType::String || f.DataType() == kt::FieldType::Memo; }

inline bool ehDigito(char16_t c) { return static_cast<char16_t>(c - u'0') <= 9; }

inline bool soDigitos(QStringView t)
{
    const char16_t* p = t.utf16();
    for (qsizetype i = 0, n = t.size(); i < n; ++i)
        if (!ehDigito(p[i]))
            return false;
    return true;
}

#if defined(__SSE2__)
// What the bytes of b that mascara marks hold: bits of C1 controls (c1), of characters that
// are no digit (outro).
struct MarcasLatin1 {
    int c1 = 0;
    int outro = 0;
};

[[gnu::always_inline]] inline void examinaLatin1(__m128i b, int mascara, MarcasLatin1& m)
{
    const __m128i distancia = _mm_sub_epi8(b, _mm_set1_epi8('0'));
    m.c1 |= _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xE0))),
                                             _mm_set1_epi8(static_cast<char>(0x80)))) & mascara;
    // A digit is one whose distance from "0" is 9 or less.
    m.outro |= ~_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(distancia, _mm_set1_epi8(9)), distancia)) & mascara;
}

// The characters at o into UTF-16 at d, and their marks into m: 16, 8 or 4 of them.
[[gnu::always_inline]] inline void alarga16(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 8), _mm_unpackhi_epi8(b, _mm_setzero_si128()));
    examinaLatin1(b, 0xFFFF, m);
}

[[gnu::always_inline]] inline void alarga8(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(o));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    examinaLatin1(b, 0xFF, m);
}

[[gnu::always_inline]] inline void alarga4(const unsigned char* o, char16_t* d, MarcasLatin1& m)
{
    quint32 quatro;
    std::memcpy(&quatro, o, sizeof quatro);
    const __m128i b = _mm_cvtsi32_si128(static_cast<int>(quatro));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(b, _mm_setzero_si128()));
    examinaLatin1(b, 0xF, m);
}
#endif

// Latin-1 into UTF-16 at d, sixteen characters at a time where the processor allows it.
// A Latin-1 character is one of Windows-1252 but for the C1 controls, 0x80-0x9F.
FeitioDoTexto alargaLatin1(const unsigned char* o, qsizetype n, char16_t* d)
{
#if defined(__SSE2__)
    if (n >= 4) {
        MarcasLatin1 m;
        // Blocks of 16, 8 or 4 characters; the last one ends at n, over what the one before
        // did when n is no multiple of its size (the same characters written again).
        if (n >= 16) {
            for (qsizetype i = 0; i + 16 <= n; i += 16)
                alarga16(o + i, d + i, m);
            if (n % 16)
                alarga16(o + n - 16, d + n - 16, m);
        } else if (n >= 8) {
            alarga8(o, d, m);
            alarga8(o + n - 8, d + n - 8, m);
        } else {
            alarga4(o, d, m);
            alarga4(o + n - 4, d + n - 4, m);
        }
        return {m.c1 == 0, m.outro == 0};
    }
#endif
    bool c1 = false, outro = false;   // a C1 control; a character that is no digit
    for (qsizetype i = 0; i < n; ++i) {
        d[i] = o[i];
        c1 |= (o[i] & 0xE0) == 0x80;
        outro |= static_cast<unsigned char>(o[i] - '0') > 9;
    }
    return {!c1, !outro};
}

} // namespace

Linha::Celula& Linha::resolve(const Coluna& coluna)
{
    const auto slot = static_cast<size_t>(coluna.Slot());
    if (slot >= celulas_.size())
        celulas_.resize(std::max(slot + 1, static_cast<size_t>(nomesColunas().nomes.size())));
    Celula& c = celulas_[slot];
    if (!c.campo) {
        c.campo = &linhas_.FieldByName(coluna.Nome());
        c.texto = ehTexto(*c.campo);
    }
    return c;
}

[[gnu::always_inline]] inline Linha::Celula& Linha::celula(const Coluna& coluna)
{
    const auto slot = static_cast<size_t>(coluna.Slot());
    Celula& c = slot < celulas_.size() && celulas_[slot].campo ? celulas_[slot] : resolve(coluna);
    // Before Antecipa a text is read where the store's value holds it, on every read.
    if (c.texto && (c.carregada != leitura_ || !naLinhaValida_))
        carrega(c);
    if (c.lida != leitura_)
        lida(coluna, c);
    return c;
}

void Linha::carrega(Celula& c)
{
    c.naSala = false;
    if (naLinhaValida_) {
        QLatin1StringView latin1;
        QStringView utf16;
        bool ehLatin1 = false;
        if (c.campo->TextoVista(latin1, utf16, ehLatin1)) {
            const qsizetype n = ehLatin1 ? latin1.size() : utf16.size();
            // Most columns keep the length of their values row after row.
            if (c.sala.size() != n || !c.sala.isDetached())
                c.sala.resize(n);
            char16_t* d = reinterpret_cast<char16_t*>(c.sala.data());
            if (ehLatin1) {
                c.feitio = alargaLatin1(reinterpret_cast<const unsigned char*>(latin1.data()), n, d);
            } else {
                if (n > 0)
                    std::memcpy(d, utf16.utf16(), static_cast<size_t>(n) * sizeof(char16_t));
                c.feitio.soAnsi = CabeNoAnsi(QStringView(d, n));
                c.feitio.soDigitos = soDigitos(QStringView(d, n));
            }
            c.naSala = true;
        }
        c.carregada = leitura_;
    }
    if (!c.naSala)
        c.variante = &c.campo->ValueRef();
}

QStringView Linha::textoDaCelula(const Celula& c, QString& copia) const
{
    if (c.naSala)
        return c.sala;
    if (c.texto)
        if (const QString* t = textoDe(*c.campo, *c.variante))
            return *t;
    copia = c.campo->AsString();
    return copia;
}

QString Linha::Texto(const Coluna& coluna)
{
    const Celula& c = celula(coluna);
    if (c.naSala)
        return c.sala;
    if (c.texto)
        if (const QString* t = textoDe(*c.campo, *c.variante))
            return *t;
    return c.campo->AsString();
}

QStringView Linha::vista(const Coluna& coluna)
{
    Celula& c = celula(coluna);
    if (c.naSala)
        return c.sala;
    if (c.texto)
        if (const QString* t = textoDe(*c.campo, *c.variante))
            return *t;
    c.vista = c.campo->AsString();
    return c.vista;
}

kt::Field& Linha::Dado(const Coluna& coluna) { return *celula(coluna).campo; }

int Linha::SlotValor(const QString& nome)
{
    static NomesColunas nomes;
    auto it = nomes.porNome.constFind(nome);
    if (it != nomes.porNome.constEnd())
        return *it;
    const int slot = static_cast<int>(nomes.nomes.size());
    nomes.porNome.insert(nome, slot);
    nomes.nomes.append(nome);
    return slot;
}

void Linha::DefineValor(const QString& nome, const QString& valor)
{
    const auto slot = static_cast<size_t>(SlotValor(nome));
    if (slot >= valores_.size())
        valores_.resize(slot + 1);
    valores_[slot] = valor;
}

const QString& Linha::ValorNoSlot(int slot) const
{
    static const QString vazio;
    return slot >= 0 && static_cast<size_t>(slot) < valores_.size() ? valores_[static_cast<size_t>(slot)] : vazio;
}

double Linha::numero(const Coluna& coluna)
{
    Celula& c = celula(coluna);
    // A number column reads as the field reads it (its own number, 0 for a null), once a row
    // after Antecipa.
    if (!c.texto) {
        if (c.numeroLido == leitura_ && naLinhaValida_)
            return c.numero;
        c.numero = c.campo->AsFloat();
        c.numeroLido = leitura_;
        return c.numero;
    }
    // Amounts come as digit strings: read those directly, anything else as the field would.
    const QString* guardado = c.naSala ? &c.sala : textoDe(*c.campo, *c.variante);
    const QString copia = guardado ? QString() : c.campo->AsString();
    const QString& t = guardado ? *guardado : copia;
    if (t.isEmpty() || t.size() > 15)
        return kt::StrToFloat(t);
    qint64 n = 0;
    for (QChar ch : t) {
        if (ch < u'0' || ch > u'9')
            return kt::StrToFloat(t);
        n = n * 10 + (ch.unicode() - u'0');
    }
    return static_cast<double>(n);
}

int Linha::Inteiro(const Coluna& coluna)
{
    const Celula& c = celula(coluna);
    if (c.texto && !c.naSala && guarda<int>(*c.variante))
        return *static_cast<const int*>(c.variante->constData());
    return c.campo->AsInteger();
}

QString Linha::IdentificaTitulo()
{
    for (const char* coluna : {"NUMERO_TITULO", "SEQUENCIAL_TITULO_RECEBER"}) {
        if (kt::Field* f = linhas_.FindField(QString::fromLatin1(coluna))) {
            const QString t = f->AsString().trimmed();
            if (!t.isEmpty())
                return t;
        }
    }
    return QStringLiteral("da linha %1").arg(linhas_.RecNo());
}

kt::Field* Linha::Emissao()
{
    if (!emissaoProcurada_) {
        emissao_ = linhas_.FindField(QStringLiteral("DATA_EMISSAO"));
        emissaoProcurada_ = true;
    }
    return emissao_;
}

QStringView Linha::textoDaEmissao(const kt::Field& f)
{
    QLatin1StringView latin1;
    QStringView utf16;
    bool ehLatin1 = false;
    if (ehTexto(f) && f.TextoVista(latin1, utf16, ehLatin1)) {
        if (!ehLatin1)
            return utf16;
        textoEmissao_.resize(latin1.size());
        char16_t* d = reinterpret_cast<char16_t*>(textoEmissao_.data());
        for (qsizetype i = 0; i < latin1.size(); ++i)
            d[i] = static_cast<unsigned char>(latin1.data()[i]);
        return textoEmissao_;
    }
    textoEmissao_ = f.AsString();
    return textoEmissao_;
}

int Linha::LayoutDaLinha()
{
    static const Coluna layout("LAYOUT_REMESSA");
    if (!layoutLido_) {
        layout_ = Inteiro(layout);
        layoutLido_ = true;
    }
    return layout_;
}

void Linha::Escrito(QString& registro)
{
    anterior_.swap(registro);
    ++escritos_;
}

// ---------------------------------------------------------------- MontaRegistro

// What the building of a field reads of the row, as MontaRegistro does.
class AcessoDaMontagem {
public:
    // The column's text as the field's rule reads it, and what is known of it (nothing
    // when it is not in its room).
    static QStringView texto(Linha& linha, const Coluna& coluna, QString& copia, FeitioDoTexto& feitio)
    {
        const Linha::Celula& c = linha.celula(coluna);
        feitio = c.naSala ? c.feitio : FeitioDoTexto();
        return linha.textoDaCelula(c, copia);
    }
    static QStringView textoDaEmissao(Linha& linha, const kt::Field& f) { return linha.textoDaEmissao(f); }
};

namespace {

[[noreturn]] void recusaCampo(Linha& linha, const Tabela&, const Campo& c, const QString& problema, QStringView valor = {})
{
    RecusaRemessa r;
    r.campo = c.nome;
    r.inicio = c.inicio;
    r.fim = c.Fim();
    r.valor = valor.toString();
    r.problema = problema;
    // The account, the remittance's and the company's data and the values taken once from the
    // first row repeat on every title: one refusal says it.
    r.unica = c.fonte == Campo::Fonte::Valor || c.conteudo == Conteudo::Conta || c.conteudo == Conteudo::Codigo ||
              c.nome == u"NUMERO_REMESSA" || c.nome == u"DATA_REMESSA" || c.nome.contains(u"EMPRESA");
    linha.Recusa(std::move(r));
}

bool ehControle(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }


bool cortaPelaRegra(Regra r) { return r == Regra::N || r == Regra::A || r == Regra::UA || r == Regra::UAR || r == Regra::URA; }

bool ehRegraDeTexto(Regra r) { return NaturezaDaRegra(r) == Natureza::Texto; }

// A text value with each character that Windows-1252 cannot hold (an emoji, a CJK
// character, a C1 control) as one blank, so that what follows keeps its place; null when
// there is none. Under the rules that remove accents, a character they map into the code
// page stays. A fixed-width value (Regra::Texto) keeps its length with blanks at the end.
bool trocaForaDoAnsi(QStringView valor, Regra regra, const char16_t* acentos, QString& destino)
{
    // Most values fit as they are: told by one pass, without a look at the rule.
    if (CabeNoAnsi(valor))
        return false;
    const char16_t* s = valor.utf16();
    const qsizetype n = valor.size();
    qsizetype i = 0;
    while (i < n && s[i] < 0x80)
        ++i;
    const bool semAcentos = regra == Regra::UAR || regra == Regra::URA;
    const auto cabe = [&](char16_t c) { return CabeNoAnsi(c) || (semAcentos && CabeNoAnsi(acentos[c])); };
    // Accented letters fit the code page: a copy is made only from the first character that
    // does not.
    while (i < n && cabe(s[i]))
        ++i;
    if (i == n)
        return false;
    bool trocou = false;
    QString r;
    r.reserve(n);
    r.append(QStringView(s, i));
    for (; i < n; ++i) {
        const char16_t c = s[i];
        if (cabe(c)) {
            r.append(QChar(c));
            continue;
        }
        trocou = true;
        r.append(u' ');
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1]))
            ++i;
    }
    if (!trocou)
        return false;
    if (regra == Regra::Texto)
        r.append(QString(n - r.size(), u' '));
    destino = std::move(r);
    return true;
}

// A day of the Gregorian calendar, as QDate takes it (there is no year 0); compared as
// QDate compares days. Read once a record for each date it writes: QDate costs more.
struct Dia {
    int ano = 0, mes = 0, dia = 0;
    bool valido = false;

    Dia() = default;
    Dia(int a, int m, int d) : ano(a), mes(m), dia(d)
    {
        static constexpr int kDias[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        if (ano <= 0 || mes < 1 || mes > 12 || dia < 1)
            return;
        // 29 February only in a leap year.
        const bool bissexto = mes == 2 && ((ano % 4 == 0 && ano % 100 != 0) || ano % 400 == 0);
        valido = dia <= kDias[mes - 1] + (bissexto ? 1 : 0);
    }
    bool operator<(const Dia& o) const
    {
        return ano != o.ano ? ano < o.ano : mes != o.mes ? mes < o.mes : dia < o.dia;
    }
};

// DDMMYY (years 00-49 are 20xx), DDMMYYYY or YYYYMMDD; invalid when it is none of these
// or no such day.
Dia leData(QStringView t)
{
    if ((t.size() != 6 && t.size() != 8) || !soDigitos(t))
        return Dia();
    // Digits only, checked above: each part read straight from them.
    const char16_t* p = t.utf16();
    const auto numero = [&](qsizetype de, qsizetype quantos) {
        int n = 0;
        for (qsizetype i = de; i < de + quantos; ++i)
            n = n * 10 + (p[i] - u'0');
        return n;
    };
    const int dia = (p[0] - u'0') * 10 + (p[1] - u'0'), mes = (p[2] - u'0') * 10 + (p[3] - u'0');
    int ano;
    if (t.size() == 6) {
        ano = (p[4] - u'0') * 10 + (p[5] - u'0');
        ano += ano < 50 ? 2000 : 1900;
    } else {
        ano = numero(4, 4);
    }
    const Dia data(ano, mes, dia);
    if (data.valido || t.size() == 6)
        return data;
    // The CNAB 240 instruction dates come as YYYYMMDD.
    return Dia(numero(0, 4), numero(4, 2), numero(6, 2));
}

inline bool vazioOuZeros(QStringView t)
{
    const char16_t* p = t.utf16();
    for (qsizetype i = 0, n = t.size(); i < n; ++i)
        if (p[i] != u'0')
            return false;
    return true;
}

// Every record is scanned: eight characters at a time where the processor allows it.
bool temControle(QStringView t)
{
    const char16_t* p = t.utf16();
    const qsizetype n = t.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i limite = _mm_set1_epi16(0x1F);
    const __m128i del = _mm_set1_epi16(0x7F);
    const __m128i zero = _mm_setzero_si128();
    __m128i achados = zero;
    for (; i + 8 <= n; i += 8) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // c - 31 saturates at 0 exactly for the codes 0 to 31.
        achados = _mm_or_si128(achados, _mm_cmpeq_epi16(_mm_subs_epu16(c, limite), zero));
        achados = _mm_or_si128(achados, _mm_cmpeq_epi16(c, del));
    }
    if (_mm_movemask_epi8(achados))
        return true;
#endif
    for (; i < n; ++i)
        if (p[i] < 0x20 || p[i] == 0x7F)
            return true;
    return false;
}

// A record's sequence number that its field cannot hold (past 999999 in six positions)
// would wrap silently; the file stops before it is written.
[[noreturn]] void recusaNumeracao(Linha& linha, const Campo& c)
{
    RecusaRemessa r;
    r.frase = true;
    r.campo = c.nome;
    r.problema = QStringLiteral("A remessa passa de %1 registros, o maior número sequencial que as posições %2 a %3 comportam")
                     .arg(QString(c.largura, u'9'))
                     .arg(c.inicio)
                     .arg(c.Fim());
    linha.Recusa(std::move(r));
}

QString valorDoCampo(const Campo& c, Linha& linha)
{
    switch (c.fonte) {
    case Campo::Fonte::Nada:
        return QString();
    case Campo::Fonte::Constante:
        return c.texto;
    case Campo::Fonte::Coluna:
        return linha.Dado(c.coluna).AsString();
    case Campo::Fonte::Valor:
        return linha.ValorNoSlot(c.valor);
    case Campo::Fonte::Calculo:
        return c.calculo(linha);
    case Campo::Fonte::NumeroRegistro:
        return QString::number(linha.NumeroRegistro());
    }
    return QString();
}

// ---- the rules written in place: a field's w positions of a record sized beforehand

// Eight characters at a time, the last eight ending at n over the ones before; four at a
// time below eight. A field's value is never in the record it is written to: d and s do not
// overlap.
[[gnu::always_inline]] inline void copia(char16_t* d, const char16_t* s, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i ultimos = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 8));
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), ultimos);
        return;
    }
#endif
    if (n >= 4) {
        quint64 primeiros, ultimos;
        std::memcpy(&primeiros, s, sizeof primeiros);
        std::memcpy(&ultimos, s + n - 4, sizeof ultimos);
        std::memcpy(d, &primeiros, sizeof primeiros);
        std::memcpy(d + n - 4, &ultimos, sizeof ultimos);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        d[i] = s[i];
}

[[gnu::always_inline]] inline void enche(char16_t* d, char16_t c, qsizetype n)
{
#if defined(__SSE2__)
    if (n >= 8) {
        const __m128i v = _mm_set1_epi16(static_cast<short>(c));
        for (qsizetype i = 0; i + 8 <= n; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 8), v);
        return;
    }
#endif
    if (n >= 4) {
        const quint64 quatro = 0x0001000100010001ull * c;
        std::memcpy(d, &quatro, sizeof quatro);
        std::memcpy(d + n - 4, &quatro, sizeof quatro);
        return;
    }
    for (qsizetype i = 0; i < n; ++i)
        d[i] = c;
}

inline char16_t maiuscula(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }


// The rule over w positions at d: exactly what AplicaRegra appends when the value fits
// (semAcento: tabelaMaiusculasSemAcento). False, with nothing promised about d, when it does
// not fit (K, S, Texto).
bool escreveRegra(char16_t* d, Regra regra, QStringView valor, int w, const char16_t* semAcento)
{
    const char16_t* s = valor.utf16();
    switch (regra) {
    case Regra::N: {
        const QStringView t = aparado(valor);
        const qsizetype n = std::min<qsizetype>(t.size(), w);
        enche(d, u'0', w - n);
        copia(d + (w - n), t.utf16(), n);
        return true;
    }
    case Regra::A:
    case Regra::UA:
    case Regra::UAR: {
        const QStringView t = aparado(valor);
        const qsizetype n = std::min<qsizetype>(t.size(), w);
        const char16_t* o = t.utf16();
        if (regra == Regra::A)
            copia(d, o, n);
        else if (regra == Regra::UA)
            for (qsizetype i = 0; i < n; ++i)
                d[i] = maiuscula(o[i]);
        else
            for (qsizetype i = 0; i < n; ++i)
                d[i] = semAcento[o[i]];
        // RetiraAcentos leaves blanks alone: the padding is the same before or after it.
        enche(d + n, u' ', w - n);
        return true;
    }
    case Regra::URA: {
        // Upper case and RetiraAcentos come before the trimming: a quote at either end
        // becomes a blank that A then removes.
        const auto limpo = [&](qsizetype i) { return semAcento[s[i]]; };
        qsizetype i = 0, f = valor.size();
        while (i < f && limpo(i) <= 32)
            ++i;
        while (f > i && limpo(f - 1) <= 32)
            --f;
        const qsizetype n = std::min<qsizetype>(f - i, w);
        for (qsizetype k = 0; k < n; ++k)
            d[k] = limpo(i + k);
        enche(d + n, u' ', w - n);
        return true;
    }
    case Regra::Z:
        enche(d, u'0', w);
        return true;
    case Regra::B:
        enche(d, u' ', w);
        return true;
    case Regra::K:
        if (valor.size() > w)
            return false;
        enche(d, u'0', w - valor.size());
        copia(d + (w - valor.size()), s, valor.size());
        return true;
    case Regra::S:
        if (valor.size() > w)
            return false;
        copia(d, s, valor.size());
        enche(d + valor.size(), u' ', w - valor.size());
        return true;
    case Regra::Texto:
        if (valor.size() != w)
            return false;
        copia(d, s, w);
        return true;
    }
    return false;
}

// largura: what the layout gives the value, the field's width unless a hook takes less of it.
[[noreturn]] void recusaLongo(Linha& linha, const Tabela& tabela, const Campo& c, qsizetype tamanho, int largura,
                              QStringView valor)
{
    recusaCampo(linha, tabela, c, maisQueOCampo(tamanho, largura), valor);
}

// What a field's content asks of its value before the rule fits it: the value to fit
// (a CPF/CNPJ without its punctuation, a text without what the code page cannot hold).
QStringView confereAntes(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QString& copiado,
                         bool soAnsi)
{
    if (!c.Numerico() && !soAnsi) {
        QString trocado;
        if (trocaForaDoAnsi(valor, c.regra, tabelaAcentos().data(), trocado)) {
            copiado = std::move(trocado);
            valor = copiado;
        }
    }
    const QStringView aparado_ = aparado(valor);
    if (c.conteudo == Conteudo::Inscricao) {
        // "12.345.678/0001-90" is written as its digits; anything else but digits is refused.
        if (std::any_of(aparado_.begin(), aparado_.end(), [](QChar ch) { return ch == u'.' || ch == u'/' || ch == u'-'; })) {
            QString digitos;
            for (QChar ch : aparado_)
                if (ch != u'.' && ch != u'/' && ch != u'-')
                    digitos.append(ch);
            copiado = std::move(digitos);
            valor = copiado;
        }
        // Zeros on the left of a CNPJ (a 15-digit field's value) are only its fill.
        const QStringView t = aparado(valor);
        const bool preenchido = t.size() > 14 && vazioOuZeros(t.first(t.size() - 14));
        if (soDigitos(t) && !vazioOuZeros(t) && t.size() != 11 && t.size() != 14 && !preenchido)
            recusaCampo(linha, tabela, c,
                        QStringLiteral("contém \"%1\", que não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)").arg(t), valor);
        // Where the field is narrower than such a value, the rule would cut its last digits:
        // the fill goes instead.
        if (preenchido && soDigitos(t) && t.size() > c.largura && c.largura >= 14 && cortaPelaRegra(c.regra))
            return t.last(c.largura);
        return valor;
    }
    if (c.conteudo == Conteudo::Valor && aparado_.startsWith(u'-'))
        recusaCampo(linha, tabela, c,
                    QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(aparado_), valor);
    // A number of the layout's own (a remittance's number, a percentage) is never cut
    // either: its leftmost digits would be another number.
    const bool numeroProprio = c.conteudo == Conteudo::Comum && c.regra == Regra::N;
    if ((NaoSeCorta(c.conteudo) || numeroProprio) && cortaPelaRegra(c.regra) && aparado_.size() > c.largura)
        recusaLongo(linha, tabela, c, aparado_.size(), c.largura, valor);
    return valor;
}

// An agency or an account, whatever the rule that writes it.
bool ehContaOuAgencia(const Campo& c)
{
    if (c.conteudo != Conteudo::Conta)
        return false;
    for (const char16_t* nome : {u"PREFIXO_AGENCIA", u"CODIGO_AGENCIA", u"AGENCIA", u"CONTA_CORRENTE", u"NUMERO_CONTA", u"CONTA"})
        if (c.nome == nome)
            return true;
    return false;
}

// The letters a nosso número's last character may be: the layout's own, and the check
// digit "P" of the Bradesco number (and "X" of Banco do Brasil's) where a field carries the
// number of a correspondent bank.
bool letraDoDigito(const Campo& c, Linha& linha, QChar ultimo)
{
    if (linha.LetrasDoDigito().contains(ultimo))
        return true;
    if (c.nome == u"NOSSO_NUMERO_BRADESCO")
        return ultimo == u'P';
    if (c.nome.startsWith(u"NOSSO_NUMERO_BCO"))
        return ultimo == u'P' || ultimo == u'X';
    return false;
}

// The bank's number as written: its digits, blanks of the fill around them, and a last
// check digit that may be a letter where the layout allows one.
void confereNossoNumero(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QStringView escrito)
{
    if (temControle(escrito))
        recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
    QStringView t = aparado(escrito);
    if (!t.isEmpty() && !ehDigito(t.back().unicode()) && letraDoDigito(c, linha, t.back()))
        t.chop(1);
    if (soDigitos(t))
        return;
    recusaCampo(linha, tabela, c,
                QStringLiteral("contém \"%1\", que não é um número%2")
                    .arg(aparado(valor),
                         linha.LetrasDoDigito().isEmpty()
                             ? QString()
                             : QStringLiteral(" (só o dígito verificador, no fim, pode ser %1)").arg(linha.LetrasDoDigito())),
                valor);
}

// A field of digits as written: digits only (a text rule may leave it blank); a date a
// real one, the due date given and not before the issue date. A nosso número, an agency
// and an account are checked whatever their rule.
void confereDigitos(const Campo& c, Linha& linha, const Tabela& tabela, QStringView valor, QStringView escrito)
{
    if (c.conteudo == Conteudo::NossoNumero) {
        confereNossoNumero(c, linha, tabela, valor, escrito);
        return;
    }
    // A check digit keeps the letters that some banks give it ("X", "P"), a code of the
    // layout its letters; a control character in them still stops the file.
    if (c.conteudo == Conteudo::Codigo || c.conteudo == Conteudo::Alfanumerico) {
        if (temControle(escrito))
            recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
        return;
    }
    // Under a text rule only an agency and an account are digits; blanks at the ends are a
    // text rule's fill.
    if (!c.Numerico() && !ehContaOuAgencia(c))
        return;
    const QStringView digitos = ehRegraDeTexto(c.regra) ? aparado(escrito) : escrito;
    if (!soDigitos(digitos)) {
        const bool branco = std::all_of(escrito.begin(), escrito.end(), [](QChar ch) { return ch == u' '; });
        if (branco && ehRegraDeTexto(c.regra) && c.conteudo != Conteudo::Vencimento)
            return;
        if (temControle(escrito))
            recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), valor);
        recusaCampo(linha, tabela, c, QStringLiteral("contém \"%1\", que não é um número").arg(aparado(valor)), valor);
    }
    if (c.conteudo != Conteudo::Data && c.conteudo != Conteudo::Vencimento)
        return;
    const QStringView t = aparado(valor);
    if (vazioOuZeros(t)) {
        if (c.conteudo == Conteudo::Vencimento)
            recusaCampo(linha, tabela, c, QStringLiteral("está vazio, e o título precisa de uma data de vencimento"), valor);
        return;
    }
    const Dia data = leData(t);
    if (!data.valido)
        recusaCampo(linha, tabela, c, QStringLiteral("contém \"%1\", que não é uma data válida").arg(t), valor);
    if (c.conteudo != Conteudo::Vencimento || !linha.EmLinha())
        return;
    if (kt::Field* f = linha.Emissao()) {
        const QStringView emissao = AcessoDaMontagem::textoDaEmissao(linha, *f).trimmed();
        const Dia de = leData(emissao);
        if (de.valido && data < de)
            recusaCampo(linha, tabela, c,
                        QStringLiteral("contém o vencimento \"%1\", anterior à emissão \"%2\"").arg(t, emissao), valor);
    }
}

// Whether a field writes digits under N or K that need no more than escreveDigitos checks.
inline bool digitosDiretos(const Campo& c)
{
    if ((c.regra != Regra::N && c.regra != Regra::K) || !c.Numerico())
        return false;
    switch (c.conteudo) {
    case Conteudo::Comum:
    case Conteudo::Valor:
    case Conteudo::Data:
    case Conteudo::Vencimento:
    case Conteudo::Inscricao:
    case Conteudo::Cep:
    case Conteudo::Sequencia:
    case Conteudo::Conta:
        return true;
    default:
        return false;
    }
}

// The usual value of a field of digits (digitosDiretos): its digits (trimmed under N), no
// more than the field holds, with zeros before them; a CPF or CNPJ of 11 or 14 digits (or
// zeros); a date a real one, a due date given and not before the issue date. That is what
// the rule writes and confereAntes and confereDigitos pass; false, with nothing promised
// about d, for anything else, which they then take.
bool escreveDigitos(const Campo& c, Linha& linha, QStringView valor, bool soDigitosJa, char16_t* d)
{
    const QStringView t = soDigitosJa || c.regra != Regra::N ? valor : aparado(valor);
    const qsizetype n = t.size();
    if (n > c.largura || (!soDigitosJa && !soDigitos(t)))
        return false;
    if (c.conteudo == Conteudo::Inscricao && n != 11 && n != 14 && !vazioOuZeros(t))
        return false;
    if (c.conteudo == Conteudo::Data || c.conteudo == Conteudo::Vencimento) {
        if (vazioOuZeros(t)) {
            if (c.conteudo == Conteudo::Vencimento)
                return false;
        } else {
            const Dia data = leData(t);
            if (!data.valido)
                return false;
            if (c.conteudo == Conteudo::Vencimento && linha.EmLinha())
                if (kt::Field* f = linha.Emissao()) {
                    const Dia de = leData(AcessoDaMontagem::textoDaEmissao(linha, *f).trimmed());
                    if (de.valido && data < de)
                        return false;
                }
        }
    }
    enche(d, u'0', c.largura - n);
    copia(d + (c.largura - n), t.utf16(), n);
    return true;
}

// Whether a text field asks nothing of a value that Windows-1252 holds as it is but what
// its rule writes (escreveRegra, false where it does not fit).
inline bool textoDireto(const Campo& c)
{
    if (c.Numerico() || c.regra == Regra::URA)
        return false;
    return c.conteudo == Conteudo::Comum || c.conteudo == Conteudo::Titulo || c.conteudo == Conteudo::Alfanumerico;
}

// The field being built, for the refusals of the hooks and reads it runs; cleared however
// the field ends.
class CampoEmConstrucao {
public:
    CampoEmConstrucao(const Campo*& atual, const Campo& c) : atual_(atual) { atual_ = &c; }
    ~CampoEmConstrucao() { atual_ = nullptr; }
    CampoEmConstrucao(const CampoEmConstrucao&) = delete;
    CampoEmConstrucao& operator=(const CampoEmConstrucao&) = delete;

private:
    const Campo*& atual_;
};

// One field of a record into its positions at d.
void montaCampo(const Campo& c, const Tabela& tabela, Linha& linha, char16_t* d, const char16_t* semAcento)
{
    char16_t digitos[12];
    QStringView valor;
    QString copiado;
    FeitioDoTexto feitio;   // what is known of valor
    switch (c.fonte) {
    case Campo::Fonte::Coluna:
        // A column kept as text is read where the row keeps it, without a copy.
        valor = AcessoDaMontagem::texto(linha, c.coluna, copiado, feitio);
        break;
    case Campo::Fonte::Valor:
        valor = linha.ValorNoSlot(c.valor);
        break;
    case Campo::Fonte::NumeroRegistro: {
        unsigned n = static_cast<unsigned>(linha.NumeroRegistro());
        char16_t* fim = digitos + 12;
        char16_t* q = fim;
        do {
            *--q = static_cast<char16_t>(u'0' + n % 10);
            n /= 10;
        } while (n);
        if (fim - q > c.largura)
            recusaNumeracao(linha, c);
        valor = QStringView(q, fim - q);
        feitio = {true, true};
        break;
    }
    default:
        try {
            valor = copiado = valorDoCampo(c, linha);
        } catch (const ValorLongo& e) {
            recusaLongo(linha, tabela, c, e.tamanho, e.largura, e.valor);
        } catch (const ErroConversao& e) {
            // A value that is not the number the layout reads it as: the message names the
            // title and the field.
            recusaCampo(linha, tabela, c, QStringLiteral("não pôde ser lido (%1)").arg(e.mensagem()));
        }
        break;
    }
    if (digitosDiretos(c)) {
        if (escreveDigitos(c, linha, valor, feitio.soDigitos, d))
            return;
    } else if (textoDireto(c) && (feitio.soAnsi || CabeNoAnsi(valor)) &&
               escreveRegra(d, c.regra, valor, c.largura, semAcento)) {
        return;
    }
    if (c.Numerico() || c.conteudo != Conteudo::Comum)
        valor = confereAntes(c, linha, tabela, valor, copiado, feitio.soAnsi);
    else if (!feitio.soAnsi && trocaForaDoAnsi(valor, c.regra, tabelaAcentos().data(), copiado))
        valor = copiado;
    if (escreveRegra(d, c.regra, valor, c.largura, semAcento)) {
        if (c.Numerico() || c.conteudo == Conteudo::NossoNumero || c.conteudo == Conteudo::Conta)
            confereDigitos(c, linha, tabela, valor, QStringView(d, c.largura));
        return;
    }
    // K, S and a value of its own width (Texto) are the rules that can fail.
    if (valor.size() > c.largura)
        recusaCampo(linha, tabela, c, maisQueOCampo(valor.size(), c.largura), valor);
    recusaCampo(linha, tabela, c,
                QStringLiteral("tem %1 caracteres, e o layout pede exatamente %2").arg(valor.size()).arg(c.largura), valor);
}

} // namespace

// A column or working value whose usual value MontaRegistro writes at once: digits that
// escreveDigitos writes, a column's text that textoDireto lets its rule write.
Tabela::Atalho Tabela::atalhoDe(const Campo& c)
{
    if (c.fonte == Campo::Fonte::Valor)
        return digitosDiretos(c) ? Tabela::Atalho::DigitosDoValor : Tabela::Atalho::Nenhum;
    if (c.fonte != Campo::Fonte::Coluna)
        return Tabela::Atalho::Nenhum;
    if (digitosDiretos(c))
        return c.conteudo == Conteudo::Data || c.conteudo == Conteudo::Vencimento || c.conteudo == Conteudo::Inscricao
                   ? Tabela::Atalho::Digitos
                   : Tabela::Atalho::SoDigitos;
    return textoDireto(c) ? Tabela::Atalho::Texto : Tabela::Atalho::Nenhum;
}

void MontaRegistro(const Tabela& tabela, Linha& linha, QString& registro)
{
    // Every field writes exactly its positions and the fields cover the record: sized once,
    // the record is written in place (the buffer of an earlier record is reused as it is).
    if (registro.size() != tabela.Tamanho() || !registro.isDetached())
        registro.resize(tabela.Tamanho());
    char16_t* p = reinterpret_cast<char16_t*>(registro.data());
    const char16_t* semAcento = tabelaMaiusculasSemAcento();
    linha.tabelaAtual_ = &tabela;
    if (linha.emLinha_)
        linha.tabelasDaLinha_.push_back(&tabela);
    const Tabela::Atalho* atalho = tabela.atalhos_.data();
    for (const Campo& c : tabela.plano_) {
        char16_t* d = p + (c.inicio - 1);
        const Tabela::Atalho a = *atalho++;
        if (a != Tabela::Atalho::Nenhum) {
            // The usual value, written as montaCampo would write it: a column's from the row's
            // room, a working value's where the call keeps it.
            const CampoEmConstrucao emConstrucao(linha.campoAtual_, c);
            try {
                if (a == Tabela::Atalho::DigitosDoValor) {
                    if (escreveDigitos(c, linha, linha.ValorNoSlot(c.valor), false, d))
                        continue;
                } else if (const Linha::Celula& cel = linha.celula(c.coluna); cel.naSala) {
                    if (a == Tabela::Atalho::SoDigitos) {
                        // Digits that fit are all escreveDigitos asks of these contents.
                        const qsizetype n = cel.sala.size();
                        if (cel.feitio.soDigitos && n <= c.largura) {
                            enche(d, u'0', c.largura - n);
                            copia(d + (c.largura - n), reinterpret_cast<const char16_t*>(cel.sala.constData()), n);
                            continue;
                        }
                    } else if (a == Tabela::Atalho::Digitos) {
                        if (cel.feitio.soDigitos && escreveDigitos(c, linha, cel.sala, true, d))
                            continue;
                    } else if (cel.feitio.soAnsi && escreveRegra(d, c.regra, cel.sala, c.largura, semAcento)) {
                        continue;
                    }
                }
                montaCampo(c, tabela, linha, d, semAcento);
            } catch (const CampoRecusado&) {
                enche(d, u' ', c.largura);
            }
            continue;
        }
        if (c.fonte == Campo::Fonte::Constante) {
            // Constants come fitted from the table (planeja), runs of them joined.
            copia(d, QStringView(c.texto).utf16(), c.largura);
            continue;
        }
        if (c.fonte == Campo::Fonte::Nada) {
            escreveRegra(d, c.regra, QStringView(), c.largura, semAcento);
            continue;
        }
        const CampoEmConstrucao emConstrucao(linha.campoAtual_, c);
        try {
            montaCampo(c, tabela, linha, d, semAcento);
        } catch (const CampoRecusado&) {
            // Gathered with the others: the field stays blank and the record goes on.
            enche(d, u' ', c.largura);
        }
    }
    // A control character (a tab, a line break that would split the record) becomes one
    // blank in a text field; in a field of digits it stops the file.
    if (temControle(registro)) {
        QChar* q = registro.data();
        for (const Campo& c : tabela.Campos()) {
            const QStringView trecho = QStringView(registro).mid(c.inicio - 1, c.largura);
            if (!temControle(trecho))
                continue;
            if (c.Numerico()) {
                try {
                    recusaCampo(linha, tabela, c, QStringLiteral("contém um caractere de controle"), trecho);
                } catch (const CampoRecusado&) {
                }
            }
            for (int i = c.inicio - 1; i < c.Fim(); ++i)
                if (ehControle(q[i]))
                    q[i] = u' ';
        }
    }
}

// ---------------------------------------------------------------- refusals

void Linha::completa(RecusaRemessa& r)
{
    if (r.titulo.isEmpty() && r.registro.isEmpty() && !r.frase) {
        if (emLinha_)
            r.titulo = IdentificaTitulo();
        else
            r.registro = tabelaAtual_ ? tabelaAtual_->Tipo() : QString();
    }
    if (!r.campo.isEmpty() && r.inicio == 0 && campoAtual_) {
        r.inicio = campoAtual_->inicio;
        r.fim = campoAtual_->Fim();
    }
}

void Linha::AnotaRecusa(RecusaRemessa r)
{
    completa(r);
    // One refusal of a field for each title, and of a record's field (or a limit of the
    // file) once: the same value read again says nothing new.
    if (emLinha_ && !r.frase && !r.unica) {
        if (RecusadoNaLinha(r.campo))
            return;
        recusadosNaLinha_.push_back(r.campo);
    } else {
        if (emLinha_)
            recusadosNaLinha_.push_back(r.campo);
        const QString chave = (r.unica ? QStringLiteral("*") : r.registro + u'|' + r.titulo) + u'|' + r.campo +
                              (r.frase ? u'|' + r.problema : QString());
        if (std::find(recusadosFora_.begin(), recusadosFora_.end(), chave) != recusadosFora_.end())
            return;
        recusadosFora_.push_back(chave);
    }
    recusas_.push_back(std::move(r));
}

void Linha::Recusa(RecusaRemessa r)
{
    if (!coleta_) {
        completa(r);
        form_.ExibeMensagem(MensagemDasRecusas({r}), erro);
        Abort();
    }
    AnotaRecusa(std::move(r));
    throw CampoRecusado();
}

void Linha::RecusaCampo(const QString& problema, const QString& motivoBanco)
{
    RecusaRemessa r;
    r.campo = campoAtual_ ? campoAtual_->nome : QString();
    r.problema = problema;
    r.motivoBanco = motivoBanco;
    Recusa(std::move(r));
}

bool Linha::RecusadoNaLinha(const QString& campo) const
{
    return std::find(recusadosNaLinha_.begin(), recusadosNaLinha_.end(), campo) != recusadosNaLinha_.end();
}

const Campo* Linha::CampoQueLeu(const Coluna& coluna) const
{
    if (!LidaNaLinha(coluna))
        return nullptr;
    for (const Tabela* t : tabelasDaLinha_)
        for (const Campo& c : t->Campos())
            if (c.fonte == Campo::Fonte::Coluna && c.coluna.Slot() == coluna.Slot())
                return &c;
    return celulas_[static_cast<size_t>(coluna.Slot())].lidaPor;
}

QString Linha::MotivoDoBanco(Conferencia conferencia) const
{
    return motivos_ ? motivos_->Descreve(conferencia) : QString();
}

void Linha::lida(const Coluna& coluna, Celula& c)
{
    c.lida = leitura_;
    c.lidaPor = campoAtual_;
    // An amount of a title is checked as it is read, before a hook sums, subtracts or cuts
    // it: a sign or a letter would otherwise be lost in the result.
    if (emLinha_ && coluna.ConteudoDaColuna() == Conteudo::Valor)
        confereValorLido(coluna, c);
}

void Linha::confereValorLido(const Coluna& coluna, const Celula& c)
{
    const kt::Field& campo = *c.campo;
    // The usual amount, digits in the room, needs nothing more.
    if (c.naSala && (c.feitio.soDigitos || soDigitos(aparado(c.sala))))
        return;
    static const QVariant nulo;
    const QVariant& valor = c.naSala ? nulo : c.texto ? *c.variante : campo.ValueRef();
    if (!c.naSala && valor.isNull())
        return;
    RecusaRemessa r;
    r.campo = coluna.Nome();
    if (!c.texto) {
        const double numero = campo.AsFloat();
        if (numero >= 0)
            return;
        r.valor = campo.AsString();
        r.problema = QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(r.valor);
        Recusa(std::move(r));
    }
    const QString* guardado = c.naSala ? &c.sala : textoDe(campo, valor);
    const QString texto = guardado ? *guardado : campo.AsString();
    const QStringView t = aparado(texto);
    if (soDigitos(t))
        return;
    r.valor = texto;
    if (t.startsWith(u'-'))
        r.problema = QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(t);
    else if (temControle(t))
        r.problema = QStringLiteral("contém um caractere de controle");
    else
        r.problema = QStringLiteral("contém \"%1\", que não é um número").arg(t);
    Recusa(std::move(r));
}

QString NumeroNoCampo(Linha& linha, const QString& numero, int largura)
{
    const QStringView t = aparado(numero);
    if (t.size() <= largura)
        return t.toString();
    if (vazioOuZeros(t.first(t.size() - largura)))
        return t.last(largura).toString();
    const Campo* c = linha.CampoAtual();
    RecusaRemessa r;
    r.frase = true;
    r.campo = c ? c->nome : QString();
    r.problema = c ? QStringLiteral("A remessa passa de %1 registros, o maior número sequencial que as posições %2 a %3 comportam")
                         .arg(QString(largura, u'9'))
                         .arg(c->inicio)
                         .arg(c->Fim())
                   : QStringLiteral("A remessa passa de %1 registros, o maior número sequencial que o layout comporta")
                         .arg(QString(largura, u'9'));
    linha.Recusa(std::move(r));
}

} // namespace kt::layouts
