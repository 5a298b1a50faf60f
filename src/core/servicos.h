#pragma once
// Services the module reaches through one seam each, so that tests can script them:
// the local clock and the pauses. Other services (dialogs, editor, HTTP) live beside
// the code that needs them, in the same style.

#include <QDateTime>
#include <memory>

namespace kt {

class Relogio {
public:
    virtual ~Relogio() = default;
    virtual QDateTime agora() const;          // the workstation's date and time
    virtual void pausa(int milissegundos);    // keeps the windows responsive meanwhile

    static Relogio& atual();
    static std::unique_ptr<Relogio> instala(std::unique_ptr<Relogio> r);
};

} // namespace kt
