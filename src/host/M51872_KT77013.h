/* The functions a host calls in libM51872_KT77013.so (load it with dlopen, or link it).
 * Every call runs on the host's user-interface thread.
 *
 * Errors (a wrong password, a database that is down, a settings file the module cannot
 * read) are raised as C++ exceptions derived from std::exception; what() is the message
 * in UTF-8. They cross these functions by design, so a host must be a C++
 * program, built with the same C++ runtime as the module (g++ and libstdc++), and must
 * catch std::exception around every call:
 *
 *   try {
 *       DBSyncXE(NULL, NULL, texto);
 *   } catch (const std::exception& e) {
 *       // report e.what(); the module stays usable (DBSyncXE may be called again)
 *   }
 *
 * An exception that reaches a C frame, or leaves the host uncaught, ends the process
 * (std::terminate). The exception object belongs to the module: let it go (leave the catch
 * block) before LibExit and before the library is unloaded.
 *
 *   DBSyncXE(NULL, NULL, "SERVER NAME=host[:port]/database\r\nUSER NAME=...\r\nPASSWORD=...\r\nDEFAULT COMPANY=1\r\n")
 *   SetEmpresa(company)                 any number of times, once connected
 *   Ex_F_ArquivoRemessa(NULL, modal)    the remittance list
 *   Ex_F_ArquivoRetorno(NULL, modal)    the return list
 *   LibExit()                           before the library is unloaded or the host ends
 *
 * SetEmpresa and the window exports before a successful DBSyncXE (or after LibExit) raise an
 * error saying so; a window export also needs a company (DEFAULT COMPANY or SetEmpresa), and a
 * company the host's database does not have is refused. DBSyncXE after LibExit starts the
 * module again.
 */
#ifndef M51872_KT77013_H
#define M51872_KT77013_H

#ifndef __cplusplus
#error "A host of libM51872_KT77013 must be written in C++: its errors are C++ exceptions (see above)."
#endif

extern "C" {

void DBSyncXE(void* reservado1, void* reservado2, const char* textoConexao);
void SetEmpresa(double empresa);
void Ex_F_ArquivoRemessa(void* reservado, bool modal);
void Ex_F_ArquivoRetorno(void* reservado, bool modal);
void LibExit(void);

}

#endif
