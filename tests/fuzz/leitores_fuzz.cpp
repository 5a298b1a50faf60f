// libFuzzer target: one family of bank return readers over arbitrary file contents. The
// family is chosen when the target is built (KT_FUZZ_FAMILIA); every reader of it reads
// the input with the CNAB 240, CNAB 400 and CNAB 444 items, on the in-memory form of the
// readers' tests. A reader may refuse the file (its message and the silent abort) or
// raise the module's error; anything else, a row left open, or a settlement that would
// post a negative or non-finite amount is a fault.
#include "core/erros.h"
#include "fuzz_comum.h"
#include "layouts/descricao_banco.h"
#include "support/contexto_retorno_memoria.h"
#include "support/rotinas_exportadas.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Rotina = kt::teste::RotinaRetorno;

struct Familia {
    const char* nome;
    std::vector<Rotina> rotinas;
};

// A family's readers as its description names them (layouts/descricao_banco.h), each once,
// their routines as the export list pairs them.
const std::vector<Familia>& Familias()
{
    static const std::vector<Familia> f = [] {
        std::vector<Familia> familias;
        for (const kt::layouts::DescricaoDaFamilia& d : kt::layouts::DescricoesDasFamilias()) {
            Familia familia{d.nome, {}};
            for (const kt::layouts::LugarDoTitulo& l : d.lugares)
                for (const char* leitor : l.leitores) {
                    const Rotina r = kt::teste::RotinaDoLeitor(leitor);
                    if (r && std::find(familia.rotinas.begin(), familia.rotinas.end(), r) == familia.rotinas.end())
                        familia.rotinas.push_back(r);
                }
            if (!familia.rotinas.empty())
                familias.push_back(std::move(familia));
        }
        return familias;
    }();
    return f;
}

const Familia* familia = nullptr;

// The bank code the header carries (CNAB 400 at 77, CNAB 240 at 1), as the return's bank
// of generic readers: so that the fuzzer gets past the header check.
double BancoDoCabecalho(const QByteArray& bytes)
{
    const bool cnab240 = bytes.size() > 7 && bytes[7] == '0' && !bytes.startsWith("02");
    const QByteArray codigo = cnab240 ? bytes.left(3) : bytes.mid(76, 3);
    bool ok = false;
    const int banco = codigo.toInt(&ok);
    return ok ? banco : 0;
}

using kt::fuzz::Confere;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    kt::fuzz::Inicia(argc, argv);
    for (const Familia& f : Familias())
        if (std::strcmp(f.nome, KT_FUZZ_FAMILIA) == 0)
            familia = &f;
    Confere(familia != nullptr, "família de leitores desconhecida");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dados, size_t tamanho)
{
    const QByteArray bytes(reinterpret_cast<const char*>(dados), static_cast<qsizetype>(tamanho));
    const QString arquivo = kt::fuzz::EscreveEntrada(bytes, QStringLiteral("RETORNO.RET"));
    const double banco = BancoDoCabecalho(bytes);
    for (Rotina rotina : familia->rotinas) {
        for (int item : {0, 1, 2}) {
            kt::teste::ContextoRetornoMemoria ctx;
            ctx.cabecalhoDoBanco = false;
            ctx.DefineArquivoImportado(arquivo);
            ctx.itemLayout = item;
            ctx.DefineCodigoBanco(banco);
            for (int ocorrencia : {2, 6, 7, 8, 9, 10, 15, 17})
                ctx.liquida[{ocorrencia, static_cast<int>(banco)}] = 1;
            TContextoRetorno* form = &ctx;
            try {
                rotina(form);
            } catch (const EAbort&) {
            } catch (const Erro&) {
            }
            Confere(ctx.retorno.State() == kt::DataSetState::Browse, "linha de retorno deixada aberta");
            for (const QVariantMap& g : ctx.gravadas) {
                if (g.value(QStringLiteral("EXECUTA_MOV_BANCARIO")).toInt() != 1)
                    continue;
                const double pago = g.value(QStringLiteral("VALOR_PAGO")).toDouble();
                Confere(std::isfinite(pago) && pago >= 0, "liquidação com valor pago negativo ou não finito");
            }
        }
    }
    return 0;
}
