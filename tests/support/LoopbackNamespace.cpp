/*
 * Gives a test process a network of its own, so that what it sends stays on the machine. On Linux
 * EnterLoopbackNamespace unshares, maps the user when not root and brings lo up; success is kept
 * in g_entered, which InLoopbackNamespace reports and AddSilentNeighbour requires before it
 * touches interfaces. RunWithLoopbackDown moves into a further namespace and back. Elsewhere the
 * calls refuse, except that Windows accepts a run its environment declares isolated.
 */
#include "LoopbackNamespace.h"

#include <QByteArray>

#ifdef Q_OS_LINUX
#include <QFile>
#include <QProcess>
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

QByteArray AnsweringLoopbackAddress(int i)
{
    return "127.0." + QByteArray::number(i / 250 + 1) + '.' + QByteArray::number(i % 250 + 1);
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
    // Both ids are read before unshare: in a new user namespace with no map yet, the calls would
    // give the overflow id instead.
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    // A new network namespace needs CAP_SYS_ADMIN, which an ordinary user gets only inside a user
    // namespace made with it.
    const int flags = uid == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET;
    if (unshare(flags) != 0) {
        *reason = QStringLiteral("unshare: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (uid != 0) {
        // The kernel takes an unprivileged gid_map only once setgroups is denied, hence the order.
        // For uid 1000 the map reads "0 1000 1": id 0 inside is 1000 outside, for one id.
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
    // The open descriptor is the way back: setns needs it once unshare has left this namespace.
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

bool AdmitToPingSockets(bool admit)
{
    const QString path = QStringLiteral("/proc/sys/net/ipv4/ping_group_range");
    const QByteArray group = QByteArray::number(getegid());
    {
        // The scope closes the file before it is read again. A failed open or write is passed
        // over, since the range read back below decides the result.
        QFile range(path);
        // "1 0" has its low end above its high end, so it admits no group.
        const QByteArray text = admit ? group + ' ' + group : QByteArrayLiteral("1 0");
        if (range.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            range.write(text);
    }
    QFile range(path);
    if (!range.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
    if (bounds.size() != 2)
        return false;
    const qint64 gid = getegid();
    // Group 0 is inside "0 0", which gives true when admit is true; it is outside "1 0", which
    // gives true when admit is false.
    return (bounds[0].toLongLong() <= gid && gid <= bounds[1].toLongLong()) == admit;
}

bool AddSilentNeighbour(QString* reason)
{
    if (!g_entered) {
        *reason = QStringLiteral("not in a network namespace of the test's own");
        return false;
    }
    const auto ip = [reason](const QStringList& arguments) {
        QProcess process;
        process.start(QStringLiteral("ip"), arguments);
        if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        *reason = QStringLiteral("ip %1: %2%3")
                      .arg(arguments.join(u' '), process.errorString(),
                           QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    };
    // Made once per namespace: a second call finds it there.
    if (QFile::exists(QStringLiteral("/sys/class/net/v0")))
        return true;
    // The pair comes first, since the address and both links need it, and a failed step skips the
    // rest, leaving its own reason. Both ends go up because a veth end has no carrier while its
    // peer is down.
    return ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("v0"),
               QStringLiteral("type"), QStringLiteral("veth"), QStringLiteral("peer"),
               QStringLiteral("name"), QStringLiteral("v1")}) &&
           ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.250.0.1/24"),
               QStringLiteral("dev"), QStringLiteral("v0")}) &&
           ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("v0"),
               QStringLiteral("up")}) &&
           ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("v1"),
               QStringLiteral("up")});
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

bool AddSilentNeighbour(QString* reason)
{
    *reason = QStringLiteral("no veth pair under Windows");
    return false;
}

bool AdmitToPingSockets(bool)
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

bool AddSilentNeighbour(QString* reason)
{
    *reason = QStringLiteral("veth pairs need Linux");
    return false;
}

bool AdmitToPingSockets(bool)
{
    return false;
}

#endif
