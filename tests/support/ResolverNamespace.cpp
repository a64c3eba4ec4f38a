#include "ResolverNamespace.h"

#include "LoopbackNamespace.h"
#include "MountNamespace.h"

#ifdef Q_OS_LINUX
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif

#ifdef Q_OS_LINUX

namespace {

// The file is removed again at once: the mount keeps what it holds.
bool bindText(const QByteArray& text, const char* target, QString* reason)
{
    QTemporaryDir folder;
    if (!folder.isValid()) {
        *reason = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    const QString path = folder.filePath(QStringLiteral("file"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush()) {
        *reason = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    file.close();
    if (mount(QFile::encodeName(path).constData(), target, nullptr, MS_BIND, nullptr) != 0) {
        *reason = SystemFailure("cannot mount over", QString::fromLatin1(target));
        return false;
    }
    return true;
}

// The system's switch file with only the hosts line changed: a module such
// as resolve or mdns would reach a daemon outside the namespace.
QByteArray filesThenDns(const QByteArray& nsswitch)
{
    QList<QByteArray> lines = nsswitch.split('\n');
    bool replaced = false;
    for (QByteArray& line : lines) {
        if (line.trimmed().startsWith("hosts:")) {
            line = "hosts: files dns";
            replaced = true;
        }
    }
    if (!replaced)
        lines.insert(0, "hosts: files dns");
    return lines.join('\n');
}

} // namespace

bool EnterResolverNamespace(const QByteArray& resolvConf, QString* reason)
{
    if (!EnterLoopbackNamespace(reason) || !EnterPrivateMounts(reason))
        return false;
    if (!bindText(resolvConf, "/etc/resolv.conf", reason))
        return false;
    QFile nsswitch(QStringLiteral("/etc/nsswitch.conf"));
    if (nsswitch.exists()) {
        if (!nsswitch.open(QIODevice::ReadOnly)) {
            *reason = QStringLiteral("cannot read /etc/nsswitch.conf");
            return false;
        }
        if (!bindText(filesThenDns(nsswitch.readAll()), "/etc/nsswitch.conf", reason))
            return false;
    }
    // A caching daemon would look names up outside the namespace.
    for (const char* socket : {"/run/nscd/socket", "/var/run/nscd/socket"}) {
        if (QFileInfo::exists(QString::fromLatin1(socket)) &&
            mount("/dev/null", socket, nullptr, MS_BIND, nullptr) != 0) {
            *reason = SystemFailure("cannot hide", QString::fromLatin1(socket));
            return false;
        }
    }
    return true;
}

bool ReplaceResolvConf(const QByteArray& resolvConf, QString* reason)
{
    // The file under the mount is gone, and nothing mounts over a removed file.
    if (!Unmount(QStringLiteral("/etc/resolv.conf"))) {
        *reason = SystemFailure("cannot unmount", QStringLiteral("/etc/resolv.conf"));
        return false;
    }
    return bindText(resolvConf, "/etc/resolv.conf", reason);
}

#else

bool EnterResolverNamespace(const QByteArray&, QString* reason)
{
    *reason = QStringLiteral("mount and network namespaces need Linux");
    return false;
}

bool ReplaceResolvConf(const QByteArray&, QString* reason)
{
    *reason = QStringLiteral("mount namespaces need Linux");
    return false;
}

#endif
