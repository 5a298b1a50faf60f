#pragma once
// The return matching's parts shared by its files (casamento_retorno.cpp, the lookups of
// title and account; casamento_dados.cpp, the title data, the settlement accounts and the
// banks' occurrences; casamento_consultas.cpp, the statements): the statements it asks,
// the keys of the answers it keeps while a file is read, and its state. Only those files
// include it.

#include "retorno/casamento_retorno.h"

#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/formato.h"
#include "layouts/numero_banco.h"
#include "layouts/retorno/leitor_retorno.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QVariant>

#include <bit>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace casamento_retorno {

using Valores = QMap<QString, QVariant>;

// The first row of a statement run with its values; empty without rows.
QVariantList primeiraLinha(kt::Connection& conexao, const QString& comando, const Valores& valores);
QVariant primeiroValor(kt::Connection& conexao, const QString& comando, const Valores& valores);
inline double numero(const QVariant& v) { return v.isNull() ? 0 : kt::VariantToFloat(v); }
inline double numeroOuZero(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }
// The platform's zero date, for an empty date.
const QDateTime& dataZero();
inline QDateTime dataOuZero(const kt::Field& f) { return f.IsNull() ? dataZero() : f.AsDateTime(); }
// An account's number or digit into a numeric field of the row: a digit such as "X" has
// no number and leaves the field empty instead of failing the whole line.
void poeNumeroDoTexto(kt::Field& destino, const kt::Field& origem);

// What a title found by its key says of its bank number: its own, its correspondent's,
// and the title's number for the message.
inline constexpr const char* kNumerosDoTitulo = "t.numero_titulo_banco, t.nosso_numero_bcocorrespondente, t.numero_titulo";

// Kept for every title a file's keys found: the three texts in one array of UTF-8, each
// ended by a NUL (a text of the database holds none), a title taking one block of memory.
struct NumerosDoTitulo {
    QByteArray textos;

    QString proprio() const { return texto(0); }
    QString correspondente() const { return texto(1); }
    QString documento() const { return texto(2); }

    static NumerosDoTitulo DaLinha(const kt::Result& r, int linha, int coluna)
    {
        NumerosDoTitulo n;
        for (int c = coluna; c < coluna + 3; ++c) {
            if (!r.isNull(linha, c))
                n.textos += QByteArrayView(r.text(linha, c), r.length(linha, c));
            n.textos += '\0';
        }
        return n;
    }
    static NumerosDoTitulo DaLinha(const QVariantList& l, int coluna)
    {
        NumerosDoTitulo n;
        for (int c = coluna; c < coluna + 3; ++c) {
            n.textos += kt::VariantToStr(l.value(c)).toUtf8();
            n.textos += '\0';
        }
        return n;
    }
    // The line's number names this title (or one of the two has none).
    bool Concordam(double banco, const QString& daLinha) const
    {
        const int b = static_cast<int>(banco);
        if (kt::layouts::NumerosConcordam(b, daLinha, proprio()))
            return true;
        const QString outro = correspondente();
        return !kt::layouts::NumeroCanonico(b, outro).isEmpty() && kt::layouts::NumerosConcordam(b, daLinha, outro);
    }

private:
    QString texto(int i) const
    {
        qsizetype inicio = 0;
        for (int k = 0; k < i && inicio < textos.size(); ++k)
            inicio = textos.indexOf('\0', inicio) + 1;
        if (inicio <= 0 && i > 0)
            return QString();
        const qsizetype fim = textos.indexOf('\0', inicio);
        return QString::fromUtf8(textos.mid(inicio, (fim < 0 ? textos.size() : fim) - inicio));
    }
};

// ---------------------------------------------------------------- titles

// A text column (or expression) that holds digits only, as a number; NULL otherwise.
QString comoNumero(const QString& e);
// The row of alias `a` belongs to the company given in :EMPRESA or to one of its branches.
QString daEmpresa(const char* a);
// The title of a bank number (:NOSSO_NUMERO), in the line's account or any.
QString tituloPorNumero(bool naConta, bool contaInformada);
// The same question for many numbers at once (:NUMEROS).
QString titulosPorNumeros(bool contaInformada);
// Digits as the server reads them as a number: without the zeros in front.
QString comoNumeroLido(const QString& digitos);
// The number the company's remittance computes for the bank's titles whose boleto it
// prints; empty when the bank has none but the stored number.
QString numeroCalculadoDoBanco(double codigoBanco);
// The titles whose stored number is the line's number.
QString titulosPeloNumeroGravado(double codigoBanco);
// The computed number of each open title of the bank whose boleto the company prints.
QString numerosCalculadosDoBanco(double codigoBanco);
QString tituloPorNumeroCalculado(double codigoBanco);
// A key list as the server reads an array of bound numbers.
QString listaDeChaves(const QList<double>& chaves);
// Where a line may hold a number: each place its digits appear, with the zeros before them.
std::vector<std::pair<qsizetype, qsizetype>> ondeEsta(const QString& linha, double numero);

// ---------------------------------------------------------------- accounts

// What a search that finds an account gives the line: the account credited, the account
// itself, its pledge flag.
QString contaComoLinha(const QString& de, const QString& condicao);
QString contaAtivaDoBanco(const QString& condicao);
// A column of the host's return configuration for :CONTA, :TITULO and :CARTEIRA.
QString daFuncaoDeRetorno(const char* coluna);

// ---------------------------------------------------------------- title and account data

const QString& sqlLocalizaTitulo();
// A value carried as text through a parameter: "v" and its text, or null.
QVariant textoDoValor(const kt::Result& r, int linha, int coluna);
// The title and account data while a file is read, the interest method as a parameter.
const QString& sqlLocalizaTituloNaLeitura();
// The title data of many titles at once (:TITULOS).
const QString& sqlLocalizaTitulosNaLeitura();
// The account credited instead of an account, for each title of :TITULOS.
QString liquidacoesDosTitulos();

} // namespace casamento_retorno

// Keys of the answers kept while a file is read (members of the matching's state, so not
// file-local types).
namespace casamento_retorno {

// A number as part of a key of the answers kept: two numbers are the same key when their
// bits are (0 and -0 apart, as their exact texts would be), without formatting either.
inline quint64 bitsDoNumero(double v) { return std::bit_cast<quint64>(v); }

// The arguments of the host's return configuration, as a key of its answers.
struct ArgumentosDoRetorno {
    quint64 conta, titulo, carteira;
    friend bool operator==(const ArgumentosDoRetorno&, const ArgumentosDoRetorno&) = default;
};
inline size_t qHash(const ArgumentosDoRetorno& a, size_t semente = 0) { return qHashMulti(semente, a.conta, a.titulo, a.carteira); }

inline ArgumentosDoRetorno argumentosDoRetorno(double conta, double titulo, double carteiraBanco)
{
    return {bitsDoNumero(conta), bitsDoNumero(titulo), bitsDoNumero(carteiraBanco)};
}

// An account and bank portfolio, and with them a part of the file's titles.
using ContaECarteira = QPair<quint64, quint64>;
struct ParteDasLiquidacoes {
    ContaECarteira par;
    qsizetype parte;
    friend bool operator==(const ParteDasLiquidacoes&, const ParteDasLiquidacoes&) = default;
};
inline size_t qHash(const ParteDasLiquidacoes& p, size_t semente = 0) { return qHashMulti(semente, p.par, p.parte); }

// The account data a line gives, with the return's company: the key of the account found.
struct DadosDaConta {
    quint64 banco, numero;
    QString identificacao;
    quint64 chaveLida, empresa;
    friend bool operator==(const DadosDaConta&, const DadosDaConta&) = default;
};
inline size_t qHash(const DadosDaConta& d, size_t semente = 0)
{
    return qHashMulti(semente, d.banco, d.numero, d.identificacao, d.chaveLida, d.empresa);
}

// Bank, company and account of the bank numbers asked together.
struct PedidoDeNumeros {
    quint64 banco, empresa, conta;
    friend bool operator==(const PedidoDeNumeros&, const PedidoDeNumeros&) = default;
};

} // namespace casamento_retorno

struct TCasamentoRetorno::Impl {
    kt::Connection& conexao;
    Formulario& f;
    kt::DataSet& cdsRetorno;
    kt::Query qryLocalizaTitulo{nullptr, QStringLiteral("qryLocalizaTitulo")};
    bool lembra = false;
    QHash<QPair<int, int>, int> instrucoes, liquidas;   // by (occurrence, bank)
    QHash<int, QString> descricoes;                      // by instruction
    // While a file is read: the account a line's account data find (before the
    // settlement account), by those data.
    struct ContaAchada {
        double chave = 0, original = 0, caucionada = 0;
        bool liquidacao = false;   // found before the settlement account is looked up
    };
    QHash<casamento_retorno::DadosDaConta, ContaAchada> contas;
    // The settlement account the host's return configuration gives, by its own arguments
    // (account, title, bank portfolio); and the accounts, bank portfolios and parts of the
    // file's titles it was asked for together.
    QHash<casamento_retorno::ArgumentosDoRetorno, double> liquidacoes;
    QSet<casamento_retorno::ParteDasLiquidacoes> liquidacoesDoArquivo;
    QSet<casamento_retorno::ContaECarteira> contasDasLiquidacoes;   // account and bank portfolio of those
    std::optional<QVariant> mora;   // max(calculo_mora) of kevra.config_kevra, as text
    kt::Query qryDadosLeitura{nullptr, QStringLiteral("qryLocalizaTitulo")};

    // The file being read and the line being read (0-based), when the form says them.
    QString arquivo;
    int linhaAtual = -1;
    bool chavesJuntas = true;   // the keys of a file's lines may be asked together
    // The title keys of the file's lines, looked up together the first time a line's key
    // is found in it (where the line holds it, the other lines hold theirs): the title
    // each key finds (0: none), and the titles found in the order of the lines with the
    // place of each. Asked for the company given.
    bool chavesProcuradas = false;
    int tentativasDeChaves = 0;
    double empresaDasChaves = 0;
    QHash<double, double> chaves;
    // The bank numbers of the titles those keys found (the title's own, its correspondent's)
    // and its number, for the check of a line's number.
    QHash<double, casamento_retorno::NumerosDoTitulo> numerosDasChaves;
    QList<double> titulosDasChaves;
    QHash<double, qsizetype> lugarDasChaves;
    // The titles found are asked together in parts (kTitulosPorParte).
    QList<double> parteDasChaves(double titulo) const
    {
        const qsizetype inicio = lugarDasChaves.value(titulo) / kTitulosPorParte * kTitulosPorParte;
        return titulosDasChaves.mid(inicio, kTitulosPorParte);
    }
    // The title data of the titles those keys found, asked together for an account,
    // original account and bank portfolio (what the statement binds), a part at a time:
    // the row of each title (a title with no row, or with more than one, is asked alone).
    struct Lote {
        double conta = 0, original = 0, carteiraBanco = 0;
        qsizetype parte = 0;
        std::unique_ptr<kt::Query> dados;
        QHash<double, int> linhas;        // title -> row (1-based); -1 more than one
        QSet<double> titulos;             // the titles asked
        quint64 uso = 0;                  // when a line last took it
    };
    // The batches of a group (account, original account and bank portfolio) kept are the
    // ones lines took last, kLotesPorGrupo of them: a file's lines go through the parts in
    // their order, and every part kept would hold the title data of the whole file. A part
    // the reading comes back to is asked again.
    static constexpr size_t kLotesPorGrupo = 3;
    std::vector<std::unique_ptr<Lote>> lotes;
    quint64 usosDeLotes = 0;
    int gruposDeLotes = 0;   // accounts, original accounts and bank portfolios with a batch
    // Inside a transaction, the next part's settlement accounts and title data, for the
    // accounts and bank portfolios asked for in the part being read, are sent when that part's
    // first batch opens: the server works them out while the part's lines are read. A line
    // of the next part takes their answer; the end of the reading takes it too (a commit
    // refuses an answer nobody took). A request that did not run is asked as before.
    struct Adiantado {
        bool lote = false;   // title data; settlement accounts otherwise
        double conta = 0, original = 0, carteiraBanco = 0;
        qsizetype parte = 0;
        std::unique_ptr<kt::Query> dados;   // title data: the batch's statement
        std::optional<kt::Result> resposta;
    };
    std::vector<Adiantado> adiantados;
    bool adiantadosNoAr = false;   // sent, their answer not taken yet
    size_t inicioNoAr = 0;         // the first of adiantados sent
    // While a file is read: the first open title of each computed bank number, by bank and
    // company, read once.
    QHash<QString, QHash<QString, double>> calculados;

    // The bank numbers of the file's lines, looked up together the first time a line's
    // number is asked (where the line holds it, the other lines hold theirs), for the bank,
    // company and account of that line: the title each number finds, 0 for none. A guess
    // again: only a title found is taken from it; a number it found nothing for, or asked
    // for another bank, company or account, is asked alone.
    bool numerosProcurados = false;
    int tentativasDeNumeros = 0;
    int linhasPorNumero = 0;   // lines that came to their number: the first is asked alone
    std::optional<casamento_retorno::PedidoDeNumeros> pedidoDosNumeros;
    QHash<QString, double> numeros;   // the digits as a number (no zeros in front)

    double porNumeroCalculado(double codigoBanco, const QString& nossoNumero, double empresa);

    // A field's name written in the code, as the text the lookup takes, made once: the
    // title data of every line of a file look up some forty fields by name.
    QHash<const char*, QString> nomesDosCampos;
    const QString& nomeDoCampo(const char* nome)
    {
        auto it = nomesDosCampos.constFind(nome);
        if (it == nomesDosCampos.constEnd())
            it = nomesDosCampos.insert(nome, QString::fromLatin1(nome));
        return *it;
    }

    // The text of the line being read, of the file's lines.
    QString linhaEmLeitura(const kt::layouts::retorno::LinhasRetorno& linhas) const
    {
        qsizetype n = 0;
        for (const QString& l : linhas)
            if (n++ == linhaAtual)
                return l;
        return QString();
    }
    void procuraChavesDoArquivo(double chaveTitulo, double empresa);
    double tituloDoNumeroNoArquivo(const QString& nossoNumero, const QString& digitos, double codigoBanco, double empresa,
                                   double conta);
    const kt::DataSet* dadosDoLote(double conta, double original, double titulo, double carteiraBanco, bool& temLinha);
    std::unique_ptr<kt::Query> consultaDoLote(const Lote& lote, const QList<double>& titulos);
    void abreLote(Lote& lote, const QList<double>& titulos);
    static void guardaLinhasDoLote(Lote& lote, const QList<double>& titulos);
    void pedeLiquidacoesDoArquivo(double conta, double titulo, double carteiraBanco);
    void guardaLiquidacoes(const kt::Result& r, double conta, double carteiraBanco, const QList<double>& titulos);
    bool liquidacoesDoLoteAdiantado(double conta, double carteiraBanco, qsizetype parte, const QList<double>& titulos);
    void adiantaProximaParte(qsizetype parte);
    void recebeAdiantados();
    std::optional<kt::Result> tomaAdiantado(bool lote, double conta, double original, double carteiraBanco, qsizetype parte,
                                            std::unique_ptr<kt::Query>* dados = nullptr);
    void largaAdiantados();

    void esquece()
    {
        contas.clear();
        liquidacoes.clear();
        liquidacoesDoArquivo.clear();
        contasDasLiquidacoes.clear();
        mora.reset();
        chavesProcuradas = false;
        tentativasDeChaves = 0;
        numerosProcurados = false;
        tentativasDeNumeros = 0;
        linhasPorNumero = 0;
        pedidoDosNumeros.reset();
        numeros.clear();
        chaves.clear();
        numerosDasChaves.clear();
        titulosDasChaves.clear();
        lugarDasChaves.clear();
        lotes.clear();
        usosDeLotes = 0;
        gruposDeLotes = 0;
        calculados.clear();
    }

    // The answer kept for the key while LembraOcorrencias is on; asked every time otherwise.
    template <class Chave, class Valor, class Pergunta>
    Valor lembrado(QHash<Chave, Valor>& guardados, const Chave& chave, Pergunta pergunta)
    {
        if (!lembra)
            return pergunta();
        auto it = guardados.constFind(chave);
        if (it == guardados.constEnd())
            it = guardados.insert(chave, pergunta());
        return *it;
    }

    Impl(kt::Connection& conexao_, Formulario& formulario, kt::DataSet& linhas)
        : conexao(conexao_), f(formulario), cdsRetorno(linhas)
    {
        qryLocalizaTitulo.SetSQL(casamento_retorno::sqlLocalizaTitulo());
        qryDadosLeitura.SetSQL(casamento_retorno::sqlLocalizaTituloNaLeitura());
        // One statement, opened once per line: its fields are made at the first open.
        qryDadosLeitura.PersistentFields = true;
    }

    const QVariant& moraDaConfiguracao()
    {
        if (!mora) {
            const kt::Result r = conexao.exec(sql("/*PRG #7885*/\nSELECT max(calculo_mora) FROM kevra.config_kevra"));
            mora = casamento_retorno::textoDoValor(r, 0, 0);
        }
        return *mora;
    }

    kt::DataSet* lista() const { return f.linhaLista(); }

    double daLista(const char* campo) const
    {
        kt::DataSet* l = lista();
        return l && l->Active() ? casamento_retorno::numeroOuZero(l->FieldByName(QString::fromLatin1(campo))) : 0;
    }

    int mensagem(const QString& texto, TtipoMensagem tipo) const
    {
        return f.ExibeMensagem(texto, tipo);
    }

    // The first account a search finds, taken as the line's account.
    static bool achouConta(const QVariantList& linha, double& chaveConta, double& chaveContaOriginal,
                           double& cobrancaCaucionada)
    {
        if (linha.isEmpty())
            return false;
        chaveConta = casamento_retorno::numero(linha[0]);
        chaveContaOriginal = casamento_retorno::numero(linha[1]);
        cobrancaCaucionada = casamento_retorno::numero(linha[2]);
        return true;
    }
};
