// One line of a value, ADDRESS [TYPE] = TEXT, for every writer and reader:
// the line kivee-ent dump --paths, get and find print, and Edit > Copy puts
// on the clipboard, sets the value where kivee-ent set -e and Edit > Paste
// read it; a [TYPE] the record does not have is refused.
#include "EditFlows.h"

#include "support/EntBuilder.h"
#include "support/GuiTestMain.h"
#include "support/KiveeEnt.h"

#include <QAction>
#include <QClipboard>
#include <QtTest>

using namespace kivee;
using namespace kivee::test;

namespace {

// The records both files hold, each with the value the source gives it and
// the one the target has; names a line must escape, or that look like a
// line's parts.
struct Record {
    QByteArray Name;
    bool Integer;  // else a Custom string
    QByteArray Source;
    QByteArray Target;
};

const Record Records[] = {
    {"Minimum Damage", true, "31", "30"},  // blanks inside the name
    {"Slot", true, "1", "1"},
    {"Slot", true, "7", "2"},  // Slot#2
    {"a/b=c", false, " x = y", "old"},  // escaped characters; a text with blanks and "="
    {"Odd [Integer]", true, "9", "5"},  // a name ending like a [TYPE]
    {"Tail ", false, "t2", "t1"},  // a blank at the end of the name
    {"Empty", false, "", "full"},  // an empty text
};
constexpr int RowCount = int(std::size(Records));
// Mode[0]/Ammo Usage, below a nested block, after the rows above.
const QByteArray AmmoSource = "3";
const QByteArray AmmoTarget = "1";

QByteArray Prop(const Record &r, const QByteArray &value)
{
    return r.Integer ? IntProp(r.Name, value.toInt()) : StrProp(r.Name, value);
}

// The source file (`from` < 0), or the target with record `from` (the
// nested one at RowCount) holding the source's value.
QByteArray File(bool source, int from = -1)
{
    QByteArray rows;
    for (int i = 0; i < RowCount; ++i)
        rows += Prop(Records[i], source || i == from ? Records[i].Source : Records[i].Target);
    const QByteArray ammo = source || from == RowCount ? AmmoSource : AmmoTarget;
    const QByteArray mode = NestedProp("Mode[0]", EntityBlock("M") + EshBlock(1, IntProp("Ammo Usage", ammo.toInt())));
    return EntityBlock("Gun") + EshBlock(RowCount + 1, rows + mode);
}

// The line of each record, in file order.
const QStringList Lines = {
    QStringLiteral("Minimum Damage [Integer] = 31"), QStringLiteral("Slot#1 [Integer] = 1"),
    QStringLiteral("Slot#2 [Integer] = 7"),          QStringLiteral("a\\/b\\=c [Custom string] =  x = y"),
    QStringLiteral("Odd [Integer] [Integer] = 9"),   QStringLiteral("Tail  [Custom string] = t2"),
    QStringLiteral("Empty [Custom string] = "),      QStringLiteral("Mode[0]/Ammo Usage [Integer] = 3"),
};
// The address of each, as get takes it, and a --name pattern find takes.
const QStringList Addresses = {
    QStringLiteral("Minimum Damage"), QStringLiteral("Slot#1"),
    QStringLiteral("Slot#2"),         QStringLiteral("a\\/b\\=c"),
    QStringLiteral("Odd [Integer]"),  QStringLiteral("Tail "),
    QStringLiteral("Empty"),          QStringLiteral("Mode[0]/Ammo Usage"),
};
const QStringList NamePatterns = {
    QStringLiteral("Minimum*"), QStringLiteral("Slot"),  QStringLiteral("Slot"),  QStringLiteral("a/b=c"),
    QStringLiteral("Odd*"),     QStringLiteral("Tail*"), QStringLiteral("Empty"), QStringLiteral("Ammo*"),
};

QStringList OutputLines(const KiveeEntResult &r)
{
    return QString::fromUtf8(r.Out).split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

class TstValueLines : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyWriterToEveryReader_data();
    void everyWriterToEveryReader();
    void wrongTypeRefused();
};

void TstValueLines::everyWriterToEveryReader_data()
{
    QTest::addColumn<QString>("writer");
    QTest::addColumn<int>("record");
    for (const char *writer : {"dump --paths", "get", "find", "Copy"})
        for (int record = 0; record <= RowCount; ++record)
            if (record != 1)  // Slot#1 holds the same value in both files
                QTest::addRow("%s: %s", writer, qPrintable(Addresses[record])) << QString::fromLatin1(writer) << record;
}

void TstValueLines::everyWriterToEveryReader()
{
    QFETCH(QString, writer);
    QFETCH(int, record);
    EditorFixture f;
    const QString source = f.Write(QStringLiteral("source.ent"), File(true));
    const QString target = f.Write(QStringLiteral("target.ent"), File(false));
    const QString address = Addresses[record];

    // The line, as the writer gives it.
    QString line;
    if (writer == u"dump --paths") {
        const KiveeEntResult r = RunKiveeEnt({QStringLiteral("dump"), QStringLiteral("--paths"), source});
        QCOMPARE(r.Code, 0);
        QCOMPARE(OutputLines(r), Lines);
        line = OutputLines(r).value(record);
    } else if (writer == u"get") {
        const KiveeEntResult r = RunKiveeEnt({QStringLiteral("get"), source, address});
        QCOMPARE(r.Code, 0);
        QCOMPARE(OutputLines(r).size(), 1);
        line = OutputLines(r).value(0);
    } else if (writer == u"find") {
        const KiveeEntResult r =
            RunKiveeEnt({QStringLiteral("find"), QStringLiteral("--name"), NamePatterns[record], source});
        QCOMPARE(r.Code, 0);
        // Each line after the file's name, as grep gives it.
        const QStringList found = OutputLines(r);
        line = found.value(record == 2 ? 1 : 0);
        const QString prefix = source + QStringLiteral(": ");
        QVERIFY2(line.startsWith(prefix), qPrintable(line));
        line.remove(0, prefix.size());
    } else {
        f.Start({source});
        MainWindow &w = *f.Window;
        SelectNode(w, record == RowCount ? ChildNode(w, QStringLiteral("Mode[0]")) : RootNode(w));
        SelectRow(w, record == RowCount ? 0 : record);
        w.PropertyView->setFocus();
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        w.CopyAction->trigger();
        line = QGuiApplication::clipboard()->text();
    }
    QCOMPARE(line, Lines[record]);

    // set -e takes it.
    const QString changed = f.Write(QStringLiteral("set.ent"), File(false));
    const KiveeEntResult set = RunKiveeEnt({QStringLiteral("set"), QStringLiteral("-e"), line, changed});
    QVERIFY2(set.Code == 0, set.Err.constData());
    QCOMPARE(ReadFileBytes(changed), File(false, record));

    // Paste takes it.
    if (!f.Window)
        f.Start({target});
    else
        f.Open(target);
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    QGuiApplication::clipboard()->setText(line);
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.Log, QStringList());
    w.SaveTriggered();
    QCOMPARE(ReadFileBytes(target), File(false, record));
}

// A [TYPE] other than the record's is refused by both readers, naming both
// types; nothing changes.
void TstValueLines::wrongTypeRefused()
{
    EditorFixture f;
    const QString target = f.Write(QStringLiteral("target.ent"), File(false));
    const QString line = QStringLiteral("Minimum Damage [Custom string] = 31");
    const QString why =
        QStringLiteral("Minimum Damage: the property has type Integer, the line is for type Custom string");

    const KiveeEntResult set = RunKiveeEnt({QStringLiteral("set"), QStringLiteral("-e"), line, target});
    QCOMPARE(set.Code, 1);
    QVERIFY2(set.Err.startsWith(QFile::encodeName(target) + ": " + why.toUtf8() + '\n'), set.Err.constData());
    QCOMPARE(ReadFileBytes(target), File(false));

    f.Start({target});
    MainWindow &w = *f.Window;
    SelectNode(w, RootNode(w));
    QGuiApplication::clipboard()->setText(line);
    f.Ui.Clear();
    w.PasteAction->trigger();
    QCOMPARE(f.Ui.Messages.size(), 1);
    QCOMPARE(f.Ui.Messages[0].Text, QStringLiteral("No value was pasted:\n") + why);
    QVERIFY(!w.Document.Modified());
}

KIVEE_GUI_TEST_MAIN(TstValueLines)
#include "tst_valuelines.moc"
