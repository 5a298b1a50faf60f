// Caixa's return readers. The detail line does not carry the company's account: a first
// pass takes the beneficiary's code from the header and every line's account lookup
// uses it. The two readers differ in the width of that code (6 or 7 digits). Nor does it
// carry the title's key: titles are found by the bank's number.
#include "layouts/retorno/caixa.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/descricao_banco.h"
#include "layouts/retorno/safra.h"

namespace kt::layouts::retorno {

const TabelaDeMotivos& MotivosCaixa()
{
    static const TabelaDeMotivos tabela{
        {0, "01", "Movimento sem Beneficiário Correspondente"},
        {0, "02", "Movimento sem Título Correspondente"},
        {0, "08", "Movimento para título já com movimentação no dia"},
        {0, "09", "Nosso Número não pertence ao Beneficiário"},
        {0, "10", "Inclusão de título já existente na base"},
        {0, "12", "Movimento duplicado"},
        {0, "13", "Entrada Inválida para Cobrança Caucionada (Beneficiário não possui conta Caução)"},
        {0, "20", "CEP do Pagador não encontrado (não foi possível a determinação da Agência Cobradora para o título)"},
        {0, "21", "Agência cobradora não encontrada (agência designada para cobradora não cadastrada no sistema)"},
        {0, "22", "Agência Beneficiário não encontrada (Agência do Beneficiário não cadastrada no sistema)"},
        {0, "45", "Data de Vencimento com prazo superior ao limite"},
        {0, "49", "Movimento inválido para título Baixado/Liquidado"},
        {0, "50", "Movimento inválido para título enviado a Cartório"},
        {0, "54", "Faixa de CEP da Agência Cobradora não abrange CEP do Pagador"},
        {0, "55", "Título já com opção de Devolução"},
        {0, "56", "Processo de Protesto em andamento"},
        {0, "57", "Título já com opção de Protesto"},
        {0, "58", "Processo de devolução em andamento"},
        {0, "59", "Novo prazo p/ Protesto/Devolução inválido"},
        {0, "76", "Alteração do prazo de protesto inválida"},
        {0, "77", "Alteração do prazo de devolução inválida"},
        {0, "81", "CEP do Pagador inválido"},
        {0, "82", "CNPJ/CPF do Pagador inválido (dígito não confere)"},
        {0, "83", "Número do Documento (seu número) inválido"},
        {0, "84", "Protesto inválido para título sem Número do documento (seu número)"},
    };
    return tabela;
}

namespace {

constexpr int kCaixa = 104;

struct VarianteCaixa {
    int cabecalhoPosicao, cabecalhoTamanho;          // beneficiary's code in the header
    int identificacaoPosicao, identificacaoTamanho;  // and in the detail line
    bool copiaDataOperacao;
};

// The last header of the file wins; without one the number stays 0.
bool leContaDoCabecalho(Leitura& l, int posicao, int tamanho)
{
    l.numeroConta = 0;
    for (const QString& linha : std::as_const(l.linhas)) {
        if (CampoTexto(linha, 1, 1) == u"0")
            l.numeroConta = CampoNumero(linha, posicao, tamanho);
    }
    return true;
}

// One group of three characters at 80; its characters 2-3 are the code, valid for any
// occurrence.
Passo MotivoCaixa()
{
    static const TabelaMotivos tabela = [](int, const QString& codigo) { return MotivosCaixa().Texto(0, codigo); };
    const CampoLido campo = CampoTextoDe(80, 3, QStringLiteral("MOTIVO_REJEICAO"));
    return PassoProprio([campo](Leitura& l) {
        QString resto = l.Texto(campo);
        l.motivo.clear();
        while (!resto.isEmpty()) {
            const QString codigo = CampoTexto(resto, 2, 2);
            resto.remove(0, 3);
            if (!codigo.isEmpty())
                AdicionaMotivo(l, tabela, codigo);
        }
        l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
    }, {campo});
}

LeitorRetorno leitorCaixa(const VarianteCaixa& v)
{
    std::vector<Passo> p{
        // 117-126 gives back the document number the remittance wrote at 111-120, the
        // title's NUMERO_TITULO, not its key: read as a key it would find another title
        // (document 12345 is title key 12345). The title is found by the bank's number.
        Texto(117, 10, "SEU_NUMERO"),
        PassoProprio([](Leitura& l) { l.chaveTitulo = 0; }),
        Texto(57, 17, "NOSSO_NUMERO"),
        LocalizaTitulo(kCaixa),
        LeIdentificacaoEmpresa(v.identificacaoPosicao, v.identificacaoTamanho),
        // The account is found by the header's number, never by a key of the line.
        PassoProprio([](Leitura& l) { l.chaveConta = 0; }),
        LocalizaConta(kCaixa),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
    };
    if (v.copiaDataOperacao)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(241, 13, "VALOR_DESCONTO"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    p.push_back(Data(294, 6, "DATA_CREDITO"));
    p.push_back(MotivoCaixa());

    LeitorRetorno r = LeitorCnab400(kCaixa, MensagemNomeArquivo(QStringLiteral("Banco Caixa")),
                                    MensagemLayoutCnab240(QStringLiteral("banco Caixa")), std::move(p));
    r.antesDoLaco = [v](Leitura& l) { return leContaDoCabecalho(l, v.cabecalhoPosicao, v.cabecalhoTamanho); };
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaCaixa(TContextoRetorno*& form)
{
    // The 6-digit beneficiary's code: 31-36 of the header, 22-27 of the detail line.
    static const LeitorRetorno leitor = leitorCaixa({31, 6, 22, 6, false});
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaCaixaV2(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = leitorCaixa({31, 7, 21, 7, true});
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoCaixa()
{
    DescricaoDaFamilia d("caixa");
    // Caixa's return gives the company's document number back where its reader takes the
    // key (117-126), and the writer registers the title number there, not the key: the
    // titles meet by the bank's number alone.
    d.lugares.push_back(Lugar400("Caixa CNAB 400", 104,
                                 {"ex_gera_remessa_cobranca_caixa", "ex_gera_remessa_cobranca_caixav2", "ex_gera_remessa_cobranca_caixav3"},
                                 {"ex_importa_retorno_cobranca_caixa", "ex_importa_retorno_cobranca_caixav2"}, kSemChave, {57, 17, 57}));
    d.formas = {FormaComoDada(104)};
    return d;
}

} // namespace kt::layouts
