/*
 * Opens the bytes as a read-only libzip archive and copies each entry out, decompressed, in index
 * order.
 */
#include "support/leitor_zip.h"

#include <zip.h>

#include <gtest/gtest.h>

namespace kt::teste {

std::vector<std::pair<QString, QByteArray>> EntradasZip(const QByteArray& bytes)
{
    std::vector<std::pair<QString, QByteArray>> r;
    zip_error_t erro;
    zip_error_init(&erro);
    // The 0 keeps ownership of the buffer with the caller: libzip reads it in place, so bytes must
    // outlive z.
    zip_source_t* fonte = zip_source_buffer_create(bytes.constData(), static_cast<zip_uint64_t>(bytes.size()), 0, &erro);
    zip_t* z = fonte ? zip_open_from_source(fonte, ZIP_RDONLY, &erro) : nullptr;
    if (!z) {
        // A failed open leaves the source to the caller; after a successful one it belongs to the
        // archive and zip_close releases it.
        if (fonte)
            zip_source_free(fonte);
        ADD_FAILURE() << zip_error_strerror(&erro);
        zip_error_fini(&erro);
        return r;
    }
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st);
        QByteArray dados(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        zip_fread(f, dados.data(), st.size);
        zip_fclose(f);
        r.emplace_back(QString::fromUtf8(st.name), dados);
    }
    zip_close(z);
    zip_error_fini(&erro);
    return r;
}

} // namespace kt::teste
