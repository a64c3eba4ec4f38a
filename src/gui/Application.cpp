/*
 * Shows an exception thrown by an event handler in an error box, since Qt does not support
 * exceptions crossing its event loop.
 */
#include "Application.h"

#include "MessageBoxes.h"

#include <exception>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        MessageBoxes::error(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        MessageBoxes::error(QString());
    }
    return false;
}
