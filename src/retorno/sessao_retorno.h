#pragma once
// One return as the commands of its detail window work on it: its datasets
// (DadosRetorno), the matching object, the reading a bank reader reads into, the
// statements the boleto service's rows are written with, how the return's account is
// read, and the step the return is in. The detail window holds one
// (a test holds its own); the import, the processing and the service page share it.

#include "retorno/casamento_retorno.h"
#include "retorno/dados_retorno.h"
#include "retorno/leitura_retorno.h"

namespace retorno {

// What runs on the return now.
enum class EtapaRetorno { Livre, Importando, Processando, Consultando };

class SessaoRetorno {
public:
    // The matching object works on the session's rows (`casamento.cdsRetorno` is set here).
    SessaoRetorno(DadosRetorno::Ligacao ligacao, TCasamentoRetorno::Formulario casamento, ProgressoLeitura& progresso);
    SessaoRetorno(const SessaoRetorno&) = delete;
    SessaoRetorno& operator=(const SessaoRetorno&) = delete;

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
