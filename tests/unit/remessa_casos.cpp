/*
 * Runs the checks that several remittance test suites share, most of them driven by a table of
 * cases. A check builds a fresh in-memory context, may change one column of its rows, calls the
 * writer and compares the file or the messages with what is expected. The refusal texts are put
 * together here from field positions, so a table needs to give only where a field lies. Changing a
 * column puts the cursor back at the first row, and a record's CR is cut before positions are
 * read.
 */
#include "remessa_casos.h"

#include "core/erros.h"
#include "host/exports.h"
#include "layouts/escrita_remessa.h"

#include <QFile>
#include <QRegularExpression>

namespace kt::teste {

void AlteraColuna(ContextoMemoria& c, const char* coluna, const QVariant& valor, int linha)
{
    AlteraColuna(c.linhas, coluna, valor, linha);
}

// Rows are counted from 1 by walking the cursor, since an edit applies to the current row; a
// number past the last row changes nothing.
void AlteraColuna(DataSet& linhas, const char* coluna, const QVariant& valor, int linha)
{
    int i = 1;
    for (linhas.First(); !linhas.Eof(); linhas.Next(), ++i) {
        if (linha != 0 && i != linha)
            continue;
        linhas.Edit();
        linhas.FieldByName(QString::fromLatin1(coluna)).SetValue(valor);
        linhas.Post();
    }
    // Leaves the cursor on the first row, so that the next reader does not start at the end of the
    // set.
    linhas.First();
}

QList<QByteArray> RegistrosSemCr(const ResultadoRemessa& r)
{
    QList<QByteArray> l = Registros(r.arquivo);
    for (QByteArray& b : l)
        b.chop(1);
    return l;
}

QString Trecho(const ResultadoRemessa& r, int registro, int inicio, int fim)
{
    // Latin-1 gives one character per byte, so offsets in the string are positions in the record:
    // 127 to 139 is read as mid(126, 13). A record that is not there gives an empty string.
    return QString::fromLatin1(RegistrosSemCr(r).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
}

::testing::AssertionResult TemRecusa(const QString& mensagem, const QString& esperada)
{
    if (mensagem == esperada)
        return ::testing::AssertionSuccess();
    // In a list of several refusals a line begins with a dash and leaves this closing sentence
    // off, so it is cut from the expected text; the full stop before it stays, because the cut
    // begins at the blank.
    const QString fim = QString::fromUtf8(" O arquivo não foi gerado.");
    const QString linha = QStringLiteral("- ") + (esperada.endsWith(fim) ? esperada.chopped(fim.size()) : esperada);
    if (mensagem.startsWith(QString::fromUtf8("A remessa tem ")) && mensagem.split(u'\n').contains(linha))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a mensagem\n" << mensagem.toStdString() << "\nnão traz a recusa\n"
                                         << esperada.toStdString();
}

QString RecusaDoCampo(const char* nome, int inicio, int largura, const QString& titulo, const QString& problema)
{
    // The last position counts the first one in: 127 with width 13 ends at 139. Title and problem
    // go in with one call, so a percent sign and digit inside the title is not taken for a marker.
    return QString::fromUtf8("O campo %1 (posições %2 a %3) do título %4 %5. O arquivo não foi gerado.")
        .arg(QString::fromLatin1(nome))
        .arg(inicio)
        .arg(inicio + largura - 1)
        .arg(titulo, problema);
}

std::vector<CasoRecusa> RecusasDeCampo(const CamposRecusados& f)
{
    const auto campo = [&](const char* nome, int inicio, int largura, const QString& problema) {
        return RecusaDoCampo(nome, inicio, largura, f.titulo, problema);
    };
    const bool ano4 = f.vencimentoLargura == 8;
    // February has no 31st, while 1 January 2024 is a real date that only fails for being before
    // the rows' issue date of 15 January 2025.
    const QString invalida = ano4 ? QStringLiteral("31022025") : QStringLiteral("310225");
    const QString anterior = ano4 ? QStringLiteral("01012024") : QStringLiteral("010124");
    const QString largo = QString(f.valorLargura + 2, u'1');
    std::vector<CasoRecusa> r = {
        {"VALOR", QStringLiteral("-000000012345"),
         campo("VALOR", f.valor, f.valorLargura,
               QString::fromUtf8("contém o valor negativo \"-000000012345\", que o layout não aceita"))},
        {"VALOR", QStringLiteral("0000000012A45"),
         campo("VALOR", f.valor, f.valorLargura, QString::fromUtf8("contém \"0000000012A45\", que não é um número"))},
        {"VALOR", largo,
         campo("VALOR", f.valor, f.valorLargura,
               QString::fromUtf8("tem %1 caracteres, mais que as %2 posições do layout").arg(largo.size()).arg(f.valorLargura))},
        {f.vencimento, invalida,
         campo(f.vencimento, f.vencimentoInicio, f.vencimentoLargura,
               QString::fromUtf8("contém \"%1\", que não é uma data válida").arg(invalida))},
        {f.vencimento, QString(),
         campo(f.vencimento, f.vencimentoInicio, f.vencimentoLargura,
               QString::fromUtf8("está vazio, e o título precisa de uma data de vencimento"))},
        {f.vencimento, anterior,
         campo(f.vencimento, f.vencimentoInicio, f.vencimentoLargura,
               QString::fromUtf8("contém o vencimento \"%1\", anterior à emissão \"150125\"").arg(anterior))},
        {f.inscricao, QStringLiteral("12.345.678/0001"),
         campo(f.inscricao, f.inscricaoInicio, f.inscricaoLargura,
               QString::fromUtf8("contém \"123456780001\", que não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)"))},
    };
    // The 30 characters are measured against nossoLimite, or against the field's width when the
    // limit is 0. With a field of 20 from position 38 and a limit of 17, the message names
    // positions 38 to 57 but only 17 places.
    if (f.nosso)
        r.push_back({f.nosso, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"),
                     campo(f.nosso, f.nossoInicio, f.nossoLargura,
                           QString::fromUtf8("tem 30 caracteres, mais que as %1 posições do layout")
                               .arg(f.nossoLimite ? f.nossoLimite : f.nossoLargura))});
    return r;
}

void ConfereRecusasDeCampo(RotinaRemessa rotina, const std::function<std::unique_ptr<ContextoMemoria>()>& contexto,
                           const std::vector<CasoRecusa>& casos, DataSet& (*linhas)(ContextoMemoria&))
{
    for (const CasoRecusa& caso : casos) {
        SCOPED_TRACE(std::string(caso.coluna) + " = \"" + caso.valor.toStdString() + "\"");
        auto c = contexto();
        AlteraColuna(linhas ? linhas(*c) : c->linhas, caso.coluna, caso.valor, caso.linha);
        const ResultadoRemessa r = ExecutaRemessa(rotina, *c);
        EXPECT_TRUE(r.abortou) << r.erro.toStdString();
        EXPECT_FALSE(r.existe);
        // Fatal, since the lines below read the first message; a failure here also ends the cases
        // that remain.
        ASSERT_EQ(c->mensagens.size(), 1u);
        EXPECT_TRUE(TemRecusa(c->mensagens[0].first, caso.mensagem));
        EXPECT_EQ(c->mensagens[0].second, erro);
        EXPECT_TRUE(SemTemporarios(*c));
    }
}

void ConfereContaQueNaoCabe(RotinaRemessa rotina, const std::function<std::unique_ptr<ContextoMemoria>()>& contexto,
                            const QString& titulo, DataSet& (*linhas)(ContextoMemoria&))
{
    const QString largo = QStringLiteral("864208642086420864208");
    // Captures the field name (1), the positions (2 and 3), the title or record type (4), the
    // length (5) and the room (6). The title is escaped so that its characters are matched as they
    // are.
    const QRegularExpression recusa(
        QString::fromUtf8("^O campo ([\\w ]+) \\(posições (\\d+) a (\\d+)\\) do (título %1|registro tipo \\d) tem (\\d+) caracteres, "
                          "mais que as? (\\d+) posiç(ões|ão) do layout\\. O arquivo não foi gerado\\.$")
            .arg(QRegularExpression::escape(titulo)));
    for (const char* coluna : {"PREFIXO_AGENCIA", "DIGITO_AGENCIA", "CONTA_CORRENTE", "NUMERO_CONTA", "DIGITO_CONTA_CORRENTE",
                               "CODIGO_CEDENTE", "DIGITO_CEDENTE", "CODIGO_EMPRESA_BANCO", "CARTEIRA_IMPRESSAO",
                               "CARTEIRA_REMESSA", "CARTEIRA", "VARIACAO_CARTEIRA"}) {
        SCOPED_TRACE(coluna);
        auto c = contexto();
        DataSet& dados = linhas ? linhas(*c) : c->linhas;
        if (!dados.FindField(QString::fromLatin1(coluna)))
            continue;
        AlteraColuna(dados, coluna, largo, 0);
        const ResultadoRemessa r = ExecutaRemessa(rotina, *c);
        if (r.concluiu) {
            // Contexts may share a path, so the file is removed; left there, it would make the
            // next column's refusal look as if it had written one.
            QFile::remove(c->nome_arquivo());   // the layout takes the column's first characters, or none
            continue;
        }
        EXPECT_FALSE(r.existe);
        if (!r.abortou) {
            // A column read as a number that is none (Banco do Brasil's carteira): the
            // conversion error reaches the caller.
            EXPECT_FALSE(r.erro.isEmpty());
            EXPECT_TRUE(c->mensagens.empty());
            continue;
        }
        ASSERT_EQ(c->mensagens.size(), 1u);
        EXPECT_EQ(c->mensagens[0].second, erro);
        EXPECT_TRUE(SemTemporarios(*c));
        // A writer's own message (Banco do Brasil's agreement) says it otherwise; a field
        // that joins the column with others (agency and digit) is named by its first.
        const QRegularExpressionMatch m = recusa.match(c->mensagens[0].first);
        if (!m.hasMatch())
            continue;
        // A field that joins columns is longer than the column alone, so the length is at least
        // 21. The room may be less than the width the positions give, as with a limit of 17 in 20
        // places, but not more.
        EXPECT_GE(m.captured(5).toInt(), largo.size());
        EXPECT_LE(m.captured(6).toInt(), m.captured(3).toInt() - m.captured(2).toInt() + 1);
    }
}

std::unique_ptr<ContextoMemoria> RemessaFamilia::Contexto(int item, const QString& arquivo)
{
    auto c = std::make_unique<ContextoMemoria>();
    c->DefineNomeArquivo(pasta.filePath(arquivo));
    c->itemLayout = item;
    // The fixture must have set linhas by now: calling an empty function object throws.
    linhas(*c);
    return c;
}

void RemessaFamilia::ConfereRecusas(const std::vector<EscritorRemessa>& escritores)
{
    for (const EscritorRemessa& e : escritores) {
        const TLayoutRemessa exportado = BuscaLayoutRemessa(QString::fromLatin1(e.nome));
        ASSERT_NE(exportado, nullptr) << e.nome;
        for (int item : e.recusados) {
            SCOPED_TRACE(std::string(e.nome) + " item " + std::to_string(item));
            auto c = Contexto(item, QStringLiteral("%1_%2.REM").arg(QString::fromLatin1(e.nome)).arg(item));
            EscreveAnterior(c->nome_arquivo());
            const QString mensagem = item == 0 ? e.cnab240 : e.outros;
            TContextoRemessa* form = c.get();
            // The refusal is tried first through the export, found by name and given the address
            // of the form pointer, where EAbort has to come out; the routine itself follows
            // through ExecutaRemessa.
            EXPECT_THROW(exportado(&form), EAbort);
            EXPECT_EQ(form, c.get());
            ASSERT_EQ(c->mensagens.size(), 1u);
            EXPECT_EQ(c->mensagens[0], std::make_pair(mensagem, erro));
            // The second run uses the same context, and its check would otherwise meet the message
            // of the first.
            c->mensagens.clear();
            EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, *c), *c, mensagem));
            // A refused writer never looked the guarantor up.
            EXPECT_EQ(c->registro7.aberturas, 0);
        }
    }
}

void RemessaFamilia::ConfereSemLinhas(const std::vector<EscritorRemessa>& escritores)
{
    for (const EscritorRemessa& e : escritores) {
        SCOPED_TRACE(e.nome);
        ContextoMemoria c;
        c.DefineNomeArquivo(pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome))));
        EscreveAnterior(c.nome_arquivo());
        EXPECT_TRUE(RecusouSemTocarNoArquivo(ExecutaRemessa(e.rotina, c), c, kt::layouts::MensagemRemessaSemTitulos()));
    }
}

void RemessaFamilia::ConfereCampos(const std::vector<EscritorRemessa>& escritores, const std::vector<CasoCampo>& casos)
{
    for (const CasoCampo& k : casos) {
        SCOPED_TRACE(std::string(k.escritor) + " " + k.coluna + "=" + k.valor.toString().toStdString() + " linha " +
                     std::to_string(k.linha));
        auto c = Contexto(1);
        AlteraColuna(*c, k.coluna, k.valor, k.linha);
        const ResultadoRemessa r = ExecutaRemessa(PorNome(escritores, k.escritor).rotina, *c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        // A changed value must not lengthen or shorten a line, so the length is checked on each
        // record and not only on the one the case reads.
        for (const QByteArray& registro : RegistrosSemCr(r))
            EXPECT_EQ(registro.size(), 400);
        EXPECT_EQ(Trecho(r, k.registro, k.inicio, k.fim), k.esperado);
    }
}

} // namespace kt::teste
