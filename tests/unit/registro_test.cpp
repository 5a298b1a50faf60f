// The record toolkit: the form's fitting operations, the field rules, the table checks.
#include "layouts/registro.h"

#include "core/erros.h"
#include "core/formato.h"
#include "layouts/campos_remessa.h"
#include "support/contexto_memoria.h"

#include <gtest/gtest.h>

namespace {

using namespace kt::layouts;
using kt::teste::ContextoMemoria;

TEST(ContextoRemessa, FormataCampoRetZeroRetSpace)
{
    const ContextoMemoria ctx;
    struct Caso {
        QString dado;
        QChar tipo;
        int largura;
        bool cortar;
        QString esperado;
    };
    const std::vector<Caso> casos = {
        {"  12 ", u'N', 5, true, "00012"},
        {"123456", u'N', 4, true, "1234"},
        {"AB", u'A', 4, true, "AB  "},
        {"AB", u'X', 4, true, "AB"},
        {"ABCDE", u'A', 3, false, "ABCDE"},
        {"ABC", u'A', 0, true, ""},
        {"\t\r\nAB\x01", u'A', 3, true, "AB "},
        {"12", u'N', 4, false, "0012"},
        {"12", u'n', 4, true, "12"},   // only the upper-case letter
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ctx.FormataCampo(c.dado, c.tipo, c.largura, c.cortar), c.esperado) << c.dado.toStdString();

    EXPECT_EQ(ctx.RetZero("123456", 4), "123456");
    EXPECT_EQ(ctx.RetZero("", 3), "000");
    EXPECT_EQ(ctx.RetZero(" 1", 4), "00 1");
    EXPECT_EQ(ctx.RetSpace(" a", 3), " a ");
    EXPECT_EQ(ctx.RetSpace("abcd", 3), "abcd");
}

TEST(Registro, Regras)
{
    struct Caso {
        Regra regra;
        QString valor;
        int largura;
        QString esperado;
        bool cabe = true;
    };
    const std::vector<Caso> casos = {
        {Regra::N, " 42 ", 5, "00042"},
        {Regra::N, "1234567", 5, "12345"},   // keeps the leftmost digits
        {Regra::A, " ab ", 4, "ab  "},
        {Regra::A, "abcdef", 4, "abcd"},
        {Regra::UA, QString::fromUtf8("ação"), 5, QString::fromUtf8("AçãO ")},
        // Upper case leaves accented letters alone; RetiraAcentos then maps them.
        {Regra::UAR, QString::fromUtf8("Comércio"), 10, "COMeRCIO  "},
        {Regra::URA, QString::fromUtf8("Comércio"), 10, "COMeRCIO  "},
        // A leading quote: UAR trims first and keeps its blank, URA trims the blank away.
        {Regra::UAR, "'abc'", 6, " ABC  "},
        {Regra::URA, "'abc'", 6, "ABC   "},
        {Regra::UAR, QString::fromUtf8("abcdeé"), 5, "ABCDE"},
        {Regra::Z, "9", 3, "000"},
        {Regra::B, "9", 3, "   "},
        {Regra::K, " 1", 4, "00 1"},
        {Regra::K, "12345", 4, "12345", false},
        {Regra::S, "ab ", 4, "ab  "},
        {Regra::S, "abcde", 4, "abcde", false},
        {Regra::Texto, "abc", 3, "abc"},
        {Regra::Texto, "ab", 3, "ab", false},
    };
    for (const Caso& c : casos) {
        QString r = "x";
        EXPECT_EQ(AplicaRegra(r, c.regra, c.valor, c.largura), c.cabe) << c.valor.toStdString();
        EXPECT_EQ(r, "x" + c.esperado) << c.valor.toStdString();
    }
    EXPECT_THROW(Formata(Regra::K, "12345", 4), Erro);
}

TEST(Registro, TabelaContiguaEDoTamanho)
{
    const auto monta = [](int tamanho, std::vector<Campo> campos) { return Tabela(tamanho, std::move(campos)); };
    EXPECT_NO_THROW(monta(10, {Literal(1, 1, "1"), Brancos(2, 4), Zeros(6, 5)}));
    EXPECT_THROW(monta(10, {Literal(1, 1, "1"), Brancos(3, 3), Zeros(6, 5)}), Erro);   // gap at 2
    EXPECT_THROW(monta(10, {Literal(1, 1, "1"), Brancos(2, 5), Zeros(6, 5)}), Erro);   // overlap at 6
    EXPECT_THROW(monta(10, {Literal(1, 1, "1"), Brancos(2, 4), Zeros(6, 4)}), Erro);   // ends at 9
    EXPECT_THROW(monta(10, {Literal(1, 1, "1"), Brancos(2, 4), Zeros(6, 6)}), Erro);   // ends at 11
    EXPECT_THROW(Literal(1, 2, "1"), Erro);

    const Tabela base(10, {Literal(1, 1, "1"), Brancos(2, 2), Brancos(4, 2), Zeros(6, 5)});
    // A change replaces the fields it covers, also several of them at once.
    const Tabela variante = base.Altera({Fixo(2, 4, Regra::A, "ab")});
    ASSERT_EQ(variante.Campos().size(), 3u);
    EXPECT_EQ(variante.Campos()[1].inicio, 2);
    EXPECT_EQ(variante.Campos()[1].largura, 4);
    EXPECT_EQ(variante.Tipo(), "1");
    // One that covers a field only in part leaves a gap.
    EXPECT_THROW(base.Altera({Fixo(2, 3, Regra::A, "ab")}), Erro);
    EXPECT_EQ(base.Estende({Zeros(11, 44)}).Tamanho(), 54);

    // A variant of another length: the last field moves to the new end.
    const Tabela longa = base.Altera(14, {Brancos(6, 3), Zeros(9, 6)});
    EXPECT_EQ(longa.Tamanho(), 14);
    EXPECT_EQ(longa.Campos().back().inicio, 9);
    EXPECT_EQ(base.Altera(6, {Zeros(6, 1)}).Tamanho(), 6);
    EXPECT_THROW(base.Altera(14, {Brancos(6, 3), Zeros(9, 5)}), Erro);   // ends at 13
    // And back: the fields past the shorter end go.
    EXPECT_EQ(longa.Altera(10, {Zeros(6, 5)}).Campos().size(), 4u);
    EXPECT_THROW(longa.Altera(10, {Brancos(6, 3)}), Erro);   // 9-14 starts inside and runs past
}

// The same checks over a reader's fields, which may leave gaps but never overlap or pass
// the end; a writer's fields carry the kind of their rule.
TEST(Registro, GeometriaParcialDosLeitores)
{
    const auto confere = [](std::vector<Trecho> t) { return OrdenaEVerifica(20, Cobertura::Parcial, std::move(t)); };
    const std::vector<Trecho> lidos = confere({Trecho(12, 9, Natureza::Valor, "valor"), Trecho(1, 1, Natureza::Numero, "tipo")});
    EXPECT_EQ(lidos.front().nome, "tipo");   // ordered by start
    EXPECT_EQ(lidos.back().Le(u"1          000001234"), u"000001234");
    EXPECT_THROW(confere({Trecho(1, 5, Natureza::Texto, "a"), Trecho(5, 2, Natureza::Texto, "b")}), Erro);   // overlap at 5
    EXPECT_THROW(confere({Trecho(15, 7, Natureza::Data, "data")}), Erro);                                 // ends at 21
    EXPECT_THROW(confere({Trecho(3, 0, Natureza::Texto, "vazio")}), Erro);
    EXPECT_THROW(VerificaTrechos(20, Cobertura::Inteira, lidos), Erro);   // a writer's record has no gaps

    EXPECT_EQ(DaColuna(1, 6, Regra::K, "DATA").natureza, Natureza::Numero);
    EXPECT_EQ(DaColuna(1, 6, Regra::UAR, "NOME").natureza, Natureza::Texto);
    EXPECT_TRUE(Zeros(1, 3).Numerico());
}

TEST(Registro, MontaComCadaFonte)
{
    ContextoMemoria ctx;
    kt::teste::AdicionaLinha(ctx.linhas, {{"NOME_EMPRESA", "abc"}, {"LAYOUT_REMESSA", 7}});
    ctx.linhas.First();
    Linha linha(ctx, ctx.linhas);
    linha.DefineValor("x", "12");
    const Tabela t(20, {
        Literal(1, 1, "1"),
        DaColuna(2, 4, Regra::UA, "NOME_EMPRESA"),
        DoValor(6, 3, Regra::N, "x"),
        Calculado(9, 2, Regra::K, "calc", [](Linha& l) { return QString::number(l.Inteiro("LAYOUT_REMESSA")); }),
        Fixo(11, 4, Regra::A, "ok"),
        NumeroDoRegistro(15, 6),
    });
    QString r;
    MontaRegistro(t, linha, r);
    EXPECT_EQ(r, "1ABC 01207ok  000001");
    linha.Escrito(r);
    MontaRegistro(t, linha, r);
    EXPECT_EQ(r.right(6), "000002");
    EXPECT_EQ(linha.RegistroAnterior(), "1ABC 01207ok  000001");
}

// The record writes every rule in its own positions: from a text column, a null or numeric
// column and a working value it gives what AplicaRegra gives, and refuses what does not fit
// as the field's rule does, naming the title (a value of its own width, Texto, as well).
TEST(Registro, RegrasNoRegistroComoAplicaRegra)
{
    const std::vector<Regra> regras = {Regra::N, Regra::A, Regra::UA, Regra::UAR, Regra::URA,
                                       Regra::Z, Regra::B, Regra::K, Regra::S, Regra::Texto};
    const std::vector<QVariant> valores = {QVariant(), "", "  ", " 42 ", "1234567", " ab ", QString::fromUtf8("ação"),
                                           QString::fromUtf8(" Comércio "), "'abc'", QString::fromUtf8("abcdeé"),
                                           "ABCDE", QString::fromUtf8("€ÿŠ z")};
    for (const Regra regra : regras) {
        for (const QVariant& valor : valores) {
            for (const int largura : {1, 5}) {
                for (const bool daColuna : {true, false}) {
                    const QString texto = valor.toString();
                    SCOPED_TRACE(QStringLiteral("regra %1, \"%2\", %3, %4")
                                     .arg(static_cast<int>(regra))
                                     .arg(texto)
                                     .arg(largura)
                                     .arg(daColuna ? "coluna" : "valor")
                                     .toStdString());
                    QString esperado;
                    const bool cabe = AplicaRegra(esperado, regra, texto, largura);
                    // A code of letters and digits (ESPECIE_*): no check of what it holds stands
                    // between the rule and the record.
                    ContextoMemoria ctx;
                    kt::teste::AdicionaLinha(ctx.linhas, {{"NUMERO_TITULO", "nf1"}, {"ESPECIE_BOLETO", valor}});
                    ctx.linhas.First();
                    Linha linha(ctx, ctx.linhas);
                    linha.DefineEmLinha(true);
                    linha.DefineValor("ESPECIE_V", texto);
                    const QString nome = daColuna ? QStringLiteral("ESPECIE_BOLETO") : QStringLiteral("ESPECIE_V");
                    const Tabela t(largura + 1, {Literal(1, 1, "1"), daColuna ? DaColuna(2, largura, regra, nome)
                                                                              : DoValor(2, largura, regra, nome)});
                    QString r = QStringLiteral("o registro anterior, mais longo");
                    if (cabe) {
                        MontaRegistro(t, linha, r);
                        EXPECT_EQ(r, "1" + esperado);
                    } else {
                        EXPECT_THROW(MontaRegistro(t, linha, r), EAbort);
                        ASSERT_EQ(ctx.mensagens.size(), 1u);
                        const QString problema =
                            texto.size() > largura
                                ? QString::fromUtf8("tem %1 caracteres, mais que %2 do layout")
                                      .arg(texto.size())
                                      .arg(largura == 1 ? QString::fromUtf8("a 1 posição")
                                                        : QString::fromUtf8("as %1 posições").arg(largura))
                                : QString::fromUtf8("tem %1 caracteres, e o layout pede exatamente %2").arg(texto.size()).arg(largura);
                        EXPECT_EQ(ctx.mensagens[0].first,
                                  QString::fromUtf8("O campo %1 (posições 2 a %2) do título nf1 %3. O arquivo não foi gerado.")
                                      .arg(nome)
                                      .arg(largura + 1)
                                      .arg(problema));
                    }
                }
            }
        }
    }

    // A numeric column is written as its text.
    ContextoMemoria ctx;
    kt::teste::AdicionaLinha(ctx.linhas, {{"LAYOUT_REMESSA", 7}});
    ctx.linhas.First();
    Linha linha(ctx, ctx.linhas);
    QString r;
    MontaRegistro(Tabela(4, {Literal(1, 1, "1"), DaColuna(2, 3, Regra::N, "LAYOUT_REMESSA")}), linha, r);
    EXPECT_EQ(r, "1007");
}

// A control character becomes one blank in a text field whatever its rule; in a field of
// digits it stops the file, naming the title and the field.
TEST(Registro, CaracteresDeControle)
{
    const Tabela t(24, {
        Literal(1, 1, "1"),
        DaColuna(2, 12, Regra::UAR, "RAZAO_SOCIAL_CLIENTE"),
        DaColuna(14, 8, Regra::S, "ENDERECO_CLIENTE"),
        DaColuna(22, 3, Regra::K, "CEP_CLIENTE"),
    });
    const auto monta = [&](const QString& nome, const QString& endereco, const QString& cep, QString& r) {
        ContextoMemoria ctx;
        kt::teste::AdicionaLinha(ctx.linhas, {{"NUMERO_TITULO", "nf9"}, {"RAZAO_SOCIAL_CLIENTE", nome}, {"ENDERECO_CLIENTE", endereco}, {"CEP_CLIENTE", cep}});
        ctx.linhas.First();
        Linha linha(ctx, ctx.linhas);
        linha.DefineEmLinha(true);
        try {
            MontaRegistro(t, linha, r);
        } catch (const EAbort&) {
            return ctx.mensagens;
        }
        return ctx.mensagens;
    };
    QString r;
    EXPECT_TRUE(monta(QString::fromUtf8("José\tDA\001SILVA"), "Rua\r\nUm", "12", r).empty());
    EXPECT_EQ(r, QString::fromUtf8("1JOSe DA SILV") + "Rua  Um " + "012");
    EXPECT_TRUE(monta("A\x7f" "B", "", "", r).empty());
    EXPECT_EQ(r.mid(1, 3), "A B");
    const auto m = monta("Ana", "Rua", "1\t2", r);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].first, QString::fromUtf8("O campo CEP_CLIENTE (posições 22 a 24) do título nf9 contém um caractere de controle. "
                                            "O arquivo não foi gerado."));
}

// The record of t on the context's first row, built as the writer builds it, the row's
// columns taken once (Antecipa) or read on each use: the texts of the refusals it gathered.
QStringList montaNaPrimeiraLinha(ContextoMemoria& ctx, const Tabela& t, bool antecipa, QString& r)
{
    ctx.linhas.First();
    Linha linha(ctx, ctx.linhas);
    linha.ColetaRecusas(true);
    linha.DefineEmLinha(true);
    if (antecipa)
        linha.Antecipa();
    MontaRegistro(t, linha, r);
    QStringList recusas;
    for (const RecusaRemessa& recusa : linha.Recusas())
        recusas << recusa.Texto();
    return recusas;
}

// A text taken once from the row (Antecipa) builds the record the row's own value builds,
// refusals included: at every length (the store keeps short and long texts apart, and a
// text is taken in blocks of characters) with a character of each kind at every place.
TEST(Registro, TextoTomadoDaLinhaComoOValorDela)
{
    const Tabela t(156, {
        Literal(1, 1, "1"),
        DaColuna(2, 45, Regra::A, "RAZAO_SOCIAL_CLIENTE"),
        DaColuna(47, 45, Regra::N, "SEU_NUMERO"),
        DaColuna(92, 45, Regra::UAR, "ENDERECO_CLIENTE"),
        DaColuna(137, 14, Regra::N, "CPF_CNPJ_CLIENTE"),
        DaColuna(151, 6, Regra::N, "DATA_EMISSAO"),
    });
    // A digit, a letter, Latin-1 accents and blank, the C1 controls (no character of
    // Windows-1252), the neighbours of the digits, control characters; past Latin-1 (kept in
    // UTF-16), one of Windows-1252 and one outside it.
    const std::vector<char16_t> especiais = {u'7', u'a', 0xE9, 0xFF, 0xA0, 0x80, 0x85, 0x9F, u'/', u':', u'\t', 0x7F, 0x20AC, 0x4E2D};
    ContextoMemoria ctx;
    for (int n = 0; n <= 40; ++n) {
        for (int p = 0; p < std::max(n, 1); ++p) {
            for (const char16_t especial : especiais) {
                QString valor;
                for (int i = 0; i < n; ++i)
                    valor += QChar(i == p ? especial : char16_t(u'1' + i % 9));
                SCOPED_TRACE(QStringLiteral("%1 caracteres, U+%2 na posição %3").arg(n).arg(int(especial), 4, 16, QChar(u'0')).arg(p).toStdString());
                ctx.linhas.EmptyDataSet();
                kt::teste::AdicionaLinha(ctx.linhas, {{"NUMERO_TITULO", "nf1"}, {"RAZAO_SOCIAL_CLIENTE", valor},
                                                      {"SEU_NUMERO", valor}, {"ENDERECO_CLIENTE", valor},
                                                      {"CPF_CNPJ_CLIENTE", valor}, {"DATA_EMISSAO", valor}});
                QString esperado, r;
                const QStringList recusasEsperadas = montaNaPrimeiraLinha(ctx, t, false, esperado);
                EXPECT_EQ(montaNaPrimeiraLinha(ctx, t, true, r), recusasEsperadas);
                EXPECT_EQ(r, esperado);
            }
        }
    }
}

// The text rules over long values write what AplicaRegra writes, from a row's text taken
// once (Antecipa) or read on each use: every length up to past the field, a character of
// each kind the rules change or keep at the places where the characters are taken in blocks.
TEST(Registro, RegrasDeTextoEmValoresLongosComoAplicaRegra)
{
    const char* colunas[] = {"NOME_EMPRESA", "SEU_NUMERO", "RAZAO_SOCIAL_CLIENTE", "ENDERECO_CLIENTE",
                             "ENDERECO_CLIENTE_FORMATADO", "CIDADE_CLIENTE", "SACADOR_AVALISTA", "BAIRRO_CLIENTE"};
    const Regra regras[] = {Regra::A, Regra::UA, Regra::UAR, Regra::URA};
    std::vector<Campo> campos = {Literal(1, 1, "1")};
    int inicio = 2;
    for (int i = 0; i < 8; ++i) {
        const int largura = i < 4 ? 45 : 16;
        campos.push_back(DaColuna(inicio, largura, regras[i % 4], QString::fromLatin1(colunas[i])));
        inicio += largura;
    }
    const Tabela t(inicio - 1, campos);
    // Letters next to a to z and A to Z, the quotes that UAR blanks, accents, Windows-1252
    // letters past Latin-1.
    const std::vector<char16_t> especiais = {u'"', u'\'', u'a', u'z', u'`', u'{', u'@', u'[', u'A', u'Z', 0xE9, 0xC7,
                                             0xFF, 0x160, 0x178, 0x20AC, u' '};
    ContextoMemoria ctx;
    for (int n = 0; n <= 48; ++n) {
        for (const int p : {0, 1, 7, 8, 9, 15, 16, 23, 24, n - 2, n - 1}) {
            if (p < 0 || p >= std::max(n, 1))
                continue;
            for (const char16_t especial : especiais) {
                QString valor;
                for (int i = 0; i < n; ++i)
                    valor += QChar(i == p ? especial : u"mZ9q-x/Ab"[i % 9]);
                SCOPED_TRACE(QStringLiteral("%1 caracteres, U+%2 na posição %3").arg(n).arg(int(especial), 4, 16, QChar(u'0')).arg(p).toStdString());
                QString esperado = QStringLiteral("1");
                for (int i = 0; i < 8; ++i)
                    ASSERT_TRUE(AplicaRegra(esperado, regras[i % 4], valor, i < 4 ? 45 : 16));
                ctx.linhas.EmptyDataSet();
                kt::teste::AdicionaLinha(ctx.linhas, {{"NUMERO_TITULO", "nf1"}, {colunas[0], valor}, {colunas[1], valor},
                                                      {colunas[2], valor}, {colunas[3], valor}, {colunas[4], valor},
                                                      {colunas[5], valor}, {colunas[6], valor}, {colunas[7], valor}});
                for (const bool antecipa : {false, true}) {
                    QString r;
                    EXPECT_TRUE(montaNaPrimeiraLinha(ctx, t, antecipa, r).isEmpty());
                    EXPECT_EQ(r, esperado) << (antecipa ? "tomado da linha" : "lido a cada vez");
                }
            }
        }
    }
}

// A record number that its field cannot hold stops the file instead of wrapping.
TEST(Registro, NumeroDoRegistroAlemDoCampo)
{
    ContextoMemoria ctx;
    Linha linha(ctx, ctx.linhas);
    const Tabela t(3, {Literal(1, 1, "9"), NumeroDoRegistro(2, 2)});
    QString r;
    for (int i = 1; i <= 99; ++i) {
        MontaRegistro(t, linha, r);
        linha.Escrito(r);
    }
    EXPECT_EQ(linha.RegistroAnterior(), "999");
    EXPECT_THROW(MontaRegistro(t, linha, r), EAbort);
    ASSERT_EQ(ctx.mensagens.size(), 1u);
    EXPECT_EQ(ctx.mensagens[0].first, QString::fromUtf8("A remessa passa de 99 registros, o maior número sequencial que as "
                                                        "posições 2 a 3 comportam. O arquivo não foi gerado."));
}

// A whole amount of cents is written as QString::number writes it: the sign and the digits,
// up to the largest the conversion takes; anything else as FloatToStr.
TEST(Registro, TextoDoValorComoONumeroInteiro)
{
    for (const double v : {0.0, -0.0, 1.0, 9.0, 10.0, 1500.0, -1500.0, 123456789012345.0, -123456789012345.0,
                           999999999999999.0, 4503599627370496.0 / 8})
        EXPECT_EQ(TextoDoValor(v), QString::number(static_cast<qint64>(v))) << v;
    for (const double v : {1.5, -0.25, 1e15, 1e300})
        EXPECT_EQ(TextoDoValor(v), kt::FloatToStr(v)) << v;
}

// Linha reads numbers as the field reads them, digit strings included.
TEST(Registro, NumerosComoOCampo)
{
    ContextoMemoria ctx;
    const std::vector<QVariant> textos = {"0000000001500", "0200", "1", "", " 12", "1,5", "12a", "-3",
                                          "1234567890123456789", QVariant()};
    for (const QVariant& t : textos) {
        SCOPED_TRACE(t.toString().toStdString());
        ctx.linhas.EmptyDataSet();
        kt::teste::AdicionaLinha(ctx.linhas, {{"VALOR", t}, {"LAYOUT_REMESSA", 2}, {"VALOR_MULTA", 2.5},
                                              {"POSSUE_APENAS_INST_ABATIMENTO", QVariant()}});
        ctx.linhas.First();
        Linha linha(ctx, ctx.linhas);
        kt::Field& f = ctx.linhas.FieldByName("VALOR");
        double esperado = 0;
        bool erro = false;
        try {
            esperado = f.AsFloat();
        } catch (const ErroConversao&) {
            erro = true;
        }
        if (erro)
            EXPECT_THROW(linha.Numero("VALOR"), ErroConversao);
        else
            EXPECT_EQ(linha.Numero("VALOR"), esperado);
        EXPECT_EQ(linha.Inteiro("LAYOUT_REMESSA"), 2);
        EXPECT_EQ(linha.Numero("VALOR_MULTA"), 2.5);
        EXPECT_EQ(linha.Numero("POSSUE_APENAS_INST_ABATIMENTO"), 0);
    }
}

} // namespace
