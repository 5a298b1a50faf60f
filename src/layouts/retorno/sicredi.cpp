// Readers of Sicredi's CNAB 400 return file. Before any row they check that the
// account the file's trailer names is the return's, asking the user when it is not.
#include "layouts/retorno/sicredi.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/abc_brasil.h"

#include <memory>

namespace kt::layouts::retorno {

// Rows are in two groups, one under occurrence 28 and one under 0, because the same code can mean
// different things: "03" is "Tarifa de protesto" under 28 and "Código da ocorrência inválido"
// under 0. A code such as "F5" exists in the first group alone. A new row must go into the group
// that DescreveMotivoSicredi will ask for.
const TabelaDeMotivos& MotivosSicredi()
{
    static const TabelaDeMotivos tabela{
        {28, "03", "Tarifa de protesto"},
        {28, "04", "Tarifa de sustação"},
        {28, "08", "Tarifa de custas de protesto"},
        {28, "A9", "Tarifa de manutenção de título vencido"},
        {28, "B1", "Tarifa de baixa da carteira"},
        {28, "B3", "Tarifa de registro de entrada do título"},
        {28, "F5", "Tarifa de entrada na rede Sicredi"},
        {0, "01", "Código do banco inválido"},
        {0, "02", "Código do registro detalhe inválido"},
        {0, "03", "Código da ocorrência inválido"},
        {0, "04", "Código de ocorrência não permitida para a carteira"},
        {0, "05", "Código de ocorrência não numérico"},
        {0, "07", "Cooperativa/agência/conta/dígito inválidos"},
        {0, "08", "Nosso número inválido"},
        {0, "09", "Nosso número duplicado"},
        {0, "10", "Carteira inválida"},
        {0, "14", "Título protestado"},
        {0, "15", "Cooperativa/carteira/agência/conta/nosso número inválidos"},
        {0, "16", "Data de vencimento inválida"},
        {0, "17", "Data de vencimento anterior à data de emissão"},
        {0, "18", "Vencimento fora do prazo de operação"},
        {0, "20", "Valor do título inválido"},
        {0, "21", "Espécie do título inválida"},
        {0, "22", "Espécie não permitida para a carteira"},
        {0, "24", "Data de emissão inválida"},
        {0, "29", "Valor do desconto maior/igual ao valor do título"},
        {0, "31", "Concessão de desconto - existe desconto anterior"},
        {0, "33", "Valor do abatimento inválido"},
        {0, "34", "Valor do abatimento maior/igual ao valor do título"},
        {0, "36", "Concessão de abatimento - existe abatimento anterior"},
        {0, "38", "Prazo para protesto inválido"},
        {0, "39", "Pedido para protesto não permitido para o título"},
        {0, "40", "Título com ordem de protesto emitida"},
        {0, "41", "Pedido cancelamento/sustação sem instrução de protesto"},
        {0, "44", "Cooperativa de crédito/agência beneficiária não prevista"},
        {0, "45", "Nome do pagador inválido"},
        {0, "46", "Tipo/número de inscrição do pagador inválidos"},
        {0, "47", "Endereço do pagador não informado"},
        {0, "48", "CEP irregular"},
        {0, "49", "Número de Inscrição do pagador/avalista inválido"},
        {0, "50", "Pagador/avalista não informado"},
        {0, "60", "Movimento para título não cadastrado"},
        {0, "63", "Entrada para título já cadastrado"},
        {0, "A", "Aceito"},
        {0, "D", "Desprezado"},
        {0, "A1", "Praça do pagador não cadastrada."},
        {0, "A2", "Tipo de cobrança do título divergente com a praça do pagador."},
        {0, "A3", "Cooperativa/agência depositária divergente: atualiza o cadastro de praças da Coop./agência beneficiária"},
        {0, "A4", "Beneficiário não cadastrado ou possui CGC/CIC inválido"},
        {0, "A5", "Pagador não cadastrado"},
        {0, "A6", "Data da instrução/ocorrência inválida"},
        {0, "A7", "Ocorrência não pode ser comandada"},
        {0, "A8", "Recebimento da liquidação fora da rede Sicredi - via compensação eletrônica"},
        {0, "B4", "Tipo de moeda inválido"},
        {0, "B5", "Tipo de desconto/juros inválido"},
        {0, "B6", "Mensagem padrão não cadastrada"},
        {0, "B7", "Seu número inválido"},
        {0, "B8", "Percentual de multa inválido"},
        {0, "B9", "Valor ou percentual de juros inválido"},
        {0, "C1", "Data limite para concessão de desconto inválida"},
        {0, "C2", "Aceite do título inválido"},
        {0, "C3", "Campo alterado na instrução “31 – alteração de outros dados” inválido"},
        {0, "C4", "Título ainda não foi confirmado pela centralizadora"},
        {0, "C5", "Título rejeitado pela centralizadora"},
        {0, "C6", "Título já liquidado"},
        {0, "C7", "Título já baixado"},
        {0, "C8", "Existe mesma instrução pendente de confirmação para este título"},
        {0, "C9", "Instrução prévia de concessão de abatimento não existe ou não confirmada"},
        {0, "D1", "Título dentro do prazo de vencimento (em dia)"},
        {0, "D2", "Espécie de documento não permite protesto de título"},
        {0, "D3", "Título possui instrução de baixa pendente de confirmação"},
        {0, "D4", "Quantidade de mensagens padrão excede o limite permitido"},
        {0, "D5", "Quantidade inválida no pedido de bloquetospré-impressos da cobrança sem registro"},
        {0, "D6", "Tipo de impressão inválida para cobrança sem registro"},
        {0, "D7", "Cidade ou Estado do pagador não informado"},
        {0, "D8", "Seqüência para composição do nosso número do ano atual esgotada"},
        {0, "D9", "Registro mensagem para título não cadastrado"},
        {0, "E2", "Registro complementar ao cadastro do título da cobrança com e sem registro não cadastrado"},
        {0, "E3", "Tipo de postagem inválido, diferente de S, N e branco"},
        {0, "E4", "Pedido de bloquetospré-impressos"},
        {0, "E5", "Confirmação/rejeição para pedidos de bloquetos não cadastrado"},
        {0, "E6", "Pagador/avalista não cadastrado"},
        {0, "E7", "Informação para atualização do valor do título para protesto inválido"},
        {0, "E8", "Tipo de impressão inválido, diferente de A, B e branco"},
        {0, "E9", "Código do pagador do título divergente com o código da cooperativa de crédito"},
        {0, "F1", "Liquidado no sistema do cliente"},
        {0, "F2", "Baixado no sistema do cliente"},
        {0, "F3", "Instrução inválida, este título está caucionado/descontado"},
        {0, "F4", "Instrução fixa com caracteres inválidos"},
        {0, "F6", "Nosso número / número da parcela fora de seqüência – total de parcelas inválido"},
        {0, "F7", "Falta de comprovante de prestação de serviço"},
        {0, "F8", "Nome do beneficiário incompleto / incorreto."},
        {0, "F9", "CNPJ / CPF incompatível com o nome do pagador / Sacador Avalista"},
        {0, "G1", "CNPJ / CPF do pagador Incompatível com a espécie"},
        {0, "G2", "Título aceito: sem a assinatura do pagador"},
        {0, "G3", "Título aceito: rasurado ou rasgado"},
        {0, "G4", "Título aceito: falta título (cooperativa/ag. beneficiária deverá enviá-lo)"},
        {0, "G5", "Praça de pagamento incompatível com o endereço"},
        {0, "G6", "Título aceito: sem endosso ou beneficiário irregular"},
        {0, "G7", "Título aceito: valor por extenso diferente do valor numérico"},
        {0, "G8", "Saldo maior que o valor do título"},
        {0, "G9", "Tipo de endosso inválido"},
        {0, "H1", "Nome do pagador incompleto / Incorreto"},
        {0, "H2", "Sustação judicial"},
        {0, "H3", "Pagador não encontrado"},
        {0, "H4", "Alteração de carteira"},
        {0, "H5", "Recebimento de liquidação fora da rede Sicredi – VLB Inferior – Via Compensação"},
        {0, "H6", "Recebimento de liquidação fora da rede Sicredi – VLB Superior – Via Compensação"},
        {0, "H7", "Espécie de documento necessita beneficiário ou avalista PJ"},
        {0, "H8", "Recebimento de liquidação fora da rede Sicredi – Contingência Via Compe"},
        {0, "H9", "Dados do título não conferem com disquete"},
        {0, "I1", "Pagador e Sacador Avalista são a mesma pessoa"},
        {0, "I2", "Aguardar um dia útil após o vencimento para protestar"},
        {0, "I3", "Data do vencimento rasurada"},
        {0, "I4", "Vencimento – extenso não confere com número"},
        {0, "I5", "Falta data de vencimento no título"},
        {0, "I6", "DM/DMI sem comprovante autenticado ou declaração"},
        {0, "I7", "Comprovante ilegível para conferência e microfilmagem"},
        {0, "I8", "Nome solicitado não confere com emitente ou pagador"},
        {0, "I9", "Confirmar se são 2 emitentes. Se sim, indicar os dados dos 2"},
        {0, "J1", "Endereço do pagador igual ao do pagador ou do portador"},
        {0, "J2", "Endereço do apresentante incompleto ou não informado"},
        {0, "J3", "Rua/número inexistente no endereço"},
        {0, "J4", "Falta endosso do favorecido para o apresentante"},
        {0, "J5", "Data da emissão rasurada "},
        {0, "J6", "Falta assinatura do pagador no título"},
        {0, "J7", "Nome do apresentante não informado/incompleto/incorreto "},
        {0, "J8", "Erro de preenchimento do titulo"},
        {0, "J9", "Titulo com direito de regresso vencido"},
        {0, "K1", "Titulo apresentado em duplicidade"},
        {0, "K2", "Titulo já protestado"},
        {0, "K3", "Letra de cambio vencida – falta aceite do pagador"},
        {0, "K4", "Falta declaração de saldo assinada no título"},
        {0, "K5", "Contrato de cambio – Falta conta gráfica"},
        {0, "K6", "Ausência do documento físico"},
        {0, "K7", "Pagador falecido"},
        {0, "K8", "Pagador apresentou quitação do título"},
        {0, "K9", "Título de outra jurisdição territorial"},
        {0, "L1", "Título com emissão anterior a concordata do pagador"},
        {0, "L2", "Pagador consta na lista de falência"},
        {0, "L3", "Apresentante não aceita publicação de edital"},
        {0, "L4", "Dados do Pagador em Branco ou inválido"},
        {0, "L5", "Código do Pagador na agência beneficiária está duplicado"},
        {0, "M1", "Reconhecimento da dívida pelo pagador"},
        {0, "M2", "Não reconhecimento da dívida pelo pagador"},
        {0, "X1", "Regularização centralizadora – Rede Sicredi"},
        {0, "X2", "Regularização centralizadora – Compensação"},
        {0, "X3", "Regularização centralizadora – Banco correspondente"},
        {0, "X4", "Regularização centralizadora - VLB Inferior - via compensação"},
        {0, "X5", "Regularização centralizadora - VLB Superior - via compensação"},
        {0, "X0", "Pago com cheque"},
        {0, "X6", "Pago com cheque – bloqueado 24 horas"},
        {0, "X7", "Pago com cheque – bloqueado 48 horas"},
        {0, "X8", "Pago com cheque – bloqueado 72 horas"},
        {0, "X9", "Pago com cheque – bloqueado 96 horas"},
        {0, "XA", "Pago com cheque – bloqueado 120 horas"},
        {0, "XB", "Pago com cheque – bloqueado 144 horas"},
    };
    return tabela;
}

// Reduces the line's occurrence to one of the two groups of the table. Occurrence 3 with code "03"
// is looked up under 0; passing the 3 on would ask for a group that has no rows.
QString DescreveMotivoSicredi(int ocorrencia, const QString& codigo)
{
    return MotivosSicredi().Texto(ocorrencia == 28 ? 28 : 0, codigo);
}

namespace {

// Used for the account check, the title and account lookups and the reader itself.
// DescricaoSicredi writes the same code as a number of its own, so the two must agree.
constexpr int kSicredi = 748;

// The account key of the file, found by the account check and given to every title
// lookup; one per reader call.
struct ContaDoArquivo {
    // Stays 0 until ConfereConta fills it. The check and the title step share one object, which is
    // how a key found before the first line reaches the search made for each title.
    double chave = 0;
};

// The file's account number (the last trailer's, 0 without one) goes to
// Leitura::numeroConta for the account lookups. False when the user declines an
// account other than the return's.
bool ConfereConta(Leitura& l, ContaDoArquivo& arquivo)
{
    // Remains 0 when no line starts with "9"; the lookups below still run with that value.
    double numero = 0;
    // The loop does not stop at the first match, so in a file with several trailers the last one
    // decides. The account number is the five characters at 6-10 of that line. The const view
    // keeps the Qt container from detaching, that is, from copying its shared data just to be
    // iterated.
    for (const QString& linha : std::as_const(l.linhas)) {
        if (CampoTexto(linha, 1, 1) == u"9")
            numero = CampoNumero(linha, 6, 5);
    }
    // Set once for the whole file: no step of LeitorSicredi reads an account number from a line,
    // so this value must be in place before the account step runs.
    l.numeroConta = numero;
    TContextoRetorno& ctx = l.ctx;
    // First attempt, by bank and account number. When it yields the key of the return's own
    // account, the file is accepted without the second search and without a question.
    ctx.BuscaRetornoCobrancaConta(kSicredi, numero, arquivo.chave);
    if (arquivo.chave == ctx.SeqConta())
        return true;
    // Second attempt, by a different lookup that also receives the number as text. Its result goes
    // through a local variable and then replaces the key of the first attempt, even when it is no
    // better match. That key is the one the title searches use if the user chooses to continue, so
    // titles are sought in the account found for the file and not in the one selected for the
    // return.
    double chave = 0;
    ctx.LocalizaChaveConta(kSicredi, numero, TextoCurtoNumero(numero), 0, chave, l.chaveContaOriginal,
                           l.cobrancaCaucionada, 0);
    arquivo.chave = chave;
    if (arquivo.chave == ctx.SeqConta())
        return true;
    const QString pergunta =
        QStringLiteral("Conta Corrente Selecionada na Tela diferente de Conta Corrente do Arquivo que esta: ")
        + TextoCurtoNumero(numero) + QStringLiteral("! Deseja Continuar?");
    // Reached when neither key equals the return's account. Any answer other than mrYes gives
    // false, including a dialog closed in another way.
    return ctx.ExibeMensagem(pergunta, TtipoMensagem::confirmacao) == mrYes;
}

// The title by the 15-character bank number within the file's account, then by its
// first eight characters. The document number at 117 is not a title key (the
// remittance writes the title's own number there), so neither search is by key.
Passo LocalizaTituloSicredi(std::shared_ptr<ContaDoArquivo> arquivo)
{
    // A bank number cut by the end of the line is another title's: neither search runs.
    const CampoLido inicio = CampoLido(48, 8, Natureza::Texto, QStringLiteral("NOSSO_NUMERO")).Dentro(48);
    // The step holds the shared account object, not the key itself: when the step is built the key
    // is still 0, and the real value is read from the object each time a line is processed.
    // Holding the pointer also keeps the object alive as long as the step.
    return PassoProprio(
        [arquivo, inicio](Leitura& l) {
            double chave = 0;
            // For a refused key both searches are skipped and the title stays 0, so the line is
            // not tied to a title by a partial number.
            if (!l.chaveRecusada) {
                // Takes the bank number from the column, so the NOSSO_NUMERO step has to come
                // earlier in the list. The 0 in second place is where a title key would go.
                chave = l.ctx.LocalizaSequencialTitulo(kSicredi, 0, l.Coluna(QStringLiteral("NOSSO_NUMERO")).toString(),
                                                       arquivo->chave);
                // Tried after the full number finds nothing. For a column holding
                // "123456789012345" this searches for "12345678", the characters at 48-55, again
                // within the file's account.
                if (chave == 0)
                    chave = l.ctx.LocalizaSequencialTitulo(kSicredi, 0, l.Texto(inicio), arquivo->chave);
            }
            // The column and l.chaveTitulo receive the same value, so steps that use either one
            // agree on the title. Both are 0 when nothing was found, which also removes the key of
            // an earlier line.
            l.Define(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"), chave);
            l.chaveTitulo = chave;
        },
        {inicio});
}

// Builds the reader shared by both Sicredi versions, which differ just in the step passed for
// DATA_CREDITO. A new reader is made on every call, unlike the static ones of the Santander
// layout, because it carries the account key of one file; a reader kept between calls would start
// with the key of the previous file.
LeitorRetorno LeitorSicredi(Passo credito)
{
    auto arquivo = std::make_shared<ContaDoArquivo>();
    // The order is part of the logic: the bank number comes before the title search, and
    // VALOR_DESPESA before the step that adds it to VALOR_PAGO. LINHA and the completion of the
    // row are listed here at the end, whereas LeitorCnab400 supplies them itself for the Santander
    // readers.
    std::vector<Passo> p{
        Texto(117, 10, "SEU_NUMERO"),
        Texto(48, 15, "NOSSO_NUMERO"),
        LocalizaTituloSicredi(arquivo),
        // The account by the file's account number, not by the line.
        PassoProprio([](Leitura& l) {
            // Clears the two line-based ways to an account, the key and the company
            // identification, so that the lookup in the next step is left with l.numeroConta from
            // the trailer. Without this, a value still held in the reading state could steer the
            // lookup to another account.
            l.chaveConta = 0;
            l.identificacaoEmpresaBanco = QStringLiteral("0");
        }),
        LocalizaConta(kSicredi),
        Numero(109, 2, "CODIGO_OCORRENCIA"),
        Data(111, 6, "DATA_MOVIMENTO"),
        Quantia(176, 13, "VALOR_DESPESA"),
        Quantia(241, 13, "VALOR_DESCONTO"),
        // The amount paid includes the expenses.
        PassoProprio(
            [pago = CampoQuantiaDe(254, 13, QStringLiteral("VALOR_PAGO"))](Leitura& l) {
                // Reads the expense back from the row, not from the line, so it depends on the
                // VALOR_DESPESA step having run. An amount of 100.00 with an expense of 2.50 is
                // stored as 102.50; an expense of zero or less leaves the amount as it is.
                const double despesa = l.ColunaNumero(QStringLiteral("VALOR_DESPESA"));
                l.Define(QStringLiteral("VALOR_PAGO"), l.Numero(pago) + (despesa > 0 ? despesa : 0));
            },
            {CampoQuantiaDe(254, 13, QStringLiteral("VALOR_PAGO"))}),
        std::move(credito),
        Motivos(319, 10, DescreveMotivoSicredi),
        Numero(395, 6, "LINHA"),
        BuscaDados(),
    };
    LeitorRetorno r = LeitorSemCabecalho(kSicredi, MensagemNomeArquivo(QStringLiteral("Banco Sicredi")),
                                         MensagemLayoutCnab240(QStringLiteral("Sicredi")), std::move(p), kSicredi);
    // Runs the account check before the loop over the lines, so the key is known when the first
    // title is searched. The function captures the same shared object as the title step; giving it
    // a separate one would leave the searches with key 0. A false result from ConfereConta is
    // passed on unchanged.
    r.antesDoLaco = [arquivo](Leitura& l) { return ConfereConta(l, *arquivo); };
    return r;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaSicredi(TContextoRetorno*& form)
{
    // Credit date as YYYYMMDD at 329.
    const CampoLido credito = CampoDataDe(329, 8, QStringLiteral("DATA_CREDITO"), TipoCampo::DataAAAAMMDD);
    // The reader is a temporary that lives until LeRetorno returns, so its account key is dropped
    // with it. The credit date has eight digits with the year first: "20240305" at 329-336 is 5
    // March 2024. The field is captured for reading and also named in the step's list of fields.
    LeRetorno(*form, LeitorSicredi(PassoProprio(
                         [credito](Leitura& l) {
                             // The column is emptied first, so it holds no earlier date while the
                             // field is being read.
                             l.Define(QStringLiteral("DATA_CREDITO"), QVariant());
                             l.Define(QStringLiteral("DATA_CREDITO"), l.Le(credito));
                         },
                         {credito})));
}

// Same reader, but with the credit date in six characters at 296-301. The steps, the account check
// and the title search are those of the other version, so a change in LeitorSicredi affects both.
void ImportaRetornoCobrancaSicrediV2(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorSicredi(Data(296, 6, "DATA_CREDITO")));
}

namespace kt::layouts {

// One place covers both reader versions, since the bank number is at 48 with 15 characters in
// either. It is marked kSemChave, in line with LocalizaTituloSicredi, which finds titles by bank
// number and never by a key from the file. If the reader's NOSSO_NUMERO field moves, the positions
// here must move with it.
DescricaoDaFamilia DescricaoSicredi()
{
    DescricaoDaFamilia d("sicredi");
    d.lugares.push_back(Lugar400("Sicredi CNAB 400", 748, {"ex_gera_remessa_cobranca_sicredi", "ex_gera_remessa_cobranca_sicrediv1"},
                                 {"ex_importa_retorno_cobranca_sicredi", "ex_importa_retorno_cobranca_sicredi_v2"}, kSemChave,
                                 {48, 15, 48}));
    d.formas = {FormaComoDada(748)};
    return d;
}

} // namespace kt::layouts
