/*
 * Reads a return file with the CobreBemX component and appends a return row for each occurrence it
 * accepts. LeArquivoCobreBemX is the way in: it checks the file name, gives a new component the
 * account, folder, file and layout, loads the file and hands the component to
 * CarregaOcorrenciasCobreBemX. That loop vets the amounts first and then calls carregaOcorrencia,
 * which keeps one row open from Append to Post while the context's searches fill it. An exception
 * in between is caught by the loop, which cancels the open row and goes on to the next occurrence.
 */
#include "retorno/cobrebemx_retorno.h"

#include "core/erros.h"
#include "core/formato.h"
#include "core/texto_banco.h"
#include "contas_cobranca/cobrebemx.h"
#include "retorno/casamento_retorno.h"
#include "layouts/retorno/leitor_retorno.h"

#include <QFileInfo>

#include <cmath>

namespace {

constexpr double kCaixa = 104;

double numero(const QString& texto) { return ConverteValor(texto.trimmed(), 0); }

// A date of the component in the module's format; null when it is not one.
QVariant data(const QString& texto)
{
    try {
        // Only a conversion error becomes null; another exception passes on and costs the
        // occurrence its row.
        return kt::StrToDateTime(texto);
    } catch (const ErroConversao&) {
        return QVariant();
    }
}

// The amounts of an occurrence that no title can take (negative, not a number, infinite),
// as "ValorPago (-1500.00)".
QStringList quantiasInvalidas(const CobreBemX::TOcorrenciaCobranca& o)
{
    QStringList invalidas;
    const auto confere = [&invalidas](const char* nome, double v) {
        // The sign test alone would let NaN through, since NaN < 0 is false. Zero is accepted.
        if (!std::isfinite(v) || v < 0)
            invalidas << QStringLiteral("%1 (%2)").arg(QLatin1String(nome), QString::number(v, 'f', 2));
    };
    // The two charges are tested one by one because carregaOcorrencia adds them into
    // VALOR_DESPESA: -5.00 and 10.00 would give a plausible 5.00.
    confere("ValorTaxaCobranca", o.ValorTaxaCobranca);
    confere("ValorOutrasDespesas", o.ValorOutrasDespesas);
    confere("ValorPago", o.ValorPago);
    return invalidas;
}

} // namespace

// Keeps a reference to the context and, inside retorno, the bare pointer to the account rows, so
// both must outlive this object.
TLeituraCobreBemX::TLeituraCobreBemX(TContextoRetorno& form, Retorno retorno) : form_(form), retorno_(std::move(retorno)) {}

QString TLeituraCobreBemX::LayoutCobreBemX(FormatoRemessa formato, double codigoBanco)
{
    // The bank matters only for this format: bank 104 gets SIGCB240, bank 1 gets FEBRABAN240.
    if (formato == FormatoRemessa::Cnab240Febraban)
        return codigoBanco == kCaixa ? QStringLiteral("SIGCB240") : QStringLiteral("FEBRABAN240");
    if (formato == FormatoRemessa::Cnab400)
        return QStringLiteral("CNAB400");
    return QString();
}

void TLeituraCobreBemX::LeArquivoCobreBemX()
{
    // Tested before the component exists, so a refused name has touched neither the component nor
    // the return rows.
    if (!form_.NomeArquivoPadraoBanco(retorno_.codigoBanco, form_.ArquivoImportado())) {
        form_.ExibeMensagem(QStringLiteral("Nome do arquivo fora do padrão para o ") + retorno_.nomeBanco + u'.' + u'\r' +
                                QStringLiteral("Verifique os prefixos e extensões de retorno, cadastrados no Banco."),
                            alerta);
        Abort();
    }
    const std::unique_ptr<CobreBemX::ContaCorrente> componente = CobreBemX::CriaObjeto(QStringLiteral("CobreBemX.ContaCorrente"));
    PreparaContaCobreBemX(*componente);
    componente->ArquivoRetorno.Diretorio = retorno_.diretorio;
    // The component takes folder and name apart: from C:/ret/cb01.ret only cb01.ret is used here,
    // and the folder is retorno_.diretorio, which must therefore be the one holding the file.
    componente->ArquivoRetorno.Arquivo = QFileInfo(form_.ArquivoImportado()).fileName();
    const QString layout = LayoutCobreBemX(form_.Formato(), retorno_.codigoBanco);
    // With no layout named for the format, the component keeps the Layout it already has.
    if (!layout.isEmpty())
        componente->ArquivoRetorno.Layout = layout;
    componente->OcorrenciasCobranca.Clear();
    componente->CarregaArquivosRetorno();
    CarregaOcorrenciasCobreBemX(*componente);
}

QString TLeituraCobreBemX::campoConta(const char* nome) const
{
    const kt::DataSet* c = retorno_.conta;
    // A null pointer, a closed data set and one without rows all give empty text, so the callers
    // need no test of their own.
    if (!c || !c->Active() || c->IsEmpty())
        return QString();
    return c->FieldByName(QString::fromLatin1(nome)).AsString();
}

void TLeituraCobreBemX::PreparaContaCobreBemX(CobreBemX::ContaCorrente& componente) const
{
    // 1234 and 5 make 1234-5. The hyphen is written even when there is no account row, which
    // leaves just "-".
    componente.CodigoAgencia = campoConta("CODIGO_AGENCIA") + u'-' + campoConta("DIGITO_AGENCIA");
    componente.NumeroContaCorrente = campoConta("NUMERO_CONTA") + u'-' + campoConta("DIGITO_CONTA");
}

void TLeituraCobreBemX::CarregaOcorrenciasCobreBemX(CobreBemX::ContaCorrente& componente)
{
    CobreBemX::TOcorrenciasCobranca& ocorrencias = componente.OcorrenciasCobranca;
    form_.ProgressaoInicia(ocorrencias.Count());
    kt::DataSet& linhas = form_.cdsRetorno();
    QStringList recusadas;
    for (int i = 0; i < ocorrencias.Count(); ++i) {
        form_.ProgressaoAvanca();
        try {
            // An amount no title can take would post it wrongly: the occurrence gets an
            // error row instead of its return row.
            const QStringList invalidas = quantiasInvalidas(ocorrencias[i]);
            if (!invalidas.isEmpty()) {
                // Positions count from 1 here, in the error rows and in the row's LINHA field,
                // which holds the occurrence's position and not a line of the file.
                recusadas << QString::number(i + 1);
                kt::layouts::retorno::AcrescentaErro(form_, i + 1,
                                                     QStringLiteral("Ocorrência %1 recusada: valor inválido em %2.")
                                                         .arg(i + 1)
                                                         .arg(invalidas.join(QStringLiteral(", "))));
                continue;
            }
            carregaOcorrencia(ocorrencias[i], i + 1);
        } catch (const ::retorno::NumeroDoBancoDivergente& e) {
            // The state test is there because the exception may come when no row is open. The
            // half-filled row has to go before the error row is added.
            if (linhas.State() == kt::DataSetState::Insert || linhas.State() == kt::DataSetState::Edit)
                linhas.Cancel();
            // Its own error row: the occurrence is none of the title its key names.
            kt::layouts::retorno::AcrescentaErro(form_, i + 1, QStringLiteral("Ocorrência %1 recusada: %2.").arg(i + 1).arg(e.mensagem()));
        } catch (...) {
            // A bad occurrence loses its own row only.
            if (linhas.State() == kt::DataSetState::Insert || linhas.State() == kt::DataSetState::Edit)
                linhas.Cancel();
        }
    }
    // Counts only the occurrences refused for their amounts; those dropped by the catch blocks
    // above are not in this number.
    if (!recusadas.isEmpty())
        form_.ExibeMensagem(QStringLiteral("%1 ocorrência(s) recusada(s) por valor inválido (ocorrências %2): "
                                           "esses títulos não foram baixados.")
                                .arg(recusadas.size())
                                .arg(recusadas.join(QStringLiteral(", "))),
                            alerta);
}

void TLeituraCobreBemX::carregaOcorrencia(const CobreBemX::TOcorrenciaCobranca& o, int linha)
{
    kt::DataSet& ds = form_.cdsRetorno();
    const auto campo = [&ds](const char* nome) -> kt::Field& { return ds.FieldByName(QString::fromLatin1(nome)); };
    const double banco = retorno_.codigoBanco;
    const bool caixa = banco == kCaixa;

    ds.Append();
    campo("CODIGO_EMPRESA_BANCO").Clear();
    campo("SEU_NUMERO").SetAsString(o.NumeroControle);
    // The remittance wrote the account key and the title key into the control number.
    double chaveConta = caixa ? numero(campoConta("SEQUENCIAL_CONTA_CORRENTE")) : numero(o.NumeroControle.mid(0, 10));
    // Outside Caixa, characters 0 to 9 are the account key and 10 to 24 the title key: 0000000012
    // followed by 000000000003456 gives account 12 and title 3456. For Caixa the first 11
    // characters are the title key, and the account key is that of the return's own account.
    double chaveTitulo = caixa ? numero(o.NumeroControle.mid(0, 11)) : numero(o.NumeroControle.mid(10, 15));
    double chaveOriginal = 0;
    double caucionada = 0;
    // chaveConta goes in as the key read above and may come back changed, so the account fields
    // are written only after this call. The value received in caucionada is not used further on.
    form_.LocalizaChaveConta(banco, numero(o.ContaCorrente), QString(), chaveTitulo, chaveConta, chaveOriginal, caucionada, 0);
    campo("SEQUENCIAL_CONTA_CORRENTE").SetAsFloat(chaveConta);
    campo("SEQUENCIAL_CONTA_ORIGINAL").SetAsFloat(chaveOriginal);
    campo("NOSSO_NUMERO").SetAsString(o.NossoNumero);
    // Read back from the field so that the searches use the number as the row holds it.
    const QString nossoNumero = campo("NOSSO_NUMERO").AsString();
    chaveTitulo = form_.LocalizaSequencialTitulo(banco, chaveTitulo, nossoNumero, 0);
    campo("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(chaveTitulo);
    if (caixa) {
        // Caixa's bank numbers may be longer than the ten digits the first search sees.
        const QString digitos = SomenteNumeros(nossoNumero);
        // Passing key 0 leaves the title to be found by the bank number. For 14000000123456789 the
        // first try is 1400000012 and the second the whole number; a title found ends the loop.
        for (const QString& tentativa : {digitos.left(10), digitos}) {
            if (chaveTitulo != 0)
                break;
            chaveTitulo = form_.LocalizaSequencialTitulo(banco, 0, tentativa, 0);
            campo("SEQUENCIAL_TITULO_RECEBER").SetAsFloat(chaveTitulo);
        }
    }
    campo("CODIGO_OCORRENCIA").SetAsFloat(numero(o.CodigoOcorrencia));
    campo("DATA_MOVIMENTO").SetValue(data(o.DataOcorrencia));
    campo("VALOR_DESPESA").SetAsFloat(o.ValorTaxaCobranca + o.ValorOutrasDespesas);
    campo("VALOR_PAGO").SetAsFloat(o.ValorPago);
    campo("DATA_CREDITO").SetValue(o.DataCredito.isEmpty() ? QVariant() : data(o.DataCredito));
    QStringList motivos;
    for (const CobreBemX::TMotivoOcorrencia& m : o.MotivosOcorrencia.Itens)
        motivos << m.Descricao;
    campo("MOTIVO_REJEICAO").SetAsString(motivos.join(QStringLiteral(", ")));
    // Completes the row that is still open, so it has to run after the account and title keys are
    // settled and before Post.
    form_.BuscaDadosTitulo(chaveConta, chaveOriginal, chaveTitulo, PartesDoTitulo{});
    campo("LINHA").SetAsInteger(linha);
    campo("EXECUTA_RET_INSTRUCAO").SetAsInteger(1);
    // Without a payment the field stays as Append and the searches left it.
    if (o.Pagamento)
        campo("EXECUTA_MOV_BANCARIO").SetAsInteger(1);
    // Posting comes last, so that whatever is thrown earlier leaves an open row that the caller
    // can still cancel.
    ds.Post();
}
