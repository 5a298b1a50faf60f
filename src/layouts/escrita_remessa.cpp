#include "layouts/escrita_remessa.h"

#include "core/erros.h"
#include "core/texto_banco.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kt::layouts {

namespace {

constexpr qsizetype kTamanhoBloco = 64 * 1024;

void escreveRegistros(const std::vector<RegistroRemessa>& registros, Linha& linha, ArquivoRemessa& arquivo,
                      QString& registro)
{
    for (const RegistroRemessa& r : registros) {
        if (r.quando && !r.quando(linha))
            continue;
        MontaRegistro(r.tabela, linha, registro);
        arquivo.Escreve(registro);
        linha.Escrito(registro);
    }
}

} // namespace

// ---------------------------------------------------------------- ArquivoRemessa

ArquivoRemessa::ArquivoRemessa(const QString& caminho) : caminho_(caminho), arquivo_(std::make_unique<QSaveFile>(caminho))
{
    if (QFileInfo(caminho).isDir() || !arquivo_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        falha(QStringLiteral("criar"));
    bloco_.reserve(kTamanhoBloco + 1024);
}

ArquivoRemessa::~ArquivoRemessa()
{
    if (arquivo_)
        arquivo_->cancelWriting();
}

void ArquivoRemessa::Escreve(const QString& registro)
{
    CodificaAnsi(registro, bloco_);
    bloco_.append("\r\n", 2);
    if (bloco_.size() >= kTamanhoBloco)
        descarrega();
}

void ArquivoRemessa::descarrega()
{
    if (!bloco_.isEmpty() && arquivo_->write(bloco_) != bloco_.size())
        falha(QStringLiteral("gravar"));
    bloco_.resize(0);
}

void ArquivoRemessa::Conclui()
{
    descarrega();
    if (!arquivo_->commit())
        falha(QStringLiteral("gravar"));
    arquivo_.reset();
}

void ArquivoRemessa::falha(const QString& acao)
{
    const QString motivo = arquivo_ ? arquivo_->errorString() : QString();
    throw Erro(QStringLiteral("Não foi possível %1 o arquivo \"%2\": %3")
                   .arg(acao, QDir::toNativeSeparators(caminho_), motivo));
}

// ---------------------------------------------------------------- skeleton

bool LayoutCnab444(Linha& linha) { return linha.LayoutDaLinha() == 2; }

std::vector<RegistroRemessa> DetalheCnab444(const Tabela& detalhe)
{
    const Tabela comChave =
        detalhe.Estende({DaColuna(detalhe.Tamanho() + 1, 44, Regra::K, QStringLiteral("CHAVE_ACESSO_NFE"))});
    return {
        {comChave, LayoutCnab444},
        {detalhe, [](Linha& l) { return !LayoutCnab444(l); }},
    };
}

RecusasLayout::RecusasLayout(const QString& paraCnab240, const QString& paraOutros)
    : cnab240(QStringLiteral("Layout \"CNAB240\" não disponível para %1.").arg(paraCnab240)),
      outros(QStringLiteral("Layout não disponível para %1.").arg(paraOutros))
{
}

LayoutRemessa LayoutCnab400(const RecusasLayout& recusas, std::vector<int> itens, Tabela cabecalho,
                            std::vector<RegistroRemessa> porLinha, Tabela trailer)
{
    LayoutRemessa l;
    l.mensagemCnab240 = recusas.cnab240;
    l.mensagemLayout = recusas.outros;
    l.itensAceitos = std::move(itens);
    l.cabecalho = {{std::move(cabecalho), {}}};
    l.porLinha = std::move(porLinha);
    l.rodape = {{std::move(trailer), {}}};
    return l;
}

void GeraRemessa(TContextoRemessa& form, const LayoutRemessa& layout)
{
    ArquivoRemessa arquivo(form.nome_arquivo);
    kt::DataSet& linhas = layout.linhas ? layout.linhas(form) : form.qryRemessaCNAB400();
    linhas.First();

    if (!layout.itensAceitos.empty()) {
        const int item = form.rgLayoutItemIndex();
        if (std::find(layout.itensAceitos.begin(), layout.itensAceitos.end(), item) == layout.itensAceitos.end()) {
            form.ExibeMensagem(item == 0 ? layout.mensagemCnab240 : layout.mensagemLayout, erro);
            Abort();
        }
    }

    Linha linha(form, linhas);
    QString registro;
    if (layout.prepara)
        layout.prepara(linha);
    escreveRegistros(layout.cabecalho, linha, arquivo, registro);

    for (; !linhas.Eof(); linhas.Next()) {
        linha.DefineEmLinha(true);
        escreveRegistros(layout.porLinha, linha, arquivo, registro);
    }
    linha.DefineEmLinha(false);

    linhas.First();
    escreveRegistros(layout.rodape, linha, arquivo, registro);
    arquivo.Conclui();
}

} // namespace kt::layouts
