/*
 * Feeds hand-written rows to a remittance writer and gathers what the writer leaves behind. A test
 * defines columns, appends rows by column name and registers guarantor entities; the writer then
 * reads these through the form it is handed. Columns have to be in place before a row is added,
 * because a row is sized and indexed by the dataset's fields. Messages are kept on the context
 * with a fixed answer, and the final call turns the way the writer ended, plus the bytes of its
 * file, into a plain result.
 */
#include "support/contexto_memoria.h"

#include "core/erros.h"

#include <QFile>

namespace kt::teste {

namespace {

// Makes one column per name in the blank-separated list, keeping the list's order. A name takes
// its type from `tipos`, or `padrao` when it has no entry there, so only the exceptions need
// listing.
std::vector<ColunaTeste> colunas(const char* nomes, FieldType padrao, std::initializer_list<std::pair<const char*, FieldType>> tipos)
{
    // Keys are upper-cased here and again at the lookup, so the case of either list does not
    // matter. A name given twice keeps the later type, and an entry whose name is not in the list
    // has no effect.
    QHash<QString, FieldType> porNome;
    for (const auto& [n, t] : tipos)
        porNome.insert(QString::fromLatin1(n).toUpper(), t);
    std::vector<ColunaTeste> r;
    // simplified() trims the ends and reduces runs of blanks to one; without it "A  B" would split
    // into three names, the middle one empty.
    for (const QString& n : QString::fromLatin1(nomes).simplified().split(u' '))
        r.push_back({n, porNome.value(n.toUpper(), padrao)});
    return r;
}

} // namespace

const std::vector<ColunaTeste>& ColunasRemessaCNAB400()
{
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid. The adjacent literals are joined with nothing between them: each line but the
    // last needs its closing blank, or its last name and the first of the next line would fuse
    // into one column.
    static const std::vector<ColunaTeste> c = colunas(
        "CODIGO_CEDENTE DIGITO_CEDENTE CODIGO_CEDENTE_FORMATADO TIPO_INSCRICAO_EMPRESA TIPO_INSCRICAO_AGENCIA "
        "INSCRICAO_EMPRESA INSCRICAO_EMPRESA_SACADOR INSCRICAO_AGENCIA NOME_EMPRESA NOME_EMPRESA_MAE NOME_BANCO "
        "TIPO_INSCRICAO_SACADOR TIPO_INSCRICAO_SACADOR2 TIPO_INSCRICAO_SACADOR3 TIPO_INSCRICAO_SACADOR4 "
        "LOGRADOURO_SACADOR BAIRRO_SACADOR CIDADE_SACADOR ESTADO_SACADOR CEP_SACADOR PREFIXO_AGENCIA DIGITO_AGENCIA "
        "CONTA_CORRENTE DIGITO_CONTA_CORRENTE IDENTIFICACAO_EMPRESA_COBRANCA CODIGO_EMPRESA_BANCO ACEITE_COBRANCA "
        "USO_BANCO_COBRANCA NOME_BENEFICIARIO TIPO_CNPJ_REMESSA LAYOUT_REMESSA DIAS_RECEB_APOS_VENCIMENTO "
        "NUMERACAO_REMESSA_ANUAL SEQUENCIAL_CONTA_CORRENTE UTILIZA_COBREBEMX IMPRIME_SACADOR_AVALISTA SACADOR_AVALISTA "
        "TIPO_PESSOA_AVALISTA SACADOR_AVALISTA_PREENCHIDO TIPO_INSCRICAO_SAC_AVALISTA TIPO_INSCRICAO_SAC_AVALISTA637 "
        "TIPO_INSCRICAO_SAC_AVAL_240 CPF_CNPJ_AVALISTA CODIGO_AGENCIA_PBX DIGITO_AGENCIAA_PBX CONTA_CORRENTEA_PBX "
        "DIGITO_CONTA_CORRENTEA_PBX PREFIXO_BOLETO CODIGO_CARTEIRA CARTEIRA_IMPRESSAO CARTEIRA_REMESSA TIPO_CARTEIRA "
        "INSTRUCAO_1 INSTRUCAO_2 VARIACAO_CARTEIRA IMPRIME_BOLETO DIAS_PROTESTO DIAS_DEVOLUCAO ESPECIE_BOLETO "
        "TIPO_COBRANCA DIAS_PROTESTO_FORMATADO PROTESTAR COBRANCA_REGISTRADA IMPRESSAO_VENCIMENTO_FAT "
        "ID_ESPECIE_COBRANCA CODIGO_INSTRUCAO_COBRANCA CODIGO_INSTRUCAO RETORNA_TIT_CARTEIRA_COBRANCA TIPO_COBRANCA1 "
        "TIPO_COBRANCA2 COMPLEMENTO SEQUENCIAL_REMESSA DATA_INSTRUCAO POSSUE_APENAS_INST_ABATIMENTO "
        "SEQUENCIAL_TITULO_RECEBER NUMERO_TITULO CODIGO_BANCO BANCO_CORRESPONDENTE NOSSO_NUMERO_BCOCORRESPONDENTE "
        "QR_CODE_COPIA_COLA QR_CODE_ID_LOCATION QR_CODE_ID_TX QR_CODE_CHAVE_PIX NUMERO_TITULO_BANCO NOTA_FISCAL "
        "SEU_NUMERO CHAVE IDENTIFICADOR_TITULO_BANCO PARCELA NOSSO_NUMERO NOSSO_NUMERO_BRADESCO "
        "NOSSO_NUMERO_CREDIT_PARTNERS DESC_BANCO DESC_BANCO_CORRESPONDENTE DATA_REMESSA NUMERO_REMESSA "
        "DATA_REMESSA_240 DATA_HORA_REMESSA_240 SEQUENCIAL_LINHA TOTAL_LINHAS QTD_TITULOS VALOR_TOTAL_TITULOS "
        "QTDE_COBRANCA_SIMPLES QTDE_COBRANCA_CAUCIONADA QTDE_COBRANCA_DESCONTADA QTDE_COBRANCA_VINCULADA "
        "VALOR_COBRANCA_SIMPLES VALOR_COBRANCA_CAUCIONADA VALOR_COBRANCA_DESCONTADA VALOR_COBRANCA_VINCULADA "
        "CODIGO_BANCO_REMESSA NOME_BANCO_REMESSA DENSIDADE_GRAVACAO VERSAO_LEIAUTE_ARQUIVO VERSAO_LEIAUTE_LOTE MOEDA "
        "DATA_PROCESSAMENTO DATA_EMISSAO DATA_EMISSAO_240 DATA_EMISSAO_CBX DATA_VENCIMENTO DATA_VENCIMENTO_240 "
        "DATA_VENCIMENTO_CBX DATA_MULTA DATA_MULTA_240 DATA_MORA DATA_DESCONTO DATA_DESCONTO_240 DATA_REMESSA_CBX "
        "VALOR VALOR_ABERTO VALOR_MULTA VALOR_MULTA_FORMATADO VALOR_MULTA_DIARIA PORCENTAGEM_MULTA "
        "PORCENTAGEM_MULTA_CHAR PORCENTAGEM_MULTA_2C PORCENTAGEM_MULTA_4C VALOR_MORA_DIARIA_S_FORMATO "
        "VALOR_MORA_DIARIA VALOR_MORA_DIARIA_133 PORCENTAGEM_MORA_DIARIA PORCENTAGEM_MORA_MES VALOR_DESCONTO "
        "PORCENTAGEM_DESCONTO VALOR_ABATIMENTO CODIGO_CLIENTE RAZAO_SOCIAL_CLIENTE TIPO_INSCRICAO_CLIENTE "
        "TIPO_INSCRICAO_CLIENTE_NA CPF_CNPJ_CLIENTE ENDERECO_CLIENTE ENDERECO_CLIENTE_FORMATADO BAIRRO_CLIENTE "
        "CIDADE_CLIENTE UF_CLIENTE CEP_CLIENTE FONE_CLIENTE OBSERVACAO CHAVE_ACESSO_NFE NOTA_SAIDA SERIE "
        "VALOR_TOTAL_NOTA VALOR_TOTAL_NOTA_FORMATADO DATA_EMISSAO_NOTA DATA_EMISSAO_NS CALCULO_MORA CALCULO_MULTA",
        FieldType::String,
        {
            {"LAYOUT_REMESSA", FieldType::Int32},
            {"DIAS_RECEB_APOS_VENCIMENTO", FieldType::Int32},
            {"NUMERACAO_REMESSA_ANUAL", FieldType::Int32},
            {"SEQUENCIAL_CONTA_CORRENTE", FieldType::Int32},
            {"UTILIZA_COBREBEMX", FieldType::Int32},
            {"IMPRIME_SACADOR_AVALISTA", FieldType::Int32},
            {"IMPRIME_BOLETO", FieldType::Int32},
            {"DIAS_PROTESTO", FieldType::Int32},
            {"DIAS_DEVOLUCAO", FieldType::Int32},
            {"PROTESTAR", FieldType::Int32},
            {"COBRANCA_REGISTRADA", FieldType::Int32},
            {"ID_ESPECIE_COBRANCA", FieldType::Int32},
            {"CODIGO_INSTRUCAO", FieldType::Int32},
            {"RETORNA_TIT_CARTEIRA_COBRANCA", FieldType::Int32},
            {"TIPO_COBRANCA1", FieldType::Int32},
            {"TIPO_COBRANCA2", FieldType::Int32},
            {"SEQUENCIAL_REMESSA", FieldType::Int32},
            {"SEQUENCIAL_TITULO_RECEBER", FieldType::Int32},
            {"CODIGO_BANCO", FieldType::Int32},
            {"BANCO_CORRESPONDENTE", FieldType::Int32},
            {"NUMERO_REMESSA", FieldType::Int32},
            {"CODIGO_BANCO_REMESSA", FieldType::Int32},
            {"MOEDA", FieldType::Int32},
            {"CODIGO_CLIENTE", FieldType::Int32},
            {"NOTA_SAIDA", FieldType::Int64},
            {"TIPO_COBRANCA", FieldType::Float},
            {"POSSUE_APENAS_INST_ABATIMENTO", FieldType::Float},
            {"QTD_TITULOS", FieldType::Float},
            {"VALOR_TOTAL_TITULOS", FieldType::Float},
            {"VALOR_MULTA", FieldType::Float},
            {"VALOR_MULTA_DIARIA", FieldType::Float},
            {"PORCENTAGEM_MULTA", FieldType::Float},
            {"VALOR_MORA_DIARIA_S_FORMATO", FieldType::Float},
            {"PORCENTAGEM_MORA_DIARIA", FieldType::Float},
            {"PORCENTAGEM_DESCONTO", FieldType::Float},
            {"VALOR_TOTAL_NOTA", FieldType::Float},
        });
    return c;
}

const std::vector<ColunaTeste>& ColunasBradescoRegistro7()
{
    // The same six names, in the same order, as the select list in Registro7Memoria. With no
    // exceptions given, they are text columns.
    static const std::vector<ColunaTeste> c = colunas("endereco cep cidade uf tipo_entidade rg_inscricao", FieldType::String, {});
    return c;
}

void DefineColunas(DataSet& ds, const std::vector<ColunaTeste>& colunas)
{
    // The dataset is closed while its fields are replaced and is opened again once the last one is
    // there. The old fields are cleared first, so a second call replaces the columns instead of
    // adding to them.
    ds.Close();
    ds.ClearFields();
    for (const ColunaTeste& c : colunas)
        ds.AddField(c.nome, c.tipo);
    ds.Open();
}

void AdicionaLinha(DataSet& ds, const std::vector<std::pair<QString, QVariant>>& valores)
{
    // One null value per field, so a column the caller does not name stays null. The values are
    // placed by field index, which lets the caller name them in any order.
    std::vector<QVariant> linha(static_cast<size_t>(ds.FieldCount()));
    for (const auto& [nome, valor] : valores) {
        Field& f = ds.FieldByName(nome);
        // A null value goes in as an empty QVariant and skips the conversion. If a column is named
        // twice, the later value replaces the earlier one.
        linha[static_cast<size_t>(f.Index())] = valor.isNull() ? QVariant() : f.Converte(valor);
    }
    ds.AppendRaw(std::move(linha));
}

void AdicionaLinha(DataSet& ds, ValoresLinha valores)
{
    // The braced-list form copies its names into QStrings and hands over to the vector overload,
    // so both follow the same rules.
    std::vector<std::pair<QString, QVariant>> v;
    for (const auto& [nome, valor] : valores)
        v.emplace_back(QString::fromLatin1(nome), valor);
    AdicionaLinha(ds, v);
}

// ---------------------------------------------------------------- Registro7Memoria

Registro7Memoria::Registro7Memoria(QString nome) : Query(nullptr, std::move(nome))
{
    // No connection is given: Fetch answers from the registered entities. The text still matters
    // for its single parameter, :CNPJ, which Fetch reads as the first bound value.
    SetSQL(QStringLiteral("select endereco, cep, cidade, uf, tipo_entidade, rg_inscricao from entidade where cpf_cnpj = :CNPJ"));
}

void Registro7Memoria::Cadastra(const QString& cnpj, ValoresLinha valores)
{
    std::vector<std::pair<QString, QVariant>> v;
    for (const auto& [nome, valor] : valores)
        v.emplace_back(QString::fromLatin1(nome), valor);
    // The values are copied, since the caller's braced list does not outlive the call. Registering
    // a CNPJ again adds a second row for it rather than replacing the first.
    entidades_.emplace_back(cnpj, std::move(v));
}

void Registro7Memoria::Fetch()
{
    // Counted before anything else, so a fetch that finds no entity counts too.
    ++aberturas;
    // The fields are added on the first fetch only; a later one finds them there and would
    // otherwise add them twice.
    if (FieldCount() == 0)
        for (const ColunaTeste& c : ColunasBradescoRegistro7())
            AddField(c.nome, c.tipo);
    // The match is on the exact text: an entity registered as "11222333000181" is not found by
    // "11.222.333/0001-81". Without a match the query ends up with no rows, and with several it
    // gives them in the order they were registered.
    const QString cnpj = BoundValues().at(0).toString();
    for (const auto& [chave, valores] : entidades_)
        if (chave == cnpj)
            AdicionaLinha(*this, valores);
}

// ---------------------------------------------------------------- ContextoMemoria

ContextoMemoria::ContextoMemoria()
{
    DefineColunas(linhas, ColunasRemessaCNAB400());
    for (DataSet* ds : {&arquivoItau, &arquivoReal, &banco, &parametros})
        ds->Open();
}

int ContextoMemoria::ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem)
{
    mensagens.emplace_back(Msg, tipoMensagem);
    // A confirmation is answered yes, so a writer that asks goes on along its "yes" path; the
    // other kinds get OK.
    return tipoMensagem == confirmacao ? mrYes : mrOk;
}

ResultadoRemessa ExecutaRemessa(RotinaRemessa rotina, ContextoMemoria& ctx)
{
    ResultadoRemessa r;
    // The routine takes a reference to the pointer, so it needs a variable to bind to; `&ctx`
    // itself could not be passed.
    TContextoRemessa* form = &ctx;
    try {
        rotina(form);
        r.concluiu = true;
    } catch (const EAbort&) {
        // The silent abort sets its own flag and leaves `erro` empty, which lets a test tell it
        // from a failure. An exception that is neither EAbort nor Erro passes on to the caller.
        r.abortou = true;
    } catch (const Erro& e) {
        r.erro = e.mensagem();
    }
    // Read after an abort or an error as well, so a partly written file shows in the result. An
    // empty file gives `existe` true with no bytes, a missing one `existe` false. A file already
    // there before the call counts too, so a test should start from a fresh path.
    QFile f(ctx.nome_arquivo());
    r.existe = f.exists();
    if (f.open(QIODevice::ReadOnly))
        r.arquivo = f.readAll();
    return r;
}

} // namespace kt::teste
