#include "layouts/numero_banco.h"

#include <algorithm>
#include <cstring>

namespace kt::layouts {

namespace {

bool letra(QChar c) { return c >= u'A' && c <= u'Z'; }
bool digito(QChar c) { return c >= u'0' && c <= u'9'; }

// The text's letters and digits, upper-cased, and cut as the form says (its zeros kept).
QString numeroDaForma(const FormaNumero& forma, QStringView texto)
{
    QString n(texto.size(), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(n.data());
    qsizetype k = 0;
    for (const QChar c : texto) {
        // ASCII upper-cased here; any other character as Unicode has it (a few become
        // ASCII letters).
        const char16_t u = c.unicode();
        const QChar m = u < 128 ? QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u) : c.toUpper();
        if (digito(m) || letra(m))
            d[k++] = m.unicode();
    }
    n.truncate(k);
    if (forma.esquerda > 0 && n.size() > forma.esquerda)
        n.truncate(forma.esquerda);
    if (forma.digito && !n.isEmpty())
        n.chop(1);
    if (!forma.letras)
        n.removeIf([](QChar c) { return letra(c); });
    if (forma.direita > 0 && n.size() > forma.direita)
        n = n.right(forma.direita);
    return n;
}

QString semZerosAEsquerda(QString n)
{
    qsizetype zeros = 0;
    while (zeros < n.size() && n[zeros] == u'0')
        ++zeros;
    return n.mid(zeros);
}

// How a bank's return rows hold its number: texts up to `ate` letters and digits in the
// form the bank's readers give now, longer ones in the form of the bank's CNAB 240 field
// as an earlier reader stored it whole (38-57, or Itaú's 41-49). `exata`: the forms are the
// bank's own definition of its number, and a line's number and a title's are compared
// exactly; otherwise they are compared with what a layout may add (see NumerosConcordam).
struct FormaDoBanco {
    int banco;
    int ate;
    FormaNumero curta;
    FormaNumero longa;
    bool exata;
};

// The number as every layout of the bank gives it: its letters and digits, without zeros in
// front (a check digit on one side only, a prefix a layout adds, tolerated when compared).
constexpr FormaDoBanco comoDado(int banco) { return {banco, 0, FormaNumero{}, FormaNumero{}, false}; }

// Every bank with layouts of the module's places (LugaresDosTitulos: each a writer and a
// reader) declares here its number's canonical form, so that one payment read through any
// layout of its bank has one identity; a test reads one payment through every layout of each
// bank and fails on two numbers.
const FormaDoBanco kFormasDosBancos[] = {
    // Bradesco: eleven digits (CNAB 400 71-81); the CNAB 240 field adds the portfolio and
    // five zeros before them and the check digit after, Factoring NA's field (63-79) the
    // check digit after them.
    {237, 11, FormaNumero{}, FormaNumero{0, true, false, 11}, true},
    // Itaú: eight digits (CNAB 400 63-70); the CNAB 240 field (41-49) and Credit Partners'
    // (63-79) add the check digit.
    {341, 8, FormaNumero{}, FormaNumero{0, true, false, 8}, true},
    // Santander: the number and its check digit in both layouts (CNAB 400 63-70, CNAB 240
    // 41-53, Bocom BBM's 71-82); the generic field 38-57 carried, after them, the portfolio
    // and the start of the company's number.
    {33, 13, FormaNumero{0, true, false, 0}, FormaNumero{13, true, false, 0}, true},
    // Sicoob: the number without its check digit in CNAB 400 (63-73, eleven digits); the
    // CNAB 240 field (38-57) gives the number and its check digit (38-47), then the parcel,
    // the modality and the form type.
    {756, 11, FormaNumero{}, FormaNumero{10, true, false, 0}, true},
    // The others: one field of the number in every layout of the bank, zero-filled to its
    // width, or layouts of one bank that number it alike.
    comoDado(0), comoDado(1), comoDado(4), comoDado(94), comoDado(104), comoDado(107), comoDado(123), comoDado(208),
    comoDado(224), comoDado(229), comoDado(246), comoDado(274), comoDado(320), comoDado(336), comoDado(348), comoDado(399),
    comoDado(409), comoDado(422), comoDado(453), comoDado(457), comoDado(604), comoDado(623), comoDado(633), comoDado(637),
    comoDado(638), comoDado(643), comoDado(653), comoDado(655), comoDado(707), comoDado(712), comoDado(745), comoDado(748),
};

const FormaDoBanco* formaDoBanco(int banco)
{
    for (const FormaDoBanco& f : kFormasDosBancos)
        if (f.banco == banco)
            return &f;
    return nullptr;
}

// Digits alone, without leading zeros.
QString soDigitos(QStringView texto)
{
    QString n;
    for (const QChar c : texto)
        if (digito(c))
            n += c;
    return semZerosAEsquerda(std::move(n));
}

// y is the end of x (or x itself).
bool terminaCom(const QString& x, const QString& y) { return !y.isEmpty() && x.endsWith(y); }

QString semUltimo(const QString& x) { return x.size() >= 2 ? semZerosAEsquerda(x.chopped(1)) : QString(); }

bool mesmoNumero(const QString& a, const QString& t)
{
    return terminaCom(a, t) || terminaCom(t, a) || terminaCom(semUltimo(a), t) || terminaCom(semUltimo(t), a);
}

} // namespace

QString NumeroCanonico(const FormaNumero& forma, QStringView texto)
{
    return semZerosAEsquerda(numeroDaForma(forma, texto));
}

QString NumeroNaLargura(const FormaNumero& forma, QStringView texto)
{
    QString n = numeroDaForma(forma, texto);
    if (n.isEmpty())
        return n;
    if (forma.direita > 0 && n.size() < forma.direita)
        n.prepend(QString(forma.direita - n.size(), u'0'));
    return n;
}

bool FormaDeclarada(int banco) { return formaDoBanco(banco) != nullptr; }

QString NumeroCanonico(int banco, QStringView nossoNumero)
{
    const FormaDoBanco* f = formaDoBanco(banco);
    if (!f || f->ate == 0)
        return NumeroCanonico(FormaNumero{}, nossoNumero);
    const qsizetype tamanho = numeroDaForma(FormaNumero{}, nossoNumero).size();
    return NumeroCanonico(tamanho > f->ate ? f->longa : f->curta, nossoNumero);
}

bool NumerosConcordam(int banco, QStringView daLinha, QStringView doTitulo)
{
    // A title's number is the host's (the number alone) or a line's as a reader stored it.
    const QString titulo[] = {NumeroCanonico(banco, doTitulo), soDigitos(doTitulo)};
    if (titulo[0].isEmpty() && titulo[1].isEmpty())
        return true;
    if (const FormaDoBanco* f = formaDoBanco(banco); f && f->exata) {
        // A bank whose forms are its number's definition: its number, exactly.
        const QString linha = NumeroCanonico(banco, daLinha);
        return linha.isEmpty() || linha == titulo[0] || linha == titulo[1];
    }
    const QString linha[] = {NumeroCanonico(banco, daLinha), soDigitos(daLinha)};
    if (linha[0].isEmpty() && linha[1].isEmpty())
        return true;
    for (const QString& a : linha)
        for (const QString& t : titulo)
            if (!a.isEmpty() && !t.isEmpty() && mesmoNumero(a, t))
                return true;
    return false;
}

ChavesDoControle LeChavesDoControle(const ControleDoModulo& forma, QStringView campo)
{
    ChavesDoControle c;
    if (campo.size() != forma.Largura() || !std::all_of(campo.begin(), campo.end(), digito))
        return c;
    const auto valor = [](QStringView digitos) {
        double v = 0;
        for (const QChar d : digitos)
            v = v * 10 + (d.unicode() - u'0');
        return v;
    };
    const double conta = valor(campo.left(forma.conta));
    if (forma.conta > 0 && conta == 0)
        return c;
    c.doModulo = true;
    c.conta = conta;
    c.titulo = valor(campo.mid(forma.conta));
    return c;
}

namespace {

// CNAB 240: the company's identification of the title, segment P 196-220, comes back in
// segment T 106-130.
constexpr Posicao kControleP{196, 25};

// A stretch written at `escrito` of the remittance and given back at `lido` of the return.
struct Eco {
    int escrito = 0;
    int largura = 0;
    int lido = 0;
};
// The module's control field at 38-62 of both.
constexpr Eco kControle{38, 25, 38};
// No key: the reader reads none (the layout gives the company's number back, not ours).
constexpr Eco kSemChave{};

// A CNAB 400 layout: the control field (the account key in its first 10 positions, the
// title key in the 15 after them) and the bank number echoed where its return gives them.
LugarDoTitulo cnab400(const char* nome, int banco, std::vector<const char*> escritores, std::vector<const char*> leitores,
                      Eco controle, Eco numero, FormaNumero forma = {}, char detalhe = '1')
{
    LugarDoTitulo l;
    l.nome = nome;
    l.banco = banco;
    l.escritores = std::move(escritores);
    l.leitores = std::move(leitores);
    l.detalhe = detalhe;
    if (controle.largura > 0) {
        l.controleRemessa = {controle.escrito, controle.largura};
        l.controleRetorno = {controle.lido, controle.largura};
        const int conta = controle.largura == 25 ? 10 : controle.largura - 15;
        l.chaveConta = {controle.lido, conta};
        l.chaveTitulo = {controle.lido + conta, 15};
    }
    if (numero.largura > 0) {
        l.numeroRemessa = {numero.escrito, numero.largura};
        l.numeroRetorno = {numero.lido, numero.largura};
    }
    l.forma = forma;
    return l;
}

// Exports of the writers and readers, by the name after their prefix.
const char* E(const char* s) { return s; }

LugarDoTitulo cnab240(const char* nome, int banco, Posicao controle, Posicao numero, FormaNumero forma,
                      Posicao numeroRemessa = {})
{
    LugarDoTitulo l;
    l.nome = nome;
    l.banco = banco;
    l.leiaute = LeiauteArquivo::Cnab240;
    l.formato = FormatoRemessa::Cnab240Febraban;
    l.escritores = {"ex_gera_remessa_cobranca_cnab240"};
    l.leitores = {"ex_importa_retorno_cobranca_cnab240"};
    l.detalhe = 'P';
    l.controleRemessa = kControleP;
    l.numeroRemessa = numeroRemessa;
    l.controleRetorno = controle;
    l.chaveConta = {controle.inicio, 10};
    l.chaveTitulo = {controle.inicio + 10, 15};
    l.numeroRetorno = numero;
    l.forma = forma;
    l.ocorrenciaRetorno = {16, 2};
    l.dataRetorno = {138, 8};
    l.valorPagoRetorno = {78, 15};
    return l;
}

std::vector<LugarDoTitulo> lugares()
{
    std::vector<LugarDoTitulo> t;
    // The check digit after the number, which the reader leaves out.
    const FormaNumero comDigito{0, true, true, 0};

    // ---------------------------------------------------------------- Bradesco's CNAB 400
    // The number registered at 71-82 is given back there, its check digit last; the
    // readers read 71-81.
    t.push_back(cnab400("Bradesco CNAB 400", 237,
                        {E("ex_gera_remessa_cobranca_bradesco"), E("ex_gera_remessa_cobranca_athena"),
                         E("ex_gera_remessa_cobranca_sulinvest"), E("ex_gera_remessa_cobranca_vale_cred"),
                         E("ex_gera_remessa_cobranca_bradesco_factoring"), E("ex_gera_remessa_cobranca_bradesco_sacador"),
                         E("ex_gera_remessa_cobranca_bradesco_sacador_registro7"), E("ex_gera_remessa_cobranca_sifra_bradesco")},
                        {E("ex_importa_retorno_cobranca_bradesco"), E("ex_importa_retorno_cobranca_athena"),
                         E("ex_importa_retorno_cobranca_sulinvest"), E("ex_importa_retorno_cobranca_vale_cred"),
                         E("ex_importa_retorno_RedFactoring")},
                        kControle, {71, 12, 71}, comDigito));
    // QI SCD looks its titles up under Bradesco's code.
    t.push_back(cnab400("QI SCD CNAB 400", 237, {E("ex_gera_remessa_cobranca_qi_quata"), E("ex_gera_remessa_cobranca_qi_quata_v2")},
                        {E("ex_importa_retorno_cobranca_qi_quata")}, kControle, {71, 12, 71}, comDigito));
    t.push_back(cnab400("UY3 CNAB 400", 457, {E("ex_gera_remessa_cobranca_uy3")}, {E("ex_importa_retorno_cobranca_uy3")},
                        kControle, {71, 12, 71}, comDigito));
    t.push_back(cnab400("Finaxis CNAB 400", 94, {E("ex_gera_remessa_cobranca_finaxis")},
                        {E("ex_importa_retorno_cobranca_finaxis")}, kControle, {71, 12, 71}, comDigito));
    t.push_back(cnab400("Ouribank CNAB 400", 712, {E("ex_gera_remessa_cobranca_ouribank")},
                        {E("ex_importa_retorno_cobranca_ouribank")}, kControle, {71, 12, 71}, comDigito));
    // The generic reader takes the return's bank (123 in the tests).
    t.push_back(cnab400("Bradesco CNAB 400 genérico", 123, {E("ex_gera_remessa_cobranca_bradesco_generica")},
                        {E("ex_importa_retorno_cobranca_bradesco_generica")}, kControle, {71, 12, 71}, comDigito));
    // Bocom BBM: titles under Santander's code, the twelve characters read whole.
    t.push_back(cnab400("Bocom BBM CNAB 400", 33,
                        {E("ex_gera_remessa_cobranca_bocombbm"), E("ex_gera_remessa_cobranca_bocombradesco")},
                        {E("ex_importa_retorno_cobranca_bocombbm")}, kControle, {71, 12, 71}));
    // Its return comes from Bocom BBM, under its own code.
    t.back().bancoDoCabecalho = 107;
    {
        // BMP's control field holds the title key alone, in its first fifteen positions.
        LugarDoTitulo b = cnab400("BMP CNAB 400", 274, {E("ex_gera_remessa_cobranca_BMP")}, {E("ex_importa_retorno_cobranca_BMP")},
                                  kControle, {71, 12, 71}, comDigito);
        b.chaveConta = {};
        b.chaveTitulo = {38, 15};
        // The account is found by the company's identification at 21-37.
        b.identificacaoRemessa = b.identificacaoRetorno = {21, 17};
        t.push_back(std::move(b));
    }
    // Sifra/Opinião's writer puts the payer's phone at 38-62 and the control field at
    // 352-376; its number is the bank's own (127-141).
    t.push_back(cnab400("Sifra/Opinião CNAB 400", 348, {E("ex_gera_remessa_cobranca_sifra_opiniao")},
                        {E("ex_importa_retorno_cobranca_sifra_opiniao")}, {352, 25, 352}, {}));
    // Factoring NA: its number at 63-79; the remittance's header names the factoring
    // company (999), the return comes from Bradesco.
    {
        LugarDoTitulo na = cnab400("Factoring NA CNAB 400", 237, {E("ex_gera_remessa_cobranca_factoring_na")},
                                   {E("ex_importa_retorno_cobranca_factoring_na")}, kControle, {63, 17, 63});
        na.bancoDoCabecalho = 237;
        na.ocorrenciaPaga = "05";
        t.push_back(std::move(na));
    }
    // TrendBank: its control field of 32 at 31-62, the title key at 41-55.
    {
        LugarDoTitulo tb = cnab400("TrendBank CNAB 400", 0, {E("ex_gera_remessa_cobranca_trend_bank")},
                                   {E("ex_importa_retorno_cobranca_trend_bank")}, {31, 32, 31}, {});
        tb.chaveConta = {31, 10};
        tb.chaveTitulo = {41, 15};
        tb.bancoDoCabecalho = 237;
        t.push_back(std::move(tb));
    }

    // ---------------------------------------------------------------- Sofisa's layouts
    // The bank gives its own number back at 95-107 (63-74 holds the correspondent's).
    t.push_back(cnab400("Sofisa CNAB 400", 637, {E("ex_gera_remessa_cobranca_sofisa")}, {E("ex_importa_retorno_cobranca_sofisa")},
                        kControle, {71, 13, 95}));
    t.push_back(cnab400("Sofisa CNAB 400 versão 2", 637,
                        {E("ex_gera_remessa_cobranca_sofisav2"), E("ex_gera_remessa_cobranca_sofisav2_sacador"),
                         E("ex_gera_remessa_cobranca_sofisav3_sacador"), E("ex_gera_remessa_cobranca_sofisav4_sacador")},
                        {E("ex_importa_retorno_cobranca_sofisa_v2")}, kControle, {74, 13, 95}));
    t.push_back(cnab400("Rendimento CNAB 400", 633, {E("ex_gera_remessa_cobranca_rendimento")},
                        {E("ex_importa_retorno_cobranca_rendimento")}, kControle, {71, 13, 95}));
    // Version 2 registers the number at 74-86.
    t.push_back(cnab400("Rendimento CNAB 400 versão 2", 633, {E("ex_gera_remessa_cobranca_rendimento_v2")},
                        {E("ex_importa_retorno_cobranca_rendimento")}, kControle, {74, 13, 95}));
    t.push_back(cnab400("Bocom BBM 107 CNAB 400", 107, {E("ex_gera_remessa_cobranca_bocombbm107")},
                        {E("ex_importa_retorno_cobranca_bocombbm107")}, kControle, {75, 12, 63}, comDigito));
    t.push_back(cnab400("Voiter CNAB 400", 653, {E("ex_gera_remessa_cobranca_voiter")}, {E("ex_importa_retorno_cobranca_voiter")},
                        kControle, {63, 8, 63}));
    {
        // The remittance's header has no bank code.
        LugarDoTitulo p = cnab400("Prosper CNAB 400", 638, {E("ex_gera_remessa_cobranca_prosper")},
                                  {E("ex_importa_retorno_cobranca_prosper")}, kControle, {63, 12, 63});
        p.bancoDoCabecalho = 638;
        t.push_back(std::move(p));
    }

    // ---------------------------------------------------------------- Itaú's layouts
    // The document number written at 111-120 comes back at 117-126, where the readers
    // take SEU_NUMERO (Cruzeiro do Sul's the title too, which its writer puts there).
    const auto documento = [](LugarDoTitulo l) {
        l.documentoRemessa = {111, 10};
        l.documentoRetorno = {117, 10};
        return l;
    };
    t.push_back(documento(cnab400("Itaú CNAB 400", 341,
                                  {E("ex_gera_remessa_cobranca_itau_jan00"), E("ex_gera_remessa_cobranca_itau_jan00Evolut"),
                                   E("ex_gera_remessa_cobranca_itau_jan00_qrcodepix"), E("ex_gera_remessa_cobranca_itau_novoCNAB400")},
                                  {E("ex_importa_retorno_cobranca_itau_jan00"), E("ex_importa_retorno_cobranca_itau_novoCNAB400")},
                                  kControle, {63, 8, 63})));
    // UBS Pactual's writer registers no number: the bank numbers the titles it holds.
    t.push_back(documento(cnab400("UBS Pactual CNAB 400", 208, {E("ex_gera_remessa_cobranca_ubspactual")},
                                  {E("ex_importa_retorno_cobranca_ubspactual")}, kControle, {})));
    // The number and its check digit at 63-74; the reader reads the number alone (63-73).
    t.push_back(documento(cnab400("C6 Bank CNAB 400", 336, {E("ex_gera_remessa_cobranca_c6bank")},
                                  {E("ex_importa_retorno_cobranca_c6bank")}, kControle, {63, 12, 63}, comDigito)));
    {
        // The remittance's header has no bank code.
        LugarDoTitulo cs = documento(cnab400("Cruzeiro do Sul CNAB 400", 229, {E("ex_gera_remessa_cobranca_cruzeirodosul")},
                                             {E("ex_importa_retorno_cobranca_cruzeirodosul")}, kControle, {63, 12, 63}));
        cs.bancoDoCabecalho = 229;
        t.push_back(std::move(cs));
    }
    // Kobold's factoring company returns through Itaú: the control field of 32 at 31-62
    // (the account key at 31-40, the title key at 41-55), the number with its check digit at
    // 63-72, the document number back at 139-148 and the amount paid at 253-265.
    {
        LugarDoTitulo k = cnab400("Kobold CNAB 400", 341, {E("ex_gera_remessa_cobranca_kobold")},
                                  {E("ex_importa_retorno_cobranca_kobold")}, {31, 32, 31}, {63, 10, 63});
        k.chaveConta = {31, 10};
        k.chaveTitulo = {41, 15};
        k.valorPagoRetorno = {253, 13};
        k.documentoRemessa = {111, 10};
        k.documentoRetorno = {139, 10};
        k.bancoDoCabecalho = 341;
        t.push_back(std::move(k));
    }
    // Credit Partners names its titles by the bank's number alone; its return comes from
    // Bradesco (237 in the header, Bradesco's file names), a title paid under occurrence 05.
    t.push_back(cnab400("Credit Partners CNAB 400", 341, {E("ex_gera_remessa_cobranca_creditpartners")},
                        {E("ex_importa_retorno_cobranca_creditpartners")}, kSemChave, {63, 17, 63}));
    t.back().bancoDoCabecalho = 237;
    t.back().ocorrenciaPaga = "05";

    // ---------------------------------------------------------------- Fibra's layouts
    t.push_back(cnab400("Fibra CNAB 400", 224, {E("ex_gera_remessa_cobranca_fibra")}, {E("ex_importa_retorno_cobranca_fibra")},
                        kControle, {63, 12, 63}));
    t.push_back(cnab400("Fibra CNAB 400 versão 3", 224, {E("ex_gera_remessa_cobranca_fibra_v3")},
                        {E("ex_importa_retorno_cobranca_fibrav3")}, kControle, {71, 13, 71}));
    // Version 5 is read by the version 4 reader: its titles of other banks carry their
    // number at 74-86, where the return has the bank's own.
    t.push_back(cnab400("Fibra CNAB 400 versão 4", 224,
                        {E("ex_gera_remessa_cobranca_fibra_v4"), E("ex_gera_remessa_cobranca_fibra_v5")},
                        {E("ex_importa_retorno_cobranca_fibrav4")}, kControle, {63, 11, 63}));
    t.push_back(cnab400("Banco do Nordeste CNAB 400", 4, {E("ex_gera_remessa_cobranca_banconordeste")},
                        {E("ex_importa_retorno_cobranca_banconordeste")}, kControle, {63, 8, 63}));
    {
        // The reader finds the account by the company's identification at 18-37 alone.
        LugarDoTitulo iv = cnab400("Indusval CNAB 400", 653, {E("ex_gera_remessa_cobranca_indusval")},
                                   {E("ex_importa_retorno_cobranca_indusval")}, kControle, {71, 12, 63});
        iv.identificacaoRemessa = iv.identificacaoRetorno = {18, 20};
        t.push_back(std::move(iv));
    }
    t.push_back(cnab400("Pine CNAB 400", 643, {E("ex_gera_remessa_cobranca_pine")}, {E("ex_importa_retorno_cobranca_pine")},
                        kControle, {63, 11, 63}));
    t.push_back(cnab400("ABC Brasil CNAB 400", 246,
                        {E("ex_gera_remessa_cobranca_abc_brasil"), E("ex_gera_remessa_cobranca_abc_brasilv2")},
                        {E("ex_importa_retorno_cobranca_abc_brasil")}, kControle, {74, 13, 95}));

    // ---------------------------------------------------------------- CitiBank's layouts
    // CitiBank takes the key as the title and looks nothing up by the number.
    t.push_back(cnab400("CitiBank CNAB 400", 745, {E("ex_gera_remessa_cobranca_citibank")},
                        {E("ex_importa_retorno_cobranca_citibank")}, kControle, {}));
    t.push_back(cnab400("HSBC CNAB 400", 399, {E("ex_gera_remessa_cobranca_hsbc")}, {E("ex_importa_retorno_cobranca_hsbc")},
                        kControle, {63, 11, 63}));
    // The number and its check digit at 63-73; the reader reads the number alone (63-72).
    t.push_back(cnab400("Unibanco CNAB 400", 409, {E("ex_gera_remessa_cobranca_unibanco")},
                        {E("ex_importa_retorno_cobranca_unibanco")}, kControle, {63, 11, 63}, comDigito));
    // The number and its check digit at 63-70; the reader reads the number alone.
    t.push_back(cnab400("Rural CNAB 400", 453, {E("ex_gera_remessa_cobranca_rural")}, {E("ex_importa_retorno_cobranca_rural")},
                        kControle, {63, 8, 63}, comDigito));
    t.push_back(cnab400("BIC CNAB 400", 320, {E("ex_gera_remessa_cobranca_bic")}, {E("ex_importa_retorno_cobranca_bic")},
                        kControle, {63, 8, 127}));

    // ---------------------------------------------------------------- Caixa and Sicredi
    // Caixa's return gives the company's document number back where its reader takes the
    // key (117-126), and the writer registers the title number there, not the key: the
    // titles meet by the bank's number alone.
    t.push_back(cnab400("Caixa CNAB 400", 104,
                        {E("ex_gera_remessa_cobranca_caixa"), E("ex_gera_remessa_cobranca_caixav2"),
                         E("ex_gera_remessa_cobranca_caixav3")},
                        {E("ex_importa_retorno_cobranca_caixa"), E("ex_importa_retorno_cobranca_caixav2")}, kSemChave,
                        {57, 17, 57}));
    t.push_back(cnab400("Sicredi CNAB 400", 748, {E("ex_gera_remessa_cobranca_sicredi"), E("ex_gera_remessa_cobranca_sicrediv1")},
                        {E("ex_importa_retorno_cobranca_sicredi"), E("ex_importa_retorno_cobranca_sicredi_v2")}, kSemChave,
                        {48, 15, 48}));

    // ---------------------------------------------------------------- Safra, Daycoval, AutBank
    t.push_back(cnab400("Safra CNAB 400", 422,
                        {E("ex_gera_remessa_cobranca_safra"), E("ex_gera_remessa_cobranca_safrav1"),
                         E("ex_gera_remessa_cobranca_safrav2"), E("ex_gera_remessa_cobranca_safrav3")},
                        {E("ex_importa_retorno_cobranca_safra"), E("ex_importa_retorno_cobranca_safrav1")}, kControle,
                        {63, 9, 63}, comDigito));
    // Daycoval's return has 63-70 for the bank's number; its first writers register the
    // correspondent's number at 71-83.
    t.push_back(cnab400("Daycoval CNAB 400", 707, {E("ex_gera_remessa_cobranca_daycoval"), E("ex_gera_remessa_cobranca_daycovalv1")},
                        {E("ex_importa_retorno_cobranca_daycoval")}, kControle, {}));
    t.push_back(cnab400("Daycoval CNAB 400 versão 2", 707, {E("ex_gera_remessa_cobranca_daycovalv2")},
                        {E("ex_importa_retorno_cobranca_daycoval")}, kControle, {63, 8, 63}));
    t.push_back(cnab400("Daycoval CNAB 400 de 10/2018", 707, {E("ex_gera_remessa_cobranca_daycoval_102018")},
                        {E("ex_importa_retorno_cobranca_daycoval_102018")}, kControle, {71, 13, 95}));
    t.push_back(cnab400("Correspondente AutBank CNAB 400", 623, {E("ex_gera_remessa_cobranca_correspondente_autbank")},
                        {E("ex_importa_retorno_cobranca_correspondente_autbank")}, kControle, {63, 8, 63}));

    // ---------------------------------------------------------------- Santander's CNAB 400
    // The number and its check digit at 63-70, read whole: the bank's number is the text
    // without its last digit (NumeroCanonico).
    t.push_back(cnab400("Santander CNAB 400", 33,
                        {E("ex_gera_remessa_cobranca_santander"), E("ex_gera_remessa_cobranca_santanderV2_0"),
                         E("ex_gera_remessa_cobranca_banespa")},
                        {E("ex_importa_retorno_cobranca_santander"), E("ex_importa_retorno_cobranca_banespa")}, kControle,
                        {63, 8, 63}));

    // ---------------------------------------------------------------- Banco do Brasil
    t.push_back(cnab400("Banco do Brasil CNAB 400", 1,
                        {E("ex_gera_remessa_cobranca_brasil"), E("ex_gera_remessa_cobranca_brasil_cbr641_7pos")},
                        {E("ex_importa_retorno_cobranca_brasil")}, {39, 25, 39}, {64, 17, 64}, {}, '7'));
    // The fund's return has the control field at 38-62 and 15 positions at 63-77 for the
    // number, where the writer registers 17 at 64-80.
    t.push_back(cnab400("FIDCS Exodus CNAB 400", 1, {E("ex_gera_remessa_cobranca_fidcs_exodus")},
                        {E("ex_importa_retorno_cobranca_fidcs_exodus")}, {39, 25, 38}, {}));

    // ---------------------------------------------------------------- Industrial, Banestes, Paulista
    // The bank gives its number back at 127-134, without the check digit Banestes' writer
    // puts after it.
    t.push_back(cnab400("Industrial do Brasil CNAB 400", 604, {E("ex_gera_remessa_cobranca_industrial_brasil")},
                        {E("ex_importa_retorno_cobranca_industrial_brasil")}, kControle, {63, 8, 127}));
    // Versions 2 and 3 register the number at 63-73; the reader's second search reads it there.
    t.push_back(cnab400("Industrial do Brasil CNAB 400 versões 2 e 3", 604,
                        {E("ex_gera_remessa_cobranca_industrial_brasilv2"), E("ex_gera_remessa_cobranca_industrial_brasilv3")},
                        {E("ex_importa_retorno_cobranca_industrial_brasil")}, kControle, {63, 11, 63}));
    t.push_back(cnab400("Banestes CNAB 400", 604, {E("ex_gera_remessa_cobranca_banestes")},
                        {E("ex_importa_retorno_cobranca_banestes")}, kControle, {64, 8, 127}));
    // The control field cut to 21 (8 of the account key, 13 of the title key), the Bradesco
    // number at 59-70 given back at 59-69, without its check digit; titles under 604.
    {
        LugarDoTitulo pa = cnab400("Paulista CNAB 400", 604, {E("ex_gera_remessa_cobranca_paulista")},
                                   {E("ex_importa_retorno_cobranca_paulista")}, {38, 21, 38}, {59, 12, 59}, comDigito);
        pa.chaveConta = {38, 8};
        pa.chaveTitulo = {46, 13};
        t.push_back(std::move(pa));
    }
    {
        // The occurrence at 101-102.
        LugarDoTitulo vt = cnab400("Votorantim CNAB 400", 655, {E("ex_gera_remessa_cobranca_votorantim")},
                                   {E("ex_importa_retorno_cobranca_votorantim")}, kControle, {63, 10, 63});
        vt.ocorrenciaRetorno = {101, 2};
        t.push_back(std::move(vt));
    }
    // Sicoob's CNAB 400 file (item 1): the number registered at 63-74 given back at 63-73,
    // without its check digit.
    t.push_back(cnab400("Sicoob CNAB 400", 756, {E("ex_gera_remessa_cobranca_sicoob")}, {E("ex_importa_retorno_cobranca_sicoob")},
                        kControle, {63, 12, 63}, comDigito));

    // ---------------------------------------------------------------- CNAB 240
    // The FEBRABAN segment T: the control field at 106-130, the number at 38-57 as it
    // stands (Banco do Brasil's agreement and number, left-aligned, as the writer
    // registers them at P 38-57).
    t.push_back(cnab240("CNAB 240 FEBRABAN", 1, {106, 25}, {38, 20}, FormaNumero{}, {38, 20}));
    // Bradesco: portfolio (3), zeros (5), the number (11) and its check digit at 38-57;
    // the writer registers no number of its own.
    t.push_back(cnab240("CNAB 240 Bradesco", 237, {106, 25}, {38, 20}, FormaNumero{0, true, false, 11}));
    // Itaú: portfolio at 38-40, the number (8) and its check digit at 41-49.
    t.push_back(cnab240("CNAB 240 Itaú", 341, {106, 25}, {41, 9}, FormaNumero{0, true, false, 8}));
    // Santander: the number (12) and its check digit at 41-53, the portfolio at 54 and the
    // company's own number at 55-69; the control field at 101-125 (126-127 the currency,
    // 128 and after the payer's inscription).
    t.push_back(cnab240("CNAB 240 Santander", 33, {101, 25}, {41, 13}, FormaNumero{}));
    {
        // Sicoob: the number and its check digit (38-47), then the parcel, the modality and
        // the form type; the row keeps the eleven digits of the CNAB 400 return (63-73), the
        // number without its check digit.
        LugarDoTitulo s = cnab240("CNAB 240 Sicoob", 756, {106, 25}, {38, 20}, FormaNumero{10, true, false, 11});
        s.escritores = {"ex_gera_remessa_cobranca_sicoob"};
        s.leitores = {"ex_importa_retorno_cobranca_sicoob"};
        t.push_back(std::move(s));
    }
    return t;
}

} // namespace

const std::vector<LugarDoTitulo>& LugaresDosTitulos()
{
    static const std::vector<LugarDoTitulo> t = lugares();
    return t;
}

const LugarDoTitulo* LugarDoLeitor(const char* leitor, int banco)
{
    const LugarDoTitulo* primeiro = nullptr;
    for (const LugarDoTitulo& l : LugaresDosTitulos())
        for (const char* r : l.leitores)
            if (std::strcmp(r, leitor) == 0) {
                if (banco == 0 || l.banco == banco)
                    return &l;
                if (!primeiro)
                    primeiro = &l;
            }
    return banco == 0 ? primeiro : nullptr;
}

const LugarDoTitulo& LugarCnab240(int banco)
{
    const LugarDoTitulo* febraban = nullptr;
    for (const LugarDoTitulo& l : LugaresDosTitulos()) {
        if (l.leiaute != LeiauteArquivo::Cnab240)
            continue;
        if (l.banco == banco)
            return l;
        if (!febraban)
            febraban = &l;
    }
    return *febraban;
}

} // namespace kt::layouts
