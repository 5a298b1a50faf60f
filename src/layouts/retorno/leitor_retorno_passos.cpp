/*
 * Builds the steps that make up a return reader: a step cuts a fixed-width field from a line, or
 * works on what earlier steps left in Leitura, and writes to a column or back to Leitura. A step
 * that reads a field normally also carries it as a CampoLido, so the places read are known without
 * running it. Order matters: keys, number and identification are read first, LocalizaTitulo and
 * LocalizaConta resolve them, and BuscaDados uses the result. The motive tables map an occurrence
 * and a code to a text, and cache composed texts behind a mutex.
 */
#include "layouts/retorno/leitor_retorno.h"
#include "layouts/retorno/leitor_retorno_partes.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>


namespace kt::layouts::retorno {

QString MensagemNomeArquivo(const QString& banco)
{
    return QStringLiteral("Nome do arquivo fora do padrão para o ") + banco
           + QStringLiteral(".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.");
}

QString MensagemLayoutCnab240(const QString& banco)
{
    return QStringLiteral("Layout \"CNAB240\" não disponível para o ") + banco + u'.';
}

// The form of the test is chosen once, when it is built, because it then runs on line after line.
// With {"1", "7", "8"} the types join into "178" and a line passes when its first character is one
// of them; an empty line fails. A single type that is blank, a control character or not exactly
// one character long sends the whole list to the comparison through campoVista.
std::function<bool(const QString&)> DetalheTipo(std::initializer_list<const char*> tipos)
{
    QStringList lista;
    QString caracteres;   // the types, when each is one printable character
    bool umCaractere = true;
    for (const char* t : tipos) {
        lista << QString::fromLatin1(t);
        umCaractere = umCaractere && lista.last().size() == 1 && lista.last()[0].unicode() > 32;
        caracteres += lista.last();
    }
    if (umCaractere)
        return [caracteres](const QString& linha) { return !linha.isEmpty() && caracteres.contains(linha[0]); };
    return [lista](const QString& linha) { return lista.contains(campoVista(linha, 1, 1)); };
}

// In CNAB 240, column 8 holds the record type, 3 for a detail, and column 14 the segment letter.
// The size test has to come first, since index 13 exists only from 14 characters on; a shorter
// line is simply not of this segment.
std::function<bool(const QString&)> Segmento240(QChar segmento)
{
    return [segmento](const QString& linha) {
        return linha.size() >= 14 && linha[7] == u'3' && linha[13] == segmento;
    };
}

// Changes only the field list of a copy. The action captured its own CampoLido when the step was
// built, so what it reads from the line stays the same.
Passo Passo::Dentro(int inicio) const
{
    Passo p = *this;
    for (CampoLido& c : p.campos_)
        c.Dentro(inicio);
    return p;
}

// Marks just the fields that lie wholly inside the given stretch. With inicio 38 and tamanho 25
// the stretch ends at 62: a field at 46 that ends at 55 is marked, one that ends at 63 is not. A
// field that is exactly the stretch itself is left alone, as it would otherwise be marked as lying
// inside itself.
Passo Passo::DentroSeCouber(int inicio, int tamanho) const
{
    Passo p = *this;
    for (CampoLido& c : p.campos_)
        if (inicio <= c.inicio && c.Fim() <= inicio + tamanho - 1 && !(c.inicio == inicio && c.largura == tamanho))
            c.Dentro(inicio);
    return p;
}

Passo Nulo(const QString& coluna)
{
    return [c = ColunaLida(coluna)](Leitura& l) { l.Anula(c); };
}

// The same CampoLido goes to the action and to the field list, so the two cannot drift apart.
// ColunaLida is built here, once per step, instead of on each line; the other field steps follow
// this pattern.
Passo Texto(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineTexto(c, campo); }, {campo});
}

Passo Numero(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoNumeroDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, campo); }, {campo});
}

Passo Quantia(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoQuantiaDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, campo); }, {campo});
}

// Adds to what the column already holds, so a step that sets the same column must run before this
// one or the sum is lost. With 1.50 in the row and 2.00 in the field, the column ends at 3.50.
Passo SomaQuantia(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoQuantiaDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, l.Numero(campo) + l.Campo(c).AsFloat()); },
                 {campo});
}

Passo Data(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoDataDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineDia(c, l.Dia(campo)); }, {campo});
}

// Copies the value the source has at that moment, so it belongs after the step that fills the
// source column.
Passo Copia(const QString& origem, const QString& destino)
{
    return [o = ColunaLida(origem), d = ColunaLida(destino)](Leitura& l) { l.Campo(d).CopiaDe(l.Campo(o)); };
}

// Accepts digits after blanks, or digits that start the field and are followed by blanks. "  123"
// and "123  " give 123, while "00123  ", " 123 ", "12A" and a blank field give 0, the value for no
// key.
double ChaveDoCampo(QStringView campo)
{
    const char16_t* p = campo.utf16();
    const qsizetype n = campo.size();
    qsizetype i = 0;
    while (i < n && p[i] == u' ')
        ++i;
    const qsizetype inicio = i;
    quint64 valor = 0;
    // The cast turns a character below '0' into a large unsigned value, so one comparison covers
    // both ends of the digit range. Past 19 digits valor may wrap around, which does no harm as it
    // is then not used.
    while (i < n && static_cast<char16_t>(p[i] - u'0') <= 9) {
        valor = valor * 10 + static_cast<char16_t>(p[i] - u'0');
        ++i;
    }
    if (i == inicio)
        return 0;
    if (i < n) {
        // Only blanks may follow, after a number of its own that starts the field: a number
        // written with zeros in front was zero-filled to the field's width, and blanks after
        // it stand where its last digits were.
        for (qsizetype k = i; k < n; ++k)
            if (p[k] != u' ')
                return 0;
        if (inicio > 0 || p[inicio] == u'0')
            return 0;
    }
    // Up to 19 digits the integer is exact; more go through the text's own conversion.
    return i - inicio <= 19 ? static_cast<double>(valor) : numeroDaVista(campo.sliced(inicio, i - inicio));
}

Passo LeChaveTitulo(int posicao, int tamanho)
{
    // A key cut by the end of the line would be another title's key (12345 read as
    // 1234): the frame refuses it and the key stays 0. A key not in a form the writers
    // write (ChaveDoCampo) is no key of ours and reads as 0 too.
    CampoLido campo(posicao, tamanho, Natureza::Numero, QStringLiteral("chave do título"));
    campo.DeChave(Chave::Titulo);
    return Passo([campo](Leitura& l) { l.chaveTitulo = l.chaveRecusada ? 0 : ChaveDoCampo(campo.Le(l.linha)); }, {campo});
}

namespace {

// The account's step and the title's read the same control field of a line: what it names
// is worked out once and kept with the field's characters, which say whether the next
// question is about the same field.
kt::layouts::ChavesDoControle chavesDaLinha(const Leitura& l, int controle, const kt::layouts::ControleDoModulo& forma)
{
    // A longer or empty control field is worked out afresh on each call and leaves the kept one
    // untouched.
    constexpr qsizetype kMaior = 32;
    struct Lidas {
        kt::layouts::ControleDoModulo forma;
        // The value -1 matches no field length, so the first question on a thread cannot hit the
        // unfilled buffer.
        qsizetype n = -1;
        char16_t texto[kMaior];
        kt::layouts::ChavesDoControle chaves;
    };
    // One per thread, so no lock is needed. Readers of different layouts on the same thread share
    // it, which is why the form is compared along with the characters.
    thread_local Lidas lidas;
    const QStringView campo = QStringView(l.linha).mid(controle - 1, forma.Largura());
    if (campo.isEmpty() || campo.size() > kMaior)
        return kt::layouts::LeChavesDoControle(forma, campo);
    const auto bytes = static_cast<size_t>(campo.size()) * sizeof(char16_t);
    // The length is compared before the characters, so memcmp stays within what was stored. The
    // form counts too: the same characters split 5 and 10 name other keys than when split 6 and 9.
    if (lidas.n == campo.size() && lidas.forma.conta == forma.conta && lidas.forma.titulo == forma.titulo
        && std::memcmp(lidas.texto, campo.utf16(), bytes) == 0)
        return lidas.chaves;
    // The keys are worked out before anything kept is changed, so an exception here leaves the
    // earlier entry whole.
    lidas.chaves = kt::layouts::LeChavesDoControle(forma, campo);
    lidas.forma = forma;
    lidas.n = campo.size();
    std::memcpy(lidas.texto, campo.utf16(), bytes);
    return lidas.chaves;
}

} // namespace

// The title's part starts right after the account's: with controle 38 and forma.conta 5 the listed
// field begins at 43, while chavesDaLinha still examines the control field from 38. A refused key
// gives 0 without a look at the line.
Passo LeChaveTituloDoControle(int controle, const kt::layouts::ControleDoModulo& forma)
{
    // The title key's own place is a field of the table (a key cut there refuses the
    // line's settlement); what it names is the whole control field's.
    CampoLido campo(controle + forma.conta, forma.titulo, Natureza::Numero, QStringLiteral("chave do título"));
    campo.DeChave(Chave::Titulo);
    return Passo([campo, controle, forma](Leitura& l) { l.chaveTitulo = l.chaveRecusada ? 0 : chavesDaLinha(l, controle, forma).titulo; },
                 {campo});
}

Passo LeChaveContaDoControle(int controle, const kt::layouts::ControleDoModulo& forma)
{
    // A form with no account part still sets the key, so that one left by an earlier line does not
    // carry over, and lists no field.
    if (forma.conta <= 0)
        return PassoProprio([](Leitura& l) { l.chaveConta = 0; });
    CampoLido campo(controle, forma.conta, Natureza::Numero, QStringLiteral("chave da conta"));
    campo.DeChave(Chave::Conta);
    return Passo(
        [campo, controle, forma](Leitura& l) {
            l.chaveConta = chavesDaLinha(l, controle, forma).conta;
            // The flag is only ever raised here, never lowered, because several steps may find an
            // account on the same line. LocalizaConta relies on it to decide whether the line must
            // match the return's account.
            l.contaNaLinha = l.contaNaLinha || l.chaveConta > 0;
        },
        {campo});
}

// Keeps the control field as identification only when chavesDaLinha recognises it as the module's
// own; any other content becomes an empty text and does not raise contaNaLinha. The field stays
// listed in both cases, since the list comes from the inner step.
Passo LeIdentificacaoDoControle(int controle, const kt::layouts::ControleDoModulo& forma)
{
    const Passo texto = LeIdentificacaoEmpresa(controle, forma.Largura());
    return Passo(
        [texto, controle, forma](Leitura& l) {
            if (chavesDaLinha(l, controle, forma).doModulo)
                texto(l);
            else
                l.identificacaoEmpresaBanco = QStringLiteral("");
        },
        texto.Campos());
}

// The number passes through NumeroNaLargura before it reaches NOSSO_NUMERO, so later steps that
// read the column, such as LocalizaTitulo, see the shaped number and not the raw field.
Passo NumeroNaForma(int posicao, int tamanho, const kt::layouts::FormaNumero& forma)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("NOSSO_NUMERO"));
    return Passo([campo, forma, c = ColunaLida(QStringLiteral("NOSSO_NUMERO"))](
                     Leitura& l) { l.DefineTexto(c, kt::layouts::NumeroNaLargura(forma, campo.Le(l.linha))); },
                 {campo});
}

// An account number of 0 counts as none: it is stored but does not raise contaNaLinha.
Passo LeNumeroConta(int posicao, int tamanho)
{
    CampoLido campo(posicao, tamanho, Natureza::Numero, QStringLiteral("número da conta"));
    campo.DeChave(Chave::Conta);
    return Passo(
        [campo](Leitura& l) {
            l.numeroConta = l.Numero(campo);
            l.contaNaLinha = l.contaNaLinha || l.numeroConta > 0;
        },
        {campo});
}

Passo LeIdentificacaoEmpresa(int posicao, int tamanho)
{
    // A width of 0: the layout carries none, the search runs with an empty one.
    const CampoLido campo(posicao, tamanho, Natureza::Texto, QStringLiteral("identificação da empresa"));
    return Passo(
        [campo](Leitura& l) {
            // Into the room the last line's took, when nothing holds it.
            const QStringView t = campoVista(l.linha, campo.inicio, campo.largura);
            // A null view and an empty one are kept apart: the first leaves a null string, the
            // second an empty string that is not null.
            if (t.isNull())
                l.identificacaoEmpresaBanco = QString();
            else if (t.isEmpty())
                l.identificacaoEmpresaBanco = QStringLiteral("");
            else
                copiaPara(l.identificacaoEmpresaBanco, t.utf16(), t.size());
            l.contaNaLinha = l.contaNaLinha || !l.identificacaoEmpresaBanco.isEmpty();
        },
        tamanho > 0 ? std::vector<CampoLido>{campo} : std::vector<CampoLido>{});
}

// Needs the title key and NOSSO_NUMERO to be read already. The key found replaces l.chaveTitulo,
// so LocalizaConta and BuscaDados, when they run later, work with the located title; a refused key
// skips the search and gives 0.
Passo LocalizaTitulo(int codigoBanco)
{
    return [=, nosso = ColunaLida(QStringLiteral("NOSSO_NUMERO")),
            titulo = ColunaLida(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))](Leitura& l) {
        const double chave = l.chaveRecusada ? 0
                                             : l.ctx.LocalizaSequencialTitulo(ResolveBanco(l, codigoBanco), l.chaveTitulo,
                                                                              l.TextoDaColuna(nosso), 0);
        l.DefineNumero(titulo, chave);
        l.chaveTitulo = chave;
    };
}

// Runs after the steps that read the account number, identification and keys, since all of them go
// into the search. The check applies only when the line itself names an account and the return has
// one: for a return of account 7, a line resolved to 9 or to 0 stops the import, while a line that
// names no account passes. The exception comes before the two columns are written.
Passo LocalizaConta(int codigoBanco)
{
    return [=, corrente = ColunaLida(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")),
            original = ColunaLida(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL"))](Leitura& l) {
        const bool daLinha = l.contaNaLinha;
        l.ctx.LocalizaChaveConta(ResolveBanco(l, codigoBanco), l.numeroConta, l.identificacaoEmpresaBanco,
                                 l.chaveTitulo, l.chaveConta, l.chaveContaOriginal, l.cobrancaCaucionada,
                                 l.carteiraBanco);
        // A file is one account's (CNAB 400 and CNAB 240 alike): lines of another account, or
        // of none of the bank's, are another file's lines under this header.
        if (daLinha && l.ctx.contaDoRetorno() > 0 && l.chaveContaOriginal != l.ctx.contaDoRetorno())
            throw ArquivoRecusado{
                QStringLiteral("O arquivo %1 não é um retorno da conta deste retorno: a linha %2 é %3. Nada foi importado.")
                    .arg(QFileInfo(l.ctx.ArquivoImportado()).fileName())
                    .arg(l.numeroLinha)
                    .arg(l.chaveContaOriginal > 0 ? QStringLiteral("de outra conta")
                                                  : QStringLiteral("de uma conta que não é deste banco nesta empresa"))};
        l.DefineNumero(corrente, l.chaveConta);
        l.DefineNumero(original, l.chaveContaOriginal);
    };
}

// With posicaoCaucionada above 0, a line whose cobrancaCaucionada is 1 reads its date there
// instead of at posicao, so the step that settles cobrancaCaucionada must run first.
Passo DataComCabecalho(int posicao, int tamanho, const QString& coluna, int posicaoCaucionada)
{
    // Both fields the step may read are in the table; an empty text takes the header's.
    std::vector<CampoLido> campos{CampoDataDe(posicao, tamanho, coluna)};
    if (posicaoCaucionada > 0)
        campos.push_back(CampoDataDe(posicaoCaucionada, tamanho, coluna));
    return Passo(
        [=, c = ColunaLida(coluna)](Leitura& l) {
            const int lida = posicaoCaucionada > 0 && l.cobrancaCaucionada == 1 ? posicaoCaucionada : posicao;
            QStringView texto = campoVista(l.linha, lida, tamanho);
            if (texto.isEmpty() && !l.dataCabecalho.isEmpty())
                texto = l.dataCabecalho;
            l.DefineDia(c, diaDaVista(texto));
        },
        campos);
}

void AdicionaMotivo(Leitura& l, const TabelaMotivos& tabela, const QString& codigo)
{
    if (!l.motivo.isEmpty())
        l.motivo += QStringLiteral(", ");
    l.motivo += tabela(l.Ocorrencia(), codigo);
}

// Cuts the field into codes of largura characters and joins their texts: "0507" at width 2 gives
// the texts of 05 and 07 with a comma between. The width must be at least 1, as the loop ends only
// because each turn shortens resto. The occurrence must be known by then, since the texts depend
// on it.
Passo Motivos(int posicao, int tamanho, TabelaMotivos tabela, int largura)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("MOTIVO_REJEICAO"));
    return Passo([=, c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
        QString resto = l.Texto(posicao, tamanho);
        l.motivo.clear();
        while (!resto.isEmpty()) {
            const QString codigo = semControles(QStringView(resto).left(largura));
            resto.remove(0, largura);
            if (!codigo.isEmpty())
                AdicionaMotivo(l, tabela, codigo);
        }
        l.DefineTexto(c, l.motivo);
    }, {campo});
}

// Composed texts by key, shared through the pointer and guarded by the mutex, because const
// lookups write to it.
struct TabelaDeMotivos::Lidos {
    std::mutex trava;
    QHash<QByteArray, QString> textos;
};

TabelaDeMotivos::TabelaDeMotivos(std::initializer_list<Motivo> linhas) : lidos_(std::make_shared<Lidos>())
{
    textos_.reserve(static_cast<qsizetype>(linhas.size()));
    // With false, the first of two rows for the same occurrence and code stays.
    for (const Motivo& m : linhas)
        acrescenta(m, false);
}

TabelaDeMotivos TabelaDeMotivos::Altera(std::initializer_list<Motivo> linhas) const
{
    TabelaDeMotivos t;
    // A changed table needs its own cache: the keys do not say which table they belong to, so a
    // shared one would return the source's old texts. The other methods that derive a table do the
    // same.
    t.lidos_ = std::make_shared<Lidos>();
    t.textos_ = textos_;
    for (const Motivo& m : linhas)
        t.acrescenta(m, true);
    return t;
}

namespace {
// Occurrence 6 and code "01" make "6|01". The first bar ends the occurrence, so a bar within the
// code would do no harm when ocorrenciaDaChave splits it.
QString chaveMotivo(int ocorrencia, const QString& codigo)
{
    return QString::number(ocorrencia) + u'|' + codigo;
}

int ocorrenciaDaChave(const QString& chave) { return chave.left(chave.indexOf(u'|')).toInt(); }
} // namespace

TabelaDeMotivos TabelaDeMotivos::Retira(std::initializer_list<Chave> chaves) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    t.textos_ = textos_;
    for (const Chave& c : chaves)
        t.textos_.remove(chaveMotivo(c.ocorrencia, QString::fromLatin1(c.codigo)));
    return t;
}

TabelaDeMotivos TabelaDeMotivos::SoGrupos(std::initializer_list<int> ocorrencias) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    for (auto it = textos_.cbegin(); it != textos_.cend(); ++it)
        if (std::find(ocorrencias.begin(), ocorrencias.end(), ocorrenciaDaChave(it.key())) != ocorrencias.end())
            t.textos_.insert(it.key(), it.value());
    return t;
}

// For the listed occurrences the rows come from outra alone, even if it has none; the remaining
// ones come from this table alone. The two never mix within one occurrence.
TabelaDeMotivos TabelaDeMotivos::ComGrupos(const TabelaDeMotivos& outra, std::initializer_list<int> ocorrencias) const
{
    const auto doGrupo = [&ocorrencias](const QString& chave) {
        return std::find(ocorrencias.begin(), ocorrencias.end(), ocorrenciaDaChave(chave)) != ocorrencias.end();
    };
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    for (auto it = textos_.cbegin(); it != textos_.cend(); ++it)
        if (!doGrupo(it.key()))
            t.textos_.insert(it.key(), it.value());
    for (auto it = outra.textos_.cbegin(); it != outra.textos_.cend(); ++it)
        if (doGrupo(it.key()))
            t.textos_.insert(it.key(), it.value());
    return t;
}

// Fills gaps without overwriting: Completa(17, 6) copies "6|01" to "17|01" unless that row exists.
// The loop walks this table and inserts into t, so its iterator stays valid.
TabelaDeMotivos TabelaDeMotivos::Completa(int ocorrencia, int com) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    t.textos_ = textos_;
    for (auto it = textos_.cbegin(); it != textos_.cend(); ++it) {
        if (ocorrenciaDaChave(it.key()) != com)
            continue;
        const QString chave = chaveMotivo(ocorrencia, it.key().mid(it.key().indexOf(u'|') + 1));
        if (!t.textos_.contains(chave))
            t.textos_.insert(chave, it.value());
    }
    return t;
}

QString TabelaDeMotivos::TextoDoCampo(int ocorrencia, QStringView campo, int largura) const
{
    // As AdicionaMotivo builds it: the separator only after a text that is not empty.
    QString motivo;
    for (qsizetype i = 0; i < campo.size(); i += largura) {
        const QString codigo = semControles(campo.mid(i, largura));
        if (codigo.isEmpty())
            continue;
        if (!motivo.isEmpty())
            motivo += QStringLiteral(", ");
        motivo += Texto(ocorrencia, codigo);
    }
    return motivo;
}

// Packs four bytes of occurrence, one of width and one per character: occurrence 3, width 2 and
// "0507" take 9 bytes. The clamp keeps the width positive in a signed char and above 0, which the
// loop in TextoDoCampo needs to advance. A character above 0xFF does not fit a byte; the result is
// then false and the key is not to be used.
bool TabelaDeMotivos::ChaveDoCampo(int ocorrencia, QStringView campo, int largura, QVarLengthArray<char, 64>& chave)
{
    chave.resize(5 + campo.size());
    char* p = chave.data();
    const auto oc = static_cast<qint32>(ocorrencia);
    std::memcpy(p, &oc, 4);
    p[4] = static_cast<char>(std::clamp(largura, 1, 127));
    for (qsizetype i = 0; i < campo.size(); ++i) {
        if (campo[i].unicode() > 0xFF)
            return false;
        p[5 + i] = static_cast<char>(campo[i].unicode());
    }
    return true;
}

QString TabelaDeMotivos::Texto(QByteArrayView chave) const
{
    if (chave.size() < 5)
        return QString();
    if (lidos_) {
        const std::lock_guard<std::mutex> guarda(lidos_->trava);
        const auto it = lidos_->textos.constFind(chave.toByteArray());
        if (it != lidos_->textos.constEnd())
            return *it;
    }
    // Copied out byte by byte, since the view promises no alignment for an integer.
    qint32 ocorrencia = 0;
    std::memcpy(&ocorrencia, chave.data(), 4);
    const int largura = chave.at(4);
    // Composed without the lock held. Two threads may make the same text at once, and the second
    // insert merely stores an equal one.
    const QString texto = TextoDoCampo(ocorrencia, QString::fromLatin1(chave.sliced(5)), largura);
    if (lidos_) {
        // The keys of one return repeat (a few occurrences and motive fields): a handful
        // of texts, made once.
        const std::lock_guard<std::mutex> guarda(lidos_->trava);
        // Emptying the cache at 4096 entries bounds its size; a dropped text is simply composed
        // again.
        if (lidos_->textos.size() >= 4096)
            lidos_->textos.clear();
        lidos_->textos.insert(chave.toByteArray(), texto);
    }
    return texto;
}

// Keeps the table's address, not a copy, so the table must outlive the step and the rows whose
// text is still to be made. Unlike the other overload it leaves l.motivo empty, so a later step
// finds the text in the column only.
Passo Motivos(int posicao, int tamanho, const TabelaDeMotivos& tabela, int largura)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("MOTIVO_REJEICAO"));
    return Passo([=, t = &tabela, c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
        const QStringView texto = campoVista(l.linha, posicao, tamanho);
        l.motivo.clear();
        if (texto.isEmpty()) {
            l.DefineTexto(c, l.motivo);
            return;
        }
        // The codes go to the row; their text is made when the row is read.
        QVarLengthArray<char, 64> chave;
        if (TabelaDeMotivos::ChaveDoCampo(l.Ocorrencia(), texto, largura, chave))
            l.Campo(c).SetAsTextoPorChave(*t, QByteArrayView(chave.data(), chave.size()));
        else
            l.DefineTexto(c, t->TextoDoCampo(l.Ocorrencia(), texto, largura));
    }, {campo});
}

void TabelaDeMotivos::acrescenta(const Motivo& m, bool substitui)
{
    const QString chave = chaveMotivo(m.ocorrencia, QString::fromLatin1(m.codigo));
    if (substitui || !textos_.contains(chave))
        textos_.insert(chave, QString::fromUtf8(m.texto));
}

// An unknown pair gives a null string, not an error.
QString TabelaDeMotivos::Texto(int ocorrencia, const QString& codigo) const
{
    return textos_.value(chaveMotivo(ocorrencia, codigo));
}

// The function holds a copy of the table and so does not depend on this object's lifetime; QHash
// shares its data, which keeps the copy cheap.
TabelaDeMotivos::operator TabelaMotivos() const
{
    return [t = *this](int ocorrencia, const QString& codigo) { return t.Texto(ocorrencia, codigo); };
}

Passo BuscaDados()
{
    return [](Leitura& l) {
        l.ctx.BuscaDadosTitulo(l.chaveConta, l.chaveContaOriginal, l.chaveTitulo, PartesDoTitulo{});
    };
}

// The fields that f reads are not visible from here: the caller must list them in campos for them
// to be known like those of the other steps.
Passo PassoProprio(std::function<void(Leitura&)> f, std::vector<CampoLido> campos)
{
    return Passo(std::move(f), std::move(campos));
}

} // namespace kt::layouts::retorno
