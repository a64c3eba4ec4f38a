#include "MainWindowFixture.h"

#include "core/session/EndRequest.h"
#include "gui/HelpWindow.h"
#include "gui/MessageBoxes.h"

#include <QApplication>
#include <QFile>
#include <QHostAddress>
#include <QTest>

MainWindowFixture::MainWindowFixture(const QByteArray& settings, const QList<QByteArray>& arguments)
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
        qFatal("cannot write the settings file");
    file.close();
    EndRequest::Reset();
    MessageBoxes::clearHistory();
    m_window = std::make_unique<MainWindow>(m_dir.filePath(QStringLiteral("Arvale")), arguments);
    fmArvale = m_window.get();
    m_help = std::make_unique<HelpWindow>();
    fmHelp = m_help.get();
}

MainWindowFixture::~MainWindowFixture()
{
    destroy();
}

void MainWindowFixture::destroy()
{
    m_help.reset();
    fmHelp = nullptr;
    m_window.reset();
    fmArvale = nullptr;
}

QString MainWindowFixture::settingsPath() const
{
    return m_dir.filePath(QStringLiteral("Arvale.ini"));
}

QByteArray MainWindowFixture::readSettings() const
{
    QFile file(settingsPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool MainWindowFixture::show()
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
    while (m_socket.hasPendingDatagrams()) {
        QByteArray datagram(int(m_socket.pendingDatagramSize()), Qt::Uninitialized);
        m_socket.readDatagram(datagram.data(), datagram.size());
        datagrams.append(datagram);
    }
    return datagrams;
}
