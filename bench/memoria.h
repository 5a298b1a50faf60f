#pragma once
// The benchmarks' memory figures, from /proc (Linux).

#include "core/regioes_grandes.h"

#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <string>

namespace kt::bench {

// A field of /proc/self/status in kB (VmRSS:, VmHWM:...), -1 when absent.
inline long kbStatus(const char* campo)
{
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(campo, 0) == 0)
            return std::stol(linha.substr(std::string(campo).size()));
    return -1;
}

// Resets the peak resident size to the current one, so VmHWM measures what follows.
inline void zeraPico()
{
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}

// Heap bytes in use, in kB, with the row stores' blocks and regions apart from the heap (as
// the heap's, what is handed out and not given back): what freeing gives back shows here,
// not in the resident size.
inline long kbEmUso()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd + BytesEmRegioes()) / 1024);
}

// The process's minor page faults so far: each page it touches for the first time costs one
// (a huge page one for its 2 MB).
inline long faltasDePagina()
{
    struct rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// Gives the heap's free memory and the regions waiting for the next store back to the
// system, so that the resident size that follows grows with what is allocated, not with
// what was freed before, and every page the next work writes is new to the process.
inline void devolveLivre()
{
    malloc_trim(0);
    DevolveRegioesLivres();
}

} // namespace kt::bench
