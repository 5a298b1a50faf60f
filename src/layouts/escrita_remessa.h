#pragma once
// The skeleton every remittance writer follows, and the file it writes.
//
// A writer describes its layout once (LayoutRemessa: accepted layout items with their
// refusal messages, the records of the header, of each row and of the trailer, and a
// preparation hook for the values taken once from the first row) and its entry routine
// hands it to GeraRemessa:
//
//   void GeraRemessaCobrancaBradesco(TContextoRemessa*& form)
//   {
//       kt::layouts::GeraRemessa(*form, LayoutBradesco());
//   }
//
// GeraRemessa, in this order: moves the rows to their first row; checks the format (one
// outside itensAceitos refuses, CNAB240 Febraban with mensagemCnab240 and any other with
// mensagemLayout: the message goes through ExibeMensagem, kind erro, and the writer ends
// with the silent abort); refuses a remittance without rows the same way; creates a
// temporary file beside nome_arquivo; runs prepara on the first row; writes the header
// records; for each row the records of porLinha whose condition holds, then the checks of
// the title by meaning (conferencia_titulo.h); moves back to the first row and writes the
// trailer records; then renames the temporary file over nome_arquivo. Records are numbered
// by their ordinal in the file (NumeroDoRegistro), so the trailer's number is the record
// count. A refused layout or any error leaves an existing file of that name as it was.
//
// Refusals of values (a field's, a title's) do not stop the records: every one of the
// remittance is gathered, and at the end the writer keeps no file and shows them all in one
// message (MensagemDasRecusas), or hands them to the RecusasRetidas alive on its thread, and
// ends with the silent abort.
//
// The file is Windows-1252 (a character it cannot hold becomes "?"), CR LF after every
// record, written in blocks as it grows: memory stays flat whatever the number of rows.

#include "layouts/campos_remessa.h"
#include "layouts/formato_remessa.h"

#include <QByteArray>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace kt::layouts {

struct RegistroRemessa {
    Tabela tabela;
    Condicao quando;   // empty: always written
};

struct LayoutRemessa {
    QString mensagemCnab240;            // FormatoRemessa::Cnab240Febraban, when it is not accepted
    QString mensagemLayout;             // any other format that is not accepted
    std::vector<FormatoRemessa> itensAceitos;   // the formats accepted; empty: any
    // The rows; empty: qryRemessaCNAB400.
    std::function<kt::DataSet&(TContextoRemessa&)> linhas;
    // Runs once the layout is accepted, on the first row, before the header.
    std::function<void(Linha&)> prepara;
    std::vector<RegistroRemessa> cabecalho;
    std::vector<RegistroRemessa> porLinha;
    std::vector<RegistroRemessa> rodape;
    // The letters the check digit at the end of a nosso número may be ("P" for Bradesco's);
    // none: digits only.
    QString letrasDoDigito;
    // The bank's return motives that the refusals quote, and its amount limit; none by default.
    const MotivosBanco* motivos = nullptr;
};

void GeraRemessa(TContextoRemessa& form, const LayoutRemessa& layout);

// The refusal of a remittance without rows.
QString MensagemRemessaSemTitulos();

// The refusals of a writer, built from how its messages name the bank ("o Banco Fibra"):
// "Layout "CNAB240" não disponível para <paraCnab240>." for item 0 and "Layout não
// disponível para <paraOutros>." for any other item it does not accept.
struct RecusasLayout {
    RecusasLayout(const QString& banco) : RecusasLayout(banco, banco) {}
    RecusasLayout(const QString& paraCnab240, const QString& paraOutros);
    QString cnab240;
    QString outros;
};

// The usual CNAB 400 writer: one header, the records of each row, one trailer.
LayoutRemessa LayoutCnab400(const RecusasLayout& recusas, std::vector<FormatoRemessa> itens, Tabela cabecalho,
                            std::vector<RegistroRemessa> porLinha, Tabela trailer = Trailer400());

// The layout with the bank's return motives (and its amount limit) that its refusals quote.
LayoutRemessa ComMotivos(LayoutRemessa layout, const MotivosBanco& motivos);

// The layout of a bank whose titles may carry Bradesco's number (its own, or that of the
// bank it registers them with): the check digit at the end of the nosso número may be "P",
// the letter Bradesco gives it where it would be 10.
LayoutRemessa ComDigitoBradesco(LayoutRemessa layout);

// The common CNAB 444 rule: the detail record, followed by K 44 of CHAVE_ACESSO_NFE when
// the row's LAYOUT_REMESSA (read as an integer) is 2.
std::vector<RegistroRemessa> DetalheCnab444(const Tabela& detalhe);
bool LayoutCnab444(Linha& linha);

// While one is alive on this thread, a finished bank file is not renamed over its target:
// it waits beside it until Instala puts it in place, with the old file kept aside until
// Confirma drops it; Desfaz (or the destructor without Confirma) puts the old file back, or
// removes the new one where there was none. So a caller can tie the file to its database
// commit: Instala just before the commit, Confirma after it.
class ConclusaoRetida {
public:
    ConclusaoRetida();
    ConclusaoRetida(const ConclusaoRetida&) = delete;
    ConclusaoRetida& operator=(const ConclusaoRetida&) = delete;
    ~ConclusaoRetida();

    void Instala();
    void Confirma();
    void Desfaz();

    // The one alive on this thread, or nullptr.
    static ConclusaoRetida* atual();
    // A finished file (novo) that waits for its target (alvo).
    void Retem(const QString& alvo, const QString& novo);

private:
    struct Pendente {
        QString alvo;
        QString novo;
        QString antigo;           // the old file, kept aside while installed
        bool instalado = false;
    };
    std::vector<Pendente> pendentes_;
    ConclusaoRetida* anterior_;
};

// A bank file being written: a temporary file beside the target, renamed over it by
// Conclui (or handed to the ConclusaoRetida alive); destroyed without Conclui, it removes
// the temporary file and leaves the target untouched. File errors raise Erro with the file
// name and the system's reason.
//
// A file of more than one block is written by a thread of its own (see Gravacao): the
// records' blocks are handed to it as they fill, and the system's copy of them goes on
// while the next records are built; a write that failed fails the next block handed over
// or Conclui. On Linux a large file is also synced to the disk part by part, by another
// thread that does nothing else (see Sincronia): Conclui's final sync then waits only for
// the last part, and a part that failed fails Conclui.
class ArquivoRemessa {
public:
    explicit ArquivoRemessa(const QString& caminho);
    ArquivoRemessa(const ArquivoRemessa&) = delete;
    ArquivoRemessa& operator=(const ArquivoRemessa&) = delete;
    ~ArquivoRemessa();

    // The record in Windows-1252, then CR LF.
    void Escreve(const QString& registro);
    void Conclui();

private:
    class Sincronia;
    class Gravacao;

    // The block built so far handed to the file (the last one: without a thread when it is
    // the only one).
    void descarrega(bool ultimo);
    // Writes a block and starts and asks its syncs; the system's reason when the write
    // failed, else empty. On one thread at a time: the caller's, then Gravacao's.
    QString grava(const QByteArray& bloco);
    // The system's reason: given, or the file's, or errno's.
    [[noreturn]] void falha(const QString& acao, const QString& motivo = QString());

    QString caminho_;
    QString retido_;   // where the finished file waits, with a ConclusaoRetida alive
    std::unique_ptr<QSaveFile> arquivo_;
    QByteArray bloco_;
    qint64 escritos_ = 0;         // bytes handed to the file so far
    qint64 iniciados_ = 0;        // of those, the ones whose disk write has been started
    qint64 sincronizados_ = 0;    // the ones a sync of the thread was asked for
    std::unique_ptr<Sincronia> sincronia_;   // from the first part synced on the way; before
                                             // the file is closed, it is gone
    std::unique_ptr<Gravacao> gravacao_;     // from the second block on; gone before sincronia_
};

} // namespace kt::layouts
