#include "retorno/casamento_partes.h"

#include "core/erros.h"
#include "core/rotinas.h"
#include "core/texto_banco.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

using namespace casamento_retorno;

namespace retorno {

ValoresPagamento ValoresDoPagamento(double aberto, double pago, bool noPrazoDoDesconto, double percentualDesconto)
{
    ValoresPagamento v;
    v.bruto = pago;
    if (pago > aberto) {
        v.acrescimo = pago - aberto;
        v.bruto = aberto;
    } else if (noPrazoDoDesconto && percentualDesconto > 0) {
        // Paid in full by the discount date, the bank kept nothing back: no discount.
        v.desconto = std::min(aberto * percentualDesconto / 100, aberto - pago);
        v.bruto = pago + v.desconto;
    } else if (pago < aberto && pago != 0) {
        v.desconto = aberto - pago;
        v.bruto = aberto;
    }
    return v;
}

} // namespace retorno

double TCasamentoRetorno::contaDeLiquidacao(double conta, double titulo, double carteiraBanco)
{
    const auto pergunta = [&] {
        return numero(primeiroValor(d_->conexao, daFuncaoDeRetorno("sequencial_conta_liquidacao"), {{QStringLiteral("CONTA"), conta},
                                                                                    {QStringLiteral("TITULO"), titulo},
                                                                                    {QStringLiteral("CARTEIRA"), carteiraBanco}}));
    };
    if (!d_->lembra)
        return pergunta();
    const ArgumentosDoRetorno argumentos = argumentosDoRetorno(conta, titulo, carteiraBanco);
    auto it = d_->liquidacoes.constFind(argumentos);
    if (it == d_->liquidacoes.constEnd()) {
        d_->pedeLiquidacoesDoArquivo(conta, titulo, carteiraBanco);
        it = d_->liquidacoes.constFind(argumentos);
        if (it == d_->liquidacoes.constEnd())
            it = d_->liquidacoes.insert(argumentos, pergunta());
    }
    return *it;
}

// The settlement accounts of an account and bank portfolio for the part of the titles the
// file's keys found that holds a title, in one statement that asks the host for each title
// on its own; once per account, bank portfolio and part, for up to four accounts and bank
// portfolios.
void TCasamentoRetorno::Impl::pedeLiquidacoesDoArquivo(double conta, double titulo, double carteiraBanco)
{
    const auto lugar = lugarDasChaves.constFind(titulo);
    if (titulosDasChaves.size() < 2 || lugar == lugarDasChaves.constEnd())
        return;
    const ContaECarteira par{bitsDoNumero(conta), bitsDoNumero(carteiraBanco)};
    const ParteDasLiquidacoes pedido{par, *lugar / kTitulosPorParte};
    if (liquidacoesDoArquivo.contains(pedido) || (!contasDasLiquidacoes.contains(par) && contasDasLiquidacoes.size() >= 4))
        return;
    liquidacoesDoArquivo.insert(pedido);
    contasDasLiquidacoes.insert(par);
    const QList<double> titulos = parteDasChaves(titulo);
    try {
        if (liquidacoesDoLoteAdiantado(conta, carteiraBanco, pedido.parte, titulos))
            return;
        std::optional<kt::Result> r = tomaAdiantado(false, conta, 0, carteiraBanco, pedido.parte);
        if (!r)
            r = conexao.exec(liquidacoesDosTitulos(), {{QStringLiteral("TITULOS"), listaDeChaves(titulos)},
                                                       {QStringLiteral("CONTA"), conta},
                                                       {QStringLiteral("CARTEIRA"), carteiraBanco}});
        guardaLiquidacoes(*r, conta, carteiraBanco, titulos);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // Not asked together: every title is asked alone.
    }
}

// The settlement accounts of a part from the title data asked ahead for it with the
// account as original account and the same bank portfolio (the same call of the host's
// configuration): taken when every title of the part has its one row there; otherwise they
// are asked as before.
bool TCasamentoRetorno::Impl::liquidacoesDoLoteAdiantado(double conta, double carteiraBanco, qsizetype parte,
                                                         const QList<double>& titulos)
{
    const auto mesmo = [&](const Adiantado& a) {
        return a.lote && a.parte == parte && bitsDoNumero(a.original) == bitsDoNumero(conta) &&
               bitsDoNumero(a.carteiraBanco) == bitsDoNumero(carteiraBanco);
    };
    if (std::none_of(adiantados.begin(), adiantados.end(), mesmo))
        return false;
    recebeAdiantados();
    const auto it = std::find_if(adiantados.begin(), adiantados.end(), [&](const Adiantado& a) { return mesmo(a) && a.resposta; });
    if (it == adiantados.end())
        return false;
    const kt::Result& r = *it->resposta;
    int colunaTitulo = -1, colunaLiquidacao = -1;
    for (int c = 0; c < r.columns(); ++c) {
        const QString nome = r.columnName(c);
        if (nome.compare(QLatin1String("sequencial_titulo_receber"), Qt::CaseInsensitive) == 0)
            colunaTitulo = c;
        else if (nome.compare(QLatin1String("liquidacao_do_retorno"), Qt::CaseInsensitive) == 0)
            colunaLiquidacao = c;
    }
    if (colunaTitulo < 0 || colunaLiquidacao < 0)
        return false;
    QHash<double, std::optional<double>> achadas;   // no value: more than one row
    for (int i = 0; i < r.rows(); ++i) {
        const double t = QString::fromLatin1(r.text(i, colunaTitulo)).toDouble();
        const double liquidacao = r.isNull(i, colunaLiquidacao) ? 0 : QString::fromLatin1(r.text(i, colunaLiquidacao)).toDouble();
        if (achadas.contains(t))
            achadas[t].reset();
        else
            achadas.insert(t, liquidacao);
    }
    for (double t : titulos) {
        const auto a = achadas.constFind(t);
        if (a == achadas.constEnd() || !*a)
            return false;
    }
    for (double t : titulos)
        liquidacoes.insert(argumentosDoRetorno(conta, t, carteiraBanco), *achadas.value(t));
    return true;
}

void TCasamentoRetorno::Impl::guardaLiquidacoes(const kt::Result& r, double conta, double carteiraBanco,
                                                const QList<double>& titulos)
{
    QHash<double, double> achadas;
    for (double t : titulos)
        achadas.insert(t, 0);   // no row: no settlement account, as alone
    for (int i = 0; i < r.rows(); ++i) {
        const double t = QString::fromLatin1(r.text(i, 0)).toDouble();
        if (achadas.contains(t) && !r.isNull(i, 1))
            achadas[t] = QString::fromLatin1(r.text(i, 1)).toDouble();
    }
    for (auto it = achadas.cbegin(); it != achadas.cend(); ++it)
        liquidacoes.insert(argumentosDoRetorno(conta, it.key(), carteiraBanco), it.value());
}

std::unique_ptr<kt::Query> TCasamentoRetorno::Impl::consultaDoLote(const Lote& lote, const QList<double>& titulos)
{
    auto q = std::make_unique<kt::Query>(&conexao, QStringLiteral("qryLocalizaTitulo"));
    q->SetSQL(sqlLocalizaTitulosNaLeitura());
    q->ParamByName(QStringLiteral("TITULOS")).SetAsString(listaDeChaves(titulos));
    q->ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(lote.conta);
    q->ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(lote.original);
    q->ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(lote.carteiraBanco);
    q->ParamByName(QStringLiteral("MORA")).SetValue(moraDaConfiguracao());
    return q;
}

void TCasamentoRetorno::Impl::abreLote(Lote& lote, const QList<double>& titulos)
{
    std::unique_ptr<kt::Query> dados;
    if (std::optional<kt::Result> r =
            tomaAdiantado(true, lote.conta, lote.original, lote.carteiraBanco, lote.parte, &dados)) {
        dados->OpenWith(*r);
    } else {
        dados = consultaDoLote(lote, titulos);
        dados->Open();
    }
    lote.dados = std::move(dados);
    guardaLinhasDoLote(lote, titulos);
}

void TCasamentoRetorno::Impl::guardaLinhasDoLote(Lote& lote, const QList<double>& titulos)
{
    kt::Query& q = *lote.dados;
    for (double t : titulos)
        lote.titulos.insert(t);
    const kt::Field& chave = q.FieldByName(QStringLiteral("SEQUENCIAL_TITULO_RECEBER"));
    int n = 0;
    for (q.First(); !q.Eof(); q.Next()) {
        ++n;
        const double t = chave.AsFloat();
        lote.linhas.insert(t, lote.linhas.contains(t) ? -1 : n);
    }
}

// Sent once the first batch of a part is open (see Adiantado): for the next part, the
// title data of this part's batches, and the settlement accounts of the accounts and bank
// portfolios asked for in this part that those title data do not bring; each request a
// group of its own.
void TCasamentoRetorno::Impl::adiantaProximaParte(qsizetype parte)
{
    kt::Connection& c = conexao;
    if (!lembra || !c.InTransaction())
        return;
    recebeAdiantados();
    if (c.GruposEnviados())
        return;   // another's groups: nothing is sent before their answer is taken
    const qsizetype proxima = parte + 1;
    if (proxima * kTitulosPorParte >= titulosDasChaves.size())
        return;
    // What was asked ahead for this part and not taken stays for its lines; earlier parts' goes.
    std::erase_if(adiantados, [parte](const Adiantado& a) { return a.parte < parte; });
    for (const Adiantado& a : adiantados)
        if (a.parte == proxima)
            return;
    const QList<double> titulos = titulosDasChaves.mid(proxima * kTitulosPorParte, kTitulosPorParte);
    const QString lista = listaDeChaves(titulos);
    std::vector<std::vector<kt::Connection::Comando>> grupos;
    const size_t antes = adiantados.size();
    for (const auto& l : lotes) {
        if (l->parte != parte || !l->dados)
            continue;
        const bool aberto = std::any_of(lotes.begin(), lotes.end(), [&l, proxima](const auto& o) {
            return o->parte == proxima && o->conta == l->conta && o->original == l->original &&
                   o->carteiraBanco == l->carteiraBanco;
        });
        if (aberto)
            continue;
        Adiantado a;
        a.lote = true;
        a.conta = l->conta;
        a.original = l->original;
        a.carteiraBanco = l->carteiraBanco;
        a.parte = proxima;
        a.dados = consultaDoLote(*l, titulos);
        grupos.push_back({a.dados->Comando()});
        adiantados.push_back(std::move(a));
    }
    for (const ParteDasLiquidacoes& p : liquidacoesDoArquivo) {
        if (p.parte != parte || liquidacoesDoArquivo.contains({p.par, proxima}))
            continue;
        // The title data asked for this account as original and this bank portfolio
        // bring these settlement accounts with them.
        const bool nosDados =
            std::any_of(adiantados.begin() + static_cast<qsizetype>(antes), adiantados.end(), [&p](const Adiantado& a) {
                return a.lote && bitsDoNumero(a.original) == p.par.first && bitsDoNumero(a.carteiraBanco) == p.par.second;
            });
        if (nosDados)
            continue;
        Adiantado a;
        a.conta = std::bit_cast<double>(p.par.first);
        a.carteiraBanco = std::bit_cast<double>(p.par.second);
        a.parte = proxima;
        kt::Query q(&c);
        q.SetSQL(liquidacoesDosTitulos());
        q.ParamByName(QStringLiteral("TITULOS")).SetAsString(lista);
        q.ParamByName(QStringLiteral("CONTA")).SetAsFloat(a.conta);
        q.ParamByName(QStringLiteral("CARTEIRA")).SetAsFloat(a.carteiraBanco);
        grupos.push_back({q.Comando()});
        adiantados.push_back(std::move(a));
    }
    if (grupos.empty())
        return;
    try {
        c.EnviaGrupos(std::move(grupos));
        adiantadosNoAr = true;
        inicioNoAr = static_cast<size_t>(antes);
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // Not sent: the next part is asked when its lines come.
        adiantados.erase(adiantados.begin() + antes, adiantados.end());
    }
}

// The answer of what was asked ahead, kept with each request: a request whose group did
// not run (it failed, or came after one that did) keeps none and is asked when needed.
void TCasamentoRetorno::Impl::recebeAdiantados()
{
    if (!adiantadosNoAr)
        return;
    adiantadosNoAr = false;
    try {
        kt::Connection::Grupos g = conexao.RecebeGrupos();
        size_t i = inicioNoAr;   // the groups' requests, in their order
        for (std::vector<kt::Result>& resultados : g.resultados) {
            if (i >= adiantados.size())
                break;
            if (!resultados.empty())
                adiantados[i].resposta = std::move(resultados.front());
            ++i;
        }
    } catch (const kt::ConnectionLost&) {
        throw;
    } catch (const std::exception&) {
        // No answer: each request is asked when needed.
    }
}

// The answer asked ahead for a request, taken from what was kept (with the batch's
// statement for title data); none when it was not asked ahead or did not run.
std::optional<kt::Result> TCasamentoRetorno::Impl::tomaAdiantado(bool lote, double conta, double original, double carteiraBanco,
                                                                 qsizetype parte, std::unique_ptr<kt::Query>* dados)
{
    const auto mesmo = [&](const Adiantado& a) {
        return a.lote == lote && a.parte == parte && bitsDoNumero(a.conta) == bitsDoNumero(conta) &&
               bitsDoNumero(a.carteiraBanco) == bitsDoNumero(carteiraBanco) &&
               (!lote || bitsDoNumero(a.original) == bitsDoNumero(original));
    };
    auto it = std::find_if(adiantados.begin(), adiantados.end(), mesmo);
    if (it == adiantados.end())
        return std::nullopt;
    recebeAdiantados();
    it = std::find_if(adiantados.begin(), adiantados.end(), mesmo);
    std::optional<kt::Result> r = std::move(it->resposta);
    if (r && dados)
        *dados = std::move(it->dados);
    adiantados.erase(it);
    return r;
}

// The end of a reading (or of what it kept): the answer of what was asked ahead is taken
// and dropped. Never raises: it runs as a reading ends, however it ends; a lost session
// is raised by the next statement.
void TCasamentoRetorno::Impl::largaAdiantados()
{
    try {
        recebeAdiantados();
    } catch (...) {
    }
    adiantadosNoAr = false;
    adiantados.clear();
}

// The batch holding the title data of a title for these accounts and bank portfolio; made
// the first time, for the part of the titles the file's keys found that holds it, for up
// to four accounts, original accounts and bank portfolios. Null when the title is to be
// asked alone.
const kt::DataSet* TCasamentoRetorno::Impl::dadosDoLote(double conta, double original, double titulo, double carteiraBanco,
                                                       bool& temLinha)
{
    const auto lugar = lugarDasChaves.constFind(titulo);
    if (!lembra || titulosDasChaves.size() < 2 || lugar == lugarDasChaves.constEnd())
        return nullptr;
    const qsizetype parte = *lugar / kTitulosPorParte;
    Lote* lote = nullptr;
    bool grupoConhecido = false;
    size_t doGrupo = 0;
    const Lote* maisAntigo = nullptr;   // of the group, the one taken longest ago
    for (const auto& l : lotes)
        if (l->conta == conta && l->original == original && l->carteiraBanco == carteiraBanco) {
            grupoConhecido = true;
            if (l->parte == parte)
                lote = l.get();
            ++doGrupo;
            if (!maisAntigo || l->uso < maisAntigo->uso)
                maisAntigo = l.get();
        }
    if (!lote) {
        if (!grupoConhecido && gruposDeLotes >= 4)
            return nullptr;
        if (!grupoConhecido)
            ++gruposDeLotes;
        auto novo = std::make_unique<Lote>();
        novo->conta = conta;
        novo->original = original;
        novo->carteiraBanco = carteiraBanco;
        novo->parte = parte;
        try {
            abreLote(*novo, parteDasChaves(titulo));
        } catch (const kt::ConnectionLost&) {
            throw;
        } catch (const std::exception&) {
            // Not asked together: every title is asked alone.
            novo->dados.reset();
            novo->linhas.clear();
            novo->titulos.clear();
        }
        if (doGrupo >= kLotesPorGrupo)
            std::erase_if(lotes, [maisAntigo](const auto& l) { return l.get() == maisAntigo; });
        lotes.push_back(std::move(novo));
        lote = lotes.back().get();
        adiantaProximaParte(parte);
    }
    lote->uso = ++usosDeLotes;
    if (!lote->dados || !lote->titulos.contains(titulo))
        return nullptr;
    const int linha = lote->linhas.value(titulo, 0);
    if (linha < 0)
        return nullptr;   // more than one row: asked alone, as the statement gives them
    temLinha = linha > 0;
    if (temLinha)
        lote->dados->SetRecNo(linha);
    return lote->dados.get();
}

namespace {

// What the title's row gives the return row, as partes asks: the company's parameters, the
// payment's amounts worked out from the open value, the account's and the agency's numbers.
template <class Campo, class Valor>
void poeDadosDoTitulo(Campo& campo, Valor& valor, const PartesDoTitulo& partes, bool temTitulo)
{
    if (partes.parametros) {
        for (const char* nome : {"CODIGO_EMPRESA", "CONTA_ACRESCIMO1", "CONTA_DESCONTO1", "CODIGO_TIPO_BAIXA", "CODIGO_HISTORICO"})
            campo(nome).SetAsFloat(numeroOuZero(valor(nome)));
        for (const char* nome : {"CODIGO_ESPECIE_MOVIMENTO", "NUMERO_TITULO", "VALOR_LIQUIDAR_RETORNO"})
            campo(nome).SetValue(valor(nome).AsString());
        campo("ATUALIZA_NOSSO_NUMERO").SetAsInteger(valor("NOSSO_NUMERO").AsString() == QLatin1String(".") ? 1 : 0);
    }

    if (partes.valorRecebimento && temTitulo) {
        const double aberto = kt::StrToFloat(valor("VALOR").AsString());
        const double pago = kt::StrToFloat(campo("VALOR_PAGO").AsString());
        const ::retorno::ValoresPagamento v =
            ::retorno::ValoresDoPagamento(aberto, pago,
                                        dataOuZero(campo("DATA_MOVIMENTO")) <= dataOuZero(valor("DATA_DESCONTO")) &&
                                            kt::StrToFloat(valor("QTD_RECEBIMENTO").AsString()) == 0,
                                        kt::StrToFloat(valor("DESCONTO").AsString()));
        campo("VALOR_DESCONTO").SetAsFloat(v.desconto);
        campo("VALOR_ACRESCIMO").SetAsFloat(v.acrescimo);
        campo("VALOR_BRUTO").SetAsFloat(v.bruto);
        campo("VALOR_TITULO").SetAsFloat(aberto);
        campo("VALOR_PAGO").SetAsFloat(pago);
        campo("VALOR_ABERTO").SetAsFloat(aberto);
    }

    if (partes.conta) {
        poeNumeroDoTexto(campo("NUMERO_CONTA_CORRENTE"), valor("NUMERO_CONTA"));
        poeNumeroDoTexto(campo("DIGITO_CONTA_CORRENTE"), valor("DIGITO_CONTA"));
    }
    if (partes.agencia) {
        poeNumeroDoTexto(campo("NUMERO_AGENCIA"), valor("CODIGO_AGENCIA"));
        poeNumeroDoTexto(campo("DIGITO_AGENCIA"), valor("DIGITO_AGENCIA"));
    }
}

} // namespace

const kt::DataSet* TCasamentoRetorno::dadosDoTitulo(double conta, double original, double titulo, double carteiraBanco,
                                                   bool& temLinha)
{
    // A title whose key came with the file's other keys has its data in their batch.
    temLinha = false;
    if (const kt::DataSet* doLote = d_->dadosDoLote(conta, original, titulo, carteiraBanco, temLinha))
        return doLote;
    // While a file is read, the interest method comes as a parameter once known.
    kt::Query& q = d_->lembra ? d_->qryDadosLeitura : qryLocalizaTitulo();
    q.SetConnection(&d_->conexao);
    q.Close();
    q.ParamByName(QStringLiteral("sequencial_titulo_receber")).SetAsFloat(titulo);
    q.ParamByName(QStringLiteral("sequencial_conta_corrente")).SetAsFloat(conta);
    q.ParamByName(QStringLiteral("SEQUENCIAL_CONTA_ORIGINAL")).SetAsFloat(original);
    q.ParamByName(QStringLiteral("CARTEIRA_BANCO")).SetAsFloat(carteiraBanco);
    if (d_->lembra)
        q.ParamByName(QStringLiteral("MORA")).SetValue(d_->moraDaConfiguracao());
    q.Open();
    temLinha = !q.IsEmpty();
    return &q;
}

bool TCasamentoRetorno::BuscaDadosTitulo(double ContaCorrente, double ContaCorrenteOriginal, double TituloReceber,
                                         const PartesDoTitulo& partes)
{
    kt::DataSet& row = d_->cdsRetorno;
    auto campo = [&row, this](const char* nome) -> kt::Field& { return row.FieldByName(d_->nomeDoCampo(nome)); };

    const double carteiraBanco = numeroOuZero(campo("CARTEIRA_BANCO"));
    bool temLinha = false;
    const kt::DataSet* fonte = dadosDoTitulo(ContaCorrente, ContaCorrenteOriginal, TituloReceber, carteiraBanco, temLinha);
    auto valor = [fonte, this](const char* nome) -> kt::Field& { return fonte->FieldByName(d_->nomeDoCampo(nome)); };

    const bool temTitulo = temLinha && !valor("SEQUENCIAL_TITULO_RECEBER").IsNull();
    const bool temConta = temLinha && !valor("SEQUENCIAL_CONTA_CORRENTE").IsNull();
    const bool achou = temTitulo && temConta;

    if (row.State() != kt::DataSetState::Insert && row.State() != kt::DataSetState::Edit)
        row.Edit();

    QDateTime referencia = !campo("DATA_OPERACAO").IsNull() ? campo("DATA_OPERACAO").AsDateTime()
                                                            : campo("DATA_MOVIMENTO").AsDateTime();
    if (!referencia.isValid())
        referencia = campo("DATA_CREDITO").AsDateTime();
    const QDateTime vencimento = temLinha ? dataOuZero(valor("DATA_VENCIMENTO")) : dataZero();
    campo("VENCIDO").SetAsInteger(referencia.isValid() && vencimento < referencia ? 1 : 0);
    campo("DATA_VENCIMENTO").SetAsDateTime(vencimento);
    campo("CARTEIRA_TITULO").SetAsFloat(temLinha ? numeroOuZero(valor("CARTEIRA_ESP_COBRANCA")) : 0);

    std::optional<int> instrucao;
    auto instrucaoInterna = [&]() {
        if (!instrucao) {
            kt::DataSet* lista = d_->lista();
            const int banco = lista && lista->Active() ? lista->FieldByName(QStringLiteral("CODIGO_BANCO")).AsInteger() : 0;
            instrucao = BuscaInstrucaoBanco(campo("CODIGO_OCORRENCIA").AsInteger(), banco);
        }
        return *instrucao;
    };
    if (partes.ocorrencia) {
        const int codigo = instrucaoInterna();
        const auto descricao = [this, codigo] {
            return kt::VariantToStr(BuscaValorCampo(d_->conexao, QStringLiteral("KEVRA_FIN.INSTRUCAO_COBRANCA"),
                                                    QStringLiteral("DESCRICAO"), QStringLiteral("CODIGO_INSTRUCAO_COBRANCA"),
                                                    QString(), codigo));
        };
        campo("DESCRICAO_OCORRENCIA").SetValue(d_->lembrado(d_->descricoes, codigo, descricao));
    }

    // The keys as the messages say them, written only for a message.
    const auto chaveTitulo = [TituloReceber] { return kt::FloatToStr(TituloReceber); };
    const auto chaveConta = [ContaCorrente] { return kt::FloatToStr(ContaCorrente); };
    if (!temLinha) {
        campo("OBS_IMPORTACAO").SetValue(QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") Chave Conta Corrente(") +
                                         chaveConta() + QStringLiteral(") não encontrados!"));
        return false;
    }
    if (instrucaoInterna() == 0) {
        campo("OBS_IMPORTACAO")
            .SetValue(QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") - Código Instrução (") +
                      campo("CODIGO_OCORRENCIA").AsString() +
                      QStringLiteral(") Não Cadastrado para esse Banco. Por favor Verifique no cadasro de Instrução Cobrança, "
                                     "Grade Instrução Banco !"));
        return achou;
    }
    if (!achou)
        campo("OBS_IMPORTACAO")
            .SetValue(!temTitulo ? QStringLiteral("Chave Tít(") + chaveTitulo() + QStringLiteral(") não encontrado!")
                                 : QStringLiteral("Chave Conta Corrente(") + chaveConta() + QStringLiteral(") não encontrados!"));

    if (valor("TIPO_DESCONTO_COBRANCA").AsString() == QLatin1String("I") &&
        numeroOuZero(valor("INSTRUCAO_ABATIMENTO_COBRANCA")) <= 0) {
        d_->mensagem(QStringLiteral("Nos parametros financeiros foi informado que quando houver desconto terá que gerar uma "
                                    "instrução de abatimento porém a mesma não foi configurada, por favor, informe-a na aba "
                                    "\"Cobrança, quadro Arquivos Remessa/Retorno, campo Forma de Desconto"),
                     alerta);
        Abort();
    }

    poeDadosDoTitulo(campo, valor, partes, temTitulo);
    return achou;
}

int TCasamentoRetorno::BuscaInstrucaoBanco(int InstrucaoRecebida, int Banco)
{
    return d_->lembrado(d_->instrucoes, qMakePair(InstrucaoRecebida, Banco), [&] {
        return static_cast<int>(numero(primeiroValor(d_->conexao, sql("/*PRG #7885*/\nSELECT pkg_instrucao_cobranca.troca_instrucao_cobranca("
                                                                      "CAST(:BANCO AS numeric), CAST(:INSTRUCAO AS numeric), 'RET')"),
                                                     {{QStringLiteral("BANCO"), Banco}, {QStringLiteral("INSTRUCAO"), InstrucaoRecebida}})));
    });
}

int TCasamentoRetorno::BuscaInstrucaoBancoLiquida(int InstrucaoRecebida, int Banco)
{
    if (InstrucaoRecebida <= 0 || Banco <= 0)
        return 0;
    return d_->lembrado(d_->liquidas, qMakePair(InstrucaoRecebida, Banco), [&] {
        return static_cast<int>(numero(primeiroValor(d_->conexao,
            sql("/*PRG #7885*/\n"
                "SELECT COALESCE(ib.liquida_titulo, 0)\n"
                "  FROM kevra_fin.instrucao_banco ib\n"
                "  JOIN kevra_fin.instrucao_cobranca ic ON ic.codigo_instrucao_cobranca = ib.codigo_instrucao_cobranca\n"
                " WHERE ib.codigo_banco = CAST(:BANCO AS numeric)\n"
                "   AND ") +
                comoNumero(QStringLiteral("ib.codigo_instrucao")) +
                sql(" = CAST(:INSTRUCAO AS numeric)\n"
                    "   AND COALESCE(ic.gera_remessa, 0) = 0\n"
                    " ORDER BY ib.codigo_instrucao_cobranca LIMIT 1"),
            {{QStringLiteral("BANCO"), Banco}, {QStringLiteral("INSTRUCAO"), InstrucaoRecebida}})));
    });
}

kt::Query& TCasamentoRetorno::qryLocalizaTitulo()
{
    d_->qryLocalizaTitulo.SetConnection(&d_->conexao);
    return d_->qryLocalizaTitulo;
}
