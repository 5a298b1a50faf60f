// The Banco Cruzeiro do Sul return reader. The bank returns, in the document number,
// the title key that the module's Cruzeiro do Sul remittance wrote there; the row's
// title and the title's data come from one key.
#include "layouts/retorno/cruzeirodosul.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/cnab400.h"

namespace kt::layouts::retorno {

namespace {

constexpr int kBanco = 229;

CampoLido CampoCreditoPelaOcorrencia()
{
    return CampoDataDe(111, 6, QStringLiteral("DATA_CREDITO"));
}

// Only the settling occurrences 06, 07 and 08 carry a credit date: their occurrence date.
void CreditoPelaOcorrencia(Leitura& l)
{
    l.Define(QStringLiteral("DATA_CREDITO"), QVariant());
    const int oc = l.Ocorrencia();
    if (l.Texto(111, 6) != u"000000" && (oc == 6 || oc == 7 || oc == 8))
        l.Define(QStringLiteral("DATA_CREDITO"), l.Le(CampoCreditoPelaOcorrencia()));
}

// The document number at 117 is the title key the module's remittance wrote there; the
// row's title and the title its data come from are one and the same: the document's
// title when it is one of the return's company, else the title the line was matched to.
void UmSoTitulo(Leitura& l)
{
    const double documento = l.chaveTitulo;
    const double achado = l.ColunaNumero(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    double chave = achado;
    if (documento > 0 && documento != achado && l.ctx.LocalizaSequencialTitulo(kBanco, documento, QString(), 0) == documento)
        chave = documento;
    l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), chave);
    l.chaveTitulo = chave;
}

LeitorRetorno LeitorCruzeiroDoSul()
{
    LeitorRetorno r;
    r.bancoArquivo = kBanco;
    r.bancoLiquidacao = kBanco;
    r.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Cruzeiro do Sul"));
    r.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Banco Cruzeiro do Sul"));

    return ComDetalhe(std::move(r), {
        LeChaveTituloDoControle(38),
        Texto(63, 12, "NOSSO_NUMERO"),
        LocalizaTitulo(kBanco),
        LeChaveContaDoControle(38),
        LeNumeroConta(32, 5).Dentro(21),
        LeIdentificacaoEmpresa(21, 17),
        LocalizaConta(kBanco),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        PassoProprio(CreditoPelaOcorrencia, {CampoCreditoPelaOcorrencia()}),
        Texto(117, 10, "SEU_NUMERO"),
        LeChaveTitulo(117, 10),
        PassoProprio(UmSoTitulo),
        Quantia(176, 13, "VALOR_DESPESA"),
        Quantia(254, 13, "VALOR_PAGO"),
        PassoProprio([](Leitura& l) { l.Define(QStringLiteral("MOTIVO_REJEICAO"), QString()); }),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    });
}

} // namespace

} // namespace kt::layouts::retorno

void ImportaRetornoCobrancaCruzeiroDoSul(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorCruzeiroDoSul>(*form);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoCruzeiroDoSul()
{
    DescricaoDaFamilia d("cruzeirodosul");
    // Itaú's layout: the document number back at 117-126, where the reader takes the title;
    // the remittance's header has no bank code.
    LugarDoTitulo cs = ComDocumentoItau(Lugar400("Cruzeiro do Sul CNAB 400", 229, {"ex_gera_remessa_cobranca_cruzeirodosul"},
                                                 {"ex_importa_retorno_cobranca_cruzeirodosul"}, kControle, {63, 12, 63}));
    cs.bancoDoCabecalho = 229;
    d.lugares.push_back(std::move(cs));
    d.formas = {FormaComoDada(229)};
    return d;
}

} // namespace kt::layouts
