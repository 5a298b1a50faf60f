#pragma once
// The reading of a return file by the outside CobreBemX component (contas_cobranca/cobrebemx.h),
// for the accounts flagged UTILIZA_COBREBEMX: the component is given the return's
// account, the chosen file and the layout, reads the file, and every occurrence it
// reports becomes a return row, matched to its title and account through the reader
// context as a bank reader's line is. A bad occurrence loses only its own row; one
// whose amount no title can take (negative, not a number) gets an error row instead,
// and the end of the reading says how many were refused.
//
// The import (TImportacaoRetorno) writes the log row and reports the end afterwards.

#include "layouts/contexto_retorno.h"

#include <QString>

namespace CobreBemX {
class ContaCorrente;
struct TOcorrenciaCobranca;
} // namespace CobreBemX

class TLeituraCobreBemX {
public:
    // What the reading takes besides the reader context.
    struct Retorno {
        double codigoBanco = 0;              // the bank typed in the list window
        QString nomeBanco;                   // its name, for the name message
        QString diretorio;                   // the list window's DiretorioRetorno
        // The return's account (qryContaCorrente): CODIGO_AGENCIA, DIGITO_AGENCIA,
        // NUMERO_CONTA, DIGITO_CONTA, SEQUENCIAL_CONTA_CORRENTE of its first row.
        const kt::DataSet* conta = nullptr;
    };

    TLeituraCobreBemX(TContextoRetorno& form, Retorno retorno);

    // The file name check (refused: its message and the silent abort, nothing read);
    // then one component for this reading: the account, the file and the layout, the
    // file read, its occurrences appended as rows. The component's own errors pass on.
    void LeArquivoCobreBemX();
    void PreparaContaCobreBemX(CobreBemX::ContaCorrente& componente) const;
    void CarregaOcorrenciasCobreBemX(CobreBemX::ContaCorrente& componente);

    // The component's layout for an rgLayout item; empty for an item that names none.
    static QString LayoutCobreBemX(FormatoRemessa formato, double codigoBanco);

private:
    void carregaOcorrencia(const CobreBemX::TOcorrenciaCobranca& ocorrencia, int linha);
    QString campoConta(const char* nome) const;

    TContextoRetorno& form_;
    Retorno retorno_;
};
