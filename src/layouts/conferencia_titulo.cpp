#include "layouts/conferencia_titulo.h"

#include "layouts/descricao_banco.h"
#include "layouts/registro.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bitset>
#include <initializer_list>
#include <optional>

namespace kt::layouts {

// Named, not anonymous: the sources are compiled in batches, and the helpers of another
// file must not meet these.
namespace conferencia {

bool soDigitos(QStringView t)
{
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

bool soZeros(QStringView t)
{
    for (QChar c : t)
        if (c != u'0')
            return false;
    return true;
}

bool umDigitoSo(QStringView d) { return std::all_of(d.begin(), d.end(), [&](QChar c) { return c == d.front(); }); }

// An amount of cents as the clerk reads it: "R$ 1.234,56".
QString emReais(qint64 centavos)
{
    QString inteiros = QString::number(centavos / 100);
    for (qsizetype i = inteiros.size() - 3; i > 0; i -= 3)
        inteiros.insert(i, u'.');
    return QStringLiteral("R$ %1,%2").arg(inteiros).arg(centavos % 100, 2, 10, QChar(u'0'));
}

// The first of the columns that the row's records read.
const Coluna* lida(Linha& l, std::initializer_list<const Coluna*> colunas)
{
    for (const Coluna* c : colunas)
        if (l.LidaNaLinha(*c))
            return c;
    return nullptr;
}

// What the checks below look at: a column the records read and no check refused yet, read
// where the row keeps it (each check reads other columns than the ones it holds).
struct Lido {
    const Coluna* coluna = nullptr;
    QStringView texto;    // as the rows give it
    QStringView valor;    // trimmed, in texto
};

std::optional<Lido> leitura(Linha& l, std::initializer_list<const Coluna*> colunas)
{
    const Coluna* c = lida(l, colunas);
    if (!c || (l.TemRecusaNaLinha() && l.RecusadoNaLinha(c->Nome())))
        return std::nullopt;
    Lido r;
    r.coluna = c;
    r.texto = l.Vista(*c);
    r.valor = Aparado(r.texto);
    return r;
}

void recusa(Linha& l, const Lido& lido, const QString& problema, Conferencia conferencia, const QString& campo = QString())
{
    RecusaRemessa r;
    r.campo = campo.isEmpty() ? lido.coluna->Nome() : campo;
    if (const Campo* c = l.CampoQueLeu(*lido.coluna)) {
        r.inicio = c->inicio;
        r.fim = c->Fim();
    }
    r.valor = lido.texto.toString();
    r.problema = problema;
    r.motivoBanco = l.MotivoDoBanco(conferencia);
    l.AnotaRecusa(std::move(r));
}

// An amount column as cents; nothing when it is not a digit string (its read refused it).
std::optional<qint64> centavos(const Lido& lido)
{
    if (lido.valor.size() > 18)
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : lido.valor) {
        const unsigned digito = c.unicode() - u'0';
        if (digito > 9)
            return std::nullopt;
        n = n * 10 + digito;
    }
    return n;
}

const Coluna kValor("VALOR");
const Coluna kValorAberto("VALOR_ABERTO");
const Coluna kValorDesconto("VALOR_DESCONTO");
const Coluna kDesconto("DESCONTO");
const Coluna kValorAbatimento("VALOR_ABATIMENTO");
const Coluna kAbatimento("ABATIMENTO");
const Coluna kCpfCnpj("CPF_CNPJ_CLIENTE");
const Coluna kCnpj("CNPJ");
const Coluna kTipoInscricaoCliente("TIPO_INSCRICAO_CLIENTE");
const Coluna kTipoInscricao("TIPO_INSCRICAO");
const Coluna kTipoInscricaoNa("TIPO_INSCRICAO_CLIENTE_NA");
const Coluna kRazaoSocialCliente("RAZAO_SOCIAL_CLIENTE");
const Coluna kRazaoSocial("RAZAO_SOCIAL");
const Coluna kEnderecoCliente("ENDERECO_CLIENTE");
const Coluna kEnderecoFormatado("ENDERECO_CLIENTE_FORMATADO");
const Coluna kEndereco("ENDERECO");
const Coluna kCidadeCliente("CIDADE_CLIENTE");
const Coluna kCidade("CIDADE");
const Coluna kUfCliente("UF_CLIENTE");
const Coluna kUf("UF");
const Coluna kCepCliente("CEP_CLIENTE");
const Coluna kCep("CEP");
const Coluna kCpfCnpjAvalista("CPF_CNPJ_AVALISTA");
const Coluna kInscricaoSacador("INSCRICAO_EMPRESA_SACADOR");

// The amount: given, above zero, within the bank's limit. The amount in cents when it is
// one the discount can be compared with.
std::optional<qint64> confereValor(Linha& l)
{
    const std::optional<Lido> lido = leitura(l, {&kValor, &kValorAberto});
    if (!lido)
        return std::nullopt;
    const std::optional<qint64> valor = centavos(*lido);
    if (!valor)
        return std::nullopt;
    if (lido->valor.isEmpty()) {
        recusa(l, *lido, QStringLiteral("está vazio: o banco não registra um título sem valor"), Conferencia::Valor);
        return std::nullopt;
    }
    if (*valor == 0) {
        recusa(l, *lido, QStringLiteral("está zerado: o banco não registra um título sem valor"), Conferencia::Valor);
        return std::nullopt;
    }
    const MotivosBanco* banco = l.Motivos();
    if (banco && banco->limiteCentavos > 0 && *valor > banco->limiteCentavos) {
        recusa(l, *lido,
               QStringLiteral("contém %1, mais que os %2 que o %3 registra")
                   .arg(emReais(*valor), emReais(banco->limiteCentavos), banco->banco),
               Conferencia::LimiteValor);
        return std::nullopt;
    }
    return valor;
}

// Discount and abatement together less than the amount. The Real and legacy Itaú rows
// carry the discount as DESCONTO.
void confereDesconto(Linha& l, qint64 valor)
{
    const std::optional<Lido> desconto = leitura(l, {&kValorDesconto, &kDesconto});
    const std::optional<Lido> abatimento = leitura(l, {&kValorAbatimento, &kAbatimento});
    qint64 partes[2] = {0, 0};
    const std::optional<Lido>* lidos[2] = {&desconto, &abatimento};
    for (int i = 0; i < 2; ++i) {
        if (!*lidos[i])
            continue;
        const std::optional<qint64> c = centavos(**lidos[i]);
        if (!c)
            return;
        partes[i] = *c;
    }
    const qint64 soma = partes[0] + partes[1];
    if (soma == 0 || soma < valor)
        return;
    // Named by the part that is not zero, the discount when both are not.
    const Lido& primeiro = desconto && (partes[0] > 0 || !abatimento) ? *desconto : *abatimento;
    QString problema;
    if (partes[0] > 0 && partes[1] > 0)
        problema = QStringLiteral("somado ao abatimento dá %1 (%2 + %3), que não é menor que o valor do título, %4")
                       .arg(emReais(soma), emReais(partes[0]), emReais(partes[1]), emReais(valor));
    else
        problema = QStringLiteral("contém %1, que não é menor que o valor do título, %2").arg(emReais(soma), emReais(valor));
    recusa(l, primeiro, problema, Conferencia::Desconto);
}

// The digits of a CPF/CNPJ column, its punctuation left out (digits alone, the usual value,
// are looked at where they are); nothing when something else is in it, which its field
// refused.
std::optional<QStringView> digitosDoDocumento(const Lido& lido, QVarLengthArray<char16_t, 32>& semPontuacao)
{
    QStringView digitos = lido.valor;
    if (soDigitos(digitos))
        return digitos;
    for (QChar c : lido.valor)
        if (c != u'.' && c != u'/' && c != u'-' && c != u' ')
            semPontuacao.append(c.unicode());
    digitos = QStringView(semPontuacao.data(), semPontuacao.size());
    if (!soDigitos(digitos))
        return std::nullopt;
    return digitos;
}

// Refuses a document whose digits (not empty) are zeros, not a CPF or a CNPJ, one digit
// repeated or of wrong check digits; de says whose ("do pagador"). pessoa is what the
// inscription type says it is (true: a CPF), when the records read one. A CPF may come in
// 14 digits with three zeros before it, or after it where the type says a person (the
// legacy rows write it so). The document's kind (true: a CPF) when it passed.
std::optional<bool> confereDigitosDoDocumento(Linha& l, const Lido& lido, QStringView digitos, std::optional<bool> pessoa,
                                              const QString& de)
{
    if (soZeros(digitos)) {
        recusa(l, lido, QStringLiteral("está zerado, e o banco precisa do CPF ou CNPJ %1").arg(de), Conferencia::Inscricao);
        return std::nullopt;
    }
    while (digitos.size() > 14 && digitos.front() == u'0')
        digitos = digitos.mid(1);
    const auto tresZeros = [](QStringView t) { return t.size() >= 3 && t[0] == u'0' && t[1] == u'0' && t[2] == u'0'; };
    QStringView cpf;
    if (digitos.size() == 11)
        cpf = digitos;
    else if (digitos.size() == 14 && tresZeros(digitos) && (pessoa.value_or(false) || !CnpjValido(digitos)))
        cpf = digitos.mid(3);
    else if (digitos.size() == 14 && tresZeros(digitos.last(3)) && pessoa.value_or(false))
        cpf = digitos.left(11);
    const bool ehCpf = !cpf.isEmpty();
    if (ehCpf ? CpfValido(cpf) : digitos.size() == 14 && CnpjValido(digitos))
        return ehCpf;
    const QString tipo = ehCpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
    if (!ehCpf && digitos.size() != 14)
        recusa(l, lido, QStringLiteral("contém \"%1\", que não é um CPF (11 dígitos) nem um CNPJ (14 dígitos)").arg(lido.valor),
               Conferencia::Inscricao);
    else if (umDigitoSo(ehCpf ? cpf : digitos))
        recusa(l, lido, QStringLiteral("contém \"%1\", um só dígito repetido, que não é um %2").arg(lido.valor, tipo),
               Conferencia::Inscricao);
    else
        recusa(l, lido, QStringLiteral("contém \"%1\", cujos dígitos verificadores não são os de um %2").arg(lido.valor, tipo),
               Conferencia::Inscricao);
    return std::nullopt;
}

// The CPF or CNPJ of the payer. Person and company by the inscription type the records
// read: "01" a CPF, "02" a CNPJ (TIPO_INSCRICAO_CLIENTE_NA the other way round).
void confereInscricao(Linha& l)
{
    const std::optional<Lido> lido = leitura(l, {&kCpfCnpj, &kCnpj});
    if (!lido)
        return;
    QVarLengthArray<char16_t, 32> semPontuacao;
    const std::optional<QStringView> digitos = digitosDoDocumento(*lido, semPontuacao);
    if (!digitos)
        return;
    if (digitos->isEmpty()) {
        recusa(l, *lido, QStringLiteral("está vazio, e o banco precisa do CPF ou CNPJ do pagador"), Conferencia::Inscricao);
        return;
    }
    std::optional<bool> pessoa;   // true: a CPF, by the type the records read
    QStringView tipo;
    if (const Coluna* c = lida(l, {&kTipoInscricaoCliente, &kTipoInscricao, &kTipoInscricaoNa})) {
        tipo = Aparado(l.Vista(*c));
        const bool invertido = c == &kTipoInscricaoNa;
        // "1" or "01"; "2" or "02".
        const auto ehTipo = [&](char16_t d) {
            return (tipo.size() == 1 && tipo[0] == d) || (tipo.size() == 2 && tipo[0] == u'0' && tipo[1] == d);
        };
        if (ehTipo(u'1'))
            pessoa = !invertido;
        else if (ehTipo(u'2'))
            pessoa = invertido;
    }
    const std::optional<bool> ehCpf = confereDigitosDoDocumento(l, *lido, *digitos, pessoa, QStringLiteral("do pagador"));
    if (ehCpf && pessoa && *pessoa != *ehCpf)
        recusa(l, *lido,
               QStringLiteral("contém um %1, mas o tipo de inscrição do pagador é \"%2\" (%3)")
                   .arg(*ehCpf ? QStringLiteral("CPF") : QStringLiteral("CNPJ"), tipo,
                        *pessoa ? QStringLiteral("pessoa física, CPF") : QStringLiteral("pessoa jurídica, CNPJ")),
               Conferencia::Inscricao);
}

// The guarantor's CPF or CNPJ (or the company's, which the rows give in its place), where
// the records read it: the bank refuses it as it refuses the payer's. Empty, it is no
// guarantor.
void confereInscricaoAvalista(Linha& l)
{
    for (const Coluna* coluna : {&kCpfCnpjAvalista, &kInscricaoSacador}) {
        const std::optional<Lido> lido = leitura(l, {coluna});
        if (!lido)
            continue;
        QVarLengthArray<char16_t, 32> semPontuacao;
        const std::optional<QStringView> digitos = digitosDoDocumento(*lido, semPontuacao);
        if (digitos && !digitos->isEmpty())
            confereDigitosDoDocumento(l, *lido, *digitos, std::nullopt, QStringLiteral("do sacador avalista"));
    }
}

// A text the bank needs: refused when empty; what the records read of it otherwise.
std::optional<Lido> confereTexto(Linha& l, std::initializer_list<const Coluna*> colunas, const QString& oQue,
                                 Conferencia conferencia)
{
    const std::optional<Lido> lido = leitura(l, colunas);
    if (!lido || !lido->valor.isEmpty())
        return lido;
    recusa(l, *lido, QStringLiteral("está vazio, e o banco precisa %1").arg(oQue), conferencia);
    return std::nullopt;
}

// The payer's name: given, and a name, not punctuation alone.
void confereNome(Linha& l)
{
    const std::optional<Lido> lido =
        confereTexto(l, {&kRazaoSocialCliente, &kRazaoSocial}, QStringLiteral("do nome do pagador"), Conferencia::Nome);
    if (lido && std::none_of(lido->valor.begin(), lido->valor.end(), [](QChar c) { return c.isLetterOrNumber(); }))
        recusa(l, *lido,
               QStringLiteral("contém \"%1\", que não tem nem uma letra nem um algarismo, e o banco precisa do nome do pagador")
                   .arg(lido->valor),
               Conferencia::Nome);
}

void confereUf(Linha& l)
{
    const std::optional<Lido> lido = leitura(l, {&kUfCliente, &kUf});
    if (!lido)
        return;
    if (lido->valor.isEmpty())
        recusa(l, *lido, QStringLiteral("está vazio, e o banco precisa da unidade da federação do pagador"), Conferencia::Uf);
    else if (!UfValida(lido->valor))
        recusa(l, *lido,
               QStringLiteral("contém \"%1\", que não é a sigla de uma das 27 unidades da federação").arg(lido->valor),
               Conferencia::Uf);
}

void confereCep(Linha& l)
{
    const std::optional<Lido> lido = leitura(l, {&kCepCliente, &kCep});
    if (!lido)
        return;
    if (lido->valor.isEmpty())
        recusa(l, *lido, QStringLiteral("está vazio, e o banco precisa do CEP do pagador"), Conferencia::Cep);
    else if (!soDigitos(lido->valor))
        return;   // the field refused it
    else if (lido->valor.size() != 8)
        recusa(l, *lido, QStringLiteral("contém \"%1\", que não é um CEP de 8 dígitos").arg(lido->valor), Conferencia::Cep);
    else if (soZeros(lido->valor))
        recusa(l, *lido, QStringLiteral("está zerado, e o banco precisa do CEP do pagador"), Conferencia::Cep);
}

bool digitosVerificadores(QStringView d, std::initializer_list<int> pesos1, std::initializer_list<int> pesos2,
                          bool modulo11Cpf)
{
    const char16_t* c = d.utf16();
    const auto digito = [&](std::initializer_list<int> pesos) {
        int soma = 0;
        const int* p = pesos.begin();
        for (size_t i = 0; i < pesos.size(); ++i)
            soma += (c[i] - u'0') * p[i];
        if (modulo11Cpf)
            return soma * 10 % 11 % 10;
        const int resto = soma % 11;
        return resto < 2 ? 0 : 11 - resto;
    };
    const qsizetype n = d.size();
    return digito(pesos1) == d[n - 2].unicode() - u'0' && digito(pesos2) == d[n - 1].unicode() - u'0';
}

void confereTudo(Linha& l)
{
    if (const std::optional<qint64> valor = confereValor(l))
        confereDesconto(l, *valor);
    confereInscricao(l);
    confereInscricaoAvalista(l);
    confereNome(l);
    confereTexto(l, {&kEnderecoCliente, &kEnderecoFormatado, &kEndereco}, QStringLiteral("do endereço do pagador"),
                 Conferencia::Endereco);
    confereTexto(l, {&kCidadeCliente, &kCidade}, QStringLiteral("da cidade do pagador"), Conferencia::Cidade);
    confereUf(l);
    confereCep(l);
}

bool valido(QStringView d, qsizetype tamanho, std::initializer_list<int> pesos1, std::initializer_list<int> pesos2,
            bool modulo11Cpf)
{
    return d.size() == tamanho && soDigitos(d) && !umDigitoSo(d) && digitosVerificadores(d, pesos1, pesos2, modulo11Cpf);
}

} // namespace conferencia

bool CpfValido(QStringView d)
{
    return conferencia::valido(d, 11, {10, 9, 8, 7, 6, 5, 4, 3, 2}, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}, true);
}

bool CnpjValido(QStringView d)
{
    return conferencia::valido(d, 14, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}, false);
}

bool UfValida(QStringView uf)
{
    static const QStringList unidades = {
        QStringLiteral("AC"), QStringLiteral("AL"), QStringLiteral("AP"), QStringLiteral("AM"), QStringLiteral("BA"),
        QStringLiteral("CE"), QStringLiteral("DF"), QStringLiteral("ES"), QStringLiteral("GO"), QStringLiteral("MA"),
        QStringLiteral("MT"), QStringLiteral("MS"), QStringLiteral("MG"), QStringLiteral("PA"), QStringLiteral("PB"),
        QStringLiteral("PR"), QStringLiteral("PE"), QStringLiteral("PI"), QStringLiteral("RJ"), QStringLiteral("RN"),
        QStringLiteral("RS"), QStringLiteral("RO"), QStringLiteral("RR"), QStringLiteral("SC"), QStringLiteral("SP"),
        QStringLiteral("SE"), QStringLiteral("TO"),
    };
    // The pairs of letters A-Z of the list, by (first - 'A') * 26 + (second - 'A').
    static const std::bitset<26 * 26> pares = [] {
        std::bitset<26 * 26> r;
        for (const QString& u : unidades)
            r.set(static_cast<size_t>((u[0].unicode() - u'A') * 26 + (u[1].unicode() - u'A')));
        return r;
    }();
    const QStringView t = Aparado(uf);
    // Two ASCII letters, the usual case, are looked up as they are, upper-cased; anything
    // else through the full upper-casing.
    if (t.size() == 2 && t[0].unicode() < 0x80 && t[1].unicode() < 0x80) {
        const auto maiuscula = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
        const unsigned a = maiuscula(t[0].unicode()) - u'A', b = maiuscula(t[1].unicode()) - u'A';
        return a < 26 && b < 26 && pares.test(a * 26 + b);
    }
    return unidades.contains(t.toString().toUpper());
}

void ConfereTitulo(Linha& l) { conferencia::confereTudo(l); }

// ---------------------------------------------------------------- the banks' motives
// Each described beside the bank's reader, as codes of its motive table (descricao_banco.h).

const MotivosBanco& RecusasBradesco() { return RecusasDe("Bradesco"); }
const MotivosBanco& RecusasBMP() { return RecusasDe("BMP"); }
const MotivosBanco& RecusasBocomBBM107() { return RecusasDe("Bocom BBM"); }
const MotivosBanco& RecusasRendimento() { return RecusasDe("Rendimento"); }
const MotivosBanco& RecusasCreditPartners() { return RecusasDe("Credit Partners"); }
const MotivosBanco& RecusasFactoringNa() { return RecusasDe("Factoring NA"); }
const MotivosBanco& RecusasTrendBank() { return RecusasDe("TrendBank"); }
const MotivosBanco& RecusasItau() { return RecusasDe("Itaú"); }
const MotivosBanco& RecusasC6() { return RecusasDe("C6 Bank"); }

} // namespace kt::layouts
