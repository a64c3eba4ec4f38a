// SIGKILL at random moments of real runs whose save at exit rewrites a large
// list: wherever the kill lands, the settings file is the old one or the new
// one, byte for byte. The folder's inotify events tell where the program was:
// start-up, the save building the new text, the temporary file being
// written, or past the rename.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int kEntries = 20000;
const int kTrials = 200;
const QByteArray kSettingsName = "Arvale.ini";

// What the program had done in its folder, as far as the events tell.
struct Progress
{
    int settingsOpens = 0;      // the load opens the file, then the save again
    bool temporaryMade = false; // the save's temporary file exists
    bool renamed = false;       // the new file has taken the name
    qint64 saveStartNs = -1;    // times on the trial's clock, when seen
    qint64 temporaryNs = -1;
    qint64 renamedNs = -1;

    bool saveStarted() const { return settingsOpens >= 2; }
};

enum Phase
{
    StartUp,
    Building,
    Writing,
    Renamed,
    PhaseCount
};

const char* const kPhaseNames[PhaseCount] = {"before the save", "save, building the text",
                                             "save, temporary file written", "after the rename"};

Phase phaseOf(const Progress& p)
{
    if (p.renamed)
        return Renamed;
    if (p.temporaryMade)
        return Writing;
    return p.saveStarted() ? Building : StartUp;
}

// inotify on the folder: opens, creations and renames, each with its name.
class FolderWatch
{
public:
    explicit FolderWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes are watched only to part the opens: two identical events in a
        // row that have not been read yet come as one, and a busy test would
        // then see the load's open and the save's as a single open.
        if (m_fd >= 0 && inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                           IN_OPEN | IN_CLOSE | IN_CREATE | IN_MOVED_TO) < 0) {
            close(m_fd);
            m_fd = -1;
        }
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool isValid() const { return m_fd >= 0; }

    // Adds what is queued to p, waiting up to waitMs for something to come.
    void read(Progress& p, const QElapsedTimer& clock, int waitMs)
    {
        pollfd pfd{m_fd, POLLIN, 0};
        if (poll(&pfd, 1, waitMs) <= 0)
            return;
        alignas(inotify_event) std::array<char, 65536> buffer;
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer.data(), buffer.size());
            if (n <= 0)
                return;
            const qint64 now = clock.isValid() ? clock.nsecsElapsed() : 0;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                add(p, e->mask, e->len ? QByteArray(e->name) : QByteArray(), now);
            }
        }
    }

    void discard()
    {
        Progress ignored;
        read(ignored, QElapsedTimer(), 0);
    }

private:
    static void add(Progress& p, quint32 mask, const QByteArray& name, qint64 now)
    {
        if ((mask & IN_OPEN) && name == kSettingsName) {
            if (++p.settingsOpens == 2)
                p.saveStartNs = now;
        } else if (!p.temporaryMade && (((mask & IN_OPEN) && name.startsWith('#')) ||
                                        ((mask & IN_CREATE) && name.startsWith(kSettingsName) &&
                                         !name.endsWith(".lock")))) {
            // An unnamed file (O_TMPFILE shows as "#inode"), or a named one;
            // not the save's lock file, made before it reads.
            p.temporaryMade = true;
            p.temporaryNs = now;
        } else if ((mask & IN_MOVED_TO) && name == kSettingsName && !p.renamed) {
            p.renamed = true;
            p.renamedNs = now;
        }
    }

    int m_fd;
};

bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Collects events until `reached` holds or the program has ended.
template <typename Reached>
void follow(FolderWatch& watch, Progress& p, const QElapsedTimer& clock, pid_t pid, Reached reached)
{
    while (!reached(p) && !hasEnded(pid))
        watch.read(p, clock, 2);
}

void sleepNs(qint64 ns)
{
    if (ns <= 0)
        return;
    const timespec t{time_t(ns / 1000000000), long(ns % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, 0, &t, nullptr);
}

// A list long enough that the save takes a while, without check marks and
// without the window position: the save at exit adds both.
QByteArray oldSettings()
{
    QList<QByteArray> macList;
    macList.reserve(kEntries);
    for (int i = 0; i < kEntries; ++i)
        macList << QByteArray::number(0x00A0C9000000LL + i, 16).toUpper().rightJustified(12, '0') +
                       "=Workstation " + QByteArray::number(i) + " (second floor)";
    return loopbackSettings(macList);
}

// How long the parts of a run took lately, from the runs whose rename was
// seen: a machine that gets busier or quieter moves the aim with it.
class Moments
{
public:
    void add(const Progress& p)
    {
        if (!p.renamed || !p.temporaryMade || !p.saveStarted())
            return;
        m_renamed << p.renamedNs;
        m_save << p.renamedNs - p.saveStartNs;
        m_write << std::max<qint64>(p.renamedNs - p.temporaryNs, 100000);
    }
    bool isValid() const { return !m_renamed.isEmpty(); }
    qint64 untilRenamed() const { return recent(m_renamed); }
    qint64 save() const { return recent(m_save); }
    qint64 write() const { return recent(m_write); }

private:
    static qint64 recent(const QList<qint64>& values)
    {
        QList<qint64> last = values.mid(std::max<qsizetype>(0, values.size() - 9));
        std::sort(last.begin(), last.end());
        return last[last.size() / 2];
    }

    QList<qint64> m_renamed, m_save, m_write;
};

} // namespace

class TestKilledSave : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killsAtRandomMoments()
    {
        ArvaleRun arvale;
        QVERIFY(arvale.isValid());
        FolderWatch watch(arvale.folder());
        QVERIFY(watch.isValid());
        const QByteArray old = oldSettings();

        // Undisturbed runs give the new bytes and the first moments to aim at.
        QByteArray fresh;
        Moments moments;
        for (int run = 0; run < 3; ++run) {
            arvale.writeSettings(old);
            watch.discard();
            QElapsedTimer clock;
            clock.start();
            const pid_t pid = arvale.start({"/EXIT"});
            Progress p;
            follow(watch, p, clock, pid, [](const Progress&) { return false; });
            const ArvaleRun::Result result = arvale.wait(pid);
            watch.read(p, clock, 0);
            QCOMPARE(result.exitCode, 0);
            QVERIFY2(p.renamed && p.temporaryMade && p.saveStarted(),
                     qPrintable(QStringLiteral("the save was not seen in the folder's events "
                                               "(opens %1, temporary %2, renamed %3)")
                                    .arg(p.settingsOpens)
                                    .arg(p.temporaryMade)
                                    .arg(p.renamed)));
            moments.add(p);
            const QByteArray saved = arvale.readSettings();
            QVERIFY(saved != old);
            if (run > 0)
                QCOMPARE(saved, fresh); // else no kill could be judged
            fresh = saved;
        }
        qInfo("undisturbed run: rename after %.1f ms; save %.1f ms, of which the temporary file "
              "%.1f ms",
              double(moments.untilRenamed()) / 1e6, double(moments.save()) / 1e6,
              double(moments.write()) / 1e6);

        quint32 seed = QRandomGenerator::global()->generate();
        if (qEnvironmentVariableIsSet("ARVALE_KILL_SEED"))
            seed = quint32(qEnvironmentVariableIntValue("ARVALE_KILL_SEED"));
        qInfo("seed %u (ARVALE_KILL_SEED=%u aims the kills alike)", seed, seed);
        QRandomGenerator random(seed);

        int landed[PhaseCount] = {};
        int endedFirst = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            arvale.writeSettings(old);
            watch.discard();
            // A quarter anywhere in the run, the rest from the start of the
            // save or of its temporary file on, where a torn file would come from.
            const int aim = random.bounded(8);
            QElapsedTimer clock;
            clock.start();
            const pid_t pid = arvale.start({"/EXIT"});
            Progress p;
            if (aim < 2) {
                sleepNs(qint64(random.bounded(double(moments.untilRenamed()) * 1.15)));
            } else if (aim < 5) {
                const qint64 delay = qint64(random.bounded(double(moments.save())));
                follow(watch, p, clock, pid, [](const Progress& q) { return q.saveStarted(); });
                sleepNs(delay);
            } else {
                const qint64 delay = qint64(random.bounded(double(moments.write())));
                follow(watch, p, clock, pid, [](const Progress& q) { return q.temporaryMade; });
                sleepNs(delay);
            }
            kill(pid, SIGKILL);
            const ArvaleRun::Result result = arvale.wait(pid);
            watch.read(p, clock, 0);
            moments.add(p);

            const QByteArray after = arvale.readSettings();
            const QByteArray where = "trial " + QByteArray::number(trial) + ", seed " +
                                     QByteArray::number(seed) + ": " + kPhaseNames[phaseOf(p)];
            QVERIFY2(after == old || after == fresh,
                     (where + ": the file is neither the old one nor the new one, " +
                      QByteArray::number(after.size()) + " bytes")
                         .constData());
            // Nothing but the rename may change the file.
            QVERIFY2((after == fresh) == p.renamed, where.constData());
            if (!result.crashed) {
                ++endedFirst;
                QVERIFY2(result.exitCode == 0, result.standardError.constData());
            }
            ++landed[phaseOf(p)];
        }

        qInfo("%d kills:", kTrials);
        for (int phase = 0; phase < PhaseCount; ++phase)
            qInfo("  %3d %s", landed[phase], kPhaseNames[phase]);
        qInfo("  (%d of the runs had ended before their kill)", endedFirst);
        if (landed[Writing] == 0)
            qWarning("no kill landed while the temporary file was written");

        // Temporary files of killed saves, left for the count.
        QStringList left = QDir(arvale.folder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(QStringLiteral("Arvale"));
        left.removeAll(QString::fromLatin1(kSettingsName));
        left.removeAll(QStringLiteral("stderr.txt"));
        // A kill while the lock was held leaves its file, empty; the next save takes it.
        left.removeAll(QString::fromLatin1(kSettingsName + ".lock"));
        int wholeLeft = 0;
        for (const QString& name : left) {
            QFile file(QDir(arvale.folder()).filePath(name));
            if (file.open(QIODevice::ReadOnly) && file.readAll() == fresh)
                ++wholeLeft;
        }
        qInfo("temporary files left behind: %d (%d of them the whole new file)%s%s",
              int(left.size()), wholeLeft, left.isEmpty() ? "" : ": ",
              qPrintable(left.join(QStringLiteral(", "))));
    }
};

// Nothing here sends; the namespace only keeps it so if that ever changes.
ARVALE_LOOPBACK_TEST_MAIN(TestKilledSave)
#include "tst_killedsave.moc"
