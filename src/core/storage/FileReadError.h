#pragma once

#include "core/i18n/LocalMessage.h"

#include <QCoreApplication>

#include <stdexcept>
#include <string>

// A file that exists but cannot be read: the settings file, where start-up
// must then end rather than go on with the defaults (which would send to the
// default host), or a list file to import, which then adds nothing.
class FileReadError : public std::runtime_error
{
public:
    // The full path as messages show it, and the system's reason. The text
    // keeps the context of the settings file, where it was first written:
    // both translation files hold it there.
    FileReadError(const std::string& fullPath, const std::string& reason)
        : std::runtime_error(localMessage(
              "Settings", QT_TRANSLATE_NOOP("Settings", "Unable to read %1: %2"),
              {QByteArray::fromStdString(fullPath), QByteArray::fromStdString(reason)}))
    {}
};
