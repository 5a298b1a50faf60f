#pragma once
// The CobreBemX component: accounts flagged UTILIZA_COBREBEMX have the outside component
// write their remittance file from the rows of the chosen row query (plain values for
// such accounts), and read their return files into occurrences. The component does not
// exist on this platform: CobreBemX::ContaCorrente is our own stand-in with the members
// the module uses. Its GravaArquivoRemessa writes everything it was handed to the file it
// was told to write, one "Name=value" line each, and its CarregaArquivosRetorno reads a
// return file of the same kind, so that both paths run end to end and what the module
// passed can be read back.
//
// Remittance file (UTF-8, LF): "[ContaCorrente]" with CodigoAgencia, NumeroContaCorrente,
// CodigoCedente; "[ArquivoRemessa]" with Diretorio, Arquivo, Layout, DataGravacao,
// Sequencia; then "[Documento n]" per document with MeusDados.<Nome>, every document
// property in the order they are declared below, PadroesBoleto.Demonstrativo,
// PadroesBoleto.InstrucoesCaixa and ControleProcessamentoDocumento.GravaRemessa. Line
// breaks inside a value are written as "\n", a backslash as "\\".
//
// Return file (UTF-8, any line end, the same escapes): an optional "[ContaCorrente]" with
// CodigoAgencia and NumeroContaCorrente and an optional "[ArquivoRetorno]" with Layout,
// each value checked against the one the component was given; then "[Ocorrencia n]" per
// occurrence, in file order, with the occurrence's members by name (amounts with a
// decimal point, Pagamento "True" or "False") and one "Motivo=" line per motive. Blank
// lines and lines starting with ";" are skipped; anything else is refused with the line's
// number, and nothing is loaded.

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

struct TArquivoRetorno {
    QString Diretorio, Arquivo, Layout;
};

struct TMotivoOcorrencia {
    QString Descricao;
};

// Items by index from 0.
template <class Item>
class TColecao {
public:
    void Clear() { Itens.clear(); }
    int Count() const { return static_cast<int>(Itens.size()); }
    Item& Add() { return Itens.emplace_back(); }
    Item& operator[](int i) { return Itens.at(static_cast<size_t>(i)); }
    const Item& operator[](int i) const { return Itens.at(static_cast<size_t>(i)); }
    std::deque<Item> Itens;
};

struct TOcorrenciaCobranca {
    QString NumeroControle, ContaCorrente, NossoNumero, CodigoOcorrencia, DataOcorrencia, DataCredito;
    double ValorTaxaCobranca = 0, ValorOutrasDespesas = 0, ValorPago = 0;
    bool Pagamento = false;
    TColecao<TMotivoOcorrencia> MotivosOcorrencia;
};

using TOcorrenciasCobranca = TColecao<TOcorrenciaCobranca>;

class ContaCorrente {
public:
    virtual ~ContaCorrente() = default;
    QString CodigoAgencia, NumeroContaCorrente, CodigoCedente;
    TArquivoRemessa ArquivoRemessa;
    TDocumentosCobranca DocumentosCobranca;
    TArquivoRetorno ArquivoRetorno;
    TOcorrenciasCobranca OcorrenciasCobranca;
    // Writes Diretorio/Arquivo from the documents; raises when it cannot (no such
    // directory, no name). A failed write leaves no file.
    virtual void GravaArquivoRemessa();
    // Appends the occurrences of the file Diretorio/Arquivo to OcorrenciasCobranca;
    // raises when the file is missing, unreadable, malformed or of another account or
    // layout, and then appends none.
    virtual void CarregaArquivosRetorno();
};

// The component's object by its ProgID; raises when the class is not available.
std::unique_ptr<ContaCorrente> CriaObjeto(const QString& progId);

// Tests put another component in place (nullptr restores the stand-in); the factory raises
// to play a component that is not installed.
using Fabrica = std::function<std::unique_ptr<ContaCorrente>()>;
Fabrica InstalaFabrica(Fabrica fabrica);

} // namespace CobreBemX
