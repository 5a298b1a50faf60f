/*
 * Puts system error texts into Portuguese from one table keyed by errno value. Going from a code
 * is a plain lookup; going from a text compares it with what strerror says for each code at that
 * moment, so matching follows the locale the process runs in.
 */
#include "core/erros_sistema.h"

#include <QFileDevice>

#include <cerrno>
#include <cstring>

namespace kt {

namespace {

struct Traducao {
    int codigo;
    const char* texto;
};

// The errors a clerk meets with files and folders.
constexpr Traducao kTraducoes[] = {
    {EPERM, "Operação não permitida"},
    {ENOENT, "Arquivo ou diretório não encontrado"},
    {EIO, "Erro de entrada/saída"},
    {EACCES, "Permissão negada"},
    {EBUSY, "Dispositivo ou recurso ocupado"},
    {EEXIST, "O arquivo já existe"},
    {EXDEV, "Ligação entre dispositivos diferentes"},
    {ENOTDIR, "Não é um diretório"},
    {EISDIR, "É um diretório"},
    {EINVAL, "Argumento inválido"},
    {EMFILE, "Arquivos abertos demais"},
    {EFBIG, "Arquivo grande demais"},
    {ENOSPC, "Não há espaço disponível no dispositivo"},
    {EROFS, "Sistema de arquivos somente para leitura"},
    {ENAMETOOLONG, "Nome de arquivo muito longo"},
    {ENOTEMPTY, "Diretório não vazio"},
    {EDQUOT, "Cota de disco excedida"},
    {ETXTBSY, "Arquivo de texto ocupado"},
    {ELOOP, "Ligações simbólicas demais"},
};

} // namespace

QString TextoDoErroDoSistema(int codigo)
{
    for (const Traducao& t : kTraducoes)
        if (t.codigo == codigo)
            return QString::fromUtf8(t.texto);
    // A code outside the table keeps the system's own words, in the locale's encoding.
    return QString::fromLocal8Bit(std::strerror(codigo));
}

QString TraduzErroDoSistema(const QString& texto)
{
    // The whole text must match, apart from case; a message with a file name before the error
    // passes through unchanged.
    for (const Traducao& t : kTraducoes)
        if (texto.compare(QString::fromLocal8Bit(std::strerror(t.codigo)), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(t.texto);
    return texto;
}

QString TraduzErrosNoTexto(const QString& mensagem)
{
    QString r = mensagem;
    for (const Traducao& t : kTraducoes) {
        const QString ingles = QString::fromLocal8Bit(std::strerror(t.codigo));
        // Every occurrence is replaced, here with case respected. An empty search text would match
        // between all characters, hence the first test.
        if (!ingles.isEmpty() && r.contains(ingles))
            r.replace(ingles, QString::fromUtf8(t.texto));
    }
    return r;
}

QString TextoDoErroDeArquivo(const QFileDevice& arquivo) { return TraduzErroDoSistema(arquivo.errorString()); }

} // namespace kt
