/*
 * Gives the writers the current row as text and numbers, through cells indexed by the column's
 * slot, and gathers the refusals of what is read. A cell finds its field once; carrega then copies
 * the value's text into the cell's own string (sala) where the field can show it, and otherwise
 * keeps a pointer to the field's value. Cached values carry the number of the reading they came
 * from, compared with leitura_. A refusal goes through Recusa, which notes it and throws
 * CampoRecusado while collecting, and otherwise shows it and aborts.
 */
#include "layouts/linha_registro.h"

#include "layouts/numeros_registro.h"
#include "layouts/registro.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace kt::layouts {

namespace {

// A name's slot is its index in nomes and its value in porNome, so both must grow together. Names
// are never removed, which keeps a slot valid once given.
struct NomesColunas {
    QHash<QString, int> porNome;
    QStringList nomes;
};

NomesColunas& nomesColunas()
{
    // Built on first use, so a Coluna constructed during another file's static initialization
    // finds it ready.
    static NomesColunas s;
    return s;
}

// The variant's type told by its type pointer: inline, where typeId() calls into Qt.
template <class T>
bool guarda(const QVariant& v)
{
    const auto& d = v.data_ptr();
    return !d.is_null && d.typeInterface() == QMetaType::fromType<T>().iface();
}

// TextoGuardado over the field's value already at hand.
inline const QString* textoDe(const kt::Field& f, const QVariant& v)
{
    if (f.DataType() != kt::FieldType::String && f.DataType() != kt::FieldType::Memo)
        return nullptr;
    // The pointer leads into the variant itself and is good only while that value stays unchanged.
    if (guarda<QString>(v))
        return static_cast<const QString*>(v.constData());
    return f.TextoGuardado();
}

inline const QString* textoDaColuna(const kt::Field& f) { return textoDe(f, f.ValueRef()); }

bool ehTexto(const kt::Field& f) { return f.DataType() == kt::FieldType::String || f.DataType() == kt::FieldType::Memo; }

} // namespace

const QString* TextoDaColuna(const kt::Field& f) { return textoDaColuna(f); }

QStringList ColunasNomeadas() { return nomesColunas().nomes; }

Coluna::Coluna(const QString& nome) : nome_(nome), conteudo_(ConteudoDoNome(nome))
{
    NomesColunas& s = nomesColunas();
    auto it = s.porNome.constFind(nome);
    // Columns of the same name share one slot, and so one cell in each Linha. The match is exact:
    // names that differ only in case get two slots.
    if (it != s.porNome.constEnd()) {
        slot_ = *it;
        return;
    }
    slot_ = static_cast<int>(s.nomes.size());
    s.porNome.insert(nome, slot_);
    s.nomes.append(nome);
}

Linha::Linha(TContextoRemessa& form, kt::DataSet& linhas) : form_(form), linhas_(linhas) {}

// ---------------------------------------------------------------- the cells of the row

Linha::Celula& Linha::resolve(const Coluna& coluna)
{
    const auto slot = static_cast<size_t>(coluna.Slot());
    // Grows at once to the number of columns named so far: the first read of slot 5 with 40 names
    // makes 40 cells, instead of growing again for each higher slot.
    if (slot >= celulas_.size())
        celulas_.resize(std::max(slot + 1, static_cast<size_t>(nomesColunas().nomes.size())));
    Celula& c = celulas_[slot];
    if (!c.campo) {
        c.campo = &linhas_.FieldByName(coluna.Nome());
        c.texto = ehTexto(*c.campo);
    }
    return c;
}

void Linha::carrega(Celula& c)
{
    // Cleared first, so that a value the field cannot show as text, or a read outside a valid row,
    // falls through to variante below.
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
            // Texto hands out strings that share this buffer. The non-const data() detaches it, so
            // writing the new row's characters leaves a string kept from an earlier row as it was.
            char16_t* d = reinterpret_cast<char16_t*>(c.sala.data());
            if (ehLatin1) {
                c.feitio = AlargaLatin1(reinterpret_cast<const unsigned char*>(latin1.data()), n, d);
            } else {
                // An empty value may come with a null pointer, which memcpy does not accept even
                // for zero bytes.
                if (n > 0)
                    std::memcpy(d, utf16.utf16(), static_cast<size_t>(n) * sizeof(char16_t));
                c.feitio.soAnsi = CabeNoAnsi(QStringView(d, n));
                c.feitio.soDigitos = SoDigitos(QStringView(d, n));
            }
            c.naSala = true;
        }
        // Stamped only on a valid row; what is read outside one is not taken as loaded for this
        // reading.
        c.carregada = leitura_;
    }
    if (!c.naSala)
        c.variante = &c.campo->ValueRef();
}

// The view may point into the cell, into the field's value or into copia, which is filled only
// when neither of the others has the text ready. The caller's copia must therefore outlive the
// view.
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

void Linha::confereValorLido(const Coluna& coluna, const Celula& c)
{
    const kt::Field& campo = *c.campo;
    // The usual amount, digits in the room, needs nothing more.
    if (c.naSala && (c.feitio.soDigitos || SoDigitos(Aparado(c.sala))))
        return;
    // With the text in sala, carrega did not refresh variante, which may be unset or left from an
    // earlier reading; an empty variant takes its place.
    static const QVariant nulo;
    const QVariant& valor = c.naSala ? nulo : c.texto ? *c.variante : campo.ValueRef();
    if (!c.naSala && valor.isNull())
        return;
    RecusaRemessa r;
    r.campo = coluna.Nome();
    // In a number column only the sign can be wrong: 0 passes, -0.01 is refused.
    if (!c.texto) {
        const double numero = campo.AsFloat();
        if (numero >= 0)
            return;
        r.valor = campo.AsString();
        r.problema = QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(r.valor);
        // Recusa does not return, so a number column never reaches the text checks below.
        Recusa(std::move(r));
    }
    const QString* guardado = c.naSala ? &c.sala : textoDe(campo, valor);
    const QString texto = guardado ? *guardado : campo.AsString();
    const QStringView t = Aparado(texto);
    if (SoDigitos(t))
        return;
    r.valor = texto;
    // The sign is looked at before the rest, so "-12" is reported as negative and not as something
    // other than a number.
    if (t.startsWith(u'-'))
        r.problema = QStringLiteral("contém o valor negativo \"%1\", que o layout não aceita").arg(t);
    else if (TemControle(t))
        r.problema = QStringLiteral("contém um caractere de controle");
    else
        r.problema = QStringLiteral("contém \"%1\", que não é um número").arg(t);
    Recusa(std::move(r));
}

// ---------------------------------------------------------------- what hooks read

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

// Avoids a copy where the cell or the field holds the text; otherwise the converted text is kept
// in the cell. Either way the view lasts only until the column is loaded or viewed again.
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
    // A list apart from the columns' one: the same name may have different slots in the two. The
    // slots are common to every Linha, while the values belong to each.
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
    // A slot may have been named without a value defined in this Linha: slot 7 with three values
    // stored gives the empty text, static so that the reference stays valid.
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
    const QString* guardado = c.naSala ? &c.sala : textoDe(*c.campo, *c.variante);
    const QString copia = guardado ? QString() : c.campo->AsString();
    return NumeroDoTexto(guardado ? *guardado : copia);
}

int Linha::Inteiro(const Coluna& coluna)
{
    const Celula& c = celula(coluna);
    // A text column's variant may hold an int, which is taken without conversion. With the text in
    // sala, variante is not current and must not be read.
    if (c.texto && !c.naSala && guarda<int>(*c.variante))
        return *static_cast<const int*>(c.variante->constData());
    return c.campo->AsInteger();
}

QString Linha::IdentificaTitulo()
{
    // FindField lets either column be absent. A blank value passes on to the next column, and the
    // row number is the last resort, as in "da linha 7".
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
    // A flag of its own remembers an absent column too; testing emissao_ for null would search
    // again at every call.
    if (!emissaoProcurada_) {
        emissao_ = linhas_.FindField(QStringLiteral("DATA_EMISSAO"));
        emissaoProcurada_ = true;
    }
    return emissao_;
}

// The view points into the field or into textoEmissao_, which a later call may overwrite.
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
        // Widened through unsigned char: where char is signed, the byte E9 would otherwise become
        // FFE9 instead of 00E9.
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
    // The value holds until layoutLido_ is cleared, so that must happen whenever the row changes.
    if (!layoutLido_) {
        layout_ = Inteiro(layout);
        layoutLido_ = true;
    }
    return layout_;
}

void Linha::Escrito(QString& registro)
{
    // Swapping saves a copy: the record becomes the previous one, and the caller gets back the
    // older record's buffer, old contents included.
    anterior_.swap(registro);
    ++escritos_;
}

// ---------------------------------------------------------------- refusals

void Linha::completa(RecusaRemessa& r)
{
    // A refusal that already names its title or record, or is a whole sentence, keeps what it has.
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
    // Comes before the duplicate checks, because the key below is made of the title and record
    // filled in here.
    completa(r);
    // One refusal of a field for each title, and of a record's field (or a limit of the
    // file) once: the same value read again says nothing new.
    if (emLinha_ && !r.frase && !r.unica) {
        if (RecusadoNaLinha(r.campo))
            return;
        recusadosNaLinha_.push_back(r.campo);
    } else {
        // Noted for the row as well, so that RecusadoNaLinha also answers for these refusals.
        if (emLinha_)
            recusadosNaLinha_.push_back(r.campo);
        // A field CARTEIRA refused in a record of type 0 gives "0||CARTEIRA", and a refusal marked
        // unica gives "*|CARTEIRA". A sentence adds its problem, so two different ones about the
        // same field are both kept.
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
    // Thrown even when the refusal was dropped as a repeat, since the value is still not usable.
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
    // A field that takes the column directly comes first, in the order of the row's tables;
    // without one, the answer is the field recorded on the cell, which may be null.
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

QString NumeroNoCampo(Linha& linha, const QString& numero, int largura)
{
    const QStringView t = Aparado(numero);
    if (t.size() <= largura)
        return t.toString();
    // Only surplus zeros or blanks may be cut: for width 6, "00123456" becomes "123456", while
    // "1234567" is refused with 999999 as the limit.
    if (VazioOuZeros(t.first(t.size() - largura)))
        return t.last(largura).toString();
    const Campo* c = linha.CampoAtual();
    RecusaRemessa r;
    // As a whole sentence the refusal concerns the remittance, so completa does not attach the
    // current title to it.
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
