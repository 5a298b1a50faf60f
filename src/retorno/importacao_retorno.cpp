#include "retorno/importacao_retorno.h"

#include "retorno/processamento_retorno.h"

#include "core/log.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "core/layouts_exportados.h"
#include "core/texto_banco.h"
#include "forms/kv_data_control.h"
#include "forms/num_edit.h"
#include "forms/servicos_janela.h"
#include "remessa/geracao.h"
#include "retorno/arquivo_retorno.h"
#include "retorno/arquivo_retorno_detalhe.h"
#include "retorno/cobrebemx_retorno.h"
#include "retorno/servico_boleto_retorno.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>

#include <cmath>

namespace {

QString sql(const char* s) { return QString::fromUtf8(s); }

// The whole text of a file as a text list gives it: every line ended by CR LF.
QString textoDoArquivo(const QString& caminho)
{
    const QString texto = LeArquivoTexto(caminho);
    QStringList linhas = texto.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    QString junto;
    for (const QString& l : linhas)
        junto += l + QStringLiteral("\r\n");
    return junto;
}

bool editando(const kt::DataSet& ds) { return ds.State() == kt::DataSetState::Insert || ds.State() == kt::DataSetState::Edit; }

} // namespace

TImportacaoRetorno::TImportacaoRetorno(TF_ArquivoRetornoDetalhe& form)
    : Q_ExcluiArquivoRetorno(&Conexao(), QStringLiteral("Q_ExcluiArquivoRetorno")),
      Q_Titulo(&Conexao(), QStringLiteral("Q_Titulo")),
      form_(form)
{
    Q_ExcluiArquivoRetorno.SetSQL(sql("/*PRG #7884*/ DELETE FROM kevra_fin.arquivo_retorno"
                                      " WHERE sequencial_retorno = CAST(:sequencial_retorno AS numeric)"));
    Q_Titulo.SetSQL(sql("/*PRG #7884*/\n"
                        "SELECT t.data_baixa,\n"
                        "       (SELECT count(*) FROM kevra_fin.instrucao_titulo i\n"
                        "         WHERE i.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
                        "           AND i.id_titulo_receber_histbolecode IS NOT NULL) AS pago_pix\n"
                        "  FROM kevra_fin.titulo_receber t\n"
                        " WHERE t.sequencial_titulo_receber = CAST(:sequencial_titulo_receber AS numeric)"));
}

bool TImportacaoRetorno::pendente() const { return form_.Retorno().FieldByName(QStringLiteral("PROCESSADO")).AsFloat() == 0; }

void TImportacaoRetorno::B_ImportarArquivoClick()
{
    const kt::LoggedJob trabalho(QStringLiteral("importação de retorno"));
    kt::ClientDataSet& r = form_.Retorno();
    if (r.FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed().isEmpty()) {
        form_.ExibeMensagem(QStringLiteral("Cota Corrente não informada! Por favor, verifique! "), erro);
        Abort();
    }
    // The return must be in the table before rows refer to it.
    if (editando(r)) {
        if (form_.DataControl) {
            form_.DataControl->Post();
        } else {
            r.Post();
            r.ApplyUpdates(0);
        }
        r.Edit();
    }
    form_.processou = false;
    if (TipoServicoBoleto(TipoRemessaContaRetorno()))
        enviaAoServico();
    else
        importaArquivo();
}

QString TImportacaoRetorno::TipoRemessaContaRetorno()
{
    return retorno::TipoRemessaContaRetorno(form_.Retorno(), form_.Lista()->EmpresaSelecionada());
}

// ---------------------------------------------------------------- own-reader accounts

void TImportacaoRetorno::importaArquivo()
{
    kt::DataSet& linhas = form_.m_cdsRetorno;
    if (linhas.Active() && !linhas.IsEmpty() &&
        form_.ExibeMensagem(QStringLiteral("Deseja realmente sobrepor os registros já carregados?\r\r"
                                           "OBS: TODOS OS REGISTROS DESSE RETORNO SERÃO APAGADOS!"),
                            confirmacao) != kt::mrYes)
        Abort();
    form_.ProgressaoImportacao->show();
    std::exception_ptr falha;
    try {
        leArquivo();
    } catch (...) {
        falha = std::current_exception();
    }
    encerraImportacao(falha);
}

void TImportacaoRetorno::leArquivo()
{
    if (escolheArquivo().isEmpty())
        return;
    const kt::ClientDataSet& r = form_.Retorno();
    const double conta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat();
    kt::Query& contas = form_.qryContaCorrente;
    if (!contas.Active() && conta > 0) {
        contas.ParamByName(QStringLiteral("CODIGO_BANCO")).SetAsFloat(r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat());
        contas.ParamByName(QStringLiteral("CODIGO_EMPRESA")).SetAsFloat(form_.Lista()->EmpresaSelecionada());
        contas.ParamByName(QStringLiteral("NUMERO_CONTA")).SetAsString(QStringLiteral("0"));
        contas.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).SetAsFloat(conta);
        contas.Open();
        form_.utiliza_cobrebemx =
            !contas.IsEmpty() && contas.FieldByName(QStringLiteral("UTILIZA_COBREBEMX")).AsInteger() == 1 ? 1 : 0;
    }
    excluiLinhas();
    form_.m_cdsRetorno.Close();
    form_.m_cdsRetorno.Open();
    if (form_.utiliza_cobrebemx == 1)
        ImportaRetornoCobreBemX();
    else
        ExecutaLayoutRetorno();
}

void TImportacaoRetorno::encerraImportacao(const std::exception_ptr& falha)
{
    form_.ProgressaoImportacao->hide();
    const bool linhas = form_.temLinhas();
    form_.habilitaConta(!linhas);
    form_.atualizaCorrige();
    form_.btnDetalhes->setEnabled(linhas);
    form_.btnExcluir->setEnabled(linhas && pendente());
    form_.B_ProcessarRetorno->setEnabled(linhas && pendente());
    // The user hears of a failed reading before deciding on the rows it left.
    if (falha)
        kt::ExecutaProtegido([&falha] { std::rethrow_exception(falha); });
    if (form_.B_ProcessarRetorno->isEnabled() &&
        form_.ExibeMensagem(QStringLiteral("Deseja processar o retorno?"), confirmacao) == kt::mrYes)
        form_.B_ProcessarRetornoClick();
}

QString TImportacaoRetorno::escolheArquivo()
{
    TF_ArquivoRetorno& lista = *form_.Lista();
    kt::DialogoAbrir d;
    d.titulo = QStringLiteral("Arquivo de Retorno");
    d.filtro = QStringLiteral("Todos os Arquivos|*.*");
    d.diretorio = lista.DiretorioRetorno;
    const QString arquivo = kt::DialogoArquivo::atual().abrir(d);
    if (arquivo.isEmpty())
        return arquivo;
    form_.ArquivoImportado = arquivo;
    lista.SetarDiretorioRetorno(QFileInfo(arquivo).absolutePath(),
                                form_.Retorno().FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat());
    return arquivo;
}

void TImportacaoRetorno::excluiLinhas()
{
    Q_ExcluiArquivoRetorno.ParamByName(QStringLiteral("sequencial_retorno"))
        .SetAsFloat(form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).AsFloat());
    Q_ExcluiArquivoRetorno.ExecSQL();
}

void TImportacaoRetorno::ExecutaLayoutRetorno()
{
    kt::DataSet& banco = form_.m_qryBanco;
    QString nome;
    if (banco.FieldByName(QStringLiteral("RETORNO_COBRANCA_CONTA")).AsFloat() != 0) {
        double conta = 0;
        form_.SeqConta = 0;
        // An account number that is not a number is no account of the bank.
        if (kt::TryStrToFloat(form_.Retorno().FieldByName(QStringLiteral("NUMERO_CONTA")).AsString().trimmed(), conta))
            nome = form_.BuscaRetornoCobrancaConta(banco.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat(), conta, form_.SeqConta);
    } else {
        nome = banco.FieldByName(QStringLiteral("RETORNO_COBRANCA_ELETRONICA")).AsString();
    }
    try {
        if (nome.isEmpty())
            throw ErroCarregandoDll();
        const TLayoutRetorno leitor = kt::LocalizaLayoutRetorno(nome);
        QCoreApplication::processEvents();
        TContextoRetorno* variavel = &form_;
        leitor(&variavel);
        aposLeitura(true);
    } catch (const ErroCarregandoDll&) {
        form_.ExibeMensagem(QStringLiteral("Não foi possível Importar os títulos do arquivo retorno!"), erro);
    }
}

void TImportacaoRetorno::ImportaRetornoCobreBemX()
{
    TF_ArquivoRetorno& lista = *form_.Lista();
    TLeituraCobreBemX::Retorno retorno;
    retorno.codigoBanco = lista.nedtCodBanco->Value();
    retorno.nomeBanco = lista.lblBanco->text();
    retorno.diretorio = lista.DiretorioRetorno;
    retorno.conta = &form_.qryContaCorrente;
    TLeituraCobreBemX(form_, retorno).LeArquivoCobreBemX();
    aposLeitura(false);
}

void TImportacaoRetorno::aposLeitura(bool atualizaBaixas)
{
    habilitaProcessamento();
    gravaLog();
    if (atualizaBaixas)
        AtualizaBaixaTitulos();
    form_.ExibeMensagem(QStringLiteral("Processo de Importação de títulos do Arquivo concluído!"), informacao);
}

void TImportacaoRetorno::habilitaProcessamento()
{
    const bool processavel = form_.temLinhas() && pendente();
    form_.B_ProcessarRetorno->setEnabled(processavel);
    form_.btnExcluir->setEnabled(processavel);
}

void TImportacaoRetorno::gravaLog()
{
    kt::DataSet& log = form_.m_cdsLog;
    if (!log.Active())
        log.Open();
    if (log.IsEmpty())
        log.Append();
    else if (log.State() == kt::DataSetState::Browse)
        log.Edit();
    const auto campo = [&log](const char* nome) -> kt::Field& { return log.FieldByName(QString::fromLatin1(nome)); };
    campo("ARQUIVO").SetAsString(form_.ArquivoImportado);
    campo("ESTRUTURA").SetAsString(QStringLiteral("OK"));
    campo("REGISTROS").SetAsInteger(form_.m_cdsRetorno.RecordCount());
    campo("IMPORTADOS").SetAsInteger(0);
    campo("REJEITADOS").SetAsInteger(0);
    log.Post();
    form_.DBTArquivo->setText(campo("ARQUIVO").AsString());
}

void TImportacaoRetorno::AtualizaBaixaTitulos()
{
    kt::DataSet& ds = form_.m_cdsRetorno;
    if (editando(ds))
        ds.Post();
    const auto campo = [&ds](const char* nome) -> kt::Field& { return ds.FieldByName(QString::fromLatin1(nome)); };
    const int atual = ds.RecNo();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        if (campo("EXCLUIDO").AsFloat() != 0)
            continue;
        Q_Titulo.Close();
        Q_Titulo.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(campo("SEQUENCIAL_TITULO_RECEBER").AsFloat());
        Q_Titulo.Open();
        if (Q_Titulo.IsEmpty() || Q_Titulo.FieldByName(QStringLiteral("DATA_BAIXA")).IsNull() || !campo("DATA_BAIXA").IsNull())
            continue;
        ds.Edit();
        campo("DATA_BAIXA").SetValue(Q_Titulo.FieldByName(QStringLiteral("DATA_BAIXA")).Value());
        campo("PAGO_PIX").SetValue(Q_Titulo.FieldByName(QStringLiteral("PAGO_PIX")).Value());
        ds.Post();
    }
    Q_Titulo.Close();
    if (atual > 0)
        ds.SetRecNo(atual);
}

// ---------------------------------------------------------------- service accounts

void TImportacaoRetorno::enviaAoServico()
{
    if (escolheArquivo().isEmpty())
        return;
    excluiLinhas();
    // The rows just deleted are not shown any more.
    for (kt::ClientDataSet* ds : {&form_.m_cdsRetorno, &form_.CDS_RetornoPlugBoleto}) {
        ds->Close();
        ds->Open();
    }
    TF_ArquivoRetorno& lista = *form_.Lista();
    const QVariant retorno = form_.Retorno().FieldByName(QStringLiteral("SEQUENCIAL_RETORNO")).Value();
    TServicoBoletoRetorno::atual().EnviaArquivoRetorno(lista.Main_CDS, textoDoArquivo(form_.ArquivoImportado));
    lista.Main_CDS.Close();
    lista.SetarParametroMainQuery();
    lista.Main_CDS.Open();
    // The window goes on with the same return, not with the list's first row.
    lista.Main_CDS.Locate(QStringLiteral("SEQUENCIAL_RETORNO"), retorno);
    form_.HabilitaBotoesPlugBoleto(true);
}
