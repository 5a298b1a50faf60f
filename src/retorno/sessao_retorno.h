#pragma once
// One return as the commands of its detail window work on it: its datasets
// (DadosRetorno), the matching object, the reading a bank reader reads into, the
// statements the boleto service's rows are written with, how the return's account is
// read, the step the return is in, and the observer the commands tell what they do. The
// detail window holds one (a test holds its own); the import, the processing and the
// service page share it, each over the window's ContextoComando.

#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"
#include "retorno/leitura_retorno.h"
#include "retorno/observador_retorno.h"

#include <QString>

namespace retorno {

// What runs on the return now.
enum class EtapaRetorno { Livre, Importando, Processando, Consultando };

// What a command of the return needs of its window besides the session: the list's row
// (Retorno) and the message box (ExibeMensagem) as the datasets have them, and:
class ContextoComando : public DadosRetorno::Ligacao {
public:
    // Posts the list's row and stores it at once.
    virtual void GravaRetorno() = 0;

    // What the return list shows now: its selected company, its return directory (which
    // a chosen file's directory replaces), the bank typed in it and that bank's name.
    struct Lista {
        double empresa = 0;
        QString diretorio;
        double banco = 0;
        QString nomeBanco;
    };
    virtual Lista DaLista() const = 0;
    // The company's return directory becomes diretorio, also on its parameters.
    virtual void SetarDiretorioRetorno(const QString& diretorio, double empresa) = 0;
    // Reads the list's rows again with its parameters.
    virtual void RecarregaLista() = 0;

    // The file to import, as the user picks it in the window's open dialog starting in
    // `diretorio`; empty when the user cancels.
    virtual QString EscolheArquivoRetorno(const QString& diretorio) = 0;
    // The import is over, refused by nothing and failed in nothing (its messages said);
    // processavel: the return has rows and the database keeps it pending. What follows
    // (offering processing) is the window's; the import is still the command running.
    virtual void ImportacaoConcluida(bool processavel) = 0;
};

class SessaoRetorno {
public:
    // The datasets and the matching object are the owner's (its list row, its messages);
    // the matching object works on the session's rows. Everything the session's commands
    // ask of the host runs on conexao.
    SessaoRetorno(kt::Connection& conexao, DadosRetorno::Ligacao& ligacao, TCasamentoRetorno::Formulario& formulario,
                  ObservadorRetorno& observador);
    SessaoRetorno(const SessaoRetorno&) = delete;
    SessaoRetorno& operator=(const SessaoRetorno&) = delete;

    kt::Connection& conexao;
    ObservadorRetorno& observador;
    DadosRetorno dados;
    TCasamentoRetorno casamento;
    LeituraRetorno leitura;
    // The boleto service writes the rows it fetched through these, one execution per row.
    kt::Query qryInserirNaoConciliado;
    kt::Query qryInserirConciliado;
    // 1 when the return's account is read through the outside CobreBemX component.
    int utilizaCobreBemX = 0;
    EtapaRetorno etapa = EtapaRetorno::Livre;
};

// The session in a step for the life of one command; the step it was in comes back
// however the command ends, so a failed or nested command never leaves it behind.
class EtapaEmCurso {
public:
    EtapaEmCurso(SessaoRetorno& sessao, EtapaRetorno etapa) : sessao_(sessao), anterior_(sessao.etapa) { sessao.etapa = etapa; }
    ~EtapaEmCurso() { sessao_.etapa = anterior_; }
    EtapaEmCurso(const EtapaEmCurso&) = delete;
    EtapaEmCurso& operator=(const EtapaEmCurso&) = delete;

private:
    SessaoRetorno& sessao_;
    EtapaRetorno anterior_;
};

} // namespace retorno
