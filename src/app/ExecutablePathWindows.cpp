#include "ExecutablePath.h"

#include "core/i18n/LocalMessage.h"

#include <stdexcept>
#include <string>

#include <windows.h>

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
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (length == 0)
            cannotTell("error " + std::to_string(GetLastError()));
        // A name cut short returns the full buffer size, so only a smaller length is a whole path:
        // 260 in the first buffer of 260 means another round.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer);
        }
        if (buffer.size() >= 32768)
            cannotTell("the path is too long");
        buffer.resize(buffer.size() * 2);
    }
}

QString displayNameOf(const std::filesystem::path& path)
{
    return QString::fromStdWString(path.native());
}
