#include "DisplayChoice.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <xcb/xcb.h>

namespace {

// The connection Qt's X platform makes, with the same library: what it
// refuses, Qt would have refused with a fatal error.
bool xDisplayOpens()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool opened = xcb_connection_has_error(connection) == 0;
    if (!opened) {
        xcb_disconnect(connection);
        return false;
    }
    // Kept for the run: an X server whose last client leaves resets, and
    // Qt's own connection would wait for that (50 ms on a bare Xvfb).
    static xcb_connection_t* kept = nullptr;
    if (kept)
        xcb_disconnect(connection);
    else
        kept = connection;
    return true;
}

bool hasWaylandPlugin()
{
    QStringList folders;
    for (const char* variable : {"QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"}) {
        const QString list = qEnvironmentVariable(variable);
        for (const QString& folder : list.split(QDir::listSeparator(), Qt::SkipEmptyParts))
            folders << folder << folder + QStringLiteral("/platforms");
    }
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        if (!QDir(folder).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// The compositor's socket, found as the Wayland client library finds it.
bool waylandSocketAnswers()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET"))
        return true; // a connection handed over by the parent
    QByteArray path = qgetenv("WAYLAND_DISPLAY");
    if (path.isEmpty())
        path = "wayland-0";
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + path;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

} // namespace

QByteArray defaultPlatforms()
{
    // As Qt chooses: a Wayland session's own platform first, X always after.
    if (qgetenv("XDG_SESSION_TYPE") == "wayland")
        return "wayland;xcb";
    return "xcb";
}

bool platformOpens(const QByteArray& platform, QByteArray* tried)
{
    if (platform == "xcb") {
        *tried = qgetenv("DISPLAY");
        return !tried->isEmpty() && xDisplayOpens();
    }
    if (platform.startsWith("wayland")) {
        *tried = qgetenv("WAYLAND_DISPLAY");
        return hasWaylandPlugin() && waylandSocketAnswers();
    }
    // Nothing to ask beforehand (a framebuffer, VNC):
    // the platform is taken at its word, as it always was.
    return true;
}

// The one set, even where Qt would not try it (Wayland without a session
// type): that is the display the user meant.
QByteArray displayVariable()
{
    const QByteArray x = qgetenv("DISPLAY");
    return x.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : x;
}
