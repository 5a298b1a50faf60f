#pragma once
// The homologation seal of an account's boleto settings. While an (account, collection
// species) pair is in homologation, every generated remittance seals the pair's current
// settings (the key, scrambled with CifraTexto) and writes a history row; once the host
// flags the pair as homologated, every generation rebuilds the key, compares it with the
// sealed one field by field and records each difference in the connection's divergence
// table, which the generation then reports (remessa/janelas/divergencia_homologacao.h) before it
// refuses the file.

#include "core/db/query.h"
#include "layouts/contexto_remessa.h"

#include <QString>
#include <QStringList>
#include <QVariant>

// The homologation row of the pair being processed.
struct THomologacaoBoleto {
    double Id_homologacao_boleto = 0;
    QVariant Homologado;              // the flag as text: "0" or empty means in homologation
    QString Chave_remessa;            // the sealed key
    QString Data_chave_remessa;
    QString Usuario_chave_remessa;
    QString Versao_chave_remessa;
    QString Descricao_conta;
    double Sequencial_titulo_receber = 0;
    double Id_especie_cobranca = 0;
    double Sequencial_conta_corrente = 0;
    double Sequencial_remessa = 0;
};

// The pair the routines below work on (the last one processed, until the next run).
THomologacaoBoleto& HomologacaoBoleto();

// The key's field labels, in their order (positions 1 to 77).
const QStringList& RotulosChaveHomologacao();

// Seals or checks every pair of the remittance rows (qryRemessaCNAB400 with Q_Banco): the
// divergence table is emptied first; consecutive rows of one pair are handled once; a pair
// without a homologation row is skipped and the later pairs are still handled.
// Runs on the form's connection (ConexaoDoHost); the routines below on the one they are given.
void ValidaHomologacaoRemessa(TContextoRemessa* form);
// True when the last check left at least one divergence row.
bool ExisteDivergenciaHomologacao(kt::Connection& conexao);

// The 76 values of the row and bank settings joined by "|", with "|" and
// VALOR_LIQUIDAR_RETORNO appended when that value is not empty.
QString MontaChaveHomologacao(const kt::DataSet& linha, const kt::DataSet& banco);
// The pair's homologation row, or zero keys and empty texts when it has none.
THomologacaoBoleto CarregaHomologacaoBoleto(kt::Connection& conexao, double sequencialContaCorrente, double idEspecieCobranca);
// Stores the sealed key on the current pair's row and writes its history row.
void GravaChaveHomologacao(kt::Connection& conexao, const QString& chaveCifrada);
// Unseals the current pair's stored key and compares it with the current key.
void ValidaChaveHomologacao(kt::Connection& conexao, const QString& chave);
// Records the differences of the two value lists (or their count mismatch).
void ComparaChaveHomologacao(kt::Connection& conexao, const QStringList& armazenada, const QStringList& atual);
// One divergence row for the current pair's account, species and title.
void GravaDivergenciaHomologacao(kt::Connection& conexao, const QString& campo, const QString& valorAntigo, const QString& valorNovo);
void LimpaDivergenciaHomologacao(kt::Connection& conexao);
