#pragma once
// Small database and text services that the whole module calls. Each database routine
// runs one statement on the connection its caller hands in, with its values bound.

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace kt {
class Connection;
}

QDateTime DataHoraServidor(kt::Connection& conexao);
// The login name of the connection (the user recorded on remittances), not the role in use.
QString BuscaUsuarioBanco(kt::Connection& conexao);
QVariant BuscaEmpresaAtual(kt::Connection& conexao);
double ProximoSequencial(kt::Connection& conexao, const QString& sequencia);
QVariant BuscaValorCampo(kt::Connection& conexao, const QString& tabela, const QString& campo, const QString& campoChave,
                         const QString& filtro, const QVariant& valorChave);
QVariant BuscaConfiguracao(kt::Connection& conexao, const QString& campo);
std::optional<QImage> BuscaLogotipoEmpresa(kt::Connection& conexao);
bool ExisteHomologacaoBoleto(kt::Connection& conexao, double sequencial_conta_corrente, double id_especie_cobranca);
void LimpaClausulaIn(kt::Connection& conexao, int chave);
// Runs f inside the host's replication mode (pkg_rpl), which alone lets a title's
// TIPO_REMESSA change; the mode is switched off again even when f fails.
void EmModoReplicacao(kt::Connection& conexao, const std::function<void()>& f);
void InsereClausulaIn(kt::Connection& conexao, int chave, const QVariant& valor);

QString SubstituiTexto(const QString& texto, const QString& procura, const QString& troca);
QStringList SeparaTexto(const QString& texto, const QString& delimitadores);
// True for a name that, joined to a directory, names a file inside it: not empty, no "/"
// or "\", not "." or "..", and no control character.
bool NomeArquivoSimples(const QString& nome);
