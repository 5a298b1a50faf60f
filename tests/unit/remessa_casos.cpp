#include "remessa_casos.h"

#include "core/erros.h"
#include "host/exports.h"

namespace kt::teste {

void AlteraColuna(ContextoMemoria& c, const char* coluna, const QVariant& valor, int linha)
{
    int i = 1;
    for (c.linhas.First(); !c.linhas.Eof(); c.linhas.Next(), ++i) {
        if (linha != 0 && i != linha)
            continue;
        c.linhas.Edit();
        c.linhas.FieldByName(QString::fromLatin1(coluna)).SetValue(valor);
        c.linhas.Post();
    }
    c.linhas.First();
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
    return QString::fromLatin1(RegistrosSemCr(r).value(registro - 1)).mid(inicio - 1, fim - inicio + 1);
}

std::unique_ptr<ContextoMemoria> RemessaFamilia::Contexto(int item, const QString& arquivo)
{
    auto c = std::make_unique<ContextoMemoria>();
    c->nome_arquivo = pasta.filePath(arquivo);
    c->itemLayout = item;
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
            EscreveAnterior(c->nome_arquivo);
            const QString mensagem = item == 0 ? e.cnab240 : e.outros;
            TContextoRemessa* form = c.get();
            EXPECT_THROW(exportado(&form), EAbort);
            EXPECT_EQ(form, c.get());
            ASSERT_EQ(c->mensagens.size(), 1u);
            EXPECT_EQ(c->mensagens[0], std::make_pair(mensagem, erro));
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
        c.nome_arquivo = pasta.filePath(QStringLiteral("%1_vazio.REM").arg(QString::fromLatin1(e.nome)));
        const ResultadoRemessa r = ExecutaRemessa(e.rotina, c);
        ASSERT_TRUE(r.concluiu) << r.erro.toStdString();
        const QList<QByteArray> l = RegistrosSemCr(r);
        ASSERT_EQ(l.size(), 2);
        EXPECT_EQ(l[0].size(), 400);
        EXPECT_EQ(l[0].left(10), "01REMESSA0");
        EXPECT_EQ(l[0].mid(394, 6), "000001");
        EXPECT_EQ(l[1].size(), 400);
        EXPECT_EQ(l[1].left(1), "9");
        EXPECT_EQ(l[1].mid(394, 6), "000002");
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
        for (const QByteArray& registro : RegistrosSemCr(r))
            EXPECT_EQ(registro.size(), 400);
        EXPECT_EQ(Trecho(r, k.registro, k.inicio, k.fim), k.esperado);
    }
}

} // namespace kt::teste
