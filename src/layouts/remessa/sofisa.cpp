/*
 * Writes Sofisa's collection files (bank 637) in five versions, each accepting the CNAB 400 and
 * CNAB 444 formats. Every entry routine builds a static layout once from a header table and a
 * detail table, some with fields replaced through Altera, and passes it to GeraRemessa.
 * GeraRemessaCobrancaSofisaV2 alone adds a type 5 record with the guarantor's address:
 * PreparaAvalista runs a query and leaves the address in working values, which TemRegistro5 tests
 * and Registro5 writes. That step therefore has to come before the title's records.
 */
#include "layouts/remessa/sofisa.h"

#include "core/texto_banco.h"

namespace kt::layouts::sofisa {

namespace {

const Coluna kCpfCnpjAvalista("CPF_CNPJ_AVALISTA");
const Coluna kInscricaoEmpresa("INSCRICAO_EMPRESA");
const Coluna kTipoSacador("TIPO_INSCRICAO_SACADOR");
const Coluna kTipoEmpresa("TIPO_INSCRICAO_EMPRESA");
const Coluna kNossoNumero("NOSSO_NUMERO");
const Coluna kNumeroTituloBanco("NUMERO_TITULO_BANCO");
const Coluna kPorcentagemMulta("PORCENTAGEM_MULTA");
const Coluna kPorcentagemMulta4c("PORCENTAGEM_MULTA_4C");

// Working values of the guarantor's registered address, in the order of the query.
const QString kEnderecoAvalista = QStringLiteral("endereco do avalista");
// These texts are keys, not column names: PreparaAvalista sets the values under them, and
// TemRegistro5 and Registro5 read them back. doAvalista also uses them as field labels.
const QString kCepAvalista = QStringLiteral("cep do avalista");
const QString kCidadeAvalista = QStringLiteral("cidade do avalista");
const QString kUfAvalista = QStringLiteral("uf do avalista");

Campo doAvalista(int inicio, int largura, Regra regra, const QString& valor, unsigned limpeza)
{
    return Recorte(inicio, largura, regra, valor, [valor](Linha& l) { return l.Valor(valor); }, limpeza);
}

// Nosso número, 13 wide: NUMERO_TITULO_BANCO when the bank number is Itaú's "341" (the
// title is collected through Itaú), else the bank number itself.
Campo nossoNumero(int inicio)
{
    return Recorte(inicio, 13, Regra::K, QStringLiteral("NOSSO_NUMERO"), [](Linha& l) {
        const QString n = l.Texto(kNossoNumero);
        // Only the comparison is trimmed: 341 with blanks around it still picks
        // NUMERO_TITULO_BANCO, while any other number goes on to Recorte as it was read.
        return TrimControles(n) == u"341" ? l.Texto(kNumeroTituloBanco) : n;
    }, Maiusculas);
}

} // namespace

// The result has to fill the 16 positions at 90 by itself: the digit 2, 13 characters of amount
// and 01 (1 + 13 + 2). PORCENTAGEM_MULTA decides whether there is a fine, but the digits come from
// PORCENTAGEM_MULTA_4C, so the two columns go together: 20000 there gives 2, 0000000020000 and 01.
QString Multa(Linha& l)
{
    if (l.Numero(kPorcentagemMulta) > 0)
        return u'2' + Formata(Regra::K, Recorta(l.Texto(kPorcentagemMulta4c), 13, Maiusculas), 13) + QStringLiteral("01");
    return Formata(Regra::Z, QString(), 16);
}

void PreparaAvalista(Linha& l)
{
    // Without a row there is no guarantor number to look up.
    if (l.Linhas().IsEmpty())
        return;
    kt::Query& q = l.Form().Q_BradescoRegistro7();
    // The query belongs to the form and is used again for each guarantor, so it is closed before
    // the CNPJ parameter is set and then opened for the current one.
    q.Close();
    q.ParamByName(QStringLiteral("CNPJ")).SetAsString(l.Texto(kCpfCnpjAvalista));
    q.Open();
    // A guarantor without a registered address gets none of the four values from this call. When
    // the query gives several rows, only the first is used.
    if (q.IsEmpty())
        return;
    q.First();
    l.DefineValor(kEnderecoAvalista, q.FieldByName(QStringLiteral("endereco")).AsString());
    l.DefineValor(kCepAvalista, q.FieldByName(QStringLiteral("cep")).AsString());
    l.DefineValor(kCidadeAvalista, q.FieldByName(QStringLiteral("cidade")).AsString());
    l.DefineValor(kUfAvalista, q.FieldByName(QStringLiteral("uf")).AsString());
}

bool TemRegistro5(Linha& l)
{
    if (!ImprimeAvalista(l))
        return false;
    // The parts are joined so that a single non-blank one is enough: a state alone, such as SP,
    // gives a record, while four blank parts do not.
    const QString endereco = l.Valor(kEnderecoAvalista) + l.Valor(kCepAvalista) + l.Valor(kCidadeAvalista) + l.Valor(kUfAvalista);
    return !TrimControles(endereco).isEmpty();
}

const Tabela& Cabecalho()
{
    static const Tabela t(400, AberturaCabecalho({
        Fixo(12, 15, Regra::S, QStringLiteral("COBRANCA")),
        DaColuna(27, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Recorte(47, 30, Regra::S, QStringLiteral("NOME_EMPRESA"), kNome),
        Fixo(77, 18, Regra::S, QStringLiteral("637SOFISA S/A")),
        DaColuna(95, 6, Regra::K, QStringLiteral("DATA_REMESSA")),
        Brancos(101, 294),
        Literal(395, 6, QStringLiteral("000001")),
    }));
    return t;
}

const Tabela& Detalhe()
{
    // The type at 2 and the number at 4 ask the same ImprimeAvalista, so they describe the same
    // party: the guarantor when it is printed, the company otherwise. Positions 63 to 107 are the
    // run that GeraRemessaCobrancaSofisa rearranges.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("1")),
        Calculado(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR"),
                  [](Linha& l) { return l.Texto(ImprimeAvalista(l) ? kTipoSacador : kTipoEmpresa); }),
        Calculado(4, 14, Regra::S, QStringLiteral("CPF_CNPJ_AVALISTA"),
                  [](Linha& l) { return l.Texto(ImprimeAvalista(l) ? kCpfCnpjAvalista : kInscricaoEmpresa); }),
        DaColuna(18, 20, Regra::S, QStringLiteral("IDENTIFICACAO_EMPRESA_COBRANCA")),
        Recorte(38, 25, Regra::S, QStringLiteral("SEU_NUMERO"), Maiusculas),
        Recorte(63, 11, Regra::K, QStringLiteral("NOSSO_NUMERO_BCOCORRESPONDENTE"), Maiusculas),
        nossoNumero(74),
        Brancos(87, 3),
        Calculado(90, 16, Regra::Texto, QStringLiteral("PORCENTAGEM_MULTA"), Multa),
        Brancos(106, 2),
        Recorte(108, 1, Regra::S, QStringLiteral("CARTEIRA_IMPRESSAO")),
        DaColuna(109, 2, Regra::K, QStringLiteral("CODIGO_INSTRUCAO_COBRANCA")),
        Recorte(111, 10, Regra::S, QStringLiteral("NUMERO_TITULO"), Maiusculas),
        DaColuna(121, 6, Regra::K, QStringLiteral("DATA_VENCIMENTO")),
        DaColuna(127, 13, Regra::K, QStringLiteral("VALOR")),
        DaColuna(140, 3, Regra::K, QStringLiteral("CODIGO_BANCO")),
        Literal(143, 5, QStringLiteral("00000")),
        Recorte(148, 2, Regra::S, QStringLiteral("ESPECIE_BOLETO")),
        Calculado(150, 1, Regra::Texto, QStringLiteral("ACEITE_COBRANCA"), Aceite),
        DaColuna(151, 6, Regra::K, QStringLiteral("DATA_EMISSAO")),
        Recorte(157, 2, Regra::K, QStringLiteral("INSTRUCAO_1")),
        Recorte(159, 2, Regra::K, QStringLiteral("INSTRUCAO_2")),
        DaColuna(161, 13, Regra::K, QStringLiteral("VALOR_MORA_DIARIA")),
        DaColuna(174, 6, Regra::K, QStringLiteral("DATA_DESCONTO")),
        DaColuna(180, 13, Regra::K, QStringLiteral("VALOR_DESCONTO")),
        Zeros(193, 13),
        DaColuna(206, 13, Regra::K, QStringLiteral("VALOR_ABATIMENTO")),
        DaColuna(219, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_CLIENTE")),
        DaColuna(221, 14, Regra::K, QStringLiteral("CPF_CNPJ_CLIENTE")),
        Recorte(235, 30, Regra::S, QStringLiteral("RAZAO_SOCIAL_CLIENTE"), kNome),
        Brancos(265, 10),
        Recorte(275, 40, Regra::S, QStringLiteral("ENDERECO_CLIENTE"), kEndereco),
        Recorte(315, 12, Regra::S, QStringLiteral("BAIRRO_CLIENTE"), kEndereco),
        DaColuna(327, 8, Regra::K, QStringLiteral("CEP_CLIENTE")),
        Recorte(335, 15, Regra::S, QStringLiteral("CIDADE_CLIENTE"), kEndereco),
        Recorte(350, 2, Regra::S, QStringLiteral("UF_CLIENTE"), kNome),
        Recorte(352, 30, Regra::S, QStringLiteral("SACADOR_AVALISTA"), NomeAvalista, kEndereco),
        Brancos(382, 10),
        DaColuna(392, 2, Regra::K, QStringLiteral("DIAS_PROTESTO")),
        DaColuna(394, 1, Regra::K, QStringLiteral("MOEDA")),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

// The guarantor's own registered address goes with the guarantor's registration: the
// query joins street, number and district into one text, which fills the street field.
const Tabela& Registro5()
{
    // The type and the number come from the row's columns but the address from working values, so
    // a layout that uses this table also needs PreparaAvalista as its prepara.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("5")),
        Brancos(2, 120),
        DaColuna(122, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SAC_AVALISTA637")),
        DaColuna(124, 14, Regra::S, QStringLiteral("CPF_CNPJ_AVALISTA")),
        doAvalista(138, 40, Regra::S, kEnderecoAvalista, kEndereco),
        Brancos(178, 12),
        doAvalista(190, 8, Regra::K, kCepAvalista, 0),
        doAvalista(198, 15, Regra::S, kCidadeAvalista, kEndereco),
        doAvalista(213, 2, Regra::S, kUfAvalista, kNome),
        Brancos(215, 180),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

const Tabela& Registro4()
{
    // An invoice slot is 80 positions wide (15 + 13 + 8 + 44), and the three start at 2, 82 and
    // 162. Only the first is filled; the other two keep their width with zeros for the value and
    // blanks for the rest.
    static const Tabela t(400, {
        Literal(1, 1, QStringLiteral("4")),
        Recorte(2, 15, Regra::S, QStringLiteral("NOTA_SAIDA")),
        DaColuna(17, 13, Regra::K, QStringLiteral("VALOR_TOTAL_NOTA_FORMATADO")),
        Recorte(30, 8, Regra::S, QStringLiteral("DATA_EMISSAO_NOTA")),
        DaColuna(38, 44, Regra::S, QStringLiteral("CHAVE_ACESSO_NFE")),
        // Second and third invoice slots: number, value, date, key.
        Brancos(82, 15),
        Zeros(97, 13),
        Brancos(110, 8),
        Brancos(118, 44),
        Brancos(162, 15),
        Zeros(177, 13),
        Brancos(190, 8),
        Brancos(198, 44),
        Brancos(242, 153),
        NumeroDoRegistro(395, 6, Regra::K),
    });
    return t;
}

} // namespace kt::layouts::sofisa

using namespace kt::layouts;

namespace {

const QString kSofisa = QStringLiteral("o Banco Sofisa");

// The "sacador" versions name the company in 4-17 whatever the guarantor.
const Tabela& DetalheSacador()
{
    static const Tabela t = sofisa::Detalhe().Altera({DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA"))});
    return t;
}

const Tabela& CabecalhoBancoDaLinha()
{
    // The text has 18 characters, the full width of the header's bank field: three for the bank
    // number and 15 for the name. The other header fields stay as they are.
    static const Tabela t = sofisa::Cabecalho().Altera({BancoDaLinha(Regra::S, QStringLiteral("637BANCO SOFISA SA"))});
    return t;
}

} // namespace

void GeraRemessaCobrancaSofisa(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        // The correspondent's number shrinks from 11 to 8 positions, so the bank number moves from
        // 74 to 71 and ends at 83. The 24 blanks then cover 84 to 107, the run that holds the fine
        // in the other versions, and 108 onwards stays in place.
        const Tabela detalhe = sofisa::Detalhe().Altera({
            DaColuna(4, 14, Regra::S, QStringLiteral("INSCRICAO_EMPRESA")),
            Recorte(63, 8, Regra::K, QStringLiteral("NOSSO_NUMERO_BCOCORRESPONDENTE"), Maiusculas),
            sofisa::nossoNumero(71),
            Brancos(84, 24),
        });
        return LayoutCnab400(kSofisa, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, sofisa::Cabecalho(), DetalheCnab444(detalhe));
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSofisaV2(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = [] {
        std::vector<RegistroRemessa> porLinha = DetalheCnab444(sofisa::Detalhe());
        // Added after the detail's entries, so the type 5 record follows the detail of its title.
        porLinha.push_back({sofisa::Registro5(), sofisa::TemRegistro5});
        LayoutRemessa l = LayoutCnab400(kSofisa, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, sofisa::Cabecalho(), std::move(porLinha));
        // Without this step the address values would not be set for the type 5 record.
        l.prepara = sofisa::PreparaAvalista;
        return l;
    }();
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSofisaV2sacador(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = LayoutCnab400(kSofisa, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, sofisa::Cabecalho(), DetalheCnab444(DetalheSacador()));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSofisaV3sacador(TContextoRemessa*& form)
{
    static const LayoutRemessa layout = LayoutCnab400(kSofisa, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, CabecalhoBancoDaLinha(), DetalheCnab444(DetalheSacador()));
    GeraRemessa(*form, layout);
}

void GeraRemessaCobrancaSofisaV4sacador(TContextoRemessa*& form)
{
    // Differs from GeraRemessaCobrancaSofisaV3sacador only in the type at 2, which comes from
    // TIPO_INSCRICAO_SACADOR4 whether or not the guarantor is printed. Altera has to come before
    // DetalheCnab444, which receives the finished detail.
    static const LayoutRemessa layout = LayoutCnab400(
        kSofisa, {FormatoRemessa::Cnab400, FormatoRemessa::Cnab444}, CabecalhoBancoDaLinha(),
        DetalheCnab444(DetalheSacador().Altera({DaColuna(2, 2, Regra::K, QStringLiteral("TIPO_INSCRICAO_SACADOR4"))})));
    GeraRemessa(*form, layout);
}
