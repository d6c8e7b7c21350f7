// Saving rewrites a file's bytes and keeps the file: its owner and group, its
// mode with the special bits, its extended attributes and POSIX ACLs, its
// other names; and a file one may write saves even where its folder takes no
// new names. Rows that need an ordinary user run the save in a child process
// that has become nobody:nogroup.
#include "entity/ReadFile.h"
#include "entity/WriteFile.h"
#include "support/DocTestFiles.h"
#include "support/EntBuilder.h"
#include "support/Mounts.h"
#include "support/RecordingPlatformUi.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <grp.h>
#include <linux/fs.h>
#include <memory>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace kivee;
using namespace kivee::test;

namespace {

const QString NotWritten = QStringLiteral("Could not write file!");

QByteArray Path8(const QString &path)
{
    return QFile::encodeName(path);
}

QStringList FilesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Every extended attribute of the file (not of a link's target), by name.
QMap<QByteArray, QByteArray> XattrsOf(const QByteArray &path)
{
    QMap<QByteArray, QByteArray> out;
    QByteArray names(1 << 16, '\0');
    const ssize_t n = ::llistxattr(path.constData(), names.data(), size_t(names.size()));
    for (const QByteArray &name : names.left(n > 0 ? n : 0).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(1 << 16, '\0');
        const ssize_t k = ::lgetxattr(path.constData(), name.constData(), value.data(), size_t(value.size()));
        out.insert(name, k >= 0 ? value.left(k) : QByteArray("<unreadable>"));
    }
    return out;
}

// What a save must keep of a file, in a form QCOMPARE can show.
QString IdentityOf(const QString &path)
{
    struct stat st { };
    if (::lstat(Path8(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QString out = QStringLiteral("owner %1:%2 mode %3 links %4")
                      .arg(st.st_uid)
                      .arg(st.st_gid)
                      .arg(st.st_mode, 0, 8)
                      .arg(st.st_nlink);
    const auto xattrs = XattrsOf(Path8(path));
    for (auto it = xattrs.begin(); it != xattrs.end(); ++it)
        out += QStringLiteral(" %1=%2").arg(QString::fromLatin1(it.key()), QString::fromLatin1(it.value().toHex()));
    return out;
}

// A POSIX ACL as the kernel stores it in an extended attribute: version 2,
// then (tag, permissions, id) entries in tag order.
enum : quint32 { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
constexpr quint32 NoId = 0xFFFFFFFF;
QByteArray Acl(std::initializer_list<std::array<quint32, 3>> entries)
{
    QByteArray out;
    const auto put = [&out](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto &e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return out;
}

// Saves the tree to the path: 0 when it saved without a word, 1 when it
// failed with the one report, 2 for anything else.
int Save(const TKIVArr &tree, const QString &path)
{
    RecordingPlatformUi ui;
    const TSaveResult saved = SaveEntityFile(tree, path);
    if (!ui.Log.isEmpty())
        return 2;
    if (!saved.Report.Failed())
        return saved.Outcome == TSaveOutcome::Saved ? 0 : 2;
    return Shown(saved.Report) == QStringList{QStringLiteral("beep:error"), QStringLiteral("message:") + NotWritten}
        ? 1
        : 2;
}

// Runs `body` in a child process, as uid:gid with no other groups when
// `becomeUser`; its exit status, or -1 when the child could not be made.
int RunInChild(bool becomeUser, uid_t uid, gid_t gid, const std::function<int()> &body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (becomeUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A file system that cannot reserve room (no fallocate) on a fresh folder:
// ramfs, or an ext2 or ext3 image on a loop device; unmounted at the end.
struct PlainMount {
    QString Path;
    QString Error;  // why it could not be mounted
    bool Mounted = false;
    PlainMount(const QString &path, const QString &type) : Path(path)
    {
        QDir().mkpath(path);
        if (type == QLatin1String("ramfs")) {
            Mounted = ::mount("ramfs", Path8(path).constData(), "ramfs", 0, nullptr) == 0;
            Error = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + type,
                                                            {QStringLiteral("/sbin"), QStringLiteral("/usr/sbin")});
        if (mkfs.isEmpty()) {
            Error = QStringLiteral("no mkfs.") + type;
            return;
        }
        const QString image = path + QStringLiteral(".img");
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(8 << 20)) {
            Error = QStringLiteral("cannot make the image");
            return;
        }
        file.close();
        if (QProcess::execute(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), image}) != 0) {
            Error = mkfs + QStringLiteral(" failed");
            return;
        }
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, path});
        Mounted = mount.waitForFinished() && mount.exitStatus() == QProcess::NormalExit && mount.exitCode() == 0;
        Error = QString::fromLocal8Bit(mount.readAllStandardError()).trimmed();
    }
    ~PlainMount()
    {
        if (Mounted)
            ::umount2(Path8(Path).constData(), MNT_DETACH);
    }
};

}  // namespace

class SaveIdentityTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QByteArray oldFile;  // what every target holds before the save
    TKIVArr Tree;  // what the saves write
    QByteArray newImage;  // what a successful save writes
    uid_t nobody = 0;
    gid_t nogroup = 0;
    bool haveNobody = false;
    int rows = 0;

    void LoadTree(const QByteArray &image)
    {
        Tree.clear();
        QVERIFY(ParseEntityImage(image, Tree));
        newImage = SerialiseArray(Tree);
    }

    // "user:group" of root and nobody:nogroup as ids.
    bool Owner(const QString &owner, uid_t &uid, gid_t &gid) const
    {
        const QStringList parts = owner.split(QLatin1Char(':'));
        uid = parts.value(0) == QLatin1String("nobody") ? nobody : 0;
        gid = parts.value(1) == QLatin1String("nogroup") ? nogroup : 0;
        return ::geteuid() == 0 && haveNobody;
    }

    QString NewFolder()
    {
        const QString folder = dir.filePath(QStringLiteral("row%1").arg(++rows));
        return QDir().mkpath(folder) ? folder : QString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // nobody must reach the rows' folders.
        QCOMPARE(::chmod(Path8(dir.path()).constData(), 0755), 0);
        oldFile = ExampleFile();
        LoadTree(EntityBlock("New") + EshBlock(2, IntProp("A", 7) + StrProp("Note", "saved again")));
        QVERIFY(newImage != oldFile);
        const passwd *pw = ::getpwnam("nobody");
        const group *gr = ::getgrnam("nogroup");
        if (pw && gr) {
            haveNobody = true;
            nobody = pw->pw_uid;
            nogroup = gr->gr_gid;
        }
    }

    // An existing file saved, by root or by nobody: the new bytes, and
    // everything else of the file as it was; no other name in its folder.
    void keepsTheFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("mode");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<QString>("folderOwner");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("asNobody");
        const QString plain = QStringLiteral("file.ent");
        const QString root = QStringLiteral("root:root");
        const QString nob = QStringLiteral("nobody:nogroup");
        const QString shared = QStringLiteral("root:nogroup");
        const QString none;
        QTest::newRow("owned by nobody:nogroup, saved by root")
            << plain << 0644u << nob << 0755u << root << none << false;
        QTest::newRow("group-shared, saved by a member of the group")
            << plain << 0664u << shared << 0775u << shared << none << true;
        QTest::newRow("group-writable 0664, saved by root under a umask that takes the group's write")
            << plain << 0664u << root << 0755u << root << none << false;
        QTest::newRow("root:root file in a setgid folder of another group, saved by root")
            << plain << 0644u << root << 02775u << shared << none << false;
        QTest::newRow("second hard link") << plain << 0644u << root << 0755u << root << QStringLiteral("link") << false;
        QTest::newRow("read-only 0444") << plain << 0444u << root << 0755u << root << none << false;
        QTest::newRow("setuid, setgid and sticky bits") << plain << 07755u << nob << 0755u << root << none << false;
        QTest::newRow("setuid and setgid, saved by nobody, the owner")
            << plain << 06755u << nob << 0755u << nob << none << true;
        QTest::newRow("setuid and setgid with a second hard link, saved by nobody, the owner")
            << plain << 06755u << nob << 0755u << nob << QStringLiteral("link") << true;
        QTest::newRow("user extended attribute")
            << plain << 0644u << root << 0755u << root << QStringLiteral("xattr") << false;
        QTest::newRow("POSIX ACL in a folder with a default ACL")
            << plain << 0644u << root << 0755u << root << QStringLiteral("acl") << false;
        QTest::newRow("no ACL in a folder with a default ACL")
            << plain << 0644u << root << 0755u << root << QStringLiteral("folder-acl") << false;
        QTest::newRow("250-byte name") << QString(246, QLatin1Char('n')) + QStringLiteral(".ent") << 0644u << root
                                       << 0755u << root << none << false;
        QTest::newRow("relative symbolic link to a file owned by nobody")
            << plain << 0640u << nob << 0755u << root << QStringLiteral("symlink") << false;
        QTest::newRow("folder that takes no new names (immutable), saved by root")
            << plain << 0644u << root << 0755u << root << QStringLiteral("immutable-folder") << false;
        QTest::newRow("writable file in a folder nobody may not write, saved by nobody")
            << plain << 0644u << nob << 0755u << root << none << true;
        QTest::newRow("file of root in root's sticky folder, saved by nobody")
            << plain << 0666u << root << 01777u << root << none << true;
    }
    void keepsTheFile()
    {
        QFETCH(QString, name);
        QFETCH(uint, mode);
        QFETCH(QString, owner);
        QFETCH(uint, folderMode);
        QFETCH(QString, folderOwner);
        QFETCH(QString, extra);
        QFETCH(bool, asNobody);
        uid_t uid = 0, folderUid = 0;
        gid_t gid = 0, folderGid = 0;
        if (!Owner(owner, uid, gid) || !Owner(folderOwner, folderUid, folderGid))
            QSKIP("files of other owners need root and the user nobody:nogroup");

        const QString folder = NewFolder();
        QVERIFY(!folder.isEmpty());
        const QString target = folder + QLatin1Char('/') + name;
        QVERIFY(WriteFileBytes(target, oldFile));
        const QByteArray target8 = Path8(target);
        QString savePath = target;
        const QString otherName = folder + QStringLiteral("-other-name.ent");
        if (extra == QLatin1String("link")) {
            QCOMPARE(::link(target8.constData(), Path8(otherName).constData()), 0);
        } else if (extra == QLatin1String("symlink")) {
            savePath = folder + QStringLiteral("/link.ent");
            QCOMPARE(::symlink(Path8(name).constData(), Path8(savePath).constData()), 0);
        } else if (extra == QLatin1String("xattr")) {
            if (::setxattr(target8.constData(), "user.kivee.test", "kept", 4, 0) != 0)
                QSKIP("no user extended attributes on this file system");
        } else if (extra == QLatin1String("acl") || extra == QLatin1String("folder-acl")) {
            // New files here would give the group entry rwx; this file gives
            // nobody and its group read only, or has no ACL at all.
            const QByteArray folderAcl =
                Acl({{UserObj, 7, NoId}, {GroupObj, 7, NoId}, {Group, 7, nogroup}, {Mask, 7, NoId}, {Other, 5, NoId}});
            const QByteArray fileAcl = Acl({{UserObj, 6, NoId},
                                            {User, 4, nobody},
                                            {GroupObj, 4, NoId},
                                            {Group, 4, nogroup},
                                            {Mask, 4, NoId},
                                            {Other, 4, NoId}});
            if (::setxattr(Path8(folder).constData(), "system.posix_acl_default", folderAcl.constData(),
                           size_t(folderAcl.size()), 0)
                    != 0
                || (extra == QLatin1String("acl")
                    && ::setxattr(target8.constData(), "system.posix_acl_access", fileAcl.constData(),
                                  size_t(fileAcl.size()), 0)
                        != 0))
                QSKIP("no POSIX ACLs on this file system");
        }
        // chown clears setuid and setgid: the mode after it.
        QCOMPARE(::chown(target8.constData(), uid, gid), 0);
        QCOMPARE(::chmod(target8.constData(), mode_t(mode)), 0);
        QCOMPARE(::chown(Path8(folder).constData(), folderUid, folderGid), 0);
        QCOMPARE(::chmod(Path8(folder).constData(), mode_t(folderMode)), 0);
        std::unique_ptr<InodeFlag> lock;
        if (extra == QLatin1String("immutable-folder")) {
            lock = std::make_unique<InodeFlag>(folder, FS_IMMUTABLE_FL);
            if (!lock->Set)
                QSKIP("the file system has no immutable flag");
        }

        const QString before = IdentityOf(target);
        const QStringList listing = FilesIn(folder);
        const int result =
            asNobody ? RunInChild(true, nobody, nogroup, [&] { return Save(Tree, savePath); }) : Save(Tree, savePath);
        lock.reset();
        QCOMPARE(result, 0);
        QCOMPARE(ReadFileBytes(target), newImage);
        QCOMPARE(IdentityOf(target), before);
        QCOMPARE(FilesIn(folder), listing);
        if (extra == QLatin1String("link"))
            QCOMPARE(ReadFileBytes(otherName), newImage);
        if (extra == QLatin1String("symlink")) {
            struct stat st { };
            QCOMPARE(::lstat(Path8(savePath).constData(), &st), 0);
            QVERIFY(S_ISLNK(st.st_mode));
        }
    }

    // A file that does not exist yet is made as any new file: mode 0666 less
    // the umask, owned by the one who saves; the longest name fits.
    void newFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<uint>("mode");
        QTest::newRow("umask 022") << QStringLiteral("new.ent") << 022u << 0644u;
        QTest::newRow("umask 027") << QStringLiteral("new.ent") << 027u << 0640u;
        QTest::newRow("255-byte name") << QString(251, QLatin1Char('n')) + QStringLiteral(".ent") << 022u << 0644u;
    }
    void newFile()
    {
        QFETCH(QString, name);
        QFETCH(uint, mask);
        QFETCH(uint, mode);
        const QString folder = NewFolder();
        QVERIFY(!folder.isEmpty());
        const QString target = folder + QLatin1Char('/') + name;
        const mode_t oldMask = ::umask(mode_t(mask));
        const int result = Save(Tree, target);
        ::umask(oldMask);
        QCOMPARE(result, 0);
        QCOMPARE(ReadFileBytes(target), newImage);
        QCOMPARE(
            IdentityOf(target),
            QStringLiteral("owner %1:%2 mode %3 links 1").arg(::geteuid()).arg(::getegid()).arg(S_IFREG | mode, 0, 8));
        QCOMPARE(FilesIn(folder), QStringList{name});
    }

    // A save that may not or cannot be done fails before a byte changes: the
    // file keeps its bytes, its length and everything else; a save that has
    // to write into the file itself finds out first that there is no room.
    void failureKeepsTheFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("asNobody");
        QTest::newRow("hard-linked file, disk too small") << QStringLiteral("small disk") << false;
        QTest::newRow("hard-linked file, file size limit") << QStringLiteral("size limit") << false;
        QTest::newRow("folder nobody may not write, file size limit, saved by nobody")
            << QStringLiteral("size limit") << true;
        QTest::newRow("read-only file in nobody's own folder, saved by nobody") << QStringLiteral("read-only") << true;
    }
    void failureKeepsTheFile()
    {
        QFETCH(QString, fault);
        QFETCH(bool, asNobody);
        if (::geteuid() != 0 || !haveNobody)
            QSKIP("needs root and the user nobody:nogroup");
        constexpr qint64 Room = 64 * 1024;
        const QString folder = NewFolder();
        QVERIFY(!folder.isEmpty());
        std::unique_ptr<TmpfsMount> mount;
        if (fault == QLatin1String("small disk")) {
            mount = std::make_unique<TmpfsMount>(folder, Room);
            if (!mount->Mounted)
                QSKIP("cannot mount a small tmpfs");
        }
        const QString target = folder + QStringLiteral("/keep.ent");
        QVERIFY(WriteFileBytes(target, oldFile));
        const QByteArray target8 = Path8(target);
        if (fault == QLatin1String("read-only")) {
            QCOMPARE(::chown(target8.constData(), nobody, nogroup), 0);
            QCOMPARE(::chmod(target8.constData(), 0444), 0);
            QCOMPARE(::chown(Path8(folder).constData(), nobody, nogroup), 0);
        } else if (asNobody) {
            QCOMPARE(::chown(target8.constData(), nobody, nogroup), 0);
        } else {
            QCOMPARE(::link(target8.constData(), Path8(folder + QStringLiteral("/other-name.ent")).constData()), 0);
        }

        const QByteArray keptImage = newImage;
        LoadTree(EntityBlock("Big") + EshBlock(1, StrProp("Text", QByteArray(4 * Room, 'x'))));
        const QString before = IdentityOf(target);
        const QStringList listing = FilesIn(folder);
        const bool limit = fault == QLatin1String("size limit");
        const int result = RunInChild(asNobody, nobody, nogroup, [&] {
            if (limit) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit size{rlim_t(Room), rlim_t(Room)};
                if (::setrlimit(RLIMIT_FSIZE, &size) != 0)
                    return 101;
            }
            return Save(Tree, target);
        });
        LoadTree(EntityBlock("New") + EshBlock(2, IntProp("A", 7) + StrProp("Note", "saved again")));
        QCOMPARE(newImage, keptImage);
        QCOMPARE(result, 1);
        QCOMPARE(ReadFileBytes(target), oldFile);
        QCOMPARE(IdentityOf(target), before);
        QCOMPARE(FilesIn(folder), listing);
    }

    // A file with a second name is written into itself; where the file
    // system cannot reserve room, the room is taken some other way, also
    // for a write-only file saved by its owner.
    void inPlaceWhereNothingIsReserved_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("asNobody");
        for (const char *type : {"ramfs", "ext2", "ext3"})
            QTest::newRow(type) << QString::fromLatin1(type) << false;
        QTest::newRow("ramfs, write-only file saved by its owner") << QStringLiteral("ramfs") << true;
    }
    void inPlaceWhereNothingIsReserved()
    {
        QFETCH(QString, type);
        QFETCH(bool, asNobody);
        if (::geteuid() != 0 || (asNobody && !haveNobody))
            QSKIP("mounting needs root, and the row the user nobody:nogroup");
        const QString folder = NewFolder();
        QVERIFY(!folder.isEmpty());
        PlainMount mount(folder + QStringLiteral("/mnt"), type);
        if (!mount.Mounted)
            QSKIP(qPrintable(QStringLiteral("cannot mount %1: %2").arg(type, mount.Error)));
        QCOMPARE(::chmod(Path8(mount.Path).constData(), 0755), 0);
        const QString target = mount.Path + QStringLiteral("/linked.ent");
        const QString second = mount.Path + QStringLiteral("/second.ent");
        // Longer than the new image: the room asked for lies inside the old file.
        const QByteArray old = oldFile + QByteArray(64 * 1024, 'o');
        QVERIFY(WriteFileBytes(target, old));
        QCOMPARE(::link(Path8(target).constData(), Path8(second).constData()), 0);
        if (asNobody) {
            QCOMPARE(::chown(Path8(target).constData(), nobody, nogroup), 0);
            QCOMPARE(::chmod(Path8(target).constData(), 0200), 0);
        }
        const QString before = IdentityOf(target);
        QCOMPARE(RunInChild(asNobody, nobody, nogroup, [&] { return Save(Tree, target); }), 0);
        QCOMPARE(ReadFileBytes(target), newImage);
        QCOMPARE(ReadFileBytes(second), newImage);
        QCOMPARE(IdentityOf(target), before);
    }
};

QTEST_GUILESS_MAIN(SaveIdentityTest)
#include "tst_saveidentity.moc"
