#pragma once
// TkvFiltro: the filter panel at the top of a list window. The window places its filter
// fields on the panel (AdicionaCampo); the panel adds, on its right, a search button
// that lets the window turn the fields into its statement's parameters (OnParam) and
// reopens the list, and a clear button that closes the list and empties the fields.

#include "forms/lado_janelas.h"

#include "core/dataset.h"

#include <QFrame>

#include <functional>

class QHBoxLayout;
namespace kt {
class SpeedButton;
}

class TkvFiltro;

namespace kvFiltro {

class Tmirovant {
public:
    explicit Tmirovant(TkvFiltro* dono) : dono_(dono) {}

    kt::DataSet* MainTable = nullptr;
    QString MsgNotFound = QStringLiteral("<...>");
    bool ShowMessage = false;
    bool SearchChace = false;   // kept with the design; no effect

    const QString& HintButton() const { return hint_; }
    // Also gives the clear button its hint "Limpar Filtro".
    void SetHintButton(const QString& hint);

private:
    TkvFiltro* dono_;
    QString hint_;
};

} // namespace kvFiltro

class TkvFiltro : public QFrame {
    Q_OBJECT
public:
    explicit TkvFiltro(QWidget* parent = nullptr);

    kvFiltro::Tmirovant MirovantOptions{this};
    std::function<void(TkvFiltro&)> OnParam;

    QFrame* Panel;
    kt::SpeedButton* Button;     // search
    kt::SpeedButton* BtnClear;   // clear

    // Places a filter field (or its label) on the panel, left of the buttons.
    void AdicionaCampo(QWidget* campo);

    // The search: OnParam, then the list closed and opened again.
    virtual void Param();
    // Closes the list; empties the edits placed directly on the panel, clears its date
    // edits and puts its combo boxes on their first item.
    void Clear();

private:
    QHBoxLayout* campos_;
};
