/*
 * Turns a remittance into the bank's file and records the result in the database. The file name
 * comes from the bank's and account's settings, the queries are opened according to bank and
 * format, and the target path ends up in the shared generation context, where the writer and the
 * stamping read it. On the layout path, seal check, writer, records and file replacement share one
 * transaction; CobreBemX writes its own file and only the records follow. An advisory lock, held
 * as an object, keeps two sessions off the same remittance. Remittances of the boleto service go
 * out as lists of ids or rows instead.
 */
#include "remessa/geracao.h"

#include "boleto_service/plug_boleto.h"
#include "core/editor_texto.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/layouts_exportados.h"
#include "core/rotinas.h"
#include "core/servico_instalavel.h"
#include "core/servicos.h"
#include "layouts/escrita_remessa.h"
#include "remessa/cobrebemx_remessa.h"
#include "remessa/homologacao.h"
#include "remessa/linhas_remessa.h"

#include <QDir>
#include <QFileInfo>

#include <optional>
#include <vector>

namespace {

// A column the query does not have reads as empty text, so a caller cannot tell it from an empty
// value. Columns that must exist are read with FieldByName instead.
QString campoTexto(const kt::DataSet& ds, const char* campo)
{
    const kt::Field* f = ds.FindField(QString::fromLatin1(campo));
    return f ? f->AsString() : QString();
}

// One value of a table by key, or null when there is no row.
QVariant valorPorChave(kt::Connection& conexao, const QString& sql, const QVariant& chave)
{
    kt::Query q(&conexao);
    q.SetSQL(sql);
    q.ParamByName(QStringLiteral("chave")).SetValue(chave);
    q.Open();
    // Null stands for "no row" as well as for a null column; callers that need a number map both
    // to the same default.
    if (q.IsEmpty())
        return QVariant();
    return q.Fields(0).Value();
}

} // namespace

// ---------------------------------------------------------------- lookups

int OcorrenciaPlugBoleto(kt::Connection& conexao, double codigoInstrucaoCobranca)
{
    const QVariant v = valorPorChave(conexao, QStringLiteral("SELECT ocorrencia_plugboleto FROM kevra_fin.instrucao_cobranca"
                                                    " WHERE codigo_instrucao_cobranca = :chave"),
                                     codigoInstrucaoCobranca);
    // A missing instruction and one without a service code both give 0. EnviaRemessaPlugBoleto
    // then looks that 0 up like any other code in the view of instruction types.
    return v.isNull() ? 0 : static_cast<int>(kt::VariantToFloat(v));
}

QString IdIntegracaoPlugBoleto(kt::Connection& conexao, double sequencialTituloReceber)
{
    // The key is bound as a 64-bit integer, not as a double, so any fraction in it is cut off
    // before the comparison.
    return kt::VariantToStr(valorPorChave(
        conexao, QStringLiteral("SELECT id_integracao_plugboleto FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = :chave"),
        QVariant::fromValue<qint64>(static_cast<qint64>(sequencialTituloReceber))));
}

// Tells whether the view lists the code. EnviaRemessaPlugBoleto asks this before it sends
// anything, so an unknown instruction stops the whole remittance and not just one title.
bool ExisteTipoInstrucaoPlugBoleto(kt::Connection& conexao, int ocorrencia)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT ocorrencia_plugboleto FROM kevra_fin.v_tipo_instrucao_plugboleto\n"
                            " WHERE ocorrencia_plugboleto = :CODIGO_OCORRENCIA"));
    q.ParamByName(QStringLiteral("CODIGO_OCORRENCIA")).SetAsInteger(ocorrencia);
    q.Open();
    return !q.IsEmpty();
}

// ---------------------------------------------------------------- file name

QString SubstituiOcorrencias(const QString& texto, const QString& procura, const QString& troca, bool ignoraCaixa)
{
    // An empty search text would match at each position and advance by zero characters, so the
    // loop below would never end.
    if (procura.isEmpty())
        return texto;
    auto igual = [ignoraCaixa](QChar a, QChar b) { return ignoraCaixa ? a.toUpper() == b.toUpper() : a == b; };
    QString r;
    r.reserve(texto.size());
    const qsizetype n = procura.size();
    qsizetype i = 0;
    // Scans left to right and never looks again at what it inserted, so a replacement containing
    // the search text cannot loop. Matches do not overlap: "aaa" with "aa" replaced by "b" matches
    // at 0, jumps to 2, finds no room for another match and copies the last "a", giving "ba".
    while (i < texto.size()) {
        bool achou = i + n <= texto.size();
        for (qsizetype k = 0; achou && k < n; ++k)
            achou = igual(texto[i + k], procura[k]);
        if (achou) {
            r += troca;
            i += n;
        } else {
            r += texto[i++];
        }
    }
    return r;
}

// Counts the remittances of the same company, bank, account and day, this one included. It is the
// day's total and not a position: with three on that day, each of them gets 3, also when the first
// is generated again.
int NumeradorRemessaDia(kt::Connection& conexao, double sequencialRemessa)
{
    // A remittance without a key yet has no row to compare with, so it counts as the day's first
    // and no query runs.
    if (sequencialRemessa <= 0)
        return 1;
    try {
        kt::Query q(&conexao);
        // The self-join takes company, bank, account and day from the remittance itself, so only
        // its key is passed in. COALESCE lets remittances without an account match each other,
        // which a plain comparison of nulls would not do.
        q.SetSQL(QStringLiteral(
            "SELECT count(*) AS quantidade\n"
            "  FROM kevra_fin.remessa r\n"
            "  JOIN kevra_fin.remessa a ON a.sequencial_remessa = :remessa\n"
            " WHERE r.codigo_empresa = a.codigo_empresa\n"
            "   AND r.codigo_banco = a.codigo_banco\n"
            "   AND COALESCE(r.sequencial_conta_corrente, 0) = COALESCE(a.sequencial_conta_corrente, 0)\n"
            "   AND date_trunc('day', r.data) = date_trunc('day', a.data)"));
        q.ParamByName(QStringLiteral("remessa")).SetAsFloat(sequencialRemessa);
        q.Open();
        const qint64 n = q.Fields(0).AsLargeInt();
        return n > 0 ? static_cast<int>(n) : 1;
    } catch (const std::exception&) {
        // The number only serves to propose a file name, so a failed query falls back to 1 instead
        // of stopping the generation.
        return 1;
    }
}

// Replaces the marks in turn and leaves other text alone. "CB<dia><MES>" on 5 March becomes
// "CB05<MES>" and then "CB0503".
QString ExpandeMascaraArquivo(kt::Connection& conexao, const QString& mascara, double sequencialRemessa, const QDate& data)
{
    QString r = mascara;
    // The value is passed as a function so that it is worked out only when the mark is present; a
    // mask without <NUMERADOR> costs no database query. The marks given here must be in capitals,
    // because they are looked for in the capitalized mask.
    auto troca = [&r](const QString& marca, const std::function<QString()>& valor) {
        if (r.toUpper().contains(marca))
            r = SubstituiOcorrencias(r, marca, valor(), true);
    };
    troca(QStringLiteral("<DIA>"), [&] { return data.toString(QStringLiteral("dd")); });
    troca(QStringLiteral("<MES>"), [&] { return data.toString(QStringLiteral("MM")); });
    troca(QStringLiteral("<NUMERADOR>"), [&] {
        QString dois;
        // The day's number is formatted to a width of 2, to stand beside the two-digit day and
        // month.
        TContextoRemessa::AcrescentaFormatado(dois, kt::IntToStr(NumeradorRemessaDia(conexao, sequencialRemessa)), u'N', 2, true);
        return dois;
    });
    return r;
}

QString MontaCaminhoArquivo(const QString& diretorio, const QString& nome)
{
    // An empty result means "no usable target": no directory given, a directory that does not
    // exist, or a name that is not a plain file name. EscolheDestinoRemessa turns it into its
    // invalid directory message.
    if (diretorio.isEmpty() || !QFileInfo(diretorio).isDir() || !NomeArquivoSimples(nome))
        return QString();
    return diretorio.endsWith(u'/') ? diretorio + nome : diretorio + u'/' + nome;
}

QString NomeSemDiretorio(const QString& caminho)
{
    // Both separators count, since a stored path may come from Windows. In "C:\rem\a.txt" the last
    // one is at 6, so the name starts at 7: "a.txt". With no separator both searches give -1 and
    // the whole text is returned; a path ending in a separator gives an empty name.
    const qsizetype barra = std::max(caminho.lastIndexOf(u'/'), caminho.lastIndexOf(u'\\'));
    return caminho.mid(barra + 1);
}

// Copies what the name depends on into a plain value, so NomeArquivoRemessa works without open
// datasets. Text columns may be absent from the query and then read as empty; the key, the date
// and the two flags are read by FieldByName.
DadosNomeRemessa DadosNomeDaRemessa(const kt::DataSet& remessa, const kt::DataSet& Q_Banco)
{
    DadosNomeRemessa d;
    d.nomeArquivo = campoTexto(remessa, "NOME_ARQUIVO");
    d.identificador = campoTexto(remessa, "IDENTIFICADOR_REMESSA");
    d.identificadorSemExt = campoTexto(remessa, "IDENTIFICADOR_REMESSA_SEM_EXT");
    d.sequencialRemessa = remessa.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    d.data = remessa.FieldByName(QStringLiteral("DATA")).AsDateTime().date();
    d.prefixo = campoTexto(Q_Banco, "PREFIXO_REMESSA");
    d.extensao = campoTexto(Q_Banco, "EXTENSAO_REMESSA");
    d.prefixoSemPonto = campoTexto(Q_Banco, "PREFIXO_REMESSA_SEM_PONTO");
    d.ignorarPrefixo = Q_Banco.FieldByName(QStringLiteral("IGNORAR_PREFIXO_REMESSA")).AsInteger() != 0;
    d.ignorarExtensao = Q_Banco.FieldByName(QStringLiteral("IGNORAR_EXTENSAO_REMESSA")).AsInteger() != 0;
    return d;
}

QString NomeArquivoRemessa(kt::Connection& conexao, const DadosNomeRemessa& d)
{
    // A remittance that already has a file name keeps it when generated again.
    // CarimbaRemessaGerada stores the full path, so the directory is taken off here and the target
    // is chosen anew.
    if (!d.nomeArquivo.isEmpty())
        return NomeSemDiretorio(d.nomeArquivo);
    // Without the ignore flag the name is built from the identifier, and the first filled setting
    // decides. Prefix "CB", identifier "0503" and extension "REM" give "CB0503.REM"; with a blank
    // extension, the dotless prefix goes before the dot and the identifier without extension after
    // it.
    if (!d.ignorarPrefixo) {
        // Trimming only decides whether there is an extension; the stored text is appended as it
        // is, spaces included.
        if (!d.extensao.trimmed().isEmpty())
            return d.prefixo + d.identificador + u'.' + d.extensao;
        if (!d.prefixoSemPonto.isEmpty())
            return d.prefixoSemPonto + u'.' + d.identificadorSemExt;
        return d.identificador + u'.' + d.identificadorSemExt;
    }
    // Here the prefix is a mask and the identifier is not used. The extension is expanded as a
    // mask only when its own flag is set, otherwise it is taken literally: prefix "CB<DIA><MES>"
    // with extension "REM" gives "CB0503.REM" on 5 March.
    const QString extensao =
        d.ignorarExtensao ? ExpandeMascaraArquivo(conexao, d.extensao, d.sequencialRemessa, d.data) : d.extensao;
    return ExpandeMascaraArquivo(conexao, d.prefixo, d.sequencialRemessa, d.data) + u'.' + extensao;
}

QString DiretorioInicialRemessa(const kt::DataSet& Q_Parametros) { return campoTexto(Q_Parametros, "DIRETORIO_REMESSA"); }

// ---------------------------------------------------------------- one generation at a time

namespace {

// The class of the advisory locks of remittance generations (the first of the two keys).
constexpr int kClasseTravaRemessa = 7701301;

} // namespace

// Takes the lock without waiting: either this session gets it at once, or the user is told who
// holds it and the constructor is left by Abort. In that case no object exists and the destructor
// does not run, so the other session's lock is not touched.
TTravaGeracaoRemessa::TTravaGeracaoRemessa(TContextoRemessa& form, double sequencialRemessa)
    : conexao_(form.ConexaoDoHost()), chave_(static_cast<qint64>(sequencialRemessa))
{
    kt::Query q(&conexao_);
    // The two-key form takes 32-bit integers, so the remittance number must fit in one; the
    // database rejects a larger value at the cast. Destructor and Detentor must use the same pair
    // of keys.
    q.SetSQL(QStringLiteral("SELECT pg_try_advisory_lock(CAST(:classe AS integer), CAST(:remessa AS integer))"));
    q.ParamByName(QStringLiteral("classe")).SetAsInteger(kClasseTravaRemessa);
    q.ParamByName(QStringLiteral("remessa")).SetValue(QVariant::fromValue<qint64>(chave_));
    q.Open();
    if (q.Fields(0).AsBoolean()) {
        // The lock is this job's: a session lost while it is held ends the job.
        estado_ = conexao_.HoldState(QStringLiteral("geração da remessa %1").arg(chave_));
        return;
    }
    // Asked only after the attempt failed, so the holder may have finished in between. The name is
    // then empty and the message speaks of an unknown user.
    const QString quem = Detentor(conexao_, sequencialRemessa);
    form.ExibeMensagem(QStringLiteral("Remessa em geração por outro usuário: %1. Aguarde o fim da geração dele e tente de novo.")
                           .arg(quem.isEmpty() ? QStringLiteral("(usuário desconhecido)") : quem),
                       alerta);
    Abort();
}

TTravaGeracaoRemessa::~TTravaGeracaoRemessa()
{
    kt::Connection& c = conexao_;
    // Must be asked before ReleaseState gives the state up. The lock belongs to the database
    // session, so an unlock sent over a later session would not refer to it.
    const bool viva = c.StateLive(estado_);
    c.ReleaseState(estado_);
    if (!viva)
        return;   // a lost session took the lock with it
    // Errors are swallowed because a destructor may run while another exception is unwinding, and
    // a second one leaving it would end the program.
    try {
        kt::Query q(&c);
        q.SetSQL(QStringLiteral("SELECT pg_advisory_unlock(CAST(:classe AS integer), CAST(:remessa AS integer))"));
        q.ParamByName(QStringLiteral("classe")).SetAsInteger(kClasseTravaRemessa);
        q.ParamByName(QStringLiteral("remessa")).SetValue(QVariant::fromValue<qint64>(chave_));
        q.Open();
    } catch (const std::exception&) {
        // A session lost now takes the lock with it.
    }
}

QString TTravaGeracaoRemessa::Detentor(kt::Connection& conexao, double sequencialRemessa)
{
    kt::Query q(&conexao);
    // PostgreSQL shows a two-key advisory lock with the first key in classid, the second in objid
    // and objsubid 2; that last test keeps out locks taken with a single 64-bit key. Advisory
    // locks are per database, hence the comparison with the current one.
    q.SetSQL(QStringLiteral("SELECT a.usename FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid\n"
                            " WHERE l.locktype = 'advisory' AND l.granted AND l.classid = CAST(:classe AS integer)\n"
                            "   AND l.objid = CAST(:remessa AS integer) AND l.objsubid = 2 AND l.database = a.datid\n"
                            "   AND a.datname = current_database()"));
    q.ParamByName(QStringLiteral("classe")).SetAsInteger(kClasseTravaRemessa);
    q.ParamByName(QStringLiteral("remessa")).SetValue(QVariant::fromValue<qint64>(static_cast<qint64>(sequencialRemessa)));
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields(0).AsString();
}

// ---------------------------------------------------------------- rows and target

TConsultaRemessa ConsultaRemessaDoBanco(double codigoBanco, FormatoRemessa formato, const QString& escritor)
{
    // Bank 341 has its own query only in this format and with a writer other than the one named
    // here; in the other cases it falls through to the common query. The writer's name is compared
    // without outer spaces and without regard to case.
    if (codigoBanco == 341 && formato == FormatoRemessa::Cnab240Febraban
        && escritor.trimmed().compare(QLatin1String("ex_gera_remessa_cobranca_cnab240"), Qt::CaseInsensitive) != 0)
        return TConsultaRemessa::ArquivoItau;
    // Format and writer play no part for this bank.
    if (codigoBanco == 356)
        return TConsultaRemessa::ArquivoReal;
    return TConsultaRemessa::RemessaCNAB400;
}

// Sets up the chosen query without opening it, so the same call can serve two query objects. Only
// the common query depends on the bank code.
void PreparaConsultaRemessa(kt::Query& q, TConsultaRemessa consulta, double sequencialRemessa, double codigoBanco)
{
    switch (consulta) {
    case TConsultaRemessa::ArquivoItau:
        PreparaArquivoItau(q, sequencialRemessa);
        break;
    case TConsultaRemessa::ArquivoReal:
        PreparaArquivoReal(q, sequencialRemessa);
        break;
    case TConsultaRemessa::RemessaCNAB400:
        PreparaRemessaCNAB400(q, sequencialRemessa, codigoBanco);
        break;
    }
}

// Opens what a writer reads, in an order that matters: the bank row comes before the choice of the
// title query, because the writer's name in that row takes part in it. The returned choice tells
// which of the three title queries is open.
TConsultaRemessa AbreConsultasRemessa(remessa::SessaoGeracao& q, double sequencialRemessa, double codigoBanco,
                                      const QVariant& sequencialConta, double empresa, FormatoRemessa formato)
{
    PreparaParametros(q.Q_Parametros(), empresa);
    q.Q_Parametros().Open();
    PreparaBanco(q.Q_Banco(), codigoBanco, sequencialConta);
    q.Q_Banco().Open();
    PreparaBradescoRegistro7(q.Q_BradescoRegistro7(), QString());
    q.Q_BradescoRegistro7().Close();

    const TConsultaRemessa consulta =
        ConsultaRemessaDoBanco(codigoBanco, formato, q.Q_Banco().FieldByName(QStringLiteral("REMESSA_COBRANCA_ELETRONICA")).AsString());
    // All three are closed first, so that rows of an earlier remittance do not stay open in the
    // two queries not used this time.
    q.qryRemessaCNAB400().Close();
    q.Q_ArquivoItau().Close();
    q.Q_ArquivoReal().Close();
    kt::Query& linhas = consulta == TConsultaRemessa::ArquivoItau   ? q.Q_ArquivoItau()
                        : consulta == TConsultaRemessa::ArquivoReal ? q.Q_ArquivoReal()
                                                                    : q.qryRemessaCNAB400();
    PreparaConsultaRemessa(linhas, consulta, sequencialRemessa, codigoBanco);
    linhas.Open();
    // This formatting step belongs to the common query; the two bank-specific ones are left as
    // they come from the database.
    if (consulta == TConsultaRemessa::RemessaCNAB400)
        FormataRemessaCNAB400(linhas);
    // The same rows are opened a second time in a query of their own, with its own position and
    // without the formatting step above. ProduzArquivoRemessa reads the CobreBemX flag from this
    // one.
    PreparaConsultaRemessa(q.Q_Remessa(), consulta, sequencialRemessa, codigoBanco);
    q.Q_Remessa().Open();
    return consulta;
}

// Settles the target path and leaves it in the context, where the producing code reads it. With a
// fixed directory the user is asked only for the name; otherwise the save dialog picks the whole
// path. The result also tells which way was taken, since RegistraRemessaGerada remembers a
// directory only when it was chosen in the dialog.
TDestinoRemessa EscolheDestinoRemessa(TContextoRemessa& form, const QString& diretorioFixo,
                                      const QString& diretorioInicial, const QString& nomeProposto,
                                      TJanelasGeracao& janelas)
{
    TDestinoRemessa destino;
    destino.diretorioFixo = !diretorioFixo.isEmpty();
    // The name comes from the bank's and account's settings: like a typed one, it must name
    // a file inside the directory, or none is proposed.
    const QString proposto = NomeArquivoSimples(nomeProposto) ? nomeProposto : QString();
    if (destino.diretorioFixo) {
        QString nome = proposto;
        try {
            destino.confirmado = janelas.PerguntaNomeArquivo(diretorioFixo, nome);
        } catch (...) {
            // Even when the question ends in an exception the context gets the new path, or an
            // empty one, so it does not keep the path of an earlier remittance.
            form.DefineNomeArquivo(MontaCaminhoArquivo(diretorioFixo, nome));
            throw;
        }
        form.DefineNomeArquivo(MontaCaminhoArquivo(diretorioFixo, nome));
    } else {
        // Without an initial directory the dialog gets the bare name and opens wherever it chooses
        // to.
        const QString escolhido =
            janelas.SalvaArquivoRemessa(diretorioInicial.isEmpty() ? proposto : QDir(diretorioInicial).filePath(proposto));
        // A cancelled dialog changes nothing in the context and leaves the target unconfirmed.
        if (!escolhido.isEmpty()) {
            form.DefineNomeArquivo(escolhido);
            destino.confirmado = true;
        }
    }
    // With a fixed directory the path is empty when MontaCaminhoArquivo rejected the directory or
    // the name. Nothing has been written yet, so aborting needs no cleanup.
    if (form.nome_arquivo().isEmpty()) {
        form.ExibeMensagem(QStringLiteral("Diretório Inválido! Por favor Verifique no Cadastro de Conta Corrente"), alerta);
        Abort();
    }
    return destino;
}

// ---------------------------------------------------------------- producing the file

void TJanelasGeracao::MostraRecusas(TContextoRemessa& form, const std::vector<kt::layouts::RecusaRemessa>& recusas)
{
    form.ExibeMensagem(kt::layouts::MensagemDasRecusas(recusas), erro);
}

namespace {

// The writer, without the closing message; what it refuses goes to the list of janelas.
bool ChamaLayoutRemessa(TContextoRemessa* form, TJanelasGeracao* janelas)
{
    // False means that no writer could be found, after the message. A writer that refuses leaves
    // by exception instead, so the caller must not expect false for that.
    TLayoutRemessa layout = nullptr;
    try {
        // The bank's row names the writer. An empty name is raised as the same error as an unknown
        // one, so both end in a single message.
        const QString nome = campoTexto(form->Q_Banco(), "REMESSA_COBRANCA_ELETRONICA");
        if (nome.isEmpty())
            throw ErroCarregandoDll();
        layout = kt::LocalizaLayoutRemessa(nome);
    } catch (const ErroCarregandoDll&) {
        form->ExibeMensagem(QStringLiteral("Não foi possível gerar o arquivo de remessa!"), erro);
        return false;
    }
    // The writer takes the address of a context pointer. It gets that of a local copy, so the
    // caller's own pointer stays as it is whatever the writer does with it.
    TContextoRemessa* variavel = form;
    // Without windows there is nowhere to list refusals, so none are collected and an abort goes
    // straight to the caller.
    if (!janelas) {
        layout(&variavel);
        return true;
    }
    // Must exist before the writer runs, since the refusals are read from it in the handler below.
    kt::layouts::RecusasRetidas retidas;
    try {
        layout(&variavel);
    } catch (const EAbort&) {
        // An abort may also come without any refusal; then there is no list to show. Either way
        // the exception goes on, so no caller records a file that was refused.
        if (!retidas.Recusas().empty())
            janelas->MostraRecusas(*form, retidas.Recusas());
        throw;
    }
    return true;
}

// Kept apart from the writer call so that the layout path can announce success after its commit
// and not as soon as the writer returns.
void AnunciaGeracaoConcluida(TContextoRemessa& form)
{
    form.ExibeMensagem(QStringLiteral("Processo de Geração do Arquivo concluído!"), informacao);
}

} // namespace

// Runs the writer and announces the end, without seal check, transaction or stamp. Use
// ProduzArquivoRemessa when the remittance has to be recorded as well.
bool ExecutaLayoutRemessa(TContextoRemessa* form, TJanelasGeracao* janelas)
{
    if (!ChamaLayoutRemessa(form, janelas))
        return false;
    AnunciaGeracaoConcluida(*form);
    return true;
}

// Hooks that ProduzECarimbaPeloLayout calls at two points: just before the divergences are counted
// and just before the commit. The installed service is looked up at each call.
TMomentosGeracao& TMomentosGeracao::atual() { return kt::ServicoInstalavel<TMomentosGeracao>::atual(); }

std::unique_ptr<TMomentosGeracao> TMomentosGeracao::instala(std::unique_ptr<TMomentosGeracao> servico)
{
    return kt::ServicoInstalavel<TMomentosGeracao>::instala(std::move(servico));
}

namespace {

// The refusal while the sealed settings differ: message, report, abort.
[[noreturn]] void RecusaPorDivergencia(TContextoRemessa& form, TJanelasGeracao& janelas)
{
    // Call it only once the divergences are back in their table, because the rollback has removed
    // them and the report is printed here.
    form.ExibeMensagem(QStringLiteral("Chave inválida! Não é possível gerar a remessa porque a parametrização "
                                      "homologada foi alterada!"),
                       erro);
    janelas.ImprimeDivergencia();
    Abort();
}

// The divergences the seal check found, read before the generation's rollback and written
// again after it (rows of this session): the table keeps the last check's differences, for
// the report and until the next check empties it.
std::vector<std::vector<QVariant>> LeDivergencias(kt::Connection& conexao)
{
    // The column order is a contract with RegravaDivergencias, which reads the values back by
    // position, 0 to 5. Nulls stay null and the rest travels as text; the three numeric columns
    // are cast back on insert.
    const kt::Result r = conexao.exec(QStringLiteral("SELECT sequencial_conta_corrente, id_especie_cobranca, sequencial_titulo_receber,"
                                                       "       campo_alterado, valor_antigo, valor_novo"
                                                       "  FROM kevra_fin.divergencia_homologacao_boleto"));
    std::vector<std::vector<QVariant>> linhas;
    for (int i = 0; i < r.rows(); ++i) {
        std::vector<QVariant> v;
        for (int c = 0; c < r.columns(); ++c)
            v.push_back(r.isNull(i, c) ? QVariant() : QVariant(QString::fromUtf8(r.text(i, c))));
        linhas.push_back(std::move(v));
    }
    return linhas;
}

void RegravaDivergencias(kt::Connection& conexao, const std::vector<std::vector<QVariant>>& linhas)
{
    // Emptied first, so that rows the rollback brought back from an earlier check do not mix with
    // those of this one.
    LimpaDivergenciaHomologacao(conexao);
    for (const std::vector<QVariant>& v : linhas)
        conexao.exec(QStringLiteral("INSERT INTO kevra_fin.divergencia_homologacao_boleto (sequencial_conta_corrente,"
                                      "       id_especie_cobranca, sequencial_titulo_receber, campo_alterado, valor_antigo, valor_novo)"
                                      " VALUES (CAST(:C AS numeric), CAST(:E AS numeric), CAST(:T AS numeric), :CAMPO, :ANTIGO, :NOVO)"),
                       {{QStringLiteral("C"), v[0]}, {QStringLiteral("E"), v[1]}, {QStringLiteral("T"), v[2]},
                        {QStringLiteral("CAMPO"), v[3]}, {QStringLiteral("ANTIGO"), v[4]}, {QStringLiteral("NOVO"), v[5]}});
}

// Everything the database keeps of a produced file, inside the caller's transaction: the
// remittance's stamp, a directory chosen in the save dialog, every title's remittance type.
void RegistraRemessaGerada(const TGeracaoRemessa& g)
{
    // Opens no transaction of its own: without the caller's, a failure in a later step would leave
    // the earlier ones recorded.
    kt::Connection& conexao = g.sessao->ConexaoDoHost();
    // Stores the full path from the context. RemessaFoiCarimbada compares against exactly this
    // text, so both must take it from the same place.
    CarimbaRemessaGerada(conexao, *g.remessa, g.sessao->nome_arquivo());
    // A fixed directory comes from the settings already; only one picked in the dialog is new and
    // worth keeping as the next proposal.
    if (!g.diretorioFixo)
        GravaDiretorioRemessa(conexao, QFileInfo(g.sessao->nome_arquivo()).absolutePath(), g.codigoEmpresa,
                              g.sequencialContaCorrente);
    GravaTipoRemessaTitulos(conexao, *g.instrucoes, g.sequencialContaCorrente);
}

// Whether a commit whose answer was lost went through: the remittance carries this file's
// name and a send date. Empty when the database cannot be asked.
std::optional<bool> RemessaFoiCarimbada(kt::Connection& conexao, double sequencialRemessa, const QString& nomeArquivo)
{
    // Name and send date are what CarimbaRemessaGerada writes, so finding both shows that the
    // transaction was kept. The three answers are yes, no and unknown; a failed query must not
    // count as no, because the user would then be told that nothing was recorded.
    try {
        kt::Query q(&conexao);
        q.SetSQL(QStringLiteral("SELECT nome_arquivo FROM kevra_fin.remessa\n"
                                " WHERE sequencial_remessa = :remessa AND data_envio IS NOT NULL"));
        q.ParamByName(QStringLiteral("remessa")).SetAsFloat(sequencialRemessa);
        q.Open();
        return !q.IsEmpty() && q.Fields(0).AsString() == nomeArquivo;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The list's row shows what the database holds again, after its stamp was rolled back.
void RecarregaRemessa(kt::ClientDataSet& remessa, double sequencialRemessa)
{
    // Runs while another failure is being handled. An error of its own is dropped, since it would
    // otherwise replace the message about that failure.
    try {
        remessa.Close();
        remessa.Open();
        remessa.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), sequencialRemessa);
    } catch (const std::exception&) {
    }
}

// One generation, one transaction: the seal (the seal rows and history row of a pair in
// homologation) and the divergences, what the writer reads, and everything the database
// keeps of the file; the writer's file goes in place just before the commit. A failure
// before the commit rolls all of it back and puts the old file back (or removes the new
// one), so file and records change together or not at all; the message then says what is
// on disk and in the database. A divergence, a writer that refuses, a layout that is no
// writer: nothing is kept either, but for the divergences, which the report shows.
bool ProduzECarimbaPeloLayout(const TGeracaoRemessa& g)
{
    // Holds the writer's file until its fate is known. It is declared outside the try so that it
    // outlives the transaction: the handler can still undo the file, and the success path confirms
    // it after the commit.
    kt::layouts::ConclusaoRetida retida;
    kt::Connection& conexao = g.sessao->ConexaoDoHost();
    const QString nome = g.sessao->nome_arquivo();
    const double sequencialRemessa = g.remessa->FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
    const QFileInfo alvo(nome);
    // Must be noted before the writer runs. exists() follows links and is false for a link whose
    // target is gone, hence the second test. The value only chooses the wording about the disk in
    // the failure message.
    const bool haviaArquivo = alvo.exists() || alvo.isSymLink();
    // True only while Commit is running. A connection lost at any other moment leaves no doubt:
    // nothing was committed.
    bool commitSemResposta = false;
    bool divergente = false;
    std::vector<std::vector<QVariant>> divergencias;
    try {
        // Lives inside the try, so it is already rolled back when the handler or the code after
        // the try runs. What those write is outside this transaction and is not undone with it.
        kt::TransacaoPropria transacao(conexao);
        // The divergences are rows of this session: written and counted in this
        // transaction, so that a session lost in between fails the count instead of
        // counting on a new session.
        std::exception_ptr falha;
        // The failure is held back and not thrown at once, because rows written before it may
        // already show a divergence. If they do, the refusal takes its place; if not, it is raised
        // again below.
        try {
            ValidaHomologacaoRemessa(g.sessao);
        } catch (...) {
            falha = std::current_exception();
        }
        TMomentosGeracao::atual().AntesDaContagemDivergencias();
        // A seal check that ended early: what it found so far still refuses the file.
        divergente = ExisteDivergenciaHomologacao(conexao);
        if (divergente) {
            // Read now, as the rollback on leaving this block removes them. No writer runs in this
            // branch.
            divergencias = LeDivergencias(conexao);
        } else {
            if (falha)
                std::rethrow_exception(falha);
            // Returning here leaves the transaction without a commit, so what the seal check wrote
            // is rolled back too.
            if (!ChamaLayoutRemessa(g.sessao, g.janelas))
                return false;
            // Records first, then the file, then the commit. A failing statement thus strikes
            // before the old file is touched, and only the commit can still fail once the new one
            // is in place.
            RegistraRemessaGerada(g);
            retida.Instala();
            TMomentosGeracao::atual().AntesDoCommitRemessa();
            commitSemResposta = true;
            transacao.Commit();
            commitSemResposta = false;
        }
    } catch (const Erro& e) {
        const kt::ConnectionLost* perda = dynamic_cast<const kt::ConnectionLost*>(&e);
        // Starts as a known "no". Only a connection lost during the commit makes the question open
        // and worth asking the database.
        std::optional<bool> gravada = false;
        if (commitSemResposta && perda)
            gravada = RemessaFoiCarimbada(conexao, sequencialRemessa, nome);
        // Compares with true and not with has_value(): a "no" and an unknown answer both go on to
        // the undoing below.
        if (gravada == true) {
            // The commit went through and only its answer was lost.
            retida.Confirma();
            AnunciaGeracaoConcluida(*g.sessao);
            return true;
        }
        QString disco;
        // The file is put back also when the database's answer is unknown. A failure to restore it
        // is caught here so that it becomes part of the message and does not hide the original
        // reason.
        try {
            retida.Desfaz();
            disco = haviaArquivo ? QStringLiteral("o arquivo \"%1\" ficou como estava antes da geração").arg(nome)
                                 : QStringLiteral("nenhum arquivo foi gravado em \"%1\"").arg(nome);
        } catch (const Erro& d) {
            disco = QStringLiteral("o arquivo anterior \"%1\" não pôde ser restaurado (%2); confira a pasta").arg(nome, d.mensagem());
        }
        RecarregaRemessa(*g.remessa, sequencialRemessa);
        // A known "yes" has already returned above, so a value here can only mean "not recorded".
        const QString banco =
            gravada.has_value()
                ? QStringLiteral("no banco de dados nada foi gravado: a remessa continua sem arquivo, usuário e data de "
                                 "envio, e os diretórios, o tipo de remessa dos títulos e a chave de homologação da conta "
                                 "ficaram como estavam")
                : QStringLiteral("não foi possível saber se o banco de dados gravou a remessa como enviada: confira a "
                                 "data de envio da remessa antes de gerá-la de novo");
        // The loss's own text would say that nothing was kept, or that nobody knows, before
        // the facts above were found out.
        const QString motivo = perda ? QStringLiteral("a conexão com o banco de dados foi perdida") : e.mensagem();
        throw Erro(QStringLiteral("A geração do arquivo de remessa foi interrompida: %1; %2. Motivo: %3.")
                       .arg(disco, banco, motivo));
    }
    // Placed after the try, where the transaction is gone: the rows written here stay although the
    // refusal then aborts. Done inside, they would be lost again.
    if (divergente) {
        RegravaDivergencias(conexao, divergencias);
        RecusaPorDivergencia(*g.sessao, *g.janelas);
    }
    // Only after the commit may the means of restoring the old file be given up.
    retida.Confirma();
    AnunciaGeracaoConcluida(*g.sessao);
    return true;
}

} // namespace

// Chooses the producer and sees to it that a produced file is recorded. False means that no file
// was made and nothing recorded.
bool ProduzArquivoRemessa(const TGeracaoRemessa& g)
{
    kt::Query& Q_Remessa = g.sessao->Q_Remessa();
    // A query without rows has no flag to read and goes to the layout path.
    const bool cobreBemX = !Q_Remessa.IsEmpty() && Q_Remessa.FieldByName(QStringLiteral("UTILIZA_COBREBEMX")).AsInteger() != 0;
    if (!cobreBemX)
        return ProduzECarimbaPeloLayout(g);
    if (!GeraRemessaCobreBemX(*g.sessao, Q_Remessa, g.codigoBanco))
        return false;
    // The component wrote the file itself: its records go together.
    kt::TransacaoPropria transacao(g.sessao->ConexaoDoHost());
    // The transaction groups the stamp, the directories and the remittance types; the file was
    // written before it and is no part of it.
    RegistraRemessaGerada(g);
    transacao.Commit();
    return true;
}

void CarimbaRemessaGerada(kt::Connection& conexao, kt::ClientDataSet& remessa, const QString& nomeArquivo)
{
    // A row already being edited or inserted is left in that state, so its pending changes are
    // posted together with the stamp.
    if (remessa.State() != kt::DataSetState::Edit && remessa.State() != kt::DataSetState::Insert)
        remessa.Edit();
    remessa.FieldByName(QStringLiteral("NOME_ARQUIVO")).SetAsString(nomeArquivo);
    remessa.FieldByName(QStringLiteral("USUARIO")).SetAsString(BuscaUsuarioBanco(conexao));
    // The send date is a day without a time. It comes from the program's clock service and not
    // from the database.
    remessa.FieldByName(QStringLiteral("DATA_ENVIO")).SetAsDateTime(QDateTime(kt::Relogio::atual().agora().date(), QTime(0, 0)));
    remessa.Post();
    remessa.ApplyUpdates(0);
}

// Keeps the directory in two places, the company's parameters and the account. Both are plain
// updates: where no row matches, nothing is created.
void GravaDiretorioRemessa(kt::Connection& conexao, const QString& diretorio, double codigoEmpresa,
                           double sequencialContaCorrente)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.parametros SET diretorio_remessa = :DIRETORIO WHERE codigo_empresa = :EMPRESA"));
    q.ParamByName(QStringLiteral("DIRETORIO")).SetAsString(diretorio);
    q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(codigoEmpresa);
    q.ExecSQL();
    q.SetSQL(QStringLiteral("UPDATE kevra_fin.conta_corrente SET diretorio_remessa_conta = :DIRETORIO\n"
                            " WHERE sequencial_conta_corrente = :SEQ_CONTA"));
    q.ParamByName(QStringLiteral("DIRETORIO")).SetAsString(diretorio);
    q.ParamByName(QStringLiteral("SEQ_CONTA")).SetAsFloat(sequencialContaCorrente);
    q.ExecSQL();
}

void GravaTipoRemessaTitulos(kt::Connection& c, kt::DataSet& instrucoes, double sequencialContaCorrente)
{
    // Read once, because the type belongs to the account and is the same for each title of the
    // remittance.
    const QString tipo = TipoRemessaConta(c, sequencialContaCorrente);
    kt::Query modo(&c);
    kt::Query atualiza(&c);
    atualiza.SetSQL(QStringLiteral("UPDATE kevra_fin.titulo_receber SET tipo_remessa = :TIPO_REMESSA\n"
                                   " WHERE sequencial_titulo_receber = :TITULO"));

    instrucoes.DisableControls();
    // Puts the list back on the user's row and turns its controls on again on each way out,
    // exceptions included. The row is restored first, so the window does not show the walk through
    // the titles. Errors stay inside, since this may run during unwinding.
    struct Restaura {
        kt::DataSet& ds;
        kt::DataSet::Bookmark marca;
        ~Restaura()
        {
            try {
                if (ds.BookmarkValid(marca))
                    ds.GotoBookmark(marca);
            } catch (const std::exception&) {
            }
            ds.EnableControls();
        }
    } restaura{instrucoes, instrucoes.GetBookmark()};

    // The mode is switched on and off around each single update, so it does not stay on while the
    // list moves to the next title.
    for (instrucoes.First(); !instrucoes.Eof(); instrucoes.Next()) {
        modo.SetSQL(QStringLiteral("CALL pkg_rpl.enable_replication_mode()"));
        modo.ExecSQL();
        try {
            atualiza.ParamByName(QStringLiteral("TIPO_REMESSA")).SetAsString(tipo);
            atualiza.ParamByName(QStringLiteral("TITULO"))
                .SetAsFloat(instrucoes.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
            atualiza.ExecSQL();
        } catch (...) {
            // The session must not stay in replication mode after a failed update.
            modo.SetSQL(QStringLiteral("CALL pkg_rpl.disable_replication_mode()"));
            // A failure here is dropped so that the one thrown afterwards is the update's own,
            // which tells the reason.
            try {
                modo.ExecSQL();
            } catch (const std::exception&) {
            }
            throw;
        }
        modo.SetSQL(QStringLiteral("CALL pkg_rpl.disable_replication_mode()"));
        modo.ExecSQL();
    }
}

// ---------------------------------------------------------------- boleto service accounts

namespace {

std::function<QString(const QString&)> salvaPor(TJanelasGeracao& janelas)
{
    // Holds a reference to the windows object, which must therefore outlive the returned function.
    // The calls below pass it on directly and do not keep it.
    return [&janelas](const QString& proposto) { return janelas.SalvaArquivoServico(proposto); };
}

} // namespace

void TServicoBoletoRemessa::EnviaAlteracaoLote(kt::Connection& conexao, TJanelasGeracao& janelas,
                                               kt::DataSet& CDS_InstrucaoTitulo, int ocorrencia, int modo)
{
    TPlugBoleto::EnviaAlteracaoLote(conexao, CDS_InstrucaoTitulo, ocorrencia, modo, salvaPor(janelas));
}

void TServicoBoletoRemessa::EnviaBaixaLote(kt::Connection& conexao, TJanelasGeracao& janelas, const QStringList& ids,
                                           double sequencialRemessa, double codigoEmpresa, int modo)
{
    TPlugBoleto::EnviaBaixaLote(conexao, ids, sequencialRemessa, codigoEmpresa, modo, salvaPor(janelas));
}

// The last argument is accepted but not passed on to the service.
void TServicoBoletoRemessa::EnviaRemessaLote(kt::Connection& conexao, TJanelasGeracao& janelas, const QStringList& ids,
                                             double sequencialRemessa, double codigoEmpresa, int modo, const QString&)
{
    TPlugBoleto::EnviaRemessaLote(conexao, ids, sequencialRemessa, codigoEmpresa, modo, salvaPor(janelas));
}

// Calls go through the installed service, so EnviaRemessaPlugBoleto depends on this interface and
// not on TPlugBoleto.
TServicoBoletoRemessa& TServicoBoletoRemessa::atual() { return kt::ServicoInstalavel<TServicoBoletoRemessa>::atual(); }

std::unique_ptr<TServicoBoletoRemessa> TServicoBoletoRemessa::instala(std::unique_ptr<TServicoBoletoRemessa> servico)
{
    return kt::ServicoInstalavel<TServicoBoletoRemessa>::instala(std::move(servico));
}

// Routes a service remittance by the occurrence of its instruction: 98 sends the titles' ids as
// write-offs, 99 as new registrations, and other known codes send the instruction rows as a
// change. The instruction list must have a row, since the code is taken from the first one.
void EnviaRemessaPlugBoleto(TContextoRemessa& form, TJanelasGeracao& janelas, kt::DataSet& CDS_InstrucaoTitulo,
                            double sequencialRemessa, double codigoEmpresa, const QString& tipoRemessa)
{
    const QString campoCodigo = QStringLiteral("CODIGO_INSTRUCAO_COBRANCA");
    CDS_InstrucaoTitulo.First();
    kt::Connection& conexao = form.ConexaoDoHost();
    const int ocorrencia = OcorrenciaPlugBoleto(conexao, CDS_InstrucaoTitulo.FieldByName(campoCodigo).AsFloat());
    if (!ExisteTipoInstrucaoPlugBoleto(conexao, ocorrencia)) {
        form.ExibeMensagem(QStringLiteral("Esse Tipo de Instrução não esta Cadastrada! Verifique"), alerta);
        Abort();
    }
    // Only the exact text "PA", in capitals, gives mode 1; other types give 0.
    const int modo = tipoRemessa == QLatin1String("PA") ? 1 : 0;
    TServicoBoletoRemessa& servico = TServicoBoletoRemessa::atual();
    // A change needs the instruction rows themselves, so they are handed over whole and the list
    // of ids below is not built.
    if (ocorrencia != 98 && ocorrencia != 99) {
        servico.EnviaAlteracaoLote(conexao, janelas, CDS_InstrucaoTitulo, ocorrencia, modo);
        return;
    }

    // Key of this list in kevra.clausula_in. Clearing, filling and the query must all use the same
    // one.
    constexpr int chave = 7;
    // Declared before the list is filled, so the rows are removed even when an insert or the
    // sending fails.
    struct LimpaChave {
        kt::Connection& conexao;
        ~LimpaChave()
        {
            try {
                LimpaClausulaIn(conexao, chave);
            } catch (const std::exception&) {
            }
        }
    } limpa{conexao};
    // Leftover rows under the same key would bring titles of another remittance into the query
    // below.
    LimpaClausulaIn(conexao, chave);
    for (CDS_InstrucaoTitulo.First(); !CDS_InstrucaoTitulo.Eof(); CDS_InstrucaoTitulo.Next())
        InsereClausulaIn(conexao, chave, CDS_InstrucaoTitulo.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat());
    // After the loop the last instruction row is current: all instructions of a service
    // remittance share one code.
    CDS_InstrucaoTitulo.Last();
    const int ocorrenciaDaLista = OcorrenciaPlugBoleto(conexao, CDS_InstrucaoTitulo.FieldByName(campoCodigo).AsFloat());

    kt::Query Q_PlugBoleto(&conexao, QStringLiteral("Q_PlugBoleto"));
    // The titles are chosen through the stored key list, which avoids a long IN text. A title that
    // occurs in several instructions still yields one row, so its id is sent once.
    Q_PlugBoleto.SetSQL(QStringLiteral(
        "SELECT t.id_integracao_plugboleto, t.sequencial_titulo_receber\n"
        "  FROM kevra_fin.titulo_receber t\n"
        " WHERE t.sequencial_titulo_receber IN (SELECT c.numero FROM kevra.clausula_in c WHERE c.chave = :chave)\n"
        " ORDER BY t.sequencial_titulo_receber"));
    Q_PlugBoleto.ParamByName(QStringLiteral("chave")).SetAsInteger(chave);
    Q_PlugBoleto.Open();
    // One code holds for the whole list, so at most one of the two is filled. With 98 and three
    // titles, baixas gets three ids and registros stays empty.
    QStringList baixas, registros;
    for (Q_PlugBoleto.First(); !Q_PlugBoleto.Eof(); Q_PlugBoleto.Next()) {
        const QString id = Q_PlugBoleto.FieldByName(QStringLiteral("id_integracao_plugboleto")).AsString();
        if (ocorrenciaDaLista == 98)
            baixas << id;
        else if (ocorrenciaDaLista == 99)
            registros << id;
    }
    // An empty list is not sent: a remittance whose query finds no titles makes no service call.
    if (!baixas.isEmpty())
        servico.EnviaBaixaLote(conexao, janelas, baixas, sequencialRemessa, codigoEmpresa, modo);
    if (!registros.isEmpty())
        servico.EnviaRemessaLote(conexao, janelas, registros, sequencialRemessa, codigoEmpresa, modo, QString());
}

// ---------------------------------------------------------------- the generated file

void AbreArquivoRemessa(const QString& nomeArquivo)
{
    const QString nome = nomeArquivo.isEmpty() ? QStringLiteral("Arquivo Inexistente ou") : nomeArquivo;
    // A directory of that name is turned away as well, since only a file can be opened in the
    // editor.
    if (!QFileInfo(nome).isFile()) {
        ExibeMensagem(QStringLiteral("%1 não localizado.").arg(nome), informacao);
        return;
    }
    if (!kt::EditorTexto::atual().abre(nome))
        ExibeMensagem(QStringLiteral("Não foi possível abrir o arquivo %1 no editor de texto. Verifique a configuração "
                                     "\"%2\" do módulo.")
                          .arg(nome, QString::fromLatin1(kt::chave::Editor)),
                      erro);
}
