/*
 * Runs a callback and ends its standard exceptions here: EAbort silently, the others logged first
 * and then shown with their text passed through TraduzErrosNoTexto.
 */
#include "core/guarda.h"

#include "core/erros.h"
#include "core/erros_sistema.h"
#include "core/log.h"
#include "core/mensagens.h"

namespace kt {

void ExecutaProtegido(const std::function<void()>& acao)
{
    auto mostra = [](const QString& texto) {
        // Without an installed service atual() would throw out of the catch block, so the error
        // then stays in the log alone.
        if (Mensagens::instalado())
            Mensagens::atual().mostra({QStringLiteral(".:: Erro ::."), TraduzErrosNoTexto(texto), Icone::Erro, Botoes::Ok});
    };
    try {
        acao();
    } catch (const EAbort&) {
    } catch (const Erro& e) {
        Log::error(QStringLiteral("mostrado ao usuário"), e);
        mostra(e.mensagem());
    } catch (const std::exception& e) {
        Log::error(QStringLiteral("mostrado ao usuário"), e);
        mostra(QString::fromUtf8(e.what()));
    }
}

} // namespace kt
