// One list names the switches and commands; --help, the man page, the
// README's table, the bash completion and the parser of the real executable
// must each know exactly those. A word added to one and not the others fails.
#include "ArvaleRun.h"
#include "LoopbackNamespace.h"

#include "core/session/CommandLineWords.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using Bytes = QList<QByteArray>;
using Id = CommandLineWord::Id;

namespace {

QByteArray sourceFile(const char* path)
{
    QFile file(QStringLiteral(ARVALE_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Forms compare as the man page's italics leave them: "--import file".
QString key(const QString& form)
{
    return form.toLower();
}

QStringList listForms()
{
    QStringList forms;
    for (const CommandLineWord& word : commandLineWords())
        forms << QString::fromLatin1(word.form);
    return forms;
}

QStringList keys(const QStringList& forms)
{
    QStringList out;
    for (const QString& form : forms)
        out << key(form);
    return out;
}

// The tag of a man page's .TP item as a reader sees it: the macro's words
// joined (.BR and its kin alternate fonts without blanks), quotes gone,
// font escapes and "\-" undone.
QString manTag(QString line)
{
    static const QRegularExpression macro(QStringLiteral("^\\.(B|I|BR|BI|IR|IB|RB|RI)\\s+"));
    const QRegularExpressionMatch match = macro.match(line);
    if (!match.hasMatch())
        return QString();
    line = line.mid(match.capturedLength());
    QString out;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted || !c.isSpace())
            out += c;
    }
    if (match.captured(1).size() == 1)
        out = line.remove(QLatin1Char('"'));
    out.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    static const QRegularExpression font(QStringLiteral("\\\\f[BIPR]"));
    return out.remove(font).trimmed();
}

// The lines of a man page section, up to the next .SH.
QStringList manSection(const QString& page, const QString& name)
{
    QStringList lines;
    bool inside = false;
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.startsWith(QStringLiteral(".SH ")))
            inside = line == QStringLiteral(".SH ") + name;
        else if (inside)
            lines << line;
    }
    return lines;
}

} // namespace

class TestReference : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each run below says which language it asks for, and nothing else does.
    void initTestCase()
    {
        for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            qunsetenv(name);
    }

    // After the usage text, a heading and one line a word, in the list's
    // order: its form, then its meaning in the user's language.
    void helpListsEveryWord()
    {
        QMap<QString, QStringList> meanings;
        for (const QByteArray language : {"LANG=en_US.UTF-8", "LANG=zh_TW.UTF-8"}) {
#ifdef Q_OS_WIN
            // Wine takes the language of the whole run from its own locale.
            if (language != "LANG=en_US.UTF-8")
                continue;
#endif
            ArvaleRun arvale;
            arvale.setEnvironment({language});
            const auto result = arvale.run({"--help"});
            QCOMPARE(result.exitCode, 0);
            const QStringList lines =
                QString::fromLocal8Bit(result.standardOutput).split(QLatin1Char('\n'));
            const qsizetype blank = lines.indexOf(QString());
            QVERIFY(blank > 0);
            // The reference follows the usage text's last paragraph.
            qsizetype start = lines.size();
            for (qsizetype i = lines.size() - 1; i > 0; --i) {
                if (lines.at(i).isEmpty() && i + 1 < lines.size() && !lines.at(i + 1).isEmpty() &&
                    !lines.at(i + 1).startsWith(QLatin1Char(' '))) {
                    start = i + 2; // the heading's line is passed over
                    break;
                }
            }
            QStringList forms;
            QStringList said;
            static const QRegularExpression item(QStringLiteral("^  (\\S.*?)  +(\\S.*)$"));
            for (qsizetype i = start; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
                const QRegularExpressionMatch match = item.match(lines.at(i));
                QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
                forms << match.captured(1);
                said << match.captured(2);
            }
            QCOMPARE(forms, listForms());
            meanings.insert(QString::fromLatin1(language), said);
        }
#ifndef Q_OS_WIN
        const QStringList english = meanings.value(QStringLiteral("LANG=en_US.UTF-8"));
        const QStringList chinese = meanings.value(QStringLiteral("LANG=zh_TW.UTF-8"));
        QCOMPARE(chinese.size(), english.size());
        for (qsizetype i = 0; i < english.size(); ++i)
            QVERIFY2(chinese.at(i) != english.at(i), qPrintable(english.at(i)));
#endif
    }

    // Each word a .TP item of ARGUMENTS or COMMANDS, and no other item there.
    void manPageDocumentsEveryWord()
    {
        const QString page = QString::fromUtf8(sourceFile("packaging/arvale.1"));
        QVERIFY(!page.isEmpty());
        QStringList tags;
        for (const char* section : {"ARGUMENTS", "COMMANDS"}) {
            const QStringList lines = manSection(page, QLatin1String(section));
            QVERIFY2(!lines.isEmpty(), section);
            for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
                if (lines.at(i) == QStringLiteral(".TP"))
                    tags << key(manTag(lines.at(i + 1)));
            }
        }
        QStringList want = keys(listForms());
        QCOMPARE(QSet<QString>(tags.begin(), tags.end()), QSet<QString>(want.begin(), want.end()));
        QCOMPARE(tags.size(), want.size());
        // And each in the synopsis, by its name.
        const QString synopsis = manSection(page, QStringLiteral("SYNOPSIS"))
                                     .join(QLatin1Char(' '))
                                     .replace(QStringLiteral("\\-"), QStringLiteral("-"));
        for (const CommandLineWord& word : commandLineWords()) {
            if (word.kind != CommandLineWord::Kind::Mac)
                QVERIFY2(synopsis.contains(QLatin1String(word.name)), word.name);
        }
    }

    // The README's "Batch mode" table: a row a word, its form first.
    void readmeTableListsEveryWord()
    {
        const QString readme = QString::fromUtf8(sourceFile("README.md"));
        const qsizetype start = readme.indexOf(QStringLiteral("\n## Batch mode"));
        QVERIFY(start >= 0);
        const qsizetype end = readme.indexOf(QStringLiteral("\n## "), start + 1);
        QStringList forms;
        static const QRegularExpression row(QStringLiteral("^\\| *`([^`]+)`"));
        for (const QString& line : readme.mid(start, end - start).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = row.match(line);
            if (match.hasMatch())
                forms << key(match.captured(1));
        }
        QCOMPARE(forms, keys(listForms()));
    }

    // The completion offers every switch and command, and nothing else.
    void completionOffersEveryWord()
    {
        const QString script = QString::fromUtf8(sourceFile("packaging/arvale.bash-completion"));
        static const QRegularExpression list(
            QStringLiteral("local (commands|switches)=\"([^\"]*)\""));
        QStringList offered;
        for (auto it = list.globalMatch(script); it.hasNext();)
            offered << it.next().captured(2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList names;
        for (const CommandLineWord& word : commandLineWords()) {
            if (word.kind == CommandLineWord::Kind::Mac)
                continue;
            names << QLatin1String(word.name) + (word.kind == CommandLineWord::Kind::SwitchWithValue
                                                     ? QStringLiteral(":")
                                                     : QString());
            for (const char* alias : word.aliases) {
                if (alias)
                    names << QLatin1String(alias);
            }
        }
        offered.sort();
        names.sort();
        QCOMPARE(offered, names);
    }

    // The real executable takes each word: a row for every word of the list,
    // each showing the program acting on it or naming it in its error.
    void parserTakesEveryWord_data()
    {
        QTest::addColumn<Bytes>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("said"); // in standard output or error
        QTest::addColumn<int>("packets");

        QSet<int> covered;
        const auto add = [&covered](Id id, const Bytes& arguments, int status,
                                    const QByteArray& said, int packets) {
            covered.insert(int(id));
            QTest::addRow("%s %s", commandLineWord(id).form, arguments.join(' ').constData())
                << arguments << status << said << packets;
        };
        add(Id::Mac, {"01-23-45-67-89-aa", "/EXIT"}, 0, {}, 1);
        add(Id::WakeUp, {"/wakeup", "/EXIT"}, 0, {}, 1);
        add(Id::Wake, {"/WAKE", "/EXIT"}, 1, commandLineWord(Id::Wake).expected, 0);
        add(Id::Host, {"/HOST", "/EXIT"}, 1, commandLineWord(Id::Host).expected, 0);
        add(Id::Port, {"/PORT", "/EXIT"}, 1, commandLineWord(Id::Port).expected, 0);
        add(Id::Wait, {"/WAIT", "/EXIT"}, 1, commandLineWord(Id::Wait).expected, 0);
        add(Id::Verbose, {"/verbose", "/WAKEUP", "/EXIT"}, 0, "0123456789AA -> 127.0.0.1:80", 1);
        add(Id::Exit, {"/exit"}, 0, {}, 0);
        add(Id::Help, {"/?"}, 0, "/WAKEUP", 0);
        add(Id::Version, {"-V"}, 0, "Arvale " ARVALE_VERSION_TEXT, 0);
        add(Id::Listen, {"--listen", "0"}, 1, "\"0\"", 0);
        add(Id::Import, {"--import"}, 1, commandLineWord(Id::Import).expected, 0);
        add(Id::ImportNeighbours, {"--import-neighbours"}, 0, "0 added", 0);
        add(Id::Export, {"--export"}, 1, commandLineWord(Id::Export).expected, 0);
        for (const CommandLineWord& word : commandLineWords()) {
            if (!covered.contains(int(word.id)))
                QFAIL(qPrintable(QStringLiteral("no row for ") + QLatin1String(word.form)));
        }
    }

    void parserTakesEveryWord()
    {
        QFETCH(Bytes, arguments);
        QFETCH(int, status);
        QFETCH(QByteArray, said);
        QFETCH(int, packets);
        ArvaleRun arvale;
        arvale.writeSettings(loopbackSettings({"0123456789AA=office"}, {"0123456789AA=1"}));
        const auto result = arvale.run(arguments);
        QVERIFY(result.finished);
        QCOMPARE(result.exitCode, status);
        QVERIFY2((result.standardOutput + result.standardError).contains(said),
                 (result.standardOutput + result.standardError).constData());
        QCOMPARE(result.datagrams.size(), qsizetype(packets));
    }
};

// The children inherit the namespace: nothing they send or look up leaves the machine.
ARVALE_LOOPBACK_TEST_MAIN(TestReference)
#include "tst_reference.moc"
