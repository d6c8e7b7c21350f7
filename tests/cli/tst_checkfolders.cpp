// kivee-ent check given folders: every *.ent below them is checked, as find
// lists them (nested folders, any case, links to files followed, links to
// folders not entered, other files never read), beside files given directly.
#include "support/EntBuilder.h"
#include "support/KiveeEnt.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kivee::test;

namespace {

QByteArray GoodFile()
{
    return EntityBlock("Gun") + EshBlock(2, IntProp("Price", 3) + StrProp("Display Name", "Rifle"));
}

// Ends inside its list of properties.
QByteArray BadFile()
{
    return GoodFile().left(30);
}

QByteArray NotValid(const QString &path)
{
    return QFile::encodeName(path) + ": Not a valid entity file!\n";
}

}  // namespace

class TestCheckFolders : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void check_data();
    void check();
    void sameFilesAsFind();

private:
    QString Path(const QString &relative) const { return m_dir.filePath(relative); }

    QTemporaryDir m_dir;
};

// mods/                     the folder checked
//   a.ent                   good
//   b_bad.ent               bad
//   notes.txt               bad bytes, but not an entity file by its name
//   linked.ent -> ../outside/bad.ent      a link to a file: checked
//   into-outside -> ../outside            a link to a folder: not entered
//   sub/deeper/C_BAD.ENT    bad, two folders down, upper case
//   sub/deeper/d.ent        good
//   sub/folder.ent/e.ent    good, in a folder whose own name ends in .ent
// clean/                    good files only, one of them nested
// outside/bad.ent           bad, reached only through the links
void TestCheckFolders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir top(m_dir.path());
    for (const char *folder : {"mods/sub/deeper", "mods/sub/folder.ent", "clean/inner", "outside"})
        QVERIFY(top.mkpath(QString::fromLatin1(folder)));
    const std::pair<const char *, QByteArray> files[] = {
        {"mods/a.ent", GoodFile()},
        {"mods/b_bad.ent", BadFile()},
        {"mods/notes.txt", BadFile()},
        {"mods/sub/deeper/C_BAD.ENT", BadFile()},
        {"mods/sub/deeper/d.ent", GoodFile()},
        {"mods/sub/folder.ent/e.ent", GoodFile()},
        {"clean/one.ent", GoodFile()},
        {"clean/inner/two.Ent", GoodFile()},
        {"outside/bad.ent", BadFile()},
    };
    for (const auto &[name, bytes] : files)
        QVERIFY(WriteFileBytes(Path(QString::fromLatin1(name)), bytes));
    QCOMPARE(::symlink("../outside/bad.ent", QFile::encodeName(Path(QStringLiteral("mods/linked.ent"))).constData()),
             0);
    QCOMPARE(::symlink("../outside", QFile::encodeName(Path(QStringLiteral("mods/into-outside"))).constData()), 0);
}

void TestCheckFolders::check_data()
{
    QTest::addColumn<QStringList>("given");  // relative to the temporary folder
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("invalid");  // in the order reported

    QTest::newRow("good and bad files, nested, by path")
        << QStringList{QStringLiteral("mods")} << 1
        << QStringList{QStringLiteral("mods/b_bad.ent"), QStringLiteral("mods/linked.ent"),
                       QStringLiteral("mods/sub/deeper/C_BAD.ENT")};
    QTest::newRow("good files only") << QStringList{QStringLiteral("clean")} << 0 << QStringList();
    QTest::newRow("a folder ending in a slash") << QStringList{QStringLiteral("clean/")} << 0 << QStringList();
    QTest::newRow("a folder's file given again after it")
        << QStringList{QStringLiteral("clean"), QStringLiteral("outside/bad.ent")} << 1
        << QStringList{QStringLiteral("outside/bad.ent")};
    QTest::newRow("a file before a folder, in the order given")
        << QStringList{QStringLiteral("outside/bad.ent"), QStringLiteral("mods/sub")} << 1
        << QStringList{QStringLiteral("outside/bad.ent"), QStringLiteral("mods/sub/deeper/C_BAD.ENT")};
    QTest::newRow("a link to a folder given itself is entered")
        << QStringList{QStringLiteral("mods/into-outside")} << 1
        << QStringList{QStringLiteral("mods/into-outside/bad.ent")};
}

void TestCheckFolders::check()
{
    QFETCH(QStringList, given);
    QFETCH(int, code);
    QFETCH(QStringList, invalid);
    QStringList args{QStringLiteral("check")};
    for (const QString &g : given)
        args.append(Path(g));
    QByteArray err;
    for (const QString &file : invalid)
        err += NotValid(Path(file));
    const KiveeEntResult run = RunKiveeEnt(args);
    QCOMPARE(run.Err, err);
    QCOMPARE(run.Out, QByteArray());
    QCOMPARE(run.Code, code);
}

// find reports every file it cannot read while it searches: check over the
// same folder names the same files, in the same order, with the same words,
// a file whose name is not valid UTF-8 included.
void TestCheckFolders::sameFilesAsFind()
{
    // Made by its bytes: no QString names it.
    const QByteArray odd = QFile::encodeName(Path(QStringLiteral("mods/sub"))) + "/odd\xfe.ent";
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    QVERIFY(fd >= 0);
    const QByteArray good = GoodFile();
    QCOMPARE(::write(fd, good.constData(), size_t(good.size())), ssize_t(good.size()));
    ::close(fd);
    const QString mods = Path(QStringLiteral("mods"));
    const KiveeEntResult find =
        RunKiveeEnt({QStringLiteral("find"), QStringLiteral("--name"), QStringLiteral("Nothing"), mods});
    const KiveeEntResult check = RunKiveeEnt({QStringLiteral("check"), mods});
    QVERIFY2(find.Err.contains("the file name is not valid UTF-8"), find.Err.constData());
    QCOMPARE(check.Err, find.Err);
    QCOMPARE(find.Code, 2);
    QCOMPARE(check.Code, 1);
}

QTEST_GUILESS_MAIN(TestCheckFolders)
#include "tst_checkfolders.moc"
