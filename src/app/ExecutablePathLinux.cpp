#include "ExecutablePath.h"

#include "core/i18n/LocalMessage.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

[[noreturn]] void cannotTell(const std::string& reason)
{
    throw std::runtime_error(localMessage(
        "ExecutablePath",
        QT_TRANSLATE_NOOP("ExecutablePath", "Unable to find the program's own path: %1"),
        {QByteArray::fromStdString(reason)}));
}

} // namespace

std::filesystem::path executablePath()
{
    // The kernel's own record: neither argv[0] nor a text codec is involved.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            cannotTell(std::strerror(errno));
        if (size_t(length) < buffer.size()) {
            buffer.resize(size_t(length));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    if (buffer.empty() || buffer.front() != '/')
        cannotTell("no path");
    // An executable replaced while it runs (an upgrade) is named with this
    // mark; its folder and name are still the program's.
    const std::string deleted = " (deleted)";
    if (buffer.size() > deleted.size() && buffer.ends_with(deleted) &&
        ::access(buffer.c_str(), F_OK) != 0)
        buffer.resize(buffer.size() - deleted.size());
    return std::filesystem::path(buffer);
}

QString displayNameOf(const std::filesystem::path& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
}
