/*
 * Joins what each family of layouts declares of its banks into one list, and derives from it a
 * look-up of refusal motives by bank name. Both are built once, on first use: RecusasDe walks
 * DescricoesDasFamilias and has Motivos pair each refusal code with its table's text. Later calls
 * only read.
 */
#include "layouts/descricao_banco.h"

#include <map>

namespace kt::layouts {

MotivosBanco RecusasDescritas::Motivos() const
{
    MotivosBanco m;
    m.banco = QString::fromUtf8(banco);
    m.limiteCentavos = limiteCentavos;
    for (const CodigoDeRecusa& c : codigos) {
        const QString codigo = QString::fromLatin1(c.codigo);
        // The occurrence is padded to two digits, so 2 with code "07" gives "02/07"; a longer one
        // stays whole. A code its table lacks still gets an entry, with whatever text the table
        // returns.
        m.motivos.push_back({c.conferencia, QStringLiteral("%1/%2").arg(c.ocorrencia, 2, 10, QChar(u'0')).arg(codigo),
                             tabela(c.ocorrencia, codigo)});
    }
    return m;
}

const MotivosBanco& RecusasDe(const char* banco)
{
    // emplace keeps the first entry of a name, so of two descriptions of one bank the one listed
    // earlier wins.
    static const std::map<QString, MotivosBanco> motivos = [] {
        std::map<QString, MotivosBanco> m;
        for (const DescricaoDaFamilia& d : DescricoesDasFamilias())
            for (const RecusasDescritas& r : d.recusas)
                m.emplace(QString::fromUtf8(r.banco), r.Motivos());
        return m;
    }();
    // Static because its reference is returned and may be kept by address, as ComMotivos does.
    static const MotivosBanco nenhum;
    const auto m = motivos.find(QString::fromUtf8(banco));
    return m == motivos.end() ? nenhum : m->second;
}

// Each family's, in its readers' file (Real's, which has no reader, in its writer's); a new
// family is declared here and named in the list below.
DescricaoDaFamilia DescricaoAbcBrasil();
DescricaoDaFamilia DescricaoBMP();
DescricaoDaFamilia DescricaoBocomBBM107();
DescricaoDaFamilia DescricaoBradesco();
DescricaoDaFamilia DescricaoBrasil();
DescricaoDaFamilia DescricaoCaixa();
DescricaoDaFamilia DescricaoCnab240();
DescricaoDaFamilia DescricaoCruzeiroDoSul();
DescricaoDaFamilia DescricaoFactoring();
DescricaoDaFamilia DescricaoFibra();
DescricaoDaFamilia DescricaoIndustrialBrasil();
DescricaoDaFamilia DescricaoItau();
DescricaoDaFamilia DescricaoKobold();
DescricaoDaFamilia DescricaoPineUnibancoCitibank();
DescricaoDaFamilia DescricaoReal();
DescricaoDaFamilia DescricaoRendimento();
DescricaoDaFamilia DescricaoRural();
DescricaoDaFamilia DescricaoSafra();
DescricaoDaFamilia DescricaoSantander();
DescricaoDaFamilia DescricaoSicredi();
DescricaoDaFamilia DescricaoSofisa();
DescricaoDaFamilia DescricaoVotorantim();

const std::vector<DescricaoDaFamilia>& DescricoesDasFamilias()
{
    // No function called here may ask for this list or for RecusasDe: entering a static again
    // while it is being built is undefined.
    static const std::vector<DescricaoDaFamilia> d = {
        DescricaoBradesco(),
        DescricaoBMP(),
        DescricaoFactoring(),
        DescricaoSofisa(),
        DescricaoRendimento(),
        DescricaoBocomBBM107(),
        DescricaoItau(),
        DescricaoCruzeiroDoSul(),
        DescricaoKobold(),
        DescricaoFibra(),
        DescricaoSantander(),
        DescricaoRural(),
        DescricaoPineUnibancoCitibank(),
        DescricaoAbcBrasil(),
        DescricaoSafra(),
        DescricaoCaixa(),
        DescricaoSicredi(),
        DescricaoBrasil(),
        DescricaoIndustrialBrasil(),
        DescricaoVotorantim(),
        DescricaoCnab240(),
        DescricaoReal(),
    };
    return d;
}

} // namespace kt::layouts
