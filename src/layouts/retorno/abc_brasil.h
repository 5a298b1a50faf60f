#pragma once
// The ABC Brasil CNAB 400 return layout, which the correspondent (AutBank) and the two
// Daycoval readers share, and its two motive tables. The Rural and Indusval readers
// reuse its frame: no header value, only "1" records, only the "CNAB 400" item, and a
// motive text that takes a separator only together with a text.

#include "layouts/retorno/leitor_retorno.h"

namespace kt::layouts::retorno {

// Motive texts by occurrence (03, 15, 16) and code: the ABC Brasil table (Sofisa's but
// for one text), which the correspondent reader uses too, and the Daycoval table of both
// Daycoval readers.
const TabelaDeMotivos& MotivosAbcBrasil();
const TabelaDeMotivos& MotivosDaycoval();

// Appends a motive text to Leitura::motivo, after ", " when it already holds one; an
// empty text adds nothing, not even the separator.
void AcrescentaTextoMotivo(Leitura& l, const QString& texto);

// Motive decoding of these layouts: the field trimmed as a whole and cut into codes of
// two characters; each code adds its text under the row's occurrence, a code without a
// text adds nothing.
Passo MotivosComTexto(int posicao, int tamanho, TabelaMotivos tabela);

// A reader of these layouts: the bank of the name check, its two messages, the steps
// of its "1" record, and BuscaInstrucaoBancoLiquida's bank (or a fixed list of
// settling occurrences when `liquidam` is not empty).
LeitorRetorno LeitorSemCabecalho(int banco, const QString& mensagemNome, const QString& mensagemLayout,
                                 std::vector<Passo> passos, int bancoLiquidacao, std::vector<int> liquidam = {});

} // namespace kt::layouts::retorno

class TContextoRetorno;
void ImportaRetornoCobrancaAbcBrasil(TContextoRetorno*& form);
void ImportaRetornoCobrancaCorrespondenteAutBank(TContextoRetorno*& form);
void ImportaRetornoCobrancaDaycoval(TContextoRetorno*& form);
void ImportaRetornoCobrancaDaycovalv102018(TContextoRetorno*& form);
