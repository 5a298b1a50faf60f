// Batch instructions to the boleto service: registration, write-off and changes of a
// remittance's titles, the processing of a batch result and the record of an automatic batch.
#include "boleto_service/erros_plug_boleto.h"
#include "boleto_service/fmx_utils.h"
#include "boleto_service/mensagens_plug_boleto.h"
#include "boleto_service/plug_boleto.h"
#include "core/arquivo_ao_lado.h"
#include "core/configuracao.h"
#include "core/db/database_error.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kArquivoAutomatico = QStringLiteral("MIROVANTRemessaAutomatica.txt");

QDate Hoje() { return kt::Relogio::atual().agora().date(); }

void MostraEnvioAutomatico()
{
    kt::Mensagens::atual().mostra({QStringLiteral("PlugBoleto Automático"),
                                   QStringLiteral("Remessa Automática enviada ao PlugBoleto com sucesso!"),
                                   kt::Icone::Informacao, kt::Botoes::Ok});
}

// The title query that precedes a registration or write-off batch. Its answer is read (a
// malformed one ends the batch before it is sent) but does not change the batch.
void ConsultaTitulos(const QStringList& ids)
{
    QStringList semAspas;
    semAspas.reserve(ids.size());
    for (const QString& id : ids)
        semAspas.append(TFMXUtils::ReplaceCommaText(id));
    LeConsultaTitulos(TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLBoletosIds(semAspas)));
}

// The result of a manual batch: fetched once, 100 ms after the post, by its protocol.
QString ResultadoPorProtocolo(const QString& respostaPost, const QString& urlProtocolo)
{
    QString protocolo = TPlugBoleto::ExtraiProtocolo(respostaPost);
    protocolo.remove(u'\'');
    kt::Relogio::atual().pausa(100);
    return TPlugBoleto::CriaHTTPPlugBoleto()->Get(TPlugBoleto::URLComProtocolo(urlProtocolo, protocolo));
}

// The last part of a name the service proposes, whatever separator it uses: the save
// dialog never starts outside the folder the user is in.
QString NomeSimples(const QString& nome)
{
    const qsizetype barra = std::max(nome.lastIndexOf(u'/'), nome.lastIndexOf(u'\\'));
    const QString base = nome.mid(barra + 1).trimmed();
    return NomeArquivoSimples(base) ? base : QString();
}

// What the result of a batch the service received has left so far: the files saved and
// the ones recorded on the remittance.
struct ProgressoLote {
    QStringList salvos;
    QStringList registrados;
};
thread_local ProgressoLote* progressoAtual = nullptr;

void GravaArquivo(const QString& caminho, const QByteArray& bytes)
{
    kt::GravaArquivoAoLado(caminho, bytes);
    if (progressoAtual)
        progressoAtual->salvos << caminho;
}

QString Aspas(const QStringList& nomes)
{
    QStringList r;
    for (const QString& n : nomes)
        r << u'"' + n + u'"';
    return r.join(QStringLiteral(", "));
}

// Runs what follows the batch's post; a failure there says that the service has the batch
// and what of its result was kept. A lost session's own text would say nothing was kept.
template <class F>
void AposEnvio(const char* tipo, qsizetype titulos, double remessa, F&& f)
{
    ProgressoLote progresso;
    ProgressoLote* anterior = std::exchange(progressoAtual, &progresso);
    try {
        f();
        progressoAtual = anterior;
    } catch (const std::exception& e) {
        progressoAtual = anterior;
        const auto* erro = dynamic_cast<const Erro*>(&e);
        // An HTTP error on the result's fetch is no refusal of the batch: the service has it.
        if (!erro || dynamic_cast<const ErroLoteEnviadoPlugBoleto*>(erro))
            throw;
        const QString causa = dynamic_cast<const kt::ConnectionLost*>(erro)
                                  ? QStringLiteral("a conexão com o banco de dados foi perdida.")
                                  : erro->mensagem();
        QString texto = QStringLiteral("O lote de %1 de %2 da remessa %3 foi enviado ao PlugBoleto, mas o resultado dele "
                                       "não foi todo gravado: %4")
                            .arg(QString::fromUtf8(tipo),
                                 titulos == 1 ? QStringLiteral("1 título") : QStringLiteral("%1 títulos").arg(titulos),
                                 QString::number(remessa, 'f', 0), causa);
        if (!texto.endsWith(u'.'))
            texto += u'.';
        texto += progresso.salvos.isEmpty() ? QStringLiteral(" Nenhum arquivo foi salvo.")
                                            : QStringLiteral(" Salvo: %1.").arg(Aspas(progresso.salvos));
        texto += progresso.registrados.isEmpty()
                     ? QStringLiteral(" A remessa não registra o envio.")
                     : QStringLiteral(" A remessa registra %1.").arg(Aspas(progresso.registrados));
        texto += QStringLiteral(" Não envie o lote de novo: confira o resultado no PlugBoleto.");
        throw ErroLoteEnviadoPlugBoleto(texto);
    } catch (...) {
        progressoAtual = anterior;
        throw;
    }
}

void BatchSimples(kt::Connection& conexao, const char* tipo, const QStringList& ids, double sequencialRemessa, double codigoEmpresa, int modo,
                  const TPlugBoleto::SalvaArquivoRemessa& salva, const QString& urlLote, const QString& urlProtocolo)
{
    if (modo == 1)
        TPlugBoleto::ArquivoRemessaAutomatica();   // refused before anything is sent
    ConsultaTitulos(ids);
    const QString corpo = MontaJSONIds(ids);
    const QString resposta = TPlugBoleto::CriaHTTPPlugBoleto()->Post(urlLote, corpo);
    AposEnvio(tipo, ids.size(), sequencialRemessa, [&] {
        if (modo == 1) {
            TPlugBoleto::RegistraRemessaAutomatica(conexao, corpo, sequencialRemessa);
            MostraEnvioAutomatico();
            return;
        }
        TPlugBoleto::ProcessaRespostaLote(conexao, urlProtocolo.isEmpty() ? resposta : ResultadoPorProtocolo(resposta, urlProtocolo),
                                          sequencialRemessa, codigoEmpresa, salva);
    });
}

} // namespace

void TPlugBoleto::EnviaRemessaLote(kt::Connection& conexao, const QStringList& ids, double sequencialRemessa, double codigoEmpresa, int modo,
                                   const SalvaArquivoRemessa& salva)
{
    // The registration's own answer is its result.
    BatchSimples(conexao, "registro", ids, sequencialRemessa, codigoEmpresa, modo, salva, URLRemessasLote(), QString());
}

void TPlugBoleto::EnviaBaixaLote(kt::Connection& conexao, const QStringList& ids, double sequencialRemessa, double codigoEmpresa, int modo,
                                 const SalvaArquivoRemessa& salva)
{
    BatchSimples(conexao, "baixa", ids, sequencialRemessa, codigoEmpresa, modo, salva, URLBaixaLote(), URLBaixaLoteProtocolo());
}

void TPlugBoleto::EnviaAlteracaoLote(kt::Connection& conexao, kt::DataSet& CDS_InstrucaoTitulo, int tipo, int modo, const SalvaArquivoRemessa& salva)
{
    if (modo == 1)
        ArquivoRemessaAutomatica();
    // The module's JSON writer leaves every character as itself, so the text goes as built:
    // turning escapes back into characters would only corrupt a control character's escape.
    const QString corpo = MontaJSONAlteracaoLote(conexao, CDS_InstrucaoTitulo, tipo);
    const double remessa = CDS_InstrucaoTitulo.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    try {
        const QString resposta = CriaHTTPPlugBoleto()->Post(URLAlteraLote(), corpo);
        const double empresa = CDS_InstrucaoTitulo.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
        AposEnvio("alteração", CDS_InstrucaoTitulo.RecordCount(), remessa, [&] {
            if (modo == 1) {
                RegistraRemessaAutomatica(conexao, corpo, remessa);
                MostraEnvioAutomatico();
                return;
            }
            ProcessaRespostaLote(conexao, ResultadoPorProtocolo(resposta, URLAlteraLoteProtocolo()), remessa, empresa, salva);
        });
    } catch (const ErroHTTPPlugBoleto&) {
        ExibeMensagem(QStringLiteral("Não Existe a Instrução %1 Cadastrada para o Banco Selecionado ou Existe Titulo(s) não "
                                     "transmitidos para o Plug Boleto")
                          .arg(CDS_InstrucaoTitulo.FieldByName(QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")).AsString()),
                      alerta);
        Abort();
    }
}

QString TPlugBoleto::MontaJSONAlteracaoLote(kt::Connection& conexao, kt::DataSet& CDS_InstrucaoTitulo, int tipo)
{
    QList<TBoletoAlteracao> boletos;
    for (CDS_InstrucaoTitulo.First(); !CDS_InstrucaoTitulo.Eof(); CDS_InstrucaoTitulo.Next()) {
        const TBoletoAlteracao b{CDS_InstrucaoTitulo.FieldByName(QStringLiteral("ID_INTEGRACAO_PLUGBOLETO")).AsString(),
                                 CDS_InstrucaoTitulo.FieldByName(QStringLiteral("COMPLEMENTO")).Value()};
        MontaJSONAlteracao(tipo, {b});   // a complement that does not convert stops here
        boletos.append(b);
        AtualizaTipoRemessaTitulo(conexao, b.IdIntegracao);
    }
    return MontaJSONAlteracao(tipo, boletos);
}

void TPlugBoleto::AtualizaTipoRemessaTitulo(kt::Connection& conexao, const QString& idIntegracao)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.titulo_receber SET tipo_remessa = :TP_REMESSA WHERE id_integracao_plugboleto = :ID"));
    q.ParamByName(QStringLiteral("TP_REMESSA")).SetAsString(QStringLiteral("PA"));
    q.ParamByName(QStringLiteral("ID")).SetAsString(idIntegracao);
    EmModoReplicacao(conexao, [&] { q.ExecSQL(); });
}

void TPlugBoleto::ProcessaRespostaLote(kt::Connection& conexao, const QString& resposta, double sequencialRemessa, double codigoEmpresa,
                                       const SalvaArquivoRemessa& salva)
{
    const TResultadoLote resultado = LeResultadoLote(resposta);
    if (resultado.sucesso.isEmpty()) {
        for (const TFalhaLote& f : resultado.falha)
            GravaErroRemessa(conexao, sequencialRemessa, f.TextoErro());
        return;
    }
    // Every file decodes before the first is saved: a bad one leaves nothing half recorded.
    QList<QByteArray> conteudos;
    for (const TArquivoGerado& a : resultado.sucesso)
        conteudos.append(a.RemessaDecodificada());
    for (qsizetype i = 0; i < resultado.sucesso.size(); ++i) {
        const TArquivoGerado& a = resultado.sucesso[i];
        QString nomeArquivo = NomeSimples(a.arquivo);
        const QString escolhido = salva(nomeArquivo);
        if (!escolhido.isEmpty()) {
            GravaArquivo(escolhido, conteudos[i] + "\r\n");
            nomeArquivo = escolhido;
        }
        AtualizaRemessa(conexao, a.EstadoRemessa(), DecodificaAnsi(conteudos[i]), a.mensagem, sequencialRemessa, nomeArquivo);
        if (escolhido.isEmpty())
            continue;   // no folder was chosen: the company's stays
        kt::Query q(&conexao);
        q.SetSQL(QStringLiteral("UPDATE kevra_fin.parametros SET diretorio_remessa = :DIRETORIO "
                                "WHERE codigo_empresa = CAST(:EMPRESA AS numeric)"));
        q.ParamByName(QStringLiteral("DIRETORIO")).SetAsString(QFileInfo(escolhido).absolutePath());
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
        q.ExecSQL();
    }
}

void TPlugBoleto::AtualizaRemessa(kt::Connection& conexao, const QString& situacao, const QString& arquivo, const QString& mensagem,
                                  double sequencialRemessa, const QString& nomeArquivo)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.remessa\n"
                            "   SET situacao = :SITUACAO, arquivo = :ARQUIVO, mensagem = :MENSAGEM, nome_arquivo = :NOME_ARQUIVO,\n"
                            "       data_envio = :DATA_ENVIO, usuario = :USUARIO\n"
                            " WHERE sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)"));
    q.ParamByName(QStringLiteral("SITUACAO")).SetAsString(situacao);
    q.ParamByName(QStringLiteral("ARQUIVO")).SetAsString(arquivo);
    q.ParamByName(QStringLiteral("MENSAGEM")).SetAsString(mensagem);
    q.ParamByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(nomeArquivo);
    q.ParamByName(QStringLiteral("DATA_ENVIO")).SetValue(Hoje());
    q.ParamByName(QStringLiteral("USUARIO")).SetAsString(BuscaUsuarioBanco(conexao));
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(sequencialRemessa);
    q.ExecSQL();
    if (progressoAtual)
        progressoAtual->registrados << nomeArquivo;
}

void TPlugBoleto::GravaErroRemessa(kt::Connection& conexao, double sequencialRemessa, const QString& erro)
{
    const double id = ProximoSequencial(conexao, QStringLiteral("kevra_fin.sq_erros_remessa_plugboleto"));
    kt::Query q(&conexao);
    // The table's column order: id, remittance, text, date and time.
    q.SetSQL(QStringLiteral("INSERT INTO kevra_fin.erros_remessa_plugboleto\n"
                            "VALUES (:ID_ERROS_REMESSA_PLUGBOLETO, :SEQUENCIAL_REMESSA, :ERRO, CAST(clock_timestamp() AS timestamp(0)))"));
    q.ParamByName(QStringLiteral("ID_ERROS_REMESSA_PLUGBOLETO")).SetAsFloat(id);
    q.ParamByName(QStringLiteral("SEQUENCIAL_REMESSA")).SetAsFloat(sequencialRemessa);
    q.ParamByName(QStringLiteral("ERRO")).SetAsString(erro);
    q.ExecSQL();
}

QString TPlugBoleto::ArquivoRemessaAutomatica()
{
    const QString diretorio = kt::Configuracao::valor(kt::chave::DiretorioRemessaAutomatica).trimmed();
    const QString ajuste = QStringLiteral("%1 (%2)").arg(QString::fromLatin1(kt::chave::DiretorioRemessaAutomatica),
                                                         kt::Configuracao::variavelAmbiente(
                                                             QString::fromLatin1(kt::chave::DiretorioRemessaAutomatica)));
    if (diretorio.isEmpty())
        throw Erro(QStringLiteral("A pasta da remessa automática do PlugBoleto não está configurada: %1. Nada foi enviado.").arg(ajuste));
    const QFileInfo pasta(diretorio);
    if (!pasta.isAbsolute() || !pasta.isDir() || !pasta.isWritable())
        throw Erro(QStringLiteral("A pasta da remessa automática do PlugBoleto (%1) não existe ou não pode ser gravada: %2. "
                                  "Nada foi enviado.")
                       .arg(ajuste, diretorio));
    // Another user who may write into the folder could put anything in the file's place.
    struct stat st {};
    if (::stat(QFile::encodeName(diretorio).constData(), &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 0022) != 0)
        throw Erro(QStringLiteral("A pasta da remessa automática do PlugBoleto (%1) pode ser gravada por outros usuários: %2. "
                                  "Use uma pasta do usuário do módulo que só ele possa gravar. Nada foi enviado.")
                       .arg(ajuste, diretorio));
    return QDir(diretorio).filePath(kArquivoAutomatico);
}

void TPlugBoleto::RegistraRemessaAutomatica(kt::Connection& conexao, const QString& texto, double sequencialRemessa)
{
    // Replaced whole: the file holds the last request only.
    GravaArquivo(ArquivoRemessaAutomatica(), CodificaAnsi(texto) + "\r\n");
    AtualizaRemessa(conexao, QStringLiteral("E"), texto + QStringLiteral("\r\n"), QStringLiteral("Remessa Encaminhada ao Banco"),
                    sequencialRemessa, QStringLiteral("Remessa Automatica %1").arg(sequencialRemessa, 0, 'f', 0));
}
