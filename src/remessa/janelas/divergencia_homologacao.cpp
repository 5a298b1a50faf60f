/*
 * Builds and previews a Letter-size report of the differences recorded between the remittance
 * check and what was expected, one line per changed field with its old and new value. The
 * constructor sets the statement, Pr_ImprimeDivergenciaHomologacao opens it and MontaRelatorio
 * lays the report out over the open rows. The layout reads its heading from the first row and
 * keeps a pointer to the query, so the query has to be opened before the layout and stay open
 * until the preview ends.
 */
#include "remessa/janelas/divergencia_homologacao.h"

#include "core/global_library.h"
#include "core/rotinas.h"
#include "core/servicos.h"
#include "forms/preview7.h"

// The joins are all inner: a divergence whose account, title, company, species, agency or bank has
// no row is left out of the report. The ordering starts with the changed field and also decides
// which row comes first, the one the heading is read from.
TF_Rel_DivergenciaHomologacaoRemessa::TF_Rel_DivergenciaHomologacaoRemessa(QWidget* parent)
    : TFilter(parent), qryRelatorio(&Conexao(), QStringLiteral("qryRelatorio"))
{
    setObjectName(QStringLiteral("F_Rel_DivergenciaHomologacaoRemessa"));
    setWindowTitle(QStringLiteral("Divergências Homologação Remessa/Retorno"));
    // concat() skips NULLs as the host's text concatenation does.
    qryRelatorio.SetSQL(QStringLiteral(
        "SELECT d.sequencial_conta_corrente,\n"
        "       concat(ec.id_especie_cobranca, ' - ', ec.descricao) AS especie_cobranca_descricao,\n"
        "       d.sequencial_titulo_receber,\n"
        "       concat('(', lpad(t.codigo_empresa::text, 2, '0'), ')', e.razao_social) AS razao_social,\n"
        "       concat(b.codigo_banco, ' - ', b.nome) AS banco_descricao,\n"
        "       concat(a.codigo_agencia, ' - ', a.nome) AS agencia_descricao,\n"
        "       concat(cc.numero_conta, '-', cc.digito, ' - ', cc.nome) AS conta_descricao,\n"
        "       d.campo_alterado, d.valor_antigo, d.valor_novo\n"
        "  FROM kevra_fin.divergencia_homologacao_boleto d\n"
        "  JOIN kevra_fin.conta_corrente cc ON cc.sequencial_conta_corrente = d.sequencial_conta_corrente\n"
        "  JOIN kevra_fin.titulo_receber t ON t.sequencial_titulo_receber = d.sequencial_titulo_receber\n"
        "  JOIN kevra_fis.empresa e ON e.codigo_empresa = t.codigo_empresa\n"
        "  JOIN kevra_fin.especie_cobranca ec ON ec.id_especie_cobranca = d.id_especie_cobranca\n"
        "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = cc.sequencial_agencia\n"
        "  JOIN kevra_fin.banco b ON b.codigo_banco = a.codigo_banco\n"
        " ORDER BY d.campo_alterado, d.sequencial_conta_corrente, d.id_especie_cobranca, d.sequencial_titulo_receber"));
}

void TF_Rel_DivergenciaHomologacaoRemessa::MontaRelatorio(const QString& usuario, const QDateTime& emissao)
{
    kt::Relatorio& r = Relatorio;
    r.NomeDocumento = QStringLiteral("Divergências Homologação Remessa/Retorno");
    r.Papel = QPageSize(QPageSize::Letter);
    r.Orientacao = QPageLayout::Portrait;
    r.Margens = QMarginsF(6.35, 6.35, 6.35, 6.35);
    r.Titulo = QStringLiteral("Divergências Homologação Remessa/Retorno");
    r.AlinhamentoTitulo = Qt::AlignRight;
    // Reads a column of row 0 without moving the query's cursor. With the query closed or without
    // rows it gives an empty text, so the heading still prints, with its labels and no values.
    auto primeira = [this](const char* campo) {
        return qryRelatorio.Active() && !qryRelatorio.IsEmpty() ? qryRelatorio.ValueAt(0, qryRelatorio.FieldIndex(QString::fromLatin1(campo))).toString()
                                                                 : QString();
    };
    r.Cabecalho = {{QStringLiteral("Empresa:"), primeira("razao_social")},
                   {QStringLiteral("Banco:"), primeira("banco_descricao")},
                   {QStringLiteral("Agência:"), primeira("agencia_descricao")},
                   {QStringLiteral("Conta Corrente:"), primeira("conta_descricao")},
                   {QStringLiteral("Espécie Cobrança:"), primeira("especie_cobranca_descricao")}};
    // The field name takes a fixed 60 and the two value columns share the rest equally: an area
    // 200 wide gives 60, 70 and 70. The area depends on the paper, orientation and margins, so
    // those are set before this line.
    const double largura = r.Area().width();
    const double campo = 60;
    const double valor = (largura - campo) / 2;
    r.Colunas.clear();
    r.Colunas.emplace_back(QStringLiteral("Campo Alterado"), QStringLiteral("campo_alterado"), campo, Qt::AlignLeft,
                           QString(), false, true);
    r.Colunas.emplace_back(QStringLiteral("Valor Antigo"), QStringLiteral("valor_antigo"), valor, Qt::AlignLeft, QString(),
                           false, true);
    r.Colunas.emplace_back(QStringLiteral("Valor Novo"), QStringLiteral("valor_novo"), valor, Qt::AlignLeft, QString(),
                           false, true);
    // Only the address is kept, so the rows belong to this window and must outlive the use of the
    // report.
    r.Dados = &qryRelatorio;
    r.RotuloTotal.clear();
    r.Rodape = {{QStringLiteral("Usuário:"), usuario},
                {QStringLiteral("Emissão:"), emissao.toString(QStringLiteral("dd/MM/yyyy H:mm"))}};
    r.Prepara();
}

void TF_Rel_DivergenciaHomologacaoRemessa::Pr_ImprimeDivergenciaHomologacao()
{
    // Closes the query when the method ends, also by an exception. It is declared before the
    // preview, so it is destroyed after it and the rows stay open while the preview runs.
    struct Fecha {
        kt::Query& q;
        ~Fecha() { q.Close(); }
    } fecha{qryRelatorio};
    qryRelatorio.Close();
    qryRelatorio.Open();
    // A logo that cannot be read leaves the report without one.
    Relatorio.Logotipo = BuscaLogotipoEmpresa(Conexao()).value_or(QImage());
    MontaRelatorio(BuscaUsuarioBanco(Conexao()), kt::Relogio::atual().agora());
    TCF_Preview7 preview(this);
    preview.Execute(Relatorio);
}
