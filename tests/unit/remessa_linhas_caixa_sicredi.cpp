/*
 * Builds the two title rows that the remittance writers read and answers their message lookups
 * from maps, without a database. AdicionaLinhasCaixaSicredi fills the DataSet; EspecieSicredi
 * rewrites one column of rows already there, so it has to run afterwards. The lookups are keyed by
 * bank number or title number, and a test can change the maps or raise the failure flags before
 * the writer runs.
 */
#include "remessa_linhas_caixa_sicredi.h"

#include "core/erros.h"

namespace kt::teste {

ConsultasMemoria::ConsultasMemoria()
{
    // pedidos stays empty, so the order lookup finds nothing even for title 101, while its invoice
    // lookup gives 1234.
    modelos[104] = QStringLiteral("NF <numero nota> PED <numero pedido><valor abatimento>");
    modelos[748] = QStringLiteral("NF <numero nota> PED <numero pedido><valor abatimento>");
    notas[101] = {QStringLiteral("1234")};
    clientes[101] = {QStringLiteral("77"), QStringLiteral("9")};
}

QString ConsultasMemoria::Modelo(int banco)
{
    // The flag makes the lookup throw whichever bank is asked; otherwise a bank without a template
    // gets a null string, since QMap::value adds no entry.
    if (falhaModelo)
        throw Erro(QStringLiteral("tabela ausente"));
    return modelos.value(banco);
}

QStringList ConsultasMemoria::Valores(Busca b, double titulo)
{
    // With falhaNota set only the NotaSaida lookup fails; the others still answer.
    if (b == Busca::NotaSaida && falhaNota)
        throw Erro(QStringLiteral("consulta falhou"));
    // A search that is neither NotaSaida nor Pedido reads clientes. A title without an entry, such
    // as 102, gives an empty list and not an error.
    const auto& m = b == Busca::NotaSaida ? notas : b == Busca::Pedido ? pedidos : clientes;
    return m.value(titulo);
}

void AdicionaLinhasCaixaSicredi(DataSet& linhas)
{
    const std::vector<std::pair<QString, QVariant>> comum = {
        {"PREFIXO_AGENCIA", "1234"}, {"CODIGO_EMPRESA_BANCO", "567890"},
        {"NOME_EMPRESA", QString::fromUtf8("Comércio Ltda")}, {"DATA_REMESSA", "150125"}, {"NUMERO_REMESSA", 42},
        {"TIPO_INSCRICAO_EMPRESA", "02"}, {"INSCRICAO_EMPRESA", "99888777000166"},
        {"SACADOR_AVALISTA", QString::fromUtf8("Avalista Ação S/A")}, {"CODIGO_CEDENTE_FORMATADO", "12345678"},
        {"CODIGO_CEDENTE", "321"}, {"INSCRICAO_EMPRESA_SACADOR", "11222333000181"},
        {"LOGRADOURO_SACADOR", "Av. Paulista, 1000"}, {"CIDADE_SACADOR", QString::fromUtf8("São Paulo")},
        {"CEP_SACADOR", "01310100"}, {"ESTADO_SACADOR", "SP"}, {"DATA_INSTRUCAO", "20250115"},
        {"DATA_MORA", "280225"}, {"INSTRUCAO_1", "9"},
    };
    // Both titles name the same columns in the same order, so a column added to one belongs in the
    // other too. CHAVE ends in 101 and 102, the title numbers.
    const std::vector<std::vector<std::pair<QString, QVariant>>> titulos = {
        {{"IMPRIME_BOLETO", 0}, {"SEU_NUMERO", "0000000001000000000000101"}, {"COBRANCA_REGISTRADA", 2},
         {"NOSSO_NUMERO", "0"}, {"CODIGO_INSTRUCAO_COBRANCA", "01"}, {"NUMERO_TITULO", "nf123-1"},
         {"DATA_VENCIMENTO", "280225"}, {"VALOR", "0000000123456"}, {"ESPECIE_BOLETO", "01"},
         {"ACEITE_COBRANCA", "A"}, {"DATA_EMISSAO", "150125"}, {"PROTESTAR", 1},
         {"VALOR_MORA_DIARIA", "0000000000041"}, {"DATA_DESCONTO", "200225"}, {"VALOR_DESCONTO", "0000000001500"},
         {"VALOR_ABATIMENTO", "0000000120000"}, {"TIPO_INSCRICAO_CLIENTE", "1"}, {"CPF_CNPJ_CLIENTE", "12345678909"},
         {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("José D'Ávila")},
         {"ENDERECO_CLIENTE", QString::fromUtf8("Rua São João, 12")}, {"BAIRRO_CLIENTE", "Centro"},
         {"CEP_CLIENTE", "01234000"}, {"CIDADE_CLIENTE", QString::fromUtf8("São Paulo")}, {"UF_CLIENTE", "sp"},
         {"VALOR_MULTA_FORMATADO", "0000002469"}, {"DATA_MULTA", "010325"}, {"DIAS_PROTESTO", 5},
         {"DIAS_DEVOLUCAO", 30}, {"MOEDA", 1}, {"CHAVE", "00000000101"}, {"PORCENTAGEM_MULTA", 2.5},
         {"CODIGO_CLIENTE", 1234567}, {"IMPRIME_SACADOR_AVALISTA", 1}},
        {{"IMPRIME_BOLETO", 1}, {"SEU_NUMERO", "0000000001000000000000102"}, {"COBRANCA_REGISTRADA", 1},
         {"NOSSO_NUMERO", "140000000"}, {"CODIGO_INSTRUCAO_COBRANCA", "02"},
         {"NUMERO_TITULO", "123456789012"}, {"DATA_VENCIMENTO", "100325"}, {"VALOR", "0000000050000"},
         {"ESPECIE_BOLETO", "02"}, {"ACEITE_COBRANCA", "N"}, {"DATA_EMISSAO", "160125"}, {"PROTESTAR", 2},
         {"VALOR_MORA_DIARIA", "0000000000000"}, {"DATA_DESCONTO", "000000"}, {"VALOR_DESCONTO", "0000000000000"},
         {"VALOR_ABATIMENTO", "0000000000000"}, {"TIPO_INSCRICAO_CLIENTE", "02"},
         {"CPF_CNPJ_CLIENTE", "12345678000195"}, {"RAZAO_SOCIAL_CLIENTE", QString::fromUtf8("Loja Ângela")},
         {"ENDERECO_CLIENTE", QString::fromUtf8("Praça da Sé s/n")}, {"BAIRRO_CLIENTE", QString::fromUtf8("Sé")},
         {"CEP_CLIENTE", "13010000"}, {"CIDADE_CLIENTE", "Campinas"}, {"UF_CLIENTE", "SP"},
         {"VALOR_MULTA_FORMATADO", "0000000000"}, {"DATA_MULTA", "110325"}, {"DIAS_PROTESTO", 0},
         {"DIAS_DEVOLUCAO", 30}, {"MOEDA", 1}, {"CHAVE", "00000000102"}, {"PORCENTAGEM_MULTA", 2.0},
         {"CODIGO_CLIENTE", 12}, {"IMPRIME_SACADOR_AVALISTA", 0}},
    };
    for (const auto& t : titulos) {
        // A fresh copy of the shared columns for each title keeps the first title's values out of
        // the second row.
        auto linha = comum;
        linha.insert(linha.end(), t.begin(), t.end());
        AdicionaLinha(linhas, linha);
    }
    linhas.First();
}

void EspecieSicredi(ContextoMemoria& c)
{
    kt::DataSet& d = c.qryRemessaCNAB400();
    for (d.First(); !d.Eof(); d.Next()) {
        d.Edit();
        d.FieldByName("ESPECIE_BOLETO").SetValue("A");
        d.Post();
    }
    // The loop ends at Eof, so the cursor goes back to the first row for the next reader.
    d.First();
}

} // namespace kt::teste
