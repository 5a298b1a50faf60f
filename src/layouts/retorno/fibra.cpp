// Banco Fibra's return readers: the Safra layout with the company's identification kept
// in the row, one expense amount, a credit date and motive field of their own; versions 3
// and 4 also read the bank's portfolio and copy the occurrence date.
#include "layouts/retorno/fibra.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/descricao_banco.h"
#include "layouts/retorno/safra.h"

namespace kt::layouts::retorno {

// Fills in a VarianteSafra for each of the bank's layouts, has LeitorSafra turn it into a reader
// and runs that reader on the caller's form with LeRetorno. The three import functions differ only
// in the variant they build: fibra() sets the common part and fibraV3() extends it for versions 3
// and 4. When a row is read, the motive step cuts its field into codes and looks them up in one of
// the two tables under the row's occurrence. The tables are static and the steps hold them by
// reference. DescricaoFibra states the title number's columns a second time, so a change to a
// reader's columns has to be made there as well.
const TabelaDeMotivos& MotivosFibra()
{
    // A row is occurrence, code, text, and the lookup needs both keys because codes repeat between
    // occurrences: "05" is "CPF/CGC SACADA = CEDENTE" under 3 but a write-off request for a
    // settled title under 15. The table is built on the first call and lives until the program
    // ends, which the motive step relies on, since it keeps a reference and not a copy.
    static const TabelaDeMotivos tabela{
        {3, "01", "CARTEIRA INVÁLIDA"},
        {3, "04", "CÓDIGO OCORRÊNCIA INVÁLIDA"},
        {3, "05", "CPF/CGC SACADA = CEDENTE"},
        {3, "06", "DATA DESCONTO POSTERIOR AO VENCIMENTO"},
        {3, "07", "DATA EMISSÃO INVÁLIDA"},
        {3, "08", "DATA VENCIMENTO INVÁLIDA"},
        {3, "09", "DIGITO NOSSO NUMERO COM ERRO"},
        {3, "10", "ESPECIE DOCUMENTO INVALIDO"},
        {3, "11", "ESTADO INVALIDO"},
        {3, "12", "CEP IRREGULAR"},
        {3, "13", "FALTA CIDADE"},
        {3, "14", "CPF/CGC DO SACADO INVALIDO"},
        {3, "15", "FALTA ENDEREÇO"},
        {3, "16", "FALTA ESTADO"},
        {3, "18", "FALTA NOME DO SACADO"},
        {3, "19", "FALTA NUMERO DO CONTRATO"},
        {3, "20", "FALTA VALOR DESCONTO"},
        {3, "21", "FALTA VENCIMENTO DESCONTO"},
        {3, "22", "CODIGO INSTRUÇÃO INVALIDA"},
        {3, "23", "NOSSO NÚMERO INVÁLIDO"},
        {3, "24", "NOVO VENCIMENTO IQUAL AO DO TITULO"},
        {3, "25", "PRAZO PROTESTO INVÁLIDO"},
        {3, "26", "NOSSO NUMERO NÃO CADASTRADO"},
        {3, "27", "TITULO JÁ CADASTRADO"},
        {3, "28", "TITULO JÁ DEVOLVIDO"},
        {3, "29", "TITULO JÁ LIQUIDADO"},
        {3, "30", "TITULO JÁ REEMBOLSADO"},
        {3, "31", "VALOR ABATIMENTO INVÁLIDO"},
        {3, "32", "FALTA VALOR ABATIMENTO INVÁLIDO"},
        {3, "33", "CÓDIGO COBRADOR NÃO CADASTRADO"},
        {3, "34", "VENCIMENTO INVALIDO"},
        {3, "35", "ENTRADA TITULO JA CADASTRADO"},
        {3, "37", "SACADO BLOQUEADO"},
        {3, "38", "VALOR JUROS E MORA INVALIDO"},
        {3, "40", "VALOR TITULO INVALIDO"},
        {3, "41", "CODIGO DO SERVICO INVALIDO"},
        {3, "42", "NOVO VCTO MENOR QUE O DA ENTRADA"},
        {3, "43", "DESTINAÇÃO AUTOMÁTICA INVÁLIDA"},
        {3, "44", "NOVO VCTO IQUAL QUE O DA ENTRADA"},
        {3, "45", "ESPECIE DE DOCUMENTO INEXISTENTE"},
        {3, "46", "TIPO DE OPERAÇÃO INVALIDA"},
        {3, "47", "TIPO DE OPERAÇÃO INEXISTENTE"},
        {3, "48", "DIGITO DO CONTRATO INVALIDO"},
        {3, "49", "CONTRATO JA CADASTRADO"},
        {3, "50", "FALTA VALOR DO TITULO"},
        {3, "51", "DATA VENCIMENTO ANTERIOR A EMISSÃO"},
        {3, "52", "DATA DESCONTO INVALIDO"},
        {3, "53", "BANCO OU AGENCIA COBRADORA INEXISTENTE"},
        {3, "54", "CODIGO PESSOA INVALIDO"},
        {3, "55", "FALTA CGC/CPF DO SACADO"},
        {3, "56", "FALTA NUMERAÇÃO - BLOQUETE EMITIDO"},
        {3, "57", "TITULO PRE-NUMERADO JA EXISTENTE"},
        {3, "58", "ACEITE INVALIDO PARA ESPECIE  DOCUMENTO"},
        {3, "59", "PROIBIDO ALTERAR VENC. TIT DESCONTADO"},
        {3, "60", "MOEDA  INVALIDA"},
        {3, "61", "AGÊNCIA CEDENTE NÃO CADASTRADA"},
        {3, "62", "COBRADOR PREFERÊNCIAL NÃO CADASTRADO"},
        {3, "63", "FALTA VENCIMENTO DESCONTO 2"},
        {3, "64", "SEU NÚMERO NÃO ENCONTRADO"},
        {3, "65", "SEU NÚMERO DUPLICADO"},
        {3, "66", "SOLITAÇÃO BAIXA PARA TÍTULO DESCONTADO"},
        {3, "67", "SOLICITAÇÃO BAIXA TÍTULO NÃO CADASTRADO"},
        {3, "68", "NOSSO NUMERO DUPLICADO"},
        {3, "70", "LIMITE DE VENCIMENTO INVÁLIDO"},
        {3, "71", "NÚMERO DO CHEQUE DUPLICADO"},
        {3, "73", "TÍTULO BAIXADO POR DECURSO DE PRAZO"},
        {3, "74", "TÍTULO COM ORDEM DE PROTESTO EMITIDO"},
        {3, "75", "TARIFA DE PROTESTO"},
        {3, "76", "CUSTAS DE PROTESTO"},
        {3, "77", "CEP REFERENTE A BANCO CORRESPONDENTE"},
        {3, "81", "VALOR DO TÍTULO DIVERGENTE"},
        {3, "82", "TARIFA DE SUSTAÇÃO"},
        {3, "83", "TÍTULO PROTESTADO"},
        {3, "84", "CÓDIGO CORRESPONDENTE INVÁLIDO"},
        {3, "85", "CÓDIGO CORRESPONDENTE DUPLICADO"},
        {3, "86", "TÍTULO PAGO COM CHEQUE"},
        {3, "87", "PEDIDO DE PROTESTO INVÁLIDO"},
        {15, "01", "CARTEIRA/Nº NÚMERO NÃO NUMÉRICO"},
        {15, "04", "NOSSO NÚMERO EM DUPLICIDADE NUM MESMO MOVIMENTO"},
        {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
        {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
        {15, "07", "COBRANÇA PRAZO CURTO - SOLICITAÇÃO DE BAIXA P/ TÍTULO NÃO REGISTRADO NO SISTEMA"},
        {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
        {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
        {16, "06", "NOSSO NÚMERO IGUAL A ZEROS"},
        {16, "09", "CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO"},
        {16, "10", "VALOR DO ABATIMENTO IGUAL OU MAIOR QUE O VALOR DO TÍTULO"},
        {16, "14", "REGISTRO EM DUPLICIDADE"},
        {16, "15", "CGC/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
        {16, "21", "TÍTULO NÃO REGISTRADO NO SISTEMA"},
        {16, "22", "TÍTULO BAIXADO OU LIQUIDADO"},
        {16, "23", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
        {16, "24", "INSTRUÇÃO INCOMPATÍVEL - EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
        {16, "25", "INSTRUÇÃO INCOMPATÍVEL - NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
        {16, "26", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
        {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO"},
        {16, "28", "JÁ EXISTE UMA MESMA INSTRUÇÃO CADASTRADA ANTERIORMENTE PARA O TÍTULO"},
        {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DO ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"},
        {16, "30", "EXISTE UMA INSTRUÇÃO DE NÃO PROTESTAR ATIVA PARA O TÍTULO"},
        {16, "31", "EXISTE UMA OCORRÊNCIA DO SACADO QUE BLOQUEIA A INSTRUÇÃO"},
        {16, "32", "DEPOSITÁRIA DO TÍTULO = 9999 OU CARTEIRA NÃO ACEITA PROTESTO"},
        {16, "33", "ALTERAÇÃO DE VENCIMENTO IGUAL À REGISTRADA NO SISTEMA OU QUE TORNA O TÍTULO VENCIDO"},
        {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO"},
        {16, "35", "SOLICITAÇÃO DE CANCELAMENTO DE INSTRUÇÃO INEXISTENTE"},
        {16, "36", "TÍTULO SOFRENDO ALTERAÇÃO DE CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
        {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA"},
        {17, "02", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"},
        {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
        {17, "05", "DATA DE VENCIMENTO INVÁLIDA OU COM O MESMO CONTEÚDO"},
        {17, "06", "VALOR DO TÍTULO COM OUTRA ALTERAÇÃO SIMULTÂNEA"},
        {17, "08", "NOME DO SACADO COM O MESMO CONTEÚDO"},
        {17, "09", "AGÊNCIA/CONTA INCORRETA"},
        {17, "11", "CEP INVÁLIDO"},
        {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO"},
        {17, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
        {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO"},
        {17, "53", "INSTRUÇÃO COM O MESMO CONTEÚDO"},
        {17, "54", "DATA VENCIMENTO PARA BANCOS CORRESPONDENTES INFERIOR AO ACEITO PELO BANCO"},
        {17, "55", "ALTERAÇÕES IGUAIS PARA O MESMO CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
        {17, "56", "CGC/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
        {17, "57", "PRAZO DE VENCIMENTO INFERIOR A 15 DIAS"},
        {17, "60", "VALOR DE IOF - ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE N.S. - MOEDA VARIÁVEL"},
        {17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
        {17, "66", "ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE NOTAS DE SEGUROS - MOEDA VARIÁVEL"},
        {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
    };
    // The reference stays valid after the return because the table is static. Dropping the static
    // would leave the motive steps with a dangling reference.
    return tabela;
}

// Supplies the lookup for both fibraV3() readers. It cannot be merged with MotivosFibra(), as the
// same pair may mean something else: occurrence 3 with code "05" is a wrong due date here and a
// payer equal to the assignor there. There are no rows under 17, so a row with that occurrence
// gets an empty motive in versions 3 and 4.
const TabelaDeMotivos& MotivosFibraV3()
{
    // Codes are kept as text, not numbers, because this list mixes digits and letters, such as
    // "03", "AA" and "G1". The leading zero is part of the code, as the step looks up the two
    // characters it cut from the line.
    static const TabelaDeMotivos tabela{
        {3, "03", "CEP inválido – Não temos cobrador – Cobrador não Localizado"},
        {3, "04", "Sigla do Estado inválida"},
        {3, "05", "Data de Vencimento inválida ou fora do prazo mínimo"},
        {3, "06", "Código do Banco inválido "},
        {3, "08", "Nome do sacado não informado"},
        {3, "10", "Logradouro não informado"},
        {3, "14", "Registro em duplicidade"},
        {3, "19", "Data de desconto inválida ou maior que a data de vencimento"},
        {3, "20", "Valor de IOF não numérico"},
        {3, "21", "Movimento para título não cadastrado no sistema"},
        {3, "22", "Valor de desconto + abatimento maior que o valor do título"},
        {3, "25", "CNPJ ou CPF do sacado inválido (aceito com restrições) "},
        {3, "26", "Espécie de documento inválida "},
        {3, "27", "Data de emissão do título inválida "},
        {3, "28", "Seu número não informado "},
        {3, "29", "CEP é igual a espaço ou zeros; ou não numérico"},
        {3, "30", "Valor do título não numérico ou inválido"},
        {3, "36", "Valor de permanência (mora) não numérico "},
        {3, "37", "Valor de permanência inconsistente, pois, dentro de um mês, será maior que o valor do título"},
        {3, "38", "Valor de desconto/abatimento não numérico ou inválido "},
        {3, "39", "Valor de abatimento não numérico "},
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito "},
        {3, "43", "Título enviado em duplicidade nesse movimento "},
        {3, "44", "Título zerado ou em branco; ou não numérico na remessa "},
        {3, "46", "Título enviado fora da faixa de Nosso Número, estipulada para o cliente"},
        {3, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido "},
        {3, "52", "Sacador/Avalista não informado"},
        {3, "53", "Prazo de vencimento do título excede ao da contratação "},
        {3, "54", "Banco informado não é nosso correspondente 140-142 "},
        {3, "55", "Banco correspondente informado não cobra este CEP ou não possui faixas de CEP cadastradas "},
        {3, "56", "Nosso número no correspondente não foi informado "},
        {3, "57", "Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo para protesto inválido. "},
        {3, "58", "Entradas Rejeitadas – Reprovado no Represamento para Análise "},
        {3, "60", "CNPJ/CPF do sacado inválido – título recusado"},
        {3, "87", "Excede Prazo máximo entre emissão e vencimento"},
        {3, "AA", "Serviço de cobrança inválido"},
        {3, "AB", "Serviço de \"0\" ou \"5\" e banco cobrador <> zeros"},
        {3, "AE", "Título não possui abatimento "},
        {3, "AI", "Nossa carteira inválida "},
        {3, "AJ", "Modalidade com bancos correspondentes inválida "},
        {3, "AL", "Sacado impedido de entrar nesta cobrança "},
        {3, "AU", "Data da ocorrência inválida "},
        {3, "AV", "Valor da tarifa de cobrança inválida "},
        {3, "AX", "Título em pagamento parcial "},
        {3, "BC", "Análise gerencial-sacado inválido p/operação crédito "},
        {3, "BD", "Análise gerencial-sacado inadimplente "},
        {3, "BE", "Análise gerencial-sacado difere do exigido "},
        {3, "BF", "Análise gerencial-vencto excede vencto da operação de crédito "},
        {3, "BG", "Análise gerencial-sacado com baixa liquidez"},
        {3, "BH", "Análise gerencial-sacado excede concentração "},
        {3, "CC", "Valor de iof incompatível com a espécie documento "},
        {3, "CD", "Efetivação de protesto sem agenda válida "},
        {3, "CE", "Título não aceito - pessoa física "},
        {3, "CF", "Excede prazo máximo da entrada ao vencimento "},
        {3, "CG", "Título não aceito - por análise gerencial"},
        {3, "CH", "Título em espera – em análise pelo banco "},
        {3, "CJ", "Análise gerencial-vencto do titulo abaixo przcurto "},
        {3, "CK", "Análise gerencial-vencto do titulo abaixo przlongo "},
        {3, "CS", "Título rejeitado pela checagem de duplicatas "},
        {3, "DA", "Análise gerencial – Entrada de Título Descontado com limite cancelado "},
        {3, "DB", "Análise gerencial – Entrada de Título Descontado com limite vencido "},
        {3, "DC", "Análise gerencial - cedente com limite cancelado "},
        {3, "DD", "Análise gerencial – cedente é sacado e teve seu limite cancelado "},
        {3, "DE", "Análise gerencial - apontamento no Serasa "},
        {3, "DG", "Endereço sacador/avalista não informado "},
        {3, "DH", "Cep do sacador/avalista não informado "},
        {3, "DI", "Cidade do sacador/avalista não informado "},
        {3, "DJ", "Estado do sacador/avalista inválido ou n informado "},
        {3, "DM", "Cliente sem Código de Flash cadastrado no cobrador "},
        {3, "DN", "Título Descontado com Prazo ZERO – Recusado "},
        {3, "DP", "Data de Referência menor que a Data de Emissão do Título "},
        {3, "DT", "Nosso Número do Correspondente não deve ser informado "},
        {3, "EB", "HSBC não aceita endereço de sacado com mais de 38 caracteres "},
        {3, "G1", "Endereço do sacador incompleto ( lei 12.039) "},
        {3, "G2", "Sacador impedido de movimentar "},
        {3, "G3", "Concentração de cep não permitida "},
        {3, "G4", "Valor do título não permitido "},
        {15, "05", "SOLICITAÇÃO DE BAIXA PARA TÍTULO JÁ BAIXADO OU LIQUIDADO"},
        {15, "06", "SOLICITAÇÃO DE BAIXA PARA TÍTULO NÃO REGISTRADO NO SISTEMA"},
        {15, "08", "SOLICITAÇÃO DE BAIXA PARA TÍTULO EM FLOATING"},
        {16, "04", "Data de vencimento não numérica ou inválida "},
        {16, "05", "Data de Vencimento inválida ou fora do prazo mínimo "},
        {16, "14", "Registro em duplicidade "},
        {16, "19", "Data de desconto inválida ou maior que a data de vencimento"},
        {16, "20", "Campo livre não informado "},
        {16, "21", "Título não registrado no sistema"},
        {16, "22", "Título baixado ou liquidado "},
        {16, "26", "Espécie de documento inválida "},
        {16, "27", "Instrução não aceita, por não ter sido emitida ordem de protesto ao cartório"},
        {16, "28", "Título tem instrução de cartório ativa"},
        {16, "29", "Título não tem instrução de carteira ativa "},
        {16, "30", "Existe instrução de não protestar, ativa para o título "},
        {16, "36", "Valor de permanência (mora) não numérico"},
        {16, "37", "Título Descontado – Instrução não permitida para a carteira "},
        {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
        {16, "39", "Título em cartório"},
        {16, "40", "Instrução recusada – Reprovado no Represamento para Análise "},
        {16, "41", "Título zerado ou em branco; ou não numérico na remessa "},
        {16, "51", "Tipo/Número de Inscrição Sacador/Avalista Inválido "},
        {16, "53", "Prazo de vencimento do título excede ao da contratação "},
        {16, "57", "Remessa contendo duas instruções incompatíveis – não protestar e dias de protesto ou prazo para protesto inválido."},
        {16, "AA", "Serviço de cobrança inválido "},
        {16, "AE", "Título não possui abatimento "},
        {16, "AG", "Movimento não permitido – Título à vista ou contra apresentação "},
        {16, "AH", "Cancelamento de valores inválidos"},
        {16, "AI", "Nossa carteira inválida"},
        {16, "AK", "Título pertence a outro cliente "},
        {16, "AU", "Data da ocorrência inválida"},
        {16, "AY", "Título deve estar em aberto e vencido para acatar protesto"},
        {16, "CB", "Título possui protesto efetivado/a efetivar hoje "},
        {16, "CT", "Título já baixado "},
        {16, "CW", "Título já transferido "},
        {16, "DO", "Título em Prejuízo "},
        {16, "99", "Ocorrência desconhecida na remessa"},
    };
    return tabela;
}

namespace {

// Fibra writes the separator only together with a text.
void AdicionaMotivo(QString& motivo, const QString& texto)
{
    // An empty motive means this is the first text, which takes no separator. Two texts A and B
    // give "A, B", with nothing before A or after B.
    if (!motivo.isEmpty())
        motivo += QStringLiteral(", ");
    // The text is added as it stands, with no test for an empty one. The caller must filter those
    // out, or the motive would end in a bare separator.
    motivo += texto;
}

// Codes of two characters; one without a text under the row's occurrence adds nothing.
Passo MotivosFibraEm(int posicao, int tamanho, const TabelaDeMotivos& tabela)
{
    // The position and width are copied into the step, but the table is captured by reference
    // because the step runs long after this function has returned. Pass only a table that outlives
    // the reader, as the two static ones do; a temporary or local table would dangle.
    return [=, &tabela](Leitura& l) {
        // Works on a copy of the field that the loop eats from the front. A width of 20 holds up
        // to ten codes and a width of 8 up to four.
        QString resto = l.Texto(posicao, tamanho);
        // The loop appends to l.motivo, so it must start empty here; otherwise texts already in it
        // would be carried into this row's motive.
        l.motivo.clear();
        // Example under occurrence 3 with MotivosFibra() and the field "011708": "01" gives
        // "CARTEIRA INVÁLIDA", "17" has no row and adds nothing, "08" gives "DATA VENCIMENTO
        // INVÁLIDA". The motive becomes "CARTEIRA INVÁLIDA, DATA VENCIMENTO INVÁLIDA".
        while (!resto.isEmpty()) {
            // CampoTexto counts positions from 1, as the layout's columns do, while
            // QString::remove on the next line counts from 0. Both address the same first two
            // characters.
            const QString codigo = CampoTexto(resto, 1, 2);
            // The pair is removed before the test for an empty code. If the continue came first,
            // an empty pair would stay at the front and the loop would never end. With a single
            // character left, remove takes just that one and the loop stops.
            resto.remove(0, 2);
            // A pair without a code is skipped, not taken as the end of the list, so codes after a
            // gap are still read.
            if (codigo.isEmpty())
                continue;
            // The occurrence is taken from the reading at the moment the step runs, so it has to
            // be known before the motives are read. Codes read under another occurrence would find
            // other texts or none.
            const QString texto = tabela.Texto(l.Ocorrencia(), codigo);
            if (!texto.isEmpty())
                AdicionaMotivo(l.motivo, texto);
        }
        // Stored even when no code had a text, so the column then receives an empty motive instead
        // of keeping an earlier value.
        l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
    };
}

// DATA_OPERACAO is not cleared first: a line without a valid date keeps the row's value.
Passo DataOperacaoDaOcorrencia()
{
    // Columns 111-116. The field is described once and used both for the read inside the lambda
    // and in the list handed to PassoProprio, so the two cannot name different columns.
    const CampoLido campo = CampoDataDe(111, 6, QStringLiteral("DATA_OPERACAO"));
    return PassoProprio(
        [campo](Leitura& l) {
            // Reading and storing are separate steps so that a null date can be dropped in
            // between. Storing the result directly would wipe the value the row already has.
            const QVariant data = l.Le(campo);
            if (!data.isNull())
                l.Define(QStringLiteral("DATA_OPERACAO"), data);
        },
        {campo});
}

// Builds the part common to all three readers. The caller chooses how wide the company's
// identification is: 12 covers columns 18-29, 20 covers 18-37. Whatever is not set here or by the
// caller keeps VarianteSafra's own default, so a change to those defaults reaches these readers
// too.
VarianteSafra fibra(int identificacaoTamanho)
{
    VarianteSafra v;
    // The same bank code stands in each entry of DescricaoFibra and has to agree with them.
    v.banco = 224;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Fibra"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Fibra"));
    // Both steps take the same start and width, so the text kept in IDENTIFICACAO_EMPRESA is the
    // very range the identification is read from. The assignment replaces the whole list of
    // account steps; fibraV3() then appends to it, so these two stay in front.
    v.conta = {Texto(18, identificacaoTamanho, "IDENTIFICACAO_EMPRESA"), LeIdentificacaoEmpresa(18, identificacaoTamanho)};
    v.segundaDespesa = false;
    return v;
}

// Versions 3 and 4 differ only in where the bank's title number stands, which is why that is all
// this function takes: 71 and 13 mean columns 71-83, 63 and 11 mean columns 63-73. Anything else
// changed here affects both versions.
VarianteSafra fibraV3(int nossoNumeroPosicao, int nossoNumeroTamanho)
{
    // Starts from the common variant with the wider identification; the bank code, the messages
    // and the single expense set there are kept. The lines below must come after this one, since
    // they override or extend its result.
    VarianteSafra v = fibra(20);
    v.nossoNumeroPosicao = nossoNumeroPosicao;
    v.nossoNumeroTamanho = nossoNumeroTamanho;
    // Stores the one-digit portfolio at column 108 in the row. It has to stay ahead of the next
    // step, which reads that column back.
    v.conta.push_back(Numero(108, 1, "CARTEIRA_BANCO"));
    // Copies the portfolio from the row into the reading's own carteiraBanco. Placed before the
    // Numero step, it would pick up the value the column had before this line was read.
    v.conta.push_back(PassoProprio([](Leitura& l) { l.carteiraBanco = l.ColunaNumero(QStringLiteral("CARTEIRA_BANCO")); }));
    v.dataOperacao = DataOperacaoDaOcorrencia();
    // The credit date starts directly after the motive field, which covers 378-385. Widening the
    // motives without moving this position would cut digits of the date into codes.
    v.creditoPosicao = 386;
    // Eight columns, so at most four codes, looked up in the table of versions 3 and 4. The table
    // must match the layout: the letter codes such as "AA" have no rows in MotivosFibra().
    v.motivos = MotivosFibraEm(378, 8, MotivosFibraV3());
    return v;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// The form is dereferenced at once, so it must not be null; the pointer itself is left unchanged.
// The variant is built in a lambda that captures nothing, so the reader's settings cannot depend
// on the form or on the call.
void ImportaRetornoCobrancaFibra(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorSafra([] {
        VarianteSafra v = fibra(12);
        // The bank's title number is read back as wide as the Fibra writer registers it
        // (63-74): eight digits would give titles of one file the same number.
        v.nossoNumeroTamanho = 12;
        // Columns 302-321, up to ten codes. This field and table belong to this reader alone;
        // fibraV3() sets its own.
        v.motivos = MotivosFibraEm(302, 20, MotivosFibra());
        return v;
    }));
}

// Shares everything but the title number's columns with version 4. The pair 71 and 13 is repeated
// in this version's entry in DescricaoFibra, and the two must change together. The form must not
// be null.
void ImportaRetornoCobrancaFibraV3(TContextoRetorno*& form)
{
    // The version 3 writer leaves 63-70 zero and registers the title number at 71-83.
    LeRetorno(*form, LeitorSafra([] { return fibraV3(71, 13); }));
}

// Reads the returns of both versions 4 and 5, as DescricaoFibra lists both writers against this
// reader. A change made for one therefore applies to the other. The form must not be null.
void ImportaRetornoCobrancaFibraV4(TContextoRetorno*& form)
{
    // 63-73, as the version 4 writer registers it.
    LeRetorno(*form, LeitorSafra([] { return fibraV3(63, 11); }));
}

namespace kt::layouts {

// Ties each remittance writer to the return reader that takes its files, and states where the
// title number stands in both. The names in the lists are plain text, so the compiler does not
// notice when one of them no longer fits its function.
DescricaoDaFamilia DescricaoFibra()
{
    DescricaoDaFamilia d("fibra");
    // The last triple is the number's column in the remittance, its width, and its column in the
    // return. Here 63, 12, 63 means 63-74 both ways, the width that ImportaRetornoCobrancaFibra
    // sets in nossoNumeroTamanho.
    d.lugares.push_back(Lugar400("Fibra CNAB 400", 224, {"ex_gera_remessa_cobranca_fibra"}, {"ex_importa_retorno_cobranca_fibra"},
                                 kControle, {63, 12, 63}));
    // 71, 13, 71 is columns 71-83 in both directions, the same range as fibraV3(71, 13). With
    // other values here, the description would point to columns the reader does not use.
    d.lugares.push_back(Lugar400("Fibra CNAB 400 versão 3", 224, {"ex_gera_remessa_cobranca_fibra_v3"},
                                 {"ex_importa_retorno_cobranca_fibrav3"}, kControle, {71, 13, 71}));
    // Version 5 is read by the version 4 reader: its titles of other banks carry their
    // number at 74-86, where the return has the bank's own.
    d.lugares.push_back(Lugar400("Fibra CNAB 400 versão 4", 224, {"ex_gera_remessa_cobranca_fibra_v4", "ex_gera_remessa_cobranca_fibra_v5"},
                                 {"ex_importa_retorno_cobranca_fibrav4"}, kControle, {63, 11, 63}));
    d.formas = {FormaComoDada(224)};
    return d;
}

} // namespace kt::layouts
