// Readers of the Banco Rural and Banco Indusval CNAB 400 return files.
#include "layouts/retorno/rural.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/abc_brasil.h"

namespace kt::layouts::retorno {

// FlagsDoRural walks these rows from top to bottom, so their order is the order in which the texts
// of a title with several flags are put together. A position counts from 1 and must never be 0,
// because the reader subtracts one to index the field; the last row, 61, is also the field's last
// character. A position without a row, such as 24 or 41, adds no text when its flag is set.
const std::vector<FlagRural>& FlagsRural()
{
    static const std::vector<FlagRural> flags{
        {1, "CÓDIGO MOEDA INVÁLIDO"},
        {2, "CÓDIGO MOEDA INVÁLIDO PARA SEGURO - REAIS"},
        {3, "CÓDIGO MOEDA / MORA INCONSISTENTES"},
        {4, "VALOR EM REAIS - MORA EM MOEDA"},
        {5, "PROIBIDO PROTESTAR - TÍTULO NÃO VENCIDO"},
        {6, "ESPÉCIE DOCUMENTO INVÁLIDA"},
        {7, "ESPÉCIE DOCUMENTO INEXISTENTE"},
        {8, "TIPO DE OPERAÇÃO INV. P/ SEGUROS C/ IOS"},
        {9, "TIPO DE OPERAÇÃO INEXISTENTE"},
        {10, "CONTRATO PROIBIDO PARA ESTA CARTEIRA"},
        {11, "FALTA NÚMERO DO CONTRATO"},
        {12, "PROIBIDO INFORMAR TIPO DE CONTA"},
        {13, "TIPO DE CONTA DO CONTRATO INEXISTENTE"},
        {14, "DÍGITO DO CONTRATO NÃO CONFERE"},
        {15, "CONTRATO INEXISTENTE"},
        {16, "DATA DA EMISSÃO INVÁLIDA"},
        {17, "VALOR DO TÍTULO INVÁLIDO"},
        {18, "DATA VENCIMENTO INVÁLIDA"},
        {19, "DATA DE VENCIMENTO ANTERIOR À EMISSÃO"},
        {21, "FALTA VENCIMENTO DESCONTO"},
        {21, "DATA VENCIMENTO DESCONTO INVÁLIDA"},
        {22, "DATA DESCONTO POSTERIOR AO VENCIMENTO"},
        {23, "FALTA VALOR DESCONTO"},
        {25, "BANCO/AGÊNCIA COBRADOR INEXISTENTE"},
        {27, "VALOR/TAXA DE MORA MUITO ALTO"},
        {28, "FALTA CEP, BANCO E AGÊNCIA COBRADOR"},
        {29, "FALTA NOME DO SACADO"},
        {30, "FALTA ENDEREÇO"},
        {31, "FALTA CIDADE"},
        {32, "FALTA ESTADO"},
        {33, "ESTADO INVÁLIDO"},
        {34, "FALTA CPF/CGC DO SACADO"},
        {35, "FALTA NUMERAÇÃO - BLOQUETE CLIENTE"},
        {36, "TÍTULO PRÉ-NUMERADO JÁ EXISTENTE"},
        {37, "DÍGITO NOSSO NÚMERO NÃO CONFERE"},
        {38, "SERVIÇO INVÁLIDO"},
        {39, "REGISTRO 2 - MENSAGEM INVÁLIDO OU INEXIST."},
        {40, "DÍGITO DO CLIENTE /CONTRATO COM ERRO"},
        {42, "TÍTULO INEXISTENTE"},
        {43, "TÍTULO LIQUIDADO"},
        {44, "TÍTULO NÃO PODE SER BAIXADO"},
        {45, "VALOR NOMINAL INCORRETO"},
        {47, "FALTA TIPO DE CONTA DO CONTRATO"},
        {48, "CPF/CNPJ DO SACADOR COM ERRO"},
        {49, "CPF/CNPJ DO SACADOR IGUAL CPF/CNPJ DO CEDENTE"},
        {50, "CPF/CNPJ DO SACADOR IGUAL CPF/CNPJ DO SACADO"},
        {52, "VALOR ABATIMENTO INVÁLIDO"},
        {55, "FALTA TIPO DE PESSOA PARA ALTERAR CGC/CPF"},
        {56, "CPF/CNPJ DO SACADO COM ERRO"},
        {59, "ACEITE INVÁLIDO PARA ESPÉCIE DOCUMENTO"},
        {60, "ALTERAÇÃO PRAZO PROTESTO INVÁLIDO"},
        {61, "DEPOSITÁRIA NÃO CADASTRADA"},
    };
    // The table is a function-local static: it is built on the first call, and the reference stays
    // valid for callers afterwards.
    return flags;
}

// The codes run from 51 to 83 without a gap and are kept as two-character text, all under
// occurrence 0. A lookup must therefore pass 0 and not the record's own occurrence, which is what
// the lambda in LeitorIndusval does.
const TabelaDeMotivos& MotivosIndusval()
{
    static const TabelaDeMotivos tabela{
        {0, "51", "Ocorrencia Aceita"},
        {0, "52", "Especie de Titulo Invalido"},
        {0, "53", "Nome do Sacado Invalido"},
        {0, "54", "Endereco do Sacado Invalido"},
        {0, "55", "CEP Irregular"},
        {0, "56", "CGC/CPF Sacado Invalido"},
        {0, "57", "Sacador/Avalista Invalido"},
        {0, "58", "Codigo de Ocorrencia Invalido"},
        {0, "59", "Nosso Numero Invalido"},
        {0, "60", "Carteira Invalida"},
        {0, "61", "Data de Vencimento Invalida"},
        {0, "62", "Valor do Titulo Invalido"},
        {0, "63", "Data de Emiss?o Invalida"},
        {0, "64", "Prazo Protesto Invalido"},
        {0, "65", "Entrada de Titulo ja Cadastrado"},
        {0, "66", "Movimento de Titulo n?o Cadastrado"},
        {0, "67", "Valor Abatimento Invalido"},
        {0, "68", "Codigo de Banco Invalido"},
        {0, "69", "Aceite Invalido"},
        {0, "70", "CPF/CGC Sacado = Cedente"},
        {0, "71", "Instruc?o Invalida"},
        {0, "72", "Identificac?o do Titulo Invalida"},
        {0, "73", "Data de Abatimento Invalida"},
        {0, "74", "Banco Destinac?o Automatica Invalida"},
        {0, "75", "Sacado Bloqueado"},
        {0, "76", "Cedente Invalido"},
        {0, "77", "Valor Juros de Mora Invalido"},
        {0, "78", "Codigo de Instruc?o Invalido"},
        {0, "79", "Liquidac?o Invalida"},
        {0, "80", "Titulo Protestado"},
        {0, "81", "Movimentac?o para Titulo Baixado"},
        {0, "82", "Estorno para Titulo Aberto"},
        {0, "83", "Cep sem local cobrador"},
    };
    return tabela;
}

namespace {

// The flags take up 334-394 and end right before the sequence number at 395. FlagsDoRural needs
// this field twice, to read it and to name it to PassoProprio, so both take it from here and
// cannot drift apart.
CampoLido CampoFlagsRural()
{
    return CampoTextoDe(334, 61, QStringLiteral("MOTIVO_REJEICAO"));
}

// The flag field trimmed as a whole; positions count from its first character, and a
// position past its end is not set.
Passo FlagsDoRural()
{
    // Each "1" in the field adds the text of its position. A field starting "0100001" has
    // positions 2 and 7 set, so the motive gets "CÓDIGO MOEDA INVÁLIDO PARA SEGURO - REAIS" and
    // then "ESPÉCIE DOCUMENTO INEXISTENTE".
    return PassoProprio([](Leitura& l) {
        const QString campo = l.Texto(CampoFlagsRural());
        // The loop only appends, so the motive has to start empty.
        l.motivo.clear();
        for (const FlagRural& f : FlagsRural()) {
            // The size test must come first: it keeps the index inside a field that trimming has
            // made shorter than 61 characters.
            if (f.posicao <= campo.size() && campo[f.posicao - 1] == u'1')
                AcrescentaTextoMotivo(l, QString::fromUtf8(f.texto));
        }
        // The column is written even when no flag was set, and then receives the empty motive.
        l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
    }, {CampoFlagsRural()});
}

// From the occurrence code on, both readers read alike but for the credit date and
// the motive.
void AcrescentaFinal(std::vector<Passo>& p, int posicaoCredito, Passo motivo)
{
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    // The credit date is the one position that differs between the two callers: 296-301 for Rural,
    // 315-320 for Indusval.
    p.push_back(Data(posicaoCredito, 6, "DATA_CREDITO"));
    p.push_back(std::move(motivo));
    p.push_back(Numero(395, 6, "LINHA"));
    p.push_back(BuscaDados());
}

LeitorRetorno LeitorRural()
{
    // Each lookup follows the steps that read what it searches by: the title key and the bank's
    // number come before LocalizaTitulo, the account key and the company identification at 18-31
    // before LocalizaConta. Moving a lookup up would make it search without them.
    std::vector<Passo> p{
        Texto(38, 25, "SEU_NUMERO"),
        LeChaveTituloDoControle(38).Dentro(38),
        Texto(63, 7, "NOSSO_NUMERO"),
        LocalizaTitulo(453),
        LeChaveContaDoControle(38).Dentro(38),
        LeIdentificacaoEmpresa(18, 14),
        LocalizaConta(453),
    };
    AcrescentaFinal(p, 296, FlagsDoRural());
    return LeitorSemCabecalho(453, MensagemNomeArquivo(QStringLiteral("Banco Rural")),
                              MensagemLayoutCnab240(QStringLiteral("Rural")), std::move(p), 453);
}

LeitorRetorno LeitorIndusval()
{
    // The identification at 18-37 is read twice on purpose: once into its column and once for the
    // account lookup, which has nothing else to go by here.
    std::vector<Passo> p{
        // The empty text a number column is given stays null.
        Nulo("CODIGO_EMPRESA_BANCO"),
        Texto(18, 20, "IDENTIFICACAO_EMPRESA"),
        LeIdentificacaoEmpresa(18, 20),
        Texto(38, 25, "SEU_NUMERO"),
        // The writer registers the titles under 653 with the control field at 38-62 (the
        // account key, then the title key at 48-62): they come back so.
        LeChaveTituloDoControle(38).Dentro(38),
        Texto(63, 20, "NOSSO_NUMERO"),
        LocalizaTitulo(653),
        // The line carries no account key, and its title number is no account number:
        // the account is found by the company's identification.
        PassoProprio([](Leitura& l) {
            l.chaveConta = 0;
            l.numeroConta = 0;
        }),
        LocalizaConta(653),
    };
    // TabelaMotivos is the function type MotivosComTexto takes, not the table type
    // TabelaDeMotivos. The lambda ignores the occurrence it is given, so code "60" yields
    // "Carteira Invalida" whether the record's occurrence is 3 or 26.
    const TabelaMotivos porCodigo = [](int, const QString& codigo) { return MotivosIndusval().Texto(0, codigo); };
    AcrescentaFinal(p, 315, MotivosComTexto(334, 2, porCodigo));
    return LeitorSemCabecalho(653, MensagemNomeArquivo(QStringLiteral("Indusval")),
                              MensagemLayoutCnab240(QStringLiteral("Indusval")), std::move(p), 653);
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaRural(TContextoRetorno*& form)
{
    // The reader depends on nothing in the form, so it is built on the first import and shared by
    // later ones. The form is dereferenced without a test and must not be null.
    static const LeitorRetorno leitor = LeitorRural();
    LeRetorno(*form, leitor);
}

void ImportaRetornoCobrancaIndusval(TContextoRetorno*& form)
{
    static const LeitorRetorno leitor = LeitorIndusval();
    LeRetorno(*form, leitor);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoRural()
{
    DescricaoDaFamilia d("rural");
    // The reader finds the account by the company's identification at 18-37 alone.
    LugarDoTitulo iv = Lugar400("Indusval CNAB 400", 653, {"ex_gera_remessa_cobranca_indusval"},
                                {"ex_importa_retorno_cobranca_indusval"}, kControle, {71, 12, 63});
    // Position and length, so 18-37 in both the remittance and the return, the same range
    // LeitorIndusval reads. It has to be set before the move below, which gives the place away.
    iv.identificacaoRemessa = iv.identificacaoRetorno = {18, 20};
    d.lugares.push_back(std::move(iv));
    // The number and its check digit at 63-70; the reader reads the number alone.
    d.lugares.push_back(Lugar400("Rural CNAB 400", 453, {"ex_gera_remessa_cobranca_rural"}, {"ex_importa_retorno_cobranca_rural"},
                                 kControle, {63, 8, 63}, kComDigito));
    // Only Rural's number 453 gets a form; Indusval's 653 is described by its place alone.
    d.formas = {FormaComoDada(453)};
    return d;
}

} // namespace kt::layouts
