/*
 * Finds, for a line of a bank's return, the title it pays and the account it belongs to, and
 * answers a few questions on return file names and retrieval settings. A reading starts with
 * IniciaLeitura, LinhaEmLeitura then says which line is current, and EncerraLeitura ends it. In
 * between, the state in Impl keeps answers by company, bank and account. The first lines also
 * serve as a sample: where a line holds its key or number, the other lines are read at the same
 * place and looked up together. What that guess does not find is asked alone, so the grouped
 * lookups save statements without deciding that a title does not exist.
 */
#include "retorno/casamento_partes.h"

#include "core/erros.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace casamento_retorno;

namespace retorno {

// The texts go into one arg call, which replaces all places in a single pass, so a "%1" inside a
// document number is not taken for a place to fill. With key 4512 and document "881/2" the message
// says "4512 (número 881/2)"; a blank document leaves the parentheses out.
NumeroDoBancoDivergente::NumeroDoBancoDivergente(double chave, const QString& daLinha, const QString& doTitulo,
                                                 const QString& documento)
    : Erro(QStringLiteral("a chave do título %1 é do título %1%2, de nosso número %3, e a linha traz o nosso número %4: "
                          "a linha não baixou nada")
               .arg(kt::FloatToStr(chave),
                    documento.trimmed().isEmpty() ? QString() : QStringLiteral(" (número %1)").arg(documento.trimmed()),
                    doTitulo.trimmed(), daLinha.trimmed()))
{
}

} // namespace retorno

// Impl keeps references to the connection, the form and the data set, not copies: all three must
// outlive this object.
TCasamentoRetorno::TCasamentoRetorno(kt::Connection& conexao, Formulario& formulario, kt::DataSet& cdsRetorno)
    : d_(new Impl(conexao, formulario, cdsRetorno))
{
}
// Defaulted here and not in the header, because Impl is a complete type only where
// casamento_partes.h is included.
TCasamentoRetorno::~TCasamentoRetorno() = default;

// Gives the file whose lines the grouped lookups sample. It does not drop the answers kept from a
// file read before; IniciaLeitura does that through LembraOcorrencias.
void TCasamentoRetorno::ArquivoEmLeitura(const QString& caminho)
{
    d_->arquivo = caminho;
    // With no current line the grouped lookups do not run, so a line index of the previous file
    // cannot be used to sample the new one.
    d_->linhaAtual = -1;
}

// The index counts from 0 over the lines as LinhasRetorno gives them. It must be set before the
// line's title is looked up: the places of the key and of the number are searched in the text of
// this line.
void TCasamentoRetorno::LinhaEmLeitura(int linha) { d_->linhaAtual = linha; }

// When false, no new grouped lookup is made and keys and numbers are asked one by one. The setting
// outlasts a reading: neither LembraOcorrencias nor esquece touches it.
void TCasamentoRetorno::ChavesJuntas(bool juntas) { d_->chavesJuntas = juntas; }

void TCasamentoRetorno::IniciaLeitura(const QString& caminho)
{
    // Turning the memory on also empties it, so that no account, key or number found for an
    // earlier file answers a line of this one.
    LembraOcorrencias(true);
    ArquivoEmLeitura(caminho);
}

// Besides the answers kept, this drops the file and the current line, so lookups made after the
// reading go to the database one at a time.
void TCasamentoRetorno::EncerraLeitura() { LembraOcorrencias(false); }

// The keys that the other lines hold where the line being read holds `chaveTitulo`,
// looked up in one statement with the answers kept. A guess: a key never asked this way
// is asked alone, as before.
void TCasamentoRetorno::Impl::procuraChavesDoArquivo(double chaveTitulo, double empresa)
{
    // The attempt is counted last in the chain, so only calls that could really sample the file
    // use one up. If the key is not found in the text of three such lines, the fourth call gives
    // up and the rest of the file's keys are asked alone.
    if (!chavesJuntas || chavesProcuradas || arquivo.isEmpty() || linhaAtual < 0 || ++tentativasDeChaves > 3)
        return;
    try {
        const kt::layouts::retorno::LinhasRetorno linhas(arquivo);
        auto lugares = ondeEsta(linhaEmLeitura(linhas), chaveTitulo);
        // A short key may turn up in dates, amounts and counters of the line. With more than three
        // places the sample would gather mostly unrelated numbers, so this line is passed over and
        // a later one may be tried.
        if (lugares.empty() || lugares.size() > 3)
            return;
        QSet<double> vistas;
        QList<double> lista;
        for (const QString& l : linhas)
            for (const auto& [inicio, tamanho] : lugares) {
                // mid cuts at the end of a shorter line, such as a header, and the size test then
                // drops the piece. Up to 15 digits a whole number fits a double exactly, which the
                // comparisons of keys below depend on.
                const QStringView campo = QStringView(l).mid(inicio, tamanho);
                if (campo.size() != tamanho || tamanho > 15)
                    continue;
                bool digitos = true;
                for (QChar c : campo)
                    digitos = digitos && c.isDigit();
                if (!digitos)
                    continue;
                // Read as a number, 000000004512 and 4512 are the same key. A field of zeros gives
                // 0 and is left out, since 0 means "no title" everywhere here.
                const double chave = static_cast<double>(campo.toLongLong());
                if (chave > 0 && !vistas.contains(chave)) {
                    vistas.insert(chave);
                    lista << chave;
                }
            }
        // Set before the statement runs: neither a file with a single key nor a statement that
        // fails is sampled again.
        chavesProcuradas = true;
        if (lista.size() < 2)
            return;
        // Each key asked starts at 0, which keeps "asked and not found" apart from "not asked"
        // (absent from the hash). LocalizaSequencialTitulo treats the two cases differently.
        QHash<double, double> achadas;
        for (double c : std::as_const(lista))
            achadas.insert(c, 0);
        // A part at a time: for the keys of a whole file at once the server reckoned a scan
        // of every title cheaper than their index, on a host with years of titles. The
        // parts go together (one round trip inside the import's transaction).
        kt::Query q(&conexao);
        q.SetSQL(sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber, ") + kNumerosDoTitulo +
                 sql(" FROM kevra_fin.titulo_receber t\n"
                     " WHERE t.sequencial_titulo_receber = ANY (CAST(:CHAVES AS numeric[]))\n   AND ") +
                 daEmpresa("t"));
        // The company is the same for every part and is bound once; only the list of keys changes
        // between one command and the next.
        q.ParamByName(QStringLiteral("EMPRESA")).SetAsFloat(empresa);
        std::vector<kt::Connection::Comando> partes;
        for (qsizetype inicio = 0; inicio < lista.size(); inicio += kTitulosPorParte) {
            q.ParamByName(QStringLiteral("CHAVES")).SetAsString(listaDeChaves(lista.mid(inicio, kTitulosPorParte)));
            partes.push_back(q.Comando());
        }
        const kt::Connection::Lote lidas = conexao.execBatch(partes);
        lidas.confirma();
        QHash<double, NumerosDoTitulo> numerosAchados;
        for (const kt::Result& r : lidas.resultados) {
            for (int i = 0; i < r.rows(); ++i) {
                const double chave = QString::fromLatin1(r.text(i, 0)).toDouble();
                auto it = achadas.find(chave);
                if (it != achadas.end()) {
                    *it = chave;
                    // The bank numbers are kept with the key, so that the check of the line's
                    // number needs no further statement.
                    numerosAchados.insert(chave, NumerosDoTitulo::DaLinha(r, i, 1));
                }
            }
        }
        // Titles take places in the order their keys first appear in the file, and keys without a
        // title take none: for keys 70, 80 and 90 with 80 not found, 70 gets place 0 and 90 place
        // 1. parteDasChaves divides these places into parts, so titles read close together are
        // asked together.
        QList<double> titulos;
        QHash<double, qsizetype> lugaresDosTitulos;
        for (double c : std::as_const(lista))
            if (achadas.value(c) != 0) {
                lugaresDosTitulos.insert(c, titulos.size());
                titulos << c;
            }
        // The state is replaced only after every statement has answered. The list of titles and
        // their places must change together, since a place is an index into the list.
        chaves = std::move(achadas);
        numerosDasChaves = std::move(numerosAchados);
        titulosDasChaves = std::move(titulos);
        lugarDasChaves = std::move(lugaresDosTitulos);
        empresaDasChaves = empresa;
    } catch (const kt::ConnectionLost&) {
        // A lost connection is not a failed guess: asking the keys alone would need the same
        // connection, so the caller has to know.
        throw;
    } catch (const std::exception&) {
        // A guess that could not be made: every key is asked alone.
        chaves.clear();
        numerosDasChaves.clear();
        titulosDasChaves.clear();
        lugarDasChaves.clear();
    }
}

double TCasamentoRetorno::Impl::tituloDoNumeroNoArquivo(const QString& nossoNumero, const QString& digitos, double codigoBanco,
                                                         double empresa, double conta)
{
    // Answers 0 for "not known here", upon which the caller asks the number alone. The first line
    // that gets this far is only counted, so a file with one such line is not read through for a
    // single number.
    if (!lembra || !chavesJuntas || arquivo.isEmpty() || linhaAtual < 0 || ++linhasPorNumero < 2)
        return 0;
    // An account of 0 or less means no account was given. Both are brought to 0 here so that they
    // make the same request, as the statement below also tests only for conta > 0.
    const PedidoDeNumeros pedido{bitsDoNumero(codigoBanco), bitsDoNumero(empresa), bitsDoNumero(conta > 0 ? conta : 0)};
    // Another bank, company or account makes a new request that replaces the answers kept, at most
    // three times in a reading. If lines alternate between accounts A and B, the requests are A,
    // B, A; from then on A is answered from memory and B line by line.
    if (!(numerosProcurados && pedido == pedidoDosNumeros) && tentativasDeNumeros < 3) {
        ++tentativasDeNumeros;
        numerosProcurados = true;
        // Noted before the file is sampled: if the sampling gives up or fails, later lines of the
        // same request find an empty hash and are asked alone, without going through the file
        // again.
        pedidoDosNumeros = pedido;
        numeros.clear();
        try {
            const kt::layouts::retorno::LinhasRetorno linhas(arquivo);
            const QString atual = linhaEmLeitura(linhas);
            const QString procurado = nossoNumero.trimmed();
            std::vector<qsizetype> lugares;
            // An empty number starts at -1 because indexOf finds an empty text at every position.
            // The search stops after a fourth place, enough for the test below to refuse the line.
            for (qsizetype i = procurado.isEmpty() ? -1 : atual.indexOf(procurado); i >= 0 && lugares.size() <= 3;
                 i = atual.indexOf(procurado, i + 1))
                lugares.push_back(i);
            if (lugares.empty() || lugares.size() > 3)
                return 0;
            QSet<QString> vistos;
            QStringList lista;
            for (const QString& l : linhas)
                for (qsizetype inicio : lugares) {
                    // The width is that of this line's trimmed number. A line whose number is
                    // longer or shorter gives a piece that may be no real number; it then finds
                    // nothing or is not asked for, as the answers are looked up by the line's
                    // whole number.
                    const QString campo = l.mid(inicio, procurado.size());
                    if (campo.size() != procurado.size())
                        continue;
                    // Separators are dropped and then the zeros in front, so "0012/345-6" becomes
                    // "123456". The caller's number goes through the same two steps before the
                    // lookup at the end; the keys match only while both sides do the same.
                    const QString lido = SomenteNumeros(campo);
                    if (lido.isEmpty() || lido.size() > 30)
                        continue;
                    const QString chave = comoNumeroLido(lido);
                    if (!vistos.contains(chave)) {
                        vistos.insert(chave);
                        lista << chave;
                    }
                }
            if (lista.size() < 2)
                return 0;
            const QString comando = titulosPorNumeros(conta > 0);
            for (qsizetype inicio = 0; inicio < lista.size(); inicio += kTitulosPorParte) {
                // The list is written as the server's array text, such as {123,456}. The items
                // hold digits only and so need no quoting.
                Valores v{{QStringLiteral("NUMEROS"), u'{' + lista.mid(inicio, kTitulosPorParte).join(u',') + u'}'},
                          {QStringLiteral("CODIGO_BANCO"), codigoBanco},
                          {QStringLiteral("EMPRESA"), empresa}};
                if (conta > 0)
                    v.insert(QStringLiteral("SEQ_CONTA"), conta);
                const kt::Result r = conexao.exec(comando, v);
                for (int i = 0; i < r.rows(); ++i)
                    numeros.insert(QString::fromLatin1(r.text(i, 0)), r.isNull(i, 1) ? 0 : QString::fromLatin1(r.text(i, 1)).toDouble());
            }
            // The titles found join those of the keys, after them, so that their data are
            // asked together too.
            for (const QString& chave : std::as_const(lista)) {
                const double titulo = numeros.value(chave, 0);
                // A title already found by its key keeps its place, and new ones go to the end.
                // The places given before do not move, so the parts counted from them still hold
                // the same titles.
                if (titulo > 0 && !lugarDasChaves.contains(titulo)) {
                    lugarDasChaves.insert(titulo, titulosDasChaves.size());
                    titulosDasChaves << titulo;
                }
            }
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (const std::exception&) {
            numeros.clear();   // every number is asked alone
        }
    }
    // The request is compared again because, with the attempts used up, the numbers kept may
    // belong to another account or bank, where the same number can be another title.
    return pedido == pedidoDosNumeros ? numeros.value(comoNumeroLido(digitos), 0) : 0;
}

// Goes from the surest search to the widest: the key, the number within the line's account, the
// number as the bank prints it, then the number in any account. Each step runs only while chave is
// still 0, so changing their order changes which title a line pays. Returns 0 when none finds it,
// and throws when the key's title has another bank number.
double TCasamentoRetorno::LocalizaSequencialTitulo(double codigoBanco, double chaveTitulo, const QString& nossoNumero,
                                                   double SeqConta)
{
    double chave = 0;
    const double empresa = d_->daLista("CODIGO_EMPRESA");
    if (chaveTitulo > 0 && d_->lembra)
        d_->procuraChavesDoArquivo(chaveTitulo, empresa);
    // The keys kept were asked for one company and answer only for it. The search stays below
    // procuraChavesDoArquivo, which may replace the hash and would leave an earlier iterator
    // invalid.
    const auto guardada = d_->lembra && d_->empresaDasChaves == empresa ? d_->chaves.constFind(chaveTitulo) : d_->chaves.constEnd();
    NumerosDoTitulo numerosPelaChave;
    // Besides the key, it fills numerosPelaChave for the check further down. The empty case
    // returns 0.0 and not 0 because both returns of the lambda must have the same type.
    const auto porChave = [&] {
        const QVariantList linha =
            primeiraLinha(d_->conexao, sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber, ") + kNumerosDoTitulo +
                              sql(" FROM kevra_fin.titulo_receber t\n"
                                  " WHERE t.sequencial_titulo_receber = CAST(:CHAVE AS numeric)\n   AND ") +
                              daEmpresa("t"),
                          {{QStringLiteral("CHAVE"), chaveTitulo}, {QStringLiteral("EMPRESA"), empresa}});
        if (linha.isEmpty())
            return 0.0;
        numerosPelaChave = NumerosDoTitulo::DaLinha(linha, 1);
        return numero(linha[0]);
    };
    if (chaveTitulo > 0 && guardada != d_->chaves.constEnd()) {
        // A kept 0 means the key was asked with the others and had no title; the line goes on to
        // the searches by number only after porChave confirms it.
        chave = *guardada;
        numerosPelaChave = d_->numerosDasChaves.value(chave);
        // No title by the keys asked together: asked alone before the searches by bank
        // number, which would match the line to another title or to none. A title found
        // alone that the keys asked together missed is an error, never a line without it.
        if (chave == 0 && porChave() != 0)
            throw Erro(QStringLiteral("O título de chave %1 existe, mas a consulta dos títulos do arquivo não o encontrou: "
                                      "a linha não foi importada. Importe o arquivo novamente.")
                           .arg(kt::FloatToStr(chaveTitulo)));
    } else if (chaveTitulo > 0) {
        chave = porChave();
    }
    // A key is believed only when the bank's number agrees: a key read from the wrong
    // place, cut or another system's names a real title, another one.
    if (chave > 0 && !numerosPelaChave.Concordam(codigoBanco, nossoNumero))
        throw ::retorno::NumeroDoBancoDivergente(chaveTitulo, nossoNumero, numerosPelaChave.proprio(), numerosPelaChave.documento());
    // Compared as numbers: leading zeros and anything but digits do not count.
    const QString digitos = SomenteNumeros(nossoNumero);
    // The account is left out on purpose: the search within the account adds it to a copy, and the
    // last search, over any account, uses these values as they are.
    const Valores porNumero{
        {QStringLiteral("NOSSO_NUMERO"), digitos}, {QStringLiteral("CODIGO_BANCO"), codigoBanco}, {QStringLiteral("EMPRESA"), empresa}};
    if (chave == 0 && !digitos.isEmpty()) {
        // The answers gathered from the file come first. A 0 from them may only mean the number
        // was not asked, hence the statement of its own that follows.
        chave = d_->tituloDoNumeroNoArquivo(nossoNumero, digitos, codigoBanco, empresa, SeqConta);
        if (chave == 0) {
            Valores v = porNumero;
            if (SeqConta > 0)
                v.insert(QStringLiteral("SEQ_CONTA"), SeqConta);
            chave = numero(primeiroValor(d_->conexao, tituloPorNumero(true, SeqConta > 0), v));
        }
    }
    // Takes the number as the line writes it, not its digits, since it is compared with the
    // printed form. It therefore also runs for a number without any digit.
    if (chave == 0 && !nossoNumero.isEmpty())
        chave = d_->porNumeroCalculado(codigoBanco, nossoNumero, empresa);
    // The widest search comes last: the same number may exist in two accounts, and a title of the
    // line's own account must win.
    if (chave == 0 && !digitos.isEmpty())
        chave = numero(primeiroValor(d_->conexao, tituloPorNumero(false, false), porNumero));
    d_->f.ProcessaEventos();
    return chave;
}

// The first open title whose number, as the bank prints it, is the line's. While a file is
// read the numbers the host computes are read once for the bank and company; the stored
// numbers are asked line by line through their index.
double TCasamentoRetorno::Impl::porNumeroCalculado(double codigoBanco, const QString& nossoNumero, double empresa)
{
    const Valores valores{{QStringLiteral("NOSSO_NUMERO"), nossoNumero},
                          {QStringLiteral("CODIGO_BANCO"), codigoBanco},
                          {QStringLiteral("EMPRESA"), empresa}};
    // Outside a reading, or for a bank without a computed number, one statement for the line does
    // the whole search and nothing is kept.
    if (!lembra || numeroCalculadoDoBanco(codigoBanco).isEmpty())
        return numero(primeiroValor(conexao, tituloPorNumeroCalculado(codigoBanco), valores));
    const double gravado = numero(primeiroValor(conexao,
        sql("/*PRG #7885*/\n") + titulosPeloNumeroGravado(codigoBanco) + sql(" ORDER BY 1 LIMIT 1"), valores));
    // Seventeen significant digits tell any two doubles apart, and the bar keeps bank 1 with
    // company 23 from reading as bank 12 with company 3.
    const QString banco = QString::number(codigoBanco, 'g', 17) + u'|' + QString::number(empresa, 'g', 17);
    auto it = calculados.constFind(banco);
    if (it == calculados.constEnd()) {
        const kt::Result r = conexao.exec(sql("/*PRG #7885*/\n") + numerosCalculadosDoBanco(codigoBanco),
                                          {{QStringLiteral("CODIGO_BANCO"), codigoBanco}, {QStringLiteral("EMPRESA"), empresa}});
        QHash<QString, double> numeros;
        // Titles without a computed number are skipped. insert replaces, so if two rows hold the
        // same number the later one stays: the order of the statement's rows decides which title
        // is found.
        for (int i = 0; i < r.rows(); ++i)
            if (!r.isNull(i, 0))
                numeros.insert(QString::fromUtf8(r.text(i, 0)), QString::fromLatin1(r.text(i, 1)).toDouble());
        // Kept even when empty, so a bank without open titles of this kind is not asked again on
        // every line.
        it = calculados.insert(banco, std::move(numeros));
    }
    const double calculado = it->value(nossoNumero, 0);
    // With one side at 0 the sum is the other one: 0 and 881 give 881, where the minimum would
    // give 0 and lose the title. With both found, say 900 and 881, the lower key is taken.
    if (gravado == 0 || calculado == 0)
        return gravado + calculado;
    return std::min(gravado, calculado);
}

// The identifier is compared as a number through comoNumero, which gives NULL for a text with
// anything but digits: such titles do not match, instead of making the cast fail. Where several
// titles share the identifier, the lowest key is taken.
double TCasamentoRetorno::LocalizaTituloFactoring(double /*codigoBanco: any bank*/, double identificadorTitulo)
{
    if (identificadorTitulo <= 0)
        return 0;
    return numero(primeiroValor(d_->conexao, sql("/*PRG #7885*/\nSELECT t.sequencial_titulo_receber FROM kevra_fin.titulo_receber t\n WHERE ") +
                                    comoNumero(QStringLiteral("t.identificador_titulo_banco")) +
                                    sql(" = CAST(:IDENTIFICADOR AS numeric)\n   AND ") + daEmpresa("t") +
                                    sql("\n ORDER BY t.sequencial_titulo_receber LIMIT 1"),
                                {{QStringLiteral("IDENTIFICADOR"), identificadorTitulo}, {QStringLiteral("EMPRESA"), d_->daLista("CODIGO_EMPRESA")}}));
}

// chaveConta goes in as the key read from the line and comes out as the account to use, or 0. The
// searches run from the key to looser comparisons, and the first that finds an account ends them.
// Accounts found by the key, the account number or the company's identification may then give way
// to a settlement account, which depends on the title and the portfolio.
void TCasamentoRetorno::LocalizaChaveConta(double codigoBanco, double numeroConta, const QString& identificacaoEmpresaBanco,
                                           double chaveTitulo, double& chaveConta, double& chaveContaOriginal,
                                           double& cobrancaCaucionada, double carteirabanco)
{
    // Stays 0 until a search finds an account, which is what the test before the settlement
    // account looks at.
    chaveContaOriginal = 0;
    // Saved before chaveConta is cleared: it is needed by the first search and is part of the key
    // of the kept answer.
    const double chaveLida = chaveConta;
    chaveConta = 0;
    const QVariant banco(codigoBanco);
    const QVariant empresa(d_->daLista("CODIGO_EMPRESA"));
    const DadosDaConta dados{bitsDoNumero(codigoBanco), bitsDoNumero(numeroConta), identificacaoEmpresaBanco,
                             bitsDoNumero(chaveLida), bitsDoNumero(empresa.toDouble())};
    if (d_->lembra) {
        const auto achada = d_->contas.constFind(dados);
        if (achada != d_->contas.constEnd()) {
            chaveConta = achada->chave;
            chaveContaOriginal = achada->original;
            cobrancaCaucionada = achada->caucionada;
            // The answer kept is the account before settlement, because title and portfolio are
            // not part of its key. The settlement account is worked out again for each line; 0
            // leaves the account found.
            if (achada->liquidacao) {
                const double liquidacao = contaDeLiquidacao(chaveContaOriginal, chaveTitulo, carteirabanco);
                if (liquidacao != 0)
                    chaveConta = liquidacao;
            }
            return;
        }
    }
    // A key read from the line names an account of the reader's bank and the return's
    // company, or none; a reader that names no bank (it finds the account by the key alone)
    // an account of the return's bank.
    if (chaveLida > 0)
        Impl::achouConta(primeiraLinha(d_->conexao, contaComoLinha(sql("  FROM kevra_fin.conta_corrente c\n"
                                                                       "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia"),
                                                                   sql("c.sequencial_conta_corrente = CAST(:CHAVE AS numeric)\n"
                                                                       "   AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n   AND ") +
                                                                       daEmpresa("c")),
                                       {{QStringLiteral("CHAVE"), chaveLida},
                                        {QStringLiteral("CODIGO_BANCO"), codigoBanco != 0 ? banco : QVariant(d_->daLista("CODIGO_BANCO"))},
                                        {QStringLiteral("EMPRESA"), empresa}}),
                         chaveConta, chaveContaOriginal, cobrancaCaucionada);

    const QString numeroComoConta = sql(" = CAST(:NUMERO_CONTA AS numeric)");
    // Does nothing once an account was found, so the order of the calls below is the order of
    // preference. The name given in parametro must be the one used in the condition.
    auto procura = [&](const QString& condicao, const char* parametro, const QVariant& valor) {
        if (chaveConta == 0)
            Impl::achouConta(primeiraLinha(d_->conexao, contaAtivaDoBanco(condicao),
                                           {{QStringLiteral("CODIGO_BANCO"), banco},
                                            {QStringLiteral("EMPRESA"), empresa},
                                            {QString::fromLatin1(parametro), valor}}),
                             chaveConta, chaveContaOriginal, cobrancaCaucionada);
    };
    const QString identificacaoNumero = sql("CAST(:IDENTIFICACAO AS numeric)");
    const QString identificacaoTexto = sql("CAST(:IDENTIFICACAO AS varchar)");
    const QString digitosIdentificacao = sql("kevra.so_numero(c.identificacao_empresa_cobranca)");

    procura(comoNumero(QStringLiteral("c.numero_conta")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    // The identification is compared first as a number, so that 000123 finds 123, and then, in the
    // next search, as text, for identifications that are not plain numbers.
    procura(QStringLiteral("(%1 = %2 OR CAST(%3 AS numeric) = %2)")
                .arg(comoNumero(QStringLiteral("c.codigo_empresa_banco")), identificacaoNumero, digitosIdentificacao),
            "IDENTIFICACAO", ConverteValor(identificacaoEmpresaBanco, 0));
    procura(QStringLiteral("(c.codigo_empresa_banco = %1 OR %2 = %1)").arg(identificacaoTexto, digitosIdentificacao),
            "IDENTIFICACAO", identificacaoEmpresaBanco);

    if (chaveContaOriginal > 0) {
        // Kept before the settlement account replaces chaveConta. Kept afterwards, this title's
        // settlement account would be handed to the lines of other titles with the same account
        // data.
        if (d_->lembra)
            d_->contas.insert(dados, {chaveConta, chaveContaOriginal, cobrancaCaucionada, true});
        const double liquidacao = contaDeLiquidacao(chaveContaOriginal, chaveTitulo, carteirabanco);
        if (liquidacao != 0)
            chaveConta = liquidacao;
        return;   // an account was found: the searches below do not run
    }

    // For lines that give the check digit joined to the number: account 12345 with digit 6 is
    // found by 123456. A digit such as X makes the joined text no number, and the account does not
    // match here.
    procura(comoNumero(QStringLiteral("concat(c.numero_conta, c.digito)")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    if (codigoBanco == 748)
        procura(comoNumero(QStringLiteral("c.codigo_cedente")) + numeroComoConta, "NUMERO_CONTA", numeroConta);
    // Found here (or not at all), the account has no settlement account looked up.
    if (d_->lembra)
        d_->contas.insert(dados, {chaveConta, chaveContaOriginal, cobrancaCaucionada, false});
}

// Turning it on and turning it off both start from an empty memory, so a second call with true in
// the middle of a reading discards what was gathered.
void TCasamentoRetorno::LembraOcorrencias(bool ligado)
{
    // The requests sent ahead are handled apart, since esquece does not touch them.
    d_->largaAdiantados();
    d_->lembra = ligado;
    d_->instrucoes.clear();
    d_->liquidas.clear();
    d_->descricoes.clear();
    d_->esquece();
    // Only turning off forgets the file and the line; a file given before the memory is turned on
    // stays in use.
    if (!ligado) {
        d_->arquivo.clear();
        d_->linhaAtual = -1;
    }
}

// True means the file may be taken: either the account asks for no check, or the name fits a
// pattern registered for the bank or for the account.
bool TCasamentoRetorno::NomeArquivoPadraoBanco(double CodigoBanco, const QString& NomeArquivo)
{
    const double conta = d_->daLista("SEQUENCIAL_CONTA_CORRENTE");
    if (!ValidarPadraoNomeArquivo(conta))
        return true;
    // Only the name counts, without its folder, and in capitals like the registered prefix and
    // extension in the statement. For "cb0101.ret" the name is "CB0101.RET" and the extension
    // "RET".
    const QString nome = QFileInfo(NomeArquivo).fileName().toUpper();
    const QString extensao = QFileInfo(NomeArquivo.trimmed()).suffix().toUpper().left(10);
    // The registered prefix is a pattern of its own (no escape character, as the host's
    // database reads it); the file name is only ever the value it is matched against.
    const QString padrao = sql("CAST(:NOME AS varchar) LIKE COALESCE(upper(%1.prefixo_retorno), '') || '%' ESCAPE ''\n"
                               "   AND upper(%1.extensao_retorno) = CAST(:EXTENSAO AS varchar)");
    // One match is enough, of the bank's row or the account's. An empty prefix leaves the pattern
    // "%", which fits every name, but the extension must still be equal, so a row without one does
    // not match. The "%" before the quote is kept by arg, which replaces only a "%" followed by a
    // number.
    const QVariant linha = primeiroValor(d_->conexao,
        sql("/*PRG #7885*/\n"
            "SELECT 1 FROM kevra_fin.banco b\n"
            " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND ") +
            padrao.arg(QStringLiteral("b")) +
            sql("\nUNION ALL\n"
                "SELECT 1 FROM kevra_fin.conta_corrente c\n"
                "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
                " WHERE a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
                "   AND (c.sequencial_conta_corrente = CAST(:CONTA AS numeric) OR CAST(:CONTA AS numeric) = 0)\n"
                "   AND ") +
            padrao.arg(QStringLiteral("c")) + sql("\n LIMIT 1"),
        {{QStringLiteral("CODIGO_BANCO"), CodigoBanco},
         {QStringLiteral("CONTA"), conta},
         {QStringLiteral("NOME"), nome},
         {QStringLiteral("EXTENSAO"), extensao}});
    return !linha.isNull();
}

bool TCasamentoRetorno::ValidarPadraoNomeArquivo(double SeqContaCorrente)
{
    // Without an account there is no setting to follow, and so no check.
    if (SeqContaCorrente <= 0)
        return false;
    const QVariantList linha = primeiraLinha(d_->conexao, sql("/*PRG #7885*/\nSELECT COALESCE(valida_prefixo_ext_retorno, 0)\n"
                                                              "  FROM kevra_fin.conta_corrente WHERE sequencial_conta_corrente = CAST(:CONTA AS numeric)"),
                                             {{QStringLiteral("CONTA"), SeqContaCorrente}});
    // An account that is not found has its file names checked; one whose flag is empty does not,
    // since COALESCE turns it into 0.
    return linha.isEmpty() || numero(linha.first()) == 1;
}

QString TCasamentoRetorno::TipoComplemento(double ACod)
{
    return kt::VariantToStr(primeiroValor(d_->conexao, sql("/*PRG #7885*/\nSELECT tipo_complemento FROM kevra_fin.instrucao_cobranca\n"
                                                           " WHERE codigo_instrucao_cobranca = CAST(:CODIGO AS numeric)"),
                                          {{QStringLiteral("CODIGO"), ACod}}));
}

// Asks the host's return configuration for the three values together. The answer is not kept, even
// during a reading.
double TCasamentoRetorno::TipoBaixaContaRetorno(double titulo, double conta, double carteiraBanco)
{
    const QVariant v = primeiroValor(d_->conexao, daFuncaoDeRetorno("codigo_tipo_baixa"), {{QStringLiteral("CONTA"), conta},
                                                                            {QStringLiteral("TITULO"), titulo},
                                                                            {QStringLiteral("CARTEIRA"), carteiraBanco}});
    // An empty text is caught before the conversion, because numero gives 0 by itself only for a
    // null.
    return kt::VariantToStr(v).isEmpty() ? 0 : numero(v);
}

// Gives the retrieval setting of the account, or the bank's when the account has none. A conta of
// 0 accepts any account of the bank, and the lowest key is taken.
QString TCasamentoRetorno::BuscaRetornoCobrancaConta(double codigo_banco, double conta, double& seqConta)
{
    // Bank and accounts side by side: the bank's name is the fallback of every account.
    const QVariantList linha = primeiraLinha(d_->conexao,
        sql("/*PRG #7885*/\n"
            "SELECT c.retorno_cobranca_eletronica AS da_conta, b.retorno_cobranca_eletronica AS do_banco,\n"
            "       c.sequencial_conta_corrente\n"
            "  FROM kevra_fin.banco b\n"
            " CROSS JOIN kevra_fin.conta_corrente c\n"
            "  JOIN kevra_fin.agencia a ON a.sequencial_agencia = c.sequencial_agencia\n"
            " WHERE b.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND a.codigo_banco = CAST(:CODIGO_BANCO AS numeric)\n"
            "   AND (CAST(:CONTA AS numeric) = 0 OR ") +
            comoNumero(QStringLiteral("c.numero_conta")) +
            sql(" = CAST(:CONTA AS numeric))\n"
                " ORDER BY c.sequencial_conta_corrente LIMIT 1"),
        {{QStringLiteral("CODIGO_BANCO"), codigo_banco}, {QStringLiteral("CONTA"), conta}});
    // The row comes from joining the bank with its accounts, so a bank without a matching account
    // gives none, and its own setting is not returned either.
    if (linha.isEmpty()) {
        seqConta = 0;
        return QString();
    }
    // Set even when the text returned is the bank's: the caller still learns which account was
    // chosen.
    seqConta = numero(linha[2]);
    const QString daConta = TrimControles(kt::VariantToStr(linha[0]));
    return daConta.isEmpty() ? TrimControles(kt::VariantToStr(linha[1])) : daConta;
}
