#include "LoopbackNamespace.h"

#ifdef Q_OS_LINUX
#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

bool g_entered = false;

} // namespace

bool InLoopbackNamespace()
{
    return g_entered;
}

#ifdef Q_OS_LINUX

namespace {

bool writeFile(const char* path, const QByteArray& text)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

} // namespace

bool EnterLoopbackNamespace(QString* reason)
{
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    const int flags = uid == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
    if (unshare(flags) != 0) {
        *reason = QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (uid != 0) {
        if (!writeFile("/proc/self/setgroups", "deny") ||
            !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1") ||
            !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1")) {
            *reason = QStringLiteral("cannot map the user into the namespace");
            return false;
        }
    }
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (up) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (fd >= 0)
        close(fd);
    if (!up)
        *reason = QStringLiteral("cannot bring the loopback interface up");
    g_entered = up;
    return up;
}

bool RunWithLoopbackDown(const std::function<void()>& function)
{
    const int home = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0)
        return false;
    const bool entered = unshare(CLONE_NEWNET) == 0;
    if (entered)
        function();
    const bool back = setns(home, CLONE_NEWNET) == 0;
    close(home);
    return entered && back;
}

#elif defined(Q_OS_WIN)

// Windows has no network namespace. Under Wine the runner (scripts/windows.sh)
// puts the whole run, Wine's server with it, in a Linux one with only
// loopback, checks that, and says so in this variable.
bool EnterLoopbackNamespace(QString* reason)
{
    if (qEnvironmentVariable("ARVALE_LOOPBACK_ONLY") != QLatin1String("1")) {
        *reason = QStringLiteral("no network namespace on Windows");
        return false;
    }
    g_entered = true;
    return true;
}

bool RunWithLoopbackDown(const std::function<void()>&)
{
    return false;
}

#else

bool EnterLoopbackNamespace(QString* reason)
{
    *reason = QStringLiteral("network namespaces need Linux");
    return false;
}

bool RunWithLoopbackDown(const std::function<void()>&)
{
    return false;
}

#endif
