#pragma once
// The remittance detail form as every remittance writer sees it. A writer receives a
// reference to the variable holding the form and reads only these members: the file to
// write, the file format chosen for the account, the open remittance rows and the
// bank-specific datasets, three field-fitting operations, the message box and the
// connection its few host look-ups run on.
//
// A generation session implements this interface (remessa::SessaoGeracao), which the
// detail window builds for each generation; no window is one. Tests implement it in
// memory (tests/support/contexto_memoria.h).
//
// Writers never open or close the row datasets; the one exception is
// Q_BradescoRegistro7, which the writers that need it close, give the string parameter
// CNPJ (ParamByName("CNPJ")) and open themselves.

#include "core/dataset.h"
#include "core/db/query.h"
#include "core/mensagens.h"
#include "layouts/formato_remessa.h"

#include <QString>
#include <QStringView>

class TContextoRemessa {
public:
    virtual ~TContextoRemessa() = default;

    // Full path of the file the writer creates; never empty when a writer runs. The
    // generation sets it once the target is chosen, before it calls the writer.
    const QString& nome_arquivo() const { return nome_arquivo_; }
    void DefineNomeArquivo(const QString& caminho) { nome_arquivo_ = caminho; }

    // The file format chosen for the account (the layout radio group rgLayout).
    virtual FormatoRemessa Formato() const = 0;

    // The remittance rows, open and ordered by SEQUENCIAL_LINHA (every bank but 341 in
    // CNAB 240 and 356).
    virtual kt::DataSet& qryRemessaCNAB400() = 0;
    // Open only for bank 341 in CNAB 240.
    virtual kt::DataSet& Q_ArquivoItau() = 0;
    // Open only for bank 356.
    virtual kt::DataSet& Q_ArquivoReal() = 0;
    // The guarantor's registered address; never opened by the form.
    virtual kt::Query& Q_BradescoRegistro7() = 0;
    // Bank settings with the account's overrides, open.
    virtual kt::DataSet& Q_Banco() = 0;
    // The company's remittance parameters, open.
    virtual kt::DataSet& Q_Parametros() = 0;

    // Trims characters of code 32 or less from both ends of Dado; tipoDado "A" fills with
    // blanks on the right, "N" with zeros on the left, up to qtdPosicoes; with cortar the
    // result is cut to its first qtdPosicoes characters.
    QString FormataCampo(const QString& Dado, QChar tipoDado, int qtdPosicoes, bool cortar) const;
    // ZEROS with "0" on the left up to QUANT characters; never trimmed nor cut.
    QString RetZero(const QString& ZEROS, int QUANT) const;
    // SPACE with blanks on the right up to QUANT characters; never trimmed nor cut.
    QString RetSpace(const QString& SPACE, int QUANT) const;

    // Shows Msg in the message box of its kind; 6/7 for a confirmation, 1 otherwise.
    // The default is the module's message service.
    virtual int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem);

    // The host's database, on which the few look-ups a writer makes besides its rows run
    // (a title's boleto message, Kobold's check digit, the boleto text's values): the
    // generation's own connection, so that a writer reads nothing but its session.
    virtual kt::Connection& ConexaoDoHost() = 0;

    // The same three fittings, appended to a record under construction (the record
    // toolkit builds whole records this way without a temporary text per field).
    static void AcrescentaFormatado(QString& destino, QStringView Dado, QChar tipoDado, int qtdPosicoes, bool cortar);
    static void AcrescentaRetZero(QString& destino, QStringView ZEROS, int QUANT);
    static void AcrescentaRetSpace(QString& destino, QStringView SPACE, int QUANT);

private:
    QString nome_arquivo_;
};
