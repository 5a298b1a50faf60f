/* The functions a host calls in libM51872_KT77013.so (load it with dlopen, or link it).
 * Every call runs on the host's user-interface thread; errors are raised as C++ exceptions
 * derived from std::exception.
 *
 *   DBSyncXE(NULL, NULL, "SERVER NAME=host[:port]/database\r\nUSER NAME=...\r\nPASSWORD=...\r\nDEFAULT COMPANY=1\r\n")
 *   SetEmpresa(company)                 any number of times, once connected
 *   Ex_F_ArquivoRemessa(NULL, modal)    the remittance list
 *   Ex_F_ArquivoRetorno(NULL, modal)    the return list
 *   LibExit()                           before the library is unloaded
 */
#ifndef M51872_KT77013_H
#define M51872_KT77013_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

void DBSyncXE(void* reservado1, void* reservado2, const char* textoConexao);
void SetEmpresa(double empresa);
void Ex_F_ArquivoRemessa(void* reservado, bool modal);
void Ex_F_ArquivoRetorno(void* reservado, bool modal);
void LibExit(void);

#ifdef __cplusplus
}
#endif

#endif
