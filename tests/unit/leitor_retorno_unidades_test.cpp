// The reader's routines over a line's units: the bytes of a Windows-1252 file, eight at a
// time, against the same reading done a character at a time; the calendar's days against
// QDate's.
#include "layouts/retorno/leitor_retorno_partes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using namespace kt::layouts::retorno;

// Every day of years 1 to 9999 is the day QDate makes of it, and every day QDate refuses
// (day 0, past the month's end, month 0 or 13, year 0) is refused.
TEST(DiasDoCalendario, CadaDiaDosAnos1a9999ComoQDate)
{
    for (int ano = 0; ano <= 9999; ++ano) {
        for (int mes = 0; mes <= 13; ++mes) {
            for (int dia = 0; dia <= 32; ++dia) {
                // QDate has no year 0: the calendar's year before 1 is -1.
                const QDate esperado = ano == 0 ? QDate() : QDate(ano, mes, dia);
                const QDate lido = diaValido(ano, mes, dia);
                ASSERT_EQ(lido, esperado) << dia << "/" << mes << "/" << ano;
                ASSERT_EQ(diaDoCalendario(ano, mes, dia), esperado.isValid()) << dia << "/" << mes << "/" << ano;
            }
        }
    }
}

// A line of bytes, some of them digits: the bytes' routines (eight at a time, and the
// ones that read the bytes before a field as zeros) against a plain loop over the same
// characters as UTF-16.
struct Referencia {
    bool digitos = false;
    quint64 valor = 0;
};

Referencia LeUmAUm(const std::string& s)
{
    Referencia r{!s.empty(), 0};
    for (char c : s) {
        if (c < '0' || c > '9')
            r.digitos = false;
        r.valor = r.valor * 10 + static_cast<quint64>(static_cast<unsigned char>(c) - '0');
    }
    return r;
}

TEST(DigitosDosBytes, OitoDeCadaVezComoUmAUm)
{
    // Digits mostly; the characters on either side of '0' and '9', a blank, bytes with the
    // high bit (0x80, 0xB9 = '9' | 0x80, 0xFA-0xFF that carry when 6 is added), NUL.
    static const unsigned char outros[] = {'/', ':', ' ', 0x80, 0xB0, 0xB9, 0xFA, 0xFF, 0x00, 'A', 0x29, 0x3A};
    std::mt19937_64 sorte(20261217);
    for (int caso = 0; caso < 200000; ++caso) {
        // A field of 0 to 19 bytes at some offset into a line.
        const int antes = static_cast<int>(sorte() % 12);
        const int largura = static_cast<int>(sorte() % 20);
        std::string linha;
        for (int i = 0; i < antes + largura + 4; ++i) {
            const bool digito = sorte() % 8 != 0;
            linha.push_back(digito ? static_cast<char>('0' + sorte() % 10)
                                   : static_cast<char>(outros[sorte() % sizeof outros]));
        }
        const std::string campo = linha.substr(static_cast<size_t>(antes), static_cast<size_t>(largura));
        const Referencia esperado = LeUmAUm(campo);

        const auto* base = reinterpret_cast<const Byte*>(linha.data());
        const Unidades<Byte> bytes{base + antes, largura, false};
        std::u16string texto;
        for (char c : campo)
            texto.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        const Unidades<char16_t> utf16{texto.data(), static_cast<qsizetype>(texto.size()), false};

        SCOPED_TRACE(testing::PrintToString(campo));
        ASSERT_EQ(soDigitos(bytes), esperado.digitos);
        ASSERT_EQ(soDigitos(utf16), esperado.digitos);
        ASSERT_EQ(largura == 0 || digitosEm(bytes.p, bytes.n, base), largura == 0 || esperado.digitos);
        quint64 v1 = 0, v2 = 0, v3 = 0;
        const bool d1 = valorDosDigitos(bytes, v1);
        const bool d2 = valorDosDigitos(bytes, base, v2);
        const bool d3 = valorDosDigitos(utf16, v3);
        ASSERT_EQ(d1, esperado.digitos || largura == 0);
        ASSERT_EQ(d2, esperado.digitos || largura == 0);
        ASSERT_EQ(d3, esperado.digitos || largura == 0);
        if (esperado.digitos) {
            ASSERT_EQ(v1, esperado.valor);
            ASSERT_EQ(v2, esperado.valor);
            ASSERT_EQ(v3, esperado.valor);
        }
        qint64 i1 = -1, i2 = -1;
        ASSERT_EQ(inteiroDasUnidades(bytes, base, i1), largura <= 18);
        ASSERT_EQ(inteiroDasUnidades(utf16, i2), largura <= 18);
        if (largura <= 18) {
            ASSERT_EQ(i1, esperado.digitos ? static_cast<qint64>(esperado.valor) : 0);
            ASSERT_EQ(i2, i1);
        }
    }
}

// Windows-1252 puts letters at 0x80-0x9F where Latin-1 has controls: a text with one of
// them is decoded by the code page, any other byte is its Latin-1 character.
TEST(DigitosDosBytes, BytesQueOCodigoDePaginaTrocaDeLatin1)
{
    for (int b = 0; b < 256; ++b) {
        for (int posicao = 0; posicao < 20; ++posicao) {
            std::string s(20, 'A');
            s[static_cast<size_t>(posicao)] = static_cast<char>(b);
            ASSERT_EQ(temAlto1252(reinterpret_cast<const Byte*>(s.data()), static_cast<qsizetype>(s.size())),
                      b >= 0x80 && b <= 0x9F)
                << b << " em " << posicao;
        }
    }
}

} // namespace
