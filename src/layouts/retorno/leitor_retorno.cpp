#include "layouts/retorno/leitor_retorno.h"
#include "layouts/retorno/leitor_retorno_estrutura.h"
#include "layouts/retorno/leitor_retorno_partes.h"

#include "core/data_hora.h"
#include "core/erros.h"
#include "core/regioes_grandes.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>


namespace kt::layouts::retorno {

namespace {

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

// Raised for a detail line that repeats an earlier one of the file (`anterior`).
struct LinhaRepetida {
    int anterior = 0;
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
    l.Campo(colunaRetInstrucao()).SetAsDecimal(1, false);
    if (liquida)
        l.Campo(colunaMovBancario()).SetAsDecimal(1, false);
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
    const bool bytes = porBytes(l);
    const Unidades<Byte> linhaBytes = unidades(l.bytes);
    const Unidades<char16_t> linhaTexto = unidades(QStringView(l.linha));
    for (const CampoLido& c : campos) {
        if (bytes ? confereUnidades(linhaBytes, c) : confereUnidades(linhaTexto, c))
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

Leitura::Leitura(TContextoRetorno& contexto, const LeitorRetorno& l)
    : ctx(contexto), leitor(l), retorno(contexto.cdsRetorno())
{
}

int ResolveBanco(const Leitura& l, double codigo)
{
    if (codigo == kBancoDoRetorno)
        return static_cast<int>(l.ctx.codigo_banco());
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

namespace {

using TabelasLidas = std::vector<std::vector<CampoLido>>;

// Of each record's table, the fields a line can fail (numbers, dates, amounts and keys), in
// the table's order: a text field always holds what it should. A reader whose fields do not
// fit its layout raises here, before it reads anything.
TabelasLidas camposQuePodemFalhar(const LeitorRetorno& leitor)
{
    TabelasLidas tabelas;
    tabelas.reserve(leitor.registros.size());
    for (const RegistroDetalhe& r : leitor.registros) {
        std::vector<CampoLido> campos = TabelaDoRegistro(r, TamanhoDoRegistro(leitor));
        std::erase_if(campos, [](const CampoLido& c) {
            return c.inicio < 1 || c.largura <= 0 || (c.chave == Chave::Nenhuma && !c.Numerico());
        });
        tabelas.push_back(std::move(campos));
    }
    return tabelas;
}

// The file's structure, before any row is made: its header, that it is a collection return,
// and its lines (checked on the pass that counted them when the file is one byte a
// character). A file that fails is refused whole, saying why.
ArquivoConferido confereArquivo(Leitura& l, ConfereBytes& estruturaDosBytes)
{
    QString achado = confereCabecalho(l);
    if (achado.isEmpty())
        achado = confereCobranca(l, estruturaDosBytes);
    ArquivoConferido arquivo;
    if (achado.isEmpty()) {
        if (l.linhas.UmByteACaractere()) {
            estruturaDosBytes.termina();
            arquivo = std::move(estruturaDosBytes.achado);
        } else {
            confereLinhas(l, arquivo);
        }
        achado = arquivo.estrutura;
    }
    if (!achado.isEmpty()) {
        l.ctx.ExibeMensagem(QStringLiteral("O arquivo %1 não é um retorno %2: %3. Nada foi importado.")
                                .arg(QFileInfo(l.ctx.ArquivoImportado()).fileName(), bancoDoLeitor(l), achado),
                            TtipoMensagem::alerta);
        Abort();
    }
    for (const QString& recusa : {arquivo.umRetorno, arquivo.fim})
        if (!recusa.isEmpty()) {
            l.ctx.ExibeMensagem(recusa, TtipoMensagem::alerta);
            Abort();
        }
    return arquivo;
}

// The lines refused while the file is read, by number, for the messages at its end.
struct LinhasRecusadas {
    QStringList recusadas;   // a settlement's amount or date
    QStringList repetidas;   // a record read once already
};

// A record read again: the first reading stands, the second is refused and said.
void recusaRepetida(Leitura& l, int anterior, LinhasRecusadas& recusadas)
{
    cancelaLinha(l.retorno);
    const QString motivo = QStringLiteral("repete a linha %1 (o mesmo registro outra vez no arquivo)").arg(anterior);
    bool comErro = false;
    try {
        AcrescentaErro(l, l.numeroLinha, QStringLiteral("Linha %1 recusada: %2; foi lida uma vez só.").arg(l.numeroLinha).arg(motivo));
        comErro = true;
    } catch (...) {
    }
    recusadas.repetidas << QString::number(l.numeroLinha);
    l.ctx.NotaLinhaNaoLida({l.numeroLinha, motivo, comErro});
}

// A settlement whose amount or date is invalid, cut or out of bounds: its row stays as an
// error row where it can, and the title is not settled.
void recusaLiquidacao(Leitura& l, const RegistroDetalhe& registro, const LinhaRecusada& porque, LinhasRecusadas& recusadas)
{
    bool comErro = false;
    try {
        recusaLinha(l, registro, porque);
        comErro = true;
    } catch (...) {
        cancelaLinha(l.retorno);
    }
    recusadas.recusadas << QString::number(l.numeroLinha);
    l.ctx.NotaLinhaNaoLida(
        {l.numeroLinha, porque.limite.isEmpty() ? QStringLiteral("liquidação com valor ou data inválidos ou cortados") : porque.limite,
         comErro});
}

// One line (the current one of l, as the file gives it in linha) into its row, by the
// record it is; a detail record the reader does not read is listed. A bad line loses only
// its own row and the import says which and why; a refused file stops the reading.
void leLinha(Leitura& l, const QString& linha, const TabelasLidas& tabelas, const ArquivoConferido& arquivo,
             LinhasRecusadas& recusadas)
{
    const LeitorRetorno& leitor = l.leitor;
    const RegistroDetalhe* registro = nullptr;
    try {
        if (leitor.antesDaLinha)
            leitor.antesDaLinha(l);
        if (leitor.cabecalhoPosicao > 0 && linha.size() >= 2 && linha[0] == u'0' && linha[1] == u'2')
            l.dataCabecalho = l.Texto(leitor.cabecalhoPosicao, leitor.cabecalhoTamanho);
        for (size_t i = 0; i < leitor.registros.size(); ++i) {
            const RegistroDetalhe& r = leitor.registros[i];
            if (r.reconhece(linha)) {
                registro = &r;
                if (!arquivo.repetidas.empty())
                    if (const auto repetida = arquivo.repetidas.find(l.numeroLinha); repetida != arquivo.repetidas.end())
                        throw LinhaRepetida{repetida->second};
                processaDetalhe(l, r, tabelas[i]);
                break;
            }
        }
        if (!registro && detalheNaoLido(l))
            l.ctx.NotaLinhaNaoLida(
                {l.numeroLinha, QStringLiteral("registro de detalhe do tipo \"%1\", que este leitor não lê").arg(l.linha[0]), false});
    } catch (const ArquivoRecusado& recusa) {
        cancelaLinha(l.retorno);
        l.ctx.ExibeMensagem(recusa.mensagem, TtipoMensagem::alerta);
        Abort();
    } catch (const LinhaRepetida& repetida) {
        recusaRepetida(l, repetida.anterior, recusadas);
    } catch (const LinhaRecusada& porque) {
        recusaLiquidacao(l, *registro, porque, recusadas);
    } catch (const std::exception& e) {
        cancelaLinha(l.retorno);
        if (registro)
            l.ctx.NotaLinhaNaoLida({l.numeroLinha, motivoDaFalha(e), false});
    } catch (...) {
        cancelaLinha(l.retorno);
        if (registro)
            l.ctx.NotaLinhaNaoLida({l.numeroLinha, QStringLiteral("erro desconhecido"), false});
    }
}

constexpr int kLinhasDaAmostra = 4 * static_cast<int>(ColunasTipadas::kPorBloco);

// After the first lines, the memory their rows took tells what the rest will take: the
// regions for it are faulted in by a thread of their own while the lines are read.
void antecipaRegioes(const Leitura& l, size_t emRegioesAntes)
{
    if (l.linhas.size() <= 4 * kLinhasDaAmostra)
        return;
    const size_t agora = BytesEmRegioes();
    if (agora > emRegioesAntes) {
        const double porLinha = static_cast<double>(agora - emRegioesAntes) / kLinhasDaAmostra;
        AntecipaRegioes(static_cast<size_t>(0.8 * porLinha * static_cast<double>(l.linhas.size() - kLinhasDaAmostra)));
    }
}

// Every line of the file in order, the progress told line by line.
void leLinhas(Leitura& l, const TabelasLidas& tabelas, const ArquivoConferido& arquivo, LinhasRecusadas& recusadas)
{
    // The first rows' room made at once (a row a line, up to a block of the store), rather
    // than doubled as they come; past it the store grows a block at a time, copying nothing.
    l.retorno.ReserveRows(static_cast<size_t>(l.retorno.RecordCount())
                          + std::min<size_t>(static_cast<size_t>(l.linhas.size()), ColunasTipadas::kPorBloco));
    const size_t emRegioesAntes = BytesEmRegioes();
    int indice = 0;
    for (auto cursor = l.linhas.begin(); cursor != l.linhas.end(); ++cursor) {
        const QString& linha = *cursor;
        if (indice == kLinhasDaAmostra)
            antecipaRegioes(l, emRegioesAntes);
        l.ctx.ProgressaoAvanca();
        l.ctx.LinhaEmLeitura(indice++);
        l.linha = linha;
        l.bytes = cursor.bytes();
        ++l.numeroLinha;
        leLinha(l, linha, tabelas, arquivo, recusadas);
        // The next line is decoded into the room of this one, which nothing shares then.
        l.linha = QString();
        l.bytes = QByteArrayView();
    }
}

void avisaRecusadas(TContextoRetorno& ctx, const LinhasRecusadas& recusadas)
{
    if (!recusadas.repetidas.isEmpty()) {
        ctx.ExibeMensagem(QStringLiteral("%1 linha(s) recusada(s) por repetirem outra linha do arquivo (linhas %2): cada registro "
                                         "foi lido uma vez só.")
                              .arg(recusadas.repetidas.size())
                              .arg(recusadas.repetidas.join(QStringLiteral(", "))),
                          TtipoMensagem::alerta);
    }
    if (!recusadas.recusadas.isEmpty()) {
        ctx.ExibeMensagem(
            QStringLiteral("%1 linha(s) de liquidação recusada(s) por valor ou data inválidos, cortados ou fora dos limites (linhas %2): "
                           "esses títulos não foram baixados.")
                .arg(recusadas.recusadas.size())
                .arg(recusadas.recusadas.join(QStringLiteral(", "))),
            TtipoMensagem::alerta);
    }
}

} // namespace

void LeRetorno(TContextoRetorno& ctx, const LeitorRetorno& leitor)
{
    // The records' tables first: a reader whose fields do not fit its layout reads nothing.
    const TabelasLidas tabelas = camposQuePodemFalhar(leitor);

    Leitura l(ctx, leitor);
    ctx.LimpaLinhasNaoLidas();
    const AnoDaLeitura ano;
    ctx.LeituraEmCurso(true);
    const auto fimDaLeitura = qScopeGuard([&ctx] { ctx.LeituraEmCurso(false); });

    if (!ctx.NomeArquivoPadraoBanco(ResolveBanco(l, leitor.bancoArquivo), ctx.ArquivoImportado())) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemNome), TtipoMensagem::alerta);
        Abort();
    }

    // The structure's checks ride on the pass that counts the lines.
    ConfereBytes estruturaDosBytes(l);
    l.linhas = LinhasRetorno(ctx.ArquivoImportado(), 1 << 16, [&estruturaDosBytes](QByteArrayView b) { estruturaDosBytes.linha(b); });
    ctx.ProgressaoInicia(static_cast<int>(l.linhas.size()));

    const int item = CodigoDoFormato(ctx.Formato());
    if (contem(leitor.itensComMensagem, item)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemLayout), TtipoMensagem::alerta);
        return;
    }
    if (!contem(leitor.itensLidos, item))
        return;
    const ArquivoConferido arquivo = confereArquivo(l, estruturaDosBytes);
    if (leitor.antesDoLaco && !leitor.antesDoLaco(l))
        return;

    LinhasRecusadas recusadas;
    leLinhas(l, tabelas, arquivo, recusadas);
    if (leitor.aoTerminar) {
        try {
            leitor.aoTerminar(l);
        } catch (...) {
            cancelaLinha(l.retorno);
        }
    }
    avisaRecusadas(ctx, recusadas);
}

} // namespace kt::layouts::retorno
