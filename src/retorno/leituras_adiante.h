#pragma once
// What a processing reads for each row before the row's rules run: its title locked and
// read (a statement of its own after the lock, so that it sees what a run that held the
// lock committed), its bordero, whether the ledger has its payment, whether its accounts
// are of the return's bank, and the key of its log item. This plans the round trips: an
// own-reader row's reads go with those of the next rows of distinct titles and payments, up
// to kLinhasAdiante rows in one round trip (their titles locked and read together, or each
// row's alone when together they failed); a service row reads alone. The settlements worked
// out before a batch are sent after its reads (EnvioDeLiquidacoes), unless a row of the
// batch reads what they write.

#include "core/db/connection.h"
#include "core/db/query.h"
#include "retorno/bloco_liquidacao.h"
#include "retorno/regras_linha.h"

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace retorno {

class DadosRetorno;
class EnvioDeLiquidacoes;

class LeiturasAdiante {
public:
    // Own-reader rows read ahead in one round trip: enough to make the round trips and each
    // statement's own cost a small part of a row's time, few enough to keep each answer
    // small.
    static constexpr int kLinhasAdiante = 200;

    LeiturasAdiante(DadosRetorno& dados, EnvioDeLiquidacoes& envio);

    // A new attempt over these rows of the return of that bank and company; adiante: the
    // rows are read ahead (own-reader rows), else each alone.
    void NovaTentativa(kt::DataSet& linhas, double banco, double empresa, bool adiante);
    // The reads of an attempt that is rolled back are gone with it.
    void Esquece();

    // Locks the current row's title and reads it; for a row read ahead, the reads of the
    // next rows go in the same round trip. A failure of the row's own reads raises here.
    void LeTitulo();
    // The title as the last LeTitulo read it.
    TituloDaLinha Titulo() const;
    // What the rules ask of the current row's reads (ConsultasDaLinha).
    std::optional<TBlocoLiquidacao::Lancamento> LancadoPor();
    std::pair<bool, bool> ContasDaLinha();
    double Bordero(double titulo) const;
    // The key of the next log item: drawn with the reads, or from the sequence.
    double ProximoItem();

private:
    // The reads of a row sent with its title's lock: their results by index.
    struct Previa {
        kt::Connection::Lote lote;
        int titulo = -1;
        int bordero = -1;
        int conta = -1;
        // A settling row asks the ledger whether its payment was posted (confereLivro):
        // with the reads (livroLido), giving who posted it; livro is the question's index
        // in lote when the row's reads sent it themselves.
        bool confereLivro = false;
        bool livroLido = false;
        int livro = -1;
        std::optional<TBlocoLiquidacao::Lancamento> lancadoPor;
        // The accounts the row settles into (line's, original, bank): a key the run asks
        // about once; conta is its statement only in the first row that asks.
        bool confereConta = false;
        std::tuple<double, double, double> chaveConta;
    };
    // What a batch of reads asks, row by row, and how its answers are found.
    struct Lote;

    double num(const char* campo) const;
    // The result of a read of the current row, or its error raised.
    const kt::Result& resultado(int indice) const;
    void leSozinha();
    // The reads of the next rows, up to a title (or a payment) one of them has already.
    void leAdiante();
    // Those reads with the titles locked and read together (juntas) or each row's alone;
    // false when together they failed, and nothing of them is kept.
    bool leLinhasAdiante(bool juntas);
    // The rows of the batch, from the current one on, and what each of them reads.
    void planeja(Lote& l, bool juntas);
    // The batch's statements, its answers taken apart row by row.
    std::vector<std::vector<kt::Connection::Comando>> comandosDoLote(Lote& l, bool juntas);
    void distribui(Lote& l, kt::Connection::Grupos& g, bool juntas);
    // The reads of the current row, their indices in p: alone, its title's lock and read
    // first; else only what the batch's read of the titles leaves out.
    std::vector<kt::Connection::Comando> comandosDaLeitura(Previa& p, bool sozinha);
    void lembraConta(const Previa& p);
    void lembraConta(const std::tuple<double, double, double>& chave, const kt::Result& r);

    DadosRetorno& dados_;
    EnvioDeLiquidacoes& envio_;
    kt::DataSet* linhas_ = nullptr;
    double banco_ = 0;
    double empresa_ = 0;
    bool adiante_ = false;
    kt::Query Q_TituloTravado;   // the row's title, read after its lock
    kt::Query Q_ContaDaLinha;    // whether the accounts of a settling row are the bank's
    Previa previa_;
    std::map<int, Previa> previas_;   // the rows read ahead, by RecNo
    // The account check's answer (of the line's account, of the account credited) by its
    // key, for the run: no row of it changes the accounts.
    std::map<std::tuple<double, double, double>, std::pair<bool, bool>> contasConferidas_;
    // The rows of this batch of reads that ask about an account key already sent.
    std::set<std::tuple<double, double, double>> contasPedidas_;
    // Keys of log items drawn ahead with the reads, taken in row order.
    std::deque<double> itensReservados_;
};

} // namespace retorno
