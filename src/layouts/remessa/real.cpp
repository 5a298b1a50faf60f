/*
 * Describes Banco Real's 400-position remittance as tables of positioned fields and hands them to
 * GeraRemessa together with the form's rows. Each table is a function-local static, built on first
 * use and then shared by reference. Header, detail and message share one agency-and-account block,
 * which sits at a different position in each and is merged with the record's own fields. The entry
 * point sets the order: header, detail and message for a row, then trailer.
 */
#include "layouts/remessa/real.h"

#include "layouts/descricao_banco.h"


namespace kt::layouts::real {

namespace {

const Coluna kCnpjEmpresa("CNPJ_EMPRESA");

// Characters de to de + n - 1 of the company's registration, zeros on the left to n.
Campo TrechoCnpj(int inicio, int de, int n)
{
    // mid counts from zero, hence de - 1. The detail asks for three neighbouring pieces:
    // "12345678000195" gives "12345678" at 4-11, "0001" at 12-15 and "95" at 16-17. A text shorter
    // than de gives an empty piece, which leaves zeros.
    return Calculado(inicio, n, Regra::K, QStringLiteral("CNPJ_EMPRESA"),
                     [de, n](Linha& l) { return l.Texto(kCnpjEmpresa).mid(de - 1, n); });
}

// Agency and account as both records of a title and the header place them.
std::vector<Campo> Conta(int inicio)
{
    // The block is 1 + 4 + 1 + 7 = 13 positions wide, and the callers' lists leave exactly that
    // gap: 27-39 in the header, 18-30 in the detail, 3-15 in the message. A change of width here
    // has to be matched in those three lists.
    return {
        Literal(inicio, 1, QStringLiteral("0")),
        DaColuna(inicio + 1, 4, Regra::K, QStringLiteral("AGENCIA")),
        Literal(inicio + 5, 1, QStringLiteral("0")),
        DaColuna(inicio + 6, 7, Regra::S, QStringLiteral("CONTA")),
    };
}

std::vector<Campo> Junta(std::vector<Campo> a, std::vector<Campo> b)
{
    // Both lists arrive by value, so moving the fields out of b touches no caller's list. The
    // block stays in front, so the merged list is not in position order: a field's place comes
    // from its own start.
    a.insert(a.end(), std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()));
    return a;
}

const Tabela& Cabecalho()
{
    static const Tabela t(400, Junta(Conta(27), {
        Literal(1, 1, QStringLiteral("0")),
        Literal(2, 25, QStringLiteral("1REMESSA01COBRANCA       ")),
        Brancos(40, 7),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Literal(77, 3, QStringLiteral("356")),
        Literal(80, 15, QStringLiteral("BANCO REAL     ")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Literal(101, 8, QStringLiteral("01600BPI")),
        Brancos(109, 286),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

// The rows give most values at their widths; zero-filling them changes nothing there and
// keeps the record whole for a remittance without rows. The client's name and address go
// as the rows give them, only blank-filled.
const Tabela& Detalhe()
{
    // 161-173 is filled by two fields, a fixed zero and the 12 digits of MORA_DIARIA, so a change
    // to one has to respect the other.
    static const Tabela t(400, Junta(Conta(18), {
        Literal(1, 1, QStringLiteral("1")),
        Literal(2, 2, QStringLiteral("02")),
        TrechoCnpj(4, 1, 8),
        TrechoCnpj(12, 9, 4),
        TrechoCnpj(16, 13, 2),
        Brancos(31, 7),
        DaColuna(38, 25, Regra::S, QStringLiteral("SEQUENCIAL_TITULO_RECEBER")),
        Literal(63, 2, QStringLiteral("00")),
        DaColuna(65, 7, Regra::Texto, QStringLiteral("NUMERO_TITULO_BANCO")),
        Literal(72, 4, QStringLiteral("1000")),
        Zeros(76, 13),
        Brancos(89, 7),
        Zeros(96, 9),
        Brancos(105, 3),
        DaColuna(108, 1, Regra::K, QStringLiteral("CARTEIRA")),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        DaColuna(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        Literal(140, 11, QStringLiteral("3560000007A")),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Literal(157, 2, QStringLiteral("00")),
        Brancos(159, 2),
        Literal(161, 1, QStringLiteral("0")),
        DaColuna(162, 12, Regra::K, QStringLiteral("MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CNPJ")),
        DaColuna(235, 40, Regra::S, QStringLiteral("RAZAO_SOCIAL")),
        DaColuna(275, 40, Regra::S, QStringLiteral("ENDERECO")),
        DaColuna(315, 12, Regra::S, QStringLiteral("BAIRRO")),
        DaColuna(327, 8, Regra::S, QStringLiteral("CEP")),
        DaColuna(335, 15, Regra::S, QStringLiteral("CIDADE")),
        DaColuna(350, 2, Regra::S, QStringLiteral("UF")),
        Brancos(352, 40),
        Literal(392, 3, QStringLiteral("007")),
        NumeroDoRegistro(395, 6),
    }));
    return t;
}

// The rows' QUEBRA ends the detail and opens this record with its "8".
const Tabela& Mensagem()
{
    // NUMERO_TITULO at 16-25 is the same column the detail writes at 111-120. The two texts of 69
    // positions, 26-94 and 96-164, are each followed by a fixed "3".
    static const Tabela t(400, Junta(Conta(3), {
        Literal(1, 2, QStringLiteral("81")),
        DaColuna(16, 10, Regra::S, QStringLiteral("NUMERO_TITULO")),
        DaColuna(26, 69, Regra::S, QStringLiteral("MENSAGEM1")),
        Literal(95, 1, QStringLiteral("3")),
        DaColuna(96, 69, Regra::S, QStringLiteral("MENSAGEM2")),
        Literal(165, 1, QStringLiteral("3")),
        Brancos(166, 226),
        Literal(392, 3, QStringLiteral("000")),
        NumeroDoRegistro(395, 6),
    }));
    return t;
}

const Tabela& Trailer()
{
    // No account block here, so Junta is not needed. Count and total are read from columns;
    // nothing is added up in this code.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("9")),
        DaColuna(2, 6, Regra::K, QStringLiteral("QUANTIDADE_TITULOS")),
        DaColuna(8, 13, Regra::K, QStringLiteral("VALOR_TOTAL")),
        Brancos(21, 374),
        NumeroDoRegistro(395, 6),
    });
    return t;
}

} // namespace

} // namespace kt::layouts::real

using namespace kt::layouts;

// Every layout item gives the same file.
void GeraRemessaCobrancaReal(TContextoRemessa*& form)
{
    // Built once, on the first call. linhas receives the context as an argument, so the layout
    // kept between calls is not tied to the first form.
    static const LayoutRemessa layout = [] {
        LayoutRemessa l;
        l.linhas = [](TContextoRemessa& f) -> kt::DataSet& { return f.Q_ArquivoReal(); };
        l.cabecalho = {{real::Cabecalho(), {}}};
        // The order matters: the message continues the title of the detail before it. The empty
        // second members set no condition on either record.
        l.porLinha = {{real::Detalhe(), {}}, {real::Mensagem(), {}}};
        l.rodape = {{real::Trailer(), {}}};
        return l;
    }();
    GeraRemessa(*form, layout);
}

namespace kt::layouts {

DescricaoDaFamilia DescricaoReal()
{
    // The entry in semLeitor pairs the writer's name with the reason why this family has no
    // reader.
    DescricaoDaFamilia d("real");
    d.semLeitor = {{"ex_gera_remessa_cobranca_real", "nenhum leitor do Banco Real"}};
    return d;
}

} // namespace kt::layouts
