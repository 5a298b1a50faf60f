/*
 * Writes the CNAB 400 remittance by deriving its records from the Itaú ones: the Altera lists name
 * just the fields that differ, and positions they don't name stay as Itaú's tables define them.
 * The layout is put together on the first call, kept in a function-local static and handed to
 * GeraRemessa with the caller's context on each call.
 */
#include "layouts/remessa/cruzeirodosul.h"

#include "layouts/remessa/itau.h"

using namespace kt::layouts;

void GeraRemessaCobrancaCruzeiroDoSul(TContextoRemessa*& form)
{
    // The header leaves the operation and bank texts blank and carries both company codes.
    static const LayoutRemessa layout = [] {
        // Besides position 1, the header list leaves 39 to 46, 95 to 100 and 395 to 400 to the
        // Itaú header. The blanks run right up to these gaps: Brancos(77, 18) ends at 94 and
        // Brancos(121, 274) at 394, so widening either would run into an inherited field.
        LayoutRemessa l = LayoutCnab400(
            QStringLiteral("o Banco Cruzeiro do Sul"), {FormatoRemessa::Cnab400},
            itau::Cabecalho().Altera({
                Brancos(2, 25),
                DaColuna(27, 12, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
                itau::TextoCliente(47, 30, QStringLiteral("NOME_EMPRESA")),
                Brancos(77, 18),
                Brancos(101, 8),
                itau::Primeiros(109, 12, Regra::K, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
                Brancos(121, 274),
            }),
            {{itau::Detalhe().Altera({
                  Brancos(2, 2),
                  DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
                  DaColuna(18, 12, Regra::K, QStringLiteral("CODIGO_EMPRESA_BANCO")),
                  DaColuna(38, 25, Regra::UA, QStringLiteral("SEU_NUMERO")),
                  DaColuna(63, 12, Regra::K, QStringLiteral("NOSSO_NUMERO")),
                  Brancos(75, 8),
                  // The titles are collected through Bradesco.
                  Literal(83, 3, QStringLiteral("237")),
                  Brancos(86, 21),
                  itau::Primeiros(107, 2, Regra::K, QStringLiteral("CARTEIRA_IMPRESSAO")),
                  itau::Primeiros(111, 10, Regra::S, QStringLiteral("SEQUENCIAL_TITULO_RECEBER")),
                  DaColuna(127, 13, Regra::N, QStringLiteral("VALOR")),
                  Brancos(140, 8),
                  itau::ValorInteiro(180, QStringLiteral("VALOR_DESCONTO")),
                  Brancos(193, 13),
                  itau::ValorInteiro(206, QStringLiteral("VALOR_ABATIMENTO")),
                  itau::Sacador(352, 30),
              }),
              {}}},
            Trailer400());
        // Collected through Bradesco: the nosso número's check digit may be "P".
        l.letrasDoDigito = QStringLiteral("P");
        return l;
    }();
    GeraRemessa(*form, layout);
}
