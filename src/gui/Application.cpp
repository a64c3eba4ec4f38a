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

bool Application::isHeadless()
{
    // Without a GUI application object nothing can be shown either.
    const QString platform = platformName();
    return platform.isEmpty() || platform == QLatin1String("offscreen") ||
           platform == QLatin1String("minimal");
}
