/*
 * Stages the main and help windows for a UI test and collects datagrams sent to loopback port 80.
 * Construction writes the settings, resets shared state, then builds both windows. The globals
 * fmArvale and fmHelp borrow what the unique pointers own, so two live fixtures would overwrite
 * each other's.
 */
#include "ArvaleWindow.h"

#include "app/EndRequest.h"
#include "ui/Boxes.h"
#include "ui/uHelp.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTest>

ArvaleWindow::ArvaleWindow(const QByteArray& settings, const QList<QByteArray>& arguments)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
        qFatal("cannot write the settings file");
    // Closing flushes buffered bytes, so the file is complete before the window is constructed.
    file.close();
    EndRequest::Reset();
    Boxes::clearHistory();
    m_window = std::make_unique<TfmArvale>(m_dir.filePath(QStringLiteral("Arvale")), arguments);
    fmArvale = m_window.get();
    m_help = std::make_unique<TfmHelp>();
    fmHelp = m_help.get();
}

ArvaleWindow::~ArvaleWindow()
{
    destroy();
}

void ArvaleWindow::destroy()
{
    // Help goes first, while the main window still exists. A repeated call, as from the
    // destructor, finds empty pointers and is harmless.
    m_help.reset();
    fmHelp = nullptr;
    m_window.reset();
    fmArvale = nullptr;
}

QString ArvaleWindow::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("Arvale.ini"));
}

QByteArray ArvaleWindow::readSettings() const
{
    QFile file(settingsPath());
    // A file that cannot be opened reads the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ArvaleWindow::show()
{
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return false;
    QApplication::setActiveWindow(m_window.get());
    return QTest::qWaitForWindowActive(m_window.get());
}

LoopbackReceiver::LoopbackReceiver()
{
    m_bound = m_socket.bind(QHostAddress(QHostAddress::LocalHost), 80);
}

QList<QByteArray> LoopbackReceiver::take()
{
    // Loopback delivers before the send returns.
    QList<QByteArray> datagrams;
    // A zero-length datagram still adds an empty entry.
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        m_socket.readDatagram(datagram.data(), datagram.size());
        datagrams.append(datagram);
    }
    return datagrams;
}
