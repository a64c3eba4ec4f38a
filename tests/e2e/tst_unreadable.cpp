// A settings file that exists but cannot be read, given to the real
// executable: start-up must end at once with an error naming the file and
// the reason, status 1, nothing sent, nothing written, and the thing where
// the file should be left as it was. Before, each of these was taken for a
// missing file, and the run went on with the default host.
#include "ArvaleRun.h"
#include "ByteFiles.h"
#include "LoopbackNamespace.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

class TestUnreadable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void unreadableSettingsEndStartUp_data()
    {
        QTest::addColumn<Unreadable>("kind");
        QTest::addColumn<QByteArray>("reason");

        // Bound by permission bits, as any user is.
        QTest::newRow("mode 0000") << Unreadable::NoPermission << QByteArray(strerror(EACCES));
        QTest::newRow("a folder") << Unreadable::Folder << QByteArray(strerror(EISDIR));
        // Its open would wait for a writer for ever.
        QTest::newRow("a FIFO, no writer") << Unreadable::Fifo << QByteArray("not a regular file");
        // It never ends: read whole, it would take all memory.
        QTest::newRow("a symbolic link to /dev/zero")
            << Unreadable::DevZeroLink << QByteArray("not a regular file");
    }

    void unreadableSettingsEndStartUp()
    {
        QFETCH(Unreadable, kind);
        QFETCH(QByteArray, reason);

        // The program's folder holds only the program and the thing.
        ArvaleRun arvale(QStringLiteral("Arvale"), ArvaleRun::OwnFolder{});
        QVERIFY(arvale.isValid());
        const QString folder = arvale.folder();
        const QByteArray path = QFile::encodeName(arvale.settingsPath());
        QString why;
        QVERIFY2(makeUnreadable(kind, path,
                                loopbackSettings({"0123456789AA=lab"}, {"0123456789AA=1"}), &why),
                 qPrintable(why));
        const auto cleanup = qScopeGuard([&] { removeTree(path); });
        arvale.setBoundByPermissions(kind == Unreadable::NoPermission);
        const QByteArray before = fileState(path);

        // No MAC argument and no /WAKEUP: whatever went wrong, nothing could
        // be sent to an address the file does not name.
        const ArvaleRun::Result result =
            arvale.run({"/EXIT"}, ArvaleRun::Display::Offscreen, 60000);
        qInfo("peak %ld KB", result.peakMemoryKb);

        QVERIFY2(result.finished, "still running at the time limit");
        QVERIFY2(!result.crashed, result.standardError.constData());
        QCOMPARE(result.exitCode, 1);
        QCOMPARE(result.standardError, "Arvale: Unable to read " + path + ": " + reason + ".\n");
        QCOMPARE(result.datagrams.size(), 0);
        QCOMPARE(fileState(path), before);
        QCOMPARE(folderEntries(QFile::encodeName(folder)),
                 (QList<QByteArray>{"Arvale", "Arvale.ini"}));
        // Qt alone takes about 34 MB, 60 under the sanitizers.
        QVERIFY2(result.peakMemoryKb < 100 * 1024,
                 qPrintable(QStringLiteral("%1 KB").arg(result.peakMemoryKb)));
    }
};

// The children inherit the namespace: nothing they send leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestUnreadable)
#include "tst_unreadable.moc"
