#pragma once
// The CobreBemX path: accounts flagged UTILIZA_COBREBEMX have the outside component write
// their remittance file from the rows of the chosen row query (plain values for such
// accounts). The component does not exist on this platform: CobreBemX::ContaCorrente is
// our own stand-in with the members the module uses, and its GravaArquivoRemessa writes
// everything it was handed to the file it was told to write, one "Name=value" line each,
// so that the path runs end to end and what the module passed can be read back.
//
// Stand-in file (UTF-8, LF): "[ContaCorrente]" with CodigoAgencia, NumeroContaCorrente,
// CodigoCedente; "[ArquivoRemessa]" with Diretorio, Arquivo, Layout, DataGravacao,
// Sequencia; then "[Documento n]" per document with MeusDados.<Nome>, every document
// property in the order they are declared below, PadroesBoleto.Demonstrativo,
// PadroesBoleto.InstrucoesCaixa and ControleProcessamentoDocumento.GravaRemessa. Line
// breaks inside a value are written as "\n", a backslash as "\\".

#include "layouts/contexto_remessa.h"

#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

namespace CobreBemX {

struct MeuDado {
    QString Nome;
    QVariant Valor;
};

class TMeusDados {
public:
    MeuDado& add();
    std::deque<MeuDado> Itens;
};

struct TPadroesBoleto {
    QString Demonstrativo;
    QString InstrucoesCaixa;
};

struct TControleProcessamentoDocumento {
    int GravaRemessa = 0;
};

struct TDocumentoCobranca {
    TMeusDados MeusDados;
    QString AcaoCobrancaRemessa, NumeroDocumento, NumeroControle, NossoNumero, TipoDocumentoCobranca;
    bool BancoEmiteBoleto = true;
    QString CNPJSacado, CPFSacado, NomeSacado, EnderecoSacado, BairroSacado, CidadeSacado, EstadoSacado, CepSacado;
    QString DataDocumento, DataVencimento, DataProcessamento;
    QVariant ValorDocumento, ValorJurosDiaAtraso, PercentualJurosDiaAtraso, ValorMultaAtraso, PercentualMultaAtraso,
        ValorDesconto, PercentualDesconto, ValorAbatimento;
    int DiasProtesto = 0;
    QString InstrucaoCobranca3;
    QVariant ValorInstrucaoCobranca3;
    QString SacadorAvalista;
    TPadroesBoleto PadroesBoleto;
    TControleProcessamentoDocumento ControleProcessamentoDocumento;
};

class TDocumentosCobranca {
public:
    void Clear() { Itens.clear(); }
    TDocumentoCobranca& Add();
    int Count() const { return static_cast<int>(Itens.size()); }
    std::deque<TDocumentoCobranca> Itens;
};

struct TArquivoRemessa {
    QString Diretorio, Arquivo, Layout, DataGravacao;
    int Sequencia = 0;
};

class ContaCorrente {
public:
    virtual ~ContaCorrente() = default;
    QString CodigoAgencia, NumeroContaCorrente, CodigoCedente;
    TArquivoRemessa ArquivoRemessa;
    TDocumentosCobranca DocumentosCobranca;
    // Writes Diretorio/Arquivo from the documents; raises when it cannot (no such
    // directory, no name). A failed write leaves no file.
    virtual void GravaArquivoRemessa();
};

// The component's object by its ProgID; raises when the class is not available.
std::unique_ptr<ContaCorrente> CriaObjeto(const QString& progId);

// Tests put another component in place (nullptr restores the stand-in); the factory raises
// to play a component that is not installed.
using Fabrica = std::function<std::unique_ptr<ContaCorrente>()>;
Fabrica InstalaFabrica(Fabrica fabrica);

} // namespace CobreBemX

// Hands the rows of Q_Remessa (the copy of the chosen row query) to the component with the
// file chosen in form.nome_arquivo and the bank settings of form.Q_Banco(); codigoBanco is
// the remittance's bank. True after "Processo de Geração do Arquivo concluído!"; any failure
// (component, a missing column, the write) shows "Não foi possível gerar o arquivo de
// remessa!" and gives false.
bool GeraRemessaCobreBemX(TContextoRemessa& form, kt::DataSet& Q_Remessa, double codigoBanco);
