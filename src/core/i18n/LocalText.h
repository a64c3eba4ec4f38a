#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Texts between UTF-8, as list files hold them, and the bytes the machine
// list and the settings file keep: the system's 8-bit encoding, the ANSI code
// page on Windows. A text one side cannot hold gives nothing, never a text
// with stand-ins for what it lost.
namespace LocalText {

std::optional<QByteArray> fromUtf8(QByteArrayView utf8);
std::optional<QByteArray> toUtf8(QByteArrayView local);

} // namespace LocalText
