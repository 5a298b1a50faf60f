#pragma once
// What a remittance writer reads: the row queries, the bank and parameter queries and the
// file name of a generation, with the file format of the account and the connection they
// run on. The detail window holds one (a test holds its own), gives it the layout of its
// controls and hands it to each generation (GeraRemessa of remessa/geracao_remessa.h),
// which opens its queries and names its file; the writer then reads the session only, as
// a bank reader writes into its reading (retorno::LeituraRetorno): no window is a layout
// context.

#include "layouts/contexto_remessa.h"

namespace remessa {

class SessaoGeracao : public TContextoRemessa {
public:
    // The queries on conexao, closed, under the names the writers' messages and the tests
    // know them by.
    explicit SessaoGeracao(kt::Connection& conexao, FormatoRemessa formato = FormatoRemessa::Cnab400);
    SessaoGeracao(const SessaoGeracao&) = delete;
    SessaoGeracao& operator=(const SessaoGeracao&) = delete;

    // The file format chosen for the account (rgLayout of the detail window).
    FormatoRemessa formato;

    FormatoRemessa Formato() const override { return formato; }
    kt::Query& qryRemessaCNAB400() override { return qryRemessaCNAB400_; }
    kt::Query& Q_ArquivoItau() override { return Q_ArquivoItau_; }
    kt::Query& Q_ArquivoReal() override { return Q_ArquivoReal_; }
    kt::Query& Q_BradescoRegistro7() override { return Q_BradescoRegistro7_; }
    kt::Query& Q_Banco() override { return Q_Banco_; }
    kt::Query& Q_Parametros() override { return Q_Parametros_; }
    // The copy of the chosen row query, which the generation's checks and the stamp read.
    kt::Query& Q_Remessa() { return Q_Remessa_; }
    kt::Connection& ConexaoDoHost() override { return conexao_; }

private:
    kt::Connection& conexao_;
    kt::Query qryRemessaCNAB400_;
    kt::Query Q_ArquivoItau_;
    kt::Query Q_ArquivoReal_;
    kt::Query Q_BradescoRegistro7_;
    kt::Query Q_Banco_;
    kt::Query Q_Parametros_;
    kt::Query Q_Remessa_;
};

} // namespace remessa
