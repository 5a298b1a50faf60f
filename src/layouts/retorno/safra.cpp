// Readers of Safra's CNAB 400 return layout: Safra, Safra version 1 and HSBC.
#include "layouts/retorno/safra.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/descricao_banco.h"

namespace kt::layouts::retorno {

// The keys are three-character text with leading zeros, under occurrence 0, so "7" would not find
// the row "007". Several texts are only the end of a phrase, such as "ZERADO" for 015, and some
// codes share one text, as 038 and 070 both say "INVÁLIDA"; a text therefore does not lead back to
// its code. There is no row for 000, which MotivoSafra sets aside before it looks anything up.
const TabelaDeMotivos& MotivosSafra()
{
    static const TabelaDeMotivos tabela{
        {0, "001", "MOEDA INVÁLIDA"},
        {0, "002", "MOEDA INVÁLIDA PARA CARTEIRA"},
        {0, "003", "CARTEIRA 3 INVÁLIDA PARA TIPO DE MOEDA"},
        {0, "004", "TIPO DE IOF. INVÁLIDO PARA COBRANÇA DE SEGUROS"},
        {0, "005", "TIPO DE IOF. INVÁLIDO PARA VALOR DE IOF (SEGUROS)"},
        {0, "006", "VALOR DE IOF INVÁLIDO (SEGUROS)"},
        {0, "007", "CEP NÃO CORRESPONDE UF"},
        {0, "008", "VALOR JUROS MAIOR QUE 5% DO VALOR DO TÍTULO"},
        {0, "009", "USO EXCLUSIVO NÃO NUMÉRICO PARA COBRANCA EXPRESS"},
        {0, "010", "SEU NUMERO - NÃO NUMÉRICO PARA CHEQUE"},
        {0, "011", "NÚMERO FORA DA FAIXA"},
        {0, "012", "DE CIDADE INEXISTENTE"},
        {0, "013", "FORA DE FAIXA DA CIDADE"},
        {0, "014", "INVALIDO PARA CEP DA CIDADE"},
        {0, "015", "ZERADO"},
        {0, "016", "NÃO CONSTA NA TABELA SAFRA"},
        {0, "017", "NÃO CONSTA TABELA BCO. CORRESPONDENTE"},
        {0, "018", "DO CHEQUE NÃO NÚMERICO"},
        {0, "019", "IMPRATICÁVEL"},
        {0, "020", "INSTRUÇÃO DE COBRANÇA INVALIDA"},
        {0, "021", "INSTRUÇÃO DE COBRANÇA INVÁLIDA"},
        {0, "022", "INSTR. ( 10 ) E TERCEIRA INSTR. INVALIDA"},
        {0, "023", "INSTRUÇÃO DE COBRANÇA INVÁLIDA"},
        {0, "024", "VERIFICADOR  C1 INVÁLIDO"},
        {0, "025", "VERIFICADOR  C2 INVÁLIDO"},
        {0, "026", "DE OPERAÇÃO/OCORRÊNCIA INVÁLIDO"},
        {0, "027", "INVÁLIDA PARA O CLIENTE"},
        {0, "028", "NÚMERO NÃO NUMÉRICO OU ZERADO"},
        {0, "029", "NÚMERO COM DÍGITO DE CONTROLE ERRADO"},
        {0, "030", "DO ABATIMENTO NÃO NUMÉRICO OU ZERADO"},
        {0, "031", "NÚMERO EM BRANCO"},
        {0, "032", "DA CARTEIRA INVÁLIDO"},
        {0, "033", "VERIFICADOR C3 INVÁLIDO"},
        {0, "034", "DO TÍTULO INVÁLIDO"},
        {0, "035", "DE MOVIMENTO INVÁLIDA"},
        {0, "036", "DE EMISSÃO INVÁLIDA"},
        {0, "037", "DE VENCIMENTO INVÁLIDA"},
        {0, "038", "INVÁLIDA"},
        {0, "039", "INVÁLIDA PARA O CLIENTE"},
        {0, "040", "NÃO CADASTRADA NO BANCO"},
        {0, "041", "DE ACEITE INVÁLIDO"},
        {0, "042", "DE TÍTULO INVÁLIDO"},
        {0, "043", "DE COBRANÇA INVÁLIDA"},
        {0, "044", "DO TÍTULO NÃO NUMÉRICO OU ZERADO"},
        {0, "045", "DATA  DE OPERAÇÃO INVALIDA"},
        {0, "046", "DE JUROS NÃO NUMÉRICO OU ZERADO"},
        {0, "047", "LIMITE PARA DESCONTO INVÁLIDA"},
        {0, "048", "DO DESCONTO INVÁLIDO"},
        {0, "049", "IOF. NÃO NUMÉRICO OU ZERADO (SEGUROS)"},
        {0, "050", "COM VALOR PARA OPERAÇÃO \"01\"  (Entrada de Título)"},
        {0, "051", "DE INSCRIÇÃO DO SACADO INVÁLIDO"},
        {0, "052", "DE INSCRIÇÃO / NÚMERO DE INSCRIÇÃO DO SACADO INVÁLIDO"},
        {0, "053", "DE INSCRIÇÃO DO SACADO NÃO NUMÉRICO OU DÍGITO ERRADO"},
        {0, "054", "DO SACADO EM BRANCO"},
        {0, "055", "DO SACADO EM BRANCO"},
        {0, "056", "NAO RECADASTRADO"},
        {0, "057", "BLOQUEADO"},
        {0, "058", "DE CARTÓRIO INVÁLIDO"},
        {0, "059", "DO SACADO INVÁLIDO"},
        {0, "060", "ENDEREÇO DIVERGEM DO CORREIO"},
        {0, "061", "INSTRUÇÃO AGENDADA PARA AGÊNCIA"},
        {0, "062", "INVÁLIDA PARA A CARTEIRA"},
        {0, "063", "NÃO PREVISTO"},
        {0, "064", "INEXISTENTE  (TFC)"},
        {0, "065", "JÁ EXISTENTE PARA O TÍTULO"},
        {0, "066", "JÁ EXISTE       (TFC)"},
        {0, "067", "DE VENCIMENTO INVÁLIDA PARA PROTESTO"},
        {0, "068", "DO SACADO NÃO CONSTA NA TABELA"},
        {0, "069", "NÃO ATENDIDA PELO SERVIÇO CARTÓRIO"},
        {0, "070", "INVÁLIDA"},
        {0, "071", "NÃO CADASTRADO"},
        {0, "072", "JÁ EXISTE      (COB)"},
        {0, "073", "OPERAÇÃO NÃO NUMÉRICA OU ZERADA  (VENDOR)"},
        {0, "074", "FORA DE SEQÜÊNCIA"},
        {0, "075", "DE OPERAÇÃO ZERADA   (VENDOR)"},
        {0, "076", "NÃO NUMÉRICA OU INVÁLIDA  (VENDOR)"},
        {0, "077", "NEGOCIADA NÃO NUMÉRICA OU ZERADA  (VENDOR)"},
        {0, "078", "INEXISTENTE    (COB)"},
        {0, "079", "NÃO CONCLUIDA"},
        {0, "080", "JÁ CADASTRADO"},
        {0, "081", "NÃO DESCONTADO"},
        {0, "082", "NÃO PREVISTO"},
        {0, "083", "ALTERAÇÃO DE VENCIMENTO INVÁLIDA"},
        {0, "084", "IGUAL AO CADASTRO DE EXISTÊNCIA DO COB"},
        {0, "085", "OPERAÇÃO COM PCB INVÁLIDO  ( OPERAÇÃO INVÁLIDA P/ CARTEIRA )"},
        {0, "086", "MAIOR QUE VALOR DO TÍTULO"},
        {0, "087", "DE CARTÓRIO INVÁLIDA"},
        {0, "088", "NÃO PREVISTO"},
        {0, "089", "DE DATA DE PROTESTO INVÁLIDA"},
        {0, "090", "DE VENDOR INVALIDO"},
        {0, "091", "CTO INVALIDA"},
        {0, "092", "DE OPERAÇÃO CTO INVÁLIDA"},
        {0, "093", "DE TÍTULO DE OUTRA AGÊNCIA"},
        {0, "094", "TÍTULO COBRANÇA DIRETA INVÁLIDA"},
        {0, "095", "TÍTULO COBRANÇA DIRETA INVÁLIDA"},
        {0, "096", "DO TÍTULO INVÁLIDO"},
        {0, "097", "INVÁLIDA PARA BANCO CORRESPONDENTE"},
        {0, "098", "DO TFC DIVERGEM DA PCB DO COB"},
        {0, "099", "DE TERCEIRA  MOEDA INVÁLIDA"},
    };
    return tabela;
}

// Unlike Safra's table, this one is keyed by a real occurrence, 6, together with a two-character
// code from 01 to 99. The same code under another occurrence has no row here. Some texts send the
// user to positions of the return line, such as 111 to 116, so they hold only for this record
// layout.
const TabelaDeMotivos& MotivosHSBC()
{
    static const TabelaDeMotivos tabela{
        {6, "01", "Valor do desconto não informado/inválido"},
        {6, "02", "Inexistência de agência do HSBC na praça do sacado"},
        {6, "03", "CEP do sacado incorreto ou inválido"},
        {6, "04", "Cadastro do cedente não aceita banco correspondente."},
        {6, "05", "Tipo de moeda inválido."},
        {6, "06", "Prazo de protesto indefinido (não informado)/inválido ou prazo de protesto inferior ao tempo decorrido da data de vencimento em relação ao envio da instrução de alteração de prazo."},
        {6, "07", "Data do vencimento inválida."},
        {6, "08", "Nosso número(número bancário) utilizado não possui vinculação com a conta cobrança."},
        {6, "09", "Taxa mensal de mora acima do permitido (170%)."},
        {6, "10", "Taxa de multa acima do permitido (10% ao mês)."},
        {6, "11", "Data limite de desconto inválida."},
        {6, "12", "CEP Inválido/Inexistência de Ag HSBC."},
        {6, "13", "Taxa de multa inválida."},
        {6, "14", "Valor diário da multa não informado."},
        {6, "15", "Quantidade de dias após vencimento para incidência da multa não informada."},
        {6, "16", "Outras irregularidades."},
        {6, "17", "Data de início da multa inválida."},
        {6, "18", "Nosso número (número bancário) já existente para outro título."},
        {6, "19", "Valor do título inválido."},
        {6, "20", "Ausência CEP/Endereço/CNPJ ou Sacador Avalista."},
        {6, "21", "Título sem borderô."},
        {6, "22", "Número da conta do cedente não cadastrado."},
        {6, "23", "Instrução não permitida para título em garantia de operação."},
        {6, "24", "Condição de desconto não permitida para titulo em garantia de Operação."},
        {6, "25", "Utilizada mais de uma instrução de multa."},
        {6, "26", "Ausência do endereço do sacado."},
        {6, "27", "CEP inválido.do sacado."},
        {6, "28", "Ausência do CPF/CNPJ do sacado em título com instrução de protesto."},
        {6, "29", "Agência cedente informada inválida."},
        {6, "30", "Número da conta do cedente inválido."},
        {6, "31", "Contrato garantia não cadastrado/inválido."},
        {6, "32", "Tipo de carteira inválido."},
        {6, "33", "Conta corrente do cedente não compatível com o órgão do contratante."},
        {6, "34", "Faixa de aplicação não cadastrada/inválida."},
        {6, "35", "Nosso número (número bancário) inválido."},
        {6, "36", "Data de emissão do título inválida."},
        {6, "37", "Valor do título acima de R$ 5.000.000,00 (Cinco milhões de reais)."},
        {6, "38", "Data de desconto menor que data da emissão."},
        {6, "39", "Espécie inválida."},
        {6, "40", "Ausência no nome do sacador avalista."},
        {6, "41", "Data de início de multa menor que data de emissão."},
        {6, "42", "Quantidade de moeda variável inválida."},
        {6, "43", "Controle do participante inválido."},
        {6, "44", "Nosso número (número bancário) duplicado no mesmo movimento."},
        {6, "45", " Título não aceito para compor a carteira de garantias"},
        {6, "46", "Registro Borderô Emissão Expressa."},
        {6, "47", "Registro Borderô Emissão Banco Com Comprovante de entrega."},
        {6, "48", "Registro Borderô Emissão Banco Sem Comprovante de Entrega."},
        {6, "49", "Registro Meios Magnéticos Emissão Expressa."},
        {6, "50", "Título liquidado em..../..../... .(Vide data nas posições 111 a 116)."},
        {6, "51", "Data de emissão da ocorrência inválida"},
        {6, "52", "Nosso número (número bancário) duplicado."},
        {6, "53", "Código de ocorrência comandada inválido."},
        {6, "54", "Valor do desconto concedido inválido. (Vide valor nas posições 228 a 240)."},
        {6, "55", "Data de prorrogação de vencimento não informada."},
        {6, "56", "Outras irregularidades."},
        {6, "57", "Ocorrência não permitida para título em garantia de operações."},
        {6, "58", "Nosso número (número bancário) comandado na instrução/ocorrência não possui vinculação com a conta cobrança."},
        {6, "59", "Nosso número (número bancário) comandado na baixa não possui vinculação com a conta cobrança."},
        {6, "60", "Valor do desconto igual ou maior que o valor do título."},
        {6, "61", "Titulo com valor em moeda variável não permite condição de desconto."},
        {6, "62", "Data do desconto informada não coincide com o registro do título."},
        {6, "63", "Titulo não possui condição de desconto diário."},
        {6, "64", "Título baixado em...../...../.....(Vide data nas posições 111 a 116)"},
        {6, "65", "Título devolvido em...../...../.....(Vide data nas posições 111 a 116)"},
        {6, "66", "Valor do título não confere com o registrado."},
        {6, "67", "Nosso número (número bancário) não informado."},
        {6, "68", "Nosso número (número bancário) inválido."},
        {6, "69", "Concessão de abatimento não é permitida para moeda diferente de Real."},
        {6, "70", "Valor do abatimento concedido inválido. (Vide valor na posições 111 a 116)."},
        {6, "71", "Cancelamento comandado sobre título sem abatimento."},
        {6, "72", "Concessão de desconto não é permitida para moeda diferente de real."},
        {6, "73", "Valor do desconto não informado."},
        {6, "74", "Cancelamento comandado sobre título sem desconto."},
        {6, "75", "Data de vencimento alterado inválida. (Vide data nas posições 111 a 116)."},
        {6, "76", "Data de prorrogação de vencimento inválida."},
        {6, "77", "Data da instrução inválida."},
        {6, "78", "Protesto comandado em duplicidade no mesmo dia."},
        {6, "79", "Título não possui instrução de protesto ou está com entrada já confirmada em cartório."},
        {6, "80", "Título não possui condição de desconto."},
        {6, "81", "Título não possui instrução de abatimento."},
        {6, "82", "Valor de juros inválido."},
        {6, "83", "Nosso número (número bancário) inexistente."},
        {6, "84", "Baixa/liquidação por órgão não autorizado."},
        {6, "85", "Instrução de protesto recusada/inválida."},
        {6, "86", "Instrução não permitida para banco correspondente."},
        {6, "87", "Valor da instrução inválido."},
        {6, "88", "Instrução inválida para tipo de carteira."},
        {6, "89", "Valor do desconto informado não coincide com o registro do título."},
        {6, "90", "Registro Meios Magnéticos Emissão Banco Com Comprovante de Entrega."},
        {6, "91", "Registro Meios Magnéticos Emissão Banco Sem Comprovante de Entrega."},
        {6, "92", "Liquidação Auto Atendimento."},
        {6, "93", "Liquidação Boca de Caixa."},
        {6, "94", "Liquidação Interbancária."},
        {6, "95", "Instruções de Protesto Automática."},
        {6, "96", "Instrução de Protesto Manual."},
        {6, "97", "Outras Instruções Automáticas"},
        {6, "98", "Outras Instruções Manuais"},
        {6, "99", "Bancos Correspondentes"},
    };
    // Being static, the table outlives the steps built around it, which matters because
    // ImportaRetornoCobrancaHSBC hands it to Motivos while the reader is being built, well before
    // a line is read.
    return tabela;
}

// Makes a step that blanks a column without reading anything from the line. The column name is
// captured by value because the step runs long after this call has returned.
Passo TextoVazio(const QString& coluna)
{
    return [coluna](Leitura& l) {
        Field& f = l.retorno.FieldByName(coluna);
        // The type is asked of the field itself when the step runs. String and memo columns get a
        // text value that is not null; a column of another type cannot hold text, so it gets an
        // invalid QVariant, which stands for null.
        const bool texto = f.DataType() == FieldType::String || f.DataType() == FieldType::Memo;
        f.SetValue(texto ? QVariant(QStringLiteral("")) : QVariant());
    };
}

// Wraps a list of steps into a reader with a single kind of record, the detail line of type "1".
// The caller passes only the steps of its own layout: the sequence number and BuscaDados are added
// here, so adding them to the list as well would run them twice.
LeitorRetorno LeitorCnab400(int banco, const QString& mensagemNome, const QString& mensagemLayout,
                            std::vector<Passo> passos)
{
    LeitorRetorno r;
    r.bancoArquivo = banco;
    // The one bank number serves both for the file and for the settlement.
    r.bancoLiquidacao = banco;
    r.mensagemNome = mensagemNome;
    r.mensagemLayout = mensagemLayout;
    r.itensLidos = {1};
    // The sequence number at 395-400 and then BuscaDados close the list, so BuscaDados runs once
    // the caller's steps have filled the record.
    passos.push_back(Numero(395, 6, "LINHA"));
    passos.push_back(BuscaDados());
    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    // The steps were taken by value, so they can be moved on without touching the caller's list;
    // passos must not be used after this.
    detalhe.passos = std::move(passos);
    r.registros.push_back(std::move(detalhe));
    return r;
}

// Turns a variant into the ordered list of steps, which run in this order on each detail line. The
// flags and the optional date step add or leave out single steps; positions, widths and the bank
// come from the variant. Its motive step has no such test and is always added, so each variant
// must set it.
LeitorRetorno LeitorLayoutSafra(const VarianteSafra& v)
{
    std::vector<Passo> p;
    if (v.empresaBancoVazia)
        p.push_back(TextoVazio("CODIGO_EMPRESA_BANCO"));
    p.push_back(Texto(38, 25, "SEU_NUMERO"));
    // The title key from the control field and the number read next must both be there before
    // LocalizaTitulo looks for the title.
    p.push_back(LeChaveTituloDoControle(38).Dentro(38));
    p.push_back(Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"));
    p.push_back(LocalizaTitulo(v.banco));
    p.push_back(LeChaveContaDoControle(38).Dentro(38));
    // How the account is identified is the main difference between the banks, so the variant
    // brings these steps itself. They stand between the account key and LocalizaConta because the
    // lookup uses what they leave behind: 18-31 for Safra, an account number and a fixed
    // identification for HSBC.
    p.insert(p.end(), v.conta.begin(), v.conta.end());
    p.push_back(LocalizaConta(v.banco));
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    // Tested because the step may be unset, as in plain Safra. It has to follow DATA_MOVIMENTO,
    // since Safra version 1 copies that column.
    if (v.dataOperacao)
        p.push_back(v.dataOperacao);
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    // The amount at 189-201 goes into the same column as the one at 176-188, so it must come
    // second: amounts of 10 and 5 leave 15. Placed first, it would be replaced by the plain read.
    if (v.segundaDespesa)
        p.push_back(SomaQuantia(189, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    p.push_back(Data(v.creditoPosicao, 6, "DATA_CREDITO"));
    p.push_back(v.motivos);
    return LeitorCnab400(v.banco, v.mensagemNome, v.mensagemLayout, std::move(p));
}

namespace {

// The code at 105 (3) alone picks the text; 000 means none.
Passo MotivoSafra()
{
    // The field is 105-107, before the occurrence code at 109. It is captured for reading and also
    // named in the list below, so the step and its declared field stay the same.
    const CampoLido campo = CampoTextoDe(105, 3, QStringLiteral("MOTIVO_REJEICAO"));
    return PassoProprio(
        [campo](Leitura& l) {
            const QString codigo = l.Texto(campo);
            // Clearing first means that a blank field or 000 ends in an empty motive and not in
            // one left from before.
            l.motivo.clear();
            // Codes are compared and looked up as text, with their zeros: "007" gives "CEP NÃO
            // CORRESPONDE UF", while "000" never reaches the table.
            if (!codigo.isEmpty() && codigo != u"000")
                l.motivo = MotivosSafra().Texto(0, codigo);
            l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
        },
        {campo});
}

// The settings common to Safra and Safra version 1. Whatever is not set here, such as the bank
// number, the place of the title number and the credit date, keeps the defaults of VarianteSafra,
// so changing a default changes both readers.
VarianteSafra safra()
{
    VarianteSafra v;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Safra"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Safra"));
    v.conta = {LeIdentificacaoEmpresa(18, 14)};
    v.motivos = MotivoSafra();
    return v;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

void ImportaRetornoCobrancaSafra(TContextoRetorno*& form)
{
    // LeitorSafra is given a function that makes the variant, not a finished variant. The function
    // captures nothing, so the reader it leads to cannot depend on the form being imported.
    LeRetorno(*form, LeitorSafra([] { return safra(); }));
}

void ImportaRetornoCobrancaSafrav1(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorSafra([] {
        VarianteSafra v = safra();
        // The only difference from plain Safra: the movement date at 111-116 also fills the
        // operation date. LeitorLayoutSafra puts this step right after the one that reads
        // DATA_MOVIMENTO.
        v.dataOperacao = Copia("DATA_MOVIMENTO", "DATA_OPERACAO");
        return v;
    }));
}

void ImportaRetornoCobrancaHSBC(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorSafra([] {
        // HSBC starts from the defaults and not from safra(), so a change made there does not
        // reach it.
        VarianteSafra v;
        v.banco = 399;
        v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco HSBC"));
        v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("HSBC"));
        // Without this step the reader leaves CODIGO_EMPRESA_BANCO alone instead of blanking it.
        v.empresaBancoVazia = false;
        v.nossoNumeroTamanho = 11;
        // The account lookup gets the account number and "0" for the company's identification.
        v.conta = {LeNumeroConta(25, 11), PassoProprio([](Leitura& l) { l.identificacaoEmpresaBanco = QStringLiteral("0"); })};
        // Only the amount at 176-188 counts as expense here; 189-201 is not added.
        v.segundaDespesa = false;
        // These are the same six characters that DATA_MOVIMENTO is read from, so a title's credit
        // date equals its movement date.
        v.creditoPosicao = 111;
        // The code is at 302-303, two characters wide like the keys of MotivosHSBC.
        v.motivos = Motivos(302, 2, MotivosHSBC());
        return v;
    }));
}

namespace kt::layouts {

// Describes where each bank's title number stands and ties the remittance writers to the return
// readers, by name. The names are plain text, so renaming an import or a writer means changing
// them here too.
DescricaoDaFamilia DescricaoSafra()
{
    DescricaoDaFamilia d("safra");
    // The number takes 63-73 in both directions, which agrees with the width of 11 set for the
    // HSBC reader.
    d.lugares.push_back(Lugar400("HSBC CNAB 400", 399, {"ex_gera_remessa_cobranca_hsbc"}, {"ex_importa_retorno_cobranca_hsbc"},
                                 kControle, {63, 11, 63}));
    // Four writers and two readers share one place because the number stands at 63-71 for all of
    // them. Unlike HSBC's, this place is marked kComDigito.
    d.lugares.push_back(Lugar400("Safra CNAB 400", 422,
                                 {"ex_gera_remessa_cobranca_safra", "ex_gera_remessa_cobranca_safrav1", "ex_gera_remessa_cobranca_safrav2",
                                  "ex_gera_remessa_cobranca_safrav3"},
                                 {"ex_importa_retorno_cobranca_safra", "ex_importa_retorno_cobranca_safrav1"}, kControle, {63, 9, 63},
                                 kComDigito));
    // Both banks get a form, one for each number used in the places above.
    d.formas = {FormaComoDada(399), FormaComoDada(422)};
    return d;
}

} // namespace kt::layouts
