// The generation of the remittance file ("Gerar Arquivo" / "Enviar Arquivo" of the detail
// window): the checks, the rows of the bank, the file name and target, and the file by the
// account's writer or component, or the hand-over to the boleto service. The engine
// (remessa/geracao.h) does the work; this wires it to the window's datasets and controls.
#include "remessa/arquivo_remessa_detalhe.h"

#include "core/log.h"
#include "core/erros.h"
#include "core/mensagens.h"
#include "forms/speed_button.h"
#include "remessa/geracao.h"
#include "remessa/janelas_geracao.h"
#include "remessa/linhas_remessa.h"

#include <QCoreApplication>
#include <QLabel>

namespace {

// The notice stays up while the generation runs, and goes however it ends.
class Aviso {
public:
    explicit Aviso(QLabel* aviso) : aviso_(aviso)
    {
        aviso_->show();
        QCoreApplication::processEvents();
    }
    ~Aviso() { aviso_->hide(); }
    Aviso(const Aviso&) = delete;
    Aviso& operator=(const Aviso&) = delete;

private:
    QLabel* aviso_;
};

} // namespace

void TF_ArquivoRemessaDetalhe::b_EnviarClick()
{
    const kt::LoggedJob trabalho(QStringLiteral("geração de remessa"),
                                 QStringLiteral("remessa %1, conta %2")
                                     .arg(SequencialRemessa(), 0, 'f', 0)
                                     .arg(Remessa().FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE")).AsString()));
    if (!VerificaInstrucoesDePara())
        Abort();
    if (VerificaEspecieHomologada())
        Abort();

    kt::ClientDataSet& r = Remessa();
    const double chave = SequencialRemessa();
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    const double empresa = r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    const kt::Field& campoConta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const double conta = campoConta.IsNull() ? 0 : campoConta.AsFloat();
    Aviso aviso(LBL_AvisoRemessa);

    PreparaParametros(m_Q_Parametros, lista_->EmpresaDaLista());
    m_Q_Parametros.Open();
    PreparaBanco(m_Q_Banco, banco, campoConta.IsNull() ? QVariant() : QVariant(conta));
    m_Q_Banco.Open();
    Q_Remessa.Close();
    Q_Remessa.SetSQL(QString());

    const QString tipo = TipoRemessaConta(conta);
    const auto fecha = [&](bool gravaTipo) {
        const bool enviada = !r.FieldByName(QStringLiteral("DATA_ENVIO")).IsNull();
        b_Enviar->setEnabled(!enviada);
        b_cancela->setEnabled(enviada);
        if (gravaTipo)
            GravaTipoRemessaTitulos(CDS_InstrucaoTitulo, conta);
    };

    if (TipoServicoBoleto(tipo)) {
        CDS_InstrucaoTitulo.Close();
        CDS_InstrucaoTitulo.Open();
        EnviaRemessaPlugBoleto(*this, CDS_InstrucaoTitulo, chave, empresa, tipo);
        // What the service recorded on the remittance, in the state box and in the list.
        AtualizaSituacaoRemessa();
        r.Close();
        r.Open();
        r.Locate(QStringLiteral("SEQUENCIAL_REMESSA"), chave);
        fecha(true);
        return;
    }

    // The rows of the bank: the row query the writers read and its copy Q_Remessa. Only
    // the chosen one stays open, so that the seal check sees no rows of another query.
    const TConsultaRemessa consulta = ConsultaRemessaDoBanco(banco, rgLayoutItemIndex());
    m_qryRemessaCNAB400.Close();
    m_Q_ArquivoItau.Close();
    m_Q_ArquivoReal.Close();
    kt::Query& linhas = consulta == TConsultaRemessa::ArquivoItau   ? m_Q_ArquivoItau
                        : consulta == TConsultaRemessa::ArquivoReal ? m_Q_ArquivoReal
                                                                    : m_qryRemessaCNAB400;
    PreparaConsultaRemessa(linhas, consulta, chave, banco);
    linhas.Open();
    if (consulta == TConsultaRemessa::RemessaCNAB400)
        FormataRemessaCNAB400(linhas);
    PreparaConsultaRemessa(Q_Remessa, consulta, chave, banco);
    Q_Remessa.Open();

    const QString diretorioInicial = DiretorioInicialRemessa(m_Q_Parametros);
    const QString nome = NomeArquivoRemessa(DadosNomeDaRemessa(r, m_Q_Banco));
    const TJanelasGeracao janelas = JanelasGeracao(this);
    const TDestinoRemessa destino = EscolheDestinoRemessa(*this, DiretorioRemessaConta(conta), diretorioInicial, nome, janelas);
    if (destino.confirmado) {
        TGeracaoRemessa g;
        g.form = this;
        g.Q_Remessa = &Q_Remessa;
        g.remessa = &r;
        g.instrucoes = &CDS_InstrucaoTitulo;
        g.codigoBanco = banco;
        g.codigoEmpresa = empresa;
        g.sequencialContaCorrente = conta;
        g.diretorioFixo = destino.diretorioFixo;
        g.janelas = janelas;
        // The titles take the account's type, and the records are made, only with a file.
        ProduzArquivoRemessa(g);
        close();
    }
    fecha(false);
}
