/*
 * Runs a modal lookup whose column captions come from the double-quoted texts in the caller's SQL.
 * In grid mode the database searches through the working statement; otherwise the fetched rows are
 * filtered in memory as the user types, and the grid may sort them itself. Open splits the SQL,
 * reads the rows, shows the dialog and leaves the whole chosen row in LinhaEscolhida.
 */
#include "forms/pesquisa_global_kv.h"

#include "core/estilo_grade.h"
#include "core/global_library.h"
#include "core/guarda.h"
#include "forms/servicos_janela.h"

#include <QHeaderView>
#include <QLineEdit>

namespace kt {

// Copies the SQL piece by piece and takes out the double-quoted texts: SELECT nome "Nome", 'a"b' x
// leaves SELECT nome , 'a"b' x and the caption Nome. Strings and comments are copied whole, so
// quotes inside them are not read as captions. A repeated caption is removed each time but listed
// once, and a piece left open runs to the end.
void SeparaTitulos(const QString& sql, QString& select, QStringList& campos)
{
    select.clear();
    campos.clear();
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        qsizetype fim = i + 1;
        if (c == u'\'') {
            // A doubled quote is stepped over as a pair, so 'd''agua' stays one string; the loop
            // stops on the closing quote.
            while (fim < n && !(sql[fim] == u'\'' && !(fim + 1 < n && sql[fim + 1] == u'\'')))
                fim += sql[fim] == u'\'' ? 2 : 1;
            fim = std::min(fim + 1, n);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            fim = sql.indexOf(u'\n', i);
            fim = fim < 0 ? n : fim;
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            fim = sql.indexOf(QStringLiteral("*/"), i + 2);
            fim = fim < 0 ? n : fim + 2;
        } else if (c == u'"') {
            // A caption; "" inside it stands for one quote.
            QString titulo;
            while (fim < n) {
                if (sql[fim] == u'"') {
                    if (fim + 1 < n && sql[fim + 1] == u'"') {
                        titulo += u'"';
                        fim += 2;
                        continue;
                    }
                    break;
                }
                titulo += sql[fim++];
            }
            if (!campos.contains(titulo))
                campos << titulo;
            i = std::min(fim + 1, n);
            continue;
        }
        select += sql.mid(i, fim - i);
        i = fim;
    }
}

} // namespace kt

TF_PesquisaGlobal_kv::TF_PesquisaGlobal_kv(QWidget* parent)
    : kt::JanelaPesquisa(parent),
      qryPesquisa(Global_Library ? &Global_Library->DBXConnection : nullptr, QStringLiteral("qryPesquisa")),
      dsp(&qryPesquisa),
      cdsPesquisa(QStringLiteral("cdsPesquisa"), &dsp)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal_kv"));
    dsPesquisa = new kt::DataSetModel(&cdsPesquisa, this);
    dsPesquisa->setObjectName(QStringLiteral("dsPesquisa"));
    dsPesquisa->ReadOnly = true;
    DBGrid1->SetDataSource(dsPesquisa);
    if (Global_Library)
        kt::AplicaEstilo(*DBGrid1, Global_Library->Default);
    // The i-th column takes the i-th caption.
    qryPesquisa.AfterOpen = [this](kt::DataSet& ds) {
        for (int i = 0; i < ds.FieldCount() && i < Campos.size(); ++i)
            ds.Fields(i).DisplayLabel = Campos[i];
        // Comes after the captions, because a field is also hidden when its caption is ROWID.
        EscondeRowId(ds);
    };
    // In grid mode typing alone does nothing, as each key would run the statement again. The
    // clear() in Open can also arrive here and just leaves the filter off.
    connect(Word_Search, &QLineEdit::textChanged, this, [this] {
        if (!ModoGrade() && Style() == pgWordSearch && cdsPesquisa.Active())
            kt::ExecutaProtegido([this] { filtra(); });
    });
}

TF_PesquisaGlobal_kv::~TF_PesquisaGlobal_kv() { DBGrid1->SetDataSource(nullptr); }

QVariant TF_PesquisaGlobal_kv::Open(const QString& sql, int ResultField, int DefaultField, int DefaultOperator,
                                    pgStyle Style, int PacketRecord, const QString& OrderField)
{
    if (!qryPesquisa.GetConnection())
        qryPesquisa.SetConnection(&Conexao());
    // Also runs when an exception leaves Open. LinhaEscolhida is not cleared, so the caller can
    // read it afterwards.
    struct Fecha {
        TF_PesquisaGlobal_kv& d;
        ~Fecha()
        {
            d.cdsPesquisa.SetFiltered(false);
            d.cdsPesquisa.Close();
            d.Campos.clear();
        }
    } fecha{*this};
    kt::SeparaTitulos(sql, Select, Campos);
    pacote_ = PacketRecord;
    cdsPesquisa.PacketRecords = PacketRecord;
    ordem_.clear();
    LinhaEscolhida.clear();
    cdsPesquisa.SetFiltered(false);
    cdsPesquisa.SetSort(QString());
    DBGrid1->OrdenaNaMemoria = !ModoGrade();
    // Grid mode keeps the captions in the statement: its columns are then named by them.
    DefineInstrucao(ModoGrade() ? sql : Select, OrderField, Params);
    Reabre();
    PreparaEstilo(Style, cdsPesquisa, DefaultField, DefaultOperator);
    Word_Search->clear();
    DBGrid1->horizontalHeader()->setSortIndicatorShown(false);
    if (kt::ExibeModalmente(*this) != QDialog::Accepted || cdsPesquisa.IsEmpty())
        return QVariant();
    // Copied while the rows are still open, hidden columns included, so the positions match the
    // result's.
    for (int i = 0; i < cdsPesquisa.FieldCount(); ++i)
        LinhaEscolhida.push_back(cdsPesquisa.Fields(i).Value());
    return ValorDaColuna(cdsPesquisa, ResultField);
}

void TF_PesquisaGlobal_kv::filtra()
{
    // The old filter goes first, so emptying the text brings all the rows back.
    cdsPesquisa.SetFiltered(false);
    const QString texto = Word_Search->text().trimmed();
    const kt::Field* campo = CampoEscolhido(cdsPesquisa);
    if (texto.isEmpty() || !campo)
        return;
    // Maiusculas and Minusculas come to the same here: both ignore case.
    const Qt::CaseSensitivity caixa = Caixa() == kt::CaixaPesquisa::Identico ? Qt::CaseSensitive : Qt::CaseInsensitive;
    cdsPesquisa.SetFilter(kt::FieldFilter(cdsPesquisa, campo->FieldName(), kt::OperadorDoFiltro(Operador()), texto, caixa));
    cdsPesquisa.SetFiltered(true);
}

void TF_PesquisaGlobal_kv::Localiza()
{
    if (ModoGrade())
        PesquisaNoBanco();
    else
        filtra();
}

void TF_PesquisaGlobal_kv::Ordena(const kt::Field& campo, bool acrescenta)
{
    // A plain click starts a new order; a Shift click adds to it. A click on nome, then Shift on
    // cidade, sorts by nome and then cidade, and a column already listed keeps its place.
    if (!acrescenta)
        ordem_.clear();
    if (!ordem_.contains(campo.FieldName()))
        ordem_ << campo.FieldName();
    Instrucao.DefineOrdem(kt::LinhaOrdem(ordem_, QStringLiteral("ASC")));
    // The grid is not updated while the rows close and reopen; the destructor switches it back on
    // even if Reabre raises.
    cdsPesquisa.DisableControls();
    struct Reativa {
        kt::DataSet& ds;
        ~Reativa() { ds.EnableControls(); }
    } reativa{cdsPesquisa};
    Reabre();
}
