#pragma once
// The round trips that take the settlements of a processing's own-reader rows to the
// server: the rows worked out are kept (Adiciona) and go several at a time, each row a group
// that stands or falls whole, a run of rows of the common settlement written together
// (ConjuntoDeLinhas). A batch may go while the next rows are worked out (Despacha)
// and its answer be taken before whatever must come after it (Conclui). A row that fails
// there fails as it would have failed alone: the rows before it are done, the ones after it
// go again, and the processing is told of the failed one.

#include "retorno/bloco_liquidacao.h"
#include "retorno/conjunto_liquidacao.h"
#include "retorno/regras_linha.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace retorno {

// A deadlock or serialization failure: the attempt is rolled back and may run again.
struct Conflito {};

// A row worked out whose settlement is still to be sent, or has been and is not answered.
struct LinhaPendente {
    int recNo = 0;
    double titulo = 0;
    QVariant chave;                       // the block's title key
    TBlocoLiquidacao::Montado bloco;
    bool lancadoAntes = false;            // an earlier row of the attempt had posted on the title
    LancadoNoTitulo antes;                // what it left of the title then
    QString pagamento;                    // the payment it settles (NumeroDoPagamento), or empty
};

class EnvioDeLiquidacoes {
public:
    // falhou: a row of a round trip failed (and was rolled back); texto is its error, empty
    // when the block's own refusal raised nothing more to say.
    EnvioDeLiquidacoes(TBlocoLiquidacao& bloco, std::function<void(const LinhaPendente&, const QString& texto)> falhou);

    void Adiciona(LinhaPendente linha) { pendentes_.push_back(std::move(linha)); }
    // The rows kept and not sent yet.
    const std::vector<LinhaPendente>& Pendentes() const { return pendentes_; }
    // Nothing kept and nothing waiting for its answer.
    bool Vazio() const { return pendentes_.empty() && !enviado_; }
    // The answer of what was sent taken, then the rows kept sent and answered.
    void Envia();
    // The answer of what was sent taken, then the rows kept sent without waiting.
    void Despacha();
    // The answer of what was sent, if anything was.
    void Conclui();
    // A new attempt: nothing kept, nothing waited for.
    void Limpa();

private:
    // A group of a round trip of settlements: a row alone or a run written together.
    struct Grupo {
        size_t inicio = 0, fim = 0;   // in the rows sent
        ConjuntoDeLinhas conjunto;
    };
    void enviaLinhas(std::vector<LinhaPendente>& linhas, size_t sozinhas);
    // The groups of the rows (the first `sozinhas` alone) and their statements, the keys
    // of the runs written together drawn; false when the draw failed.
    bool montaEnvio(std::vector<LinhaPendente>& linhas, size_t sozinhas, std::vector<Grupo>& grupos,
                    std::vector<std::vector<kt::Connection::Comando>>& comandos);
    // What the server did with them: true when every row posted; else the rows done and the
    // failed one leave `linhas`, and `sozinhas` says how many of the rest go alone.
    bool apuraEnvio(std::vector<LinhaPendente>& linhas, std::vector<Grupo>& grupos, const kt::Connection::Grupos& g,
                    size_t& sozinhas);

    TBlocoLiquidacao& bloco_;
    std::function<void(const LinhaPendente&, const QString&)> falhou_;
    std::vector<LinhaPendente> pendentes_;
    // The settlements sent and not answered yet: the rows computed after them (the next
    // batch of reads, of other titles and payments) are computed while the server posts
    // these, and their answer is taken before anything that must come after it.
    std::vector<LinhaPendente> emVoo_;
    std::vector<Grupo> gruposEmVoo_;
    bool enviado_ = false;
};

} // namespace retorno
