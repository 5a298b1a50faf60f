#include "boleto_service/erros_plug_boleto.h"

namespace {

// The service's text in a message box: long pages (an HTML error page) are cut.
QString TrechoResposta(const QString& resposta)
{
    constexpr qsizetype kMaximo = 1000;
    const QString t = resposta.trimmed();
    return t.size() > kMaximo ? t.left(kMaximo) + QStringLiteral("...") : t;
}

QString TextoErroHTTP(int status, const QString& motivo, const QString& resposta)
{
    QString m = QStringLiteral("O serviço de boletos respondeu com o erro HTTP %1").arg(status);
    if (!motivo.isEmpty())
        m += u' ' + motivo;
    m += u'.';
    const QString trecho = TrechoResposta(resposta);
    if (!trecho.isEmpty())
        m += u'\n' + trecho;
    return m;
}

} // namespace

ErroHTTPPlugBoleto::ErroHTTPPlugBoleto(int status, const QString& motivo, const QString& resposta)
    : Erro(TextoErroHTTP(status, motivo, resposta)), status_(status), motivo_(motivo), resposta_(resposta)
{
}

ErroConexaoPlugBoleto::ErroConexaoPlugBoleto(const QString& destino, const QString& causa, bool tempoEsgotado)
    : Erro(QStringLiteral("Não foi possível falar com o serviço de boletos em %1: %2.").arg(destino, causa)),
      tempoEsgotado_(tempoEsgotado)
{
}

ErroTamanhoRespostaPlugBoleto::ErroTamanhoRespostaPlugBoleto(const QString& destino, qint64 limite)
    : Erro(QStringLiteral("A resposta do serviço de boletos em %1 passou do limite de %2 MB e foi interrompida; nada dela foi lido. "
                          "O limite é a configuração plugboleto/TamanhoMaximoResposta (KT77013_PLUGBOLETO_TAMANHOMAXIMORESPOSTA).")
               .arg(destino, QString::number(static_cast<double>(limite) / (1024 * 1024), 'g', 4)))
{
}
