// FEBRABAN CNAB 240 return readers. A title takes two detail records, segment T and
// segment U, and gives one row: appended and stored on T, completed from U and stored
// again. Sicoob's CNAB 400 file (layout item 1 of the Sicoob reader) is read on the
// frame's CNAB 400 steps.
#include "layouts/retorno/cnab240.h"

#include "core/erros.h"
#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/numero_banco.h"
#include "layouts/retorno/leitor_retorno.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace kt::layouts::retorno {

namespace {

// What one reader call carries from line to line besides the frame's working values.
struct Lote240 {
    QString dataCredito;        // of the last batch header
    int segmentosT = 0;         // the rows' LINHA, counted whatever became of each T
    bool linhaDoT = false;      // the current row is the last segment T's, stored, waiting for its U
    int linhaT = 0;             // that T's line in the file
    QString loteT;              // its batch (4-7) and sequence number (9-13)
    qint64 sequenciaT = -1;
    // The fields of that T that did not hold a value of their kind: the pair settles with
    // them (key, bank number, fee), so its U does not settle either.
    std::vector<CampoRecusado> recusadosT;
    int linhaAtual = 0;         // the line being read
    int linhaDoUltimoT = 0;     // the last T recognised, and whether its row was posted
    bool ultimoTPostado = false;
};

// The character at the 1-based position is `c` (a one-character field, trimmed, is that
// character or nothing).
bool caractereEm(const QString& linha, int posicao, char16_t c)
{
    return linha.size() >= posicao && linha.at(posicao - 1).unicode() == c;
}

bool segmentoU(const QString& linha)
{
    return caractereEm(linha, 8, u'3') && caractereEm(linha, 14, u'U');
}

qint64 sequencia(const QString& linha)
{
    return CampoValido(linha, 9, 5, TipoCampo::Numero) && !CampoVista(linha, 9, 5).isEmpty()
               ? static_cast<qint64>(CampoNumero(linha, 9, 5))
               : -1;
}

// A T whose U never came: its row stays for the clerk but acts on nothing (the amounts
// are on the U), and the T gets an error row.
void soltaT(Leitura& l, Lote240& lote)
{
    if (!lote.linhaDoT)
        return;
    lote.linhaDoT = false;
    static const ColunaLida instrucao(QStringLiteral("EXECUTA_RET_INSTRUCAO"));
    static const ColunaLida movimento(QStringLiteral("EXECUTA_MOV_BANCARIO"));
    if (!l.retorno.IsEmpty()) {
        if (l.retorno.State() != kt::DataSetState::Edit)
            l.retorno.Edit();
        l.Define(instrucao, QVariant(0));
        l.Define(movimento, QVariant(0));
        l.retorno.Post();
    }
    l.ctx.NotaLinhaNaoLida(
        {lote.linhaT, QStringLiteral("segmento T sem o segmento U que o completa: o título não foi baixado"), false});
}

struct Variante240 {
    int banco = 0;                          // name check and both lookups
    QString mensagemNome;
    std::vector<int> itensLidos;
    // The control field, the keys inside it and the bank number, where the bank's segment T
    // has them (the FEBRABAN places unless the bank's own are named).
    kt::layouts::Posicao controle{106, 25}, chaveConta{106, 10}, chaveTitulo{116, 15};
    kt::layouts::ControleDoModulo forma() const { return {chaveConta.largura, chaveTitulo.largura}; }
    int nossoNumeroPosicao = 38, nossoNumeroTamanho = 20;
    // The number's form in its field, when the bank's layout adds to it what its other
    // layouts do not give (the row keeps the number as they give it).
    std::optional<kt::layouts::FormaNumero> formaNumero;
    int contaPosicao = 24, contaTamanho = 12;
    int tarifaPosicao = 199;                // the T's fee (15)
    std::vector<int> liquidamT, liquidamU;  // settling occurrences on each segment
};

bool contem(const std::vector<int>& lista, int valor)
{
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

bool segmentoT(const QString& linha)
{
    return caractereEm(linha, 14, u'T');
}

// The pledged-collection credit date: the occurrence date, or else the date the file
// keeps (batch or header) when it converts; otherwise the credit date stays as read.
Passo CreditoCaucionado(std::function<QString(const Leitura&)> guardada, QString zero,
                        QVariant (*converte)(const QString&))
{
    return [=, dataMovimento = ColunaLida(QStringLiteral("DATA_MOVIMENTO")),
            dataCredito = ColunaLida(QStringLiteral("DATA_CREDITO"))](Leitura& l) {
        if (l.cobrancaCaucionada != 1)
            return;
        const QVariant movimento = l.Coluna(dataMovimento);
        if (!movimento.isNull()) {
            l.Define(dataCredito, movimento);
            return;
        }
        const QString texto = guardada(l);
        if (texto == zero)
            return;
        const QVariant data = converte(texto);
        if (!data.isNull())
            l.Define(dataCredito, data);
    };
}

Passo Data8(int posicao, const QString& coluna)
{
    const CampoLido campo = CampoDataDe(posicao, 8, coluna, TipoCampo::DataDDMMAAAA);
    return PassoProprio(
        [campo, c = ColunaLida(coluna)](Leitura& l) { l.DefineDia(c, l.Dia(campo)); }, {campo});
}

LeitorRetorno LeitorCnab240(const Variante240& v)
{
    auto lote = std::make_shared<Lote240>();

    LeitorRetorno r;
    r.bancoArquivo = v.banco;
    r.mensagemNome = v.mensagemNome;
    r.itensLidos = v.itensLidos;
    r.itensComMensagem = {};
    r.leiaute = LeiauteRetorno::Cnab240;
    r.liquida = [liquidamT = v.liquidamT, liquidamU = v.liquidamU](Leitura& l) {
        return contem(segmentoT(l.linha) ? liquidamT : liquidamU, l.Ocorrencia());
    };

    // The batch header keeps its credit date and gives no row.
    RegistroDetalhe cabecalhoLote;
    cabecalhoLote.reconhece = [lote](const QString& linha) {
        if (caractereEm(linha, 8, u'1'))
            lote->dataCredito = CampoTexto(linha, 200, 8);
        return false;
    };

    const auto linhaDoLote = [lote, c = ColunaLida(QStringLiteral("LINHA"))](Leitura& l) {
        l.Campo(c).SetAsDecimal(lote->segmentosT, false);
    };

    RegistroDetalhe t;
    t.reconhece = [lote](const QString& linha) {
        if (!caractereEm(linha, 8, u'3') || !segmentoT(linha))
            return false;
        ++lote->segmentosT;
        lote->linhaDoT = false;
        lote->linhaDoUltimoT = lote->linhaAtual;
        lote->ultimoTPostado = false;
        return true;
    };
    t.passos = {
        Texto(v.controle.inicio, v.controle.largura, "SEU_NUMERO"),
        LeChaveTituloDoControle(v.controle.inicio, v.forma()).Dentro(v.controle.inicio),
        v.formaNumero ? NumeroNaForma(v.nossoNumeroPosicao, v.nossoNumeroTamanho, *v.formaNumero)
                      : Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"),
        LocalizaTitulo(v.banco),
        LeChaveContaDoControle(v.controle.inicio, v.forma()).Dentro(v.controle.inicio),
        LeNumeroConta(v.contaPosicao, v.contaTamanho),
        LeIdentificacaoDoControle(v.controle.inicio, v.forma()),
        LocalizaConta(v.banco),
        Numero(16, 2, "CODIGO_OCORRENCIA"),
        // Every real file carries the bank's fee on the T; the U's other expenses add to it.
        Quantia(v.tarifaPosicao, 15, "VALOR_DESPESA"),
        linhaDoLote,
        BuscaDados(),
    };
    t.aposPost = [lote](Leitura& l) {
        lote->linhaDoT = true;
        lote->ultimoTPostado = true;
        lote->linhaT = l.numeroLinha;
        lote->loteT = CampoTexto(l.linha, 4, 4);
        lote->sequenciaT = sequencia(l.linha);
        lote->recusadosT = l.recusados;
        for (CampoRecusado& c : lote->recusadosT)
            c.registro = QStringLiteral("segmento T da linha %1").arg(l.numeroLinha);
    };

    // A T not followed at once by its U is left alone; so is one at the end of the file.
    r.antesDaLinha = [lote](Leitura& l) {
        lote->linhaAtual = l.numeroLinha;
        if (lote->linhaDoT && !segmentoU(l.linha))
            soltaT(l, *lote);
    };
    r.aoTerminar = [lote](Leitura& l) { soltaT(l, *lote); };

    // Segment U completes the row of its segment T: only the T on the line right before
    // it, of the same batch, with the next sequence number, and only once. Any other U
    // (its T lost, a second U, one before any T) is given to no title: an error row says
    // so, and a T it followed is left alone. Other segments (Y, W and the rest banks
    // send) hold other data and never touch a row.
    RegistroDetalhe u;
    // The U right after a T that gave no row is that pair's: the T's error row says why,
    // and the U gives no second one.
    u.reconhece = [lote](const QString& linha) {
        return segmentoU(linha)
               && !(lote->linhaDoUltimoT > 0 && lote->linhaDoUltimoT == lote->linhaAtual - 1 && !lote->ultimoTPostado);
    };
    u.novaLinha = false;
    u.passos = {
        PassoProprio([lote](Leitura& l) {
            const bool doT = lote->linhaDoT && lote->linhaT == l.numeroLinha - 1
                             && CampoVista(l.linha, 4, 4) == lote->loteT && lote->sequenciaT >= 0
                             && sequencia(l.linha) == lote->sequenciaT + 1;
            if (doT) {
                lote->linhaDoT = false;
                // The T and its U settle as one record: a field of the T that fails its
                // check refuses the pair's settlement as a field of the U would.
                l.recusados.insert(l.recusados.end(), lote->recusadosT.begin(), lote->recusadosT.end());
                return;
            }
            soltaT(l, *lote);
            throw Erro(QStringLiteral("segmento U que não segue o seu segmento T (o da linha anterior, do mesmo "
                                          "lote e com o número seguinte): nenhum título foi baixado"));
        }),
        Data8(138, "DATA_MOVIMENTO"),
        SomaQuantia(108, 15, "VALOR_DESPESA"),
        Quantia(78, 15, "VALOR_PAGO"),
        Data8(146, "DATA_CREDITO"),
        CreditoCaucionado([lote](const Leitura&) { return lote->dataCredito; }, QStringLiteral("00000000"),
                          TextoDataDDMMAAAA),
        PassoProprio([c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) { l.DefineTexto(c, QString()); }),
        linhaDoLote,
        BuscaDados(),
    };

    r.registros = {std::move(cabecalhoLote), std::move(t), std::move(u)};
    return r;
}

constexpr int kSicoob = 756;

QString mensagemSicoob()
{
    return MensagemNomeArquivo(QStringLiteral("Banco do Sicoob"));
}

LeitorRetorno LeitorSicoob400()
{
    LeitorRetorno r;
    r.bancoArquivo = kSicoob;
    r.bancoLiquidacao = kSicoob;
    r.mensagemNome = mensagemSicoob();
    r.itensLidos = {1};
    r.itensComMensagem = {};
    r.cabecalhoPosicao = 95;
    r.cabecalhoTamanho = 6;

    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = {
        Texto(38, 25, "SEU_NUMERO"),
        LeChaveTituloDoControle(38).Dentro(38),
        Texto(63, 11, "NOSSO_NUMERO"),
        LocalizaTitulo(kSicoob),
        LeChaveContaDoControle(38).Dentro(38),
        LeNumeroConta(32, 6),
        LeIdentificacaoDoControle(38),
        LocalizaConta(kSicoob),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        // The fee right after the credit date, as real files carry it.
        Quantia(182, 7, "VALOR_DESPESA"),
        Quantia(254, 13, "VALOR_PAGO"),
        Data(176, 6, "DATA_CREDITO"),
        CreditoCaucionado([](const Leitura& l) { return l.dataCabecalho; }, QStringLiteral("000000"), TextoData),
        PassoProprio([c = ColunaLida(QStringLiteral("MOTIVO_REJEICAO"))](Leitura& l) { l.DefineTexto(c, QString()); }),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    };
    r.registros.push_back(std::move(detalhe));
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

namespace {

// The control field and the keys where the bank's segment T gives them back; its number
// too when the bank's layout has its own place for it (else `sim` is false).
bool LugarDoBanco(Variante240& v)
{
    const kt::layouts::LugarDoTitulo& lugar = kt::layouts::LugarCnab240(v.banco);
    const kt::layouts::LugarDoTitulo& febraban = kt::layouts::LugarCnab240(0);
    v.controle = lugar.controleRetorno;
    v.chaveConta = lugar.chaveConta;
    v.chaveTitulo = lugar.chaveTitulo;
    const bool proprio = lugar.numeroRetorno.inicio != febraban.numeroRetorno.inicio
                         || lugar.numeroRetorno.largura != febraban.numeroRetorno.largura || lugar.forma.digito
                         || lugar.forma.direita > 0;
    if (!proprio)
        return false;
    v.nossoNumeroPosicao = lugar.numeroRetorno.inicio;
    v.nossoNumeroTamanho = lugar.numeroRetorno.largura;
    if (lugar.forma.digito || lugar.forma.direita > 0 || lugar.forma.esquerda > 0)
        v.formaNumero = lugar.forma;
    return true;
}

} // namespace

void ImportaRetornoCobrancaCNAB240(TContextoRetorno*& form)
{
    Variante240 v;
    v.banco = static_cast<int>(form->codigo_banco());
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco ") + TextoCurtoNumero(form->codigo_banco()));
    v.itensLidos = {0, 1};
    // A bank whose segment T has its number in a place of its own is read there whatever
    // the account's layout item; the others by the FEBRABAN rule of the item.
    if (!LugarDoBanco(v)) {
        if (form->Formato() == FormatoRemessa::Cnab400) {
            v.nossoNumeroPosicao = 47;
            v.nossoNumeroTamanho = 11;
        }
    }
    // Santander's files carry the T's fee at 194-208.
    if (v.banco == 33)
        v.tarifaPosicao = 194;
    if (v.banco == 341) {
        v.contaPosicao = 31;
        v.contaTamanho = 5;
        v.liquidamT = {6, 8, 9, 10, 17, 25, 32};
    }
    v.liquidamU = {6, 9, 17, 25};
    LeRetorno(*form, LeitorCnab240(v));
}

void ImportaRetornoCobrancaSicoob(TContextoRetorno*& form)
{
    if (form->Formato() == FormatoRemessa::Cnab400) {
        static const LeitorRetorno leitor400 = LeitorSicoob400();
        LeRetorno(*form, leitor400);
        return;
    }
    Variante240 v;
    v.banco = kSicoob;
    v.mensagemNome = mensagemSicoob();
    v.itensLidos = {0};
    LugarDoBanco(v);
    v.liquidamT = v.liquidamU = {6, 9, 17};
    LeRetorno(*form, LeitorCnab240(v));
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoCnab240()
{
    DescricaoDaFamilia d("cnab240");
    // Sicoob's CNAB 400 file (item 1): the number registered at 63-74 given back at 63-73,
    // without its check digit.
    d.lugares.push_back(Lugar400("Sicoob CNAB 400", 756, {"ex_gera_remessa_cobranca_sicoob"}, {"ex_importa_retorno_cobranca_sicoob"},
                                 kControle, {63, 12, 63}, kComDigito));
    // The FEBRABAN segment T: the control field at 106-130, the number at 38-57 as it
    // stands (Banco do Brasil's agreement and number, left-aligned, as the writer
    // registers them at P 38-57).
    d.lugares.push_back(Lugar240("CNAB 240 FEBRABAN", 1, {106, 25}, {38, 20}, FormaNumero{}, {38, 20}));
    // Bradesco: portfolio (3), zeros (5), the number (11) and its check digit at 38-57;
    // the writer registers no number of its own.
    d.lugares.push_back(Lugar240("CNAB 240 Bradesco", 237, {106, 25}, {38, 20}, FormaNumero{0, true, false, 11}));
    // Itaú: portfolio at 38-40, the number (8) and its check digit at 41-49.
    d.lugares.push_back(Lugar240("CNAB 240 Itaú", 341, {106, 25}, {41, 9}, FormaNumero{0, true, false, 8}));
    // Santander: the number (12) and its check digit at 41-53, the portfolio at 54 and the
    // company's own number at 55-69; the control field at 101-125 (126-127 the currency,
    // 128 and after the payer's inscription).
    d.lugares.push_back(Lugar240("CNAB 240 Santander", 33, {101, 25}, {41, 13}, FormaNumero{}));
    // Sicoob: the number and its check digit (38-47), then the parcel, the modality and
    // the form type; the row keeps the eleven digits of the CNAB 400 return (63-73), the
    // number without its check digit.
    LugarDoTitulo s = Lugar240("CNAB 240 Sicoob", 756, {106, 25}, {38, 20}, FormaNumero{10, true, false, 11});
    s.escritores = {"ex_gera_remessa_cobranca_sicoob"};
    s.leitores = {"ex_importa_retorno_cobranca_sicoob"};
    d.lugares.push_back(std::move(s));
    d.formas = {
        // Sicoob: the number without its check digit in CNAB 400 (63-73, eleven digits); the
        // CNAB 240 field (38-57) gives the number and its check digit (38-47), then the parcel,
        // the modality and the form type.
        {756, 11, FormaNumero{}, FormaNumero{10, true, false, 0}, true},
    };
    return d;
}

} // namespace kt::layouts
