#pragma once
// The return detail form as every bank return reader sees it. A reader receives a
// reference to the variable holding the form and works only through these members: the
// file chosen by the import, the layout item of the account, the progress bar, the three
// row sets, the return's bank, the matching lookups and the message box. It runs no SQL
// of its own and writes no file.
//
// The import builds one over the return's datasets and its matching object
// (retorno::LeituraRetorno), so that the lookups go straight to the matcher; tests
// implement it in memory (tests/support/contexto_retorno_memoria.h).
//
// Row sets: cdsRetorno's own events give a new row its defaults (key from
// KEVRA_FIN.SQ_ARQUIVO_RETORNO, flags and amounts 0 and CONCILIADO "S" as the column
// list core/colunas_retorno.h gives them, DATA_OPERACAO null), fill the return's company
// before a post and store every posted row at once. cdsErros rows appended by a reader
// are not stored by the form. Readers never open, close or refresh these datasets: they
// only append, edit, post and cancel rows.

#include "layouts/formato_remessa.h"
#include "core/dataset.h"
#include "core/mensagens.h"

#include <QString>

#include <utility>
#include <vector>

namespace kt {
class Connection;
}

// What BuscaDadosTitulo fills of a row besides the title's own data: the occurrence's
// flags, the company's collection parameters, the receipt's amounts, the account's and the
// agency's numbers. A reader asks for all of them.
struct PartesDoTitulo {
    bool ocorrencia = true;
    bool parametros = true;
    bool valorRecebimento = true;
    bool conta = true;
    bool agencia = true;
};

class TContextoRetorno {
public:
    virtual ~TContextoRetorno() = default;

    // What the import states of the return before a reader runs; a reader only reads it.
    // Full path of the return file chosen by the last import.
    const QString& ArquivoImportado() const { return arquivoImportado_; }
    // Bank code of the return (from the list row on every show).
    double codigo_banco() const { return codigoBanco_; }
    // Account key that the import resolved for the return's account number.
    double SeqConta() const { return seqConta_; }
    // Key of the return's own account (the import sets it; 0: not known). A CNAB 400 file
    // is one account's: a line that carries its account and is not this one's refuses the
    // whole file.
    double contaDoRetorno() const { return contaDoRetorno_; }

    // The detail lines the last reading could not turn into a row (their number in the
    // file, what stopped them, and whether the reader gave them an error row), in file
    // order; the import says how many and keeps an error row for each. A reader notes
    // them; the reading's frame and the import start a reading with none.
    struct LinhaNaoLida {
        int linha = 0;
        QString motivo;
        bool comErro = false;
    };
    const std::vector<LinhaNaoLida>& linhasNaoLidas() const { return linhasNaoLidas_; }
    void NotaLinhaNaoLida(LinhaNaoLida linha) { linhasNaoLidas_.push_back(std::move(linha)); }
    void LimpaLinhasNaoLidas() { linhasNaoLidas_.clear(); }

    // The file format chosen for the account (the layout radio group rgLayout).
    virtual FormatoRemessa Formato() const = 0;

    // ProgressaoImportacao: position 0 and maximum `maximo`; one step per line read.
    virtual void ProgressaoInicia(int maximo) = 0;
    virtual void ProgressaoAvanca() = 0;

    // Return rows, error rows and the import log row (open).
    virtual kt::DataSet& cdsRetorno() = 0;
    virtual kt::DataSet& cdsErros() = 0;
    virtual kt::DataSet& cdsLog() = 0;
    // The return's bank row (CODIGO_BANCO, NOME, RETORNO_COBRANCA_ELETRONICA,
    // PREFIXO_RETORNO, EXTENSAO_RETORNO, ...), open.
    virtual kt::DataSet& qryBanco() = 0;

    // Matching lookups. Keys are numbers carried as floating point; 0 means none.
    // True when the file name is acceptable for the bank (prefixes and extensions
    // registered for it, when the return's account asks for the check).
    virtual bool NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo) = 0;
    // The title's key by key, by bank number within the account, by computed bank
    // number, by bank number alone; 0 when none. Lets the window process pending events.
    virtual double LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                            double SeqConta) = 0;
    // The title whose IDENTIFICADOR_TITULO_BANCO is identificadorTitulo; 0 when none.
    virtual double LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo) = 0;
    // The account of a line and the account to be credited.
    virtual void LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                                    double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                                    double& cobrancaCaucionada, double carteirabanco) = 0;
    // Completes the current cdsRetorno row from the title and the account; leaves it in
    // edit. True when both were found.
    virtual bool BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                                  const PartesDoTitulo& partes) = 0;
    // The internal instruction of a bank occurrence code; 0 when none.
    virtual int BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco) = 0;
    // Greater than 0 when the bank's occurrence settles the title.
    virtual int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) = 0;
    // A reader starts (true) or ends (false) reading a file: while it reads, what depends
    // only on a bank's occurrence may be asked once per occurrence. Nothing by default.
    virtual void LeituraEmCurso(bool /*emCurso*/) {}
    // The frame starts on a line of the file (0-based), before its lookups. Nothing by
    // default.
    virtual void LinhaEmLeitura(int /*linha*/) {}
    // The reader name for an account number of a bank; seqConta gets that account's key
    // (0 and an empty name when the bank has no account with that number).
    virtual QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) = 0;

    // The correspondent banks of the bank's titles (BANCO_CORRESPONDENTE, of the account
    // SeqConta when it is set): the codes a correspondent's return header may carry besides
    // the bank's own, as its remittance headers name them. The default asks ConexaoDoHost.
    virtual std::vector<int> BancosCorrespondentes(double codigoBanco);

    // Next value of a sequence of the host (error rows take KEVRA_FIN.SQ_LOG_RETORNO_ERRO).
    // The default is the module's ProximoSequencial on ConexaoDoHost.
    virtual double ProximoSequencial(const QString& nome);

    // The host's database, on which the two defaults above run: the reading's own
    // connection, the one its return's rows and look-ups are on.
    virtual kt::Connection& ConexaoDoHost() = 0;

    // Shows Msg in the message box of its kind; 6/7 for a confirmation, 1 otherwise.
    // The default is the module's message service.
    virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem);

protected:
    // Set by whoever holds the reading (the import's session, a test's context), which
    // makes them public; a reader sees only the readings above.
    void DefineArquivoImportado(const QString& arquivo) { arquivoImportado_ = arquivo; }
    void DefineCodigoBanco(double banco) { codigoBanco_ = banco; }
    void DefineSeqConta(double conta) { seqConta_ = conta; }
    void DefineContaDoRetorno(double conta) { contaDoRetorno_ = conta; }

private:
    QString arquivoImportado_;
    double codigoBanco_ = 0;
    double seqConta_ = 0;
    double contaDoRetorno_ = 0;
    std::vector<LinhaNaoLida> linhasNaoLidas_;
};
