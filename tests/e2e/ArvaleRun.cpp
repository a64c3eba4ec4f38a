#include "ArvaleRun.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QUdpSocket>

ArvaleRun::ArvaleRun(const QString& executableName) : ArvaleRun(executableName, QString()) {}

// m_dir is declared before m_folder, so its path is ready for this initializer.
ArvaleRun::ArvaleRun(const QString& executableName, const QString& folder)
    : m_folder(folder.isEmpty() ? m_dir.path() : folder), m_name(executableName)
{
    install();
}

ArvaleRun::ArvaleRun(const QString& executableName, OwnFolder)
    : m_folder(m_dir.filePath(QStringLiteral("app"))), m_name(executableName)
{
    if (QDir().mkdir(m_folder))
        install();
}

void ArvaleRun::install()
{
    // Needed even with a given folder, as the output files go into m_dir.
    if (!m_dir.isValid())
        return;
    m_valid = QFile::copy(QStringLiteral(ARVALE_EXECUTABLE), executablePath());
    QFile::setPermissions(executablePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup);
}

ArvaleRun::~ArvaleRun() = default;

QString ArvaleRun::defaultName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Arvale.exe");
#else
    return QStringLiteral("Arvale");
#endif
}

QList<std::pair<const char*, ArvaleRun::Display>> ArvaleRun::failureDisplays()
{
#ifdef Q_OS_WIN
    return {{"offscreen", Display::Offscreen},
            {"window station nobody sees", Display::Unseen},
            {"desktop", Display::None}};
#else
    return {{"offscreen", Display::Offscreen}, {"no display", Display::Unseen}};
#endif
}

QStringList ArvaleRun::boxesSeen(Display display, const char* title)
{
#ifdef Q_OS_WIN
    if (display == Display::None)
        return {QString::fromLatin1(title)};
#else
    Q_UNUSED(display);
    Q_UNUSED(title); // no display of failureDisplays() has a screen here
#endif
    return QStringList();
}

QString ArvaleRun::executablePath() const
{
    return QDir(m_folder).filePath(m_name);
}

QString ArvaleRun::settingsPath() const
{
    // Only the last suffix goes: "Arvale.exe" gives "Arvale.ini", "a.b.exe" gives "a.b.ini", and a
    // name without a dot just gains ".ini".
    QString base = m_name;
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    return QDir(m_folder).filePath(base + QStringLiteral(".ini"));
}

void ArvaleRun::writeSettings(const QByteArray& content) const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(content) != content.size())
        qFatal("cannot write the settings file");
}

QByteArray ArvaleRun::readSettings() const
{
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QByteArray ArvaleRun::savedAfterExit(const QByteArray& settings)
{
    ArvaleRun arvale;
    arvale.writeSettings(settings);
    const Result result = arvale.wait(arvale.start({"/EXIT"}));
    // A crash leaves exitCode at -1, so this catches it too.
    if (result.exitCode != 0)
        qFatal("the undisturbed run failed: %s", result.standardError.constData());
    return arvale.readSettings();
}

ArvaleRun::Result ArvaleRun::run(const QList<QByteArray>& arguments, Display display,
                                 int timeoutMs) const
{
    return collect(arguments, display, timeoutMs, false);
}

ArvaleRun::Result ArvaleRun::runToFailure(const QList<QByteArray>& arguments, Display display) const
{
    return collect(arguments, display, 20000, true);
}

ArvaleRun::Result ArvaleRun::wait(Process process, int timeoutMs) const
{
    return reap(process, timeoutMs, false);
}

ArvaleRun::Result ArvaleRun::collect(const QList<QByteArray>& arguments, Display display,
                                     int timeoutMs, bool answerBoxes) const
{
    QUdpSocket receiver;
    // Asking the system for a proxy (libproxy, where Qt is built with it) can
    // make folders in the HOME a test gives the run.
    receiver.setProxy(QNetworkProxy::NoProxy);
    if (!receiver.bind(QHostAddress(QHostAddress::LocalHost), 80))
        qFatal("cannot bind 127.0.0.1:80 (run as root or inside unshare -rn)");
    receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 << 20);

    Result result = reap(start(arguments, display), timeoutMs, answerBoxes);

    // Loopback delivers before sendto returns, so everything sent is queued by now.
    while (receiver.hasPendingDatagrams()) {
        QByteArray datagram(int(receiver.pendingDatagramSize()), Qt::Uninitialized);
        receiver.readDatagram(datagram.data(), datagram.size());
        result.datagrams.append(datagram);
    }
    return result;
}

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // The C runtime of Windows writes text lines with CR LF.
    return file.readAll().replace("\r\n", "\n");
}

} // namespace

// A program still running may be in the middle of its output, so the text can end in a partial
// line.
QByteArray ArvaleRun::standardOutputSoFar() const
{
    return contentOf(stdoutPath());
}

QByteArray ArvaleRun::standardErrorSoFar() const
{
    return contentOf(stderrPath());
}
