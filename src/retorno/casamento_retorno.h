#pragma once
// Matching of a bank return line to the module's title and bank account: the title by
// the keys the remittance wrote into the company's control field or by the bank's title
// number, the account (and the account to be credited), the internal instruction of the
// bank's occurrence and whether it settles the title, the completion of the current
// return row from the title and the account, and the file name check against the
// prefixes and extensions registered for the bank.
//
// Every lookup runs one statement with bound values on the connection it was built on
// (the return session's). A bank reader asks it through the reading the import builds
// (retorno::LeituraRetorno); processing and the corrections ask it directly.

#include "core/dataset.h"
#include "core/db/query.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "layouts/contexto_retorno.h"

#include <QString>

#include <memory>

namespace retorno {

// What a payment settles of a title's open value: paid above it, the surplus is a
// surcharge and the gross is the open value; paid by the discount date (the title's
// discount percentage, no receipt before), a discount is granted only for the part the
// bank paid short of the open value, up to the title's discount; paid short otherwise,
// the difference is a discount. The gross is the amount paid plus the discount, never
// above the open value.
struct ValoresPagamento {
    double desconto = 0;
    double acrescimo = 0;
    double bruto = 0;
};
ValoresPagamento ValoresDoPagamento(double aberto, double pago, bool noPrazoDoDesconto, double percentualDesconto);

// A line whose title key names a title whose bank number is not the line's: the key was
// read where the bank put something else, or is another system's. The line settles
// nothing; the message names the key, the line's number and the title it would have
// settled.
class NumeroDoBancoDivergente : public Erro {
public:
    NumeroDoBancoDivergente(double chave, const QString& daLinha, const QString& doTitulo, const QString& documento);
};

} // namespace retorno

class TCasamentoRetorno {
public:
    // What the matching needs of the return detail form.
    class Formulario {
    public:
        virtual ~Formulario() = default;
        // The return list's rows (its current row is the return); null when none. Titles
        // and accounts are looked for only among those of the return's company (and its
        // branches), accounts only among the return's bank's.
        virtual kt::DataSet* linhaLista() = 0;
        // The form's message box.
        virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) = 0;
        // Lets the window process pending events (once per title search).
        virtual void ProcessaEventos() = 0;
    };

    // cdsRetorno: the return rows; BuscaDadosTitulo completes their current row. Every look-up
    // runs on conexao.
    TCasamentoRetorno(kt::Connection& conexao, Formulario& formulario, kt::DataSet& cdsRetorno);
    ~TCasamentoRetorno();
    TCasamentoRetorno(const TCasamentoRetorno&) = delete;
    TCasamentoRetorno& operator=(const TCasamentoRetorno&) = delete;

    double LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                    double SeqConta);
    double LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo);
    void LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                            double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                            double& cobrancaCaucionada, double carteirabanco);
    bool BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                          const PartesDoTitulo& partes = {});
    int BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco);
    int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco);
    // While on, the answers that depend only on a bank's occurrence (its instruction,
    // whether it settles, the instruction's description) are asked once each, and so is
    // the account that a line's account data find; the host's settlement account is kept
    // by the account, title and bank portfolio it was asked for. Turned on or off, what
    // was kept is forgotten. On for a file's reading or a processing run.
    void LembraOcorrencias(bool ligado);
    bool NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo);
    bool ValidarPadraoNomeArquivo(double SeqContaCorrente);
    QString TipoComplemento(double ACod);
    // Settlement type of an account, a title and a bank portfolio; 0 when none.
    double TipoBaixaContaRetorno(double titulo, double conta, double carteiraBanco);
    // The reader name for an account number of a bank, and that account's key.
    QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta);

    // A reader starts or ends reading a file: while it reads, the occurrences' answers are
    // kept (LembraOcorrencias) and, when the file can be read again here, the title keys
    // of the other lines are looked up with the first one.
    void IniciaLeitura(const QString& caminho);
    void EncerraLeitura();
    // The file being read and the line being read (0-based, -1 before the first), as
    // the reader's frame says them: the title keys of the other lines may then be
    // looked up with the first one (kept while LembraOcorrencias is on).
    void ArquivoEmLeitura(const QString& caminho);
    void LinhaEmLeitura(int linha);
    // Off, every title key is asked alone even during a file's reading (on by default).
    void ChavesJuntas(bool juntas);
    // The titles the file's keys found are asked together in parts of this many
    // (consecutive lines): a statement for thousands of titles is estimated dear enough
    // for the server to compile it before it runs, which costs more than the run itself.
    // Inside a transaction, the next part is asked while the lines of a part are read.
    static constexpr qsizetype kTitulosPorParte = 500;

    // The title and account data of the last BuscaDadosTitulo outside a file's reading.
    kt::Query& qryLocalizaTitulo();

private:
    // The data of the title and account of a line: the row of its batch, or of the statement
    // of one title (temLinha: there is one).
    const kt::DataSet* dadosDoTitulo(double conta, double original, double titulo, double carteiraBanco, bool& temLinha);
    // The account credited instead of an account for a title and bank portfolio, as the
    // host's return configuration answers for those three; 0 when none is configured.
    double contaDeLiquidacao(double conta, double titulo, double carteiraBanco);

    struct Impl;
    std::unique_ptr<Impl> d_;
};
