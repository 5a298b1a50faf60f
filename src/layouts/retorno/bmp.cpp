// The BMP Money Plus return reader. Its file is the Bradesco return layout; only the
// control field differs, since the BMP remittance writes the title key there alone.
#include "layouts/retorno/bmp.h"

#include "layouts/contexto_retorno.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/cnab400.h"

namespace kt::layouts::retorno {

const TabelaDeMotivos& MotivosBMP()
{
    static const TabelaDeMotivos tabela{
        {2, "00", "Ocorrência aceita"},
        {2, "01", "Código do Banco inválido"},
        {2, "02", "Pendente de Autorização (Autorização Débito Automático)"},
        {2, "03", "Pendente de Ação do Pagador (autorização Débito Automática – DATA VENCIMENTO)"},
        {2, "04", "Código do movimento não permitido para a carteira"},
        {2, "15", "Características da cobrança incompatíveis"},
        {2, "17", "Data de vencimento anterior a data de emissão"},
        {2, "21", "Espécie do Título inválido"},
        {2, "24", "Data da emissão inválida"},
        {2, "27", "Valor/taxa de juros mora inválido"},
        {2, "43", "Prazo para baixa e devolução inválido"},
        {2, "45", "Nome do Pagador inválido"},
        {2, "46", "Tipo/num. de inscrição do Pagador inválidos"},
        {2, "47", "Endereço do Pagador não informado"},
        {2, "48", "CEP Inválido"},
        {2, "50", "CEP referente a Banco correspondente"},
        {2, "53", "Nº de inscrição do Pagador/avalista inválidos (CPF/CNPJ)"},
        {2, "54", "Pagador/avalista não informado"},
        {2, "86", "Seu número do documento inválido"},
        {2, "87", "Título baixado por Coobrigação e devolvido para carteira"},
        {3, "02", "Código do registro detalhe inválido"},
        {3, "03", "Código da ocorrência inválida"},
        {3, "04", "Código de ocorrência não permitida para a carteira"},
        {3, "05", "Código de ocorrência não numérico"},
        {3, "07", "Agência/conta/Digito - |Inválido"},
        {3, "08", "Nosso número inválido"},
        {3, "09", "Nosso número duplicado"},
        {3, "10", "Carteira inválida"},
        {3, "13", "Identificação da emissão do bloqueto inválida"},
        {3, "16", "Data de vencimento inválida"},
        {3, "18", "Vencimento fora do prazo de operação"},
        {3, "20", "Valor do Título inválido"},
        {3, "21", "Espécie do Título inválida"},
        {3, "22", "Espécie não permitida para a carteira"},
        {3, "23", "Tipo Pagamento não contratado"},
        {3, "24", "Data de emissão inválida"},
        {3, "27", "Valor/Taxa de Juros Mora Invalido"},
        {3, "28", "Código do desconto inválido"},
        {3, "29", "Valor Desconto > ou = valor título"},
        {3, "34", "Valor do Abatimento Maior ou Igual ao Valor do Título"},
        {3, "35", "Informe um Código Juros Título válido"},
        {3, "36", "Informe um Código Multa Título válido"},
        {3, "37", "Informe um UF do Pagador válido"},
        {3, "44", "Código da Moeda Inválido"},
        {3, "45", "Nome do pagador não informado"},
        {3, "46", "Tipo/número de inscrição do pagador inválidos"},
        {3, "47", "Endereço do pagador não informado"},
        {3, "48", "CEP Inválido"},
        {3, "49", "CEP sem Praça de Cobrança"},
        {3, "50", "CEP irregular - Banco Correspondente"},
        {3, "51", "Tipo Sacador/Avalista inválido"},
        {3, "52", "Identificador do Sacador/Avalista inválido"},
        {3, "53", "Nome/Razão Social do Sacador/Avalista não informado"},
        {3, "59", "Valor/Percentual da Multa Inválido"},
        {3, "63", "Entrada para Título já cadastrado"},
        {3, "65", "Limite excedido"},
        {3, "79", "Data de Juros de Mora Inválida"},
        {3, "80", "Data do Desconto Inválida"},
        {3, "86", "Seu Número Inválido"},
        {3, "88", "Para esse modelo de boleto, não é permitido o tipo de juros selecionado"},
        {3, "89", "Boleto de Proposta ou Depósito e Aporte deve ser isento de juros"},
        {3, "90", "Boleto de Proposta ou Depósito e Aporte deve ser isento de multa"},
        {3, "91", "Para registrar um boleto híbrido, a conta atrelada ao cedente deve ter pelo menos uma chave PIX registrada"},
        {3, "92", "Para boleto híbrido, a data de vencimento deve ser maior que a data atual"},
        {3, "93", "Para boleto híbrido, a data de expiração deve ser maior que a data de vencimento"},
        {3, "94", "Para boleto híbrido, a data do desconto deve ser maior que a data atual e menor que a data do vencimento"},
        {3, "95", "Saldo insuficiente para registrar o boleto"},
        {3, "96", "Código de juros Percentual Dias Corridos não permitido para o tipo de modelo de cálculo 01"},
        {3, "97", "Código de barras já utilizado"},
        {3, "98", "O conteúdo do texto informativo do cliente beneficiário é inválido"},
        {6, "15", "Crédito Indisponível"},
        {9, "10", "Baixa Comandada pelo cliente"},
        {10, "00", "Baixado Conforme Instruções da Agência"},
        {10, "14", "Título Protestado"},
        {10, "16", "Título Baixado pelo Banco por decurso Prazo"},
        {10, "20", "Titulo Baixado e Transferido para Desconto"},
        {17, "00", "Crédito Indisponível"},
        {24, "48", "CEP inválido"},
        {24, "49", "CEP sem praça de Cobrança"},
        {27, "02", "Código do registro detalhe Invalido"},
        {27, "04", "Código de ocorrência não permitido para a carteira"},
        {27, "07", "Agência/Conta/dígito inválidos"},
        {27, "08", "Nosso número inválido"},
        {27, "10", "Carteira inválida"},
        {27, "15", "Carteira/Agência/Conta/nosso número inválidos"},
        {27, "16", "Data Vencimento Invalida"},
        {27, "18", "Vencimento Fora do Prazo de Operação"},
        {27, "20", "Valor Título Inválido"},
        {27, "40", "Título com ordem de protesto emitido"},
        {27, "42", "Código para baixa/devolução inválido"},
        {27, "45", "Nome do sacado não informado ou inválido"},
        {27, "46", "Tipo/Número de Inscrição do Sacado inválido"},
        {27, "47", "Endereço do sacado não informado"},
        {27, "48", "CEP Inválido"},
        {27, "60", "Movimento para Título não cadastrado"},
        {27, "77", "Transferência para desconto não permitido para a carteira"},
        {27, "85", "Título com pagamento vinculado"},
        {28, "02", "Tarifa de permanência título cadastrado"},
        {28, "12", "Tarifa de registro"},
        {28, "13", "Tarifa de registro"},
        {28, "14", "Tarifa título pago compensação"},
        {28, "15", "Tarifa título baixado não pago"},
        {28, "17", "Tarifa concessão abatimento"},
        {28, "18", "Tarifa cancelamento de abatimento"},
        {28, "19", "Tarifa concessão desconto"},
        {28, "20", "Tarifa cancelamento desconto"},
        {28, "40", "Baixa registro em duplicidade"},
        {28, "41", "Tarifa título baixado decurso prazo"},
        {28, "43", "Tarifa título baixado via remessa"},
        {28, "45", "Tarifa título baixado conf. Pedido"},
        {28, "99", "Tr.Tít. Baixado por decurso prazo"},
        {30, "01", "Código do Banco inválido"},
        {30, "04", "Código de ocorrência não permitido para a carteira"},
        {30, "05", "Código da ocorrência não numérico"},
        {30, "08", "Nosso número inválido"},
        {30, "15", "Característica da cobrança imcopátivel"},
        {30, "16", "Data de vencimento inválido"},
        {30, "17", "Data de vencimento anterior a data de emissão"},
        {30, "18", "Vencimento fora do prazo de operação"},
        {30, "24", "Data de emissão Inválida"},
        {30, "29", "Valor do desconto maior/igual ao valor do Título"},
        {30, "30", "Desconto a conceder não confere"},
        {30, "31", "Concessão de desconto já existente ( Desconto anterior )"},
        {30, "33", "Valor do abatimento inválido"},
        {30, "34", "Valor do abatimento maior/igual ao valor do Título"},
        {30, "38", "Prazo para protesto inválido"},
        {30, "39", "Pedido de protesto não permitido para o Título"},
        {30, "40", "Título com ordem de protesto emitido"},
        {30, "42", "Código para baixa/devolução inválido"},
        {30, "60", "Movimento para Título não cadastrado"},
        {30, "85", "Título com Pagamento Vinculado"},
        {32, "01", "Código do Banco inválido"},
        {32, "02", "Código Registro Detalhe Inválido"},
        {32, "04", "Código de ocorrência não permitido para a carteira"},
        {32, "05", "Código de ocorrência não numérico"},
        {32, "08", "Nosso número inválido"},
        {32, "10", "Carteira inválida"},
        {32, "15", "Características da cobrança incompatíveis"},
        {32, "16", "Data de vencimento inválida"},
        {32, "17", "Data de vencimento anterior a data de emissão"},
        {32, "18", "Vencimento fora do prazo de operação"},
        {32, "20", "Valor do título inválido"},
        {32, "21", "Espécie do Título inválida"},
        {32, "22", "Espécie não permitida para a carteira"},
        {32, "23", "Tipo Pagamento não contratado"},
        {32, "24", "Data de emissão inválida"},
        {32, "26", "Código Juros Mora Inválido"},
        {32, "27", "Valor/Taxa Juros Mora Inválido"},
        {32, "28", "Código de desconto inválido"},
        {32, "29", "Valor do desconto maior/igual ao valor do Título"},
        {32, "30", "Desconto a conceder não confere"},
        {32, "31", "Concessão de desconto - Já existe desconto anterior"},
        {32, "33", "Valor do abatimento inválido"},
        {32, "34", "Valor do abatimento maior/igual ao valor do Título"},
        {32, "36", "Concessão abatimento - Já existe abatimento anterior"},
        {32, "45", "Nome do Pagador não informado"},
        {32, "46", "Tipo/número de inscrição do Pagador inválidos"},
        {32, "47", "Endereço do Pagador não informado"},
        {32, "48", "CEP Inválido"},
        {32, "50", "CEP referente a um Banco correspondente"},
        {32, "52", "Unidade da Federação Inválida"},
        {32, "53", "Tipo de inscrição do pagador avalista inválidos"},
        {32, "60", "Movimento para Título não cadastrado"},
        {32, "65", "Limite Excedido"},
        {32, "66", "Numero Autorização Inexistente"},
        {32, "85", "Título com pagamento vinculado"},
        {32, "86", "Seu número inválido"},
        {35, "81", "Tentativas esgotadas, baixado"},
        {35, "82", "Tentativas esgotadas, pendente"},
    };
    return tabela;
}

namespace {

// Steps of the Bradesco detail that read the two keys of the control field.
constexpr std::size_t kPassoChaveTitulo = 2;
constexpr std::size_t kPassoChaveConta = 5;

LeitorRetorno LeitorBMP()
{
    VarianteBradesco v;
    v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = 274;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco BMP Money Plus"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("BMP Money Plus"));
    v.motivos = &MotivosBMP();
    LeitorRetorno r = LeitorLayoutBradesco(v);
    std::vector<Passo>& passos = r.registros.front().passos;
    // The control field holds the title key in its first 15 characters (zero-filled, as
    // the writer writes it) and blanks after.
    passos.at(kPassoChaveTitulo) = LeChaveTitulo(38, 15).Dentro(38);
    // There is no account key in it: its first ten digits belong to the title key, and
    // read as an account key they would credit whatever account has that number. The
    // account is found by its number and the company code instead.
    passos.at(kPassoChaveConta) = PassoProprio([](Leitura& l) { l.chaveConta = 0; });
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

void ImportaRetornoCobrancaBMP(TContextoRetorno*& form)
{
    kt::layouts::retorno::LeRetornoCom<kt::layouts::retorno::LeitorBMP>(*form);
}
