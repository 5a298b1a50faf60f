/*
 * Gathers the collection instructions that the boleto service handles into new remittances, one
 * for each service code. AdicionaInstrucoesRemessa creates a remittance through the list's
 * dataset, attaches the matching instructions with one UPDATE and deletes the remittance again
 * when none matched. The statements are put together from shared conditions that rely on fixed
 * table aliases. Key sets travel through the table kevra.clausula_in: 99 holds the run's
 * remittances, 77 their numbers and 0 the instructions to take out. LimpaRemessasGeradas has to
 * empty 77 and 99 before a new run, because the result queries and the undo read them.
 */
#include "remessa/instrucoes_plugboleto.h"

#include "core/db/query.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "remessa/anexacao_instrucoes.h"
#include "remessa/instrucoes_remessa.h"
#include "remessa/regras_remessa.h"

#include <QDateTime>
#include <QRegularExpression>

namespace remessa {

namespace {

// Goes between two conditions and never before the first one, so the statement around it supplies
// its own WHERE.
const QString kE = QStringLiteral("\n   AND ");

// The configuration asks for approval, and then the instruction has it.
const char* kAprovacao = "(s.aprovacao_pagamento = 0 OR (s.aprovacao_pagamento = 1 AND i.situacao_aprovacao = 'A'))";
// A wallet that prints the boleto needs the bank's number of the title ('.' is none).
const char* kCarteira =
    "(ca.imprime_boleto = 0 OR (ca.imprime_boleto = 1 AND COALESCE(t.numero_titulo_banco, '') NOT IN ('', '.')))";

// E1-E14 but E11, which the second half of the closed packing lists goes without.
QStringList condicoesSemNotaFiscal(bool comEspecie)
{
    // The named parameters in these conditions get their values from the map that
    // AdicionaInstrucoesRemessa fills for each code; a parameter added here needs an entry there.
    QStringList c{
        sql("i.sequencial_remessa IS NULL"),
        sql("i.codigo_instrucao_cobranca = CAST(:INSTRUCAO_COBRANCA_PB AS numeric) AND ic.gera_remessa = 1"),
        condicoes::TituloEmAberto(),
        sql("e.remessa_bancaria = 1"),
        condicoes::BancoDoTitulo() + sql(" = CAST(:CODIGO_BANCO AS numeric)"),
        sql("t.codigo_indice = 1"),
        sql("t.codigo_empresa_local = CAST(:CODIGO_EMPRESA AS numeric)"),
        sql(kAprovacao),
        condicoes::ContaDaRemessa(),
        sql(kCarteira),
        condicoes::NaoEnviar(),
        condicoes::ConfirmacaoEntrada(),
    };
    // The parameter is in the text only when a species was chosen, and AdicionaInstrucoesRemessa
    // binds CODIGO_ESPECIE under the same test.
    if (comEspecie)
        c << sql("e.codigo_especie = CAST(:CODIGO_ESPECIE AS varchar)");
    return c;
}

QString todas(const QStringList& c) { return c.join(kE); }

// Conditions of the titles the two lookups offer.
QString condicoesDaPesquisa()
{
    // The text begins with WHERE, so callers place their joins before it and add conditions after
    // it with AND. The approval condition stands inside the EXISTS because its alias i is the
    // instruction selected there. Key set 1 has to hold the bank codes beforehand; with an empty
    // set no title is offered.
    return sql(" WHERE ") + condicoes::BancoDoTitulo() +
           sql(" IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 1)\n"
               "   AND t.data_baixa IS NULL\n"
               "   AND t.codigo_indice = 1\n"
               "   AND e.remessa_bancaria = 1\n"
               "   AND ") +
           sql(kCarteira) +
           sql("\n   AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo i\n"
               "                 JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "                WHERE i.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
               "                  AND i.sequencial_remessa IS NULL AND ic.gera_remessa = 1\n"
               "                  AND ") +
           sql(kAprovacao) + sql(")\n   AND ") + condicoes::NotaFiscal();
}

// Drops the time of day, which the day comparisons in the statements count on. An invalid date
// becomes an empty value instead of some default day.
QVariant meiaNoite(const QDate& d) { return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant(); }

} // namespace

// ---------------------------------------------------------------- statements

QString SqlCodigosServico()
{
    // The order matters to AdicionaInstrucoesRemessa: remittances are created in it, and the
    // account check of a single title uses the first code.
    return sql("SELECT codigo_instrucao_cobranca FROM kevra_fin.instrucao_cobranca\n"
               " WHERE ocorrencia_plugboleto IS NOT NULL ORDER BY codigo_instrucao_cobranca");
}

// Builds one UPDATE whose subquery picks the instructions by the common conditions plus those of
// the option. Each option brings its own parameters, which the second switch, in
// AdicionaInstrucoesRemessa, binds; a new option has to be added in both places.
QString SqlAnexaInstrucoesServico(OpcaoFiltro opcao, bool comEspecie)
{
    QString selecao;
    const QString campos = sql("SELECT i.sequencial_instrucao_receber\n") + condicoes::Origem() + sql(" WHERE ");
    QStringList c = condicoesSemNotaFiscal(comEspecie);
    switch (opcao) {
    case OpcaoFiltro::Todas:
        c << condicoes::NotaFiscal() << condicoes::SemAlteracaoPosterior();
        break;
    case OpcaoFiltro::GeradasEm:
        // The final day counts whole: an instruction of 17:00 on it is inside.
        c << condicoes::NotaFiscal()
          << sql("i.data >= CAST(:DATA_INICIAL AS timestamp) AND i.data < CAST(:DATA_FINAL AS timestamp) + INTERVAL '1 day'");
        break;
    case OpcaoFiltro::TituloAvulso:
        c << condicoes::NotaFiscal() << sql("t.numero_titulo = CAST(:NUMERO_TITULO AS varchar)");
        break;
    case OpcaoFiltro::Bordero:
        c << condicoes::NotaFiscal() << sql("t.sequencial_bordero = CAST(:SEQUENCIAL_BORDERO AS numeric)");
        break;
    case OpcaoFiltro::PastaFechada: {
        // Titles of closed packing lists meet the invoice rule; titles outside every list
        // go without it. A later rebate change of the same code holds either back.
        c << condicoes::SemAlteracaoPosterior(sql("\n               AND ia.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca"));
        // A title on a list that is still open meets neither side and is held back. The call with
        // three arguments fills all places in one pass, so a percent sign inside an inserted
        // condition is not taken for another place.
        c << QStringLiteral("((%1 AND %2) OR NOT %3)")
                 .arg(condicoes::EmRomaneio(true), condicoes::NotaFiscal(), condicoes::EmRomaneio(false));
        break;
    }
    }
    selecao = campos + todas(c);
    QString atribuicoes = sql("sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)");
    // For this option the instruction also records the bordero, through the same parameter that
    // the filter uses.
    if (opcao == OpcaoFiltro::Bordero)
        atribuicoes += sql(", sequencial_bordero = CAST(:SEQUENCIAL_BORDERO AS numeric)");
    // The row is checked again once locked, should another user take it meanwhile.
    return sql("UPDATE kevra_fin.instrucao_titulo\n   SET ") + atribuicoes +
           sql("\n WHERE sequencial_remessa IS NULL\n   AND sequencial_instrucao_receber IN (\n") + selecao + u')';
}

QString SqlContasTituloAvulso()
{
    // Counts the distinct accounts among the title's instructions that could be attached and the
    // instructions already in the remittance. Account 5 on both sides gives 1; account 7 joining a
    // remittance of account 5 gives 2. A missing account is NULL and is not counted. With a NULL
    // remittance date only titles without a settlement date pass the first half, because comparing
    // with NULL is never true.
    const QString conta = condicoes::ContaDoTitulo();
    return sql("SELECT count(DISTINCT conta) AS contas FROM (\nSELECT ") + conta + sql(" AS conta\n") + condicoes::Origem() +
           sql(" WHERE i.sequencial_remessa IS NULL\n"
               "   AND i.codigo_instrucao_cobranca = CAST(:INSTRUCAO_COBRANCA_PB AS numeric) AND ic.gera_remessa = 1\n"
               "   AND (t.data_baixa IS NULL OR t.data_baixa > CAST(:DATA_REMESSA AS timestamp))\n"
               "   AND e.remessa_bancaria = 1\n"
               "   AND ") +
           condicoes::BancoDoTitulo() +
           sql(" = CAST(:CODIGO_BANCO AS numeric)\n"
               "   AND t.codigo_empresa_local = CAST(:CODIGO_EMPRESA AS numeric)\n"
               "   AND ") +
           sql(kAprovacao) + kE + sql(kCarteira) +
           sql("\n   AND t.numero_titulo = CAST(:NUMERO_TITULO AS varchar)\n"
               "UNION ALL\n"
               "SELECT ") +
           conta + sql(" AS conta\n") + condicoes::Origem() +
           sql(" WHERE i.sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)\n   AND ") + sql(kAprovacao) +
           sql(") contas");
}

QString SqlInstrucoesDoAssistente()
{
    // Shows the instructions of the remittances in key set 99. The constant 0 starts each row as
    // not selected. The species tables are joined with LEFT JOIN so that a title without a species
    // stays in the list, and it then shows its current due date, as the original one is shown only
    // for 'O'. The configuration table is joined solely to give the approval condition its alias
    // s.
    return sql("SELECT 0 AS seleciona, i.sequencial_titulo_receber, t.numero_titulo, e.codigo_especie, c.razao_social,\n"
               "       t.data_emissao,\n"
               "       CASE WHEN ec.impressao_vencimento_fat = 'O' THEN t.data_vencimento_original ELSE t.data_vencimento END\n"
               "           AS data_vencimento_original,\n"
               "       t.valor, i.sequencial_instrucao_receber, ic.descricao, t.numero_titulo_banco, i.sequencial_remessa\n"
               "  FROM kevra_fin.instrucao_titulo i\n"
               "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
               "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "  JOIN kevra_fin.cliente c ON c.codigo_cliente = t.codigo_cliente\n"
               "  LEFT JOIN kevra_fin.especie_titulo e ON e.codigo_especie = t.codigo_especie\n"
               "  LEFT JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = t.id_especie_cobranca\n"
               " CROSS JOIN kevra.config_kevra s\n"
               " WHERE i.sequencial_remessa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 99)\n"
               "   AND ") +
           sql(kAprovacao) + sql("\n ORDER BY i.sequencial_remessa, t.numero_titulo, i.sequencial_instrucao_receber");
}

QString SqlRemessasGeradas()
{
    // Each remittance of a run holds a single service code, so the description of its first
    // instruction speaks for all of them. The filter is by remittance number, from key set 77, and
    // account, company and day narrow it further. The day is compared with a truncated date, so
    // DATA_REMESSA has to be bound at midnight. The column titulos counts instructions: a title
    // with two of them counts twice.
    return sql("SELECT r.numero_remessa,\n"
               "       (SELECT ic.descricao FROM kevra_fin.instrucao_titulo i\n"
               "          JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = i.codigo_instrucao_cobranca\n"
               "         WHERE i.sequencial_remessa = r.sequencial_remessa\n"
               "         ORDER BY i.sequencial_instrucao_receber LIMIT 1) AS desc_instrucao,\n"
               "       (SELECT count(*) FROM kevra_fin.instrucao_titulo i WHERE i.sequencial_remessa = r.sequencial_remessa) AS titulos,\n"
               "       (SELECT sum(t.valor) FROM kevra_fin.instrucao_titulo i\n"
               "          JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = i.sequencial_titulo_receber\n"
               "         WHERE i.sequencial_remessa = r.sequencial_remessa) AS valor_agregado\n"
               "  FROM kevra_fin.remessa r\n"
               "  LEFT JOIN kevra_fin.conta_corrente c ON c.sequencial_conta_corrente = r.sequencial_conta_corrente\n"
               " WHERE c.sequencial_conta_corrente = CAST(:SEQUENCIAL_CT_CORRENTE AS numeric)\n"
               "   AND r.codigo_empresa = CAST(:EMPRESA AS numeric)\n"
               "   AND date_trunc('day', r.data) = CAST(:DATA_REMESSA AS timestamp)\n"
               "   AND r.numero_remessa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 77)\n"
               " ORDER BY r.numero_remessa");
}

QString SqlPesquisaBorderoServico()
{
    // DISTINCT is needed because the join yields a bordero once for each of its titles. The join
    // has to precede condicoesDaPesquisa(), which opens the WHERE, and key set 2 has to hold the
    // companies.
    return sql("SELECT DISTINCT bo.sequencial_bordero \"Borderô\", bo.data \"Data Borderô\"\n") + condicoes::TitulosDaPesquisa() +
           sql("  JOIN kevra_fin.bordero bo ON bo.sequencial_bordero = t.sequencial_bordero\n") + condicoesDaPesquisa() +
           sql("\n   AND bo.codigo_empresa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 2)");
}

QString SqlPesquisaTituloServico()
{
    // The last condition wants a mapping of the title's bank that either does not wait for the
    // entry confirmation or is itself the confirmation instruction and is already present on the
    // title. A title whose bank has no mapping is not offered.
    return sql("SELECT t.numero_titulo \"Número Título\", t.sequencial_titulo_receber \"Chave\", t.valor \"Valor\"\n") +
           condicoes::TitulosDaPesquisa() + condicoesDaPesquisa() +
           sql("\n   AND t.codigo_empresa_local IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 2)\n"
               "   AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_banco ib\n"
               "                WHERE ib.codigo_banco = t.codigo_banco\n"
               "                  AND (COALESCE(ib.aguarda_confirmacao_entrada, 0) = 0\n"
               "                       OR (ib.instrucao_confirmacao_entrada = ib.codigo_instrucao_cobranca\n"
               "                           AND EXISTS (SELECT 1 FROM kevra_fin.instrucao_titulo ie\n"
               "                                        WHERE ie.sequencial_titulo_receber = t.sequencial_titulo_receber\n"
               "                                          AND ie.codigo_instrucao_cobranca = ib.codigo_instrucao_cobranca))))");
}

std::optional<double> NumeroBordero(const QString& texto)
{
    // Takes 1 to 10 digits after trimming: " 123 " gives 123, while an empty text, "12a" or 11
    // digits give no number. Ten digits still fit a double exactly.
    static const QRegularExpression digitos(QStringLiteral("^[0-9]{1,10}$"));
    const QString t = texto.trimmed();
    if (!digitos.match(t).hasMatch())
        return std::nullopt;
    return t.toDouble();
}

// ---------------------------------------------------------------- the wizard's work

TInstrucoesPlugBoleto::TInstrucoesPlugBoleto(ListaPlugBoleto lista) : lista_(std::move(lista)) {}

QStringList TInstrucoesPlugBoleto::CodigosServico()
{
    const kt::Result r = lista_.conexao->exec(SqlCodigosServico());
    QStringList codigos;
    for (int i = 0; i < r.rows(); ++i)
        codigos << QString::fromUtf8(r.text(i, 0));
    return codigos;
}

bool TInstrucoesPlugBoleto::RemessaPossuiInstrucoes(double remessa) { return RemessaTemInstrucoes(*lista_.conexao, remessa); }

// Deletes the remittance row alone and leaves instructions as they are, so it is meant for a
// remittance that has none attached.
void TInstrucoesPlugBoleto::ExcluiRemessa(double remessa)
{
    lista_.conexao->exec(sql("DELETE FROM kevra_fin.remessa WHERE sequencial_remessa = CAST(:SEQUENCIAL_REMESSA AS numeric)"),
                         {{QStringLiteral("SEQUENCIAL_REMESSA"), remessa}});
}

double TInstrucoesPlugBoleto::criaRemessa()
{
    // No field is set here: number, bank, account and date are taken from the row as the dataset
    // itself fills it. The new row stays current on return, and AdicionaInstrucoesRemessa reads
    // those fields from it.
    kt::ClientDataSet& r = *lista_.remessas;
    r.Append();
    r.Post();
    // A result above 0 means that the row was not stored. The abort also ends the caller's loop,
    // so no further code gets a remittance.
    if (r.ApplyUpdates(-1) > 0) {
        // The list has shown why; no half-made remittance stays in its log.
        r.CancelUpdates();
        Abort();
    }
    return r.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
}

// The checks come first, so a refusal leaves no remittance behind. Without any service code the
// single-title option is refused with a message, while the other options skip the loop and still
// return Concluido.
ResultadoAdiciona TInstrucoesPlugBoleto::AdicionaInstrucoesRemessa(const FiltroPlugBoleto& filtro)
{
    kt::Connection& c = *lista_.conexao;
    const QStringList codigos = CodigosServico();
    if (filtro.especie && !EspecieExiste(c, *filtro.especie)) {
        ExibeMensagem(QStringLiteral("Espécie inexistente !"), erro);
        return ResultadoAdiciona::EspecieInexistente;
    }
    // The text is the same for all codes, so it is built once and only the bound values change in
    // the loop.
    const QString comando = SqlAnexaInstrucoesServico(filtro.opcao, filtro.especie.has_value());
    kt::ClientDataSet& lista = *lista_.remessas;
    if (filtro.opcao == OpcaoFiltro::TituloAvulso) {
        if (codigos.isEmpty()) {
            kt::Mensagens::atual().mostra({QStringLiteral("Atenção"),
                                           QStringLiteral("Nenhuma instrução de cobrança tem ocorrência no PlugBoleto: "
                                                          "não há instruções do título para adicionar."),
                                           kt::Icone::Aviso, kt::Botoes::Ok});
            return ResultadoAdiciona::SemCodigoServico;
        }
        // Against the account's latest remittance: the list's first row.
        const bool temLinha = lista.Active() && !lista.IsEmpty();
        if (temLinha)
            lista.First();
        // Gives an empty value when the list has no row, which keeps the bindings below free of
        // reads from an empty dataset.
        const auto campo = [&](const char* nome) {
            return temLinha ? lista.FieldByName(QString::fromLatin1(nome)).Value() : QVariant();
        };
        const QVariant data = campo("DATA");
        // Without a list row, bank and remittance are bound as 0 and the date as NULL.
        const kt::Result contas =
            c.exec(SqlContasTituloAvulso(),
                   {{QStringLiteral("CODIGO_BANCO"), temLinha ? campo("CODIGO_BANCO") : QVariant(0)},
                    {QStringLiteral("CODIGO_EMPRESA"), lista_.empresa()},
                    {QStringLiteral("DATA_REMESSA"), data.isNull() ? QVariant() : meiaNoite(data.toDateTime().date())},
                    {QStringLiteral("NUMERO_TITULO"), filtro.numeroTitulo},
                    {QStringLiteral("SEQUENCIAL_REMESSA"), temLinha ? campo("SEQUENCIAL_REMESSA") : QVariant(0)},
                    {QStringLiteral("INSTRUCAO_COBRANCA_PB"), codigos.front().toDouble()}});
        // More than one account means that the title would mix accounts within a remittance. Zero
        // is let through: the title then has nothing to attach, and the remittances created below
        // are removed again.
        if (contas.rows() > 0 && QString::fromUtf8(contas.text(0, 0)).toInt() > 1) {
            ExibeMensagem(QStringLiteral("A conta da instrução a ser inserida é diferente das que já foram inseridas !"), erro);
            return ResultadoAdiciona::ContaDiferente;
        }
    }
    for (const QString& codigo : codigos) {
        // The key is taken right after creation because everything below refers to the remittance
        // by it, while the list's current row supplies its other fields.
        const double chave = criaRemessa();
        const double numero = lista.FieldByName(QStringLiteral("NUMERO_REMESSA")).AsFloat();
        // Recorded before the attachment, so that DesfazRemessasGeradas knows the remittance even
        // when a later step fails. A remittance deleted below stays in the set without effect,
        // since no row has its key any more.
        InsereClausulaIn(c, 99, chave);
        InsereClausulaIn(c, 77, numero);
        // The values are read again for each code, because criaRemessa has just moved the list to
        // another row. For the option Todas the account comes from the window's list, for the
        // others from the new remittance.
        QMap<QString, QVariant> v{
            {QStringLiteral("SEQUENCIAL_REMESSA"), chave},
            {QStringLiteral("INSTRUCAO_COBRANCA_PB"), codigo.toDouble()},
            {QStringLiteral("CODIGO_BANCO"), lista.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat()},
            {QStringLiteral("CODIGO_EMPRESA"), lista_.empresa()},
            {QStringLiteral("SQ_CONTA_CORRENTE"), filtro.opcao == OpcaoFiltro::Todas
                                                      ? lista_.contaCorrente()
                                                      : lista.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsFloat()},
            {QStringLiteral("DATA_REMESSA"), meiaNoite(lista.FieldByName(QStringLiteral("DATA")).AsDateTime().date())}};
        if (filtro.especie)
            v.insert(QStringLiteral("CODIGO_ESPECIE"), *filtro.especie);
        // Binds just the parameters that the option's statement contains. Todas and PastaFechada
        // add none.
        switch (filtro.opcao) {
        case OpcaoFiltro::GeradasEm:
            v.insert(QStringLiteral("DATA_INICIAL"), meiaNoite(filtro.dataInicial));
            v.insert(QStringLiteral("DATA_FINAL"), meiaNoite(filtro.dataFinal));
            break;
        case OpcaoFiltro::TituloAvulso:
            v.insert(QStringLiteral("NUMERO_TITULO"), filtro.numeroTitulo);
            break;
        case OpcaoFiltro::Bordero:
            v.insert(QStringLiteral("SEQUENCIAL_BORDERO"), filtro.bordero);
            break;
        default:
            break;
        }
        c.exec(comando, v);
        // Emptiness is judged from the database after the UPDATE, so a code without matching
        // instructions leaves no empty remittance.
        if (!RemessaPossuiInstrucoes(chave))
            ExcluiRemessa(chave);
        // Filled or gone: the list's clean-up may judge it from now on.
        RemessasEmUso::Libera(&c, chave);
    }
    return ResultadoAdiciona::Concluido;
}

// True means that the removal has to stop, and the user has then already been told why.
bool TInstrucoesPlugBoleto::VerificaInstrucaoEnviada(double remessa, double instrucao)
{
    if (!InstrucaoDeRemessaEnviada(*lista_.conexao, instrucao, remessa))
        return false;
    kt::Mensagens::atual().mostra({QStringLiteral(".:: Confirmação ::."),
                                   QStringLiteral("Não é permitida a exclusão da instrução ") + kt::FloatToStr(instrucao) +
                                       QStringLiteral(" pois já foi gerado o arquivo!"),
                                   kt::Icone::Pergunta, kt::Botoes::Ok});
    return true;
}

// All or nothing: the selected instructions are first checked and collected, and the removal runs
// only after the whole loop. Of three instructions with the second already sent, none is removed.
// An empty selection removes nothing and returns true.
bool TInstrucoesPlugBoleto::RemoveInstrucoes(const std::vector<std::pair<double, double>>& selecionadas)
{
    // Clears what an earlier call may have left, for instance one that stopped at a sent
    // instruction after collecting others; those would otherwise be removed now.
    LimpaClausulaIn(*lista_.conexao, 0);
    for (const auto& [remessa, instrucao] : selecionadas) {
        if (VerificaInstrucaoEnviada(remessa, instrucao))
            return false;
        InsereClausulaIn(*lista_.conexao, 0, instrucao);
    }
    RemoveInstrucoesListadas(*lista_.conexao);
    // The list is read again before the callback, so that remittances left without instructions
    // are judged on current rows.
    ReabreLista();
    lista_.removeRemessasZeradas();
    return true;
}

void TInstrucoesPlugBoleto::DesfazRemessasGeradas()
{
    kt::Connection& c = *lista_.conexao;
    // The instructions are released first, which makes them available to a later remittance and
    // leaves none pointing at a deleted one. Both statements use key set 99, so it must not be
    // emptied before the second one.
    c.exec(sql("UPDATE kevra_fin.instrucao_titulo SET sequencial_remessa = NULL\n"
               " WHERE sequencial_remessa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 99)"));
    ReabreLista();
    c.exec(sql("DELETE FROM kevra_fin.remessa\n"
               " WHERE sequencial_remessa IN (SELECT ci.numero FROM kevra.clausula_in ci WHERE ci.chave = 99)"));
    ReabreLista();
}

// Drops an open edit and the changes not yet applied before reading again, so unsaved changes in
// the list are lost. Cancelling first keeps the half-typed row from being carried into the close.
void TInstrucoesPlugBoleto::ReabreLista()
{
    kt::ClientDataSet& r = *lista_.remessas;
    if (r.State() == kt::DataSetState::Edit || r.State() == kt::DataSetState::Insert)
        r.Cancel();
    r.CancelUpdates();
    r.Close();
    r.Open();
}

// Discards pending changes in the same way, but keeps the loaded rows and leaves the dataset on a
// new row that is not posted. A later ReabreLista cancels that row.
void TInstrucoesPlugBoleto::NovaLinhaNaLista()
{
    kt::ClientDataSet& r = *lista_.remessas;
    if (r.State() == kt::DataSetState::Edit || r.State() == kt::DataSetState::Insert)
        r.Cancel();
    r.CancelUpdates();
    r.Append();
}

// If the sets kept the keys of an earlier run, the result queries would show its remittances and
// DesfazRemessasGeradas would delete them together with the new ones.
void TInstrucoesPlugBoleto::LimpaRemessasGeradas(kt::Connection& conexao)
{
    LimpaClausulaIn(conexao, 77);
    LimpaClausulaIn(conexao, 99);
}

} // namespace remessa
