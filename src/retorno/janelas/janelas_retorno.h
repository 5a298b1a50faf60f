#pragma once
// What the return windows share: the side of the return list that its detail window
// works on (retorno::ListaRetornos, which the list implements, so that the detail window
// does not depend on the list window), and the grid helpers of both windows (the columns a
// grid shows are MostraColunas of forms/rotinas_janela.h).

#include "forms/lado_janelas.h"

#include <QString>

class QWidget;

namespace kt {
class ClientDataSet;
class DataSet;
class DBGrid;
class SpeedButton;
} // namespace kt

namespace retorno {

// The return list as its detail window sees it.
class ListaRetornos {
public:
    virtual ~ListaRetornos() = default;

    // The list's rows; the current one is the return the detail window shows.
    virtual kt::ClientDataSet& RetornosDaLista() = 0;
    // The company chosen in the list (0 for all).
    virtual double EmpresaDaLista() const = 0;
    // The company's return directory as the list keeps it; LembraDiretorio keeps another
    // one without storing it, GravaDiretorio also stores it on the company's parameters.
    virtual QString DiretorioDaLista() const = 0;
    virtual void LembraDiretorio(const QString& diretorio) = 0;
    virtual void GravaDiretorio(const QString& diretorio, double empresa) = 0;
    // The bank typed in the list and the name the lookup showed for it.
    virtual double BancoDaLista() const = 0;
    virtual QString NomeBancoDaLista() const = 0;
    // The list's rows read again with its search parameters.
    virtual void RecarregaRetornos() = 0;
};

// The grid style sheet of the return windows (Default2, with its band header).
void AplicaEstiloRetorno(kt::DBGrid& grade);
// The grid's export button (hint "Exportar").
kt::SpeedButton* BotaoExportar(QWidget* pai);

} // namespace retorno
