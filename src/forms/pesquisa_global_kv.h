#pragma once
// TF_PesquisaGlobal_kv: the grid lookup dialog of the lookup button (TkvPesquisa). Its
// statement names its columns' captions as double-quoted aliases; the grid titles its
// i-th column with the i-th caption.
//
// PacketRecord -1 (client mode): every row is fetched; the search filters the fetched
// rows at each change of the search text (Maiúsculas and Minúsculas ignore case,
// Idêntico does not; a number searched with a text operator must equal the typed value).
// Any other PacketRecord (grid mode): searches and sorts go to the database; every row
// is still fetched at once, the packet size only marks the mode. Clicking a column
// title sorts by it; Shift+click adds the column to the sort sequence.

#include "forms/lado_janelas.h"

#include "forms/pesquisa.h"

#include <QMap>

namespace kt {

// Splits a statement into the statement without its captions and the captions, in
// order of appearance, each once. Captions are the double-quoted texts outside literals
// and comments.
void SeparaTitulos(const QString& sql, QString& select, QStringList& campos);

} // namespace kt

class TF_PesquisaGlobal_kv : public kt::JanelaPesquisa {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal_kv(QWidget* parent = nullptr);
    ~TF_PesquisaGlobal_kv() override;

    kt::Query qryPesquisa;
    kt::Provider dsp;
    kt::ClientDataSet cdsPesquisa;
    kt::DataSetModel* dsPesquisa;

    QString Select;        // the statement without captions
    QStringList Campos;    // the captions
    // Values of the statement's :name parameters, bound on every run.
    QMap<QString, QVariant> Params;
    // The chosen row's values, by field position, after OK.
    std::vector<QVariant> LinhaEscolhida;

    QVariant Open(const QString& sql, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  int PacketRecord, const QString& OrderField);

    bool ModoGrade() const { return pacote_ != -1; }
    // In grid mode the statement orders the rows; otherwise the grid orders those fetched.
    bool OrdenaPelaInstrucao() const override { return ModoGrade(); }

protected:
    kt::Query& Consulta() override { return qryPesquisa; }
    kt::ClientDataSet& Dados() override { return cdsPesquisa; }
    void Localiza() override;
    void Ordena(const kt::Field& campo, bool acrescenta) override;

private:
    // Client mode: the fetched rows filtered by the search text.
    void filtra();

    int pacote_ = -1;
    QStringList ordem_;
};
