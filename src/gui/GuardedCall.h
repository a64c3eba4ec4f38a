#pragma once

#include "MessageBoxes.h"

#include <QString>

#include <exception>

// A handler's error ends the handler, not the program: it shows in an error
// box (a line on standard error where nobody sees one).
template <typename Handler> void guarded(Handler handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        MessageBoxes::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MessageBoxes::error(QString());
    }
}
