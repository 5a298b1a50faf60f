#pragma once
// Every message box of the module goes through one service, so that tests can answer
// them. The Qt implementation lives with the forms; the host start-up installs it.

#include <QString>
#include <functional>
#include <memory>

enum TtipoMensagem { alerta = 0, erro = 1, confirmacao = 2, informacao = 3 };

namespace kt {

enum class Icone { Nenhum, Aviso, Erro, Pergunta, Informacao };
enum class Botoes { Ok, OkCancelar, SimNao, SimNaoCancelar };

// Results as the platform numbers them.
enum Resposta { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

struct Caixa {
    QString titulo;
    QString texto;
    Icone icone = Icone::Nenhum;
    Botoes botoes = Botoes::Ok;
};

class Mensagens {
public:
    virtual ~Mensagens() = default;
    // Shows the box modally and returns the button pressed.
    virtual int mostra(const Caixa& caixa) = 0;

    static Mensagens& atual();
    // Installs a service (the module keeps ownership); returns the one it replaces.
    static std::unique_ptr<Mensagens> instala(std::unique_ptr<Mensagens> servico);
    static bool instalado();
};

// The box of a message kind: captions ".:: Advertência ::." and the others.
Caixa CaixaDoTipo(const QString& Msg, TtipoMensagem tipo);

// A text from outside (a service's answer, a file, the database) cut to what a box can
// show and a person read: at most `linhas` lines and `caracteres` characters, ending in
// "..." when cut. Carriage returns count as line breaks.
QString TextoLegivel(const QString& texto, int caracteres = 1500, int linhas = 30, bool* cortado = nullptr);

// What a service's error answer says: the message member of a JSON object ("_mensagem",
// "mensagem" or "message", also inside "_dados"), or the answer itself when it has none.
QString MensagemDaResposta(const QString& resposta);

// Caption-less confirmation and warning boxes of the platform's own dialogs.
int Pergunta(const QString& texto, const QString& titulo = QStringLiteral(".:: Confirmação ::."));
void Aviso(const QString& texto, const QString& titulo = QStringLiteral(".:: Advertência ::."));
void Informacao(const QString& texto, const QString& titulo = QStringLiteral(".:: Informação ::."));

} // namespace kt

// Shows a message of the given kind; returns 6/7 for a confirmation, 1 otherwise.
int ExibeMensagem(const QString& Msg, TtipoMensagem tipoMensagem);
