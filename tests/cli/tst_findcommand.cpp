// kivee-ent find, run as a process over a folder tree: what matches by name,
// value and type, as globs and regular expressions, and grep's exit codes.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

using namespace kivee::test;

namespace {

// Top-level entity whose eight properties match the 8 given to EshBlock. It holds a nested block
// (Mode[0]), an attribute block, and a string with byte 0x80 that the Windows-1252 row expects to
// be printed as the euro sign.
QByteArray GunFile()
{
    const QByteArray props = IntProp("Magazine capacity", 30) + IntProp("Price", 3) + StrProp("Display Name", "Rifle")
        + StrProp("Price tag", "\x80 5") + StrProp("Sprite", "w/gun.spr", 8) + BoolProp("Human", false)
        + NestedProp("Mode[0]", EntityBlock("w") + EshBlock(1, IntProp("Ammo Usage", 3)))
        + NestedProp("Attributes", AttribsBlock(I32(6) + I32(7)));
    return EntityBlock("Gun") + EshBlock(8, props);
}

QByteArray AmmoFile()
{
    // Ammo Usage here is 5, which tells it apart from the gun's 3. "a/b" puts a slash inside a
    // name, and the two Dup entries are namesakes to be numbered. Its six properties match the 6
    // given to EshBlock.
    const QByteArray props = IntProp("Ammo Usage", 5) + StrProp("Display Name", "rifle ammo") + IntProp("a/b", 1)
        + IntProp("Dup", 1) + BoolProp("Human", true) + IntProp("Dup", 2);
    return EntityBlock("Ammo") + EshBlock(6, props);
}

}  // namespace

class TestFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void find_data();
    void find();
    void failedFileDoesNotStopTheSearch();
    void progressOnATerminal();
    void usageErrors_data();
    void usageErrors();

private:
    // "{a}" and "{b}" in `lines` stand for the two files' names.
    QByteArray Expand(QByteArray lines) const
    {
        // The tool prints paths as raw bytes, so each placeholder is replaced with
        // QFile::encodeName of its path and the output is compared byte for byte.
        return lines.replace("{a}", QFile::encodeName(m_gun)).replace("{b}", QFile::encodeName(m_ammo));
    }

    // Removed together with its contents when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_gun;  // a file at the top
    QString m_ammo;  // upper-case ".ENT", two folders down
};

// Builds a.ent, m_bad.ent, sub/notes.txt and sub/deeper/B.ENT; since B.ENT shows up in results, an
// upper-case extension is still treated as an entity file.
void TestFind::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub/deeper")));
    m_gun = m_dir.filePath(QStringLiteral("a.ent"));
    m_ammo = m_dir.filePath(QStringLiteral("sub/deeper/B.ENT"));
    QVERIFY(WriteFileBytes(m_gun, GunFile()));
    QVERIFY(WriteFileBytes(m_ammo, AmmoFile()));
    // Not an entity file by its name: never read.
    QVERIFY(WriteFileBytes(m_dir.filePath(QStringLiteral("sub/notes.txt")), "Ammo Usage"));
    // Between the two in path order.
    QVERIFY(WriteFileBytes(m_dir.filePath(QStringLiteral("m_bad.ent")), "not an entity file"));
}

void TestFind::find_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<int>("exit");

    const QString name = QStringLiteral("--name");
    const QString value = QStringLiteral("--value");
    const QString regex = QStringLiteral("--regex");
    const QString ignoreCase = QStringLiteral("-i");
    // Ammo Usage matches in both files; in the gun it sits inside Mode[0], so the printed name
    // carries that block path joined by a slash.
    const QByteArray ammoBoth("{a}: Mode[0]/Ammo Usage [Integer] = 3\n"
                              "{b}: Ammo Usage [Integer] = 5\n");
    QTest::newRow("name glob, in nested blocks and folders")
        << QStringList{name, QStringLiteral("Ammo*")} << ammoBoth << 0;
    // A glob must cover the whole name, so "Ammo" does not match "Ammo Usage"; with no match at
    // all the exit code is 1, as with grep.
    QTest::newRow("a glob matches the whole name") << QStringList{name, QStringLiteral("Ammo")} << QByteArray() << 1;
    QTest::newRow("case matters") << QStringList{name, QStringLiteral("ammo usage")} << QByteArray() << 1;
    QTest::newRow("unless ignored") << QStringList{ignoreCase, name, QStringLiteral("ammo usage")} << ammoBoth << 0;
    // In a glob the slash is an ordinary character, so "a/?" matches the name a/b; the output
    // escapes it as a\/b so it cannot be read as a block path.
    QTest::newRow("name holding a slash, printed escaped")
        << QStringList{name, QStringLiteral("a/?")} << QByteArray("{b}: a\\/b [Integer] = 1\n") << 0;
    QTest::newRow("attribute record") << QStringList{name, QStringLiteral("str*")}
                                      << QByteArray("{a}: Attributes/strength [Integer] = 6\n") << 0;
    // "?" stands for exactly one character: 30 matches, while the values 3 (Price and the nested
    // Ammo Usage) and 5 do not.
    QTest::newRow("value glob") << QStringList{value, QStringLiteral("3?")}
                                << QByteArray("{a}: Magazine capacity [Integer] = 30\n") << 0;
    // "*" also spans a slash, unlike a shell path glob, so *gun* matches w/gun.spr.
    QTest::newRow("value glob across a slash")
        << QStringList{value, QStringLiteral("*gun*")} << QByteArray("{a}: Sprite [Path to sprite] = w/gun.spr\n") << 0;
    QTest::newRow("value glob, Windows-1252") << QStringList{value, QStringLiteral(u"\u20AC *")}
                                              << QByteArray("{a}: Price tag [Custom string] = \xE2\x82\xAC 5\n") << 0;
    QTest::newRow("value glob ignoring case") << QStringList{ignoreCase, value, QStringLiteral("RIFLE*")}
                                              << QByteArray("{a}: Display Name [Custom string] = Rifle\n"
                                                            "{b}: Display Name [Custom string] = rifle ammo\n")
                                              << 0;
    // Only the second Dup has the value 2, yet it prints as Dup#2: the number counts namesakes in
    // the block whether or not they match.
    QTest::newRow("numbered among namesakes that do not match")
        << QStringList{name, QStringLiteral("Dup"), value, QStringLiteral("2")}
        << QByteArray("{b}: Dup#2 [Integer] = 2\n") << 0;
    // Type 1 picks out exactly the two Human booleans, one from each file.
    QTest::newRow("type") << QStringList{QStringLiteral("--type"), QStringLiteral("1")}
                          << QByteArray("{a}: Human [Boolean] = FALSE\n"
                                        "{b}: Human [Boolean] = TRUE\n")
                          << 0;
    // Options combine with AND: * matches every name, the value 3 drops 30 and every other value,
    // and with --type 3 the two integers equal to 3 remain, Price and Mode[0]/Ammo Usage.
    QTest::newRow("every option must match") << QStringList{name,
                                                            QStringLiteral("*"),
                                                            value,
                                                            QStringLiteral("3"),
                                                            QStringLiteral("--type"),
                                                            QStringLiteral("3")}
                                             << QByteArray("{a}: Price [Integer] = 3\n"
                                                           "{a}: Mode[0]/Ammo Usage [Integer] = 3\n")
                                             << 0;
    // Unlike a glob, a regex is searched for anywhere in the value, so ifl hits both display
    // names.
    QTest::newRow("regex found anywhere") << QStringList{regex, value, QStringLiteral("ifl")}
                                          << QByteArray("{a}: Display Name [Custom string] = Rifle\n"
                                                        "{b}: Display Name [Custom string] = rifle ammo\n")
                                          << 0;
    // Anchoring is left to the pattern; without -i, ^r misses the gun's capital R.
    QTest::newRow("regex anchored by the user") << QStringList{regex, value, QStringLiteral("^r")}
                                                << QByteArray("{b}: Display Name [Custom string] = rifle ammo\n") << 0;
    // -i applies to regexes as well; the $ keeps "Price tag" out, while Price and a/b match.
    QTest::newRow("regex ignoring case") << QStringList{regex, ignoreCase, name, QStringLiteral("^(price|a/b)$")}
                                         << QByteArray("{a}: Price [Integer] = 3\n"
                                                       "{b}: a\\/b [Integer] = 1\n")
                                         << 0;
    QTest::newRow("literal regex ignoring case") << QStringList{regex, ignoreCase, value, QStringLiteral("RIFLE")}
                                                 << QByteArray("{a}: Display Name [Custom string] = Rifle\n"
                                                               "{b}: Display Name [Custom string] = rifle ammo\n")
                                                 << 0;
    QTest::newRow("nothing matches") << QStringList{name, QStringLiteral("Nope")} << QByteArray() << 1;
}

// Searched: the file at the top and the folder holding the other, so that
// the bad file stays out; standard error is a pipe, so no progress line.
void TestFind::find()
{
    QFETCH(QStringList, options);
    QFETCH(QByteArray, out);
    QFETCH(int, exit);
    // The arguments are the gun file and the sub folder, so m_bad.ent is never reached and
    // standard error must stay empty; sub/notes.txt is inside, but its name keeps it out.
    const KiveeEntResult run = RunKiveeEnt(QStringList{QStringLiteral("find")} + options
                                           + QStringList{m_gun, m_dir.filePath(QStringLiteral("sub"))});
    QCOMPARE(run.Out, Expand(out));
    QCOMPARE(run.Err, QByteArray());
    QCOMPARE(run.Code, exit);
}

void TestFind::failedFileDoesNotStopTheSearch()
{
    // A path that does not exist, given after the folder, adds a second failure to the bad file.
    const QString missing = m_dir.filePath(QStringLiteral("missing.ent"));
    const KiveeEntResult run = RunKiveeEnt(
        {QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("Ammo Usage"), m_dir.path(), missing});
    QCOMPARE(run.Out,
             Expand("{a}: Mode[0]/Ammo Usage [Integer] = 3\n"
                    "{b}: Ammo Usage [Integer] = 5\n"));
    // Matches from the readable files are still printed, but any failed file makes the exit code 2
    // instead of 0.
    QCOMPARE(run.Code, 2);
    QVERIFY2(run.Err.contains(QFile::encodeName(m_dir.filePath(QStringLiteral("m_bad.ent")))
                              + ": Not a valid entity file!\n"),
             run.Err.constData());
    QVERIFY2(run.Err.contains(QFile::encodeName(missing)), run.Err.constData());
    // notes.txt is not an entity file by its name, so no error is reported for it even though its
    // contents would not parse.
    QVERIFY2(!run.Err.contains("notes.txt"), run.Err.constData());
}

// Standard error a terminal: the progress line is drawn, wiped before the
// message about the bad file and wiped at the end.
void TestFind::progressOnATerminal()
{
    int master = -1;
    int slave = -1;
    // A pseudo-terminal makes the child's standard error look like a terminal, which turns on the
    // progress line that the pipe in find() does not get.
    QCOMPARE(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    const KiveeEntResult run =
        RunKiveeEnt({QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("Ammo Usage"), m_dir.path()},
                    [slave] { ::dup2(slave, STDERR_FILENO); });
    ::close(slave);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray terminal;
    char buf[4096];
    // With the master end non-blocking, read returns -1 once the buffered output is drained, which
    // ends the loop instead of waiting for more.
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
        terminal.append(buf, n);
    ::close(master);

    QCOMPARE(run.Code, 2);
    QCOMPARE(run.Out,
             Expand("{a}: Mode[0]/Ammo Usage [Integer] = 3\n"
                    "{b}: Ammo Usage [Integer] = 5\n"));
    // The count is 3: a.ent, m_bad.ent and B.ENT, with notes.txt left out because of its name.
    QVERIFY2(terminal.startsWith("\rSearching 1 of 3 files..."), terminal.constData());
    const QByteArray bad = QFile::encodeName(m_dir.filePath(QStringLiteral("m_bad.ent")));
    // \x1b[K erases to the end of the line, so the progress text is wiped before the error message
    // is written in its place.
    QVERIFY2(terminal.contains("\x1b[K\r\x1b[K" + bad + ": Not a valid entity file!"), terminal.constData());
    QVERIFY2(terminal.endsWith("\r\x1b[K"), terminal.constData());
}

void TestFind::usageErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("bad regex") << QStringList{QStringLiteral("--regex"), QStringLiteral("--value"),
                                              QStringLiteral("(x"), QStringLiteral(".")}
                               << QByteArray("bad regular expression '(x'");
    QTest::newRow("type not a number") << QStringList{QStringLiteral("--type"), QStringLiteral("int"),
                                                      QStringLiteral(".")}
                                       << QByteArray("--type takes a type's number");
    // Filters alone are not enough; at least one file or folder must follow them.
    QTest::newRow("nothing to search") << QStringList{QStringLiteral("--name"), QStringLiteral("x")}
                                       << QByteArray("no file or folder given");
    // A repeated option is an error, rather than the later value winning.
    QTest::newRow("name twice") << QStringList{QStringLiteral("--name"), QStringLiteral("x"), QStringLiteral("--name"),
                                               QStringLiteral("y"), QStringLiteral(".")}
                                << QByteArray("--name given more than once");
}

void TestFind::usageErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    // Each case is rejected before any search: exit code 2, nothing on standard output, and both
    // the specific message and the command's usage text on standard error.
    const KiveeEntResult run = RunKiveeEnt(QStringList{QStringLiteral("find")} + args);
    QCOMPARE(run.Code, 2);
    QCOMPARE(run.Out, QByteArray());
    QVERIFY2(run.Err.contains(message), run.Err.constData());
    QVERIFY2(run.Err.contains("Usage: kivee-ent find"), run.Err.constData());
}

QTEST_GUILESS_MAIN(TestFind)
#include "tst_findcommand.moc"
