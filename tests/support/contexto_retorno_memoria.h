#pragma once
// An in-memory return detail form for the readers' tests: the return rows are a plain
// dataset with the columns of a return row and the form's defaults; every post is
// "stored" into `gravadas` at once (as the form stores each row in the database), and
// a row can be made to fail its store. The matching lookups answer from small tables
// and record every call with its arguments, so tests check the bank codes and the order
// in which a reader calls them; messages are recorded and a confirmation is answered
// with `resposta`.
//
//   ContextoRetornoMemoria ctx;
//   ctx.DefineArquivoImportado(arquivo);     // a file written by the test
//   TContextoRetorno* p = &ctx;
//   ImportaRetornoCobrancaBradesco(p);
//   ctx.gravadas[0].value("NOSSO_NUMERO")

#include "core/global_library.h"
#include "layouts/contexto_retorno.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <map>
#include <vector>

namespace kt::teste {

// The columns of a return row, with the types the database gives them.
void DefineColunasRetorno(DataSet& ds);
// A new row of the dataset starts with what the detail form gives every new row (flags and
// amounts 0, CONCILIADO "S").
void DefineValoresNovaLinha(DataSet& ds);

class ContextoRetornoMemoria : public TContextoRetorno {
public:
    ContextoRetornoMemoria();

    // A test states the return's file, bank and accounts as the import does.
    using TContextoRetorno::DefineArquivoImportado;
    using TContextoRetorno::DefineCodigoBanco;
    using TContextoRetorno::DefineContaDoRetorno;
    using TContextoRetorno::DefineSeqConta;

    FormatoRemessa Formato() const override { return FormatoDoCodigo(itemLayout); }
    void ProgressaoInicia(int maximo) override;
    void ProgressaoAvanca() override { ++progressao; }
    DataSet& cdsRetorno() override { return retorno; }
    DataSet& cdsErros() override { return erros; }
    DataSet& cdsLog() override { return log; }
    DataSet& qryBanco() override { return banco; }

    bool NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo) override;
    double LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                    double SeqConta) override;
    double LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo) override;
    void LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                            double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                            double& cobrancaCaucionada, double carteirabanco) override;
    bool BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                          const PartesDoTitulo& partes) override;
    int BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco) override;
    int BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco) override;
    QString BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta) override;
    std::vector<int> BancosCorrespondentes(double) override { return correspondentes; }
    double ProximoSequencial(const QString& nome) override;
    int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem) override;
    // The module's connection, as the host gave it (none in the tests without a database).
    Connection& ConexaoDoHost() override { return ::Conexao(); }

    int itemLayout = 1;
    DataSet retorno, erros, log, banco;

    // Rows as stored by their post, in order.
    std::vector<QVariantMap> gravadas;
    // A row for which this returns true fails its store (the post raises).
    std::function<bool(const DataSet&)> falhaAoGravar;

    int progressaoMaximo = -1;
    int progressao = 0;

    // Lookup tables. Titles: by key (any key > 0 is found unless listed in
    // titulosInexistentes) and by bank number; accounts: by key, pledged-collection flag.
    bool nomeAceito = true;
    // Hand-built files are the reader's own bank's: the name check gives a file without
    // a return header one for that bank (and fills a blank bank code of "02RETORNO"), so
    // that tests of fields need not build headers. False for the tests of the header
    // check and of real files.
    bool cabecalhoDoBanco = true;
    // And whole: a file without a trailer gets one, with the counts of its records. False
    // for the tests of the trailer check and of real files.
    bool trailerDoArquivo = true;
    std::map<QString, double> titulosPorNossoNumero;
    std::vector<double> titulosInexistentes;
    std::map<double, double> titulosPorIdentificador;
    std::map<double, double> contaCredito;          // account key -> account credited
    std::map<double, double> caucionada;            // account key -> COBRANCA_CAUCIONADA
    std::map<double, double> contasPorNumero;       // account number -> key (when the key is 0)
    std::map<std::pair<int, int>, int> liquida;     // (occurrence, bank) -> LIQUIDA_TITULO
    std::map<double, QString> rotinaPorConta;       // account number -> reader name
    std::vector<int> correspondentes;               // the account titles' correspondent banks
    // BuscaDadosTitulo raises for this title key (a database error in one line).
    double tituloComErro = -1;

    // Every lookup call, as "Name(arg, arg, ...)".
    QStringList chamadas;
    std::vector<std::pair<QString, TtipoMensagem>> mensagens;
    int resposta = 6;

private:
    double proximoId_ = 1;
};

using RotinaRetorno = void (*)(TContextoRetorno*& form);

// How a reader call ended.
struct ResultadoRetorno {
    bool concluiu = false;   // returned normally
    bool abortou = false;    // ended with the silent abort
    QString erro;            // the text of any other error
};

// Calls the entry routine as its export does, through a variable holding the form.
ResultadoRetorno ExecutaRetorno(RotinaRetorno rotina, ContextoRetornoMemoria& ctx);

// A return line built by hand: blanks, with values placed at 1-based positions.
class LinhaTeste {
public:
    explicit LinhaTeste(int tamanho = 400) : texto_(tamanho, u' ') {}
    LinhaTeste& Em(int posicao, const QString& valor);
    const QString& Texto() const { return texto_; }

private:
    QString texto_;
};

// Writes the lines, each ended by CR LF, as Windows-1252, and returns the file's path
// inside `pasta`.
QString EscreveArquivoRetorno(const QString& pasta, const QString& nome, const QStringList& linhas);

} // namespace kt::teste
