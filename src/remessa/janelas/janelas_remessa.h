#pragma once
// The side of the remittance list that its detail window, the detail's dialogs and the
// boleto service's wizard work on (remessa::ListaRemessas, which the list implements, so
// that none of them depends on the list window).

#include "forms/lado_janelas.h"

#include <QString>

class QWidget;

namespace kt {
class ClientDataSet;
} // namespace kt

namespace remessa {

// The remittance list as its detail window sees it.
class ListaRemessas {
public:
    virtual ~ListaRemessas() = default;

    // The list's rows; the current one is the remittance the detail window edits.
    virtual kt::ClientDataSet& RemessasDaLista() = 0;
    // The company chosen in the list; 0 when none.
    virtual double EmpresaDaLista() const = 0;
    // The bank and account key of the account the list shows, its number as typed and
    // its name.
    virtual double BancoDaLista() const = 0;
    virtual double ContaDaLista() const = 0;
    virtual QString NumeroContaDaLista() const = 0;
    virtual QString NomeContaDaLista() const = 0;
    // TIPO_REMESSA of the account typed in the list (may show its messages and abort).
    virtual QString TipoBoletoDaLista() = 0;
    // The number the list gave its new remittance, and the one the detail window wrote
    // into the new row (a save that finds it taken takes the next one).
    virtual double NumeroRemessaDaLista() const = 0;
    virtual void PropoeNumeroDaLista(double numero) = 0;
    // The remittances the list created and is filling are free again.
    virtual void LiberaRemessasDaLista() = 0;
    // The boleto service's assistant for the list's remittance, modal over the window.
    virtual void AbreAssistentePlugBoletoDaLista(QWidget* dono) = 0;
    // The account as the list describes it (number, " - ", name).
    virtual QString DescricaoContaDaLista() const = 0;
    // The list's clean-up of today's empty remittances of the account.
    virtual void RemoveRemessasZeradasDaLista() = 0;
};

// The remittance detail window as its dialogs see it (the detail implements it).
class DetalheRemessa {
public:
    virtual ~DetalheRemessa() = default;

    // The remittance the window edits: its list's current row.
    virtual kt::ClientDataSet& Remessa() const = 0;
    // The instructions attached to it, as the window shows them.
    virtual kt::ClientDataSet& Instrucoes() = 0;
    // The list that opened the window.
    virtual ListaRemessas* Lista() const = 0;
};

} // namespace remessa
