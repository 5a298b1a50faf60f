// libFuzzer target: the CobreBemX stand-in reading a return file of its own kind. A file
// it takes gives amounts that are numbers; anything else is refused with its error.
#include "contas_cobranca/cobrebemx.h"

#include "core/erros.h"
#include "fuzz_comum.h"

#include <QFileInfo>

#include <cmath>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kt::fuzz::Inicia(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QFileInfo arquivo(kt::fuzz::EscreveEntrada(bytes, QStringLiteral("CB.RET")));
    CobreBemX::ContaCorrente c;
    c.CodigoAgencia = QStringLiteral("3393-5");
    c.NumeroContaCorrente = QStringLiteral("0012345-6");
    c.ArquivoRetorno.Diretorio = arquivo.absolutePath();
    c.ArquivoRetorno.Arquivo = arquivo.fileName();
    c.ArquivoRetorno.Layout = QStringLiteral("CNAB400");
    try {
        c.CarregaArquivosRetorno();
    } catch (const Erro&) {
        kt::fuzz::Confere(c.OcorrenciasCobranca.Count() == 0, "arquivo recusado com ocorrências carregadas");
        return 0;
    }
    for (const CobreBemX::TOcorrenciaCobranca& o : c.OcorrenciasCobranca.Itens)
        kt::fuzz::Confere(std::isfinite(o.ValorPago) && std::isfinite(o.ValorTaxaCobranca) && std::isfinite(o.ValorOutrasDespesas),
                          "valor não finito aceito");
    return 0;
}
