/*
 * Loads the rows of a remittance into a component object and has it write the file. The account,
 * agency and file data are set first, the documents are filled next, and the write comes last
 * because it works from what the object holds by then. Both functions move the same dataset
 * cursor, which ends past the last row. Anything raised on the way ends in one message and false.
 */
#include "remessa/cobrebemx_remessa.h"

#include "contas_cobranca/cobrebemx.h"
#include "core/erros.h"
#include "core/texto_banco.h"

#include <QFileInfo>

namespace {

// Rewinds the rows, takes the file's own data from the first one and then adds one document per
// row, in row order.
void PreencheDocumentos(CobreBemX::ContaCorrente& conta, kt::DataSet& linhas, bool semUltimoDigito)
{
    // The declared return type keeps this a reference; a plain lambda would return a copy of the
    // field.
    auto campo = [&linhas](const char* nome) -> const kt::Field& { return linhas.FieldByName(QString::fromLatin1(nome)); };
    auto texto = [&campo](const char* nome) { return campo(nome).AsString(); };

    linhas.First();
    conta.DocumentosCobranca.Clear();
    // Date and sequence belong to the file, so they are read once, before the loop leaves the
    // first row.
    conta.ArquivoRemessa.DataGravacao = texto("DATA_REMESSA_CBX");
    conta.ArquivoRemessa.Sequencia = campo("NUMERO_REMESSA").AsInteger();
    for (; !linhas.Eof(); linhas.Next()) {
        QString nossoNumero = texto("NOSSO_NUMERO");
        // With the flag, "12345678901" goes as "1234567890"; an empty number stays empty.
        if (semUltimoDigito)
            nossoNumero.chop(1);
        const bool caixa = texto("CODIGO_BANCO") == QLatin1String("104");

        CobreBemX::TDocumentoCobranca& d = conta.DocumentosCobranca.Add();
        CobreBemX::MeuDado& forma = d.MeusDados.add();
        forma.Nome = QStringLiteral("FormaCadastramento");
        forma.Valor = texto("CARTEIRA_IMPRESSAO").left(1);

        d.AcaoCobrancaRemessa = texto("CODIGO_INSTRUCAO_COBRANCA");
        // For bank 104 the title's key serves as both document number and control number.
        d.NumeroDocumento = caixa ? texto("CHAVE") : texto("NUMERO_TITULO");
        d.NumeroControle = caixa ? texto("CHAVE") : texto("SEU_NUMERO");
        d.NossoNumero = nossoNumero;
        d.TipoDocumentoCobranca = texto("ESPECIE_BOLETO");
        // The flag is inverted: 1 gives false, and another number gives true.
        d.BancoEmiteBoleto = campo("IMPRIME_BOLETO").AsInteger() != 1;
        // Exactly one of the two fields is filled. A type other than "01", so "02" and "03" alike,
        // goes to CNPJSacado.
        if (texto("TIPO_INSCRICAO_CLIENTE") == QLatin1String("01"))
            d.CPFSacado = texto("CPF_CNPJ_CLIENTE");
        else
            d.CNPJSacado = texto("CPF_CNPJ_CLIENTE");
        d.NomeSacado = texto("RAZAO_SOCIAL_CLIENTE");
        d.EnderecoSacado = texto("ENDERECO_CLIENTE");
        d.BairroSacado = texto("BAIRRO_CLIENTE");
        d.CidadeSacado = texto("CIDADE_CLIENTE");
        d.EstadoSacado = texto("UF_CLIENTE");
        d.CepSacado = texto("CEP_CLIENTE");
        d.DataDocumento = texto("DATA_EMISSAO_CBX");
        d.DataVencimento = texto("DATA_VENCIMENTO_CBX");
        d.DataProcessamento = texto("DATA_PROCESSAMENTO");
        d.ValorDocumento = campo("VALOR").Value();
        d.ValorJurosDiaAtraso = campo("VALOR_MORA_DIARIA").Value();
        d.PercentualJurosDiaAtraso = campo("PORCENTAGEM_MORA_DIARIA").Value();
        d.ValorMultaAtraso = campo("VALOR_MULTA").Value();
        d.PercentualMultaAtraso = campo("PORCENTAGEM_MULTA").Value();
        d.ValorDesconto = campo("VALOR_DESCONTO").Value();
        d.PercentualDesconto = campo("PORCENTAGEM_DESCONTO").Value();
        d.ValorAbatimento = campo("VALOR_ABATIMENTO").Value();
        d.DiasProtesto = campo("DIAS_PROTESTO").AsInteger();
        d.InstrucaoCobranca3 = texto("VARIACAO_CARTEIRA");
        // The protest days travel twice: as an integer in DiasProtesto and, unconverted, as the
        // value of this third instruction.
        d.ValorInstrucaoCobranca3 = campo("DIAS_PROTESTO").Value();
        d.PadroesBoleto.Demonstrativo.clear();
        d.PadroesBoleto.InstrucoesCaixa.clear();
        // Without the flag the field keeps the empty string the document was created with.
        if (campo("IMPRIME_SACADOR_AVALISTA").AsInteger() == 1)
            d.SacadorAvalista = MaiusculasAscii(RetiraAcentos(texto("SACADOR_AVALISTA")));
        d.ControleProcessamentoDocumento.GravaRemessa = 0;
    }
}

} // namespace

bool GeraRemessaCobreBemX(TContextoRemessa& form, kt::DataSet& Q_Remessa, double codigoBanco)
{
    try {
        std::unique_ptr<CobreBemX::ContaCorrente> conta = CobreBemX::CriaObjeto(QStringLiteral("CobreBemX.ContaCorrente"));
        kt::DataSet& linhas = Q_Remessa;
        // The account fields below come from the current row, so the cursor has to be on the first
        // one.
        linhas.First();
        auto texto = [&linhas](const char* nome) { return linhas.FieldByName(QString::fromLatin1(nome)).AsString(); };
        conta->CodigoAgencia = TrimControles(texto("CODIGO_AGENCIA_PBX") + texto("DIGITO_AGENCIAA_PBX"));
        conta->NumeroContaCorrente = texto("CONTA_CORRENTEA_PBX") + texto("DIGITO_CONTA_CORRENTEA_PBX");
        conta->CodigoCedente = TrimControles(texto("CODIGO_CEDENTE_FORMATADO"));

        const QFileInfo alvo(form.nome_arquivo());
        // "/tmp/rem/CB01.REM" is split into "/tmp/rem" and "CB01.REM"; a bare file name gives "."
        // as the directory.
        conta->ArquivoRemessa.Diretorio = alvo.path();
        conta->ArquivoRemessa.Arquivo = alvo.fileName();
        const QString layout = form.Q_Banco().FieldByName(QStringLiteral("LAYOUT_ARQUIVO_REMESSA")).AsString();
        conta->ArquivoRemessa.Layout = layout;

        // Caixa's CNAB 400 and SIGCB numbers go without their check digit.
        const bool semUltimoDigito =
            codigoBanco == 104 && (layout == QLatin1String("CNAB400") || layout == QLatin1String("SIGCB240"));
        PreencheDocumentos(*conta, linhas, semUltimoDigito);
        conta->GravaArquivoRemessa();
    } catch (const std::exception&) {
        form.ExibeMensagem(QStringLiteral("Não foi possível gerar o arquivo de remessa!"), erro);
        return false;
    }
    // Outside the try, so a failure while showing this message is not reported as a failed file.
    form.ExibeMensagem(QStringLiteral("Processo de Geração do Arquivo concluído!"), informacao);
    return true;
}
