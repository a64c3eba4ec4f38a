#pragma once

#include "core/i18n/LocalMessage.h"

#include <QCoreApplication>

#include <stdexcept>
#include <string>

// A settings file that exists but cannot be read as one: start-up must end
// rather than go on with the defaults, which would send to the default host.
class SettingsReadError : public std::runtime_error
{
public:
    // The full path as messages show it, and the system's reason.
    SettingsReadError(const std::string& fullPath, const std::string& reason)
        : std::runtime_error(localMessage(
              "Settings", QT_TRANSLATE_NOOP("Settings", "Unable to read %1: %2"),
              {QByteArray::fromStdString(fullPath), QByteArray::fromStdString(reason)}))
    {}
};
