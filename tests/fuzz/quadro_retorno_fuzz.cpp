// libFuzzer target: the reader frame's own work on arbitrary bytes, without a reader: the
// decoding of the file, its split into lines and the field conversions over every line.
// A number is never negative or non-finite, a field that passes its check converts, and
// no line holds a line end.
#include "layouts/retorno/leitor_retorno.h"

#include "fuzz_comum.h"

#include <cmath>

namespace {

using namespace kt::layouts::retorno;

using kt::fuzz::Confere;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kt::fuzz::Inicia(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QStringList linhas = LinhasDoArquivo(DecodificaRetorno(bytes));
    // Where fields are cut: the first bytes choose positions and widths, so that the
    // fuzzer reaches short, long and out-of-line fields.
    const int posicao = tamanho > 0 ? dados[0] % 250 - 5 : 1;
    const int largura = tamanho > 1 ? dados[1] % 30 - 2 : 6;
    for (const QString& linha : linhas) {
        Confere(!linha.contains(u'\r') && !linha.contains(u'\n'), "linha com fim de linha");
        for (const auto& [p, t] : {std::pair{posicao, largura}, std::pair{1, 1}, std::pair{77, 3}, std::pair{254, 13}}) {
            const double numero = CampoNumero(linha, p, t);
            Confere(std::isfinite(numero) && numero >= 0, "número negativo ou não finito");
            const double valor = CampoValor(linha, p, t);
            Confere(std::isfinite(valor) && valor >= 0, "valor negativo ou não finito");
            const QString texto = CampoTexto(linha, p, t);
            Confere(texto.size() <= std::max(t, 0), "texto maior que o campo");
            if (CampoValido(linha, p, 6, TipoCampo::DataDDMMAA)) {
                const QString data = CampoTexto(linha, p, 6);
                const bool zeros = data.isEmpty() || data == QStringLiteral("000000");
                Confere(zeros || !TextoData(data).isNull() || data.size() < 6, "data válida que não converte");
            }
            CampoValido(linha, p, t, TipoCampo::Numero);
            CampoValido(linha, p, 8, TipoCampo::DataDDMMAAAA);
            CampoValido(linha, p, 8, TipoCampo::DataAAAAMMDD);
            TextoDataAAAAMMDD(CampoTexto(linha, p, 8));
            TextoDataDDMMAAAA(CampoTexto(linha, p, 8));
        }
    }
    return 0;
}
