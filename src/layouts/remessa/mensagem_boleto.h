#pragma once
// The free text that the Caixa and Sicredi writers send for the bank to print on a
// boleto: a template kept on a bank row (KEVRA_FIN.BANCO.OBSERVACAO_BOLETO) whose
// placeholders are filled per title from its invoice, order, customer and agent, and
// the rebate amount.
//
//   "<numero nota>"        the invoice related to the title
//   "<numero pedido>"      the sales order related to the title
//   "<codigo cliente>"     the title's customer
//   "<codigo agente>"      the title's sales agent
//   "<valor abatimento>"   " Conceder Abatimento de 1.234,50 sobre o Valor do Título", or nothing
//
// Placeholders match as written (lower case); a lookup that finds no row gives an empty
// value. The builder never fails towards its writer: a failed template read gives an
// empty message, a failed lookup leaves its placeholders as they are.

#include <QString>
#include <QStringList>
#include <QVariant>

class TContextoRemessa;

namespace kt::layouts {

// What the Caixa and Sicredi writers read from the host besides their rows. The database
// ones (ConsultasDoBanco) run on the generation's connection; tests put their own in place.
class ConsultasBoleto {
public:
    enum class Busca {
        NotaSaida,       // nota_saida
        Pedido,          // numero_pedido
        ClienteAgente,   // codigo_cliente, codigo_representante
    };

    virtual ~ConsultasBoleto() = default;
    // OBSERVACAO_BOLETO of the bank row; empty without the row or the value. Raises on failure.
    virtual QString Modelo(int banco) = 0;
    // The columns of the first row the lookup returns for the title, as text; empty
    // without a row. Raises on failure.
    virtual QStringList Valores(Busca busca, double titulo) = 0;
    // A column of the host's configuration row (BuscaConfiguracao). Raises on failure.
    virtual QVariant Configuracao(const QString& campo) = 0;
};

// The look-ups on the database of a writer's context (its ConexaoDoHost), asked only when
// a look-up runs.
class ConsultasDoBanco : public ConsultasBoleto {
public:
    explicit ConsultasDoBanco(TContextoRemessa& form) : form_(form) {}
    QString Modelo(int banco) override;
    QStringList Valores(Busca busca, double titulo) override;
    QVariant Configuracao(const QString& campo) override;

private:
    TContextoRemessa& form_;
};

// The look-ups in use: those put in place (DefineConsultas), else doBanco.
ConsultasBoleto& Consultas(ConsultasBoleto& doBanco);
// Puts consultas in place of the database ones (nullptr: the database again); returns
// the ones that were in place.
ConsultasBoleto* DefineConsultas(ConsultasBoleto* consultas);

// The message for the title of key titulo (SEQUENCIAL_TITULO_RECEBER) from the template
// of the bank row banco, with the rebate amount abatimento (in reais), by the look-ups c.
QString MontaMensagemBoleto(ConsultasBoleto& c, int banco, double titulo, double abatimento);

QString SubstituiNumeroNota(ConsultasBoleto& c, const QString& texto, double titulo);
QString SubstituiNumeroPedido(ConsultasBoleto& c, const QString& texto, double titulo);
QString SubstituiCodigoClienteAgente(ConsultasBoleto& c, const QString& texto, double titulo);
QString SubstituiValorAbatimento(const QString& texto, double abatimento);

// Characters inicio+1 .. inicio+largura of the message, blanks on the right to largura,
// accents removed: one message line of a record cut by position.
QString TrechoMensagem(const QString& mensagem, int inicio, int largura);
// The message with every line break (CR LF, CR or LF) made one blank, so that a
// template typed on several lines stays inside its record.
QString MensagemNumaLinha(const QString& mensagem);

} // namespace kt::layouts
