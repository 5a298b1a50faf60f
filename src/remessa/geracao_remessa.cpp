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
    // One generation of a remittance at a time, whoever runs it; released with this job.
    const TTravaGeracaoRemessa trava(*this, chave);
    const double banco = r.FieldByName(QStringLiteral("CODIGO_BANCO")).AsFloat();
    const double empresa = r.FieldByName(QStringLiteral("CODIGO_EMPRESA")).AsFloat();
    const kt::Field& campoConta = r.FieldByName(QStringLiteral("SEQUENCIAL_CONTA_CORRENTE"));
    const double conta = campoConta.IsNull() ? 0 : campoConta.AsFloat();
    Aviso aviso(LBL_AvisoRemessa);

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
        PreparaParametros(m_Q_Parametros, lista_->EmpresaDaLista());
        m_Q_Parametros.Open();
        PreparaBanco(m_Q_Banco, banco, campoConta.IsNull() ? QVariant() : QVariant(conta));
        m_Q_Banco.Open();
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

    // Every statement the writers read, prepared as the tests prepare them.
    TConsultasGeracao consultas;
    consultas.Q_Parametros = &m_Q_Parametros;
    consultas.Q_Banco = &m_Q_Banco;
    consultas.qryRemessaCNAB400 = &m_qryRemessaCNAB400;
    consultas.Q_ArquivoItau = &m_Q_ArquivoItau;
    consultas.Q_ArquivoReal = &m_Q_ArquivoReal;
    consultas.Q_BradescoRegistro7 = &m_Q_BradescoRegistro7;
    consultas.Q_Remessa = &Q_Remessa;
    AbreConsultasRemessa(consultas, chave, banco, campoConta.IsNull() ? QVariant() : QVariant(conta),
                         lista_->EmpresaDaLista(), rgLayoutItemIndex());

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
