#include "retorno/envio_liquidacoes.h"

#include "core/erros.h"
#include "retorno/conjunto_liquidacao.h"
#include "retorno/consultas_processamento.h"

#include <QSet>

namespace retorno {

EnvioDeLiquidacoes::EnvioDeLiquidacoes(TBlocoLiquidacao& bloco,
                                       std::function<void(const LinhaPendente&, const QString& texto)> falhou)
    : bloco_(bloco), falhou_(std::move(falhou))
{
}

void EnvioDeLiquidacoes::Limpa()
{
    pendentes_.clear();
    emVoo_.clear();
    gruposEmVoo_.clear();
    enviado_ = false;
}

void EnvioDeLiquidacoes::Envia()
{
    Conclui();
    enviaLinhas(pendentes_, 0);
}

void EnvioDeLiquidacoes::enviaLinhas(std::vector<LinhaPendente>& linhas, size_t sozinhas)
{
    while (!linhas.empty()) {
        std::vector<Grupo> grupos;
        std::vector<std::vector<kt::Connection::Comando>> comandos;
        if (!montaEnvio(linhas, sozinhas, grupos, comandos)) {
            sozinhas = linhas.size();
            continue;
        }
        const kt::Connection::Grupos g = bloco_.conexao().execGroups(comandos);
        if (apuraEnvio(linhas, grupos, g, sozinhas))
            return;
    }
}

void EnvioDeLiquidacoes::Despacha()
{
    Conclui();
    if (pendentes_.empty())
        return;
    std::vector<Grupo> grupos;
    std::vector<std::vector<kt::Connection::Comando>> comandos;
    if (!montaEnvio(pendentes_, 0, grupos, comandos)) {
        enviaLinhas(pendentes_, pendentes_.size());
        return;
    }
    // The rows' blocks stay where the groups point at them: the vector moves, not its rows.
    emVoo_ = std::move(pendentes_);
    gruposEmVoo_ = std::move(grupos);
    pendentes_.clear();
    bloco_.conexao().EnviaGrupos(std::move(comandos));
    enviado_ = true;
}

void EnvioDeLiquidacoes::Conclui()
{
    if (!enviado_)
        return;
    enviado_ = false;
    std::vector<LinhaPendente> linhas = std::move(emVoo_);
    std::vector<Grupo> grupos = std::move(gruposEmVoo_);
    emVoo_.clear();
    gruposEmVoo_.clear();
    const kt::Connection::Grupos g = bloco_.conexao().RecebeGrupos();
    size_t sozinhas = 0;
    if (!apuraEnvio(linhas, grupos, g, sozinhas))
        enviaLinhas(linhas, sozinhas);
}

bool EnvioDeLiquidacoes::montaEnvio(std::vector<LinhaPendente>& linhas, size_t sozinhas, std::vector<Grupo>& grupos,
                                    std::vector<std::vector<kt::Connection::Comando>>& comandos)
{
    // A group is a row alone or a run of rows written together (ConjuntoDeLinhas).
    // Writing a run together is writing its rows one after the other: the rows of a batch
    // of reads are of distinct titles and distinct payments (LeiturasAdiante), and a run
    // keeps to distinct titles itself, so no statement of a row reads or writes what another
    // row's statement does (the receipt's trigger writes its own title off, the due-date
    // switch is the same for all of them); each row gets its own keys, drawn before in row
    // order. A run that fails anywhere is rolled back whole by its group's savepoint and its
    // rows go again one by one, as they would without it, so that the failed row gets its
    // own error and the others post.
    std::vector<ConjuntoDeLinhas*> conjuntos;
    for (size_t i = 0; i < linhas.size();) {
        size_t fim = i + 1;
        if (i >= sozinhas && linhas[i].bloco.emConjunto && TEscritasEmConjunto::atual().Ligadas()) {
            QSet<double> titulos{linhas[i].titulo};
            while (fim < linhas.size() && !titulos.contains(linhas[fim].titulo) &&
                   MesmaForma(linhas[i].bloco, linhas[fim].bloco)) {
                titulos.insert(linhas[fim].titulo);
                ++fim;
            }
        }
        Grupo g;
        g.inicio = i;
        g.fim = i + 1;
        if (fim > i + 1) {
            std::vector<const TBlocoLiquidacao::Montado*> blocos;
            for (size_t k = i; k < fim; ++k)
                blocos.push_back(&linhas[k].bloco);
            if (EmConjunto(blocos, g.conjunto)) {
                g.fim = fim;
            } else {
                // Not of a form written together: each row alone.
                for (size_t k = i; k + 1 < fim; ++k) {
                    grupos.push_back(Grupo{k, k + 1, {}});
                }
                g.inicio = fim - 1;
                g.fim = fim;
            }
        }
        grupos.push_back(std::move(g));
        i = grupos.back().fim;
    }
    for (Grupo& g : grupos)
        if (g.fim - g.inicio > 1)
            conjuntos.push_back(&g.conjunto);
    if (!conjuntos.empty()) {
        const kt::Connection::Lote sorteio = bloco_.conexao().execBatch({Sorteio(conjuntos)});
        if (!sorteio.ok() || !DistribuiChaves(conjuntos, sorteio.resultados.front()))
            return false;
    }
    comandos.reserve(grupos.size());
    for (const Grupo& g : grupos)
        comandos.push_back(g.fim - g.inicio > 1 ? Comandos(g.conjunto) : linhas[g.inicio].bloco.comandos);
    return true;
}

bool EnvioDeLiquidacoes::apuraEnvio(std::vector<LinhaPendente>& linhas, std::vector<Grupo>& grupos,
                                    const kt::Connection::Grupos& g, size_t& sozinhas)
{
    for (size_t k = 0; k < grupos.size() && (g.ok() || static_cast<int>(k) < g.falhou); ++k)
        if (grupos[k].fim - grupos[k].inicio > 1)
            TEscritasEmConjunto::atual().Escritas(static_cast<qint64>(grupos[k].fim - grupos[k].inicio));
    if (g.ok()) {
        if (grupos.back().fim - grupos.back().inicio > 1)
            bloco_.Concluido(*grupos.back().conjunto.linhas.back(), UltimoRecebimento(grupos.back().conjunto));
        else
            bloco_.Concluido(linhas.back().bloco, g.resultados.back());
        linhas.clear();
        return true;
    }
    const Grupo& grupo = grupos[static_cast<size_t>(g.falhou)];
    if (grupo.fim - grupo.inicio > 1) {
        // The rows before the run are done; the run's go again one by one.
        sozinhas = grupo.fim - grupo.inicio;
        linhas.erase(linhas.begin(), linhas.begin() + static_cast<std::ptrdiff_t>(grupo.inicio));
        return false;
    }
    // The rows before the failed one are done; the ones after it did not run and go again.
    const auto falhou = linhas.begin() + static_cast<std::ptrdiff_t>(grupo.inicio);
    sozinhas = sozinhas > grupo.inicio + 1 ? sozinhas - grupo.inicio - 1 : 0;
    const LinhaPendente p = std::move(*falhou);
    linhas.erase(linhas.begin(), falhou + 1);
    QString texto;
    try {
        bloco_.Falhou(p.bloco, g.comando, g.erro);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception& e) {
        if (ConflitoDeTransacoes(e))
            throw Conflito{};
        texto = TextoDoErro(e);
    }
    falhou_(p, texto);
    return linhas.empty();
}

} // namespace retorno
