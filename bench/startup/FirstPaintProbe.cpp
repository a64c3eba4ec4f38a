// Preloaded into a Qt Widgets program (LD_PRELOAD): once the first window has
// been painted and flushed, the process ends at once with status 0. The
// program itself is not changed, so its whole start-up is what gets timed.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

namespace {

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType()) {
            m_seen = true;
            // Painting of all the window's widgets and the flush to the screen
            // happen in the same pass; a zero timer runs after it.
            QTimer::singleShot(0, [] { _exit(0); });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void install()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(new FirstPaint);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)
