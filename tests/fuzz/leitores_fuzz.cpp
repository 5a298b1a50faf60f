// libFuzzer target: one family of bank return readers over arbitrary file contents. The
// family is chosen when the target is built (KT_FUZZ_FAMILIA); every reader of it reads
// the input with the CNAB 240, CNAB 400 and CNAB 444 items, on the in-memory form of the
// readers' tests. A reader may refuse the file (its message and the silent abort) or
// raise the module's error; anything else, a row left open, or a settlement that would
// post a negative or non-finite amount is a fault.
#include "layouts/retorno/abc_brasil.h"
#include "layouts/retorno/bmp.h"
#include "layouts/retorno/bocombbm107.h"
#include "layouts/retorno/bradesco.h"
#include "layouts/retorno/brasil.h"
#include "layouts/retorno/caixa.h"
#include "layouts/retorno/cnab240.h"
#include "layouts/retorno/cruzeirodosul.h"
#include "layouts/retorno/factoring.h"
#include "layouts/retorno/fibra.h"
#include "layouts/retorno/industrial_brasil.h"
#include "layouts/retorno/itau.h"
#include "layouts/retorno/kobold.h"
#include "layouts/retorno/pine_unibanco_citibank.h"
#include "layouts/retorno/rendimento.h"
#include "layouts/retorno/rural.h"
#include "layouts/retorno/safra.h"
#include "layouts/retorno/santander.h"
#include "layouts/retorno/sicredi.h"
#include "layouts/retorno/sofisa.h"
#include "layouts/retorno/votorantim.h"

#include "core/erros.h"
#include "fuzz_comum.h"
#include "support/contexto_retorno_memoria.h"

#include <QFile>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Rotina = void (*)(TContextoRetorno*& form);

struct Familia {
    const char* nome;
    std::vector<Rotina> rotinas;
};

const std::vector<Familia>& Familias()
{
    static const std::vector<Familia> f = {
        {"abc_brasil", {ImportaRetornoCobrancaAbcBrasil, ImportaRetornoCobrancaCorrespondenteAutBank, ImportaRetornoCobrancaDaycoval,
                        ImportaRetornoCobrancaDaycovalv102018}},
        {"bmp", {ImportaRetornoCobrancaBMP}},
        {"bocombbm107", {ImportaRetornoCobrancaBocomBBM107}},
        {"bradesco", {ImportaRetornoCobrancaBradesco, ImportaRetornoCobrancaAthena, ImportaRetornoCobrancaBocomBBM,
                      ImportaRetornoCobrancaSulInvest, ImportaRetornoCobrancaValeCred, ImportaRetornoCobrancaSifraOpiniao,
                      ImportaRetornoCobrancaRedFactoring, ImportaRetornoCobrancaQIQuata, ImportaRetornoCobrancaUY3,
                      ImportaRetornoCobrancaFinaxis, ImportaRetornoCobrancaOuribank, ImportaRetornoCobrancaBradescoGenerica}},
        {"brasil", {ImportaRetornoCobrancaBrasil, ImportaRetornoCobrancaFIDCSEXODUS}},
        {"caixa", {ImportaRetornoCobrancaCaixa, ImportaRetornoCobrancaCaixaV2}},
        {"cnab240", {ImportaRetornoCobrancaCNAB240, ImportaRetornoCobrancaSicoob}},
        {"cruzeirodosul", {ImportaRetornoCobrancaCruzeiroDoSul}},
        {"factoring", {ImportaRetornoCobrancaTrendBank, ImportaRetornoCobrancaFactoringNa, ImportaRetornoCobrancaCreditPartners}},
        {"fibra", {ImportaRetornoCobrancaFibra, ImportaRetornoCobrancaFibraV3, ImportaRetornoCobrancaFibraV4}},
        {"industrial_brasil", {ImportaRetornoCobrancaIndustrialBrasil, ImportaRetornoCobrancaBanestes, ImportaRetornoCobrancaPaulista}},
        {"itau", {ImportaRetornoCobrancaItauVersaoJan00, ImportaRetornoCobrancaItauNovoCNAB400, ImportaRetornoCobrancaC6Bank,
                  ImportaRetornoCobrancaUbsPactual}},
        {"kobold", {ImportaRetornoCobrancaKobold}},
        {"pine_unibanco_citibank", {ImportaRetornoCobrancaPine, ImportaRetornoCobrancaUnibanco, ImportaRetornoCobrancaCitiBank}},
        {"rendimento", {ImportaRetornoCobrancaRendimento}},
        {"rural", {ImportaRetornoCobrancaRural, ImportaRetornoCobrancaIndusval}},
        {"safra", {ImportaRetornoCobrancaSafra, ImportaRetornoCobrancaSafrav1, ImportaRetornoCobrancaHSBC}},
        {"santander", {ImportaRetornoCobrancaSantander, ImportaRetornoCobrancaBanespa, ImportaRetornoCobrancaBic,
                       ImportaRetornoCobrancaBancoNordeste}},
        {"sicredi", {ImportaRetornoCobrancaSicredi, ImportaRetornoCobrancaSicrediV2}},
        {"sofisa", {ImportaRetornoCobrancaSofisa, ImportaRetornoCobrancaSofisaV2, ImportaRetornoCobrancaVoiter,
                    ImportaRetornoCobrancaProsper}},
        {"votorantim", {ImportaRetornoCobrancaVotorantim}},
    };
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
            ctx.ArquivoImportado = arquivo;
            ctx.itemLayout = item;
            ctx.codigo_banco = banco;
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
