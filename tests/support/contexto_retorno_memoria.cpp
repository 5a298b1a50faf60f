/*
 * Plays the return detail form for the file readers, with maps filled by the test in place of
 * database lookups. A reader first asks whether the file name is accepted, and that call may
 * complete the file on disk with a header and a trailer. It then looks up titles and accounts,
 * each lookup being written to `chamadas` with its arguments, and inserts rows whose posted values
 * are copied to `gravadas`. A test can thus compare both the order of the calls and the rows. Row
 * ids and sequences come from one shared counter. Small helpers build fixed-position lines and
 * write them as a file.
 */
#include "support/contexto_retorno_memoria.h"

#include "core/colunas_retorno.h"
#include "core/erros.h"
#include "core/texto_banco.h"
#include "layouts/retorno/leitor_retorno.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kt::teste {

namespace {

// Fifteen significant digits, without trailing zeros: 75001 gives "75001" and 12.5 gives "12.5". A
// whole number of sixteen digits turns to exponent form, so expected texts in a test have to allow
// for that.
QString num(double v)
{
    return QString::number(v, 'g', 15);
}

// Defining a column and setting its value both go through here, so the two agree on the upper-case
// name.
QString nomeDoCampo(const ColunaRetorno& c)
{
    return QString::fromLatin1(c.nome).toUpper();
}

// What a new row holds in the column, as the detail form gives it.
QVariant valorInicial(const ColunaRetorno& c)
{
    // Whatever is not Sim gives 0, Nulo included, so callers leave out the Nulo columns before
    // asking.
    return c.inicial == ColunaRetorno::Inicial::Sim ? QVariant(QStringLiteral("S")) : QVariant(0.0);
}

} // namespace

void DefineColunasRetorno(DataSet& ds)
{
    // The table of columns drives the fields: numbers become Float, texts String, and what is
    // neither becomes DateTime.
    for (const ColunaRetorno& c : kColunasArquivoRetorno)
        ds.AddField(nomeDoCampo(c), c.tipo == ColunaRetorno::Tipo::Numero ? FieldType::Float
                                    : c.tipo == ColunaRetorno::Tipo::Texto ? FieldType::String
                                                                           : FieldType::DateTime);
    // What the row query gives the readers and processing besides the table's own columns.
    ds.AddField(QStringLiteral("VALOR_ABERTO"), FieldType::Float);
    ds.AddField(QStringLiteral("VALOR_LIQUIDAR_RETORNO"), FieldType::String);
    // Comes after the last AddField, so the dataset is created with its full set of columns.
    ds.CreateDataSet();
}

// Hands the initial values to the dataset itself, for datasets without the AfterInsert hook that
// ContextoRetornoMemoria installs. Columns marked Nulo get no value.
void DefineValoresNovaLinha(DataSet& ds)
{
    for (const ColunaRetorno& c : kColunasArquivoRetorno)
        if (c.inicial != ColunaRetorno::Inicial::Nulo)
            ds.SetNewRowValue(nomeDoCampo(c), valorInicial(c));
}

ContextoRetornoMemoria::ContextoRetornoMemoria()
    : retorno(QStringLiteral("cdsRetorno")), erros(QStringLiteral("cdsErros")), log(QStringLiteral("cdsLog")),
      banco(QStringLiteral("qryBanco"))
{
    DefineColunasRetorno(retorno);
    // Runs on each insert, before the reader fills the row, so the reader's own values replace
    // these. The id comes from the counter ProximoSequencial also uses, so the two do not hand out
    // the same number.
    retorno.AfterInsert = [this](DataSet& ds) {
        ds.FieldByName(QStringLiteral("ID_ARQUIVO_RETORNO")).SetValue(proximoId_++);
        for (const ColunaRetorno& c : kColunasArquivoRetorno)
            if (c.inicial != ColunaRetorno::Inicial::Nulo)
                ds.FieldByName(nomeDoCampo(c)).SetValue(valorInicial(c));
        // Cleared after the loop, so it starts null whatever the column table gives it.
        ds.FieldByName(QStringLiteral("DATA_OPERACAO")).Clear();
    };
    // Lets a test make a chosen row fail. The exception stops the post before AfterPost, so that
    // row does not reach `gravadas`. With no function set, nothing fails.
    retorno.BeforePost = [this](DataSet& ds) {
        if (falhaAoGravar && falhaAoGravar(ds))
            throw Erro(QStringLiteral("falha ao gravar a linha"));
    };
    // Copies the row as it stands at this post, keyed by field name. A row edited and posted again
    // is added a second time, so `gravadas` is a history of posts and may be longer than the
    // dataset.
    retorno.AfterPost = [this](DataSet& ds) {
        QVariantMap linha;
        for (int i = 0; i < ds.FieldCount(); ++i)
            linha.insert(ds.Fields(i).FieldName(), ds.Fields(i).Value());
        gravadas.push_back(linha);
    };

    for (const char* n : {"ID_LOG_RETORNO_ERRO", "ID_LOG_RETORNO", "LINHA"})
        erros.AddField(QString::fromLatin1(n), FieldType::Float);
    erros.AddField(QStringLiteral("MENSAGEM"), FieldType::String);
    erros.CreateDataSet();

    log.AddField(QStringLiteral("ID_LOG_RETORNO"), FieldType::Float);
    log.AddField(QStringLiteral("SEQUENCIAL_RETORNO"), FieldType::Float);
    log.CreateDataSet();

    banco.AddField(QStringLiteral("CODIGO_BANCO"), FieldType::Float);
    banco.AddField(QStringLiteral("NOME"), FieldType::String);
    banco.CreateDataSet();
}

void ContextoRetornoMemoria::ProgressaoInicia(int maximo)
{
    progressaoMaximo = maximo;
    progressao = 0;
}

namespace {

// The trailer a hand-built file ends with when it has none: the bank's mark that the file
// is whole, with the counts of its records (CNAB 400: the trailer's own sequence number;
// CNAB 240: the batches and the records of the file).
void acrescentaTrailer(QStringList& linhas, bool cnab240, const QString& codigo)
{
    // Blank lines are not records and are left out of both counts.
    qsizetype registros = 0, lotes = 0;
    for (const QString& l : std::as_const(linhas)) {
        if (l.trimmed().isEmpty())
            continue;
        ++registros;
        // The record type is the eighth character in CNAB 240 and the first in CNAB 400. The
        // length is tested first because a hand-built line may be shorter than eight.
        if (cnab240 ? l.size() >= 8 && l[7] == u'9' : l.startsWith(u'9'))
            return;   // a trailer of its own, as the test wrote it
        if (cnab240 && l.size() >= 8 && l[7] == u'1')
            ++lotes;
    }
    // Blank lines at the end go, so that the trailer directly follows the last record.
    while (!linhas.isEmpty() && linhas.last().trimmed().isEmpty())
        linhas.removeLast();
    // The trailer counts itself: a header and three details make four records, and the number
    // becomes "000005".
    const QString numero = QString::number(registros + 1).rightJustified(6, u'0');
    // After the three-digit bank code, the fifth 9 falls on position 8 and marks the record as the
    // trailer. The batches take positions 18 to 23 and the records 24 to 29; in CNAB 400 the
    // number takes 395 to 400, the end of the line.
    if (cnab240)
        linhas << LinhaTeste(240)
                      .Em(1, codigo + QStringLiteral("99999"))
                      .Em(18, QString::number(lotes).rightJustified(6, u'0'))
                      .Em(24, numero)
                      .Texto();
    else
        linhas << LinhaTeste().Em(1, QStringLiteral("9")).Em(395, numero).Texto();
}

// The header given to a file without one is a record more: a trailer of the test's own
// that counted the file's lines (its count at `inicio`, 0-based, six digits) counts it too.
void contaOCabecalho(QStringList& linhas, qsizetype inicio)
{
    // Finds the last line that is not blank. With the header now at index 0, this index equals the
    // number of lines the file had up to there before the header came in.
    qsizetype ultima = linhas.size() - 1;
    while (ultima > 0 && linhas[ultima].trimmed().isEmpty())
        --ultima;
    QString& trailer = linhas[ultima];
    // The caller passes 23 for CNAB 240 and 394 for CNAB 400, so the position alone tells the
    // layout.
    const bool cnab240 = inicio < 394;
    // A last line that is too short or is not a trailer is left as it is.
    if (trailer.size() < inicio + 6 || (cnab240 ? trailer.size() < 8 || trailer[7] != u'9' : !trailer.startsWith(u'9')))
        return;
    bool ok = false;
    const qsizetype contados = trailer.mid(inicio, 6).toLongLong(&ok);
    // Three lines whose trailer says "000003" now have it at index 3: the numbers agree and it
    // becomes "000004". A count that did not match the lines stays as the test wrote it, and so
    // does one that is not a number.
    if (ok && contados == ultima)
        trailer.replace(inicio, 6, QString::number(ultima + 1).rightJustified(6, u'0'));
}

// A hand-built file given the header of the bank the reader names: a return header gets
// that bank's code (several readers read one file in turn), a file without one gets one
// of its layout (CNAB 240 when a line has a segment letter at 14 of a detail record); and
// a trailer when it has none.
void completaArquivo(const QString& caminho, int banco, bool cabecalho, bool trailer)
{
    QFile f(caminho);
    // A file that cannot be opened is passed over without an error here.
    if (!f.open(QIODevice::ReadOnly))
        return;
    QStringList linhas = kt::layouts::retorno::LinhasDoArquivo(DecodificaAnsi(f.readAll()));
    f.close();
    // Bank 33 becomes "033", the width of the code field in both layouts.
    const QString codigo = QString::number(banco).rightJustified(3, u'0');
    // One matching detail line is enough. A file without any, such as a header alone or an empty
    // file, is handled as CNAB 400.
    const bool cnab240 = std::any_of(linhas.begin(), linhas.end(), [](const QString& l) {
        return l.size() >= 14 && l[7] == u'3' && l[13].isLetter();
    });
    const QString primeira = linhas.isEmpty() ? QString() : linhas.first();
    bool proprio = false;   // a header of its own, as the test wrote it
    if (!cabecalho) {
        proprio = true;
    } else if (!cnab240 && primeira.startsWith(u"02RETORNO")) {
        // Padding to 79 makes sure that positions 77 to 79 exist before the code is put there; a
        // longer line is not cut.
        for (QString& l : linhas)   // every header of the file, the bank's own
            if (l.startsWith(u"02RETORNO"))
                l = l.leftJustified(79, u' ').replace(76, 3, codigo);
    } else if (cnab240 && primeira.size() >= 143 && primeira[7] == u'0') {
        // Sets the bank in positions 1 to 3 and "2" in position 143, which is why this branch asks
        // for at least 143 characters.
        linhas.first().replace(0, 3, codigo).replace(142, 1, u'2');
    } else if (cnab240 ? primeira.size() >= 8 && primeira[7] == u'0' : primeira.startsWith(u'0')) {
        // Another kind of header, such as a CNAB 400 line that begins with 0 but not with
        // "02RETORNO", is kept unchanged.
        proprio = true;
    } else if (cnab240) {
        linhas.prepend(LinhaTeste(240).Em(1, codigo + QStringLiteral("0000")).Em(8, QStringLiteral("0")).Em(143, QStringLiteral("2")).Texto());
        // Index 23 is position 24, where acrescentaTrailer also writes the record count.
        contaOCabecalho(linhas, 23);
    } else {
        linhas.prepend(LinhaTeste().Em(1, QStringLiteral("02RETORNO")).Em(77, codigo).Texto());
        contaOCabecalho(linhas, 394);
    }
    // Every CNAB 240 record carries the bank's code (1-3): the hand-built records take the
    // header's.
    if (cnab240 && !proprio) {
        // Lines shorter than eight characters, or without three digits at the start, are not taken
        // for records and stay as they are. A file that keeps its own header is skipped
        // altogether, so its codes are not touched.
        for (QString& l : linhas)
            if (l.size() >= 8 && std::all_of(l.begin(), l.begin() + 3, [](QChar c) { return c.isDigit(); }))
                l.replace(0, 3, codigo);
    }
    const qsizetype antes = linhas.size();
    // In CNAB 240 the trailer takes its code from the first line, not from the bank asked for, so
    // it agrees with a header the test wrote itself.
    if (trailer && !linhas.isEmpty())
        acrescentaTrailer(linhas, cnab240, cnab240 && !linhas.isEmpty() ? linhas.first().left(3) : codigo);
    if (proprio && linhas.size() == antes)
        return;
    EscreveArquivoRetorno(QFileInfo(caminho).absolutePath(), QFileInfo(caminho).fileName(), linhas);
}

} // namespace

bool ContextoRetornoMemoria::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo)
{
    // dirName() gives the last part of the path, here the file's name, so the recorded call does
    // not depend on the temporary folder.
    chamadas << QStringLiteral("NomeArquivoPadraoBanco(%1, %2)").arg(num(CodigoBanco), QDir(NomeArquivo).dirName());
    // The file is completed before the answer goes back, and only when the name is accepted; a
    // refused file stays untouched.
    if (nomeAceito && (cabecalhoDoBanco || trailerDoArquivo))
        completaArquivo(NomeArquivo, static_cast<int>(CodigoBanco), cabecalhoDoBanco, trailerDoArquivo);
    return nomeAceito;
}

double ContextoRetornoMemoria::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo,
                                                        const QString& nossoNumero, double SeqConta)
{
    chamadas << QStringLiteral("LocalizaSequencialTitulo(%1, %2, %3, %4)")
                    .arg(num(codigoBanco), num(chaveTitulo), nossoNumero, num(SeqConta));
    const bool inexistente =
        std::find(titulosInexistentes.begin(), titulosInexistentes.end(), chaveTitulo) != titulosInexistentes.end();
    // A positive key is itself the answer unless the test listed it as missing. A missing or zero
    // key falls back to `nossoNumero`, and 0 means the title was not found.
    if (chaveTitulo > 0 && !inexistente)
        return chaveTitulo;
    auto it = titulosPorNossoNumero.find(nossoNumero);
    return it == titulosPorNossoNumero.end() ? 0 : it->second;
}

double ContextoRetornoMemoria::LocalizaTituloFactoring(double codigoBanco, double identificadorTitulo)
{
    chamadas << QStringLiteral("LocalizaTituloFactoring(%1, %2)").arg(num(codigoBanco), num(identificadorTitulo));
    auto it = titulosPorIdentificador.find(identificadorTitulo);
    return it == titulosPorIdentificador.end() ? 0 : it->second;
}

void ContextoRetornoMemoria::LocalizaChaveConta(double codigoBanco, double numeroConta,
                                                const QString& identificacaoEmpresaBanco, double chaveTitulo,
                                                double& chaveConta, double& chaveContaOriginal,
                                                double& cobrancaCaucionada, double carteirabanco)
{
    // Recorded first, while `chaveConta` still holds what the caller passed in; below it is
    // overwritten with the result.
    chamadas << QStringLiteral("LocalizaChaveConta(%1, %2, %3, %4, %5, %6)")
                    .arg(num(codigoBanco), num(numeroConta), identificacaoEmpresaBanco, num(chaveTitulo),
                         num(chaveConta), num(carteirabanco));
    chaveContaOriginal = 0;
    double conta = chaveConta;
    // A positive `chaveConta` on entry names the account directly, and the number is then not
    // looked up.
    if (conta <= 0) {
        auto it = contasPorNumero.find(numeroConta);
        conta = it == contasPorNumero.end() ? 0 : it->second;
    }
    // With no account both keys go back as 0, while `cobrancaCaucionada` keeps the value the
    // caller had.
    if (conta <= 0) {
        chaveConta = 0;
        return;
    }
    chaveContaOriginal = conta;
    auto cred = contaCredito.find(conta);
    // If account 7 has credit account 9, `chaveConta` returns 9 and `chaveContaOriginal` 7. The
    // pledged mark below is looked up by the original 7, not by 9.
    chaveConta = cred == contaCredito.end() ? conta : cred->second;
    auto cau = caucionada.find(conta);
    cobrancaCaucionada = cau == caucionada.end() ? 0 : cau->second;
}

bool ContextoRetornoMemoria::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal,
                                              double TituloReceber, const PartesDoTitulo& partes)
{
    const auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    // The five parts asked for appear as a run of digits: occurrence and parameters alone give
    // "11000".
    chamadas << QStringLiteral("BuscaDadosTitulo(%1, %2, %3, %4%5%6%7%8)")
                    .arg(num(ContaCorrente), num(ContaCorrenteOriginal), num(TituloReceber), flag(partes.ocorrencia),
                         flag(partes.parametros), flag(partes.valorRecebimento), flag(partes.conta),
                         flag(partes.agencia));
    // The call is already recorded when this raises, so a test still sees the attempt that failed.
    if (TituloReceber == tituloComErro)
        throw Erro(QStringLiteral("erro do banco de dados"));
    // Found means that both keys are positive; no title data is filled in.
    return TituloReceber > 0 && ContaCorrente > 0;
}

int ContextoRetornoMemoria::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco)
{
    chamadas << QStringLiteral("BuscaInstrucaoBanco(%1, %2)").arg(InstrucaoRecebida).arg(Banco);
    return 0;
}

int ContextoRetornoMemoria::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco)
{
    chamadas << QStringLiteral("BuscaInstrucaoBancoLiquida(%1, %2)").arg(InstrucaoRecebida).arg(Banco);
    // The key is the instruction followed by the bank, in that order; a pair that is not
    // registered gives 0.
    auto it = liquida.find({InstrucaoRecebida, Banco});
    return it == liquida.end() ? 0 : it->second;
}

QString ContextoRetornoMemoria::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta)
{
    chamadas << QStringLiteral("BuscaRetornoCobrancaConta(%1, %2)").arg(num(codigo_banco), num(conta));
    // The account and its routine come from separate maps, so `seqConta` can be set while the
    // returned routine name is empty.
    auto it = contasPorNumero.find(conta);
    seqConta = it == contasPorNumero.end() ? 0 : it->second;
    auto r = rotinaPorConta.find(conta);
    return r == rotinaPorConta.end() ? QString() : r->second;
}

double ContextoRetornoMemoria::ProximoSequencial(const QString& nome)
{
    chamadas << QStringLiteral("ProximoSequencial(%1)").arg(nome);
    // One counter serves all names; the name goes only into the recorded call.
    return proximoId_++;
}

int ContextoRetornoMemoria::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    mensagens.emplace_back(Msg, tipoMensagem);
    // A confirmation gets the answer the test chose in `resposta`; other messages get 1.
    return tipoMensagem == TtipoMensagem::confirmacao ? resposta : 1;
}

ResultadoRetorno ExecutaRetorno(RotinaRetorno rotina, ContextoRetornoMemoria& ctx)
{
    ResultadoRetorno r;
    TContextoRetorno* form = &ctx;
    try {
        rotina(form);
        r.concluiu = true;
    } catch (const EAbort&) {
        r.abortou = true;
    } catch (const Erro& e) {
        r.erro = e.mensagem();
    } catch (const std::exception& e) {
        // Handlers are tried in order, so this general one stands last and leaves the abort and
        // the program's own errors to those above. Standard exceptions become text as well,
        // instead of ending the test.
        r.erro = QString::fromUtf8(e.what());
    }
    return r;
}

LinhaTeste& LinhaTeste::Em(int posicao, const QString& valor)
{
    // Positions count from 1. A value that runs past the end first widens the line with blanks:
    // six characters at 395 need a length of 400. The value then replaces as many characters as it
    // has, so what stands after it does not shift.
    if (posicao - 1 + valor.size() > texto_.size())
        texto_.resize(posicao - 1 + valor.size(), u' ');
    texto_.replace(posicao - 1, valor.size(), valor);
    return *this;
}

QString EscreveArquivoRetorno(const QString& pasta, const QString& nome, const QStringList& linhas)
{
    const QString caminho = QDir(pasta).filePath(nome);
    QFile f(caminho);
    // An existing file of that name is emptied and replaced, which is how completaArquivo rewrites
    // a file in place.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Erro(QStringLiteral("não foi possível criar ") + caminho);
    // The last line gets its line end too; an empty list leaves an empty file.
    for (const QString& l : linhas)
        f.write(CodificaAnsi(l + QStringLiteral("\r\n")));
    return caminho;
}

} // namespace kt::teste
