#pragma once
// The client of the PlugBoleto boleto registration service (HTTP with JSON bodies).
//
// TPlugBoleto keeps nothing between calls: every getter reads the settings again, and
// each request gets a client of its own (CriaHTTPPlugBoleto), with the service's three
// headers. One environment setting chooses the base address of every endpoint.
//
// Addresses: https, certificates checked; plain http only for a loopback host (a local
// test service); any other address is refused before a connection is tried, naming the
// setting. A request ends after the time limit of its setting as a connection failure.
// Failures: ErroHTTPPlugBoleto (any answer outside 2xx, redirects included: they are never
// followed, so the token never reaches another host), ErroConexaoPlugBoleto (no answer),
// ErroJSONPlugBoleto (an answer that is not the JSON expected). No retry.
//
// The token is a setting and travels only in its header: it is never logged or shown.

#include "boleto_service/transporte_http.h"
#include "core/dataset.h"
#include "core/db/query.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kt::chave {
inline constexpr const char* AmbientePlugBoleto = "plugboleto/AmbientePlugBoleto";   // "1" production, else test
inline constexpr const char* URLBaseProducao = "plugboleto/URLBaseProducao";
inline constexpr const char* URLBaseHomologacao = "plugboleto/URLBaseHomologacao";
inline constexpr const char* TokenSH = "plugboleto/TokenSH";
inline constexpr const char* CNPJSH = "plugboleto/CNPJSH";
inline constexpr const char* CNPJCedente = "plugboleto/CNPJCedente";
inline constexpr const char* TempoLimitePlugBoleto = "plugboleto/TempoLimite";      // seconds, 60 when empty
inline constexpr const char* TamanhoMaximoRespostaPlugBoleto = "plugboleto/TamanhoMaximoResposta";   // MB, 20 when empty
// Folder of "MIROVANTRemessaAutomatica.txt", the request text of the last automatic batch.
inline constexpr const char* DiretorioRemessaAutomatica = "plugboleto/DiretorioRemessaAutomatica";
} // namespace kt::chave

struct TTituloConciliado;
struct TTituloNaoConciliado;

// One request's client: the service's headers, a blocking GET or POST, the answer as text.
class THTTPPlugBoleto {
public:
    THTTPPlugBoleto(CabecalhosHTTP cabecalhos, int tempoLimiteMs, qint64 tamanhoMaximo = RequisicaoHTTP{}.tamanhoMaximo)
        : cabecalhos_(std::move(cabecalhos)), tempoLimiteMs_(tempoLimiteMs), tamanhoMaximo_(tamanhoMaximo)
    {
    }

    QString Get(const QString& endereco) const;
    // The JSON text goes as Windows-1252 bytes (a character outside it becomes "?").
    QString Post(const QString& endereco, const QString& corpoJSON) const;

    const CabecalhosHTTP& Cabecalhos() const { return cabecalhos_; }
    int TempoLimiteMs() const { return tempoLimiteMs_; }
    // Bytes an answer's body may have.
    qint64 TamanhoMaximo() const { return tamanhoMaximo_; }

private:
    QString envia(const QByteArray& metodo, const QString& endereco, const QByteArray& corpo) const;
    CabecalhosHTTP cabecalhos_;
    int tempoLimiteMs_;
    qint64 tamanhoMaximo_;
};

// The service client's routines. Those that read or write the host's tables do it on the
// connection their caller hands in (the generation's, the return session's).
class TPlugBoleto {
public:
    // The base address that AmbientePlugBoleto selects, checked (see above).
    static QString URLBase();

    static QString URLBoletos();
    static QString URLRemessasLote();
    static QString URLAlteraLote();
    static QString URLAlteraLoteProtocolo();
    static QString URLBaixaLote();
    static QString URLBaixaLoteProtocolo();
    static QString URLRetornos();
    static QString URLRetornosProtocolo();

    // URLBoletos with "?IdIntegracao=" and the ids, each percent-encoded, commas between.
    static QString URLBoletosIds(const QStringList& ids);
    // A protocol getter's address followed by the protocol, percent-encoded.
    static QString URLComProtocolo(const QString& urlProtocolo, const QString& protocolo);

    // Content type "application/json" and the lines "cnpj-sh:" + two blanks + CNPJSH,
    // "token-sh: " + TokenSH, "cnpj-cedente: " + CNPJCedente; the time limit and the answer's
    // size limit of the settings.
    static std::unique_ptr<THTTPPlugBoleto> CriaHTTPPlugBoleto();

    // The "protocolo" of "_dados" of a batch or upload answer, as text; without "_dados":
    // "Atenção boleto não processado! Objeto _dados não encontrado".
    static QString ExtraiProtocolo(const QString& resposta);

    // ------------------------------------------------------------ batches (lote_plug_boleto.cpp)
    // Mode 0 (manual, "PM"): the service's result is read at once; each remittance file it
    // produced is saved where the user chooses and recorded on the remittance; with no file,
    // each failure becomes a row of ERROS_REMESSA_PLUGBOLETO. Mode 1 (automatic, "PA"): the
    // request text is recorded on the remittance (state "E") and in the file
    // "MIROVANTRemessaAutomatica.txt" of the folder DiretorioRemessaAutomatica, which is
    // checked before anything is sent. One result fetch, 100 ms after the post; no retry.

    // The save dialog of a manual batch: the chosen path for the proposed file name, empty
    // when the user cancels.
    using SalvaArquivoRemessa = std::function<QString(const QString& nomeProposto)>;

    // Registration (occurrence 99) and write-off (98) of the titles of the ids. An HTTP error
    // answer reaches the caller.
    static void EnviaRemessaLote(kt::Connection& conexao,
                                 const QStringList& ids, double sequencialRemessa, double codigoEmpresa, int modo,
                                 const SalvaArquivoRemessa& salva);
    static void EnviaBaixaLote(kt::Connection& conexao,
                               const QStringList& ids, double sequencialRemessa, double codigoEmpresa, int modo,
                               const SalvaArquivoRemessa& salva);
    // Changes (occurrence 0 due date, 1 value, 2 rebate) of the instruction rows, from the
    // first to the last (the dataset is left after it). Every title gets the remittance type
    // "PA" while the batch is built. An HTTP error answer shows "Não Existe a Instrução <code>
    // Cadastrada ..." and ends with the silent abort.
    static void EnviaAlteracaoLote(kt::Connection& conexao,
                                   kt::DataSet& CDS_InstrucaoTitulo, int tipo, int modo, const SalvaArquivoRemessa& salva);

    // A batch result: every file of "_sucesso" (all decoded before the first is saved; a name
    // from the service is proposed as a bare file name) is recorded on the remittance, which
    // keeps the last; a directory chosen in the dialog becomes the company's DIRETORIO_REMESSA
    // (a cancelled dialog writes no file and leaves it as it was). With no file, every
    // "_falha" is stored.
    static void ProcessaRespostaLote(kt::Connection& conexao,
                                     const QString& resposta, double sequencialRemessa, double codigoEmpresa,
                                     const SalvaArquivoRemessa& salva);
    static void AtualizaRemessa(kt::Connection& conexao,
                                const QString& situacao, const QString& arquivo, const QString& mensagem,
                                double sequencialRemessa, const QString& nomeArquivo);
    static void GravaErroRemessa(kt::Connection& conexao, double sequencialRemessa, const QString& erro);
    static void RegistraRemessaAutomatica(kt::Connection& conexao, const QString& texto, double sequencialRemessa);
    static QString MontaJSONAlteracaoLote(kt::Connection& conexao, kt::DataSet& CDS_InstrucaoTitulo, int tipo);
    static void AtualizaTipoRemessaTitulo(kt::Connection& conexao, const QString& idIntegracao);
    // The path of the automatic batch's file; raises when its folder is not set, not there or
    // not writable.
    static QString ArquivoRemessaAutomatica();

    // ------------------------------------------------------------ returns (retorno_plug_boleto.cpp)
    // The current row of the return list, as these flows read it.
    struct TRetornoServico {
        qint64 sequencialRetorno = 0;
        qint64 codigoEmpresa = 0;
        qint64 codigoBanco = 0;
        qint64 sequencialContaCorrente = 0;
    };
    static TRetornoServico LeRetornoServico(const kt::DataSet& Main_CDS);

    // Uploads the return file's text and stores the protocol on the return; an HTTP error
    // answer shows "Ocorreu o Erro " and the service's text, stores nothing and aborts.
    static void EnviaArquivoRetorno(kt::Connection& conexao, const kt::DataSet& Main_CDS, const QString& textoArquivo);
    // Fetches the processed return by its protocol and inserts its rows: one per movement of
    // each conciliated title (an HTTP error on one title skips it), then one per
    // unconciliated title (replacing this return's rows of the same bank number).
    static void ConsultaRetorno(kt::Connection& conexao, const kt::DataSet& Main_CDS, kt::Query& qryInserirNaoConciliado,
                                kt::Query& qryInserirConciliado);

    // The return detail window's two inserts of a service row into ARQUIVO_RETORNO (id from
    // SQ_ARQUIVO_RETORNO, every other column from the parameter of its name).
    static QString SqlInserirNaoConciliado();
    static QString SqlInserirConciliado();

    static QString BuscaTokenRetorno(kt::Connection& conexao, qint64 sequencialRetorno);
    static void ConsultaTituloConciliado(kt::Connection& conexao,
                                         const TRetornoServico& retorno, const QString& idIntegracao,
                                         kt::Query& qryInserirConciliado);
    struct TMovimentoRetorno {
        int codigo = 0;
        QString descricao;
        QDate data;
        QString complemento;
    };
    static void GravaMovimentoRetorno(kt::Connection& conexao,
                                      const TRetornoServico& retorno, const TTituloConciliado& titulo,
                                      const TMovimentoRetorno& movimento, kt::Query& qryInserirConciliado);
    static void GravaTituloNaoConciliado(kt::Connection& conexao,
                                         const TRetornoServico& retorno, const TTituloNaoConciliado& titulo,
                                         kt::Query& qryInserirNaoConciliado);
    static bool ExisteRetornoNossoNumero(kt::Connection& conexao, qint64 sequencialRetorno, const QString& nossoNumero);
    static void ExcluiRetornoNossoNumero(kt::Connection& conexao, qint64 sequencialRetorno, const QString& nossoNumero);
    // The instruction code of a service occurrence; raises "Verifique em Codigo Instrucao
    // Cobranca, a Ocorrencia do Plug Boleto" when none has it.
    static double BuscaInstrucaoPorOcorrencia(kt::Connection& conexao, int ocorrencia);
    static void AtualizaDespesasTitulo(kt::Connection& conexao, double titulo, double despesas);
    // "Ocorrencias" text that was encoded twice (its Windows-1252 bytes are valid UTF-8)
    // decoded once more; any other text as received.
    static QString ReparaTextoOcorrencia(const QString& texto);

    // ------------------------------------------------------------ title location (localiza_titulo_plug_boleto.cpp)
    // The title of a bank number at a bank: digits compared as numbers (a text with no digit
    // but 0 and 2-9 is skipped, as an empty text is null), the printed number of the titles
    // not written off, digits again (skipping texts of the digits 1-9 alone), then the exact
    // text; only among the titles of the return's company or of one of its branches, as the
    // matching of a bank file looks for titles. 0 when none.
    static double LocalizaTituloPorNossoNumero(kt::Connection& conexao,
                                               const QString& nossoNumero, double codigoBanco, double codigoEmpresa);
    // The first title (by key) of the company whose NUMERO_TITULO_BANCO is the bank number,
    // at any bank; 0 when none.
    static double BuscaTituloPorNumeroBanco(kt::Connection& conexao, const QString& nossoNumero, double codigoEmpresa);
};
