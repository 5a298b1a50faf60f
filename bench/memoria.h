#pragma once
// The benchmarks' memory figures, from /proc (Linux).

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

} // namespace kt::bench
