/*
 * Decides whether one return row may be posted and what its settlement block must carry. Confere
 * comes first: it refuses a row by raising, and it may rewrite the row's amounts, which Define
 * then reads. Define fills the block's parameters and the log item, leaving the receipt part to
 * defineRecebimento and the settlement type of a title on a bordero to regrasBordero. The row and
 * the block are the state the steps share: restanteDaLinha reads back parameters set just before
 * it, so the order inside Define matters. What Define returns as restante is the figure Confere
 * expects, through LancadoNoTitulo, for the title's next payment.
 */
#include "retorno/regras_linha.h"

#include "core/erros.h"
#include "core/formato.h"
#include "retorno/casamento_retorno.h"

#include <algorithm>
#include <cmath>

namespace {

// A field read as a number, empty as 0.
double num(const kt::Field& f) { return f.IsNull() ? 0 : f.AsFloat(); }
// Unlike num, this keeps an empty field null, so the block can tell a missing value from a 0.
QVariant numOuNulo(const kt::Field& f) { return f.IsNull() ? QVariant() : QVariant(f.AsFloat()); }
// An amount read through its text, as the settlement rules convert it: empty fails.
double doTexto(const kt::Field& f) { return kt::StrToFloat(f.AsString()); }
// The zero date of the platform for an empty date.
QDateTime dataOuZero(const kt::Field& f)
{
    return f.IsNull() ? QDateTime(QDate(1899, 12, 30), QTime(0, 0)) : f.AsDateTime();
}

// Insert counts as well as Edit, so recalculaValores only starts an edit on a row that is not
// being written yet.
bool editando(const kt::DataSet& ds)
{
    return ds.State() == kt::DataSetState::Edit || ds.State() == kt::DataSetState::Insert;
}

const kt::Field& campoDe(const kt::DataSet& linha, const char* nome) { return linha.FieldByName(QString::fromLatin1(nome)); }

} // namespace

namespace retorno {

// Both arguments are kept as references, so they must outlive this object, and a change to the
// run's data shows in the next row's rules.
RegrasDaLinha::RegrasDaLinha(const ExecucaoDasRegras& execucao, ConsultasDaLinha& consultas)
    : execucao_(execucao), consultas_(consultas)
{
}

// The checks run from the ledger to the accounts to the amounts, and the first that fails gives
// the row its message. A result of -1 means that no earlier line counts. Any other result is at
// least 0.005, since less than that left open is refused.
double RegrasDaLinha::Confere(kt::DataSet& linha, const TituloDaLinha& titulo, const LancadoNoTitulo* anterior)
{
    const auto campo = [&linha](const char* nome) -> const kt::Field& { return campoDe(linha, nome); };
    const double chave = num(campo("SEQUENCIAL_TITULO_RECEBER"));
    const bool liquida = num(campo("EXECUTA_MOV_BANCARIO")) == 1;
    // A payment the ledger has already: an error row naming who posted it.
    if (liquida && !titulo.baixado)
        if (const std::optional<TBlocoLiquidacao::Lancamento> por = consultas_.LancadoPor())
            throw TBlocoLiquidacao::PagamentoJaLancado(por->retorno, por->linha);
    // This runs for rows that settle nothing too, because the company check inside it applies to
    // them as well.
    confereEmpresaEConta(linha, titulo);
    if (!liquida)
        return -1;
    // A later payment of a title in this file: it goes on from what the earlier ones left.
    // Whatever the company's discount type, an earlier line that left nothing open (its
    // gross and, for a rebate, the rebate it took off) settled the title, even where the
    // host keeps rebates apart from the open value.
    if (chave > 0 && anterior) {
        // Amounts are doubles, so less than half a cent counts as nothing open. With 0.004 left by
        // the earlier line the payment is refused; with 40.00 left it goes on.
        if (titulo.baixado || anterior->restante < 0.005)
            throw Erro(QStringLiteral(" O título já foi liquidado %1 deste retorno: o pagamento de %2 desta linha não pode ser "
                                      "lançado. Confira os pagamentos do título no arquivo ou exclua a linha.")
                           .arg(anterior->linha.isNull() ? QStringLiteral("por outra linha")
                                                         : QStringLiteral("pela linha ") + TBlocoLiquidacao::TextoDoNumero(anterior->linha),
                                kt::FormatFloat(QStringLiteral(",0.00"), num(campo("VALOR_PAGO")))));
        // The row still has the amounts of its import, when the earlier line had not been posted.
        // If that line left 40.00 of a title of 100.00, VALOR_TITULO goes from 100.00 to at most
        // 40.00 here.
        if (!execucao_.servico)
            recalculaValores(linha, titulo, anterior->restante);
        // Returning here skips the comparison below, which would otherwise take the open value
        // lowered by the earlier line for a change made elsewhere and refuse the row.
        return anterior->restante;
    }
    // The amounts of the row were worked out from the open value at the import (service
    // rows: just now, from the locked title).
    if (!execucao_.servico && !titulo.baixado && !campo("VALOR_TITULO").IsNull() && titulo.existe) {
        // An open value of 100.00 at the import and 80.00 now refuses the row, as its discount and
        // surcharge were worked out from a value that no longer holds. A difference under half a
        // cent is only rounding.
        const double naImportacao = num(campo("VALOR_TITULO"));
        const double agora = titulo.valorAberto;
        if (std::abs(agora - naImportacao) >= 0.005)
            throw Erro(QStringLiteral(" O valor em aberto do título mudou desde a importação (era %1, agora é %2): a linha não foi "
                                      "lançada. Importe o arquivo de novo ou exclua a linha.")
                           .arg(kt::FormatFloat(QStringLiteral(",0.00"), naImportacao), kt::FormatFloat(QStringLiteral(",0.00"), agora)));
    }
    return -1;
}

// Raises on the first mismatch and changes nothing. A row without a title key, or whose title was
// not found, passes the company check; the accounts matter only to a settling row.
void RegrasDaLinha::confereEmpresaEConta(const kt::DataSet& linha, const TituloDaLinha& titulo)
{
    const auto campo = [&linha](const char* nome) -> const kt::Field& { return campoDe(linha, nome); };
    const double chave = num(campo("SEQUENCIAL_TITULO_RECEBER"));
    if (chave > 0 && titulo.existe && !titulo.daEmpresa)
        throw Erro(QStringLiteral(" O título %1 é da empresa %2, que não é a empresa %3 do retorno nem uma filial dela: a linha não "
                                  "foi lançada.")
                       .arg(kt::FloatToStr(chave), titulo.codigoEmpresa, execucao_.empresa));
    if (num(campo("EXECUTA_MOV_BANCARIO")) != 1)
        return;
    const auto [daLinha, creditada] = consultas_.ContasDaLinha();
    // This account only words the messages, since ContasDaLinha has already given the verdict. An
    // empty or 0 original account falls back to the credited one; when both are empty it is 0,
    // which picks the message without an account number.
    const double original = num(campo("SEQUENCIAL_CONTA_ORIGINAL")) > 0 ? num(campo("SEQUENCIAL_CONTA_ORIGINAL"))
                                                                          : num(campo("SEQUENCIAL_CONTA_CORRENTE"));
    const QString banco = kt::FloatToStr(execucao_.banco);
    if (!daLinha)
        throw Erro(original > 0 ? QStringLiteral(" A conta %1 da linha não é do banco %2 do retorno: a linha não foi lançada.")
                                      .arg(kt::FloatToStr(original), banco)
                                : QStringLiteral(" A linha não tem conta do banco %1 do retorno: a linha não foi lançada.").arg(banco));
    if (!creditada)
        throw Erro(QStringLiteral(" A conta %1 creditada pela linha não é do banco %2 do retorno nem a conta de liquidação da conta %3: "
                                  "a linha não foi lançada.")
                       .arg(kt::FloatToStr(num(campo("SEQUENCIAL_CONTA_CORRENTE"))), banco, kt::FloatToStr(original)));
}

void RegrasDaLinha::recalculaValores(kt::DataSet& linha, const TituloDaLinha& titulo, double deixadoAntes)
{
    // As the import works a payment out (BuscaDadosTitulo), from the open value now.
    const auto campo = [&linha](const char* nome) -> kt::Field& { return linha.FieldByName(QString::fromLatin1(nome)); };
    // The smaller value wins because the open value may not reflect a rebate taken by an earlier
    // line. With 50.00 open now but 40.00 left by that line, the payment is worked out from 40.00.
    // A negative deixadoAntes stands for no earlier line and leaves the open value alone.
    double aberto = titulo.valorAberto;
    if (deixadoAntes >= 0)
        aberto = std::min(aberto, deixadoAntes);
    const double pago = num(campo("VALOR_PAGO"));
    // The discount is offered only to a title without receipts whose movement date is on or before
    // the discount date. An empty movement date becomes the zero date, so it passes against a
    // title that has no discount date either.
    const ValoresPagamento v =
        ValoresDoPagamento(aberto, pago, dataOuZero(campo("DATA_MOVIMENTO")) <= titulo.dataDesconto && titulo.recebimentos == 0,
                           titulo.desconto);
    if (!editando(linha))
        linha.Edit();
    // Both fields take the same value: restanteDaLinha later subtracts from VALOR_TITULO, and
    // defineRecebimento pays VALOR_ABERTO when the row is not posted by its own amounts. Leaving
    // one at the import's value would make the two disagree.
    campo("VALOR_TITULO").SetAsFloat(aberto);
    campo("VALOR_ABERTO").SetAsFloat(aberto);
    campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
    campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
    campo("VALOR_BRUTO").SetAsFloat(v.bruto);
    linha.Post();
}

// Service rows always use their own amounts. For the others an empty or blank
// VALOR_LIQUIDAR_RETORNO counts like "P", and the comparison is case-sensitive.
bool RegrasDaLinha::pelaLinha(const kt::DataSet& linha) const
{
    if (execucao_.servico)
        return true;
    const QString valor = campoDe(linha, "VALOR_LIQUIDAR_RETORNO").AsString().trimmed();
    return valor.isEmpty() || valor == QLatin1String("P");
}

// Expects a row that Confere has accepted, with its amounts final. It fills the block but does not
// execute it. Along the way it can still raise, on an empty amount that must be converted or on a
// bordero without a settlement type.
LiquidacaoDaLinha RegrasDaLinha::Define(const kt::DataSet& linha, const TituloDaLinha& titulo, bool instrucaoExiste,
                                        bool pelaDataCredito, TBlocoLiquidacao& bloco)
{
    const auto campo = [&linha](const char* nome) -> const kt::Field& { return campoDe(linha, nome); };
    const auto p = [&bloco](const char* nome, const QVariant& v) { bloco.ParamByName(QString::fromLatin1(nome)).SetValue(v); };
    const bool servico = execucao_.servico;
    const bool baixado = titulo.baixado;
    LiquidacaoDaLinha r;
    ItemDaLinha& item = r.item;
    const QString& tipoDesconto = execucao_.tipoDesconto;
    const QString& tipoAcrescimo = execucao_.tipoAcrescimo;
    const double chave = num(campo("SEQUENCIAL_TITULO_RECEBER"));

    p("BAIXADO", baixado ? 1 : 0);
    p("ATUALIZA_NOSSO_NUMERO", num(campo("ATUALIZA_NOSSO_NUMERO")));
    p("NOSSO_NUMERO", campo("NOSSO_NUMERO").Value());
    p("NOSSO_NUMERO_BCOCORRESPONDENTE", campo("NOSSO_NUMERO_CORRESPONDENTE").Value());
    // These start at 0 because a row without a receipt never reaches defineRecebimento. Without
    // this, a block used for an earlier row could keep that row's amounts.
    for (const char* zero : {"VALOR_BRUTO", "VALOR_PAGO", "VALOR_DESCONTO", "VALOR_ACRESCIMO", "INSERE_RECEBIMENTO_FATURA",
                             "INSERE_INSTRUCAO_ABATIMENTO"})
        p(zero, 0.0);
    if (!servico) {
        p("CONTA_ACRESCIMO1", num(campo("CONTA_ACRESCIMO1")));
        p("CONTA_DESCONTO1", num(campo("CONTA_DESCONTO1")));
    }
    p("SEQUENCIAL_TITULO_RECEBER", chave);

    // A discount or surcharge the company does not accept holds the settlement back.
    const bool liquida = num(campo("EXECUTA_MOV_BANCARIO")) == 1;
    // The order of the conditions matters, as doTexto fails on an empty field and is reached only
    // for a settling row under the matching rule. With discount type "N", a title of 100.00 paid
    // with 95.00 is held back. A surcharge of 2.00 is held back under "T" in any case, but under
    // "N" only when VENCIDO is 0.
    const bool ajuste =
        liquida && ((tipoDesconto.toUpper() == QLatin1String("N") && doTexto(campo("VALOR_TITULO")) > doTexto(campo("VALOR_PAGO"))) ||
                    (tipoAcrescimo == QLatin1String("N") && doTexto(campo("VALOR_ACRESCIMO")) > 0 && num(campo("VENCIDO")) == 0) ||
                    (tipoAcrescimo == QLatin1String("T") && doTexto(campo("VALOR_ACRESCIMO")) > 0));
    const bool parcial = tipoDesconto == QLatin1String("P") && num(campo("VALOR_DESCONTO")) > 0;
    const int ocorrencia = static_cast<int>(num(campo("CODIGO_OCORRENCIA")));
    // A service row's occurrence is used as the instruction itself; other rows have theirs
    // translated through the bank's mapping.
    const int instrucao =
        servico ? ocorrencia : consultas_.InstrucaoDoBanco(ocorrencia, static_cast<int>(execucao_.bancoDasInstrucoes));
    // A row held back keeps all four at 0, so no instruction, receipt or rebate is asked of the
    // block and the log item carries only the reason.
    int insereInstrucao = 0, insereRecebimento = 0, insereAbatimento = 0, liquidacaoParcial = 0;
    if (ajuste) {
        // A surcharge decides the wording: 95.00 paid of 100.00 without one is logged as a
        // discount, while any surcharge above 0 is logged as such.
        item.motivo = num(campo("VALOR_ACRESCIMO")) <= 0 ? QStringLiteral("Titulo com desconto") : QStringLiteral("Titulo com acréscimo");
    } else {
        const int executaInstrucao = static_cast<int>(num(campo("EXECUTA_RET_INSTRUCAO")));
        insereInstrucao = instrucaoExiste ? 0 : executaInstrucao;
        // A settlement reported for a title settled already, which has that instruction
        // from its settlement: nothing is posted, and the instruction is not written again.
        if (insereInstrucao == 1 && liquida && baixado && consultas_.TituloTemInstrucao(chave, instrucao))
            insereInstrucao = 0;
        // This stays 1 for a title settled already, so the receipt parameters are still filled;
        // BAIXADO tells the block about the title, and posta below keeps the payment out.
        insereRecebimento = static_cast<int>(num(campo("EXECUTA_MOV_BANCARIO")));
        insereAbatimento = !instrucaoExiste && tipoDesconto == QLatin1String("I") ? 1 : 0;
        if (parcial) {
            liquidacaoParcial = 1;
            item.motivo = QStringLiteral("Liquidação Parcial");
        } else if (liquida && baixado) {
            item.motivo = QStringLiteral("Titulo já liquidado");
        }
    }
    item.carteira = campo(servico ? "CARTEIRA_TITULO" : "CARTEIRA_BANCO").Value();
    p("INSERE_INSTRUCAO", insereInstrucao);
    p("INSERE_RECEBIMENTO", insereRecebimento);
    p("INSERE_INSTRUCAO_ABATIMENTO", insereAbatimento);
    p("LIQUIDACAO_PARCIAL", liquidacaoParcial);
    const bool posta = insereRecebimento == 1 && !baixado;
    if (posta)
        bloco.DefinePagamento(PagamentoDaLinha(linha, execucao_.banco));

    p("INSTRUCAO_RETORNADA", instrucao);
    p("SEQUENCIAL_RETORNO", execucao_.sequencialRetorno);
    p("OBS_INSTRUCAO", campo("MOTIVO_REJEICAO").Value());
    p("COMPLEMENTO", campo("COMPLEMENTO").Value());
    p("INSTRUCAO_ABATIMENTO_COBRANCA", execucao_.temParametros ? execucao_.instrucaoAbatimento : 0.0);
    // Service rows skip the lookup and count as having no bordero. In that case
    // RETORNA_TIT_CARTEIRA_COBRANCA is not written here.
    const double bordero = servico ? 0 : consultas_.Bordero(chave);
    if (bordero != 0)
        p("RETORNA_TIT_CARTEIRA_COBRANCA",
          consultas_.RetornaTitCartCobranca(instrucao, num(campo("TIPO_COBRANCA1")), num(campo("TIPO_COBRANCA2"))));

    // This has to come before restanteDaLinha, which reads the amounts from the block. With the
    // zeros set above still in place, the whole title would seem to stay open.
    if (insereRecebimento == 1)
        defineRecebimento(linha, chave, bordero, pelaDataCredito, bloco);
    // The item says what the row posts: it settles the title when it leaves nothing open
    // of what the title had (its gross as the block writes it, and the rebate it writes);
    // a title settled already gets no settlement (the block's rule).
    if (posta) {
        // A title of 100.00 with a gross of 60.00 leaves 40.00, so the item says partial
        // settlement and liquidado stays 0. A reason set earlier is kept.
        r.restante = restanteDaLinha(linha, bloco, liquidacaoParcial == 1, insereAbatimento == 1);
        if (r.restante >= 0.005 && item.motivo.isEmpty())
            item.motivo = QStringLiteral("Liquidação Parcial");
    }
    item.liquidado = posta && r.restante < 0.005 ? 1 : 0;
    p("CARTEIRA_RETORNO_BANCO", numOuNulo(campo("CARTEIRA_BANCO")));
    p("SITUACAO", QStringLiteral("O"));
    if (!servico)
        p("IDENTIFICADOR_TITULO_BANCO", numOuNulo(campo("IDENTIFICADOR_TITULO_BANCO")));
    return r;
}

void RegrasDaLinha::defineRecebimento(const kt::DataSet& linha, double chave, double bordero, bool pelaDataCredito,
                                      TBlocoLiquidacao& bloco)
{
    const auto campo = [&linha](const char* nome) -> const kt::Field& { return campoDe(linha, nome); };
    const auto p = [&bloco](const char* nome, const QVariant& v) { bloco.ParamByName(QString::fromLatin1(nome)).SetValue(v); };
    // The row's own settlement type is the starting value, and regrasBordero may replace it
    // through the reference. Service rows keep their own type and never ask for an invoice
    // receipt.
    double insereFatura = 0, tipoBaixa = num(campo("CODIGO_TIPO_BAIXA"));
    if (!execucao_.servico)
        regrasBordero(linha, chave, bordero, insereFatura, tipoBaixa);
    p("INSERE_RECEBIMENTO_FATURA", insereFatura);
    p("CODIGO_TIPO_BAIXA", tipoBaixa);
    p("CODIGO_EMPRESA", num(campo("CODIGO_EMPRESA")));
    p("SEQUENCIAL_CONTA_CORRENTE", num(campo("SEQUENCIAL_CONTA_CORRENTE")));
    p("CODIGO_HISTORICO", num(campo("CODIGO_HISTORICO")));
    p("CODIGO_ESPECIE_MOVIMENTO", campo("CODIGO_ESPECIE_MOVIMENTO").Value());
    p("NUMERO_TITULO", campo("NUMERO_TITULO").Value());
    // Without settlement on the credit date, the movement date goes in as DATA_CREDITO and the
    // operation date stays null.
    p("DATA_OPERACAO", pelaDataCredito ? campo("DATA_OPERACAO").Value() : QVariant());
    p("DATA_CREDITO", campo(pelaDataCredito ? "DATA_CREDITO" : "DATA_MOVIMENTO").Value());
    p("VALOR_BRUTO", num(campo("VALOR_BRUTO")));
    // A row not posted by its own amounts pays the title's open value, with neither discount nor
    // surcharge. With 100.00 open, 95.00 paid and 5.00 of discount, the block gets 100.00 paid and
    // 0 discount, while VALOR_BRUTO still comes from the row.
    const bool propria = pelaLinha(linha);
    p("VALOR_DESCONTO", propria ? num(campo("VALOR_DESCONTO")) : 0.0);
    p("VALOR_PAGO", num(campo(propria ? "VALOR_PAGO" : "VALOR_ABERTO")));
    p("VALOR_ACRESCIMO", propria ? num(campo("VALOR_ACRESCIMO")) : 0.0);
    p("CONTA_DESCONTO1", num(campo("CONTA_DESCONTO1")));
    p("CONTA_ACRESCIMO1", num(campo("CONTA_ACRESCIMO1")));
}

// Take a title of 100.00 with 90.00 paid, 10.00 of discount and a gross of 100.00. An ordinary
// discount leaves 100 - 100 = 0. A partial settlement leaves 100 - 90 = 10. A rebate leaves 100 -
// 90 - 10 = 0.
double RegrasDaLinha::restanteDaLinha(const kt::DataSet& linha, TBlocoLiquidacao& bloco, bool parcial, bool abatimento) const
{
    const auto parametro = [&bloco](const char* nome) { return bloco.ParamByName(QString::fromLatin1(nome)).Value().toDouble(); };
    const double desconto = parametro("VALOR_DESCONTO");
    const bool descontoAParte = desconto > 0 && (parcial || abatimento);
    const double bruto = descontoAParte ? parametro("VALOR_PAGO") : parametro("VALOR_BRUTO");
    // A payment above the title gives 0 and not a negative number, so a gross of 102.00 on 100.00
    // reads as settled.
    return std::max(0.0, num(campoDe(linha, "VALOR_TITULO")) - bruto - (abatimento && desconto > 0 ? desconto : 0));
}

// Both references are left untouched when there is no bordero, so the caller must give them their
// defaults first.
void RegrasDaLinha::regrasBordero(const kt::DataSet& linha, double titulo, double bordero, double& insereFatura,
                                  double& tipoBaixa)
{
    if (bordero == 0)
        return;
    const auto campo = [&linha](const char* nome) -> const kt::Field& { return campoDe(linha, nome); };
    const ConsultasDaLinha::DadosBordero dado = consultas_.DoBordero(bordero);
    // A bordero that names neither a factoring company nor a bank (or is missing) keeps
    // the row's own settlement type.
    if (dado.existe) {
        const QString empresa = campo("CODIGO_EMPRESA").AsString();
        // A bordero that names both is treated as the factoring's. A type of 0 means none is
        // configured, and the row is refused rather than posted with it.
        if (!dado.factoring.isNull()) {
            tipoBaixa = consultas_.TipoBaixaFactoring(dado.factoring.toDouble(), num(campo("CODIGO_EMPRESA")));
            if (tipoBaixa == 0)
                throw Erro(QStringLiteral(" Da empresa ") + empresa + QStringLiteral(" está vinculado a um Borderô ") +
                           QStringLiteral(" negociado com a Factoring ") + dado.textoFactoring + QStringLiteral(" - ") +
                           dado.razaoSocial + QStringLiteral(" , e não foi encontrado Tipo de Baixa") +
                           QStringLiteral(" configurada nos Parametros Financeiro, aba \"Negociação Desconto Títulos\"! Por favor, verifique!"));
        } else if (!dado.banco.isNull()) {
            tipoBaixa = consultas_.TipoBaixaContaRetorno(titulo, num(campo("SEQUENCIAL_CONTA_ORIGINAL")), num(campo("CARTEIRA_BANCO")));
            if (tipoBaixa == 0)
                throw Erro(QStringLiteral(" Da empresa ") + empresa + QStringLiteral("  está vinculado a um Borderô negociado com o Banco ") +
                           dado.textoBanco + QStringLiteral(" - ") + dado.nomeBanco + QStringLiteral(", Carteira ") +
                           campo("CARTEIRA_TITULO").AsString() +
                           QStringLiteral(",  e não foi encontrado Tipo de Baixa configurada nos Parametros de Cobrança para a conta do "
                                          "Título! Por favor, verifique!"));
        }
    }
    // This must follow the choice above, since it asks about the final settlement type. A title
    // returned to the portfolio gets no invoice receipt, whatever its type says.
    insereFatura = consultas_.RetornadoCartCobranca(titulo) == 1 ? 0 : consultas_.TipoBaixaRecebeFatura(tipoBaixa);
}

// Fields are taken as raw values, so an empty one stays null, where num would turn it into a 0
// that looks like a real key.
TBlocoLiquidacao::Pagamento RegrasDaLinha::PagamentoDaLinha(const kt::DataSet& linha, double banco)
{
    const auto campo = [&linha](const char* nome) { return campoDe(linha, nome).Value(); };
    TBlocoLiquidacao::Pagamento p;
    p.banco = banco;
    p.contaOriginal = campo("SEQUENCIAL_CONTA_ORIGINAL");
    p.conta = campo("SEQUENCIAL_CONTA_CORRENTE");
    p.nossoNumero = campo("NOSSO_NUMERO");
    p.titulo = campo("SEQUENCIAL_TITULO_RECEBER");
    p.seuNumero = campo("SEU_NUMERO");
    p.ocorrencia = campo("CODIGO_OCORRENCIA");
    p.dataMovimento = campo("DATA_MOVIMENTO");
    p.dataCredito = campo("DATA_CREDITO");
    p.dataOperacao = campo("DATA_OPERACAO");
    p.valor = campo("VALOR_PAGO");
    p.idLinha = campo("ID_ARQUIVO_RETORNO");
    p.linha = campo("LINHA");
    return p;
}

} // namespace retorno
