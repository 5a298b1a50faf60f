// Readers of the ABC Brasil CNAB 400 return layout: ABC Brasil itself, the reader for
// correspondent banks on the AutBank layout, which serves the bank of the return, and
// the two Daycoval readers.
#include "layouts/retorno/abc_brasil.h"
#include "layouts/retorno/leitor_retorno.h"

#include "layouts/contexto_retorno.h"
#include "layouts/descricao_banco.h"
#include "layouts/retorno/sofisa.h"

#include <algorithm>

namespace kt::layouts::retorno {

// The table is derived from Sofisa's on first use, so a text added or reworded there shows up here
// as well. Occurrence 3 with code 42 is the exception, since its text is set in this row.
const TabelaDeMotivos& MotivosAbcBrasil()
{
    // Sofisa's table, but for the blank that ends one of its texts.
    static const TabelaDeMotivos tabela = MotivosSofisa().Altera({
        {3, "42", "Título já existente em nossos registros. Nosso número não aceito"},
    });
    // The reference stays valid for the whole run because the table is static.
    return tabela;
}

// This table stands alone and takes nothing from Sofisa's. Rows are found by occurrence and code
// together, since the same code changes meaning with the occurrence: 05 is an invalid due date
// under 3, but a write-off request for a title already written off or settled under 15.
const TabelaDeMotivos& MotivosDaycoval()
{
    // Codes are kept as two-character texts, leading zero included, because MotivosComTexto cuts
    // the field into pairs and looks them up as text.
    static const TabelaDeMotivos tabela{
        {3, "03", "CEP inválido - não temos cobrador - Cobrador não Localizado"},
        {3, "04", "Sigla de estado inválida"},
        {3, "05", "Data de vencimento inválida"},
        {3, "06", "Código do banco inválido"},
        {3, "07", "Valor do título é menor ou igual a zero"},
        {3, "08", "Nome do Sacado não informado"},
        {3, "10", "Logradouro não informado"},
        {3, "14", "Registro em duplicidade"},
        {3, "16", "Valor de desconto informado e data não informada"},
        {3, "17", "Data de desconto informada e valor não informado"},
        {3, "19", "Data de desconto maior que a data de vencimento"},
        {3, "20", "Valor de IOF não numérico"},
        {3, "22", "Valor de desconto = abatimento maior que o valor do título"},
        {3, "24", "Tipo de inscrição do sacado inválido (difere de 01 e 02)"},
        {3, "25", "CGC ou CPF do sacado inválido (aceito com restrições)"},
        {3, "26", "Espécie de documento inválida (difere de 01... 10,13 e99)"},
        {3, "27", "Data de emissão do título inválida"},
        {3, "28", "Seu número não informado"},
        {3, "29", "CEP é igual a espaço ou zero, ou não numérico"},
        {3, "30", "Valor do título não numérico"},
        {3, "36", "Valor de permanência não numérico"},
        {3, "37", "Valor de permanência inconsistente, pois dentro de um mês, será maior que o valor do título"},
        {3, "38", "Valor de desconto não numérico"},
        {3, "39", "Valor de abatimento não numérico"},
        {3, "41", "Remessa de cobrança expressa sendo que a carteira não é de cobrança simples"},
        {3, "42", "Título já existente em nossos registros. Nosso Número não aceito"},
        {3, "43", "Título enviado em duplicidade nesse movimento"},
        {3, "44", "Título zerado ou em branco, ou não numérico em remessa de cobrança expressa"},
        {3, "45", "Título inválido - cobrança expressa"},
        {3, "46", "Título enviado fora da faixa de nosso número, estipulada para cobrança expressa(de 800.000 a 999.999)"},
        {3, "53", "Prazo de vencimento do título excede da contratação"},
        {3, "54", "Banco informado não é nosso correspondente 140-142"},
        {3, "55", "Banco Corr. informado não cobra este CEP ou não possui faixas de CEP cadastradas"},
        {3, "56", "Nosso número Corr. não foi informado"},
        {3, "57", "Remessa contendo duas instruções incompatíveis - não protesta e dias de protesto"},
        {15, "05", "Solicitação de baixa para título já baixado ou liquidado"},
        {15, "06", "Solicitação de baixa para título não registrado no sistema"},
        {15, "08", "Solicitação de baixa para título em float"},
        {16, "04", "Data de Vencimento não numérica ou inválida"},
        {16, "14", "Registro em duplicidade"},
        {16, "20", "Campo livre informado"},
        {16, "21", "Título não registrado no sistema"},
        {16, "22", "Título baixada ou liquidado"},
        {16, "27", "Instrução não aceita, pôr não ter sido emitida ordem de protesto ao cartório"},
        {16, "28", "Título tem instrução de cartório ativa"},
        {16, "29", "Título não tem instrução de cartório ativa"},
        {16, "30", "Existe instrução de não protestar, ativa para o título"},
        {16, "37", "Título Descontado - Instrução não permitida para a carteira"},
        {16, "38", "Valor do abatimento não numérico ou maior que a soma do valor do título + permanência + multa"},
        {16, "39", "Título em cartório"},
        {16, "40", "Instrução recusada - cobrança vinculada / caucionada"},
        {16, "99", "Ocorrência desconhecida na remessa"},
    };
    return tabela;
}

// Testing the new text before the separator keeps stray commas out: adding "A", then an empty
// text, then "B" leaves "A, B".
void AcrescentaTextoMotivo(Leitura& l, const QString& texto)
{
    if (texto.isEmpty())
        return;
    // The separator depends on what the reading already holds, so the caller has to empty motivo
    // before the first text of a row, as MotivosComTexto does.
    if (!l.motivo.isEmpty())
        l.motivo += QStringLiteral(", ");
    l.motivo += texto;
}

// Builds the step and reads nothing yet; the field is decoded when the step runs on a line.
Passo MotivosComTexto(int posicao, int tamanho, TabelaMotivos tabela)
{
    // Position, width and table are captured by value, because the step is stored in the reader
    // and runs long after this call has returned.
    return [=](Leitura& l) {
        QString resto = l.Texto(posicao, tamanho);
        // The reading may still hold the motive of an earlier use, and the new texts would be
        // appended to it.
        l.motivo.clear();
        // Two characters are taken off per turn, so "0306" gives 03 and then 06. A blank pair in
        // the middle, as in "03  08", is skipped without ending the loop. An odd last character is
        // looked up alone, and remove then empties the rest, so the loop ends.
        while (!resto.isEmpty()) {
            const QString codigo = resto.left(2).trimmed();
            resto.remove(0, 2);
            if (!codigo.isEmpty())
                AcrescentaTextoMotivo(l, tabela(l.Ocorrencia(), codigo));
        }
        // The column is set even when no code yielded a text; it then receives the empty motive.
        l.Define(QStringLiteral("MOTIVO_REJEICAO"), l.motivo);
    };
}

// Fills in the parts these readers share and leaves the header family at its default, which
// LeitorAbc changes afterwards for the correspondent. The two vectors are taken by value and moved
// into the reader.
LeitorRetorno LeitorSemCabecalho(int banco, const QString& mensagemNome, const QString& mensagemLayout,
                                 std::vector<Passo> passos, int bancoLiquidacao, std::vector<int> liquidam)
{
    LeitorRetorno r;
    r.bancoArquivo = banco;
    r.mensagemNome = mensagemNome;
    r.mensagemLayout = mensagemLayout;
    r.bancoLiquidacao = bancoLiquidacao;
    // The liquida test is installed only for a list that holds something. With {6, 8}, occurrences
    // 6 and 8 settle and 3 does not; with an empty list the member stays as constructed.
    if (!liquidam.empty()) {
        // The list moves into the closure, which therefore owns it for as long as the reader
        // lives.
        r.liquida = [lista = std::move(liquidam)](Leitura& l) {
            return std::find(lista.begin(), lista.end(), l.Ocorrencia()) != lista.end();
        };
    }
    // One record kind is registered, recognised by type "1"; the steps keep the order in which the
    // caller pushed them.
    RegistroDetalhe detalhe;
    detalhe.reconhece = DetalheTipo({"1"});
    detalhe.passos = std::move(passos);
    r.registros.push_back(std::move(detalhe));
    return r;
}

namespace {

// What a member of the layout sets apart.
struct VarianteAbc {
    // The defaults are ABC Brasil's bank and number positions, so an entry routine sets only what
    // its reader does differently, besides the messages.
    int banco = 246;                     // name check, both lookups and the settlement
    std::vector<int> liquidam;           // fixed list of settling occurrences, if any
    // The Daycoval readers: CODIGO_EMPRESA_BANCO from 18 (20) instead of
    // IDENTIFICACAO_EMPRESA, no charges, DATA_CREDITO from the occurrence date, and
    // the Daycoval motive table.
    bool daycoval = false;
    // NOSSO_NUMERO_CORRESPONDENTE from 63 (8) and NOSSO_NUMERO from 95 (13); else
    // NOSSO_NUMERO from 63 (8).
    bool nossoNumeroCorrespondente = true;
    bool carteira = false;               // CARTEIRA_BANCO from 108, given to the account lookup
    bool dataOperacao = false;           // DATA_OPERACAO set (ABC: copy; Daycoval: occurrence date)
    QString mensagemNome;
    QString mensagemLayout;
};

// The occurrence date into a column that is not cleared first: a text that is not a
// date leaves the row's value.
Passo DataOcorrenciaSemLimpar(const QString& coluna)
{
    // The field is made once and serves twice: the closure reads it, and the list after the
    // closure hands it to PassoProprio.
    const CampoLido campo = CampoDataDe(111, 6, coluna);
    return PassoProprio(
        [coluna, campo](Leitura& l) {
            // With blanks or an invalid date at 111 to 116 the value is null and Define is not
            // called, so a DATA_CREDITO already in the row survives.
            const QVariant data = l.Le(campo);
            if (!data.isNull())
                l.Define(coluna, data);
        },
        {campo});
}

// The order of the steps matters: keys and identifying numbers are read before the lookup that
// follows them, first for the title and then for the account. The occurrence, dates and amounts
// come next, the motives after the occurrence, and BuscaDados closes the list.
LeitorRetorno LeitorAbc(const VarianteAbc& v)
{
    std::vector<Passo> p;
    if (v.daycoval) {
        p.push_back(Numero(18, 20, "CODIGO_EMPRESA_BANCO"));
    } else {
        // The empty text a number column is given stays null.
        p.push_back(Nulo("CODIGO_EMPRESA_BANCO"));
        p.push_back(Texto(18, 20, "IDENTIFICACAO_EMPRESA"));
        p.push_back(LeIdentificacaoEmpresa(18, 20));
    }
    p.push_back(Texto(38, 25, "SEU_NUMERO"));
    // The title key comes from the control field, which starts at 38 just as SEU_NUMERO does; the
    // same characters serve as a column and as a key.
    p.push_back(LeChaveTituloDoControle(38).Dentro(38));
    // The position 63 to 70 is read in both cases, but under different columns. When it is the
    // correspondent's number, NOSSO_NUMERO comes from 95 to 107 instead.
    if (v.nossoNumeroCorrespondente) {
        p.push_back(Texto(63, 8, "NOSSO_NUMERO_CORRESPONDENTE"));
        p.push_back(Texto(95, 13, "NOSSO_NUMERO"));
    } else {
        p.push_back(Texto(63, 8, "NOSSO_NUMERO"));
    }
    p.push_back(LocalizaTitulo(v.banco));
    p.push_back(LeChaveContaDoControle(38).Dentro(38));
    // The wallet has to reach carteiraBanco before LocalizaConta runs. The first step fills the
    // column and the second copies it from there, so the two cannot be swapped.
    if (v.carteira) {
        p.push_back(Numero(108, 1, "CARTEIRA_BANCO"));
        p.push_back(PassoProprio([](Leitura& l) { l.carteiraBanco = l.ColunaNumero(QStringLiteral("CARTEIRA_BANCO")); }));
    }
    // Daycoval's company identification is read here, still ahead of the account lookup; the other
    // readers have already read theirs from the same positions at the top.
    if (v.daycoval)
        p.push_back(LeIdentificacaoEmpresa(18, 20));
    p.push_back(LocalizaConta(v.banco));
    p.push_back(Numero(109, 2, "CODIGO_OCORRENCIA"));
    p.push_back(Data(111, 6, "DATA_MOVIMENTO"));
    if (v.daycoval) {
        p.push_back(DataOcorrenciaSemLimpar("DATA_CREDITO"));
        if (v.dataOperacao)
            p.push_back(DataOcorrenciaSemLimpar("DATA_OPERACAO"));
    } else if (v.dataOperacao) {
        // Copies a column of the row, so it has to follow the step that fills DATA_MOVIMENTO.
        p.push_back(Copia("DATA_MOVIMENTO", "DATA_OPERACAO"));
    }
    p.push_back(Quantia(176, 13, "VALOR_DESPESA"));
    p.push_back(Quantia(254, 13, "VALOR_PAGO"));
    if (!v.daycoval) {
        p.push_back(Quantia(267, 13, "VALOR_ENCARGOS"));
        // Here the credit date has its own field, 386 to 391, whereas Daycoval's was taken from
        // the occurrence date above.
        p.push_back(Data(386, 6, "DATA_CREDITO"));
    }
    // Eight positions, 378 to 385, hold up to four codes of two characters.
    p.push_back(MotivosComTexto(378, 8, v.daycoval ? MotivosDaycoval() : MotivosAbcBrasil()));
    p.push_back(Numero(395, 6, "LINHA"));
    p.push_back(BuscaDados());
    // The same bank number goes in twice, for the name check and for the settlement. The list of
    // occurrences is copied, as the variant is const, while the steps are moved and p must not be
    // used afterwards.
    LeitorRetorno r = LeitorSemCabecalho(v.banco, v.mensagemNome, v.mensagemLayout, std::move(p), v.banco, v.liquidam);
    // The correspondent's header holds the account's bank, whichever it is.
    if (v.banco == kBancoDoRetorno)
        r.familia = FamiliaCabecalho::Correspondente;
    return r;
}

// Built once per reader, on first use.
template <typename F>
const LeitorRetorno& leitor(F monta)
{
    // There is one static per type F, and every lambda has a type of its own, so each entry
    // routine gets its own reader. Two callers passing plain functions of the same signature would
    // share whichever reader was built first.
    static const LeitorRetorno r = LeitorAbc(monta());
    return r;
}

// Common ground of the two Daycoval readers. Number positions and DATA_OPERACAO stay at their
// defaults here, and each reader changes one of them.
VarianteAbc daycoval()
{
    VarianteAbc v;
    v.banco = 707;
    v.daycoval = true;
    v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Daycoval"));
    v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Banco Daycoval"));
    return v;
}

} // namespace

} // namespace kt::layouts::retorno

using namespace kt::layouts::retorno;

// Later calls reuse the reader, so the lambda runs only the first time; it must not depend on the
// form.
void ImportaRetornoCobrancaAbcBrasil(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteAbc v;
        v.carteira = true;
        v.dataOperacao = true;
        v.mensagemNome = MensagemNomeArquivo(QStringLiteral("Banco Abc Brasil"));
        v.mensagemLayout = MensagemLayoutCnab240(QStringLiteral("Abc Brasil"));
        return v;
    }));
}

// The bank is left to the return itself, so the messages name none. Occurrences 6 and 8 settle by
// the fixed list, and NOSSO_NUMERO is read from 63 to 70.
void ImportaRetornoCobrancaCorrespondenteAutBank(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteAbc v;
        v.banco = kBancoDoRetorno;
        v.liquidam = {6, 8};
        v.nossoNumeroCorrespondente = false;
        v.mensagemNome = QStringLiteral(
            "Nome do arquivo fora do padrão para este Banco.\rVerifique os prefixos e extensões de retorno, "
            "cadastrados no Banco.");
        v.mensagemLayout = QStringLiteral("Layout \"CNAB240\" não disponível para este banco.");
        return v;
    }));
}

void ImportaRetornoCobrancaDaycoval(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteAbc v = daycoval();
        v.nossoNumeroCorrespondente = false;
        return v;
    }));
}

// Unlike the reader above, this one keeps the correspondent's number at 63 and takes NOSSO_NUMERO
// from 95, and it also fills DATA_OPERACAO from the occurrence date.
void ImportaRetornoCobrancaDaycovalv102018(TContextoRetorno*& form)
{
    LeRetorno(*form, leitor([] {
        VarianteAbc v = daycoval();
        v.dataOperacao = true;
        return v;
    }));
}

namespace kt::layouts {

// Pairs remittance writers with the return reader that goes with them. The last two numbers of a
// triple agree with where that reader takes NOSSO_NUMERO: {74, 13, 95} matches 13 characters from
// 95. A change of position in LeitorAbc therefore has to be made here too.
DescricaoDaFamilia DescricaoAbcBrasil()
{
    DescricaoDaFamilia d("abc_brasil");
    d.lugares.push_back(Lugar400("ABC Brasil CNAB 400", 246, {"ex_gera_remessa_cobranca_abc_brasil", "ex_gera_remessa_cobranca_abc_brasilv2"},
                                 {"ex_importa_retorno_cobranca_abc_brasil"}, kControle, {74, 13, 95}));
    // Daycoval's return has 63-70 for the bank's number; its first writers register the
    // correspondent's number at 71-83.
    d.lugares.push_back(Lugar400("Daycoval CNAB 400", 707, {"ex_gera_remessa_cobranca_daycoval", "ex_gera_remessa_cobranca_daycovalv1"},
                                 {"ex_importa_retorno_cobranca_daycoval"}, kControle, {}));
    d.lugares.push_back(Lugar400("Daycoval CNAB 400 versão 2", 707, {"ex_gera_remessa_cobranca_daycovalv2"},
                                 {"ex_importa_retorno_cobranca_daycoval"}, kControle, {63, 8, 63}));
    // The 2018 reader has NOSSO_NUMERO at 95, so the return position differs from the 63 of the
    // entry before, although the bank is the same.
    d.lugares.push_back(Lugar400("Daycoval CNAB 400 de 10/2018", 707, {"ex_gera_remessa_cobranca_daycoval_102018"},
                                 {"ex_importa_retorno_cobranca_daycoval_102018"}, kControle, {71, 13, 95}));
    d.lugares.push_back(Lugar400("Correspondente AutBank CNAB 400", 623, {"ex_gera_remessa_cobranca_correspondente_autbank"},
                                 {"ex_importa_retorno_cobranca_correspondente_autbank"}, kControle, {63, 8, 63}));
    // One form for each bank number used in the places above; the three Daycoval places share 707.
    d.formas = {FormaComoDada(246), FormaComoDada(623), FormaComoDada(707)};
    return d;
}

} // namespace kt::layouts
