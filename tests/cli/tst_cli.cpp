// kivee-ent as users run it: exit codes, messages, files written and kept.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace kivee::test;

#if defined(__SANITIZE_ADDRESS__)
#define KIVEE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KIVEE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KIVEE_ADDRESS_SANITIZER
#define KIVEE_ADDRESS_SANITIZER 0
#endif

namespace {

// The file's bytes; "<unreadable>" names a missing output in a failed comparison.
QByteArray Read(const QString &path)
{
    return ReadFileBytes(path, "<unreadable>");
}

QByteArray NotValid(const QString &path)
{
    return QFile::encodeName(path) + ": Not a valid entity file!\n";
}

// The line for a file that could not be opened: the system's reason.
QByteArray NotOpened(const QString &path, const char *reason)
{
    return QFile::encodeName(path) + ": " + reason + '\n';
}

// A file of about 1 KB.
QByteArray LargerFile()
{
    return EntityBlock("Item") + EshBlock(1, NestedProp("Attributes", AttribsBlock(I32(6) + I32(7))));
}

// What runs in the child before kivee-ent starts.
void LimitFileSize(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}
void StdoutToFullDisk()
{
    const int fd = ::open("/dev/full", O_WRONLY);
    ::dup2(fd, STDOUT_FILENO);
    ::close(fd);
}
void CloseStdout()
{
    ::close(STDOUT_FILENO);
}

bool ExistsBytes(const QByteArray &path)
{
    return ::access(path.constData(), F_OK) == 0 || errno != ENOENT;
}

// What runs in the child to make it the user nobody (65534) with no groups.
void BecomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(99);
}

// A copy of kivee-ent that the user nobody can run: the checkout, and so the
// build, may sit in a folder other users cannot enter (a clone under root's
// home, a folder made by mktemp -d). It goes into a folder of mode 0755 in
// the temporary folder; the libraries it needs are the system's. Problem
// says why there is none.
class ProgramForNobody {
public:
    ProgramForNobody()
    {
        if (!m_dir.isValid()
            || !QFile::setPermissions(m_dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther)) {
            Problem = QStringLiteral("no folder for a copy of kivee-ent in %1").arg(QDir::tempPath());
            return;
        }
        const QString copy = m_dir.filePath(QStringLiteral("kivee-ent"));
        if (!QFile::copy(QFile::decodeName(KiveeEntPath()), copy)) {
            Problem = QStringLiteral("kivee-ent could not be copied to %1").arg(copy);
            return;
        }
        // The copy keeps the program's mode; the check runs it as nobody.
        const KiveeEntResult r = RunProgram(QFile::encodeName(copy), {QStringLiteral("--version")}, BecomeNobody);
        if (r.Code != 0) {
            Problem = QStringLiteral("user 65534 cannot run a copy of kivee-ent in %1 (exit code %2)")
                          .arg(m_dir.path())
                          .arg(r.Code);
            return;
        }
        Path = QFile::encodeName(copy);
    }

    QByteArray Path;  // empty when there is no copy
    QString Problem;

private:
    QTemporaryDir m_dir;
};

}  // namespace

class CliTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString good, good2, good3, bad, missing;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        good = dir.filePath(QStringLiteral("good.ent"));
        good2 = dir.filePath(QStringLiteral("unknown tag.ent"));
        good3 = dir.filePath(QStringLiteral(u"K\u00e4se \u20ac.ent"));
        bad = dir.filePath(QStringLiteral("bad.ent"));
        missing = dir.filePath(QStringLiteral("missing.ent"));
        QVERIFY(WriteFileBytes(good, ExampleFile()));
        QVERIFY(WriteFileBytes(good2, QByteArray("<other>\0", 8)));
        QVERIFY(WriteFileBytes(good3, LargerFile()));
        QVERIFY(WriteFileBytes(bad, ExampleFile().left(40)));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("no entities")));
        QVERIFY(WriteFileBytes(dir.filePath(QStringLiteral("no entities/notes.txt")), "not an entity file"));
    }

    void help()
    {
        for (const QString &opt : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            const auto r = RunKiveeEnt({opt});
            QCOMPARE(r.Code, 0);
            QVERIFY(r.Out.contains("check [--strict] FILE_OR_FOLDER..."));
            QVERIFY(r.Out.contains("roundtrip IN OUT"));
            QCOMPARE(r.Err, QByteArray());
        }
        // check answers for the editor's save, not only for reading.
        const auto check = RunKiveeEnt({QStringLiteral("check"), QStringLiteral("--help")});
        QCOMPARE(check.Code, 0);
        QVERIFY2(check.Out.contains("Answer whether the editor can save each file"), check.Out.constData());
        QVERIFY2(check.Out.contains("may not be\nwritten (the editor shows those read-only)"), check.Out.constData());
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), QStringLiteral("--help")});
        QCOMPARE(r.Code, 0);
        QVERIFY(r.Out.startsWith("Usage: kivee-ent roundtrip IN OUT"));
    }

    void version()
    {
        const auto r = RunKiveeEnt({QStringLiteral("--version")});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Out, QByteArray("kivee-ent 1.1.0.0\n"));
        QCOMPARE(r.Err, QByteArray());
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")};
        QTest::newRow("check without files") << QStringList{QStringLiteral("check")};
        QTest::newRow("check --strict without files")
            << QStringList{QStringLiteral("check"), QStringLiteral("--strict")};
        QTest::newRow("check with an unknown option")
            << QStringList{QStringLiteral("check"), QStringLiteral("--strict=yes"), QStringLiteral("a.ent")};
        QTest::newRow("roundtrip without OUT") << QStringList{QStringLiteral("roundtrip"), QStringLiteral("in.ent")};
        QTest::newRow("roundtrip with three files")
            << QStringList{QStringLiteral("roundtrip"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    }
    void usageErrors()
    {
        QFETCH(QStringList, args);
        const auto r = RunKiveeEnt(args);
        QCOMPARE(r.Code, 2);
        QVERIFY2(r.Err.contains("Usage: kivee-ent"), r.Err.constData());
        QCOMPARE(r.Out, QByteArray());
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("err");
        const QByteArray noSuchFile = NotOpened(missing, "No such file or directory");
        QTest::newRow("one good") << QStringList{good} << 0 << QByteArray();
        QTest::newRow("unknown tag, no record") << QStringList{good, good2} << 1 << NotValid(good2);
        QTest::newRow("name not in ASCII") << QStringList{good3} << 0 << QByteArray();
        QTest::newRow("one bad") << QStringList{bad} << 1 << NotValid(bad);
        QTest::newRow("missing") << QStringList{missing} << 1 << noSuchFile;
        QTest::newRow("a folder without entity files")
            << QStringList{dir.filePath(QStringLiteral("no entities"))} << 0 << QByteArray();
        QTest::newRow("mixed, in order") << QStringList{missing, good, bad, good2} << 1
                                         << noSuchFile + NotValid(bad) + NotValid(good2);
    }
    void check()
    {
        QFETCH(QStringList, files);
        QFETCH(int, code);
        QFETCH(QByteArray, err);
        const auto r = RunKiveeEnt(QStringList{QStringLiteral("check")} + files);
        QCOMPARE(r.Code, code);
        QCOMPARE(r.Err, err);
        QCOMPARE(r.Out, QByteArray());
        QVERIFY(!QFile::exists(missing));
    }

    void roundtrip_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("worked example") << ExampleFile();
        QByteArray attribs(788, '\0');
        for (int i = 0; i < 788; ++i)
            attribs[i] = char(255 - i);
        QTest::newRow("nested blocks") << EntityBlock("Item")
                + EshBlock(4,
                           NestedProp("Mode[0]", EshBlock(2, BoolProp("Enable this mode", true) + IntProp("n", -1)))
                               + NestedProp("Attributes", AttribsBlock(attribs))
                               + NestedProp("e", EntityBlock("in") + EshBlock(1, StrProp("s", "t")), 9)
                               + Prop("act", 4, 3 + 14, I32(3 + 10) + ActorBlock("xyz", '9')));
    }
    void roundtrip()
    {
        QFETCH(QByteArray, file);
        const QString in = dir.filePath(QStringLiteral("rt-in.ent"));
        const QString out = dir.filePath(QStringLiteral("rt-out.ent"));
        QFile::remove(out);
        QVERIFY(WriteFileBytes(in, file));
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), in, out});
        QCOMPARE(r.Code, 0);
        QCOMPARE(r.Err, QByteArray());
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(Read(out), file);
        // Onto itself, too.
        QCOMPARE(RunKiveeEnt({QStringLiteral("roundtrip"), out, out}).Code, 0);
        QCOMPARE(Read(out), file);
    }

    // OUT is left alone when IN does not load: kept when it exists, not made
    // when it does not.
    void roundtripBadInput_data()
    {
        QTest::addColumn<bool>("outExists");
        QTest::newRow("OUT exists") << true;
        QTest::newRow("OUT missing") << false;
    }
    void roundtripBadInput()
    {
        QFETCH(bool, outExists);
        const QString out = dir.filePath(QStringLiteral("keep-out.ent"));
        QFile::remove(out);
        if (outExists)
            QVERIFY(WriteFileBytes(out, "precious"));
        for (const QString &in : {bad, missing}) {
            const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), in, out});
            QCOMPARE(r.Code, 1);
            QCOMPARE(r.Err, in == bad ? NotValid(in) : NotOpened(in, "No such file or directory"));
            QCOMPARE(QFile::exists(out), outExists);
            if (outExists)
                QCOMPARE(Read(out), QByteArray("precious"));
        }
    }

    // An OUT that cannot be written: the message and exit 1, and an existing
    // OUT keeps its bytes. A file size limit must not kill the process.
    void roundtripWriteFails_data()
    {
        QTest::addColumn<QString>("name");  // OUT in the test folder; empty: the folder itself
        QTest::addColumn<QByteArray>("old");  // the bytes of an existing OUT; empty: none
        QTest::addColumn<int>("sizeLimit");  // for the files kivee-ent writes; 0: none
        QTest::addColumn<QByteArray>("reason");  // after the message, when the system gave one
        QTest::newRow("missing folder") << QStringLiteral("nowhere/out.ent") << QByteArray() << 0
                                        << QByteArray(" (No such file or directory)");
        QTest::newRow("a directory") << QString() << QByteArray() << 0 << QByteArray(" (Is a directory)");
        QTest::newRow("over the file size limit")
            << QStringLiteral("limited.ent") << QByteArray("precious") << 100 << QByteArray(" (File too large)");
    }
    void roundtripWriteFails()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, old);
        QFETCH(int, sizeLimit);
        QFETCH(QByteArray, reason);
        const QString out = name.isEmpty() ? dir.path() : dir.filePath(name);
        if (!old.isEmpty())
            QVERIFY(WriteFileBytes(out, old));
        QVERIFY(QFileInfo(good3).size() > sizeLimit);
        const auto r = RunKiveeEnt({QStringLiteral("roundtrip"), good3, out}, [sizeLimit] {
            if (sizeLimit > 0)
                LimitFileSize(rlim_t(sizeLimit));
        });
        QCOMPARE(r.Err, QFile::encodeName(out) + ": Could not write file!" + reason + '\n');
        QCOMPARE(r.Code, 1);
        if (!old.isEmpty()) {
            QCOMPARE(Read(out), old);
            // Nor is a part-written copy left beside it.
            QCOMPARE(QDir(dir.path()).entryList({name + u'*'}, QDir::Files | QDir::Hidden), QStringList{name});
        } else if (!name.isEmpty()) {
            QVERIFY(!QFile::exists(out));
        }
    }

    // Files that cannot be opened are named with the system's reason, by every
    // command; a file that is there and does not load is not a valid entity file.
    void cannotOpen_data()
    {
        QTest::addColumn<QString>("name");  // in the test folder; "/": an absolute path
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("missing") << QStringLiteral("missing.ent") << QByteArray("No such file or directory");
        QTest::newRow("dangling symbolic link")
            << QStringLiteral("dangling.ent") << QByteArray("No such file or directory");
        QTest::newRow("symbolic link loop")
            << QStringLiteral("loop.ent") << QByteArray("Too many levels of symbolic links");
        QTest::newRow("a read that fails") << QStringLiteral("/proc/self/mem") << QByteArray("Input/output error");
        QTest::newRow("there, not an entity file")
            << QStringLiteral("bad.ent") << QByteArray("Not a valid entity file!");
    }
    void cannotOpen()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, message);
        QFile::link(QStringLiteral("nothing-here.ent"), dir.filePath(QStringLiteral("dangling.ent")));
        QFile::link(QStringLiteral("loop.ent"), dir.filePath(QStringLiteral("loop.ent")));
        const QString path = name.startsWith(u'/') ? name : dir.filePath(name);
        const QByteArray line = QFile::encodeName(path) + ": " + message + '\n';
        const struct {
            QStringList Args;
            int Code;
        } commands[] = {
            {{QStringLiteral("dump"), path}, 1},
            {{QStringLiteral("get"), path, QStringLiteral("A")}, 1},
            {{QStringLiteral("diff"), good, path}, 2},
            {{QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("A"), path}, 2},
            {{QStringLiteral("set"), QStringLiteral("-e"), QStringLiteral("A=1"), path}, 1},
        };
        for (const auto &[args, code] : commands) {
            const auto r = RunKiveeEnt(args);
            QCOMPARE(r.Code, code);
            QVERIFY2(r.Err.startsWith(line), r.Err.constData());
        }
    }

    // Inside a folder: a name that is not UTF-8 is named (escaped) and counted
    // as a failed file, as on the command line; a name with a line feed or
    // another control character is escaped in every line that names it.
    void namesInFolders_data()
    {
        QTest::addColumn<QStringList>("args");  // DIR stands for the folder, PATCH for a patch file
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");  // DIR stands for the folder
        QTest::addColumn<QByteArray>("tail");  // the end of standard error
        const QByteArray found = "DIR/good.ent: A [Integer] = 42\nDIR/new\\nline.ent: A [Integer] = 42\n";
        QTest::newRow("find") << QStringList{QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("A"),
                                             QStringLiteral("DIR")}
                              << 2 << found << QByteArray();
        QTest::newRow("set --dry-run") << QStringList{QStringLiteral("set"), QStringLiteral("-e"),
                                                      QStringLiteral("A=7"), QStringLiteral("--dry-run"),
                                                      QStringLiteral("DIR")}
                                       << 1 << QByteArray("DIR/good.ent: A: 42 -> 7\nDIR/new\\nline.ent: A: 42 -> 7\n")
                                       << QByteArray();
        QTest::newRow("set") << QStringList{QStringLiteral("set"), QStringLiteral("-e"), QStringLiteral("A=7"),
                                            QStringLiteral("DIR")}
                             << 1 << QByteArray() << QByteArray("kivee-ent set: nothing written: 2 files failed\n");
        QTest::newRow("patch apply") << QStringList{QStringLiteral("patch"), QStringLiteral("apply"),
                                                    QStringLiteral("PATCH"), QStringLiteral("DIR")}
                                     << 1 << QByteArray()
                                     << QByteArray("kivee-ent patch apply: nothing written: 2 files failed\n");
    }
    void namesInFolders()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, tail);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QByteArray dir8 = QFile::encodeName(folder.path());
        QVERIFY(WriteFileBytes(folder.filePath(QStringLiteral("good.ent")), ExampleFile()));
        QVERIFY(WriteFileBytes(folder.filePath(QStringLiteral("new\nline.ent")), ExampleFile()));
        QVERIFY(WriteFileBytes(folder.filePath(QStringLiteral("ctl\x01.ent")), "junk"));
        const QByteArray notUtf8 = dir8 + "/sub/a\xfe.ent";
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("sub")));
        {
            QFile f;
            const int fd = ::open(notUtf8.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QVERIFY(f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(f.write(ExampleFile()), ExampleFile().size());
        }
        QTemporaryDir patchDir;
        const QString patch = patchDir.filePath(QStringLiteral("p.json"));
        QVERIFY(WriteFileBytes(patch,
                               R"({"format":"kivee-patch","version":1,"changes":[)"
                               R"({"address":"A","type":3,"old":"42","new":"7"}]})"));
        for (QString &arg : args)
            arg.replace(QLatin1String("DIR"), folder.path()).replace(QLatin1String("PATCH"), patch);

        const auto r = RunKiveeEnt(args);
        QCOMPARE(r.Code, code);
        QCOMPARE(r.Out, QByteArray(out).replace("DIR", dir8));
        QCOMPARE(r.Err,
                 dir8 + "/sub/a\\xfe.ent: the file name is not valid UTF-8; rename the file\n" + dir8
                     + "/ctl\\x01.ent: Not a valid entity file!\n" + tail);
        // Nothing was written.
        QCOMPARE(ReadFileBytes(folder.filePath(QStringLiteral("good.ent"))), ExampleFile());
        QFile f;
        QVERIFY(f.open(::open(notUtf8.constData(), O_RDONLY), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        QCOMPARE(f.readAll(), ExampleFile());
    }

    // A name that is not UTF-8 is refused, never taken for the file whose
    // name Qt would decode it to: that decoy keeps its bytes and is not read.
    void nameNotUtf8_data()
    {
        QTest::addColumn<QList<QByteArray>>("args");  // "BAD": the name, "SRC": a good file, "NEW": a new one
        QTest::newRow("check") << QList<QByteArray>{"check", "BAD"};
        QTest::newRow("check among good files") << QList<QByteArray>{"check", "SRC", "BAD", "SRC"};
        QTest::newRow("roundtrip onto it") << QList<QByteArray>{"roundtrip", "SRC", "BAD"};
        QTest::newRow("roundtrip from it") << QList<QByteArray>{"roundtrip", "BAD", "NEW"};
        QTest::newRow("dump") << QList<QByteArray>{"dump", "BAD"};
        QTest::newRow("dump --json") << QList<QByteArray>{"dump", "--json", "BAD"};
    }
    void nameNotUtf8()
    {
        QFETCH(QList<QByteArray>, args);
        const QByteArray folder = QFile::encodeName(dir.path());
        const QByteArray badName = folder + "/victim\xfe.ent";
        const QString decoy = dir.filePath(QStringLiteral(u"victim\ufffd.ent"));
        QCOMPARE(QFile::decodeName(badName), decoy);  // what a lossy decoding would act on
        const QString made = dir.filePath(QStringLiteral("made.ent"));
        QVERIFY(WriteFileBytes(decoy, ExampleFile()));
        for (QByteArray &arg : args)
            arg = arg == "BAD" ? badName
                : arg == "SRC" ? QFile::encodeName(good3)
                : arg == "NEW" ? QFile::encodeName(made)
                               : arg;

        const auto r = RunKiveeEntBytes(args);
        QCOMPARE(r.Err,
                 "kivee-ent: " + folder + "/victim\\xfe.ent: the file name is not valid UTF-8; rename the file\n");
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Out, QByteArray());
        QCOMPARE(Read(decoy), ExampleFile());
        QVERIFY(!ExistsBytes(badName));
        QVERIFY(!QFile::exists(made));
        QVERIFY(QFile::remove(decoy));
    }

    // Output that cannot be written is an error on every path that prints;
    // a closed standard output is named as such. Commands that print
    // nothing on success do not mind it.
    void outputFails_data()
    {
        QTest::addColumn<QStringList>("args");  // "GOOD": a good file
        QTest::addColumn<bool>("closed");  // standard output closed; otherwise a full disk
        QTest::addColumn<QByteArray>("message");  // on standard error; empty: exit 0 and no message
        const QList<QStringList> printing{{QStringLiteral("--help")},
                                          {QStringLiteral("-h")},
                                          {QStringLiteral("--version")},
                                          {QStringLiteral("-v")},
                                          {QStringLiteral("check"), QStringLiteral("--help")},
                                          {QStringLiteral("roundtrip"), QStringLiteral("--help")},
                                          {QStringLiteral("dump"), QStringLiteral("--help")},
                                          {QStringLiteral("dump"), QStringLiteral("GOOD")},
                                          {QStringLiteral("dump"), QStringLiteral("--json"), QStringLiteral("GOOD")}};
        for (const bool closed : {false, true})
            for (const QStringList &args : printing)
                QTest::addRow("%s, %s", qPrintable(args.join(u' ')), closed ? "closed" : "full")
                    << args << closed
                    << QByteArray(closed ? "cannot write the output: standard output is closed\n"
                                         : "cannot write the output: No space left on device\n");
        QTest::newRow("check, closed") << QStringList{QStringLiteral("check"), QStringLiteral("GOOD")} << true
                                       << QByteArray();
        QTest::newRow("roundtrip, closed")
            << QStringList{QStringLiteral("roundtrip"), QStringLiteral("GOOD"), QStringLiteral("OUT")} << true
            << QByteArray();
    }
    void outputFails()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, closed);
        QFETCH(QByteArray, message);
        const QString out = dir.filePath(QStringLiteral("closed-out.ent"));
        QFile::remove(out);
        args.replaceInStrings(QStringLiteral("GOOD"), good3).replaceInStrings(QStringLiteral("OUT"), out);
        const auto r = RunKiveeEnt(args, closed ? CloseStdout : StdoutToFullDisk);
        if (message.isEmpty()) {
            QCOMPARE(r.Err, QByteArray());
            QCOMPARE(r.Code, 0);
        } else {
            QVERIFY2(r.Err.startsWith("kivee-ent") && r.Err.endsWith(message) && r.Err.count('\n') == 1,
                     r.Err.constData());
            QCOMPARE(r.Code, 1);
        }
        if (args.contains(out))
            QCOMPARE(Read(out), LargerFile());
    }

    // --strict also fails a file that a save would not give back byte for
    // byte; without it such a file passes as before.
    void checkStrict_data()
    {
        QTest::addColumn<QList<QByteArray>>("images");
        QTest::addColumn<QList<int>>("changed");  // per file: bytes a save changes; -1: not a valid entity file
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0", 29);
        QTest::newRow("as saved") << QList<QByteArray>{ExampleFile(), LargerFile()} << QList<int>{0, 0};
        QTest::newRow("empty") << QList<QByteArray>{QByteArray()} << QList<int>{0};
        // Bytes that give no record are no entity file, as to the editor.
        QTest::newRow("unknown tag: no records") << QList<QByteArray>{QByteArray("<other>\0", 8)} << QList<int>{-1};
        QTest::newRow("a picture: no records") << QList<QByteArray>{png} << QList<int>{-1};
        QTest::newRow("bytes after the last block")
            << QList<QByteArray>{ExampleFile() + QByteArray("junk\0", 5)} << QList<int>{5};
        QTest::newRow("odd <esh> version")
            << QList<QByteArray>{EntityBlock("x") + EshBlock(1, IntProp("n", 5), '7')} << QList<int>{1};
        QTest::newRow("not valid") << QList<QByteArray>{ExampleFile().left(40)} << QList<int>{-1};
        QTest::newRow("mixed, in order") << QList<QByteArray>{ExampleFile(), png, ExampleFile().left(40),
                                                              ExampleFile() + QByteArray("junk\0", 5)}
                                         << QList<int>{0, -1, -1, 5};
    }
    void checkStrict()
    {
        QFETCH(QList<QByteArray>, images);
        QFETCH(QList<int>, changed);
        QStringList files;
        QByteArray strictErr, plainErr;
        for (qsizetype i = 0; i < images.size(); ++i) {
            files.append(dir.filePath(QStringLiteral("strict-%1.ent").arg(i)));
            QVERIFY(WriteFileBytes(files.back(), images[i]));
            if (changed[i] < 0) {
                strictErr += NotValid(files.back());
                plainErr += NotValid(files.back());
            } else if (changed[i] > 0) {
                strictErr += QFile::encodeName(files.back()) + ": saving would change " + QByteArray::number(changed[i])
                    + (changed[i] == 1 ? " byte\n" : " bytes\n");
            }
        }
        const auto strict = RunKiveeEnt(QStringList{QStringLiteral("check"), QStringLiteral("--strict")} + files);
        QCOMPARE(strict.Err, strictErr);
        QCOMPARE(strict.Out, QByteArray());
        QCOMPARE(strict.Code, strictErr.isEmpty() ? 0 : 1);
        const auto plain = RunKiveeEnt(QStringList{QStringLiteral("check")} + files);
        QCOMPARE(plain.Err, plainErr);
        QCOMPARE(plain.Code, plainErr.isEmpty() ? 0 : 1);
        for (qsizetype i = 0; i < images.size(); ++i)
            QCOMPARE(Read(files[i]), images[i]);
    }

    // A file too large for the memory the process may take: a message and
    // exit 1, whichever allocation fails, never an abort.
    void outOfMemory_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("check") << QStringLiteral("check");
        QTest::newRow("roundtrip") << QStringLiteral("roundtrip");
        QTest::newRow("dump") << QStringLiteral("dump");
    }
    void outOfMemory()
    {
#if KIVEE_ADDRESS_SANITIZER
        QSKIP("the address sanitizer reserves more address space than the limit");
#endif
        QFETCH(QString, command);
        // About 34 MB that load into a tree of about 130 MB, under a limit of
        // 128 MB, where the program itself takes about 50 MB.
        const rlim_t limit = rlim_t(128) << 20;
        const QString big = dir.filePath(QStringLiteral("big.ent"));
        if (!QFile::exists(big)) {
            const int count = 2000000;
            QVERIFY(WriteFileBytes(big, EntityBlock("big") + EshBlock(count, IntProp("A", 42).repeated(count))));
        }
        const QString out = dir.filePath(QStringLiteral("big-out.ent"));
        const auto limitMemory = [limit] {
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
        };
        QCOMPARE(RunKiveeEnt({QStringLiteral("check"), good3}, limitMemory).Code, 0);

        QStringList args{command, big};
        if (command == QLatin1String("roundtrip"))
            args.append(out);
        const auto r = RunKiveeEnt(args, limitMemory);
        QVERIFY2(r.Err.toLower().contains("not enough memory"), r.Err.constData());
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Out, QByteArray());
        QVERIFY(!QFile::exists(out));
    }

    // A file the user may read but not write (a game's own folder, another
    // user's mods): the commands that only read it read it; check answers
    // whether the editor, which opens its file for writing, can open it.
    void readOnlyFile_data()
    {
        QTest::addColumn<QStringList>("args");  // FILE stands for the file, DIR for its folder
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("out");
        const QString file = QStringLiteral("FILE");
        QTest::newRow("dump --paths") << QStringList{QStringLiteral("dump"), QStringLiteral("--paths"), file} << 0
                                      << QByteArray("A [Integer] = 42\n");
        QTest::newRow("get") << QStringList{QStringLiteral("get"), file, QStringLiteral("A")} << 0
                             << QByteArray("A [Integer] = 42\n");
        QTest::newRow("find") << QStringList{QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("A"),
                                             QStringLiteral("DIR")}
                              << 0 << QByteArray("DIR/ro.ent: A [Integer] = 42\n");
        QTest::newRow("diff") << QStringList{QStringLiteral("diff"), file, file} << 0 << QByteArray();
        QTest::newRow("check, as the editor opens it")
            << QStringList{QStringLiteral("check"), file} << 1 << QByteArray();
        // A change is refused by name, before anything is written; a file
        // that already holds the value needs no writing.
        QTest::newRow("set, a change") << QStringList{QStringLiteral("set"), QStringLiteral("-e"),
                                                      QStringLiteral("A=7"), file}
                                       << 1 << QByteArray();
        QTest::newRow("set, no change") << QStringList{QStringLiteral("set"), QStringLiteral("-e"),
                                                       QStringLiteral("A=42"), file}
                                        << 0 << QByteArray("0 files changed, 1 unchanged, 0 failed\n");
        // A save that may not write the file says why.
        QTest::newRow("roundtrip onto it") << QStringList{QStringLiteral("roundtrip"), file, file} << 1 << QByteArray();
    }
    void readOnlyFile()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QByteArray, out);
        QTemporaryDir ro;
        QVERIFY(ro.isValid());
        const QString path = ro.filePath(QStringLiteral("ro.ent"));
        QVERIFY(WriteFileBytes(path, ExampleFile()));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::setPermissions(ro.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        // Root may write any file: the command then runs as nobody, from a
        // copy nobody can reach.
        const bool asRoot = ::getuid() == 0;
        static const ProgramForNobody forNobody;
        if (asRoot && forNobody.Path.isEmpty())
            QSKIP(qPrintable(forNobody.Problem));
        for (QString &arg : args)
            arg.replace(QLatin1String("FILE"), path).replace(QLatin1String("DIR"), ro.path());
        const auto r = asRoot ? RunProgram(forNobody.Path, args, BecomeNobody) : RunKiveeEnt(args);
        QVERIFY2(r.Code == code,
                 qPrintable(QStringLiteral("exit code %1, expected %2; it said: %3")
                                .arg(r.Code)
                                .arg(code)
                                .arg(QString::fromLocal8Bit(r.Err))));
        QCOMPARE(r.Out, QByteArray(out).replace("DIR", QFile::encodeName(ro.path())));
        if (code == 0)
            QCOMPARE(r.Err, QByteArray());
        if (args.front() == QLatin1String("set") && code != 0)
            QVERIFY2(r.Err.startsWith(QFile::encodeName(path) + ": the file cannot be written\n"), r.Err.constData());
        if (args.front() == QLatin1String("roundtrip") && asRoot)
            QCOMPARE(r.Err, QFile::encodeName(path) + ": Could not write file! (Permission denied)\n");
        QCOMPARE(ReadFileBytes(path), ExampleFile());
    }

    // Bytes that give no record at all (zeros a crash left, an unknown first
    // tag) are no entity file to any command, as to the editor; an empty file
    // is one, without records, to all of them alike.
    void noRecordRefused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("refused");
        QTest::newRow("100 zero bytes") << QByteArray(100, '\0') << true;
        QTest::newRow("4096 zero bytes") << QByteArray(4096, '\0') << true;
        QTest::newRow("unknown first tag") << QByteArray("<other>\0rest", 12) << true;
        QTest::newRow("empty file") << QByteArray() << false;
    }
    void noRecordRefused()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, refused);
        const QString path = dir.filePath(QStringLiteral("zeros.ent"));
        const QString out = dir.filePath(QStringLiteral("zeros-out.ent"));
        const QString json = dir.filePath(QStringLiteral("zeros.json"));
        QVERIFY(WriteFileBytes(path, file));
        QVERIFY(WriteFileBytes(json, "[]"));
        const struct {
            QStringList Args;
            int Code;  // when refused
        } commands[] = {
            {{QStringLiteral("check"), path}, 1},
            {{QStringLiteral("check"), QStringLiteral("--strict"), path}, 1},
            {{QStringLiteral("roundtrip"), path, out}, 1},
            {{QStringLiteral("dump"), path}, 1},
            {{QStringLiteral("dump"), QStringLiteral("--json"), path}, 1},
            {{QStringLiteral("dump"), QStringLiteral("--paths"), path}, 1},
            {{QStringLiteral("get"), path, QStringLiteral("A")}, 1},
            {{QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("*"), path}, 2},
            {{QStringLiteral("set"), QStringLiteral("-e"), QStringLiteral("A=1"), path}, 1},
            {{QStringLiteral("diff"), path, path}, 2},
            {{QStringLiteral("patch"), QStringLiteral("make"), path, path}, 1},
            {{QStringLiteral("build"), QStringLiteral("--base"), path, json, out}, 1},
            {{QStringLiteral("merge"), path, path, QStringLiteral("-o"), out}, 2},
        };
        for (const auto &[args, code] : commands) {
            QVERIFY(WriteFileBytes(out, "precious"));
            const auto r = RunKiveeEnt(args);
            const QString what = args.join(u' ') + QStringLiteral(": ") + QString::fromLocal8Bit(r.Err);
            if (!refused) {
                QVERIFY2(!r.Err.contains("Not a valid entity file!"), qPrintable(what));
                continue;
            }
            QVERIFY2(r.Code == code, qPrintable(QStringLiteral("exit %1; ").arg(r.Code) + what));
            QVERIFY2(r.Err.startsWith(NotValid(path)), qPrintable(what));
            QVERIFY2(r.Out.isEmpty(), r.Out.constData());
            QCOMPARE(Read(out), QByteArray("precious"));
        }
    }

    // A hostile file ends in a message and exit 1, not a crash.
    void hostileFile()
    {
        const QString path = dir.filePath(QStringLiteral("deep.ent"));
        const QByteArray level = I32(1) + "P" + I32(4) + I32(5) + I32(1) + Header("<esh>", '1') + I32(1);
        QVERIFY(WriteFileBytes(path, EntityBlock("x") + Header("<esh>", '1') + I32(1) + level.repeated(100000)));
        const auto r = RunKiveeEnt({QStringLiteral("check"), path});
        QCOMPARE(r.Code, 1);
        QCOMPARE(r.Err, NotValid(path));
    }
};

QTEST_GUILESS_MAIN(CliTest)
#include "tst_cli.moc"
