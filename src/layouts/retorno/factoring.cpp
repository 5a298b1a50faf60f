// Return readers of the factoring companies TrendBank, Factoring NA and Credit Partners.
// Their files pass the Bradesco name check; each settles a fixed list of occurrences.
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/leitor_retorno.h"

#include "core/formato.h"
#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/numero_banco.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/cnab400.h"

#include <QSet>

namespace kt::layouts::retorno {

const TabelaDeMotivos& MotivosCreditPartners()
{
    // Occurrence 3 repeats the motives of 39, all but seven (taken out at the end) and 12
    // (its own text); its rows here are 12 and those 39 has not.
    static const TabelaDeMotivos tabela = TabelaDeMotivos{
        {3, "12", "Código de Ocorrência Inválido"},
        {3, "26", "Título não Aceito para a Operação"},
        {3, "28", "Sacado Proibido de Operar"},
        {3, "32", "DANFE Inválido"},
        {3, "33", "Homologação de Pré-Impresso não Realizada"},
        {3, "36", "Dados Fiscais Inválidos"},
        {3, "37", "Endereço do Sacado Inválido"},
        {3, "38", "Sacado com Restrições Financeiras"},
        {3, "39", "Sacado com Alta Concentração"},
        {3, "40", "Sacado já Definido como Cliente"},
        {3, "41", "Título com Nota Fiscal Cancelada"},
        {3, "42", "Divergências na Nota Fiscal"},
        {3, "43", "Sacado não Paga Factoring"},
        {3, "46", "Responsável pela Impressão não suportado para a conta"},
        {3, "50", "Data de Vencimento fora do Prazo Sugerido"},
        {3, "51", "Sacado do mesmo Grupo Econômico"},
        {3, "52", "Espécie de Título não suportado para a conta"},
        {3, "55", "Sacado não pertence ao mesmo Grupo Econômico"},
        {3, "60", "DACTE Inválido"},
        {3, "61", "CEP sem Suporte para Protesto"},
        {5, "62", "Baixa por ter sido Recomprado"},
        {39, "01", "CEP Inválido"},
        {39, "02", "Estado Inválido"},
        {39, "03", "Título já Baixado"},
        {39, "04", "Título já Liquidado"},
        {39, "05", "CPF ou CNPJ Inválido"},
        {39, "06", "Nosso Número Inválido"},
        {39, "07", "Nosso Número Duplicado"},
        {39, "08", "Valor de Abatimento Inválido"},
        {39, "09", "Título em Cartório"},
        {39, "10", "Registro Duplicado"},
        {39, "11", "Título já Cadastrado"},
        {39, "12", "Código da Instrução/Ocorrência Inválido"},
        {39, "13", "Valor Inválido"},
        {39, "14", "Data de Vencimento Inválida"},
        {39, "15", "Data de Emissão Inválida"},
        {39, "16", "Dados do Sacado Inválidos"},
        {39, "17", "Dados do Desconto Inválidos"},
        {39, "18", "Prazo de Protesto Inválido"},
        {39, "19", "Protesto Emitido"},
        {39, "20", "Protesto não Permitido"},
        {39, "21", "Dados do Sacador Avalista Inválidos"},
        {39, "22", "Número Inválido"},
        {39, "23", "Título não Cadastrado"},
        {39, "24", "Banco Inválido"},
        {39, "25", "Abatimento + Desconto Maior que o Valor do Título"},
        {39, "27", "Instrução não Permitida para a Conta"},
        {39, "30", "Título já Vencido"},
        {39, "31", "Prazo de Prorrogação Inválido"},
        {39, "34", "Instrução não Autorizada pela Agência Bancária"},
        {39, "44", "Prorrogação para Mesma Data ou Anterior"},
        {39, "45", "Já existe esta Instrução em andamento"},
        {42, "56", "Título Indevido"},
        {42, "57", "Título Aceito"},
        {42, "58", "Divergências na Mercadoria"},
        {42, "59", "Problemas na Entrega do Boleto"},
        {75, "53", "Título Recomprado"},
        {75, "54", "Título Faturizado"},
    }.Completa(3, 39).Retira({{3, "06"}, {3, "27"}, {3, "30"}, {3, "31"}, {3, "34"}, {3, "44"}, {3, "45"}});
    return tabela;
}

const TabelaDeMotivos& MotivosFactoringNa()
{
    static const TabelaDeMotivos tabela = MotivosCreditPartners()
        .SoGrupos({3, 39})
        .Retira({{3, "36"}, {3, "37"}, {3, "38"}, {3, "39"}, {3, "40"}, {3, "41"}, {3, "42"}, {3, "43"},
                 {3, "46"}, {3, "50"}, {3, "51"}, {3, "52"}, {3, "55"}, {3, "60"}, {3, "61"}, {39, "44"},
                 {39, "45"}});
    return tabela;
}

QString DescreveMotivoTrendBank(const QString& ocorrencia, const QString& codigo)
{
    // One list for the three occurrences, kept under occurrence 0.
    static const TabelaDeMotivos lista{
        {0, "0000", "Instrução Aprovada"},
        {0, "0002", "Código do Registro de Detalhe Inválido"},
        {0, "0003", "Código de Ocorrência inválido"},
        {0, "0004", "Código de Ocorrência não permitida para esta carteira"},
        {0, "0005", "Código de Ocorrência não numérico"},
        {0, "0007", "Código da empresa inválido"},
        {0, "0008", "Nosso número inválido"},
        {0, "0009", "Nosso número duplicado"},
        {0, "0010", "Carteira inválida"},
        {0, "0016", "Data de vencimento inválida"},
        {0, "0021", "Espécie do título inválida"},
        {0, "0022", "Espécie do título não permitida para a carteira"},
        {0, "0024", "Data de emissão inválida"},
        {0, "0029", "Valor do desconto inválido"},
        {0, "0031", "Concessão de desconto já existente"},
        {0, "0033", "Valor do abatimento inválido"},
        {0, "0034", "Concessão de abatimento já existente"},
        {0, "0038", "Prazo para protesto inválido"},
        {0, "0039", "Pedido de protesto não permitido para o título"},
        {0, "0040", "Título com ordem de protesto emitido"},
        {0, "0041", "Pedido de cancelamento/sustação para título sem instrução de protesto"},
        {0, "0060", "Movimento para título não cadastrado"},
        {0, "0101", "CGC ou CPF inválido"},
        {0, "0102", "CEP inválido"},
        {0, "0103", "Número do título não inválido"},
        {0, "0104", "Valor do título não informado"},
        {0, "0105", "Data de emissão não informada"},
        {0, "0106", "Data de vencimento inválida"},
        {0, "0107", "Espécie do título inválida"},
        {0, "0108", "Nosso número inválido"},
        {0, "0109", "Códido do registro de detalhe inválido"},
        {0, "0110", "Código do ocorrência inválido"},
        {0, "0111", "Sacado com título protestado"},
        {0, "0112", "Sacado com cheque devolvido"},
        {0, "0113", "Sacado com limite de crédito ultrapassado"},
        {0, "0114", "Título com prazo longo"},
        {0, "0115", "Cedente com limite de crédito ultrapassado"},
        {0, "0116", "Nome do sacado inválido"},
        {0, "0150", "Título recusado na operação"},
        {0, "9001", "Nome do arquivo inválido"},
        {0, "9002", "Identificação do registro header inválido"},
        {0, "9003", "Código de serviço inválido"},
        {0, "9004", "Tamanho do registro inválido"},
        {0, "9005", "Código do cliente no header inválido"},
        {0, "9006", "Data de gravação inválida"},
        {0, "9007", "Sequencial do registro header inválido"},
        {0, "9008", "Código do cliente no registro detalhe inválido"},
        {0, "9009", "Sequencial do registro detalhe inválido"},
        {0, "9010", "Sequencial do registro trailler inválido"},
        {0, "9011", "Registro inválido"},
        {0, "9012", "Código de barras inválido"},
        {0, "9013", "Título já existente com o código informado"},
    };
    if (ocorrencia != u"03" && ocorrencia != u"27" && ocorrencia != u"32")
        return QString();
    return lista.Texto(0, codigo);
}

namespace {

// The name check of the three is the one registered for Bradesco.
constexpr int kBancoArquivo = 237;

void FixaData(Leitura& l, const QString& coluna, const QString& texto)
{
    l.Define(coluna, QVariant());
    l.Define(coluna, TextoData(texto));
}

LeitorRetorno LeitorTrendBank()
{
    LeitorRetorno r;
    r.bancoArquivo = kBancoArquivo;
    r.familia = FamiliaCabecalho::Bradesco;
    r.mensagemNome = QStringLiteral("Nome do arquivo fora do padrão para a Factoring TrendBank.\rVerifique os "
                                    "prefixos e extensões de retorno, cadastrados no Banco.");
    r.mensagemLayout = QStringLiteral("Layout \"CNAB240\" não disponível para a Factoring TrendBank.");
    r.liquida = LiquidaNasOcorrencias({6, 15, 17});

    return ComDetalhe(std::move(r), {
        Nulo("CODIGO_EMPRESA_BANCO"),
        // The control field begins at 31: the account key (10) and the title key (15).
        Texto(31, 32, "SEU_NUMERO"),
        // The key is taken as the title without a lookup: one cut by the end of the line
        // (12345 read as 1234) would be another title, so it gives none.
        LeChaveTituloDoControle(31).Dentro(31),
        PassoProprio([](Leitura& l) { l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), l.chaveTitulo); }),
        Texto(63, 10, "NOSSO_NUMERO"),
        LeChaveContaDoControle(31).Dentro(31),
        // The account is searched by its key; the searches by number and company code run
        // with these fixed values.
        PassoProprio([](Leitura& l) {
            l.numeroConta = 0;
            l.identificacaoEmpresaBanco = QStringLiteral("0");
        }),
        LocalizaConta(0),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        PassoProprio([](Leitura& l) { l.Define(QStringLiteral("VALOR_DESPESA"), 0.0); }),
        // Titles go to the bank on the Bradesco layout (the writer's file) and come back on
        // it: the paid amount is at 254-266, as in every file of that layout.
        Quantia(254, 13, "VALOR_PAGO"),
        // The credit date of the same layout (279 is inside the interest, 267-279).
        DataComCabecalho(296, 6, "DATA_CREDITO", 111),
        PassoProprio([](Leitura& l) {
            l.Define(QStringLiteral("MOTIVO_REJEICAO"), DescreveMotivoTrendBank(l.Texto(109, 2), l.Texto(302, 4)));
        }),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    });
}

// The credit date at 296, the occurrence date when it is 000000 or the account is
// pledged collection, the header's when the line has none.
void CreditoFactoringNa(Leitura& l)
{
    const QString coluna = QStringLiteral("DATA_CREDITO");
    int posicao = l.cobrancaCaucionada == 1 ? 111 : 296;
    QString texto = l.Texto(posicao, 6);
    if (texto == u"000000")
        texto = l.Texto(posicao = 111, 6);
    l.Confere(posicao, 6, TipoCampo::DataDDMMAA, coluna);
    if (texto.isEmpty() && !l.dataCabecalho.isEmpty())
        texto = l.dataCabecalho;
    FixaData(l, coluna, texto);
}

LeitorRetorno LeitorFactoringNa()
{
    VarianteBocomBBM107 v;
    v.banco = kBancoArquivo;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Bradesco"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Factoring NA"));
    v.itensLidos = {1};
    v.cabecalhoPosicao = 296;
    v.identificacaoEmpresa = false;
    v.nossoNumeroPosicao = 63;
    v.nossoNumeroTamanho = 17;
    // Its lines carry no company identification for the account search.
    v.identificacaoTamanho = 0;
    v.copiaDataOperacao = false;
    v.encargos = false;
    v.credito = PassoProprio(CreditoFactoringNa);
    v.motivosPosicao = 319;
    v.motivosTamanho = 20;
    v.motivos = &MotivosFactoringNa();
    v.liquida = LiquidaNasOcorrencias({5, 36, 37, 53});
    LeitorRetorno r = LeitorLayoutBocomBBM107(v);
    r.familia = FamiliaCabecalho::Bradesco;
    return r;
}

// Credit Partners names the title by its own identifier once processing has copied it
// onto the title; the first return of a title is matched by the bank's title number (a
// number cut by the end of the line matches none).
Passo LocalizaTituloCreditPartners()
{
    const CampoLido campo = CampoTextoDe(189, 9, QStringLiteral("IDENTIFICADOR_TITULO_BANCO"));
    return PassoProprio(
        [campo](Leitura& l) {
            const QString texto = l.Texto(campo);
            double identificador = 0;
            // A text that is not a number leaves the column empty (and the title is looked
            // up by its bank number) instead of failing the line's row.
            if (TryStrToFloat(texto, identificador))
                l.Define(QStringLiteral("IDENTIFICADOR_TITULO_BANCO"), identificador);
            else
                l.Define(QStringLiteral("IDENTIFICADOR_TITULO_BANCO"), QVariant());
            double chave = l.ctx.LocalizaTituloFactoring(341, identificador);
            if (chave == 0 && !l.chaveRecusada) {
                const QString nosso = l.Coluna(QStringLiteral("NOSSO_NUMERO")).toString();
                chave = l.ctx.LocalizaSequencialTitulo(341, 0, nosso, 0);
                // The writer sends the title's number followed by Itaú's check digit, nine
                // digits in all: the title is the one of Itaú's number they stand for.
                const QString numero = kt::layouts::NumeroCanonico(341, nosso);
                if (chave == 0 && !numero.isEmpty())
                    chave = l.ctx.LocalizaSequencialTitulo(341, 0, numero, 0);
            }
            l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), chave);
            l.chaveTitulo = chave;
        },
        {campo});
}

LeitorRetorno LeitorCreditPartners()
{
    LeitorRetorno r;
    r.bancoArquivo = kBancoArquivo;
    r.familia = FamiliaCabecalho::Bradesco;
    r.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Bradesco"));
    r.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Bradesco"));
    r.liquida = LiquidaNasOcorrencias({5, 36, 37, 43, 72});

    // Its lines name no account: they are the return's account's, as the file is; without
    // one the lines stay without an account, and processing posts none of them.
    return ComDetalhe(std::move(r), {
        Nulo("CODIGO_EMPRESA_BANCO"),
        Numero(24, 6, "CODIGO_EMPRESA_BANCO"),
        Texto(38, 25, "SEU_NUMERO"),
        Texto(63, 17, "NOSSO_NUMERO"),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        Texto(117, 10, "NUMERO_TITULO"),
        Data(147, 6, "DATA_VENCIMENTO"),
        LocalizaTituloCreditPartners(),
        PassoProprio([](Leitura& l) {
            l.chaveConta = l.ctx.contaDoRetorno();
            l.numeroConta = 0;
            l.identificacaoEmpresaBanco.clear();
        }),
        LocalizaConta(341),
        Quantia(241, 13, "VALOR_DESCONTO"),
        Quantia(254, 13, "VALOR_PAGO"),
        Data(296, 6, "DATA_CREDITO"),
        Motivos(378, 8, MotivosCreditPartners()),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    });
}

} // namespace

} // namespace kt::layouts::retorno

void ImportaRetornoCobrancaTrendBank(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorTrendBank>(*form);
}

void ImportaRetornoCobrancaFactoringNa(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorFactoringNa>(*form);
}

void ImportaRetornoCobrancaCreditPartners(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorCreditPartners>(*form);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoFactoring()
{
    DescricaoDaFamilia d("factoring");
    // Factoring NA: its number at 63-79; the remittance's header names the factoring
    // company (999), the return comes from Bradesco.
    LugarDoTitulo na = Lugar400("Factoring NA CNAB 400", 237, {"ex_gera_remessa_cobranca_factoring_na"},
                                {"ex_importa_retorno_cobranca_factoring_na"}, kControle, {63, 17, 63});
    na.bancoDoCabecalho = 237;
    na.ocorrenciaPaga = "05";
    d.lugares.push_back(std::move(na));
    // TrendBank: its control field of 32 at 31-62, the title key at 41-55.
    LugarDoTitulo tb = Lugar400("TrendBank CNAB 400", 0, {"ex_gera_remessa_cobranca_trend_bank"},
                                {"ex_importa_retorno_cobranca_trend_bank"}, {31, 32, 31}, {});
    tb.chaveConta = {31, 10};
    tb.chaveTitulo = {41, 15};
    tb.bancoDoCabecalho = 237;
    d.lugares.push_back(std::move(tb));
    // Credit Partners names its titles by the bank's number alone; its return comes from
    // Bradesco (237 in the header, Bradesco's file names), a title paid under occurrence 05.
    LugarDoTitulo cp = Lugar400("Credit Partners CNAB 400", 341, {"ex_gera_remessa_cobranca_creditpartners"},
                                {"ex_importa_retorno_cobranca_creditpartners"}, kSemChave, {63, 17, 63});
    cp.bancoDoCabecalho = 237;
    cp.ocorrenciaPaga = "05";
    d.lugares.push_back(std::move(cp));
    d.formas = {FormaComoDada(0)};
    d.semLeitor = {
        {"ex_gera_remessa_cobranca_intercap", "nenhum leitor do INTERCAP"},
        {"ex_gera_remessa_cobranca_zfac", "nenhum leitor da ZFAC"},
    };
    // Credit Partners and Factoring NA: the same motives, Factoring NA without the address's
    // own (its table has not 03/37).
    const std::vector<CodigoDeRecusa> comuns = {
        {Conferencia::Cep, 3, "01"},  {Conferencia::Uf, 3, "02"},   {Conferencia::Inscricao, 3, "05"},
        {Conferencia::Valor, 3, "13"}, {Conferencia::Nome, 3, "16"}, {Conferencia::Cidade, 3, "16"},
        {Conferencia::Desconto, 3, "25"},
    };
    RecusasDescritas creditPartners{"Credit Partners", retorno::MotivosCreditPartners(), comuns};
    creditPartners.codigos.push_back({Conferencia::Endereco, 3, "37"});
    RecusasDescritas factoringNa{"Factoring NA", retorno::MotivosFactoringNa(), comuns};
    factoringNa.codigos.push_back({Conferencia::Endereco, 3, "16"});
    d.recusas = {std::move(creditPartners), std::move(factoringNa),
                 {"TrendBank",
                  // One list for the occurrences that give motives.
                  [](int ocorrencia, const QString& codigo) {
                      return retorno::DescreveMotivoTrendBank(QStringLiteral("%1").arg(ocorrencia, 2, 10, QChar(u'0')), codigo);
                  },
                  {
                      {Conferencia::Inscricao, 3, "0101"},
                      {Conferencia::Cep, 3, "0102"},
                      {Conferencia::Valor, 3, "0104"},
                      {Conferencia::Nome, 3, "0116"},
                      {Conferencia::Desconto, 3, "0029"},
                      {Conferencia::NossoNumero, 3, "0108"},
                  }}};
    return d;
}

} // namespace kt::layouts
