#pragma once
// The generation of a remittance file ("Gerar Arquivo") as plain routines over the writers'
// layout context (the generation session, remessa/sessao_geracao.h) and datasets, so that
// the detail window only wires them to its controls: the account and instruction lookups, the file name with its masks and day
// counter, the choice of the target path, the seal check and the call of the writer named
// on the account or bank, the records of a produced file, and the hand-over of a service
// account's instructions to the boleto service.
//
// Every value is a bound parameter. The routines run on the connection they are given (the
// generation session's). Messages of the generation go through the context's
// ExibeMensagem; a check that fails shows its message and ends with the silent abort.

#include "core/client_dataset.h"
#include "core/dataset.h"
#include "core/db/query.h"
#include "contas_cobranca/contas_cobranca.h"
#include "layouts/contexto_remessa.h"
#include "layouts/recusas_remessa.h"
#include "remessa/sessao_geracao.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// ---------------------------------------------------------------- lookups

// OCORRENCIA_PLUGBOLETO of the instruction code; 0 when empty or absent.
int OcorrenciaPlugBoleto(kt::Connection& conexao, double codigoInstrucaoCobranca);
// ID_INTEGRACAO_PLUGBOLETO of the title.
QString IdIntegracaoPlugBoleto(kt::Connection& conexao, double sequencialTituloReceber);
// Whether the boleto service knows the occurrence (KEVRA_FIN.V_TIPO_INSTRUCAO_PLUGBOLETO).
bool ExisteTipoInstrucaoPlugBoleto(kt::Connection& conexao, int ocorrencia);

// ---------------------------------------------------------------- file name

// Every occurrence of procura replaced, scanning from the left and never rescanning a
// replacement; with ignoraCaixa the texts are compared in upper case, character by
// character, and the result keeps the text's own characters.
QString SubstituiOcorrencias(const QString& texto, const QString& procura, const QString& troca, bool ignoraCaixa);

// The remittance's number among the remittances of its company, bank and account made on
// the same calendar day, itself included; 1 for a key of 0 or less, an unknown remittance
// or a failed query.
int NumeradorRemessaDia(kt::Connection& conexao, double sequencialRemessa);

// The template with "<DIA>", "<MES>" (two digits of the date) and "<NUMERADOR>" (the day
// counter in two digits, cut to its first two) replaced, in any case.
QString ExpandeMascaraArquivo(kt::Connection& conexao, const QString& mascara, double sequencialRemessa, const QDate& data);

// The directory, a "/" unless it already ends with one, and the name, when the directory
// exists and the name names a file inside it (NomeArquivoSimples); otherwise empty.
QString MontaCaminhoArquivo(const QString& diretorio, const QString& nome);

// The file-name part of a stored path: what follows its last "/" or "\" (paths stored by
// the Windows host use "\").
QString NomeSemDiretorio(const QString& caminho);

// What the proposed file name depends on: the remittance row and the bank settings with
// the account's overrides (Q_Banco).
struct DadosNomeRemessa {
    QString nomeArquivo;            // REMESSA.NOME_ARQUIVO of an earlier generation
    QString identificador;          // IDENTIFICADOR_REMESSA
    QString identificadorSemExt;    // IDENTIFICADOR_REMESSA_SEM_EXT
    QString prefixo;                // PREFIXO_REMESSA
    QString extensao;               // EXTENSAO_REMESSA
    QString prefixoSemPonto;        // PREFIXO_REMESSA_SEM_PONTO
    bool ignorarPrefixo = false;    // IGNORAR_PREFIXO_REMESSA not 0: the prefix is a template
    bool ignorarExtensao = false;   // IGNORAR_EXTENSAO_REMESSA not 0: so is the extension
    double sequencialRemessa = 0;
    QDate data;                     // the remittance's date
};
// The fields of the remittance's current row (SEQUENCIAL_REMESSA, DATA, NOME_ARQUIVO,
// IDENTIFICADOR_REMESSA, IDENTIFICADOR_REMESSA_SEM_EXT) and of Q_Banco.
DadosNomeRemessa DadosNomeDaRemessa(const kt::DataSet& remessa, const kt::DataSet& Q_Banco);
// The proposed name: the stored one without its directory; else prefix, identifier and
// extension by the bank's rules; else the expanded templates.
QString NomeArquivoRemessa(kt::Connection& conexao, const DadosNomeRemessa& d);

// DIRETORIO_REMESSA of the company parameters (Q_Parametros), the save dialog's start.
QString DiretorioInicialRemessa(const kt::DataSet& Q_Parametros);

// ---------------------------------------------------------------- one generation at a time

// The lock of one remittance's generation, held by this session from its creation to its
// end (the job's): a second session that tries it is told who holds it ("Remessa em geração
// por outro usuário: <user> ...", a warning) and aborts. A session-level advisory lock of
// the server, so that it goes with the session however the holder ends. Taken on the
// form's connection (ConexaoDoHost).
class TTravaGeracaoRemessa {
public:
    explicit TTravaGeracaoRemessa(TContextoRemessa& form, double sequencialRemessa);
    ~TTravaGeracaoRemessa();
    TTravaGeracaoRemessa(const TTravaGeracaoRemessa&) = delete;
    TTravaGeracaoRemessa& operator=(const TTravaGeracaoRemessa&) = delete;

    // The database user of the session that holds the remittance's lock; empty when none.
    static QString Detentor(kt::Connection& conexao, double sequencialRemessa);

private:
    kt::Connection& conexao_;
    qint64 chave_;
    int estado_ = 0;   // the lock as the connection knows it
};

// ---------------------------------------------------------------- rows and target

// What a generation opens and shows on the screen, handed in by whoever starts it (the
// detail window hands in remessa/janelas/janelas_geracao.h), so that the generation itself knows no
// window.
class TJanelasGeracao {
public:
    virtual ~TJanelasGeracao() = default;
    // The file-name dialog of an account with a fixed directory: asks for the name in
    // diretorio, starting from nome; true when the user confirmed. nome holds the name as
    // typed, also when the dialog ends by an error.
    virtual bool PerguntaNomeArquivo(const QString& diretorio, QString& nome) = 0;
    // The save dialog of the remittance file, starting at the proposed path; the chosen
    // path, or empty when the user cancels.
    virtual QString SalvaArquivoRemessa(const QString& proposto) = 0;
    // The save dialog of a file the boleto service produced (a text file), starting at the
    // proposed name; the chosen path, or empty when the user cancels.
    virtual QString SalvaArquivoServico(const QString& proposto) = 0;
    // Shows the divergence report of the last seal check.
    virtual void ImprimeDivergencia() = 0;
    // Shows what the writer refused (every title's value its bank would refuse), when it
    // wrote no file because of them; by default in one message box of the form.
    virtual void MostraRecusas(TContextoRemessa& form, const std::vector<kt::layouts::RecusaRemessa>& recusas);

    // What the starting window shows meanwhile; nothing by default.
    // The notice that a generation runs: on once its checks passed, off however it ends.
    virtual void AvisoGeracao(bool /*visivel*/) {}
    // The boleto service recorded its answer on the remittance.
    virtual void SituacaoAlterada() {}
    // The file's target was confirmed and the file branch is over, produced or not.
    virtual void ArquivoEncerrado() {}
    // The generation ended normally; enviada: the remittance now has a send date.
    virtual void GeracaoEncerrada(bool /*enviada*/) {}
    // The remittance was generated, deleted or had its instructions changed elsewhere since
    // the window read it: its row and instructions were read again, and the window shows
    // them as stored.
    virtual void RemessaAlterada() {}
};

// The row query of the bank: Q_ArquivoItau for bank 341 in CNAB 240, Q_ArquivoReal for
// bank 356, qryRemessaCNAB400 for every other case. The writer the account or the bank names
// (`escritor`, its export) decides for Itaú in CNAB 240: only Itaú's own legacy writer reads
// Q_ArquivoItau; the generic CNAB 240 writer reads the main rows, as for every other bank.
enum class TConsultaRemessa { RemessaCNAB400, ArquivoItau, ArquivoReal };
TConsultaRemessa ConsultaRemessaDoBanco(double codigoBanco, FormatoRemessa formato, const QString& escritor = QString());
// Closes the query and gives it that row query's statement and parameters (the chosen
// query and its copy Q_Remessa alike).
void PreparaConsultaRemessa(kt::Query& q, TConsultaRemessa consulta, double sequencialRemessa, double codigoBanco);

// Prepares every statement of the session for the remittance, as the generation and the
// tests alike use them: opens Q_Parametros (the company empresa), Q_Banco (the bank with the account
// sequencialConta, null for none), the bank's row query and its copy Q_Remessa, and leaves
// the other two row queries closed, so that the seal check sees no rows of another query.
// Q_BradescoRegistro7 gets its statement closed: the writers that read the guarantor give
// it the CNPJ and open it. Returns the chosen row query.
TConsultaRemessa AbreConsultasRemessa(remessa::SessaoGeracao& q, double sequencialRemessa, double codigoBanco,
                                      const QVariant& sequencialConta, double empresa, FormatoRemessa formato);

struct TDestinoRemessa {
    bool confirmado = false;      // the user accepted a target path
    bool diretorioFixo = false;   // the account's fixed directory was used
};
// Where the file goes, into form.nome_arquivo. With a fixed directory the file-name dialog
// (janelas.PerguntaNomeArquivo) asks for the name, and nome_arquivo is the directory
// joined with it, also when the user cancels; otherwise the save dialog
// (janelas.SalvaArquivoRemessa) starts in diretorioInicial with the proposed name, and a
// cancel leaves nome_arquivo as it was.
// An empty nome_arquivo then shows "Diretório Inválido! ..." and aborts.
TDestinoRemessa EscolheDestinoRemessa(TContextoRemessa& form, const QString& diretorioFixo,
                                      const QString& diretorioInicial, const QString& nomeProposto,
                                      TJanelasGeracao& janelas);

// ---------------------------------------------------------------- producing the file

// Calls the writer named by REMESSA_COBRANCA_ELETRONICA of the form's Q_Banco with a
// variable holding the form. True after "Processo de Geração do Arquivo concluído!"; false
// after "Não foi possível gerar o arquivo de remessa!" when the name is empty or not a
// layout export. A writer's own abort and any other error pass on to the caller. With
// janelas, the refusals a writer gathered are shown in its list (MostraRecusas) before
// its abort passes on; without, the writer shows them in one message.
bool ExecutaLayoutRemessa(TContextoRemessa* form, TJanelasGeracao* janelas = nullptr);

// Two moments inside a generation, where tests step in (they drop the connection there);
// the module's own service does nothing. Installed like the module's other services.
class TMomentosGeracao {
public:
    virtual ~TMomentosGeracao() = default;
    // After the file is put in place and before the commit of its stamp.
    virtual void AntesDoCommitRemessa() {}
    // After the seal check wrote its divergences and before they are counted.
    virtual void AntesDaContagemDivergencias() {}

    static TMomentosGeracao& atual();
    // Installs a service; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<TMomentosGeracao> instala(std::unique_ptr<TMomentosGeracao> servico);
};

// One generation of a remittance: what its starter hands in (the session, the list's row,
// the instructions, the windows) and what the generation finds on its way to the file (the
// remittance's bank, company and account, whether the directory was the account's).
struct TGeracaoRemessa {
    remessa::SessaoGeracao* sessao = nullptr;   // the writers' context: its connection, queries, file, format
    kt::ClientDataSet* remessa = nullptr;       // the list's Main_CDS, on the remittance's row
    kt::DataSet* instrucoes = nullptr;          // the remittance's instructions (CDS_InstrucaoTitulo)
    double empresaDaLista = 0;                  // the company chosen in the list
    TJanelasGeracao* janelas = nullptr;         // the dialogs, the divergence report, what the window shows
    // Filled by the generation once the target is chosen (sessao's nome_arquivo set) and the
    // rows, Q_Banco and Q_Remessa are open.
    double codigoBanco = 0;                     // the remittance's bank
    double codigoEmpresa = 0;                   // the remittance's company
    double sequencialContaCorrente = 0;         // the remittance's account
    bool diretorioFixo = false;                 // false: the save dialog chose the directory
};

// The file, once its target is confirmed: a CobreBemX account (UTILIZA_COBREBEMX of
// Q_Remessa) hands its rows to the component; any other account has its seal sealed or
// checked, is refused with the divergence report while a divergence stands (message,
// preview, abort), and calls its writer. All of that is one transaction with what a
// produced file records: the remittance gets its file name, user and send date
// (CarimbaRemessaGerada), a directory chosen in the save dialog becomes the company's and
// the account's (GravaDiretorioRemessa), and the titles take the account's remittance type
// (GravaTipoRemessaTitulos); a generation that produces no file keeps no seal either (the
// divergences found stay, for the report). A writer's file is put in place inside that
// transaction, just before its commit: a failure before the commit leaves the old file (or
// none) and nothing recorded, and raises a message saying so; "concluído" is said only
// after both. A commit whose answer was lost is looked up on the remittance. True when
// produced.
bool ProduzArquivoRemessa(const TGeracaoRemessa& g);

// Records a produced file on the remittance's current row and applies it at once:
// NOME_ARQUIVO, USUARIO (the database user) and DATA_ENVIO (today, no time). A refused
// apply raises.
void CarimbaRemessaGerada(kt::Connection& conexao, kt::ClientDataSet& remessa, const QString& nomeArquivo);

// The directory becomes DIRETORIO_REMESSA of the company's parameters and
// DIRETORIO_REMESSA_CONTA of the account.
void GravaDiretorioRemessa(kt::Connection& conexao, const QString& diretorio, double codigoEmpresa,
                           double sequencialContaCorrente);

// Every title of the instruction rows takes the account's TIPO_REMESSA, each update inside
// the host's replication mode, which is switched back off even when the update fails. The
// rows' position is kept; their controls are disabled meanwhile.
void GravaTipoRemessaTitulos(kt::Connection& conexao, kt::DataSet& instrucoes, double sequencialContaCorrente);

// ---------------------------------------------------------------- boleto service accounts

// The boleto service's batch routines, as the generation calls them (mode 0 manual for
// "PM", 1 automatic for "PA"), on the generation's connection: by default the service
// client's batches (TPlugBoleto), a manual batch's files saved where
// janelas.SalvaArquivoServico says. Tests may install another.
class TServicoBoletoRemessa {
public:
    virtual ~TServicoBoletoRemessa() = default;
    virtual void EnviaAlteracaoLote(kt::Connection& conexao, TJanelasGeracao& janelas, kt::DataSet& CDS_InstrucaoTitulo,
                                    int ocorrencia, int modo);
    virtual void EnviaBaixaLote(kt::Connection& conexao, TJanelasGeracao& janelas, const QStringList& ids,
                                double sequencialRemessa, double codigoEmpresa, int modo);
    virtual void EnviaRemessaLote(kt::Connection& conexao, TJanelasGeracao& janelas, const QStringList& ids,
                                  double sequencialRemessa, double codigoEmpresa, int modo, const QString& texto);

    static TServicoBoletoRemessa& atual();
    // Installs a service; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<TServicoBoletoRemessa> instala(std::unique_ptr<TServicoBoletoRemessa> servico);
};

// A service account's instructions to the boleto service, by the service occurrence of the
// first instruction: an occurrence the service does not know stops with "Esse Tipo de
// Instrução não esta Cadastrada! Verifique"; a change (not 98 nor 99) goes as one change
// batch; a write-off (98) or registration (99) sends the titles' integration ids (key 7 of
// CLAUSULA_IN, emptied again afterwards) by the occurrence of the last instruction row.
void EnviaRemessaPlugBoleto(TContextoRemessa& form, TJanelasGeracao& janelas, kt::DataSet& CDS_InstrucaoTitulo,
                            double sequencialRemessa, double codigoEmpresa, const QString& tipoRemessa);

// ---------------------------------------------------------------- the generated file

// Opens the remittance's file in the text editor (kt::EditorTexto); an empty name reads
// "Arquivo Inexistente ou", and a file that is not there shows "<name> não localizado.".
void AbreArquivoRemessa(const QString& nomeArquivo);
