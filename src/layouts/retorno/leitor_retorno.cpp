#include "layouts/retorno/leitor_retorno.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <mutex>

namespace kt::layouts::retorno {

namespace {

QStringView semControlesVista(QStringView texto)
{
    qsizetype i = 0, f = texto.size();
    while (i < f && texto[i].unicode() <= 32)
        ++i;
    while (f > i && texto[f - 1].unicode() <= 32)
        --f;
    return texto.mid(i, f - i);
}

QString semControles(QStringView texto)
{
    return semControlesVista(texto).toString();
}

// The field's text as CampoTexto gives it, without a copy.
QStringView campoVista(const QString& linha, int posicao, int tamanho)
{
    if (posicao < 1 || tamanho <= 0 || posicao > linha.size())
        return QStringView();
    return semControlesVista(QStringView(linha).mid(posicao - 1, tamanho));
}

bool soDigitos(QStringView t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Two-digit years within 50 years of the current one, as the date conversion expands
// them: with the clock in 2026, 25 is 2025 and 80 is 1980.
// The current year while a reading runs (0 outside one): the clock is asked once per
// reading, not once per date.
thread_local int anoDaLeitura = 0;

// The dates a reading has built, by day: a file repeats a handful of dates over all its
// lines, each built once (the same value DataHoraLocal gives).
struct DatasDaLeitura {
    static constexpr size_t kVagas = 256;
    qint64 dias[kVagas];
    QVariant datas[kVagas];
    DatasDaLeitura() { std::fill(std::begin(dias), std::end(dias), std::numeric_limits<qint64>::min()); }
};
thread_local DatasDaLeitura* datasDaLeitura = nullptr;

struct AnoDaLeitura {
    AnoDaLeitura() : anterior(anoDaLeitura), datasAnteriores(datasDaLeitura)
    {
        anoDaLeitura = Relogio::atual().agora().date().year();
        datasDaLeitura = &datas;
    }
    ~AnoDaLeitura()
    {
        anoDaLeitura = anterior;
        datasDaLeitura = datasAnteriores;
    }
    AnoDaLeitura(const AnoDaLeitura&) = delete;
    AnoDaLeitura& operator=(const AnoDaLeitura&) = delete;
    int anterior;
    DatasDaLeitura* datasAnteriores;
    DatasDaLeitura datas;
};

int expandeAno(int aa)
{
    const int base = (anoDaLeitura ? anoDaLeitura : Relogio::atual().agora().date().year()) - 50;
    int ano = (base / 100) * 100 + aa;
    if (ano < base)
        ano += 100;
    return ano;
}

QVariant dataValida(int ano, int mes, int dia)
{
    const QDate d(ano, mes, dia);
    if (!d.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    if (DatasDaLeitura* guardadas = datasDaLeitura) {
        const qint64 juliano = d.toJulianDay();
        const size_t vaga = static_cast<size_t>(juliano) % DatasDaLeitura::kVagas;
        if (guardadas->dias[vaga] != juliano) {
            guardadas->datas[vaga] = QVariant(kt::DataHoraLocal(d));
            guardadas->dias[vaga] = juliano;
        }
        return guardadas->datas[vaga];
    }
    return kt::DataHoraLocal(d);
}

QVariant dataNula()
{
    return QVariant(QMetaType(QMetaType::QDateTime));
}

// Two digits at i (already checked to be digits).
int doisDigitos(QStringView v, qsizetype i)
{
    return (v[i].unicode() - u'0') * 10 + (v[i + 1].unicode() - u'0');
}

QVariant dataDaVista(QStringView texto);
bool ehDataDDMMAA(QStringView texto);

int quatroDigitos(QStringView v, qsizetype i) { return doisDigitos(v, i) * 100 + doisDigitos(v, i + 2); }

QString mensagemComBanco(const Leitura& l, const QString& mensagem)
{
    if (!mensagem.contains(u"%1"))
        return mensagem;
    const Field* nome = l.ctx.qryBanco().FindField(QStringLiteral("NOME"));
    return mensagem.arg(nome ? nome->AsString() : QString());
}

bool contem(const std::vector<int>& itens, int item)
{
    return std::find(itens.begin(), itens.end(), item) != itens.end();
}

// Raised by the flags of a settling line with an invalid amount or date, or an amount
// out of bounds (`limite` then says which).
struct LinhaRecusada {
    QString limite;
};

// Raised by a line that shows the whole file is not the return's: nothing is read.
struct ArquivoRecusado {
    QString mensagem;
};

// A settling amount above this many times the title's value, or above kSemTitulo with no
// title, is a misread file rather than a payment.
constexpr double kVezesOValor = 1000;
constexpr double kSemTitulo = 100000000.00;

// Why the paid amount of a settling row cannot be posted; empty when it can.
QString foraDosLimites(Leitura& l)
{
    static const ColunaLida pago(QStringLiteral("VALOR_PAGO"));
    static const ColunaLida titulo(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    static const ColunaLida valor(QStringLiteral("VALOR_TITULO"));
    const Field* campoPago = l.CampoSeHouver(pago);
    if (!campoPago)
        return QString();
    const double quantia = campoPago->AsFloat();
    const Field* campoTitulo = l.CampoSeHouver(titulo);
    const Field* campoValor = l.CampoSeHouver(valor);
    const bool temTitulo = campoTitulo && campoTitulo->AsFloat() > 0;
    const double doTitulo = temTitulo && campoValor ? campoValor->AsFloat() : 0;
    const double limite = doTitulo > 0 ? doTitulo * kVezesOValor : kSemTitulo;
    if (!(quantia > limite))
        return QString();
    const QString texto = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(quantia, 'f', 2);
    return doTitulo > 0 ? QStringLiteral("valor pago %1 maior que mil vezes o valor do título").arg(texto)
                        : QStringLiteral("valor pago %1 maior que 100.000.000,00 sem título encontrado").arg(texto);
}

bool liquidaLinha(Leitura& l)
{
    if (l.leitor.liquida)
        return l.leitor.liquida(l);
    return l.ctx.BuscaInstrucaoBancoLiquida(l.Ocorrencia(), ResolveBanco(l, l.leitor.bancoLiquidacao)) > 0;
}

void cancelaLinha(DataSet& ds)
{
    try {
        if (ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit)
            ds.Cancel();
    } catch (...) {
    }
}

const ColunaLida& colunaRetInstrucao()
{
    static const ColunaLida c(QStringLiteral("EXECUTA_RET_INSTRUCAO"));
    return c;
}

const ColunaLida& colunaMovBancario()
{
    static const ColunaLida c(QStringLiteral("EXECUTA_MOV_BANCARIO"));
    return c;
}

void defineFlags(Leitura& l)
{
    const bool liquida = liquidaLinha(l);
    if (liquida && !l.recusados.empty())
        throw LinhaRecusada{};
    if (liquida) {
        QString limite = foraDosLimites(l);
        if (!limite.isEmpty())
            throw LinhaRecusada{std::move(limite)};
    }
    l.DefineNumero(colunaRetInstrucao(), 1);
    if (liquida)
        l.DefineNumero(colunaMovBancario(), 1);
}

// "VALOR_PAGO (posição 254, 13 caracteres)", or the position alone for a hook's field.
QString descreveCampo(const CampoRecusado& c)
{
    const QString lugar = QStringLiteral("posição %1, %2 caracteres").arg(c.posicao).arg(c.tamanho);
    const QString campo = c.coluna.isEmpty() ? QStringLiteral("campo da ") + lugar : c.coluna + QStringLiteral(" (") + lugar + u')';
    return c.registro.isEmpty() ? campo : c.registro + QStringLiteral(": ") + campo;
}

// A refused settling line: its row goes (a row that the line completes keeps what its
// first record stored, without the flags that would act on it) and an error row says why.
void recusaLinha(Leitura& l, const RegistroDetalhe& r, const LinhaRecusada& porque)
{
    cancelaLinha(l.retorno);
    if (!r.novaLinha && !l.retorno.IsEmpty()) {
        l.retorno.Edit();
        l.Define(colunaRetInstrucao(), QVariant(0));
        l.Define(colunaMovBancario(), QVariant(0));
        l.retorno.Post();
    }
    if (!porque.limite.isEmpty()) {
        AcrescentaErro(l, l.numeroLinha, QStringLiteral("Linha %1 recusada: %2.").arg(l.numeroLinha).arg(porque.limite));
        return;
    }
    QStringList campos;
    for (const CampoRecusado& c : l.recusados)
        campos << descreveCampo(c);
    AcrescentaErro(l, l.numeroLinha,
                   QStringLiteral("Linha %1 recusada: liquidação com valor ou data inválidos ou cortados em %2.")
                       .arg(l.numeroLinha)
                       .arg(campos.join(QStringLiteral(", "))));
}

// The bank named in the reader's file name message ("o Banco Bradesco", "a Factoring
// TrendBank"), for the header message.
QString bancoDoLeitor(const Leitura& l)
{
    static const QRegularExpression nome(QStringLiteral("padrão para (o|a|este) (.*?)\\s*\\.\\r"));
    const QRegularExpressionMatch m = nome.match(mensagemComBanco(l, l.leitor.mensagemNome));
    if (!m.hasMatch())
        return QStringLiteral("deste banco");
    const QString artigo = m.captured(1);
    if (artigo == u"este")
        return QStringLiteral("deste ") + m.captured(2);
    return u'd' + artigo + u' ' + m.captured(2);
}

bool textoEm(QStringView linha, int posicao, QStringView texto)
{
    return linha.size() >= posicao - 1 + texto.size() && linha.mid(posicao - 1, texto.size()) == texto;
}

// What the first record is, when it is not a header the reader accepts; empty when it is.
QString confereCabecalho(const Leitura& l)
{
    const QStringView p = l.linhas.isEmpty() ? QStringView() : QStringView(l.linhas.first());
    const bool retorno400 = textoEm(p, 1, u"02RETORNO");
    const bool remessa400 = textoEm(p, 1, u"01REMESSA");
    const bool cabecalho240 = p.size() >= 143 && p[7] == u'0' && (p[142] == u'1' || p[142] == u'2');
    const bool retorno240 = cabecalho240 && p[142] == u'2';
    // A remittance header says so at 143 and has its generation date after it: a header
    // squeezed or shifted by a position is no header of either kind, not a remittance.
    const bool remessa240 = cabecalho240 && p[142] == u'1' && CampoValido(l.linhas.first(), 144, 8, TipoCampo::DataDDMMAAAA)
                            && !CampoVista(l.linhas.first(), 144, 8).isEmpty();
    const bool leitor240 = l.leitor.leiaute == LeiauteRetorno::Cnab240;

    if (p.trimmed().isEmpty())
        return QStringLiteral("o arquivo não começa por um cabeçalho");
    if (leitor240 ? !cabecalho240 && (retorno400 || remessa400) : !retorno400 && !remessa400 && cabecalho240)
        return leitor240 ? QStringLiteral("o arquivo está no layout CNAB 400")
                         : QStringLiteral("o arquivo está no layout CNAB 240");
    if (leitor240 ? remessa240 : remessa400)
        return QStringLiteral("o cabeçalho é de um arquivo de remessa");
    if (leitor240 ? !retorno240 : !retorno400)
        return QStringLiteral("o primeiro registro não é um cabeçalho de retorno");

    const BancosCabecalho& familia = BancosDoCabecalho(l.leitor.familia);
    const QString codigo = CampoTexto(l.linhas.first(), leitor240 ? 1 : 77, 3);
    const int proprio = ResolveBanco(l, l.leitor.bancoArquivo);
    bool ok = CampoValido(l.linhas.first(), leitor240 ? 1 : 77, 3, TipoCampo::Numero) && !codigo.isEmpty();
    const int banco = codigo.toInt();
    const std::vector<int>& outros = l.leitor.outrosBancosCabecalho;
    ok = ok && (banco == proprio
                || std::find(familia.codigos.begin(), familia.codigos.end(), banco) != familia.codigos.end()
                || std::find(outros.begin(), outros.end(), banco) != outros.end());
    if (!ok && familia.daConta && !codigo.isEmpty()) {
        const std::vector<int> daConta = l.ctx.BancosCorrespondentes(proprio);
        ok = std::find(daConta.begin(), daConta.end(), banco) != daConta.end();
    }
    if (ok)
        return QString();
    return QStringLiteral("o cabeçalho indica o banco ") + (codigo.isEmpty() ? QStringLiteral("em branco") : codigo);
}

// What in the lines after the first makes the file more than one return of the
// header's bank, and what follows its trailer; empty when nothing does (see confereLinhas).
// A later file header of another bank, or one that is no return header (another file
// joined to this one) and, in CNAB 240, any record (lot headers included) that carries
// another bank's code refuse the whole file before a row is read. A later header of the
// same bank's return is the bank's own (some readers take values from each header).
QString confereEstruturaDaLinha(const Leitura& l, QStringView banco, const QString& linha, int numero)
{
    if (numero == 1 || semControlesVista(linha).isEmpty())
        return QString();
    if (l.leitor.leiaute != LeiauteRetorno::Cnab240) {
        if (linha[0] == u'0' && (!textoEm(linha, 1, u"02RETORNO") || QStringView(linha).mid(76, 3) != banco))
            return QStringLiteral("a linha %1 é o cabeçalho de outro arquivo").arg(numero);
        return QString();
    }
    if (linha.size() >= 8 && linha[7] == u'0' && (linha.size() < 143 || linha[142] != u'2'))
        return QStringLiteral("a linha %1 é o cabeçalho de outro arquivo").arg(numero);
    if (QStringView(linha).left(3) != banco)
        return QStringLiteral("a linha %1 é do banco %2, não do banco %3 do cabeçalho")
            .arg(numero)
            .arg(semControles(QStringView(linha).left(3)), banco.toString());
    return QString();
}

// A collection return, not a statement or a payment file of the same layout: a CNAB 400
// header that names another service (10-11, 12-26), a CNAB 240 batch header of another
// service (10-11), or CNAB 240 detail records none of which is a title's (segments T, U).
// What the file is, or empty.
QString confereCobranca(const Leitura& l)
{
    if (l.leitor.leiaute == LeiauteRetorno::Cnab400) {
        const QString& p = l.linhas.first();
        const QStringView servico = CampoVista(p, 10, 2);
        const QStringView nome = CampoVista(p, 12, 15);
        // The service code says it (01, or 00 where a bank leaves it zeros); without it, a
        // name that is no collection's.
        const bool outroCodigo = soDigitos(servico) && servico != u"00" && servico != u"01";
        const bool outroNome = servico != u"01" && std::any_of(nome.begin(), nome.end(), [](QChar c) { return c.isLetter(); })
                               && !nome.startsWith(u"COBR", Qt::CaseInsensitive);
        if (outroCodigo || outroNome)
            return QStringLiteral("o cabeçalho é de um arquivo do serviço %1, não de cobrança")
                .arg(nome.isEmpty() || !outroNome ? servico.toString() : nome.toString());
        return QString();
    }
    int numero = 0;
    bool detalhes = false, titulos = false;
    for (const QString& linha : l.linhas) {
        ++numero;
        const QStringView tipo = CampoVista(linha, 8, 1);
        if (tipo == u"1") {
            const QStringView servico = CampoVista(linha, 10, 2);
            if (soDigitos(servico) && servico != u"01")
                return QStringLiteral("o lote da linha %1 é do serviço %2 (extrato ou pagamento), não de cobrança")
                    .arg(numero)
                    .arg(servico.toString());
        } else if (tipo == u"3" && linha.size() >= 14) {
            detalhes = true;
            titulos = titulos || linha[13] == u'T' || linha[13] == u'U';
        }
    }
    if (detalhes && !titulos)
        return QStringLiteral("nenhum registro de detalhe é de um título (segmentos T e U): não é um arquivo de cobrança");
    return QString();
}

// A file is one return: nothing but blank lines after its trailer (CNAB 400 "9" at 1,
// CNAB 240 "9" at 8). The same file twice, or its detail lines again after the trailer,
// would read every payment twice.
//
// Both checks in one pass over the lines: what the structure finds (estrutura, said in the
// file's refusal) stands before what follows the trailer (umRetorno, a message of its own).
void confereLinhas(const Leitura& l, QString& estrutura, QString& umRetorno)
{
    const bool leitor240 = l.leitor.leiaute == LeiauteRetorno::Cnab240;
    const QString& primeira = l.linhas.first();
    const QString banco = QStringView(primeira).mid(leitor240 ? 0 : 76, 3).toString();
    int numero = 0, trailer = 0;
    for (const QString& linha : l.linhas) {
        ++numero;
        estrutura = confereEstruturaDaLinha(l, banco, linha, numero);
        if (!estrutura.isEmpty())
            return;
        if (!umRetorno.isEmpty() || semControlesVista(linha).isEmpty())
            continue;
        if (trailer > 0)
            umRetorno = QStringLiteral("O arquivo contém mais de um retorno: a linha %1 vem depois do fim do retorno, na linha %2. "
                                       "Nada foi importado.")
                            .arg(numero)
                            .arg(trailer);
        else if (leitor240 ? linha.size() >= 8 && linha[7] == u'9' : linha[0] == u'9')
            trailer = numero;
    }
}

// Detail record types of the CNAB 400/444 layouts: a line of one that no record of the
// reader recognises is a title the reader would lose without a word.
bool detalheNaoLido(const Leitura& l)
{
    if (l.leitor.leiaute != LeiauteRetorno::Cnab400 || l.linha.isEmpty())
        return false;
    return l.linha[0] == u'1' || l.linha[0] == u'7';
}

// Why a detail line gave no row, for its error row.
QString motivoDaFalha(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return QStringLiteral("leitura da linha interrompida");
    if (const auto* erro = dynamic_cast<const Erro*>(&e))
        return erro->mensagem();
    return QString::fromUtf8(e.what());
}

// Every field of the line's record, before a step runs: the ones that fail are noted (a
// settling line with any is refused before its row is posted), and a cut title key or
// nosso número finds no title.
void confereCampos(Leitura& l, const std::vector<CampoLido>& campos)
{
    l.recusados.clear();
    l.chaveRecusada = false;
    l.contaNaLinha = false;
    for (const CampoLido& c : campos) {
        if (CampoConfere(l.linha, c))
            continue;
        if (c.chave == Chave::Titulo || c.chave == Chave::NossoNumero)
            l.chaveRecusada = true;
        l.recusados.push_back({c.nome, c.inicio, c.largura, {}});
    }
}

void processaDetalhe(Leitura& l, const RegistroDetalhe& r, const std::vector<CampoLido>& campos)
{
    DataSet& ds = l.retorno;
    if (r.novaLinha) {
        ds.Append();
    } else {
        if (ds.IsEmpty())
            throw Erro(QStringLiteral("a linha completaria o registro de uma linha anterior, e não há nenhuma"));
        ds.Edit();
    }
    confereCampos(l, campos);
    for (const Passo& p : r.passos)
        p(l);
    if (r.defineFlags)
        defineFlags(l);
    if (ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit)
        ds.Post();
    if (r.aposPost)
        r.aposPost(l);
}

} // namespace

QString CampoTexto(const QString& linha, int posicao, int tamanho)
{
    if (posicao < 1 || tamanho <= 0 || posicao > linha.size())
        return QString();
    return semControles(QStringView(linha).mid(posicao - 1, tamanho));
}

namespace {

double numeroDaVista(QStringView texto)
{
    // Bank files hold numbers as digits alone; anything else would read a sign, a
    // decimal comma or an exponent into an amount or a key.
    const QStringView t = semControlesVista(texto);
    if (t.isEmpty())
        return 0;
    if (t.size() <= 19) {
        // Exact in 64 bits, and converted to the nearest double as toDouble rounds it.
        quint64 n = 0;
        for (QChar c : t) {
            const auto digito = static_cast<quint64>(c.unicode()) - u'0';
            if (digito > 9)
                return 0;
            n = n * 10 + digito;
        }
        return static_cast<double>(n);
    }
    if (!soDigitos(t))
        return 0;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

} // namespace

double TextoNumero(const QString& texto)
{
    return numeroDaVista(texto);
}

bool CampoConfere(QStringView linha, const CampoLido& campo)
{
    if (campo.inicio < 1 || campo.largura <= 0)
        return true;
    const bool chave = campo.chave != Chave::Nenhuma;
    if (!chave && !campo.Numerico())
        return true;
    if (linha.size() < campo.inicio) {
        // Wholly past a right-trimmed line's end: a blank number, account key or nosso
        // número (the title is then found by its key); an amount, a date or a title key
        // the line does not reach is cut.
        if (chave)
            return campo.chave != Chave::Titulo;
        return campo.natureza == Natureza::Numero && campo.branco;
    }
    if (linha.size() < campo.Fim())
        return false;                    // the line ends inside the field
    if (chave)
        return true;
    const QStringView bruto = campo.Le(linha);
    if (campo.natureza == Natureza::Valor) {
        // Zero-filled to its width: blanks may stand on its left (a number aligned
        // right), never on its right or inside, where trimming would move the digits
        // (5.00 read as 0.05); no control character anywhere.
        qsizetype i = 0;
        while (i < bruto.size() && bruto[i] == u' ')
            ++i;
        if (i == bruto.size())
            return campo.branco;
        for (; i < bruto.size(); ++i)
            if (bruto[i] < u'0' || bruto[i] > u'9')
                return false;
        return true;
    }
    const QStringView t = semControlesVista(bruto);
    if (t.isEmpty())
        return campo.branco;
    if (!soDigitos(t))
        return false;
    if (campo.natureza != Natureza::Data || std::all_of(t.begin(), t.end(), [](QChar c) { return c == u'0'; }))
        return true;
    switch (campo.forma) {
    case TipoCampo::Numero:
        return true;
    case TipoCampo::DataDDMMAA:
        return t.size() == 6 && ehDataDDMMAA(t);
    // Digits alone and not all zeros here: a date when it has eight and a real day.
    case TipoCampo::DataDDMMAAAA:
        return t.size() == 8 && QDate::isValid(quatroDigitos(t, 4), doisDigitos(t, 2), doisDigitos(t, 0));
    case TipoCampo::DataAAAAMMDD:
        return t.size() == 8 && QDate::isValid(quatroDigitos(t, 0), doisDigitos(t, 4), doisDigitos(t, 6));
    }
    return true;
}

bool CampoValido(const QString& linha, int posicao, int tamanho, TipoCampo tipo)
{
    if (posicao >= 1 && linha.size() < posicao)
        return true;                     // wholly past a right-trimmed line's end: blank
    CampoLido campo(posicao, tamanho, tipo == TipoCampo::Numero ? Natureza::Numero : Natureza::Data, QString());
    return CampoConfere(linha, campo.Forma(tipo));
}

double CampoNumero(const QString& linha, int posicao, int tamanho)
{
    return numeroDaVista(campoVista(linha, posicao, tamanho));
}

double CampoValor(const QString& linha, int posicao, int tamanho)
{
    return CampoNumero(linha, posicao, tamanho) / 100.0;
}

QVariant TextoData(const QString& texto)
{
    return dataDaVista(texto);
}

namespace {

QVariant dataDaVista(QStringView texto)
{
    const QStringView v = semControlesVista(texto);
    if (v == u"000000" || v.size() < 6)
        return dataNula();
    if (!soDigitos(v.mid(0, 2)) || !soDigitos(v.mid(2, 2)) || !soDigitos(v.mid(4, 2)))
        return dataNula();
    return dataValida(expandeAno(doisDigitos(v, 4)), doisDigitos(v, 2), doisDigitos(v, 0));
}

// Whether dataDaVista gives a date, without building it.
bool ehDataDDMMAA(QStringView texto)
{
    const QStringView v = semControlesVista(texto);
    if (v == u"000000" || v.size() < 6)
        return false;
    if (!soDigitos(v.mid(0, 2)) || !soDigitos(v.mid(2, 2)) || !soDigitos(v.mid(4, 2)))
        return false;
    return QDate::isValid(expandeAno(doisDigitos(v, 4)), doisDigitos(v, 2), doisDigitos(v, 0));
}

} // namespace

QVariant CampoData(const QString& linha, int posicao, int tamanho)
{
    return dataDaVista(campoVista(linha, posicao, tamanho));
}

namespace {

QVariant dataAAAAMMDD(QStringView texto)
{
    const QStringView t = semControlesVista(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return dataNula();
    return dataValida(quatroDigitos(t, 0), doisDigitos(t, 4), doisDigitos(t, 6));
}

QVariant dataDDMMAAAA(QStringView texto)
{
    const QStringView t = semControlesVista(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return dataNula();
    return dataValida(quatroDigitos(t, 4), doisDigitos(t, 2), doisDigitos(t, 0));
}

} // namespace

QVariant TextoDataAAAAMMDD(const QString& texto) { return dataAAAAMMDD(texto); }

QVariant TextoDataDDMMAAAA(const QString& texto) { return dataDDMMAAAA(texto); }

QStringView CampoVista(const QString& linha, int posicao, int tamanho) { return campoVista(linha, posicao, tamanho); }

QString TextoCurtoNumero(double numero)
{
    return QString::number(numero, 'g', 15);
}

QStringList LinhasDoArquivo(const QString& conteudo)
{
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype n = conteudo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = conteudo[i];
        if (c != u'\r' && c != u'\n')
            continue;
        linhas << conteudo.mid(inicio, i - inicio);
        if (c == u'\r' && i + 1 < n && conteudo[i + 1] == u'\n')
            ++i;
        inicio = i + 1;
    }
    if (inicio < n)
        linhas << conteudo.mid(inicio);
    return linhas;
}

QString DecodificaRetorno(const QByteArray& bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    const bool soAscii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
    if (!soAscii) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString texto = utf8.decode(bytes);
        if (!utf8.hasError())
            return texto;
    }
    return DecodificaAnsi(bytes);
}

// ---------------------------------------------------------------- LinhasRetorno

namespace {

enum class Codificacao { Ansi, Utf8 };

bool soAscii(QByteArrayView b)
{
    const char* p = b.data();
    const char* f = p + b.size();
    for (; f - p >= 8; p += 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; p < f; ++p)
        if (*p & 0x80)
            return false;
    return true;
}

// Strict UTF-8 (a sequence cut by the end is an error too), as DecodificaRetorno checks it.
bool utf8Valido(QByteArrayView b, std::vector<QChar>& rascunho)
{
    rascunho.resize(static_cast<size_t>(b.size()) + 1);
    QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    d.appendToBuffer(rascunho.data(), b);
    return !d.hasError();
}

} // namespace

struct LinhasRetorno::Arquivo {
    QString caminho;
    qsizetype inicio = 0;                // past the byte order mark
    qsizetype bloco = 1 << 16;
    Codificacao codificacao = Codificacao::Ansi;
};

// Reads the lines in turn: from the file (its bytes split at CR LF, LF or a lone CR, as
// LinhasDoArquivo splits the text) or from the lines in memory.
class LinhasRetorno::Cursor {
public:
    explicit Cursor(const QStringList& memoria) : memoria_(&memoria) {}
    explicit Cursor(std::shared_ptr<const Arquivo> arquivo) : arquivo_(std::move(arquivo))
    {
        abre(arquivo_->caminho, arquivo_->inicio);
    }
    Cursor(const QString& caminho, qsizetype bloco) : bloco_(bloco) { abre(caminho, 0); }

    // The next line into atual; false at the end.
    bool avanca()
    {
        if (memoria_) {
            if (++indice_ >= memoria_->size())
                return false;
            atual = memoria_->at(indice_);
            return true;
        }
        QByteArrayView bruta;
        if (!proximaBruta(bruta))
            return false;
        if (arquivo_->codificacao == Codificacao::Utf8)
            atual = utf8_.decode(bruta);
        else
            DecodificaAnsi(bruta, atual);
        return true;
    }

    // The next line's bytes (valid until the next call); false at the end.
    bool proximaBruta(QByteArrayView& linha)
    {
        for (;;) {
            const char* base = buffer_.constData();
            const qsizetype n = buffer_.size();
            const char* inicio = base + pos_;
            const qsizetype resto = n - pos_;
            const char* lf = resto > 0 ? static_cast<const char*>(std::memchr(inicio, '\n', static_cast<size_t>(resto))) : nullptr;
            const qsizetype ate = lf ? lf - inicio : resto;
            const char* cr = ate > 0 ? static_cast<const char*>(std::memchr(inicio, '\r', static_cast<size_t>(ate))) : nullptr;
            if (cr && (cr + 1 < base + n || fim_)) {
                // CR LF or a lone CR (a CR that ends the block waits for the next byte).
                linha = QByteArrayView(inicio, cr - inicio);
                pos_ = (cr - base) + (cr + 1 < base + n && cr[1] == '\n' ? 2 : 1);
                return true;
            }
            if (lf && !cr) {
                linha = QByteArrayView(inicio, lf - inicio);
                pos_ = (lf - base) + 1;
                return true;
            }
            if (fim_) {
                if (resto <= 0)
                    return false;
                linha = QByteArrayView(inicio, resto);
                pos_ = n;
                return true;
            }
            le();
        }
    }

    // Skips a UTF-8 byte order mark at the start; true when there was one.
    bool pulaMarca()
    {
        static const QByteArrayView marca("\xEF\xBB\xBF");
        while (buffer_.size() - pos_ < marca.size() && !fim_)
            le();
        if (!QByteArrayView(buffer_).sliced(pos_).startsWith(marca))
            return false;
        pos_ += marca.size();
        return true;
    }

    QString atual;

private:
    void abre(const QString& caminho, qsizetype inicio)
    {
        arquivoAberto_.setFileName(caminho);
        if (!arquivoAberto_.open(QIODevice::ReadOnly))
            throw Erro(QStringLiteral("Não foi possível abrir o arquivo \"%1\": %2").arg(caminho, arquivoAberto_.errorString()));
        if (arquivo_)
            bloco_ = arquivo_->bloco;
        if (inicio > 0 && !arquivoAberto_.seek(inicio))
            erroDeLeitura();
    }

    // Keeps what is left of the block and appends the next one. The rest moves to the
    // front of the same room, which is reused block after block.
    void le()
    {
        const qsizetype antes = buffer_.size() - pos_;
        if (pos_ > 0) {
            char* d = buffer_.data();
            if (antes > 0)
                std::memmove(d, d + pos_, static_cast<size_t>(antes));
            buffer_.truncate(antes);
            pos_ = 0;
        }
        buffer_.resize(antes + bloco_);
        const qint64 lidos = arquivoAberto_.read(buffer_.data() + antes, bloco_);
        if (lidos < 0)
            erroDeLeitura();
        buffer_.resize(antes + static_cast<qsizetype>(lidos));
        if (lidos == 0)
            fim_ = true;
    }

    [[noreturn]] void erroDeLeitura()
    {
        throw Erro(QStringLiteral("Erro ao ler o arquivo \"%1\": %2").arg(arquivoAberto_.fileName(), arquivoAberto_.errorString()));
    }

    const QStringList* memoria_ = nullptr;
    qsizetype indice_ = -1;
    std::shared_ptr<const Arquivo> arquivo_;
    QFile arquivoAberto_;
    qsizetype bloco_ = 1 << 16;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool fim_ = false;
    QStringDecoder utf8_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

LinhasRetorno::LinhasRetorno(const QString& caminho, qsizetype bloco)
{
    static const QByteArrayView bom("\xEF\xBB\xBF");
    auto arquivo = std::make_shared<Arquivo>();
    arquivo->caminho = caminho;
    arquivo->bloco = std::max<qsizetype>(bloco, 1);

    Cursor c(caminho, arquivo->bloco);
    QByteArrayView bruta;
    QByteArray primeira;
    bool ascii = true, utf8 = true;
    const bool comMarca = c.pulaMarca();
    std::vector<QChar> rascunho;
    while (c.proximaBruta(bruta)) {
        if (total_ == 0) {
            primeira = bruta.toByteArray();
            // A second mark right after the first: the whole text is decoded at once.
            if (comMarca && bruta.startsWith(bom))
                utf8 = false;
        }
        ++total_;
        if (utf8 && !soAscii(bruta)) {
            ascii = false;
            utf8 = utf8Valido(bruta, rascunho);
        }
    }
    if (comMarca && !utf8) {
        // Marked UTF-8 that is not valid: decoded whole, as DecodificaRetorno does.
        *this = LinhasRetorno(LinhasDoArquivo(DecodificaRetorno(LeArquivoBytes(caminho))));
        return;
    }
    arquivo->inicio = comMarca ? bom.size() : 0;
    arquivo->codificacao = comMarca || (!ascii && utf8) ? Codificacao::Utf8 : Codificacao::Ansi;
    if (total_ > 0) {
        if (arquivo->codificacao == Codificacao::Utf8)
            primeira_ = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom)
                            .decode(primeira);
        else
            DecodificaAnsi(primeira, primeira_);
    }
    arquivo_ = std::move(arquivo);
}

LinhasRetorno::LinhasRetorno(QStringList linhas) : memoria_(std::move(linhas))
{
    total_ = memoria_.size();
    if (total_ > 0)
        primeira_ = memoria_.first();
}

LinhasRetorno::const_iterator LinhasRetorno::begin() const
{
    const_iterator it;
    if (total_ == 0)
        return it;
    it.cursor_ = arquivo_ ? std::make_shared<Cursor>(arquivo_) : std::make_shared<Cursor>(memoria_);
    if (!it.cursor_->avanca())
        it.cursor_.reset();
    return it;
}

const QString& LinhasRetorno::const_iterator::operator*() const { return cursor_->atual; }

LinhasRetorno::const_iterator& LinhasRetorno::const_iterator::operator++()
{
    if (cursor_ && !cursor_->avanca())
        cursor_.reset();
    return *this;
}

bool LinhasRetorno::const_iterator::operator==(const const_iterator& outro) const
{
    return cursor_ == outro.cursor_;
}

Leitura::Leitura(TContextoRetorno& contexto, const LeitorRetorno& l)
    : ctx(contexto), leitor(l), retorno(contexto.cdsRetorno())
{
}

namespace {

// The settlement's own values: a line that settles has a paid amount and the day it was paid.
bool semBranco(const QString& coluna)
{
    return coluna == u"VALOR_PAGO" || coluna == u"DATA_MOVIMENTO";
}

} // namespace

CampoLido CampoTextoDe(int posicao, int tamanho, const QString& coluna)
{
    CampoLido c(posicao, tamanho, Natureza::Texto, coluna);
    if (coluna == u"NOSSO_NUMERO")
        c.DeChave(Chave::NossoNumero);
    return c;
}

CampoLido CampoNumeroDe(int posicao, int tamanho, const QString& coluna)
{
    return CampoLido(posicao, tamanho, Natureza::Numero, coluna);
}

CampoLido CampoQuantiaDe(int posicao, int tamanho, const QString& coluna)
{
    CampoLido c(posicao, tamanho, Natureza::Valor, coluna);
    if (semBranco(coluna))
        c.SemBranco();
    return c;
}

CampoLido CampoDataDe(int posicao, int tamanho, const QString& coluna, TipoCampo forma)
{
    CampoLido c(posicao, tamanho, Natureza::Data, coluna);
    c.Forma(forma);
    if (semBranco(coluna))
        c.SemBranco();
    return c;
}

bool Leitura::Confere(int posicao, int tamanho, TipoCampo tipo, const QString& coluna)
{
    const CampoLido campo = tipo == TipoCampo::Numero ? CampoNumeroDe(posicao, tamanho, coluna)
                                                      : CampoDataDe(posicao, tamanho, coluna, tipo);
    if (CampoConfere(linha, campo))
        return true;
    recusados.push_back({coluna, posicao, tamanho, {}});
    return false;
}

double Leitura::Quantia(int posicao, int tamanho, const QString& coluna)
{
    if (!CampoConfere(linha, CampoQuantiaDe(posicao, tamanho, coluna)))
        recusados.push_back({coluna, posicao, tamanho, {}});
    return numeroDaVista(campoVista(linha, posicao, tamanho)) / 100.0;
}

QVariant Leitura::Data(int posicao, int tamanho, const QString& coluna)
{
    Confere(posicao, tamanho, TipoCampo::DataDDMMAA, coluna);
    return CampoData(linha, posicao, tamanho);
}

QVariant Leitura::DataDDMMAAAA(int posicao, const QString& coluna)
{
    Confere(posicao, 8, TipoCampo::DataDDMMAAAA, coluna);
    return dataDDMMAAAA(campoVista(linha, posicao, 8));
}

QVariant Leitura::DataAAAAMMDD(int posicao, const QString& coluna)
{
    Confere(posicao, 8, TipoCampo::DataAAAAMMDD, coluna);
    return dataAAAAMMDD(campoVista(linha, posicao, 8));
}

double Leitura::Numero(const CampoLido& campo) const
{
    const double n = numeroDaVista(campoVista(linha, campo.inicio, campo.largura));
    return campo.natureza == Natureza::Valor ? n / 100.0 : n;
}

namespace {

// The days the date conversions give, as QDate (invalid where they give null).
QDate diaValido(int ano, int mes, int dia)
{
    const QDate d(ano, mes, dia);
    return d.isValid() ? d : QDate();
}

QDate diaDaVista(QStringView texto)
{
    const QStringView v = semControlesVista(texto);
    if (v == u"000000" || v.size() < 6)
        return QDate();
    if (!soDigitos(v.mid(0, 2)) || !soDigitos(v.mid(2, 2)) || !soDigitos(v.mid(4, 2)))
        return QDate();
    return diaValido(expandeAno(doisDigitos(v, 4)), doisDigitos(v, 2), doisDigitos(v, 0));
}

QDate diaAAAAMMDD(QStringView texto)
{
    const QStringView t = semControlesVista(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return QDate();
    return diaValido(quatroDigitos(t, 0), doisDigitos(t, 4), doisDigitos(t, 6));
}

QDate diaDDMMAAAA(QStringView texto)
{
    const QStringView t = semControlesVista(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return QDate();
    return diaValido(quatroDigitos(t, 4), doisDigitos(t, 2), doisDigitos(t, 0));
}

} // namespace

QDate Leitura::Dia(const CampoLido& campo) const
{
    const QStringView v = campoVista(linha, campo.inicio, campo.largura);
    switch (campo.forma) {
    case TipoCampo::DataDDMMAAAA: return diaDDMMAAAA(v);
    case TipoCampo::DataAAAAMMDD: return diaAAAAMMDD(v);
    case TipoCampo::Numero:
    case TipoCampo::DataDDMMAA: break;
    }
    return diaDaVista(v);
}

void Leitura::DefineDia(const ColunaLida& coluna, QDate dia)
{
    if (dia.isValid())
        Campo(coluna).SetAsData(dia);
    else
        Campo(coluna).Clear();
}

Field* Leitura::CampoSeHouver(const ColunaLida& coluna) const
{
    alinhaCampos();
    const auto i = static_cast<size_t>(coluna.id());
    if (i < campos_.size() && campos_[i])
        return campos_[i];
    if (i < ausentes_.size() && ausentes_[i])
        return nullptr;
    if (retorno.FindField(coluna.nome()))
        return &Campo(coluna);
    if (i >= ausentes_.size())
        ausentes_.resize(i + 1, false);
    ausentes_[i] = true;
    return nullptr;
}

QVariant Leitura::Le(const CampoLido& campo) const
{
    const QStringView v = campoVista(linha, campo.inicio, campo.largura);
    switch (campo.natureza) {
    case Natureza::Texto:
        return v.toString();
    case Natureza::Numero:
    case Natureza::Valor:
        return Numero(campo);
    case Natureza::Data:
        switch (campo.forma) {
        case TipoCampo::DataDDMMAAAA:
            return dataDDMMAAAA(v);
        case TipoCampo::DataAAAAMMDD:
            return dataAAAAMMDD(v);
        case TipoCampo::Numero:
        case TipoCampo::DataDDMMAA:
            break;
        }
        return dataDaVista(v);
    }
    return QVariant();
}

void Leitura::Define(const QString& coluna, const QVariant& valor)
{
    retorno.FieldByName(coluna).SetValue(valor);
}

namespace {

// Every column name a step was built with, and its number.
int registraColuna(const QString& nome)
{
    static std::mutex trava;
    static QHash<QString, int> ids;
    const std::lock_guard<std::mutex> guarda(trava);
    const auto it = ids.constFind(nome);
    if (it != ids.constEnd())
        return *it;
    const int id = static_cast<int>(ids.size());
    ids.insert(nome, id);
    return id;
}

} // namespace

ColunaLida::ColunaLida(const QString& nome) : id_(registraColuna(nome)), nome_(nome) {}

void Leitura::alinhaCampos() const
{
    if (camposDoRetorno_ != retorno.FieldCount()) {
        campos_.clear();
        ausentes_.clear();
        camposDoRetorno_ = retorno.FieldCount();
    }
}

Field& Leitura::procuraCampo(const ColunaLida& coluna) const
{
    // The fields of an open dataset do not change; the count is checked all the same, so
    // that a dataset given new fields is looked up again.
    alinhaCampos();
    const auto i = static_cast<size_t>(coluna.id());
    if (i >= campos_.size())
        campos_.resize(i + 1, nullptr);
    Field*& f = campos_[i];
    if (!f)
        f = &retorno.FieldByName(coluna.nome());
    return *f;
}

QVariant Leitura::Coluna(const QString& coluna) const
{
    return retorno.FieldByName(coluna).Value();
}

double Leitura::ColunaNumero(const QString& coluna) const
{
    return retorno.FieldByName(coluna).AsFloat();
}

int Leitura::Ocorrencia() const
{
    static const ColunaLida ocorrencia(QStringLiteral("CODIGO_OCORRENCIA"));
    return Campo(ocorrencia).AsInteger();
}

int ResolveBanco(const Leitura& l, double codigo)
{
    if (codigo == kBancoDoRetorno)
        return static_cast<int>(l.ctx.codigo_banco);
    if (codigo == kBancoDaConsulta)
        return l.ctx.qryBanco().FieldByName(QStringLiteral("CODIGO_BANCO")).AsInteger();
    return static_cast<int>(codigo);
}

const BancosCabecalho& BancosDoCabecalho(FamiliaCabecalho familia)
{
    // Besides the reader's own code (the one of its file name check):
    static const BancosCabecalho propria;
    // Bradesco's layout: the Athena writer puts "000ATHENABANCO" in its header, so
    // Athena's returns come with 000; the funds and factoring readers on this layout
    // (Sul Invest, ValeCred, RedFactoring, TrendBank, Factoring Na, Credit Partners)
    // check their names as Bradesco's (237) and read Bradesco's own files.
    static const BancosCabecalho bradesco{{237, 0}};
    // Sofisa, Voiter and Prosper and the AutBank correspondent: the writers put the
    // titles' correspondent bank in the header (DESC_BANCO_CORRESPONDENTE, else the bank
    // itself), so the codes that may come back are those of the account's titles; any
    // other bank's file is refused.
    static const BancosCabecalho correspondente{{}, true};
    switch (familia) {
    case FamiliaCabecalho::Propria:
        return propria;
    case FamiliaCabecalho::Bradesco:
        return bradesco;
    case FamiliaCabecalho::Correspondente:
        return correspondente;
    }
    return propria;
}

void AcrescentaErro(Leitura& l, const QVariant& linha, const QString& mensagem)
{
    AcrescentaErro(l.ctx, linha, mensagem);
}

void AcrescentaErro(TContextoRetorno& ctx, const QVariant& linha, const QString& mensagem)
{
    DataSet& erros = ctx.cdsErros();
    erros.Append();
    try {
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO_ERRO"))
            .SetValue(ctx.ProximoSequencial(QStringLiteral("KEVRA_FIN.SQ_LOG_RETORNO_ERRO")));
        erros.FieldByName(QStringLiteral("ID_LOG_RETORNO"))
            .SetValue(ctx.cdsLog().FieldByName(QStringLiteral("ID_LOG_RETORNO")).Value());
        erros.FieldByName(QStringLiteral("LINHA")).SetValue(linha);
        erros.FieldByName(QStringLiteral("MENSAGEM")).SetValue(mensagem);
        erros.Post();
    } catch (...) {
        if (erros.State() == DataSetState::Insert)
            erros.Cancel();
        throw;
    }
}

int TamanhoDoRegistro(const LeitorRetorno& leitor)
{
    if (leitor.leiaute == LeiauteRetorno::Cnab240)
        return 240;
    return contem(leitor.itensLidos, CodigoDoFormato(FormatoRemessa::Cnab444)) ? 444 : 400;
}

void VerificaTabela(const std::vector<CampoLido>& campos, int tamanho)
{
    // The same field read by two steps counts once; a field declared inside another is
    // checked against that one (itself a field of its own or inside a third), not against
    // its neighbours.
    std::vector<CampoLido> proprios;
    for (const CampoLido& c : campos) {
        if (c.dentroDe > 0)
            continue;
        const bool repetido = std::any_of(proprios.begin(), proprios.end(), [&c](const CampoLido& o) {
            return o.inicio == c.inicio && o.largura == c.largura;
        });
        if (!repetido)
            proprios.push_back(c);
    }
    OrdenaEVerifica(tamanho, Cobertura::Parcial, proprios);
    for (const CampoLido& c : campos) {
        if (c.dentroDe <= 0)
            continue;
        const bool dentro = std::any_of(campos.begin(), campos.end(), [&c](const CampoLido& o) {
            return &o != &c && o.inicio == c.dentroDe && o.inicio <= c.inicio && c.Fim() <= o.Fim()
                   && !(o.inicio == c.inicio && o.largura == c.largura && o.dentroDe > 0);
        });
        if (c.largura <= 0 || !dentro)
            throw Erro(QStringLiteral("Registro: o campo %1 não está dentro do campo que começa na posição %2")
                           .arg(c.Descricao())
                           .arg(c.dentroDe));
    }
}

std::vector<CampoLido> TabelaDoRegistro(const RegistroDetalhe& registro, int tamanho)
{
    std::vector<CampoLido> campos = registro.outrosCampos;
    for (const Passo& p : registro.passos)
        campos.insert(campos.end(), p.Campos().begin(), p.Campos().end());
    VerificaTabela(campos, tamanho);
    return campos;
}

void LeRetorno(TContextoRetorno& ctx, const LeitorRetorno& leitor)
{
    // The records' tables first: a reader whose fields do not fit its layout reads nothing.
    std::vector<std::vector<CampoLido>> tabelas;
    tabelas.reserve(leitor.registros.size());
    for (const RegistroDetalhe& r : leitor.registros)
        tabelas.push_back(TabelaDoRegistro(r, TamanhoDoRegistro(leitor)));

    Leitura l(ctx, leitor);
    ctx.linhasNaoLidas.clear();
    const AnoDaLeitura ano;
    ctx.LeituraEmCurso(true);
    const auto fimDaLeitura = qScopeGuard([&ctx] { ctx.LeituraEmCurso(false); });

    if (!ctx.NomeArquivoPadraoBanco(ResolveBanco(l, leitor.bancoArquivo), ctx.ArquivoImportado)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemNome), TtipoMensagem::alerta);
        Abort();
    }

    l.linhas = LinhasRetorno(ctx.ArquivoImportado);
    ctx.ProgressaoInicia(static_cast<int>(l.linhas.size()));

    const int item = CodigoDoFormato(ctx.Formato());
    if (contem(leitor.itensComMensagem, item)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemLayout), TtipoMensagem::alerta);
        return;
    }
    if (!contem(leitor.itensLidos, item))
        return;
    QString achado = confereCabecalho(l);
    if (achado.isEmpty())
        achado = confereCobranca(l);
    QString dois;
    if (achado.isEmpty())
        confereLinhas(l, achado, dois);
    if (!achado.isEmpty()) {
        ctx.ExibeMensagem(QStringLiteral("O arquivo %1 não é um retorno %2: %3. Nada foi importado.")
                              .arg(QFileInfo(ctx.ArquivoImportado).fileName(), bancoDoLeitor(l), achado),
                          TtipoMensagem::alerta);
        Abort();
    }
    if (!dois.isEmpty()) {
        ctx.ExibeMensagem(dois, TtipoMensagem::alerta);
        Abort();
    }
    if (leitor.antesDoLaco && !leitor.antesDoLaco(l))
        return;

    QStringList recusadas;
    int indice = 0;
    for (const QString& linha : std::as_const(l.linhas)) {
        ctx.ProgressaoAvanca();
        ctx.LinhaEmLeitura(indice++);
        l.linha = linha;
        ++l.numeroLinha;
        const RegistroDetalhe* registro = nullptr;
        try {
            if (leitor.antesDaLinha)
                leitor.antesDaLinha(l);
            if (leitor.cabecalhoPosicao > 0 && campoVista(linha, 1, 2) == u"02")
                l.dataCabecalho = l.Texto(leitor.cabecalhoPosicao, leitor.cabecalhoTamanho);
            for (size_t i = 0; i < leitor.registros.size(); ++i) {
                const RegistroDetalhe& r = leitor.registros[i];
                if (r.reconhece(linha)) {
                    registro = &r;
                    processaDetalhe(l, r, tabelas[i]);
                    break;
                }
            }
            if (!registro && detalheNaoLido(l))
                ctx.linhasNaoLidas.push_back(
                    {l.numeroLinha,
                     QStringLiteral("registro de detalhe do tipo \"%1\", que este leitor não lê").arg(l.linha[0]), false});
        } catch (const ArquivoRecusado& recusa) {
            cancelaLinha(l.retorno);
            ctx.ExibeMensagem(recusa.mensagem, TtipoMensagem::alerta);
            Abort();
        } catch (const LinhaRecusada& porque) {
            bool comErro = false;
            try {
                recusaLinha(l, *registro, porque);
                comErro = true;
            } catch (...) {
                cancelaLinha(l.retorno);
            }
            recusadas << QString::number(l.numeroLinha);
            ctx.linhasNaoLidas.push_back(
                {l.numeroLinha,
                 porque.limite.isEmpty() ? QStringLiteral("liquidação com valor ou data inválidos ou cortados") : porque.limite,
                 comErro});
        } catch (const std::exception& e) {
            // A bad line loses only its own row; the import says which and why.
            cancelaLinha(l.retorno);
            if (registro)
                ctx.linhasNaoLidas.push_back({l.numeroLinha, motivoDaFalha(e), false});
        } catch (...) {
            cancelaLinha(l.retorno);
            if (registro)
                ctx.linhasNaoLidas.push_back({l.numeroLinha, QStringLiteral("erro desconhecido"), false});
        }
        // The next line is decoded into the room of this one, which nothing shares then.
        l.linha = QString();
    }
    if (leitor.aoTerminar) {
        try {
            leitor.aoTerminar(l);
        } catch (...) {
            cancelaLinha(l.retorno);
        }
    }
    if (!recusadas.isEmpty()) {
        ctx.ExibeMensagem(
            QStringLiteral("%1 linha(s) de liquidação recusada(s) por valor ou data inválidos, cortados ou fora dos limites (linhas %2): "
                           "esses títulos não foram baixados.")
                .arg(recusadas.size())
                .arg(recusadas.join(QStringLiteral(", "))),
            TtipoMensagem::alerta);
    }
}

QString MensagemNomeArquivo(const QString& banco)
{
    return QStringLiteral("Nome do arquivo fora do padrão para o ") + banco
           + QStringLiteral(".\rVerifique os prefixos e extensões de retorno, cadastrados no Banco.");
}

QString MensagemLayoutCnab240(const QString& banco)
{
    return QStringLiteral("Layout \"CNAB240\" não disponível para o ") + banco + u'.';
}

std::function<bool(const QString&)> DetalheTipo(std::initializer_list<const char*> tipos)
{
    QStringList lista;
    for (const char* t : tipos)
        lista << QString::fromLatin1(t);
    return [lista](const QString& linha) { return lista.contains(campoVista(linha, 1, 1)); };
}

std::function<bool(const QString&)> Segmento240(QChar segmento)
{
    return [segmento](const QString& linha) {
        return linha.size() >= 14 && linha[7] == u'3' && linha[13] == segmento;
    };
}

Passo Passo::Dentro(int inicio) const
{
    Passo p = *this;
    for (CampoLido& c : p.campos_)
        c.Dentro(inicio);
    return p;
}

Passo Passo::DentroSeCouber(int inicio, int tamanho) const
{
    Passo p = *this;
    for (CampoLido& c : p.campos_)
        if (inicio <= c.inicio && c.Fim() <= inicio + tamanho - 1 && !(c.inicio == inicio && c.largura == tamanho))
            c.Dentro(inicio);
    return p;
}

Passo Nulo(const QString& coluna)
{
    return [c = ColunaLida(coluna)](Leitura& l) { l.Anula(c); };
}

Passo Texto(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineTexto(c, campoVista(l.linha, campo.inicio, campo.largura)); },
                 {campo});
}

Passo Numero(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoNumeroDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, l.Numero(campo)); }, {campo});
}

Passo Quantia(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoQuantiaDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, l.Numero(campo)); }, {campo});
}

Passo SomaQuantia(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoQuantiaDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineNumero(c, l.Numero(campo) + l.Campo(c).AsFloat()); },
                 {campo});
}

Passo Data(int posicao, int tamanho, const QString& coluna)
{
    const CampoLido campo = CampoDataDe(posicao, tamanho, coluna);
    return Passo([campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineDia(c, l.Dia(campo)); }, {campo});
}

Passo Copia(const QString& origem, const QString& destino)
{
    return [o = ColunaLida(origem), d = ColunaLida(destino)](Leitura& l) { l.Campo(d).CopiaDe(l.Campo(o)); };
}

double ChaveDoCampo(QStringView campo)
{
    qsizetype i = 0;
    while (i < campo.size() && campo[i] == u' ')
        ++i;
    const qsizetype inicio = i;
    while (i < campo.size() && campo[i] >= u'0' && campo[i] <= u'9')
        ++i;
    if (i == inicio)
        return 0;
    const QStringView digitos = campo.mid(inicio, i - inicio);
    if (i < campo.size()) {
        // Only blanks may follow, after a number of its own that starts the field: a number
        // written with zeros in front was zero-filled to the field's width, and blanks after
        // it stand where its last digits were.
        const bool brancos = std::all_of(campo.begin() + i, campo.end(), [](QChar c) { return c == u' '; });
        if (!brancos || inicio > 0 || digitos.front() == u'0')
            return 0;
    }
    return numeroDaVista(digitos);
}

Passo LeChaveTitulo(int posicao, int tamanho)
{
    // A key cut by the end of the line would be another title's key (12345 read as
    // 1234): the frame refuses it and the key stays 0. A key not in a form the writers
    // write (ChaveDoCampo) is no key of ours and reads as 0 too.
    CampoLido campo(posicao, tamanho, Natureza::Numero, QStringLiteral("chave do título"));
    campo.DeChave(Chave::Titulo);
    return Passo([campo](Leitura& l) { l.chaveTitulo = l.chaveRecusada ? 0 : ChaveDoCampo(campo.Le(l.linha)); }, {campo});
}

Passo LeChaveConta(int posicao, int tamanho)
{
    CampoLido campo(posicao, tamanho, Natureza::Numero, QStringLiteral("chave da conta"));
    campo.DeChave(Chave::Conta);
    return Passo(
        [campo](Leitura& l) {
            l.chaveConta = ChaveDoCampo(campo.Le(l.linha));
            l.contaNaLinha = l.contaNaLinha || l.chaveConta > 0;
        },
        {campo});
}

Passo NumeroNaForma(int posicao, int tamanho, const kt::layouts::FormaNumero& forma)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("NOSSO_NUMERO"));
    return Passo([campo, forma, c = ColunaLida(QStringLiteral("NOSSO_NUMERO"))](
                     Leitura& l) { l.DefineTexto(c, kt::layouts::NumeroNaLargura(forma, campo.Le(l.linha))); },
                 {campo});
}

Passo LeNumeroConta(int posicao, int tamanho)
{
    CampoLido campo(posicao, tamanho, Natureza::Numero, QStringLiteral("número da conta"));
    campo.DeChave(Chave::Conta);
    return Passo(
        [campo](Leitura& l) {
            l.numeroConta = l.Numero(campo);
            l.contaNaLinha = l.contaNaLinha || l.numeroConta > 0;
        },
        {campo});
}

Passo LeIdentificacaoEmpresa(int posicao, int tamanho)
{
    // A width of 0: the layout carries none, the search runs with an empty one.
    const CampoLido campo(posicao, tamanho, Natureza::Texto, QStringLiteral("identificação da empresa"));
    return Passo(
        [campo](Leitura& l) {
            l.identificacaoEmpresaBanco = l.Texto(campo);
            l.contaNaLinha = l.contaNaLinha || !l.identificacaoEmpresaBanco.isEmpty();
        },
        tamanho > 0 ? std::vector<CampoLido>{campo} : std::vector<CampoLido>{});
}

Passo LocalizaTitulo(int codigoBanco)
{
    return [=, nosso = ColunaLida(QStringLiteral("NOSSO_NUMERO")),
            titulo = ColunaLida(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"))](Leitura& l) {
        const double chave = l.chaveRecusada ? 0
                                             : l.ctx.LocalizaSequencialTitulo(ResolveBanco(l, codigoBanco), l.chaveTitulo,
                                                                              l.Campo(nosso).AsString(), 0);
        l.DefineNumero(titulo, chave);
        l.chaveTitulo = chave;
    };
}

Passo LocalizaConta(int codigoBanco)
{
    return [=, corrente = ColunaLida(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")),
            original = ColunaLida(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL"))](Leitura& l) {
        const bool daLinha = l.contaNaLinha;
        l.ctx.LocalizaChaveConta(ResolveBanco(l, codigoBanco), l.numeroConta, l.identificacaoEmpresaBanco,
                                 l.chaveTitulo, l.chaveConta, l.chaveContaOriginal, l.cobrancaCaucionada,
                                 l.carteiraBanco);
        // A CNAB 400 file is one account's: lines of another account, or of none of the
        // bank's, are another file's lines under this header.
        if (daLinha && l.leitor.leiaute == LeiauteRetorno::Cnab400 && l.ctx.contaDoRetorno > 0
            && l.chaveContaOriginal != l.ctx.contaDoRetorno)
            throw ArquivoRecusado{
                QStringLiteral("O arquivo %1 não é um retorno da conta deste retorno: a linha %2 é %3. Nada foi importado.")
                    .arg(QFileInfo(l.ctx.ArquivoImportado).fileName())
                    .arg(l.numeroLinha)
                    .arg(l.chaveContaOriginal > 0 ? QStringLiteral("de outra conta")
                                                  : QStringLiteral("de uma conta que não é deste banco nesta empresa"))};
        l.DefineNumero(corrente, l.chaveConta);
        l.DefineNumero(original, l.chaveContaOriginal);
    };
}

Passo DataComCabecalho(int posicao, int tamanho, const QString& coluna, int posicaoCaucionada)
{
    // Both fields the step may read are in the table; an empty text takes the header's.
    std::vector<CampoLido> campos{CampoDataDe(posicao, tamanho, coluna)};
    if (posicaoCaucionada > 0)
        campos.push_back(CampoDataDe(posicaoCaucionada, tamanho, coluna));
    return Passo(
        [=, c = ColunaLida(coluna)](Leitura& l) {
            const int lida = posicaoCaucionada > 0 && l.cobrancaCaucionada == 1 ? posicaoCaucionada : posicao;
            QStringView texto = campoVista(l.linha, lida, tamanho);
            if (texto.isEmpty() && !l.dataCabecalho.isEmpty())
                texto = l.dataCabecalho;
            l.DefineDia(c, diaDaVista(texto));
        },
        campos);
}

void AdicionaMotivo(Leitura& l, const TabelaMotivos& tabela, const QString& codigo)
{
    if (!l.motivo.isEmpty())
        l.motivo += QStringLiteral(", ");
    l.motivo += tabela(l.Ocorrencia(), codigo);
}

Passo Motivos(int posicao, int tamanho, TabelaMotivos tabela, int largura)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("MOTIVO_REJEICAO"));
    return Passo([=, c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
        QString resto = l.Texto(posicao, tamanho);
        l.motivo.clear();
        while (!resto.isEmpty()) {
            const QString codigo = semControles(QStringView(resto).left(largura));
            resto.remove(0, largura);
            if (!codigo.isEmpty())
                AdicionaMotivo(l, tabela, codigo);
        }
        l.DefineTexto(c, l.motivo);
    }, {campo});
}

struct TabelaDeMotivos::Lidos {
    std::mutex trava;
    QHash<QByteArray, QString> textos;
};

TabelaDeMotivos::TabelaDeMotivos(std::initializer_list<Motivo> linhas) : lidos_(std::make_shared<Lidos>())
{
    textos_.reserve(static_cast<qsizetype>(linhas.size()));
    for (const Motivo& m : linhas)
        acrescenta(m, false);
}

TabelaDeMotivos TabelaDeMotivos::Altera(std::initializer_list<Motivo> linhas) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    t.textos_ = textos_;
    for (const Motivo& m : linhas)
        t.acrescenta(m, true);
    return t;
}

namespace {
QString chaveMotivo(int ocorrencia, const QString& codigo)
{
    return QString::number(ocorrencia) + u'|' + codigo;
}

int ocorrenciaDaChave(const QString& chave) { return chave.left(chave.indexOf(u'|')).toInt(); }
} // namespace

TabelaDeMotivos TabelaDeMotivos::Retira(std::initializer_list<Chave> chaves) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    t.textos_ = textos_;
    for (const Chave& c : chaves)
        t.textos_.remove(chaveMotivo(c.ocorrencia, QString::fromLatin1(c.codigo)));
    return t;
}

TabelaDeMotivos TabelaDeMotivos::SoGrupos(std::initializer_list<int> ocorrencias) const
{
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    for (auto it = textos_.cbegin(); it != textos_.cend(); ++it)
        if (std::find(ocorrencias.begin(), ocorrencias.end(), ocorrenciaDaChave(it.key())) != ocorrencias.end())
            t.textos_.insert(it.key(), it.value());
    return t;
}

TabelaDeMotivos TabelaDeMotivos::ComGrupos(const TabelaDeMotivos& outra, std::initializer_list<int> ocorrencias) const
{
    const auto doGrupo = [&ocorrencias](const QString& chave) {
        return std::find(ocorrencias.begin(), ocorrencias.end(), ocorrenciaDaChave(chave)) != ocorrencias.end();
    };
    TabelaDeMotivos t;
    t.lidos_ = std::make_shared<Lidos>();
    for (auto it = textos_.cbegin(); it != textos_.cend(); ++it)
        if (!doGrupo(it.key()))
            t.textos_.insert(it.key(), it.value());
    for (auto it = outra.textos_.cbegin(); it != outra.textos_.cend(); ++it)
        if (doGrupo(it.key()))
            t.textos_.insert(it.key(), it.value());
    return t;
}

QString TabelaDeMotivos::TextoDoCampo(int ocorrencia, QStringView campo, int largura) const
{
    // As AdicionaMotivo builds it: the separator only after a text that is not empty.
    QString motivo;
    for (qsizetype i = 0; i < campo.size(); i += largura) {
        const QString codigo = semControles(campo.mid(i, largura));
        if (codigo.isEmpty())
            continue;
        if (!motivo.isEmpty())
            motivo += QStringLiteral(", ");
        motivo += Texto(ocorrencia, codigo);
    }
    return motivo;
}

bool TabelaDeMotivos::ChaveDoCampo(int ocorrencia, QStringView campo, int largura, QVarLengthArray<char, 64>& chave)
{
    chave.resize(5 + campo.size());
    char* p = chave.data();
    const auto oc = static_cast<qint32>(ocorrencia);
    std::memcpy(p, &oc, 4);
    p[4] = static_cast<char>(std::clamp(largura, 1, 127));
    for (qsizetype i = 0; i < campo.size(); ++i) {
        if (campo[i].unicode() > 0xFF)
            return false;
        p[5 + i] = static_cast<char>(campo[i].unicode());
    }
    return true;
}

QString TabelaDeMotivos::Texto(QByteArrayView chave) const
{
    if (chave.size() < 5)
        return QString();
    if (lidos_) {
        const std::lock_guard<std::mutex> guarda(lidos_->trava);
        const auto it = lidos_->textos.constFind(chave.toByteArray());
        if (it != lidos_->textos.constEnd())
            return *it;
    }
    qint32 ocorrencia = 0;
    std::memcpy(&ocorrencia, chave.data(), 4);
    const int largura = chave.at(4);
    const QString texto = TextoDoCampo(ocorrencia, QString::fromLatin1(chave.sliced(5)), largura);
    if (lidos_) {
        // The keys of one return repeat (a few occurrences and motive fields): a handful
        // of texts, made once.
        const std::lock_guard<std::mutex> guarda(lidos_->trava);
        if (lidos_->textos.size() >= 4096)
            lidos_->textos.clear();
        lidos_->textos.insert(chave.toByteArray(), texto);
    }
    return texto;
}

Passo Motivos(int posicao, int tamanho, const TabelaDeMotivos& tabela, int largura)
{
    const CampoLido campo = CampoTextoDe(posicao, tamanho, QStringLiteral("MOTIVO_REJEICAO"));
    return Passo([=, t = &tabela, c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) {
        const QStringView texto = campoVista(l.linha, posicao, tamanho);
        l.motivo.clear();
        if (texto.isEmpty()) {
            l.DefineTexto(c, l.motivo);
            return;
        }
        // The codes go to the row; their text is made when the row is read.
        QVarLengthArray<char, 64> chave;
        if (TabelaDeMotivos::ChaveDoCampo(l.Ocorrencia(), texto, largura, chave))
            l.Campo(c).SetAsTextoPorChave(*t, QByteArrayView(chave.data(), chave.size()));
        else
            l.DefineTexto(c, t->TextoDoCampo(l.Ocorrencia(), texto, largura));
    }, {campo});
}

void TabelaDeMotivos::acrescenta(const Motivo& m, bool substitui)
{
    const QString chave = chaveMotivo(m.ocorrencia, QString::fromLatin1(m.codigo));
    if (substitui || !textos_.contains(chave))
        textos_.insert(chave, QString::fromUtf8(m.texto));
}

QString TabelaDeMotivos::Texto(int ocorrencia, const QString& codigo) const
{
    return textos_.value(chaveMotivo(ocorrencia, codigo));
}

TabelaDeMotivos::operator TabelaMotivos() const
{
    return [t = *this](int ocorrencia, const QString& codigo) { return t.Texto(ocorrencia, codigo); };
}

Passo BuscaDados()
{
    return [](Leitura& l) {
        l.ctx.BuscaDadosTitulo(l.chaveConta, l.chaveContaOriginal, l.chaveTitulo, PartesDoTitulo{});
    };
}

Passo PassoProprio(std::function<void(Leitura&)> f, std::vector<CampoLido> campos)
{
    return Passo(std::move(f), std::move(campos));
}

} // namespace kt::layouts::retorno
