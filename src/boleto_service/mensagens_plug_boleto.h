#pragma once
// The boleto service's messages: the request bodies the module sends and the members it
// reads from each answer. A member read here must be present, even where the flow does not
// use its value: its absence, or a value of another form, raises the reader's error.
// Amounts and dates use the pt-BR forms ("1.234,50", "dd/mm/yyyy") whatever the locale.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// ---------------------------------------------------------------- requests

// Registration and write-off batches: the ids as JSON strings, in order, double quotes
// removed; an id of digits only ("012345") or spelled like a literal ("true") stays a string.
QString MontaJSONIds(const QStringList& ids);

// One instruction row of a change batch: the title's integration id and the instruction's
// COMPLEMENTO (a date for "Tipo" 0, an amount for 1 and 2; a number or date value, or
// their text in the module's format).
struct TBoletoAlteracao {
    QString IdIntegracao;
    QVariant Complemento;
};
// The change object {"Tipo": "<tipo>", "Boletos": [...]}: "TituloDataVencimento" as
// "dd/mm/yyyy" for 0, "TituloValor" (1) or "TituloValorAbatimento" (2) as "#,##0.00";
// any other type sends "IdIntegracao" alone. Raises ErroConversao on a complement that
// is not a date or amount.
QString MontaJSONAlteracao(int tipo, const QList<TBoletoAlteracao>& boletos);

// The upload object {"Arquivo": Base64 of the file's lines, each followed by CR LF, in
// Windows-1252}.
QString MontaJSONArquivoRetorno(const QString& textoArquivo);

// ---------------------------------------------------------------- answers

// Title query: "situacao" and "idintegracao" of each element of the "_dados" array.
struct TTituloConsultado {
    QString situacao;
    QString idintegracao;
};
QList<TTituloConsultado> LeConsultaTitulos(const QString& resposta);

// Batch result: "_dados" with "_sucesso" (the files the service produced) and "_falha"
// (the titles that failed). Failures count only when no file came back: "_falha" is read
// only when "_sucesso" is empty.
struct TArquivoGerado {
    QString arquivo;      // file name proposed by the service
    QString remessa;      // the file in Base64 (RemessaDecodificada)
    QString situacao;
    QString mensagem;
    // "GERADA" gives "G", "FALHA" "F", anything else "E" (exact comparison).
    QString EstadoRemessa() const;
    // The file's bytes; raises when the text is not Base64 (line breaks are allowed).
    QByteArray RemessaDecodificada() const;
};
struct TFalhaLote {
    QString idintegracao;
    QString erro;         // "_erro"
    // The stored error text: the id and the error, no separator.
    QString TextoErro() const { return idintegracao + erro; }
};
struct TResultadoLote {
    QList<TArquivoGerado> sucesso;
    QList<TFalhaLote> falha;
};
TResultadoLote LeResultadoLote(const QString& resposta);

// Return result: "titulos" (conciliated, by integration id), "titulosNaoConciliados", and
// "mensagem", read only when both arrays are empty.
struct TTituloNaoConciliado {
    QString Ocorrencia;                       // first element of "Ocorrencias", as received
    int CodigoMovimento = 0;
    QString TituloNossoNumero;
    double PagamentoValorPago = 0;
    QDate PagamentoData;
    bool PagamentoRealizado = false;
    std::optional<QDate> PagamentoDataCredito;
    QString TituloNumeroDocumento;
    double PagamentoValorTaxaCobranca = 0;
    QString TituloIdentificacaoEmpresa;
};
struct TResultadoRetorno {
    QStringList titulos;                      // "idIntegracao" of each conciliated title
    QList<TTituloNaoConciliado> titulosNaoConciliados;
    QString mensagem;                         // only when both lists are empty
};
TResultadoRetorno LeResultadoRetorno(const QString& resposta);

// Conciliated title: the first element of the "_dados" array (which must not be empty).
struct TMovimentoTitulo {
    int codigo = 0;
    QString mensagem;                         // as received
    std::optional<QDate> data;                // none when the text is empty
    QString taxa;                             // the amount as received ("0,00", "1,50")
};
struct TTituloConciliado {
    QString IdIntegracao;
    QString situacao;
    bool PagamentoRealizado = false;
    double PagamentoValorPago = 0;
    double TituloValor = 0;
    double PagamentoValorTaxaCobranca = 0;
    double TituloValorJuros = 0;
    double TituloValorDesconto = 0;
    QString TituloNossoNumeroImpressao;
    QString TituloNossoNumero;
    qint64 CedenteConta = 0;
    qint64 CedenteContaNumeroDV = 0;
    qint64 CedenteAgencia = 0;
    qint64 CedenteAgenciaDV = 0;
    QString TituloNumeroDocumento;
    std::optional<QDate> PagamentoData;       // none for null (the flow takes today)
    std::optional<QDate> PagamentoDataCredito;
    QDate TituloDataEmissao;
    qint64 CedenteCarteira = 0;
    double PagamentoValorOutrasDespesas = 0;
    QList<TMovimentoTitulo> TituloMovimentos;
    // "LIQUIDADO" with a true "PagamentoRealizado".
    bool Liquidado() const;
};
TTituloConciliado LeTituloConciliado(const QString& resposta);
