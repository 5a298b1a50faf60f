#include "layouts/retorno/leitor_retorno.h"

#include "core/erros.h"
#include "core/servicos.h"
#include "core/texto_banco.h"

#include <algorithm>
#include <cmath>

namespace kt::layouts::retorno {

namespace {

QString semControles(QStringView texto)
{
    qsizetype i = 0, f = texto.size();
    while (i < f && texto[i].unicode() <= 32)
        ++i;
    while (f > i && texto[f - 1].unicode() <= 32)
        --f;
    return texto.mid(i, f - i).toString();
}

bool soDigitos(QStringView t)
{
    return !t.isEmpty() && std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Two-digit years within 50 years of the current one, as the date conversion expands
// them: with the clock in 2026, 25 is 2025 and 80 is 1980.
int expandeAno(int aa)
{
    const int base = Relogio::atual().agora().date().year() - 50;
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
    return QDateTime(d, QTime(0, 0));
}

QVariant dataNula()
{
    return QVariant(QMetaType(QMetaType::QDateTime));
}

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

QString leArquivo(const QString& caminho, bool ansi)
{
    // The count honours a byte-order mark, as a text list loaded from the file does.
    return ansi ? DecodificaAnsi(LeArquivoBytes(caminho)) : LeArquivoTexto(caminho);
}

void cancelaLinha(DataSet& ds)
{
    try {
        if (ds.State() == DataSetState::Insert || ds.State() == DataSetState::Edit)
            ds.Cancel();
    } catch (...) {
    }
}

void defineFlags(Leitura& l)
{
    l.Define(QStringLiteral("EXECUTA_RET_INSTRUCAO"), 1);
    bool liquida;
    if (l.leitor.liquida)
        liquida = l.leitor.liquida(l);
    else
        liquida = l.ctx.BuscaInstrucaoBancoLiquida(l.Ocorrencia(), ResolveBanco(l, l.leitor.bancoLiquidacao)) > 0;
    if (liquida)
        l.Define(QStringLiteral("EXECUTA_MOV_BANCARIO"), 1);
}

void processaDetalhe(Leitura& l, const RegistroDetalhe& r)
{
    DataSet& ds = l.retorno;
    if (r.novaLinha) {
        ds.Append();
    } else {
        if (ds.IsEmpty())
            return;
        ds.Edit();
    }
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

double TextoNumero(const QString& texto)
{
    // The process's number format: decimal comma, no thousands separator.
    const QString t = semControles(texto);
    if (t.isEmpty() || t.contains(u'.'))
        return 0;
    QString c = t;
    c.replace(u',', u'.');
    bool ok = false;
    const double v = c.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0;
}

double CampoNumero(const QString& linha, int posicao, int tamanho)
{
    return TextoNumero(CampoTexto(linha, posicao, tamanho));
}

double CampoValor(const QString& linha, int posicao, int tamanho)
{
    return CampoNumero(linha, posicao, tamanho) / 100.0;
}

QVariant TextoData(const QString& texto)
{
    const QString t = semControles(texto);
    if (t == u"000000" || t.size() < 6)
        return dataNula();
    const QStringView v(t);
    if (!soDigitos(v.mid(0, 2)) || !soDigitos(v.mid(2, 2)) || !soDigitos(v.mid(4, 2)))
        return dataNula();
    return dataValida(expandeAno(v.mid(4, 2).toInt()), v.mid(2, 2).toInt(), v.mid(0, 2).toInt());
}

QVariant CampoData(const QString& linha, int posicao, int tamanho)
{
    return TextoData(CampoTexto(linha, posicao, tamanho));
}

QVariant TextoDataAAAAMMDD(const QString& texto)
{
    const QString t = semControles(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return dataNula();
    return dataValida(t.mid(0, 4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
}

QVariant TextoDataDDMMAAAA(const QString& texto)
{
    const QString t = semControles(texto);
    if (t.size() != 8 || !soDigitos(t) || t == u"00000000")
        return dataNula();
    return dataValida(t.mid(4, 4).toInt(), t.mid(2, 2).toInt(), t.mid(0, 2).toInt());
}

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

Leitura::Leitura(TContextoRetorno& contexto, const LeitorRetorno& l)
    : ctx(contexto), leitor(l), retorno(contexto.cdsRetorno())
{
}

void Leitura::Define(const QString& coluna, const QVariant& valor)
{
    retorno.FieldByName(coluna).SetValue(valor);
}

QVariant Leitura::Valor(const QString& coluna) const
{
    return retorno.FieldByName(coluna).Value();
}

double Leitura::ValorNumero(const QString& coluna) const
{
    return retorno.FieldByName(coluna).AsFloat();
}

int Leitura::Ocorrencia() const
{
    return retorno.FieldByName(QStringLiteral("CODIGO_OCORRENCIA")).AsInteger();
}

int ResolveBanco(const Leitura& l, double codigo)
{
    if (codigo == kBancoDoRetorno)
        return static_cast<int>(l.ctx.codigo_banco);
    if (codigo == kBancoDaConsulta)
        return l.ctx.qryBanco().FieldByName(QStringLiteral("CODIGO_BANCO")).AsInteger();
    return static_cast<int>(codigo);
}

void LeRetorno(TContextoRetorno& ctx, const LeitorRetorno& leitor)
{
    Leitura l(ctx, leitor);

    if (!ctx.NomeArquivoPadraoBanco(ResolveBanco(l, leitor.bancoArquivo), ctx.ArquivoImportado)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemNome), TtipoMensagem::alerta);
        Abort();
    }

    const int total = static_cast<int>(LinhasDoArquivo(leArquivo(ctx.ArquivoImportado, false)).size());
    ctx.ProgressaoInicia(total);
    l.linhas = LinhasDoArquivo(leArquivo(ctx.ArquivoImportado, true));

    const int item = ctx.rgLayoutItemIndex();
    if (contem(leitor.itensComMensagem, item)) {
        ctx.ExibeMensagem(mensagemComBanco(l, leitor.mensagemLayout), TtipoMensagem::alerta);
        return;
    }
    if (!contem(leitor.itensLidos, item))
        return;
    if (leitor.antesDoLaco && !leitor.antesDoLaco(l))
        return;

    for (const QString& linha : std::as_const(l.linhas)) {
        ctx.ProgressaoAvanca();
        l.linha = linha;
        try {
            if (leitor.cabecalhoPosicao > 0 && CampoTexto(linha, 1, 2) == u"02")
                l.dataCabecalho = l.Texto(leitor.cabecalhoPosicao, leitor.cabecalhoTamanho);
            for (const RegistroDetalhe& r : leitor.registros) {
                if (r.reconhece(linha)) {
                    processaDetalhe(l, r);
                    break;
                }
            }
        } catch (...) {
            // A bad line loses only its own row.
            cancelaLinha(l.retorno);
        }
    }
}

std::function<bool(const QString&)> DetalheTipo(std::initializer_list<const char*> tipos)
{
    QStringList lista;
    for (const char* t : tipos)
        lista << QString::fromLatin1(t);
    return [lista](const QString& linha) { return lista.contains(CampoTexto(linha, 1, 1)); };
}

std::function<bool(const QString&)> Segmento240(QChar segmento)
{
    return [segmento](const QString& linha) {
        return linha.size() >= 14 && linha[7] == u'3' && linha[13] == segmento;
    };
}

Passo Nulo(const QString& coluna)
{
    return [coluna](Leitura& l) { l.Define(coluna, QVariant()); };
}

Passo Texto(int posicao, int tamanho, const QString& coluna)
{
    return [=](Leitura& l) { l.Define(coluna, l.Texto(posicao, tamanho)); };
}

Passo Numero(int posicao, int tamanho, const QString& coluna)
{
    return [=](Leitura& l) { l.Define(coluna, l.Numero(posicao, tamanho)); };
}

Passo Valor(int posicao, int tamanho, const QString& coluna)
{
    return [=](Leitura& l) { l.Define(coluna, l.Valor(posicao, tamanho)); };
}

Passo SomaValor(int posicao, int tamanho, const QString& coluna)
{
    return [=](Leitura& l) { l.Define(coluna, l.Valor(posicao, tamanho) + l.ValorNumero(coluna)); };
}

Passo Data(int posicao, int tamanho, const QString& coluna)
{
    return [=](Leitura& l) {
        l.Define(coluna, QVariant());
        l.Define(coluna, l.Data(posicao, tamanho));
    };
}

Passo Copia(const QString& origem, const QString& destino)
{
    return [=](Leitura& l) { l.Define(destino, l.Valor(origem)); };
}

Passo LeChaveTitulo(int posicao, int tamanho)
{
    return [=](Leitura& l) { l.chaveTitulo = l.Numero(posicao, tamanho); };
}

Passo LeChaveConta(int posicao, int tamanho)
{
    return [=](Leitura& l) { l.chaveConta = l.Numero(posicao, tamanho); };
}

Passo LeNumeroConta(int posicao, int tamanho)
{
    return [=](Leitura& l) { l.numeroConta = l.Numero(posicao, tamanho); };
}

Passo LeIdentificacaoEmpresa(int posicao, int tamanho)
{
    return [=](Leitura& l) { l.identificacaoEmpresaBanco = l.Texto(posicao, tamanho); };
}

Passo LocalizaTitulo(int codigoBanco)
{
    return [=](Leitura& l) {
        const double chave = l.ctx.LocalizaSequencialTitulo(
            ResolveBanco(l, codigoBanco), l.chaveTitulo, l.Valor(QStringLiteral("NOSSO_NUMERO")).toString(), 0);
        l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), chave);
        l.chaveTitulo = chave;
    };
}

Passo LocalizaConta(int codigoBanco)
{
    return [=](Leitura& l) {
        l.ctx.LocalizaChaveConta(ResolveBanco(l, codigoBanco), l.numeroConta, l.identificacaoEmpresaBanco,
                                 l.chaveTitulo, l.chaveConta, l.chaveContaOriginal, l.cobrancaCaucionada,
                                 l.carteiraBanco);
        l.Define(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"), l.chaveConta);
        l.Define(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL"), l.chaveContaOriginal);
    };
}

Passo DataComCabecalho(int posicao, int tamanho, const QString& coluna, int posicaoCaucionada)
{
    return [=](Leitura& l) {
        QString texto = l.Texto(posicaoCaucionada > 0 && l.cobrancaCaucionada == 1 ? posicaoCaucionada : posicao,
                                tamanho);
        if (texto.isEmpty() && !l.dataCabecalho.isEmpty())
            texto = l.dataCabecalho;
        l.Define(coluna, QVariant());
        l.Define(coluna, TextoData(texto));
    };
}

void AdicionaMotivo(Leitura& l, const TabelaMotivos& tabela, const QString& codigo)
{
    if (!l.motivo.isEmpty())
        l.motivo += QStringLiteral(", ");
    l.motivo += tabela(l.Ocorrencia(), codigo);
}

Passo Motivos(int posicao, int tamanho, TabelaMotivos tabela, int largura)
{
    return [=](Leitura& l) {
        QString resto = l.Texto(posicao, tamanho);
        l.motivo.clear();
        while (!resto.isEmpty()) {
            const QString codigo = semControles(QStringView(resto).left(largura));
            resto.remove(0, largura);
            if (!codigo.isEmpty())
                AdicionaMotivo(l, tabela, codigo);
        }
        l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
    };
}

TabelaDeMotivos::TabelaDeMotivos(std::initializer_list<Motivo> linhas)
{
    textos_.reserve(static_cast<qsizetype>(linhas.size()));
    for (const Motivo& m : linhas)
        acrescenta(m, false);
}

TabelaDeMotivos TabelaDeMotivos::Altera(std::initializer_list<Motivo> linhas) const
{
    TabelaDeMotivos t;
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
} // namespace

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
        l.ctx.BuscaDadosTitulo(l.chaveConta, l.chaveContaOriginal, l.chaveTitulo, true, true, true, true, true);
    };
}

Passo Gancho(std::function<void(Leitura&)> f)
{
    return f;
}

} // namespace kt::layouts::retorno
