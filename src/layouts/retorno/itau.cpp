// Readers of Itaú's CNAB 400 return layout: Itaú (Jan00 and the new CNAB 400), C6 Bank and
// UBS Pactual. The three Itaú-coded readers also log, beside the row, an instruction that
// the bank rejected because it does not hold the title.
#include "layouts/retorno/itau.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"

#include <algorithm>

namespace kt::layouts::retorno {

// Turns a VarianteItau, a short list of differences, into a reader of fixed-column records:
// LeitorLayoutItau assembles the steps that cut fields out of a detail line and fill the return
// row. The entry routines set a few variant fields inside a lambda; LeitorItauUnico builds the
// reader on the first call and LeRetorno runs it. Steps share the row's columns and the Leitura,
// so their order matters: keys come before lookups, the occurrence before the motives.
// DescricaoItau states the same columns beside the remittance writers and has to agree with the
// steps.
const TabelaDeMotivos& MotivosItau()
{
    // Built on the first call and alive until the program ends, so the returned reference stays
    // valid. A code means something only together with its occurrence: "09" is a closed account
    // under 3, a wrong account under 17 and the guarantor's invalid CGC/CPF under 16. Codes are
    // strings, so the leading zero is part of the key.
    static const TabelaDeMotivos tabela{
        {3, "03", "NÃO FOI POSSÍVEL ATRIBUIR A AGÊNCIA PELO CEP OU CEP INVÁLIDO"},
        {3, "04", "SIGLA DO ESTADO INVÁLIDA"},
        {3, "05", "PRAZO DA OPERAÇÃO MENOR QUE PRAZO MÍNIMO OU MAIOR QUE O MÁXIMO"},
        {3, "07", "VALOR DO TÍTULO MAIOR QUE 10.000.000,00"},
        {3, "08", "NOME DO SACADO NÃO INFORMADO OU DESLOCADO "},
        {3, "09", "AGÊNCIA/CONTA ENCERRADA "},
        {3, "10", "LOGRADOURO NÃO INFORMADO OU DESLOCADO"},
        {3, "11", "CEP NÃO NUMÉRICO"},
        {3, "12", "SACADOR/AVALISTA NOME NÃO INFORMADO OU DESLOCADO (BANCOS CORRESPONDENTES)"},
        {3, "13", "CEP INCOMPATÍVEL COM A SIGLA DO ESTADO"},
        {3, "14", "NOSSO NÚMERO JÁ REGISTRADO NO CADASTRO DO BANCO OU FORA DA FAIXA"},
        {3, "15", "NOSSO NÚMERO EM DUPLICIDADE NO MESMO MOVIMENTO"},
        {3, "18", "DATA DE ENTRADA INVÁLIDA PARA OPERAR COM ESTA CARTEIRA"},
        {3, "19", "OCORRÊNCIA INVÁLIDA"},
        {3, "21", "AG. COBRADORA"},
        {3, "22", "CARTEIRA NÃO PERMITIDA (NECESSÁRIO CADASTRAR FAIXA LIVRE)"},
        {3, "27", "CGC DO CEDENTE INAPTO"},
        {3, "29", "CATEGORIA DA CONTA INVÁLIDA "},
        {3, "35", "IOF MAIOR QUE 5%"},
        {3, "36", "QUANTIDADE DE MOEDA INCOMPATÍVEL COM VALOR DO TÍTULO"},
        {3, "37", "NÃO NUMÉRICO OU IGUAL A ZEROS"},
        {3, "42", "NOSSO NÚMERO FORA DE FAIXA"},
        {3, "52", "EMPRESA NÃO ACEITA BANCO CORRESPONDENTE"},
        {3, "53", "EMPRESA NÃO ACEITA BANCO CORRESPONDENTE  - COBRANÇA MENSAGEM"},
        {3, "54", "BANCO CORRESPONDENTE - TÍTULO COM VENCIMENTO INFERIOR A 15 DIAS"},
        {3, "55", "CEP NÃO PERTENCE A DEPOSITÁRIA INFORMADA"},
        {3, "56", "VENCTO SUPERIOR A 180 DIAS DA DATA DE ENTRADA"},
        {3, "57", "CEP SÓ DEPOSITÁRIA BCO DO BRASIL COM VENCTO INFERIOR A 8 DIAS"},
        {3, "60", "VALOR DO ABATIMENTO INVÁLIDO"},
        {3, "61", "JUROS DE MORA MAIOR QUE O PERMITIDO"},
        {3, "62", "VALOR DO DESCONTO MAIOR QUE O VALOR DO TÍTULO"},
        {3, "63", "IMPORTÂNCIA POR DIA DE DESCONTO NÃO PERMITIDO"},
        {3, "64", "DATA DE EMISSÃO DO TÍTULO INVÁLIDA (VENDOR)"},
        {3, "65", "TAXA INVÁLIDA (VENDOR)"},
        {3, "66", "INVALIDA/FORA DE PRAZO DE OPERAÇÃO (MÍNIMO OU MÁXIMO)"},
        {3, "67", "VALOR DO TÍTULO/QUANTIDADE DE MOEDA INVÁLIDO"},
        {3, "68", "CARTEIRA INVÁLIDA"},
        {3, "91", "DAC AGÊNCIA / CONTA CORRENTE INVÁLIDO"},
        {3, "92", "DAC AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO INVÁLIDO"},
        {3, "93", "SIGLA ESTADO INVÁLIDA"},
        {3, "94", "SIGLA ESTADO INCOMPATÍVEL COM CEP DO SACADO"},
        {3, "95", "CEP DO SACADO NÃO NUMÉRICO OU INVÁLIDO"},
        {3, "96", "ENDEREÇO / NOME / CIDADE SACADO INVÁLIDO"},
        {3, "98", "REGISTRO MENSAGEM SEM FLASH CADASTRADO OU FLASH INFORMADO DIFERENTE DO CADASTRADO"},
        {3, "99", "CONTA DE COBRANÇA COM FLASH CADASTRADO E SEM REGISTRO DE MENSAGEM CORRESPONDENTE"},
        {17, "02", "AGÊNCIA COBRADORA INVÁLIDA OU COM O MESMO CONTEÚDO"},
        {17, "04", "SIGLA DO ESTADO INVÁLIDA"},
        {17, "05", "DATA DE VENCIMENTO INVÁLIDA OU COM O MESMO CONTEÚDO"},
        {17, "06", "VALOR DO TÍTULO COM OUTRA ALTERAÇÃO SIMULTÂNEA"},
        {17, "08", "NOME DO SACADO COM O MESMO CONTEÚDO"},
        {17, "09", "AGÊNCIA/CONTA INCORRETA"},
        {17, "11", "CEP INVÁLIDO "},
        {17, "13", "SEU NÚMERO COM O MESMO CONTEÚDO "},
        {17, "16", "ABATIMENTO/ALTERAÇÃO DO VALOR DO TÍTULO OU SOLICITAÇÃO DE BAIXA BLOQUEADA"},
        {17, "21", "AGÊNCIA COBRADORA NÃO CONSTA NO CADASTRO DE DEPOSITÁRIA OU EM ENCERRAMENTO "},
        {17, "53", "INSTRUÇÃO COM O MESMO CONTEÚDO"},
        {17, "54", "DATA VENCIMENTO PARA BANCOS CORRESPONDENTES INFERIOR AO ACEITO PELO BANCO"},
        {17, "55", "ALTERAÇÕES IGUAIS PARA O MESMO CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
        {17, "56", "CGC/CPF INVÁLIDO NÃO NUMÉRICO OU ZERADO"},
        {17, "57", "PRAZO DE VENCIMENTO INFERIOR A 15 DIAS"},
        {17, "60", "VALOR DE IOF - ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE N.S. - MOEDA VARIÁVEL"},
        {17, "61", "TÍTULO JÁ BAIXADO OU LIQUIDADO OU NÃO EXISTE TÍTULO CORRESPONDENTE NO SISTEMA"},
        {17, "66", "ALTERAÇÃO NÃO PERMITIDA PARA CARTEIRAS DE NOTAS DE SEGUROS - MOEDA VARIÁVEL"},
        {17, "81", "ALTERAÇÃO BLOQUEADA - TÍTULO COM PROTESTO"},
        {16, "01", "INSTRUÇÃO/OCORRÊNCIA NÃO EXISTENTE"},
        {16, "06", "NOSSO NÚMERO IGUAL A ZEROS "},
        {16, "09", "CGC/CPF  DO SACADOR/AVALISTA INVÁLIDO "},
        {16, "10", "VALOR DO ABATIMENTO IGUAL OU MAIOR QUE O VALOR DO TÍTULO"},
        {16, "14", "REGISTRO EM DUPLICIDADE"},
        {16, "15", "CGC/CPF INFORMADO SEM NOME DO SACADOR/AVALISTA"},
        {16, "21", "TÍTULO NÃO REGISTRADO NO SISTEMA"},
        {16, "22", "TÍTULO BAIXADO OU LIQUIDADO"},
        {16, "23", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
        {16, "24", "INSTRUÇÃO INCOMPATÍVEL - EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
        {16, "25", "INSTRUÇÃO INCOMPATÍVEL - NÃO EXISTE INSTRUÇÃO DE PROTESTO PARA O TÍTULO"},
        {16, "26", "INSTRUÇÃO NÃO ACEITA POR TER SIDO EMITIDO ÚLTIMO AVISO AO SACADO"},
        {16, "27", "INSTRUÇÃO NÃO ACEITA POR NÃO TER SIDO EMITIDA A ORDEM DE PROTESTO AO CARTÓRIO  "},
        {16, "28", "JÁ EXISTE UMA MESMA INSTRUÇÃO CADASTRADA ANTERIORMENTE PARA O TÍTULO"},
        {16, "29", "VALOR LÍQUIDO + VALOR DO ABATIMENTO DIFERENTE DO VALOR DO TÍTULO REGISTRADO, OU VALOR DO ABATIMENTO MAIOR QUE 90% DO VALOR DO TÍTULO"},
        {16, "30", "EXISTE UMA INSTRUÇÃO DE NÃO PROTESTAR ATIVA PARA O TÍTULO"},
        {16, "31", "EXISTE UMA OCORRÊNCIA DO SACADO QUE BLOQUEIA A INSTRUÇÃO"},
        {16, "32", "DEPOSITÁRIA DO TÍTULO = 9999 OU CARTEIRA NÃO ACEITA PROTESTO"},
        {16, "33", "ALTERAÇÃO DE VENCIMENTO IGUAL À REGISTRADA NO SISTEMA OU QUE TORNA O TÍTULO VENCIDO"},
        {16, "34", "INSTRUÇÃO DE EMISSÃO DE AVISO DE COBRANÇA PARA TÍTULO VENCIDO ANTES DO VENCIMENTO "},
        {16, "35", "SOLICITAÇÃO DE CANCELAMENTO DE INSTRUÇÃO INEXISTENTE"},
        {16, "36", "TÍTULO SOFRENDO ALTERAÇÃO DE CONTROLE (AGÊNCIA/CONTA/CARTEIRA/NOSSO NÚMERO)"},
        {16, "37", "INSTRUÇÃO NÃO PERMITIDA PARA A CARTEIRA "},
    };
    return tabela;
}

namespace {

// Must equal the text of row {16, "21"} in MotivosItau character for character. GravaErroRejeicao
// recognises the motive by its text, so a changed accent in either place would silently stop the
// error rows.
const QString kNaoRegistrado = QStringLiteral("TÍTULO NÃO REGISTRADO NO SISTEMA");
const QString kInstrucaoRejeitada = QStringLiteral(
    "Instrução Rejeitada! Verifique se ela foi registrada no Banco e em caso afirmativo, corrija antes de "
    "Processar! ");

// The amount paid, plus the fee when the bank charged one.
Passo ValorPagoComDespesa(int posicao, int tamanho)
{
    // The field is described once, when the step is built, and copied into the lambda, which runs
    // long after this function has returned.
    const CampoLido campo = CampoQuantiaDe(posicao, tamanho, QStringLiteral("VALOR_PAGO"));
    return PassoProprio(
        [campo](Leitura& l) {
            // Reads the fee back from the row, so the step that fills VALOR_DESPESA has to run
            // earlier. With 100.00 paid and a fee of 2.50 the row gets 102.50; with a fee of zero
            // it keeps 100.00.
            const double despesa = l.ColunaNumero(QStringLiteral("VALOR_DESPESA"));
            const double pago = l.Numero(campo);
            l.Define(QStringLiteral("VALOR_PAGO"), despesa > 0 ? pago + despesa : pago);
        },
        {campo});
}

// An instruction (occurrence 16) whose first motive is "title not registered" leaves an
// error row for the clerk beside the return row. The error row is kept only when it is
// complete.
void GravaErroRejeicao(Leitura& l)
{
    if (l.retorno.FieldByName(QStringLiteral("CODIGO_OCORRENCIA")).AsString() != u"16")
        return;
    // The column can hold the texts of several codes, so only its beginning is compared. A line
    // whose codes are "22" and then "21" therefore leaves no error row, and neither does an empty
    // motive, because left() then returns fewer characters than the constant has.
    if (l.Coluna(QStringLiteral("MOTIVO_REJEICAO")).toString().left(kNaoRegistrado.size()) != kNaoRegistrado)
        return;
    AcrescentaErro(l, l.Coluna(QStringLiteral("LINHA")), kInstrucaoRejeitada);
}

} // namespace

// Everything is taken out of the variant while the reader is being built: LeitorItauUnico passes a
// temporary that is gone when this returns. The steps are appended in the order in which they
// depend on one another, not in column order.
LeitorRetorno LeitorLayoutItau(const VarianteItau& v)
{
    LeitorRetorno r;
    r.bancoArquivo = v.bancoArquivo;
    r.mensagemNome = v.mensagemNome;
    r.mensagemLayout = v.mensagemLayout;
    r.familia = v.familia;
    r.outrosBancosCabecalho = v.outrosBancosCabecalho;
    r.itensLidos = v.le444 ? std::vector<int>{1, 2} : std::vector<int>{1};
    r.bancoLiquidacao = v.bancoLiquidacao;
    if (!v.ocorrenciasLiquidam.empty()) {
        // The list is copied into the lambda because the variant does not outlive the
        // construction. When the list is empty, liquida stays unset and bancoLiquidacao decides
        // which occurrences settle.
        r.liquida = [lista = v.ocorrenciasLiquidam](Leitura& l) {
            return std::find(lista.begin(), lista.end(), l.Ocorrencia()) != lista.end();
        };
    }

    std::vector<Passo> p;
    if (v.empresa)
        p.push_back(v.empresa);
    // By default this is 117-126, the columns that DescricaoItau gives as the returned document
    // number; moving one means moving the other.
    p.push_back(Texto(v.seuNumeroPosicao, v.seuNumeroTamanho, "SEU_NUMERO"));
    // The keys lie inside SEU_NUMERO where a variant reads it at 38; the account number
    // inside the identification, and both inside the company's code when that is read.
    const auto dentroDaEmpresa = [&v](const Passo& passo) {
        // A variant without a company code, or whose step declares no fields, leaves the given
        // step unchanged. Otherwise the first declared field supplies the enclosing columns.
        if (!v.empresa || v.empresa.Campos().empty())
            return passo;
        const CampoLido& e = v.empresa.Campos().front();
        return passo.DentroSeCouber(e.inicio, e.largura);
    };
    // The title key starts at 38. The default SEU_NUMERO window of 117-126 does not contain it; a
    // variant that reads SEU_NUMERO from 38 does.
    p.push_back(LeChaveTituloDoControle(38).DentroSeCouber(v.seuNumeroPosicao, v.seuNumeroTamanho));
    // Starts at 63, like NOSSO_NUMERO by default, so a variant that reads both takes them from
    // overlapping columns unless it also moves nossoNumeroPosicao.
    if (v.correspondenteTamanho > 0)
        p.push_back(Texto(63, v.correspondenteTamanho, "NOSSO_NUMERO_CORRESPONDENTE"));
    p.push_back(Texto(v.nossoNumeroPosicao, v.nossoNumeroTamanho, "NOSSO_NUMERO"));
    // Placed after the title key and NOSSO_NUMERO, so both have been read when the title is looked
    // up.
    p.push_back(LocalizaTitulo(v.bancoTitulo));
    p.push_back(LeChaveContaDoControle(38).DentroSeCouber(v.seuNumeroPosicao, v.seuNumeroTamanho));
    // Two windows are tried in turn: with an identification of 12 columns (18-29) the account
    // number at 24-28 lies inside it, and the result may in turn lie inside the company's code.
    if (v.numeroConta)
        p.push_back(dentroDaEmpresa(LeNumeroConta(24, 5).DentroSeCouber(18, v.identificacaoTamanho)));
    p.push_back(dentroDaEmpresa(LeIdentificacaoEmpresa(18, v.identificacaoTamanho)));
    // The value goes to the row first and from there to l.carteiraBanco. Both steps must stay
    // ahead of LocalizaConta, which is given the wallet through that member.
    if (v.carteira) {
        p.push_back(Numero(108, 1, "CARTEIRA_BANCO"));
        p.push_back(PassoProprio([](Leitura& l) { l.carteiraBanco = l.ColunaNumero(QStringLiteral("CARTEIRA_BANCO")); }));
    }
    p.push_back(LocalizaConta(v.bancoConta));
    // Comes before the motives because MotivosItau is keyed by occurrence: the same two digits at
    // 378 give another text under another occurrence.
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    // Copies the column just filled, so it has to follow the DATA_MOVIMENTO step.
    if (v.copiaDataOperacao)
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    // Read before VALOR_PAGO, since ValorPagoComDespesa takes the fee from the row. It is read
    // even when pagoComDespesa is off; the fee then stays in its own column and is not added.
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    if (v.desconto)
        p.push_back(Quantia(241, 13, "VALOR_DESCONTO"));
    p.push_back(v.pagoComDespesa ? ValorPagoComDespesa(254, 13) : Quantia(254, 13, "VALOR_PAGO"));
    p.push_back(DataComCabecalho(v.creditoPosicao, 6, "DATA_CREDITO", v.creditoCaucionada));
    // The variant's own motivos wins, then tabelaMotivos, then MotivosItau. Codes are two
    // characters wide, so the default width of 8 covers four codes (378-385) and a width of 16
    // covers eight (378-393), ending just short of LINHA at 395.
    p.push_back(v.motivos ? Motivos(378, v.motivosTamanho, v.motivos)
                          : Motivos(378, v.motivosTamanho, v.tabelaMotivos ? *v.tabelaMotivos : MotivosItau()));
    p.push_back(Numero(395, 6, "LINHA"));
    p.push_back(BuscaDados());

    RegistroDetalhe detalhe;
    detalhe.reconhece = v.reconhece ? v.reconhece : DetalheTipo({"1"});
    detalhe.passos = std::move(p);
    // Left unset for variants that do not ask for it, so a rejected instruction then leaves just
    // its return row.
    if (v.errosRejeicao)
        detalhe.aposPost = GravaErroRejeicao;
    r.registros.push_back(std::move(detalhe));
    return r;
}

namespace {

// Shares its name with the type VarianteItau except for the first letter. It holds what three of
// the entry routines have in common; the fourth starts from the plain defaults and so writes no
// error rows.
VarianteItau varianteItau(const QString& nomeLayout)
{
    VarianteItau v;
    v.errosRejeicao = true;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Itaú"));
    v.mensagemLayout = MensagemLayoutCnab240(nomeLayout);
    return v;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// Differs from the NovoCNAB400 entry only in le444, which makes the reader accept layout item 2 as
// well as item 1.
void ImportaRetornoCobrancaItauVersaoJan00(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] {
        VarianteItau v = varianteItau(QStringLiteral("Itaú"));
        v.le444 = true;
        return v;
    }));
}

// This lambda has a type of its own, so LeitorItauUnico keeps a separate static reader for it,
// although the variant comes from the same function.
void ImportaRetornoCobrancaItauNovoCNAB400(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] { return varianteItau(QStringLiteral("Itaú")); }));
}

void ImportaRetornoCobrancaC6Bank(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] {
        VarianteItau v = varianteItau(QStringLiteral("C6Bank"));
        v.le444 = true;
        // bancoArquivo and bancoLiquidacao stay at 341: titles and accounts are searched under
        // 336, while the settling occurrences are still looked up under 341.
        v.bancoTitulo = v.bancoConta = 336;
        // Its file names are checked under Itaú's code, but its files carry its own.
        v.outrosBancosCabecalho = {336};
        // Reads 63-73, the number without the check digit that the writer puts at 74.
        v.nossoNumeroTamanho = 11;
        v.motivosTamanho = 16;
        return v;
    }));
}

void ImportaRetornoCobrancaUbsPactual(TContextoRetorno*& form)
{
    LeRetorno(*form, LeitorItauUnico([] {
        VarianteItau v;
        // One code serves the name check and both lookups. The settlement code is set too, but the
        // fixed list below takes its place.
        v.bancoArquivo = v.bancoTitulo = v.bancoConta = v.bancoLiquidacao = 208;
        // Its titles go to Itaú as collateral, under Itaú's code in the remittance's header:
        // the return comes back under it.
        v.outrosBancosCabecalho = {341};
        v.ocorrenciasLiquidam = {6, 8};
        v.numeroConta = false;
        v.copiaDataOperacao = false;
        v.desconto = false;
        v.pagoComDespesa = false;
        // For pledged collection the credit date comes from 111, the same columns as
        // DATA_MOVIMENTO; otherwise it comes from 296.
        v.creditoCaucionada = 111;
        v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Ubs Pactual"));
        v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Ubs Pactual"));
        return v;
    }));
}

namespace kt::layouts {

// Takes and returns the place by value, so it can wrap a Lugar400 call directly. Pairs are first
// column and width.
LugarDoTitulo ComDocumentoItau(LugarDoTitulo l)
{
    l.documentoRemessa = {111, 10};
    l.documentoRetorno = {117, 10};
    return l;
}

DescricaoDaFamilia DescricaoItau()
{
    DescricaoDaFamilia d("itau");
    // The document number written at 111-120 comes back at 117-126, where the readers
    // take SEU_NUMERO (Cruzeiro do Sul's the title too, which its writer puts there).
    d.lugares.push_back(ComDocumentoItau(Lugar400("Itaú CNAB 400", 341,
                                                  {"ex_gera_remessa_cobranca_itau_jan00", "ex_gera_remessa_cobranca_itau_jan00Evolut",
                                                   "ex_gera_remessa_cobranca_itau_jan00_qrcodepix",
                                                   "ex_gera_remessa_cobranca_itau_novoCNAB400"},
                                                  {"ex_importa_retorno_cobranca_itau_jan00", "ex_importa_retorno_cobranca_itau_novoCNAB400"},
                                                  kControle, {63, 8, 63})));
    // UBS Pactual's writer registers no number: the bank numbers the titles it holds.
    d.lugares.push_back(ComDocumentoItau(Lugar400("UBS Pactual CNAB 400", 208, {"ex_gera_remessa_cobranca_ubspactual"},
                                                  {"ex_importa_retorno_cobranca_ubspactual"}, kControle, {})));
    // The number and its check digit at 63-74; the reader reads the number alone (63-73).
    d.lugares.push_back(ComDocumentoItau(Lugar400("C6 Bank CNAB 400", 336, {"ex_gera_remessa_cobranca_c6bank"},
                                                  {"ex_importa_retorno_cobranca_c6bank"}, kControle, {63, 12, 63}, kComDigito)));
    d.formas = {
        // Itaú: eight digits (CNAB 400 63-70); the CNAB 240 field (41-49) and Credit Partners'
        // (63-79) add the check digit.
        {341, 8, FormaNumero{}, FormaNumero{0, true, false, 8}, true},
        FormaComoDada(208), FormaComoDada(336),
    };
    d.semLeitor = {
        {"ex_gera_remessa_cobranca_itau", "escreve o layout do Itaú só com o item 0 da conta, que nenhum leitor do Itaú lê"},
    };
    // Ties a check to the occurrence and code expected when the bank refuses a title for it; the
    // pairs used here exist in MotivosItau. Name, address and city share code 96 because its text
    // covers the three. The registration number uses occurrence 17, where the row for an invalid
    // CGC/CPF sits. The limit given with the list is in cents: 1000000000 is 10,000,000.00.
    const std::vector<CodigoDeRecusa> itau = {
        {Conferencia::Valor, 3, "67"},       {Conferencia::LimiteValor, 3, "07"}, {Conferencia::Desconto, 3, "62"},
        {Conferencia::Inscricao, 17, "56"},  {Conferencia::Nome, 3, "96"},        {Conferencia::Endereco, 3, "96"},
        {Conferencia::Cidade, 3, "96"},      {Conferencia::Cep, 3, "95"},         {Conferencia::Uf, 3, "93"},
        {Conferencia::NossoNumero, 3, "92"},
    };
    // Itaú registers no title above R$ 10.000.000,00; C6 Bank answers with Itaú's motives (its
    // return is read with Itaú's table) and states no limit.
    d.recusas = {{"Itaú", retorno::MotivosItau(), itau, 1000000000}, {"C6 Bank", retorno::MotivosItau(), itau}};
    return d;
}

} // namespace kt::layouts
