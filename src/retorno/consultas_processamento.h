#pragma once
// What the processing of a return looks up and writes in the host's database besides the
// settlements themselves: the return's account type and lock, a title's bordero, portfolio
// flag and instructions, the settlement types of factoring and invoice receipts, the boleto
// service's state, and the text and name of a processed file, each on the connection
// handed in (the return session's). Every value is a bound parameter.

#include "core/dataset.h"
#include "core/db/query.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

namespace retorno {

// The statement with its values bound.
void PreparaConsulta(kt::Query& q, const QString& sql, const QMap<QString, QVariant>& parametros);

// TIPO_REMESSA of the return's account: the list row's SEQUENCIAL_CONTA_CORRENTE, or else
// the first account with the list row's NUMERO_CONTA (as a number) of the company (any
// when 0) and the list row's bank (any when 0); empty when there is none.
QString TipoRemessaContaRetorno(kt::Connection& conexao, const kt::DataSet& retorno, double empresa);

// SEQUENCIAL_BORDERO of the title; 0 when none.
double BorderoTitulo(kt::Connection& conexao, double titulo);
// RETORNADO_CARTEIRA_COBRANCA of the title (null as 0); 0 when there is no title.
int RetornadoCartCobranca(kt::Connection& conexao, double ASequencial);
// The returned-to-portfolio flag of the first bank mapping of the instruction: a flag 1
// holds only when the mapping's collection types (when filled) are the row's.
int RetornaTitCartCobranca(kt::Connection& conexao, double ACod, double ATipoCobranca1, double ATipoCobranca2);
// The settlement type of a title the company discounted with the factoring company: the
// factoring's own, else the company's default for discounted titles; 0 when neither.
double TipoBaixaFactoring(kt::Connection& conexao, double factoring, double empresa);
// 1 when the settlement type is an invoice receipt (TIPO 'N'), else 0.
double TipoBaixaRecebeFatura(kt::Connection& conexao, double tipoBaixa);
bool ExisteInstrucaoTitulo(kt::Connection& conexao, double titulo, double instrucao);
// The first such instruction of the title takes the server's date and time.
void AtualizaDataInstrucaoTitulo(kt::Connection& conexao, double titulo, double instrucao);
// SITUACAO_PLUGBOLETO "Processado" on the return.
void GravaSituacaoPlugBoleto(kt::Connection& conexao, double retorno);

// An amount as a numeric(15,2) column keeps it when it is sent as the program sends it
// (its shortest decimal form), rounded half away from zero: "1.01" for 1.005.
QString TextoDuasCasas(double valor);

// The name a processed return file takes: its extension replaced by ".BAK".
QString NomeArquivoProcessado(const QString& caminho);
// The text of a return file as the return keeps it, read as Windows-1252 (the bank files'
// code page), a part of a few MB at a time, in order (a file of a million lines is never
// held whole); the text ends at a NUL byte, as a statement's text value does. A file that
// cannot be read raises.
void PartesDoTextoArquivoRetorno(const QString& caminho, const std::function<void(const QString&)>& parte);
// The file's text stored in the return's row (ARQUIVO_RETORNO), sent a part at a time,
// inside the caller's transaction; an empty file leaves the column null.
void GravaTextoArquivoRetorno(kt::Connection& conexao, const QString& caminho, double retorno);
// What tells a file's text from another's without sending it: its length in characters and
// the MD5 of its UTF-8 bytes (hexadecimal); vazio for an empty file (a null column).
struct ResumoDoTexto {
    qint64 caracteres = 0;
    QString md5;
    bool vazio = true;
};
ResumoDoTexto ResumoDoTextoArquivoRetorno(const QString& caminho);

// How the database keeps a return, read under its lock.
enum class EstadoRetorno { Pendente, Processado, Excluido };
// Locks the return's row until the end of the transaction the caller has open (a run or
// an import of the same return elsewhere is waited for) and says how the database keeps
// it then: processed (a log row says so, or the boleto service's state), excluded
// (ignored), or pending.
EstadoRetorno TravaRetorno(kt::Connection& conexao, double sequencialRetorno);
// The keys (ID_ARQUIVO_RETORNO) of the return's stored rows, in order: what a replacement
// of its rows asks about, and finds again under the return's lock.
QList<qint64> LinhasGravadasDoRetorno(kt::Connection& conexao, double sequencialRetorno);
// What the log says a job on the return worked on: "retorno N, conta C" of the list row.
QString DescricaoNoLog(const kt::DataSet& retorno);
// A deadlock or a serialization failure: the transaction may succeed when run again.
bool ConflitoDeTransacoes(const std::exception& e);
} // namespace retorno
