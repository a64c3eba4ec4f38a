// Processes that save the same settings file at the same moment, each
// adding a key of its own: every key must be in the file every time. Each
// save reads the file, changes it and writes it back whole, so without a
// lock held over all three one addition is lost whenever they overlap.
#include "ByteFiles.h"
#include "SettingsText.h"
#include "core/ini/IniFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

namespace {

const int kRounds = 200;

QStringList updaterArguments(const QString& file, const QByteArray& key, int holdUs, bool bound)
{
    QStringList arguments{file, QString::fromLatin1(key), QString::number(holdUs)};
    if (bound)
        arguments << QStringLiteral("--bound");
    return arguments;
}

} // namespace

class TestConcurrentSaves : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyAdditionSurvives_data()
    {
        QTest::addColumn<int>("processes");
        QTest::addColumn<bool>("readOnlyFolder");
        QTest::addColumn<bool>("throughLinks"); // each by a symbolic link of its own
        QTest::addColumn<bool>("noFileYet");
        QTest::newRow("two") << 2 << false << false << false;
        // Each save renames a new file over the one the others wait on:
        // whoever gets the lock next must find it replaced and lock the new one.
        QTest::newRow("three") << 3 << false << false << false;
        // No temporary file can be made: written in place. Bound by
        // permission bits.
        QTest::newRow("two, folder 0555: in place") << 2 << true << false << false;
        // The lock is on the file written, not beside each link.
        QTest::newRow("two, each through a link of its own") << 2 << false << true << false;
        // Until the first save makes the file, its folder is locked.
        QTest::newRow("two, no file yet") << 2 << false << false << true;
    }

    void everyAdditionSurvives()
    {
        QFETCH(int, processes);
        QFETCH(bool, readOnlyFolder);
        QFETCH(bool, throughLinks);
        QFETCH(bool, noFileYet);
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString folder = base.filePath(QStringLiteral("app"));
        QVERIFY(QDir().mkdir(folder));
        const QString file = folder + QStringLiteral("/Arvale.ini");
        const QByteArray old = loopbackSettings({"0011223344AA=kept"}, {"0011223344AA=1"});
        QStringList names;
        for (int i = 0; i < processes; ++i) {
            if (!throughLinks) {
                names << file;
                continue;
            }
            names << base.filePath(QStringLiteral("link%1.ini").arg(i));
            QVERIFY(QFile::link(file, names.last()));
        }
        if (readOnlyFolder)
            QVERIFY(chmod(QFile::encodeName(folder).constData(), 0555) == 0);
        const auto restore =
            qScopeGuard([&] { chmod(QFile::encodeName(folder).constData(), 0755); });

        quint32 seed = QRandomGenerator::global()->generate();
        if (qEnvironmentVariableIsSet("ARVALE_RACE_SEED"))
            seed = quint32(qEnvironmentVariableIntValue("ARVALE_RACE_SEED"));
        qInfo("seed %u (ARVALE_RACE_SEED=%u holds alike)", seed, seed);
        QRandomGenerator random(seed);

        for (int round = 0; round < kRounds; ++round) {
            // Written by this process, which passes over the folder's mode.
            struct stat before;
            if (noFileYet) {
                QVERIFY(!QFile::exists(file) || QFile::remove(file));
            } else {
                QVERIFY(writeBytes(QFile::encodeName(file), old));
                QVERIFY(stat(QFile::encodeName(file).constData(), &before) == 0);
            }
            QList<QByteArray> keys;
            std::vector<std::unique_ptr<QProcess>> updaters;
            for (int i = 0; i < processes; ++i) {
                keys << char('A' + i) + QByteArray::number(round);
                updaters.push_back(std::make_unique<QProcess>());
                updaters.back()->start(
                    QStringLiteral(SETTINGS_UPDATER),
                    updaterArguments(names[i], keys.last(), random.bounded(2000), readOnlyFolder));
            }
            for (const auto& updater : updaters)
                QVERIFY(updater->waitForStarted());
            // All wait for this line: they start their saves together.
            // QProcess writes only when waited on, so all are written first.
            for (const auto& updater : updaters)
                updater->write("go\n");
            for (const auto& updater : updaters)
                QVERIFY(updater->waitForBytesWritten());
            for (const auto& updater : updaters) {
                QVERIFY(updater->waitForFinished(30000));
                QVERIFY2(updater->exitStatus() == QProcess::NormalExit && updater->exitCode() == 0,
                         updater->readAllStandardError().constData());
            }
            const IniFile saved(QFile::encodeName(file).toStdString());
            const QByteArray where =
                "round " + QByteArray::number(round) + ", seed " + QByteArray::number(seed) + ": ";
            for (const QByteArray& key : keys)
                QVERIFY2(saved.readString("MacList", key, "lost") == "added",
                         (where + key + " is lost").constData());
            if (!noFileYet)
                QCOMPARE(saved.readString("MacList", "0011223344AA", "lost"), QByteArray("kept"));
            struct stat after;
            QVERIFY(stat(QFile::encodeName(file).constData(), &after) == 0);
            // Where nothing can be renamed, written in place.
            if (readOnlyFolder)
                QCOMPARE(after.st_ino, before.st_ino);
        }
        // Nothing is made beside the file, and no temporary file stays behind.
        QCOMPARE(folderEntries(QFile::encodeName(folder)), QList<QByteArray>{"Arvale.ini"});
    }

    // Another process keeps the lock: the save waits its bound, then fails
    // naming the file, and leaves it as it was.
    void lockHeldTooLong()
    {
        QTemporaryDir base;
        QVERIFY(base.isValid());
        const QString file = base.filePath(QStringLiteral("Arvale.ini"));
        const QByteArray old = loopbackSettings({"0011223344AA=kept"});
        QVERIFY(writeBytes(QFile::encodeName(file), old));

        QProcess holder;
        holder.start(QStringLiteral(SETTINGS_UPDATER), {file, QStringLiteral("--hold")});
        const auto release = qScopeGuard([&] {
            holder.closeWriteChannel();
            holder.waitForFinished(30000);
        });
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readAllStandardOutput(), QByteArray("locked\n"));

        QProcess updater;
        updater.start(QStringLiteral(SETTINGS_UPDATER), updaterArguments(file, "B", 0, false));
        QVERIFY(updater.waitForStarted());
        updater.write("go\n");
        QVERIFY(updater.waitForBytesWritten());
        QVERIFY(updater.waitForFinished(60000));
        QCOMPARE(updater.exitCode(), 1);
        QCOMPARE(updater.readAllStandardError(),
                 "Unable to write to " + QFile::encodeName(file) + ": locked by another process\n");
        QCOMPARE(readBytes(QFile::encodeName(file)), old);

        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 0);
        QCOMPARE(folderEntries(QFile::encodeName(base.path())), QList<QByteArray>{"Arvale.ini"});
    }
};

QTEST_GUILESS_MAIN(TestConcurrentSaves)
#include "tst_concurrentsaves.moc"
