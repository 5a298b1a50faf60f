/*
 * Writes the collection remittance and reads the bank return as text made of [section] headings
 * and Name=value lines. The remittance is assembled in memory by Gravacao and handed over for
 * storage in one piece. The return is parsed line by line into a local list, its account and
 * layout are compared with those of the object, and the occurrences are added to the object after
 * the last line has been accepted. CriaObjeto makes the account object, through a process-wide
 * factory when one is installed.
 */
#include "contas_cobranca/cobrebemx.h"
#include "core/arquivo_ao_lado.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <functional>

namespace CobreBemX {

namespace {

// Created on first use and empty until InstalaFabrica fills it; handing out a reference lets the
// swap there reach the stored value.
Fabrica& fabricaAtual()
{
    static Fabrica f;
    return f;
}

// Keeps a value on one line. The backslash is doubled as well, because a value such as C:\notas
// would otherwise be read back with a line break in place of "\n".
QString escapa(const QString& v)
{
    QString r;
    r.reserve(v.size());
    for (const QChar c : v) {
        if (c == u'\\')
            r += QStringLiteral("\\\\");
        else if (c == u'\n')
            r += QStringLiteral("\\n");
        else if (c == u'\r')
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    return r;
}

// The inverse of escapa.
QString desescapa(const QString& v)
{
    QString r;
    r.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        // A lone backslash at the end of the value has nothing to escape and stays as it is.
        if (c != u'\\' || i + 1 == v.size()) {
            r += c;
            continue;
        }
        // Both characters are consumed together, so in a doubled backslash followed by n, the n is
        // ordinary text. An unknown escape gives its second character, which also covers the
        // doubled backslash.
        const QChar s = v[++i];
        r += s == u'n' ? QChar(u'\n') : s == u'r' ? QChar(u'\r') : s;
    }
    return r;
}

// The occurrence members of the return file: false when the value is not one.
using Membro = std::function<bool(TOcorrenciaCobranca&, const QString&)>;

// Builds a setter for the given text member; it accepts any value, the empty one included.
Membro texto(QString TOcorrenciaCobranca::*m)
{
    return [m](TOcorrenciaCobranca& o, const QString& v) {
        o.*m = v;
        return true;
    };
}

// An amount as the component writes it: digits with an optional sign and decimal point.
// Exponents, "nan", "inf" and decimal commas are not amounts (the C locale's conversion
// would take the first three).
Membro numero(double TOcorrenciaCobranca::*m)
{
    // Requires digits on both sides of the point: "1234.50" and "-3" pass, while "1.234,50", "1e3"
    // and ".5" do not.
    static const QRegularExpression quantia(QStringLiteral("^[-+]?[0-9]+(\\.[0-9]+)?$"));
    return [m](TOcorrenciaCobranca& o, const QString& v) {
        const QString t = v.trimmed();
        bool ok = false;
        // On a refused value the member is left as it was and ok stays false, which the parser
        // turns into an error.
        if (quantia.match(t).hasMatch())
            o.*m = QLocale::c().toDouble(t, &ok);
        return ok;
    };
}

const QHash<QString, Membro>& membrosOcorrencia()
{
    // Built once and looked up by the exact name, case included. Supporting another line in an
    // occurrence section means adding an entry here. A repeated text or amount name overwrites the
    // earlier value.
    static const QHash<QString, Membro> m = {
        {QStringLiteral("NumeroControle"), texto(&TOcorrenciaCobranca::NumeroControle)},
        {QStringLiteral("ContaCorrente"), texto(&TOcorrenciaCobranca::ContaCorrente)},
        {QStringLiteral("NossoNumero"), texto(&TOcorrenciaCobranca::NossoNumero)},
        {QStringLiteral("CodigoOcorrencia"), texto(&TOcorrenciaCobranca::CodigoOcorrencia)},
        {QStringLiteral("DataOcorrencia"), texto(&TOcorrenciaCobranca::DataOcorrencia)},
        {QStringLiteral("DataCredito"), texto(&TOcorrenciaCobranca::DataCredito)},
        {QStringLiteral("ValorTaxaCobranca"), numero(&TOcorrenciaCobranca::ValorTaxaCobranca)},
        {QStringLiteral("ValorOutrasDespesas"), numero(&TOcorrenciaCobranca::ValorOutrasDespesas)},
        {QStringLiteral("ValorPago"), numero(&TOcorrenciaCobranca::ValorPago)},
        {QStringLiteral("Pagamento"),
         [](TOcorrenciaCobranca& o, const QString& v) {
             // The two accepted spellings are the ones Gravacao writes for a bool; "true" or "1"
             // is refused.
             o.Pagamento = v == QLatin1String("True");
             return o.Pagamento || v == QLatin1String("False");
         }},
        {QStringLiteral("Motivo"),
         [](TOcorrenciaCobranca& o, const QString& v) {
             // Each line of this name appends a reason, so an occurrence may carry several.
             o.MotivosOcorrencia.Add().Descricao = v;
             return true;
         }},
    };
    return m;
}

// Accumulates the file text. The typed overloads turn their value into text and pass it to the
// QString one, where the escaping takes place; section and member names are written unescaped.
class Gravacao {
public:
    void secao(const QString& nome) { texto_ += u'[' + nome + QStringLiteral("]\n"); }
    void valor(const QString& nome, const QString& v) { texto_ += nome + u'=' + escapa(v) + u'\n'; }
    void valor(const QString& nome, const QVariant& v) { valor(nome, kt::VariantToStr(v)); }
    void valor(const QString& nome, int v) { valor(nome, kt::IntToStr(v)); }
    void valor(const QString& nome, bool v) { valor(nome, v ? QStringLiteral("True") : QStringLiteral("False")); }
    const QString& texto() const { return texto_; }

private:
    QString texto_;
};

// The name in the file is the spelling of the C++ member, so renaming a member also changes the
// file format.
#define KT_VALOR(g, objeto, membro) g.valor(QStringLiteral(#membro), objeto.membro)

} // namespace

MeuDado& TMeusDados::add() { return Itens.emplace_back(); }

TDocumentoCobranca& TDocumentosCobranca::Add() { return Itens.emplace_back(); }

// Checks the destination first, then builds the whole text before touching the disk, so an error
// in a value leaves nothing written.
void ContaCorrente::GravaArquivoRemessa()
{
    const TArquivoRemessa& a = ArquivoRemessa;
    if (a.Arquivo.isEmpty())
        throw Erro(QStringLiteral("CobreBemX: nome do arquivo de remessa não informado."));
    // The directory has to exist already; it is not created here.
    if (a.Diretorio.isEmpty() || !QFileInfo(a.Diretorio).isDir())
        throw Erro(QStringLiteral("CobreBemX: diretório \"%1\" não encontrado.").arg(a.Diretorio));

    Gravacao g;
    g.secao(QStringLiteral("ContaCorrente"));
    KT_VALOR(g, (*this), CodigoAgencia);
    KT_VALOR(g, (*this), NumeroContaCorrente);
    KT_VALOR(g, (*this), CodigoCedente);
    g.secao(QStringLiteral("ArquivoRemessa"));
    KT_VALOR(g, a, Diretorio);
    KT_VALOR(g, a, Arquivo);
    KT_VALOR(g, a, Layout);
    KT_VALOR(g, a, DataGravacao);
    KT_VALOR(g, a, Sequencia);
    // Numbering starts at 1 in each file and follows the order in which the documents were added.
    int n = 0;
    for (const TDocumentoCobranca& d : DocumentosCobranca.Itens) {
        g.secao(QStringLiteral("Documento %1").arg(++n));
        // Free data go ahead of the fixed members, with a prefix that keeps their names from
        // colliding with those.
        for (const MeuDado& m : d.MeusDados.Itens)
            g.valor(QStringLiteral("MeusDados.") + m.Nome, m.Valor);
        KT_VALOR(g, d, AcaoCobrancaRemessa);
        KT_VALOR(g, d, NumeroDocumento);
        KT_VALOR(g, d, NumeroControle);
        KT_VALOR(g, d, NossoNumero);
        KT_VALOR(g, d, TipoDocumentoCobranca);
        KT_VALOR(g, d, BancoEmiteBoleto);
        KT_VALOR(g, d, CNPJSacado);
        KT_VALOR(g, d, CPFSacado);
        KT_VALOR(g, d, NomeSacado);
        KT_VALOR(g, d, EnderecoSacado);
        KT_VALOR(g, d, BairroSacado);
        KT_VALOR(g, d, CidadeSacado);
        KT_VALOR(g, d, EstadoSacado);
        KT_VALOR(g, d, CepSacado);
        KT_VALOR(g, d, DataDocumento);
        KT_VALOR(g, d, DataVencimento);
        KT_VALOR(g, d, DataProcessamento);
        KT_VALOR(g, d, ValorDocumento);
        KT_VALOR(g, d, ValorJurosDiaAtraso);
        KT_VALOR(g, d, PercentualJurosDiaAtraso);
        KT_VALOR(g, d, ValorMultaAtraso);
        KT_VALOR(g, d, PercentualMultaAtraso);
        KT_VALOR(g, d, ValorDesconto);
        KT_VALOR(g, d, PercentualDesconto);
        KT_VALOR(g, d, ValorAbatimento);
        KT_VALOR(g, d, DiasProtesto);
        KT_VALOR(g, d, InstrucaoCobranca3);
        KT_VALOR(g, d, ValorInstrucaoCobranca3);
        KT_VALOR(g, d, SacadorAvalista);
        g.valor(QStringLiteral("PadroesBoleto.Demonstrativo"), d.PadroesBoleto.Demonstrativo);
        g.valor(QStringLiteral("PadroesBoleto.InstrucoesCaixa"), d.PadroesBoleto.InstrucoesCaixa);
        g.valor(QStringLiteral("ControleProcessamentoDocumento.GravaRemessa"), d.ControleProcessamentoDocumento.GravaRemessa);
    }

    const QString caminho = QDir(a.Diretorio).filePath(a.Arquivo);
    try {
        // The file is UTF-8, the encoding CarregaArquivosRetorno expects when reading. A failure
        // is raised again with the component's prefix in front of its message.
        kt::GravaArquivoAoLado(caminho, g.texto().toUtf8());
    } catch (const Erro& e) {
        throw Erro(QStringLiteral("CobreBemX: ") + e.mensagem());
    }
}

#undef KT_VALOR

// Either the whole file is accepted or the object's occurrences stay as they were.
void ContaCorrente::CarregaArquivosRetorno()
{
    const TArquivoRetorno& a = ArquivoRetorno;
    if (a.Arquivo.isEmpty())
        throw Erro(QStringLiteral("CobreBemX: nome do arquivo de retorno não informado."));
    QFile f(QDir(a.Diretorio).filePath(a.Arquivo));
    if (!f.open(QIODevice::ReadOnly))
        throw Erro(QStringLiteral("CobreBemX: não foi possível abrir \"%1\": %2").arg(f.fileName(), f.errorString()));
    const QByteArray bytes = f.readAll();
    // readAll returns what it got even when reading fails, so the error state has to be checked
    // before a partial file is parsed.
    if (f.error() != QFileDevice::NoError)
        throw Erro(QStringLiteral("CobreBemX: não foi possível ler \"%1\": %2").arg(f.fileName(), f.errorString()));

    // These members are compared with the object and not loaded into it, so they must be set
    // before the call.
    const QHash<QString, const QString*> conferidos = {
        {QStringLiteral("ContaCorrente.CodigoAgencia"), &CodigoAgencia},
        {QStringLiteral("ContaCorrente.NumeroContaCorrente"), &NumeroContaCorrente},
        {QStringLiteral("ArquivoRetorno.Layout"), &a.Layout},
    };
    std::deque<TOcorrenciaCobranca> lidas;
    QString secao;
    // The pair \r\n comes first in the pattern: matched as two breaks, it would add an empty line
    // each time and throw off the line numbers in the errors.
    const QStringList linhas = QString::fromUtf8(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (qsizetype i = 0; i < linhas.size(); ++i) {
        const QString& linha = linhas[i];
        // This throws, and the code after each call depends on that: it uses the iterator or
        // pointer just tested without checking again.
        const auto recusa = [&](const QString& motivo) {
            throw Erro(QStringLiteral("CobreBemX: linha %1 do arquivo de retorno \"%2\": %3").arg(i + 1).arg(f.fileName(), motivo));
        };
        if (linha.trimmed().isEmpty() || linha.startsWith(u';'))
            continue;
        if (linha.startsWith(u'[') && linha.endsWith(u']')) {
            secao = linha.mid(1, linha.size() - 2);
            // Each such heading opens a new occurrence. The text after the space is not
            // interpreted, so order in the file is what counts.
            if (secao.startsWith(QLatin1String("Ocorrencia ")))
                lidas.emplace_back();
            else if (secao != QLatin1String("ContaCorrente") && secao != QLatin1String("ArquivoRetorno"))
                recusa(QStringLiteral("seção \"%1\" desconhecida.").arg(secao));
            continue;
        }
        // The first equals sign separates, so "Motivo=a=b" has the value "a=b". Position 0 means
        // an empty name and is refused along with a missing sign.
        const qsizetype igual = linha.indexOf(u'=');
        if (igual <= 0)
            recusa(QStringLiteral("esperado Nome=valor."));
        const QString nome = linha.left(igual);
        const QString valor = desescapa(linha.mid(igual + 1));
        if (secao.startsWith(QLatin1String("Ocorrencia "))) {
            const auto membro = membrosOcorrencia().constFind(nome);
            if (membro == membrosOcorrencia().constEnd())
                recusa(QStringLiteral("membro \"%1\" desconhecido.").arg(nome));
            // back() has an element here, because the heading that set this section also added
            // one.
            if (!(*membro)(lidas.back(), valor))
                recusa(QStringLiteral("valor \"%1\" inválido para %2.").arg(valor, nome));
            continue;
        }
        // A line before the first heading looks up ".Nome", which is not in the table, and is
        // refused as unknown.
        const QString* informado = conferidos.value(secao + u'.' + nome);
        if (!informado)
            recusa(QStringLiteral("membro \"%1\" desconhecido.").arg(nome));
        // The comparison is by text: an account "0123" in the file does not match "123" in the
        // object.
        if (valor != *informado)
            recusa(QStringLiteral("o arquivo é de %1 \"%2\", e não de \"%3\".").arg(nome, valor, *informado));
    }
    // Added to the occurrences already present, so loading a second file keeps those of the first.
    for (TOcorrenciaCobranca& o : lidas)
        OcorrenciasCobranca.Itens.push_back(std::move(o));
}

std::unique_ptr<ContaCorrente> CriaObjeto(const QString& progId)
{
    // The match is exact, case included, and is made before the factory is consulted: an installed
    // factory does not make other class names available.
    if (progId != QLatin1String("CobreBemX.ContaCorrente"))
        throw Erro(QStringLiteral("Classe \"%1\" não registrada.").arg(progId));
    if (fabricaAtual())
        return fabricaAtual()();
    return std::make_unique<ContaCorrente>();
}

// The swap leaves the previous factory in the parameter, which is returned so that the caller can
// put it back. Installing an empty one brings back the default object.
Fabrica InstalaFabrica(Fabrica fabrica)
{
    std::swap(fabricaAtual(), fabrica);
    return fabrica;
}

} // namespace CobreBemX
