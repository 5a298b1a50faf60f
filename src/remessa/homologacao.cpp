/*
 * Builds a text of the settings behind a boleto, stores it scrambled while the account and
 * collection species are in homologation, and afterwards compares it with a freshly built one.
 * ValidaHomologacaoRemessa drives this: it walks the remittance rows, loads the pair's row into
 * the shared record behind HomologacaoBoleto(), builds the key and has it either stored or
 * compared. The storing and comparing routines take account, species and title from that record,
 * so it has to be filled before they run. Differences are not returned but written to a table,
 * which ExisteDivergenciaHomologacao counts.
 */
#include "remessa/homologacao.h"

#include "core/cifra.h"
#include "core/erros.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/rotinas.h"
#include "core/servicos.h"

#include <vector>

namespace {

// Linha reads the value from the current remittance row, Banco from the bank dataset that
// MontaChaveHomologacao receives beside it.
enum class Origem { Linha, Banco };

// One position of the key. The column name is plain ASCII and is read as Latin-1; the label
// carries accents and has to go through texto(), which decodes UTF-8.
struct CampoChave {
    Origem origem;
    const char* coluna;
    const char* rotulo;
};

// The key's values, in order; the last one joins the key only when it is filled.
const std::vector<CampoChave>& CamposChave()
{
    // The order here is the format of the stored key, since ComparaChaveHomologacao matches values
    // by position alone. Adding, removing or moving an entry changes the count or shifts the
    // positions against keys already stored under the same kVersaoChave. VALOR_LIQUIDAR_RETORNO
    // has to stay last: MontaChaveHomologacao treats the last entry as the optional one and reads
    // it from the bank dataset whatever its origin says.
    static const std::vector<CampoChave> campos = {
        {Origem::Linha, "CODIGO_CEDENTE", "Código Cedente"},
        {Origem::Linha, "DIGITO_CEDENTE", "Dígito Cedente"},
        {Origem::Linha, "TIPO_INSCRICAO_EMPRESA", "Tipo Inscrição Empresa"},
        {Origem::Linha, "TIPO_INSCRICAO_AGENCIA", "Tipo Inscrição Agência"},
        {Origem::Linha, "INSCRICAO_EMPRESA", "TI.E. Empresa"},
        {Origem::Linha, "INSCRICAO_EMPRESA_SACADOR", "I.E. Sacador"},
        {Origem::Linha, "INSCRICAO_AGENCIA", "Inscrição Agência"},
        {Origem::Linha, "NOME_EMPRESA", "Razão Social Empresa"},
        {Origem::Linha, "NOME_EMPRESA_MAE", "Nome Empresa Mãe"},
        {Origem::Linha, "NOME_BANCO", "Nome Banco"},
        {Origem::Linha, "TIPO_INSCRICAO_SACADOR", "Tipo Inscrição Sacador"},
        {Origem::Linha, "TIPO_INSCRICAO_SACADOR2", "Tipo Inscrição Sacador2"},
        {Origem::Linha, "LOGRADOURO_SACADOR", "Logradouro Sacador"},
        {Origem::Linha, "BAIRRO_SACADOR", "Bairro Sacador"},
        {Origem::Linha, "CEP_SACADOR", "Cep Sacador"},
        {Origem::Linha, "CIDADE_SACADOR", "Cidade Sacador"},
        {Origem::Linha, "ESTADO_SACADOR", "UF Sacador"},
        {Origem::Linha, "PREFIXO_AGENCIA", "Prefixo Agencia"},
        {Origem::Linha, "DIGITO_AGENCIA", "Dígito Agência"},
        {Origem::Linha, "CONTA_CORRENTE", "Conta Corrente"},
        {Origem::Linha, "DIGITO_CONTA_CORRENTE", "Dígito Conta Corrente"},
        {Origem::Linha, "IDENTIFICACAO_EMPRESA_COBRANCA", "Identificação Empresa"},
        {Origem::Linha, "CODIGO_EMPRESA_BANCO", "Código Empresa Banco"},
        {Origem::Linha, "ACEITE_COBRANCA", "Aceite"},
        {Origem::Linha, "IMPRIME_SACADOR_AVALISTA", "Imprime Sacador/Avalista"},
        {Origem::Linha, "SACADOR_AVALISTA", "Sacador/Avalista"},
        {Origem::Linha, "TIPO_PESSOA_AVALISTA", "Tipo Pessoa Sacador/Avalista"},
        {Origem::Linha, "TIPO_INSCRICAO_SAC_AVALISTA", "Tipo Inscrição Sacador/Avalista"},
        {Origem::Linha, "CPF_CNPJ_AVALISTA", "CPF/CNPJ Sacador/Avalista"},
        {Origem::Linha, "CODIGO_CARTEIRA", "Carteira"},
        {Origem::Linha, "CARTEIRA_IMPRESSAO", "Carteira Impressão"},
        {Origem::Linha, "CARTEIRA_REMESSA", "Carteira Remessa"},
        {Origem::Linha, "TIPO_CARTEIRA", "Tipo Carteira"},
        {Origem::Linha, "INSTRUCAO_1", "Instrução 1"},
        {Origem::Linha, "INSTRUCAO_2", "Instrução 2"},
        {Origem::Linha, "VARIACAO_CARTEIRA", "Variação"},
        {Origem::Linha, "ESPECIE_BOLETO", "Espécie Boleto"},
        {Origem::Linha, "TIPO_COBRANCA", "Tipo Cobrança"},
        {Origem::Linha, "IMPRIME_BOLETO", "Imprime Boleto"},
        {Origem::Linha, "DIAS_PROTESTO", "Dias Protesto"},
        {Origem::Linha, "IMPRESSAO_VENCIMENTO_FAT", "Impressão Vencimento"},
        {Origem::Linha, "CALCULO_MORA", "Cálculo Mora"},
        {Origem::Linha, "CALCULO_MULTA", "Cálculo Multa"},
        {Origem::Linha, "USO_BANCO_COBRANCA", "Uso Banco"},
        {Origem::Linha, "CODIGO_AGENCIA_PBX", "Código Agência PBX"},
        {Origem::Linha, "DIGITO_AGENCIAA_PBX", "Dígito Agência PBX"},
        {Origem::Linha, "CONTA_CORRENTEA_PBX", "Número Conta PBX"},
        {Origem::Linha, "DIGITO_CONTA_CORRENTEA_PBX", "Dígito Conta PBX"},
        {Origem::Linha, "PREFIXO_BOLETO", "Prefixo Boleto"},
        {Origem::Linha, "DESC_BANCO", "Nome Banco Desc"},
        {Origem::Linha, "COBRANCA_REGISTRADA", "Cobrança Registrada"},
        {Origem::Linha, "TIPO_CNPJ_REMESSA", "Tipo CNPJ Remessa"},
        {Origem::Linha, "DIAS_DEVOLUCAO", "Dias Devolução"},
        {Origem::Linha, "CODIGO_BANCO_REMESSA", "Banco Remessa"},
        {Origem::Linha, "NOME_BANCO_REMESSA", "Nome Banco Remessa"},
        {Origem::Linha, "DENSIDADE_GRAVACAO", "Densidade Gravação"},
        {Origem::Linha, "VERSAO_LEIAUTE_ARQUIVO", "Versão Leiaute Arquivo"},
        {Origem::Linha, "VERSAO_LEIAUTE_LOTE", "Versão Leiaute Lote"},
        {Origem::Linha, "NOME_BENEFICIARIO", "Nome Beneficiário"},
        {Origem::Linha, "LAYOUT_REMESSA", "Leiaute Remessa"},
        {Origem::Linha, "DIAS_RECEB_APOS_VENCIMENTO", "Dias Para Recebimento Após Vencimento"},
        {Origem::Banco, "LAYOUT_ARQUIVO_REMESSA", "Leiaute Remessa Arquivo"},
        {Origem::Banco, "REMESSA_COBRANCA_ELETRONICA", "Comando Remessa"},
        {Origem::Banco, "PREFIXO_REMESSA", "Prefixo Remessa"},
        {Origem::Banco, "IGNORAR_PREFIXO_REMESSA", "Ignorar Padrões do Sistema Prefixo Remessa"},
        {Origem::Banco, "EXTENSAO_REMESSA", "Extensão Remessa"},
        {Origem::Banco, "IGNORAR_EXTENSAO_REMESSA", "Ignorar Padrões do Sistema Extensão Remessa"},
        {Origem::Linha, "NUMERACAO_REMESSA_ANUAL", "Reinicia Numeração Remessa Anualmente"},
        {Origem::Banco, "SEQ_CONTA_CREDITO", "Conta Crédito"},
        {Origem::Banco, "COBRANCA_CAUCIONADA", "Cobrança Caucionada"},
        {Origem::Banco, "RETORNO_DATA_BAIXA_TITULO", "Baixar o Título Com"},
        {Origem::Banco, "DIAS_CREDITO_CAUCIONADA", "Dias Crédito Caucionada"},
        {Origem::Banco, "RETORNO_COBRANCA_ELETRONICA", "Comando Retorno"},
        {Origem::Banco, "VALIDA_PREFIXO_EXT_RETORNO", "Validar Prefixo e Extensão do Arquivo"},
        {Origem::Banco, "PREFIXO_RETORNO", "Prefixo Retorno"},
        {Origem::Banco, "EXTENSAO_RETORNO", "Extensão Retorno"},
        {Origem::Banco, "VALOR_LIQUIDAR_RETORNO", "Valor a Liquidar"},
    };
    return campos;
}

// Used both to join the values and to split them again, so a value that contains this character
// yields an extra position after the split.
const QString kSeparador = QStringLiteral("|");
// The key composition that this code can build and compare. A row whose version is empty or "0" is
// taken as this one.
const QString kVersaoChave = QStringLiteral("1");

QString texto(const char* s) { return QString::fromUtf8(s); }

// The unit's own boxes: the error box with an error's text ends the generation.
[[noreturn]] void MostraErroEAborta(const std::exception& e)
{
    // Abort() leaves by an exception, which is what lets MontaChaveHomologacao end its handler
    // without returning a value.
    kt::Mensagens::atual().mostra({QStringLiteral(".:: Erro ::."), TextoDoErro(e), kt::Icone::Erro, kt::Botoes::Ok});
    Abort();
}

// The pair's row, when it has one.
bool Carrega(kt::Connection& conexao, double conta, double especie, THomologacaoBoleto& h)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral(
        "SELECT id_homologacao_boleto, homologado, chave_remessa_retorno, data_chave_remessa_ret,\n"
        "       usuario_chave_remessa_ret, versao_chave_remessa_ret, sequencial_conta_corrente, id_especie_cobranca\n"
        "  FROM kevra_fin.homologacao_boleto\n"
        " WHERE sequencial_conta_corrente = :conta\n"
        "   AND id_especie_cobranca = :especie"));
    q.ParamByName(QStringLiteral("conta")).SetAsFloat(conta);
    q.ParamByName(QStringLiteral("especie")).SetAsFloat(especie);
    q.Open();
    // Reset before the test for a row, so that a pair without one leaves zero keys and empty texts
    // instead of whatever the caller had in h.
    h = THomologacaoBoleto();
    if (q.IsEmpty())
        return false;
    h.Id_homologacao_boleto = q.FieldByName(QStringLiteral("id_homologacao_boleto")).AsFloat();
    // A NULL flag is kept apart from "0". Both count as being in homologation, but only an empty
    // flag makes GravaChaveHomologacao write the first 0.
    const kt::Field& homologado = q.FieldByName(QStringLiteral("homologado"));
    h.Homologado = homologado.IsNull() ? QVariant() : QVariant(homologado.AsString());
    h.Chave_remessa = q.FieldByName(QStringLiteral("chave_remessa_retorno")).AsString();
    h.Data_chave_remessa = q.FieldByName(QStringLiteral("data_chave_remessa_ret")).AsString();
    h.Usuario_chave_remessa = q.FieldByName(QStringLiteral("usuario_chave_remessa_ret")).AsString();
    h.Versao_chave_remessa = q.FieldByName(QStringLiteral("versao_chave_remessa_ret")).AsString();
    h.Sequencial_conta_corrente = q.FieldByName(QStringLiteral("sequencial_conta_corrente")).AsFloat();
    h.Id_especie_cobranca = q.FieldByName(QStringLiteral("id_especie_cobranca")).AsFloat();
    return true;
}

} // namespace

// One record for the whole process. A reference taken from here shows the next pair as soon as
// ValidaHomologacaoRemessa assigns it, so copy the values that must outlive the current pair.
THomologacaoBoleto& HomologacaoBoleto()
{
    static THomologacaoBoleto h;
    return h;
}

const QStringList& RotulosChaveHomologacao()
{
    // Built once, on the first call, from the same table that gives the values, so label i belongs
    // to value i: position 0 is "Código Cedente" in both.
    static const QStringList rotulos = [] {
        QStringList r;
        for (const CampoChave& c : CamposChave())
            r << texto(c.rotulo);
        return r;
    }();
    return rotulos;
}

// Reads the current row of both datasets and moves neither, so the caller positions them first. An
// exception while reading is shown in the error box and ends in an abort.
QString MontaChaveHomologacao(const kt::DataSet& linha, const kt::DataSet& banco)
{
    try {
        const std::vector<CampoChave>& campos = CamposChave();
        QStringList valores;
        // Stops one short of the optional last entry. With 77 entries i runs from 0 to 75, giving
        // 76 values and 75 separators; empty values are kept too, because dropping one would shift
        // every later position.
        for (size_t i = 0; i + 1 < campos.size(); ++i) {
            const kt::DataSet& origem = campos[i].origem == Origem::Linha ? linha : banco;
            valores << origem.FieldByName(QString::fromLatin1(campos[i].coluna)).AsString();
        }
        const QString opcional = banco.FieldByName(QString::fromLatin1(campos.back().coluna)).AsString();
        // An empty value adds no position at all, so the key has 76 or 77 of them. Filling or
        // clearing this setting after the key was stored therefore shows up as a changed count,
        // not as a difference in one field.
        if (!opcional.isEmpty())
            valores << opcional;
        return valores.join(kSeparador);
    } catch (const std::exception& e) {
        MostraErroEAborta(e);
    }
}

// Leaves the shared record alone. The result of Carrega can be ignored because h is already reset
// when no row is found.
THomologacaoBoleto CarregaHomologacaoBoleto(kt::Connection& conexao, double sequencialContaCorrente, double idEspecieCobranca)
{
    THomologacaoBoleto h;
    Carrega(conexao, sequencialContaCorrente, idEspecieCobranca, h);
    return h;
}

void GravaChaveHomologacao(kt::Connection& c, const QString& chaveCifrada)
{
    const THomologacaoBoleto& h = HomologacaoBoleto();
    // Time and user are read once and used in both statements, so the stored key and its history
    // row carry the same stamp.
    const QDateTime agora = DataHoraServidor(c);
    const QString usuario = BuscaUsuarioBanco(c);
    qint64 versao = 1;
    // A version that is not a number is stored as 1. The value is set again because the failed
    // conversion may have changed it.
    if (!kt::TryStrToInt64(h.Versao_chave_remessa, versao))
        versao = 1;

    // The seal and its history row go together.
    const bool propria = !c.InTransaction();
    // When the caller already has a transaction open, this work joins it, and commit and rollback
    // stay with the caller.
    if (propria)
        c.StartTransaction();
    try {
        kt::Query q(&c);
        // The CASE gives a flag only to a pair that had none when it was loaded; otherwise the
        // column keeps its value.
        q.SetSQL(QStringLiteral(
            "UPDATE kevra_fin.homologacao_boleto\n"
            "   SET chave_remessa_retorno = :chave, data_chave_remessa_ret = :data,\n"
            "       usuario_chave_remessa_ret = :usuario, versao_chave_remessa_ret = :versao,\n"
            "       homologado = CASE WHEN CAST(:inicia AS integer) = 1 THEN 0 ELSE homologado END\n"
            " WHERE id_homologacao_boleto = :id"));
        q.ParamByName(QStringLiteral("chave")).SetAsString(chaveCifrada);
        q.ParamByName(QStringLiteral("data")).SetAsDateTime(agora);
        q.ParamByName(QStringLiteral("usuario")).SetAsString(usuario);
        q.ParamByName(QStringLiteral("versao")).SetAsInteger(versao);
        // An empty flag gives 1 and starts the homologation with 0; a loaded "0" gives 0 and is
        // left as it is.
        q.ParamByName(QStringLiteral("inicia")).SetAsInteger(kt::VariantToStr(h.Homologado).isEmpty() ? 1 : 0);
        q.ParamByName(QStringLiteral("id")).SetAsFloat(h.Id_homologacao_boleto);
        q.ExecSQL();

        kt::Query hist(&c);
        hist.SetSQL(QStringLiteral(
            "INSERT INTO kevra_fin.historico_homologacao (id_historico_homologacao, sequencial_conta_corrente,\n"
            "       id_especie_cobranca, tipo, sequencial_titulo_receber, sequencial_remessa, usuario, data)\n"
            "VALUES (nextval('kevra_fin.sq_historico_homologacao'), :conta, :especie, 'R', :titulo, :remessa,\n"
            "        :usuario, :data)"));
        hist.ParamByName(QStringLiteral("conta")).SetAsFloat(h.Sequencial_conta_corrente);
        hist.ParamByName(QStringLiteral("especie")).SetAsFloat(h.Id_especie_cobranca);
        // Title and remittance are those of the row at which the pair was loaded; the pair's
        // following titles get no history row of their own.
        hist.ParamByName(QStringLiteral("titulo")).SetAsFloat(h.Sequencial_titulo_receber);
        hist.ParamByName(QStringLiteral("remessa")).SetAsFloat(h.Sequencial_remessa);
        hist.ParamByName(QStringLiteral("usuario")).SetAsString(usuario);
        hist.ParamByName(QStringLiteral("data")).SetAsDateTime(agora);
        hist.ExecSQL();
        if (propria)
            c.Commit();
    } catch (...) {
        // The transaction state is asked again because the failure may have come from the commit
        // itself, with nothing left to roll back.
        if (propria && c.InTransaction())
            c.Rollback();
        // Passed on so that the generation does not continue as if the key had been stored.
        throw;
    }
}

void GravaDivergenciaHomologacao(kt::Connection& conexao, const QString& campo, const QString& valorAntigo,
                                 const QString& valorNovo)
{
    const THomologacaoBoleto& h = HomologacaoBoleto();
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral(
        "INSERT INTO kevra_fin.divergencia_homologacao_boleto (sequencial_conta_corrente, id_especie_cobranca,\n"
        "       sequencial_titulo_receber, campo_alterado, valor_antigo, valor_novo)\n"
        "VALUES (:conta, :especie, :titulo, :campo, :antigo, :novo)"));
    q.ParamByName(QStringLiteral("conta")).SetAsFloat(h.Sequencial_conta_corrente);
    q.ParamByName(QStringLiteral("especie")).SetAsFloat(h.Id_especie_cobranca);
    q.ParamByName(QStringLiteral("titulo")).SetAsFloat(h.Sequencial_titulo_receber);
    q.ParamByName(QStringLiteral("campo")).SetAsString(campo);
    q.ParamByName(QStringLiteral("antigo")).SetAsString(valorAntigo);
    q.ParamByName(QStringLiteral("novo")).SetAsString(valorNovo);
    q.ExecSQL();
}

// Removes the rows of all pairs. That is why it runs once before the loop of
// ValidaHomologacaoRemessa: run for each pair, it would wipe the differences found for the pairs
// before it.
void LimpaDivergenciaHomologacao(kt::Connection& conexao)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("DELETE FROM kevra_fin.divergencia_homologacao_boleto"));
    q.ExecSQL();
}

bool ExisteDivergenciaHomologacao(kt::Connection& conexao)
{
    kt::Query q(&conexao);
    q.SetSQL(QStringLiteral("SELECT count(*) AS quantidade FROM kevra_fin.divergencia_homologacao_boleto"));
    q.Open();
    // Counts without regard to the pair, so a single difference in one pair of the remittance is
    // enough for true.
    return q.Fields(0).AsLargeInt() > 0;
}

// With equal counts the lists are compared position by position. Stored "10|1|X" against a current
// "10|2|X" writes one row, labelled "Dígito Cedente", with old value 1 and new value 2. With
// different counts the positions can no longer be paired, so a single row about the count is
// written instead.
void ComparaChaveHomologacao(kt::Connection& conexao, const QStringList& armazenada, const QStringList& atual)
{
    try {
        if (armazenada.size() == atual.size()) {
            const QStringList& rotulos = RotulosChaveHomologacao();
            for (qsizetype i = 0; i < atual.size(); ++i) {
                if (armazenada[i] == atual[i])
                    continue;
                // A "|" inside a value makes more positions than labels.
                const QString rotulo = i < rotulos.size() ? rotulos[i] : QStringLiteral("Posição %1").arg(i + 1);
                GravaDivergenciaHomologacao(conexao, rotulo, armazenada[i], atual[i]);
            }
            return;
        }
        // The numbers recorded are those of the separators, one less than the positions: 76 stored
        // values against 77 current ones are written as 75 and 76.
        GravaDivergenciaHomologacao(conexao, QStringLiteral("ALTERAÇÃO NA QUANTIDADE DE REGISTRO QUE COMPÕEM A CHAVE"),
                                    kt::IntToStr(armazenada.size() - 1), kt::IntToStr(atual.size() - 1));
        // This box only informs. The routine then returns normally and the remaining pairs are
        // still checked; the row written above is what marks the divergence.
        kt::Mensagens::atual().mostra({QStringLiteral(".:: Erro ::."),
                                       QStringLiteral("Houve Alteração na quantidade de registro que compõem a chave "
                                                      "de homologação!"),
                                       kt::Icone::Aviso, kt::Botoes::Ok});
    } catch (const EAbort&) {
        // An abort passes through without a box; the handler below is for other failures.
        throw;
    } catch (const std::exception& e) {
        MostraErroEAborta(e);
    }
}

void ValidaChaveHomologacao(kt::Connection& conexao, const QString& chave)
{
    const THomologacaoBoleto& h = HomologacaoBoleto();
    QString armazenada;
    if (!h.Chave_remessa.isEmpty())
        armazenada = CifraTexto(QStringLiteral("D"), h.Chave_remessa, QString());
    const QStringList antiga = SeparaTexto(armazenada, kSeparador);
    const QStringList nova = SeparaTexto(chave, kSeparador);
    // Positions have the same meaning only within one composition, so with any other version
    // nothing is compared and no divergence is recorded.
    if (h.Versao_chave_remessa == kVersaoChave)
        ComparaChaveHomologacao(conexao, antiga, nova);
}

void ValidaHomologacaoRemessa(TContextoRemessa* form)
{
    kt::DataSet& linhas = form->qryRemessaCNAB400();
    if (!linhas.Active() || linhas.IsEmpty())
        return;
    kt::Connection& conexao = form->ConexaoDoHost();
    LimpaDivergenciaHomologacao(conexao);
    THomologacaoBoleto& atual = HomologacaoBoleto();
    // Forgets the pair of the previous run. Without this, a first row of that same pair would
    // match the test in the loop and be skipped.
    atual = THomologacaoBoleto();
    // Puts the dataset back on its first row however the function is left, an abort included, so
    // that later readers do not find it at the end.
    struct VoltaAoPrimeiro {
        kt::DataSet& ds;
        ~VoltaAoPrimeiro()
        {
            // An exception leaving a destructor ends the program, so a failing First() is
            // swallowed here.
            try {
                ds.First();
            } catch (const std::exception&) {
            }
        }
    } volta{linhas};

    const QString campoConta = QStringLiteral("SEQUENCIAL_CONTA_CORRENTE");
    const QString campoEspecie = QStringLiteral("ID_ESPECIE_COBRANCA");
    for (linhas.First(); !linhas.Eof(); linhas.Next()) {
        const double conta = linhas.FieldByName(campoConta).AsFloat();
        const double especie = linhas.FieldByName(campoEspecie).AsFloat();
        // Compares with the pair handled last only. Rows in the order A, A, B, A handle A twice,
        // and while A is in homologation that stores its key and writes its history row twice.
        if (conta == atual.Sequencial_conta_corrente && especie == atual.Id_especie_cobranca)
            continue;
        THomologacaoBoleto h;
        if (!Carrega(conexao, conta, especie, h)) {
            // A pair without a homologation row has nothing to seal or check; the pairs
            // after it still have.
            atual = THomologacaoBoleto();
            // Remembering the keys lets the following rows of the same pair be skipped by the test
            // above without another query.
            atual.Sequencial_conta_corrente = conta;
            atual.Id_especie_cobranca = especie;
            continue;
        }
        h.Sequencial_titulo_receber = linhas.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).AsFloat();
        h.Sequencial_remessa = linhas.FieldByName(QStringLiteral("SEQUENCIAL_REMESSA")).AsFloat();
        // Changed only in memory at this point; it reaches the database when GravaChaveHomologacao
        // stores the key.
        if (h.Versao_chave_remessa.isEmpty() || h.Versao_chave_remessa == QLatin1String("0"))
            h.Versao_chave_remessa = kVersaoChave;
        // Assigned once title and remittance are filled in, and before the routines below, which
        // read them from the shared record.
        atual = h;

        QString chave, chaveCifrada;
        if (atual.Versao_chave_remessa == kVersaoChave) {
            chave = MontaChaveHomologacao(linhas, form->Q_Banco());
            if (!chave.isEmpty())
                chaveCifrada = CifraTexto(QStringLiteral("E"), chave, QString());
        }
        const QString homologado = kt::VariantToStr(atual.Homologado);
        // Any text other than empty or "0" counts as homologated: "1", for example, goes to the
        // comparison and leaves the stored key untouched.
        if (homologado.isEmpty() || homologado == QLatin1String("0")) {
            GravaChaveHomologacao(conexao, chaveCifrada);
            // Shown after the key is stored, once for each pair handled, so a remittance with two
            // pairs in homologation shows it twice.
            ExibeMensagem(QStringLiteral("ATENÇÃO! Conta Corrente em Homologação!"), alerta);
        } else {
            ValidaChaveHomologacao(conexao, chave);
        }
    }
}
