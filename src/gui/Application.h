#pragma once

#include <QApplication>

// The application object. An exception that escapes an event handler is shown
// in the error box here and the program goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
