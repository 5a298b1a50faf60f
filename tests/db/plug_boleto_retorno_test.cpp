// Return files through the boleto service, against the fake service on loopback and the
// real database: the upload and its protocol, and the retrieval into return rows through
// the return detail window's two insert statements (conciliated titles and their
// movements, unconciliated titles and the removal of earlier rows of their bank number,
// the title's expenses, the refusals).
#include "boleto_service/plug_boleto.h"
#include "core/db/query.h"
#include "core/erros.h"
#include "core/global_library.h"
#include "core/log.h"
#include "core/servicos.h"
#include "support/mensagens_roteiro.h"
#include "support/qt_gtest.h"
#include "support/remessa_janelas_teste.h"
#include "support/servico_boleto_falso.h"
#include "support/teste_plug_boleto.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace kt;
using namespace kt::teste;

namespace {

QString s(const char* t) { return QString::fromUtf8(t); }


constexpr int kRetorno = 74100;

struct RetornoPlugBoleto : ::testing::Test {
    ServicoBoletoFalso servico;
    std::unique_ptr<AmbientePlugBoleto> ambiente;
    kt::Query retorno{nullptr};
    kt::Query naoConciliado{nullptr};
    kt::Query conciliado{nullptr};

    // A return of the "PM" account 9 (bank 77, agency 1-9, account 7654321-0) of company 1.
    void SetUp() override
    {
        RecomecaRemessas();
        ASSERT_TRUE(servico.inicia());
        ambiente = std::make_unique<AmbientePlugBoleto>(servico.base());
        Roteiro().limpa();
        Executa(s("DELETE FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno IN (74100, 74101);"
                  "DELETE FROM kevra_fin.retorno WHERE sequencial_retorno IN (74100, 74101)"));
        Executa(s("INSERT INTO kevra_fin.retorno (sequencial_retorno, codigo_empresa, codigo_banco, sequencial_conta_corrente, data,"
                  " nome_arquivo, token_retorno_plugboleto) VALUES (74100, 1, 77, 9, TIMESTAMP '2026-12-15 08:00:00', 'PB.RET',"
                  " 'PR-9'), (74101, 1, 77, 9, TIMESTAMP '2026-12-15 08:05:00', 'PB2.RET', NULL)"));
        for (kt::Query* q : {&retorno, &naoConciliado, &conciliado})
            q->SetConnection(&Conexao());
        naoConciliado.SetSQL(TPlugBoleto::SqlInserirNaoConciliado());
        conciliado.SetSQL(TPlugBoleto::SqlInserirConciliado());
    }

    kt::Query& Retorno(int chave)
    {
        retorno.Close();
        retorno.SetSQL(s("SELECT * FROM kevra_fin.retorno WHERE sequencial_retorno = %1").arg(chave));
        retorno.Open();
        return retorno;
    }
    void Consulta() { TPlugBoleto::ConsultaRetorno(Conexao(), Retorno(kRetorno), naoConciliado, conciliado); }

    // The return's rows in the order they were inserted.
    static QStringList Linhas()
    {
        kt::Query q(&Conexao());
        q.SetSQL(s("SELECT concat_ws('|', nosso_numero, codigo_ocorrencia, descricao_ocorrencia, coalesce(complemento, '-'),"
                   " to_char(data_movimento, 'DD/MM/YYYY'), to_char(data_operacao, 'DD/MM/YYYY'), to_char(data_credito, 'DD/MM/YYYY'),"
                   " executa_mov_bancario, sequencial_titulo_receber, valor_pago, valor_despesa, valor_acrescimo, valor_desconto,"
                   " coalesce(conciliado, '-'), numero_conta_corrente, digito_conta_corrente, numero_agencia, digito_agencia,"
                   " coalesce(carteira_titulo::text, '-'), seu_numero, numero_titulo) AS l,"
                   " concat_ws('|', codigo_empresa, coalesce(codigo_empresa_banco::text, '-'), executa_ret_instrucao,"
                   " atualiza_nosso_numero, rejeitado, processado, seleciona, valor_encargos, valor_bruto, sequencial_conta_corrente,"
                   " sequencial_conta_original, coalesce(linha::text, '-')) AS fixos"
                   "  FROM kevra_fin.arquivo_retorno WHERE sequencial_retorno = 74100 ORDER BY id_arquivo_retorno"));
        q.Open();
        QStringList r;
        for (q.First(); !q.Eof(); q.Next()) {
            // Every service row: the company, no bank company code, returned instruction on,
            // no bank-number update, not rejected nor processed nor selected, the account.
            EXPECT_EQ(q.FieldByName(s("fixos")).AsString(), s("1|-|1|0|0|0|0|0.00|0.00|9|9|-"));
            r << q.FieldByName(s("l")).AsString();
        }
        return r;
    }
    static QString Despesas(int titulo)
    {
        return Valor(s("SELECT coalesce(despesas::text, '-') FROM kevra_fin.titulo_receber WHERE sequencial_titulo_receber = %1")
                         .arg(titulo))
            .toString();
    }
    static QString Hoje() { return Relogio::atual().agora().date().toString(QStringLiteral("dd/MM/yyyy")); }
};

// ---------------------------------------------------------------- upload

// The file's lines as Windows-1252 bytes with CR LF, in Base64; the protocol stored. An
// HTTP error answer shows the service's text and stores nothing.
TEST_F(RetornoPlugBoleto, TheUploadStoresTheProtocolOnlyWhenAccepted)
{
    servico.rota("POST", "/api/v1/retornos", RespostaJSON(R"({"_dados":{"protocolo":"PR-77"}})"));
    TPlugBoleto::EnviaArquivoRetorno(Conexao(), Retorno(74101), s("01 CONCEIÇÃO\r\n02 fim"));
    ASSERT_EQ(servico.recebidas.size(), 1);
    EXPECT_EQ(servico.recebidas[0].corpo, "{\"Arquivo\":\"" + QByteArray("01 CONCEI\xC7\xC3O\r\n02 fim\r\n").toBase64() + "\"}");
    EXPECT_EQ(Valor(s("SELECT token_retorno_plugboleto FROM kevra_fin.retorno WHERE sequencial_retorno = 74101")).toString(), s("PR-77"));
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].titulo, s("PlugBoleto"));
    EXPECT_EQ(Roteiro().mostradas[0].texto, s("Arquivo de Retorno Importado com sucesso."));

    Executa(s("UPDATE kevra_fin.retorno SET token_retorno_plugboleto = NULL WHERE sequencial_retorno = 74101"));
    Roteiro().limpa();
    servico.rota("POST", "/api/v1/retornos", RespostaJSON("Arquivo inválido: linha 2", 400));
    EXPECT_THROW(TPlugBoleto::EnviaArquivoRetorno(Conexao(), Retorno(74101), s("01")), EAbort);
    EXPECT_EQ(Roteiro().textos(), QStringList{s("Ocorreu o Erro Arquivo inválido: linha 2")});
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    EXPECT_EQ(Valor(s("SELECT coalesce(token_retorno_plugboleto, '-') FROM kevra_fin.retorno WHERE sequencial_retorno = 74101")).toString(), s("-"));
}

// An upload the service answers with a protocol that is no text (null, an object, nothing)
// is no success: the module stores nothing and says so in Portuguese. An error answer
// that says nothing readable (a redirect without a body, an HTML page) is shown with its
// status and the page's words.
TEST_F(RetornoPlugBoleto, AnUploadIsASuccessOnlyWithAProtocolOfText)
{
    RespostaFalsa redirecionada{307, "Temporary Redirect", {}, {{"Location", "http://127.0.0.1:1/api/v1/retornos"}}, 0};
    RespostaFalsa pagina{403, "Forbidden", "<html><head><title>403</title><style>h1{}</style></head><body><h1>Acesso negado</h1>"
                                          "<p>Seu IP n&atilde;o &amp; est&aacute; liberado.</p></body></html>",
                         {{"Content-Type", "text/html"}}, 0};
    struct Caso {
        const char* nome;
        RespostaFalsa resposta;
        const char* mensagem;   // of the error raised, or of the box shown before the silent abort
        bool caixa;
    };
    const std::vector<Caso> casos{
        {"null", RespostaJSON(R"({"_dados":{"protocolo":null}})"),
         "A resposta do serviço de boletos não é a esperada: o campo \"protocolo\" deveria ser um texto, mas veio null.", false},
        {"an object", RespostaJSON(R"({"_dados":{"protocolo":{"id":"P1"}}})"),
         "A resposta do serviço de boletos não é a esperada: o campo \"protocolo\" deveria ser um texto, mas veio um objeto.", false},
        {"an empty text", RespostaJSON(R"({"_dados":{"protocolo":" "}})"),
         "A resposta do serviço de boletos não é a esperada: o campo \"protocolo\" veio vazio.", false},
        {"_dados a list", RespostaJSON(R"({"_dados":[{"protocolo":"P1"}]})"),
         "A resposta do serviço de boletos não é a esperada: o campo \"_dados\" deveria ser um objeto, mas veio uma lista.", false},
        {"a redirect", redirecionada,
         "Ocorreu o Erro HTTP 307 Temporary Redirect: o serviço de boletos respondeu sem texto. O serviço pediu um "
         "redirecionamento, que o módulo não segue: confira o endereço do serviço nas configurações "
         "(plugboleto/URLBaseProducao ou plugboleto/URLBaseHomologacao).",
         true},
        {"an HTML page", pagina, "Ocorreu o Erro HTTP 403 Forbidden: Acesso negado Seu IP não & está liberado.", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Roteiro().limpa();
        servico.rota("POST", "/api/v1/retornos", c.resposta);
        QString erro;
        try {
            TPlugBoleto::EnviaArquivoRetorno(Conexao(), Retorno(74101), s("01"));
            ADD_FAILURE() << "o envio deu certo";
        } catch (const EAbort&) {
            erro = s("(abort)");
        } catch (const Erro& e) {
            erro = e.mensagem();
        }
        if (c.caixa) {
            EXPECT_EQ(erro, s("(abort)"));
            EXPECT_EQ(Roteiro().textos(), QStringList{s(c.mensagem)});
        } else {
            EXPECT_EQ(erro, s(c.mensagem));
            EXPECT_TRUE(Roteiro().mostradas.empty());   // no "Importado com sucesso"
        }
        EXPECT_EQ(Valor(s("SELECT coalesce(token_retorno_plugboleto, '-') FROM kevra_fin.retorno WHERE sequencial_retorno = 74101"))
                      .toString(),
                  s("-"));
    }
}

// A protocol longer than the return can hold: the service has the file already, so the
// protocol is shown and logged whole instead of a database error, and nothing is stored; a
// protocol of exactly 100 characters is stored.
TEST_F(RetornoPlugBoleto, AProtocolTooLongToStoreIsShownAndLogged)
{
    const QString longo = QString(101, u'7');
    servico.rota("POST", "/api/v1/retornos", RespostaJSON(R"({"_dados":{"protocolo":")" + longo.toLatin1() + R"("}})"));
    EXPECT_THROW(TPlugBoleto::EnviaArquivoRetorno(Conexao(), Retorno(74101), s("01")), EAbort);
    ASSERT_EQ(Roteiro().mostradas.size(), 1u);
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    EXPECT_TRUE(Roteiro().mostradas[0].texto.contains(s("tem 101 caracteres"))) << Roteiro().mostradas[0].texto.toStdString();
    EXPECT_TRUE(Roteiro().mostradas[0].texto.endsWith(longo)) << Roteiro().mostradas[0].texto.toStdString();
    EXPECT_EQ(Valor(s("SELECT coalesce(token_retorno_plugboleto, '-') FROM kevra_fin.retorno WHERE sequencial_retorno = 74101")).toString(), s("-"));
    QFile log(Log::path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(s("retorno 74101: o serviço aceitou o arquivo com o protocolo ") + longo));

    Roteiro().limpa();
    const QString cabe = QString(100, u'8');
    servico.rota("POST", "/api/v1/retornos", RespostaJSON(R"({"_dados":{"protocolo":")" + cabe.toLatin1() + R"("}})"));
    TPlugBoleto::EnviaArquivoRetorno(Conexao(), Retorno(74101), s("01"));
    EXPECT_EQ(Valor(s("SELECT token_retorno_plugboleto FROM kevra_fin.retorno WHERE sequencial_retorno = 74101")).toString(), cabe);
}

// ---------------------------------------------------------------- retrieval

// Three movements give three rows (the complement is the fee unless it is 0,00; a movement
// without a date takes the issue date) and set the company's title's expenses, not those
// of another company's title of the same bank number; a title without movements gives
// "Entrada Confirmada" with today's dates and leaves the expenses; a title the service
// refuses to show is skipped.
TEST_F(RetornoPlugBoleto, ConciliatedTitlesGiveOneRowPerMovement)
{
    Executa(s("INSERT INTO kevra_fin.titulo_receber (sequencial_titulo_receber, codigo_empresa, codigo_empresa_local, numero_titulo,"
              " codigo_cliente, codigo_especie, codigo_banco, numero_titulo_banco, data_emissao, data_vencimento, valor,"
              " situacao_aprovacao, despesas) VALUES"
              " (50001, 12, 12, 'X-1', 101, 'DM', 77, '00000077901', TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2027-01-10 00:00:00', 10, 'A', 1),"
              " (50002, 1, 1, 'I-9901', 101, 'DM', 77, '00000077901', TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2027-01-10 00:00:00', 10, 'A', NULL),"
              " (50003, 1, 1, 'I-9903', 101, 'DM', 77, '00000077903', TIMESTAMP '2026-12-01 00:00:00', TIMESTAMP '2027-01-10 00:00:00', 10, 'A', 7)"));
    servico.rota("GET", "/api/v1/retornos/PR-9",
                 RespostaJSON(R"({"_dados":{"titulos":[{"idIntegracao":"pb-a"},{"idIntegracao":"pb-'b'"},{"idIntegracao":"pb-c"}],)"
                          R"("titulosNaoConciliados":[]}})"));
    const QByteArray comum = R"("TituloValor":"1300,00","PagamentoValorTaxaCobranca":"1,00","TituloValorDesconto":"0,50",)"
                             R"("CedenteConta":"7654321","CedenteContaNumeroDV":"0","CedenteAgencia":1,"CedenteAgenciaDV":"9",)"
                             R"("TituloDataEmissao":"01/12/2026 00:00:00","CedenteCarteira":"112","TituloDocEspecie":null,)";
    servico.rotaAlvo("GET", "/api/v1/boletos?IdIntegracao=pb-a",
                     RespostaJSON(R"({"_dados":[{"IdIntegracao":"pb-a","situacao":"BAIXADO","PagamentoRealizado":true,)"
                              R"("PagamentoValorPago":"1234,56","TituloValorJuros":"5,10","TituloNossoNumeroImpressao":"77901-7",)"
                              R"("TituloNossoNumero":"00000077901","TituloNumeroDocumento":"I-9901","PagamentoData":"10/12/2026 14:22:00",)"
                              R"("PagamentoDataCredito":"11/12/2026",)" +
                              comum +
                              R"("PagamentoValorOutrasDespesas":"3,75","TituloMovimentos":[)"
                              R"({"codigo":"99","mensagem":"Título registrado","data":"02/12/2026","taxa":"0,00"},)"
                              R"({"codigo":0,"mensagem":"Alteração de vencimento","data":"","taxa":"2,50"},)"
                              R"({"codigo":"98","mensagem":"Baixa","data":"12/12/2026 08:00:00","taxa":"1,50"}]}]})"));
    servico.rotaAlvo("GET", "/api/v1/boletos?IdIntegracao=pb-b", RespostaJSON(R"({"_mensagem":"não encontrado"})", 404));
    servico.rotaAlvo("GET", "/api/v1/boletos?IdIntegracao=pb-c",
                     RespostaJSON(R"({"_dados":[{"IdIntegracao":"pb-c","situacao":"LIQUIDADO","PagamentoRealizado":true,)"
                              R"("PagamentoValorPago":"10,00","TituloValorJuros":"0","TituloNossoNumeroImpressao":"77903-1",)"
                              R"("TituloNossoNumero":"00000077903","TituloNumeroDocumento":"I-9903","PagamentoData":null,)"
                              R"("PagamentoDataCredito":null,)" +
                              comum + R"("PagamentoValorOutrasDespesas":"9,99","TituloMovimentos":[]}]})"));

    Consulta();

    const QString hoje = Hoje();
    EXPECT_EQ(Linhas(), (QStringList{
                            s("00000077901|1|Titulo registrado|-|02/12/2026|10/12/2026|11/12/2026|0|50002|1234.56|3.75|5.10|0.50|-|"
                              "7654321|0|1|9|112|77901-7|I-9901"),
                            s("00000077901|6|Alteracao de vencimento|2,50|01/12/2026|10/12/2026|11/12/2026|0|50002|1234.56|3.75|5.10|"
                              "0.50|-|7654321|0|1|9|112|77901-7|I-9901"),
                            s("00000077901|2|Baixa|1,50|12/12/2026|10/12/2026|11/12/2026|0|50002|1234.56|3.75|5.10|0.50|-|7654321|0|1|"
                              "9|112|77901-7|I-9901"),
                            s("00000077903|4|Entrada Confirmada|-|%1|%1|%1|1|50003|10.00|9.99|0.00|0.50|-|7654321|0|1|9|112|77903-1|"
                              "I-9903")
                                .arg(hoje)}));
    EXPECT_EQ(Despesas(50002), s("3.75"));
    EXPECT_EQ(Despesas(50001), s("1.00"));   // another company's title
    EXPECT_EQ(Despesas(50003), s("7.00"));   // no movement: expenses untouched
    QStringList alvos;
    for (const RequisicaoRecebida& r : servico.recebidas)
        alvos << QString::fromLatin1(r.alvo);
    EXPECT_EQ(alvos, (QStringList{s("/api/v1/retornos/PR-9"), s("/api/v1/boletos?IdIntegracao=pb-a"),
                                  s("/api/v1/boletos?IdIntegracao=pb-b"), s("/api/v1/boletos?IdIntegracao=pb-c")}));
    EXPECT_TRUE(Roteiro().textos().isEmpty());
}

// Unconciliated titles: the bank number's earlier rows of this return go (the conciliated
// row of this very consultation too), so two reports of one number leave one row; the
// account's own numbers; a text encoded twice is repaired, any other kept as received.
TEST_F(RetornoPlugBoleto, UnconciliatedTitlesReplaceTheRowsOfTheirBankNumber)
{
    servico.rota("GET", "/api/v1/retornos/PR-9",
                 RespostaJSON(R"({"_dados":{"titulos":[{"idIntegracao":"pb-demo-5"}],"titulosNaoConciliados":[)"
                          R"({"Ocorrencias":["LiquidaÃ§Ã£o normal"],"CodigoMovimento":"99","TituloNossoNumero":"00000077005",)"
                          R"("PagamentoValorPago":"100,00","PagamentoData":"10/12/2026","PagamentoRealizado":true,)"
                          R"("PagamentoDataCredito":null,"TituloNumeroDocumento":"I-9004-01","PagamentoValorTaxaCobranca":"2,00",)"
                          R"("TituloIdentificacaoEmpresa":"S1105"},)"
                          R"({"Ocorrencias":["Baixa só","outra"],"CodigoMovimento":98,"TituloNossoNumero":"00000077005",)"
                          R"("PagamentoValorPago":"0","PagamentoData":"11/12/2026","PagamentoRealizado":false,)"
                          R"("PagamentoDataCredito":"12/12/2026","TituloNumeroDocumento":"I-9004-01","PagamentoValorTaxaCobranca":"1,25",)"
                          R"("TituloIdentificacaoEmpresa":"S1105"},)"
                          R"({"Ocorrencias":["Liquida\u00c3\u00a7\u00c3\u00a3o"],"CodigoMovimento":"0","TituloNossoNumero":"000000-77006",)"
                          R"("PagamentoValorPago":"415,90","PagamentoData":"10/12/2026","PagamentoRealizado":"true",)"
                          R"("PagamentoDataCredito":null,"TituloNumeroDocumento":"I-9005-01","PagamentoValorTaxaCobranca":"0,00",)"
                          R"("TituloIdentificacaoEmpresa":"S1106"}]}})"));
    servico.rotaAlvo("GET", "/api/v1/boletos?IdIntegracao=pb-demo-5",
                     RespostaJSON(R"({"_dados":[{"IdIntegracao":"pb-demo-5","situacao":"REGISTRADO","PagamentoRealizado":false,)"
                              R"("PagamentoValorPago":"0","TituloValor":"3300,00","PagamentoValorTaxaCobranca":"0","TituloValorJuros":"0",)"
                              R"("TituloValorDesconto":"0","TituloNossoNumeroImpressao":"77005","TituloNossoNumero":"00000077005",)"
                              R"("CedenteConta":7654321,"CedenteContaNumeroDV":0,"CedenteAgencia":1,"CedenteAgenciaDV":9,)"
                              R"("TituloNumeroDocumento":"I-9004-01","PagamentoData":null,"PagamentoDataCredito":null,)"
                              R"("TituloDataEmissao":"01/12/2026","CedenteCarteira":112,"TituloDocEspecie":"DM",)"
                              R"("PagamentoValorOutrasDespesas":"0","TituloMovimentos":[]}]})"));

    Consulta();

    EXPECT_EQ(Linhas(), (QStringList{s("00000077005|2|Baixa só|-|11/12/2026|11/12/2026|12/12/2026|0|1105|0.00|1.25|0.00|0.00|N|"
                                       "7654321|0|1|9|-|S1105|I-9004-01"),
                                     s("000000-77006|6|Liquidação|-|10/12/2026|10/12/2026|10/12/2026|1|1106|"
                                       "415.90|0.00|0.00|0.00|N|7654321|0|1|9|-|S1106|I-9005-01")}));
}

// A text the repair must not touch, and one it mends.
TEST_F(RetornoPlugBoleto, OnlyTextEncodedTwiceIsRepaired)
{
    EXPECT_EQ(TPlugBoleto::ReparaTextoOcorrencia(s("LiquidaÃ§Ã£o")), s("Liquidação"));
    EXPECT_EQ(TPlugBoleto::ReparaTextoOcorrencia(s("Título baixado")), s("Título baixado"));
    EXPECT_EQ(TPlugBoleto::ReparaTextoOcorrencia(s("Entrada ✓")), s("Entrada ✓"));
    EXPECT_EQ(TPlugBoleto::ReparaTextoOcorrencia(s("LiquidaÃ§Ã£o €")), s("LiquidaÃ§Ã£o €"));
    EXPECT_EQ(TPlugBoleto::ReparaTextoOcorrencia(s("Entrada Confirmada")), s("Entrada Confirmada"));
}

// Nothing reported: the service's message and no row. An occurrence no instruction has:
// the consultation ends with the message, before the row of that title.
TEST_F(RetornoPlugBoleto, AnEmptyResultOrAnUnknownOccurrenceWritesNothing)
{
    servico.rota("GET", "/api/v1/retornos/PR-9",
                 RespostaJSON(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[],"mensagem":"Arquivo em processamento"}})"));
    Consulta();
    EXPECT_EQ(Roteiro().textos(), QStringList{s("Ocorreu um Erro ao Tentar Consultar o Arquivo Arquivo em processamento ")});
    EXPECT_EQ(Roteiro().mostradas[0].icone, Icone::Erro);
    EXPECT_TRUE(Linhas().isEmpty());

    servico.rota("GET", "/api/v1/retornos/PR-9",
                 RespostaJSON(R"({"_dados":{"titulos":[],"titulosNaoConciliados":[{"Ocorrencias":["?"],"CodigoMovimento":"7",)"
                          R"("TituloNossoNumero":"1","PagamentoValorPago":"0","PagamentoData":"10/12/2026","PagamentoRealizado":false,)"
                          R"("PagamentoDataCredito":null,"TituloNumeroDocumento":"x","PagamentoValorTaxaCobranca":"0",)"
                          R"("TituloIdentificacaoEmpresa":"x"}]}})"));
    EXPECT_EQ(MensagemDe([&] { Consulta(); }), s("Verifique em Codigo Instrucao Cobranca, a Ocorrencia do Plug Boleto"));
    EXPECT_TRUE(Linhas().isEmpty());
}

} // namespace
