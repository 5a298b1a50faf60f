#pragma once
// The benchmarks' memory figures, from /proc (Linux).

#include "core/regioes_grandes.h"

#include <malloc.h>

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

// Heap bytes in use, in kB, with the regions the row stores map apart from the heap
// (whole, used or not): what freeing gives back shows here, not in the resident size.
inline long kbEmUso()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd + BytesEmRegioes()) / 1024);
}

// Gives the heap's free memory back to the system, so that the resident size that
// follows grows with what is allocated, not with what was freed before.
inline void devolveLivre()
{
    malloc_trim(0);
}

} // namespace kt::bench
