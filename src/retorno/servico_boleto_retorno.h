#pragma once
// What the return side asks of the boleto service: the upload of a service account's
// return file and the retrieval of the processed result. By default the service client's
// flows (TPlugBoleto); tests may install another (TServicoBoletoRetorno::instala).

#include "core/dataset.h"
#include "core/db/query.h"

#include <QString>

#include <memory>

class TServicoBoletoRetorno {
public:
    virtual ~TServicoBoletoRetorno() = default;

    // Uploads the whole text of the bank return file for the current return of Main_CDS
    // and stores the service's protocol in TOKEN_RETORNO_PLUGBOLETO of its RETORNO row;
    // returns normally only when the protocol is stored. The service's look-ups and the
    // protocol's row run on conexao.
    virtual void EnviaArquivoRetorno(kt::Connection& conexao, kt::DataSet& Main_CDS, const QString& textoArquivo);
    // Fetches the processed return of the current return of Main_CDS by its stored
    // protocol and inserts its rows with the two statements of the detail form.
    virtual void ConsultaRetorno(kt::DataSet& Main_CDS, kt::Query& qryInserirNaoConciliado,
                                 kt::Query& qryInserirConciliado);

    static TServicoBoletoRetorno& atual();
    // Installs a service; returns the one it replaces (nullptr restores the default).
    static std::unique_ptr<TServicoBoletoRetorno> instala(std::unique_ptr<TServicoBoletoRetorno> servico);
};
