// The translation files in the repository are whole and current: every
// message translated and finished, none obsolete or vanished, and lupdate run
// over today's sources into a copy finds exactly the messages the file has.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// One message element of a .ts file. type is the translation's type attribute, empty for a
// finished message; translations holds one text, or one per plural form when numerus is set.
struct Message
{
    QString context;
    QString source;
    QString comment;
    bool numerus = false;
    QString type;
    QStringList translations;

    // Identifies a message whatever its translation. The separator keeps neighbouring fields
    // apart, so "ab" with "c" differs from "a" with "bc".
    QString key() const
    {
        return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment +
               (numerus ? QStringLiteral(" (plural)") : QString());
    }
};

// Walks the XML once and gathers the messages in file order. error is written only on failure, so
// it must be empty on entry; after a parse error the messages read so far are still returned.
QList<Message> readMessages(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QXmlStreamReader xml(&file);
    QList<Message> messages;
    QString context;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        // A context's name stands before its messages, so the last name read holds for each
        // message that follows.
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            Message m;
            m.context = context;
            m.numerus = xml.attributes().value(QLatin1String("numerus")) == u"yes";
            // The loop ends at the message's end tag. Each branch therefore has to consume its
            // child element whole, or the end of the child would be taken for the end of the
            // message.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source") {
                    m.source = xml.readElementText();
                } else if (xml.name() == u"comment") {
                    m.comment = xml.readElementText();
                } else if (xml.name() == u"translation") {
                    m.type = xml.attributes().value(QLatin1String("type")).toString();
                    if (m.numerus) {
                        // Each child here is one plural form; an empty form is kept as an empty
                        // string so that faultsOf can see it.
                        while (xml.readNextStartElement())
                            m.translations << xml.readElementText();
                    } else {
                        m.translations << xml.readElementText();
                    }
                } else {
                    xml.skipCurrentElement();
                }
            }
            messages << m;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// What is wrong with the file's messages, one line each.
QStringList faultsOf(const QList<Message>& messages, bool pluralOnly)
{
    QStringList faults;
    for (const Message& m : messages) {
        const QString where = m.context + QStringLiteral(": ") + m.source.left(40);
        // The type is looked at first, so an unfinished message with no text gives one line here,
        // not two. An empty string equals QString(), so a single blank plural form is enough to
        // count as untranslated.
        if (!m.type.isEmpty())
            faults << m.type + QStringLiteral(" — ") + where;
        else if (m.translations.isEmpty() || m.translations.contains(QString()))
            faults << QStringLiteral("untranslated — ") + where;
        // Checked apart from the above, so one message can give two lines.
        if (pluralOnly && !m.numerus)
            faults << QStringLiteral("no plural — ") + where;
    }
    return faults;
}

// Sorted, so the order of messages in the file plays no part, while duplicates stay and still
// count in the comparison.
QStringList keysOf(const QList<Message>& messages)
{
    QStringList keys;
    for (const Message& m : messages)
        keys << m.key();
    keys.sort();
    return keys;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("pluralOnly");
        QTest::newRow("zh_TW") << QStringLiteral("arvale_zh_TW.ts") << false;
        // English is the sources' own language: only its plural forms.
        QTest::newRow("en") << QStringLiteral("arvale_en.ts") << true;
    }

    // Checks the committed file by itself first, then what lupdate makes of a copy. A failed check
    // returns at once, so the later steps can rely on the earlier ones.
    void files()
    {
        QFETCH(QString, file);
        QFETCH(bool, pluralOnly);
        const QString committed = QStringLiteral(ARVALE_TRANSLATIONS_DIR "/") + file;
        QString error;
        const QList<Message> messages = readMessages(committed, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // An empty list has no faults and would otherwise pass the next check.
        QVERIFY(!messages.isEmpty());
        QStringList faults = faultsOf(messages, pluralOnly);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // The sources as they are now, into a copy.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(file);
        // lupdate rewrites the file it is given, so it gets a copy. Starting from the committed
        // content matters: known messages keep their translations, while a new source text comes
        // in as unfinished and a removed one is marked as gone, both of which faultsOf reports by
        // type.
        QVERIFY(QFile::copy(committed, copy));
        QStringList arguments{QStringLiteral(ARVALE_SOURCES_DIR), QStringLiteral("-locations"),
                              QStringLiteral("none"), QStringLiteral("-ts"), copy};
        // Keeps lupdate from adding the messages without plural forms, which faultsOf would report
        // for this file.
        if (pluralOnly)
            arguments.prepend(QStringLiteral("-pluralonly"));
        QProcess lupdate;
        lupdate.start(QStringLiteral(ARVALE_LUPDATE), arguments);
        // Also false when lupdate cannot be started, not only after two minutes.
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitStatus() == QProcess::NormalExit && lupdate.exitCode() == 0,
                 lupdate.readAllStandardError().constData());
        const QList<Message> current = readMessages(copy, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        faults = faultsOf(current, pluralOnly);
        QVERIFY2(
            faults.isEmpty(),
            qPrintable(QStringLiteral("out of date with the sources (update_translations):\n") +
                       faults.join(QLatin1Char('\n'))));
        // Compares keys alone, not the translations.
        QCOMPARE(keysOf(current), keysOf(messages));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
