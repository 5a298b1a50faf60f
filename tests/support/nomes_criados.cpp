/*
 * Watches a folder with inotify while a step runs and reads the collected events once it ends. The
 * kernel queues the events meanwhile, so no second thread is needed.
 */
#include "support/nomes_criados.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <sys/inotify.h>
#include <unistd.h>

namespace kt::teste {

QStringList NomesCriados(const QString& pasta, const std::function<void()>& passo)
{
    QStringList nomes;
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "inotify_init1: " << errno;
        // The step still runs when watching fails, so the rest of the test finds its effects.
        passo();
        return nomes;
    }
    if (::inotify_add_watch(fd, QFile::encodeName(pasta).constData(), IN_CREATE) < 0) {
        ADD_FAILURE() << "inotify_add_watch: " << errno;
        ::close(fd);
        passo();
        return nomes;
    }
    alignas(inotify_event) char buffer[64 * (sizeof(inotify_event) + NAME_MAX + 1)];
    const auto le = [&] {
        // The descriptor is non-blocking, so read returns an error once the queue is empty, and
        // that ends the loop.
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            for (ssize_t i = 0; i < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + i);
                if (e->mask & IN_Q_OVERFLOW)
                    ADD_FAILURE() << "inotify: eventos perdidos";
                else if (e->len > 0)
                    nomes << QFile::decodeName(e->name);
                // Records vary in size: len counts the name with its padding, so the next header
                // starts right after it.
                i += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    };
    try {
        passo();
    } catch (...) {
        ::close(fd);
        throw;
    }
    le();
    ::close(fd);
    return nomes;
}

} // namespace kt::teste
