/*
 * Sorts a file name or descriptor into missing, regular or other from one stat call, and asks
 * whether this process may write a file using its effective ids.
 */
#include "FileKind.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kivee {

TFileKind FileKindFromStat(int statResult, const struct stat &st)
{
    if (statResult != 0)
        return errno == ENOENT ? TFileKind::Missing : TFileKind::Other;
    return S_ISREG(st.st_mode) ? TFileKind::Regular : TFileKind::Other;
}

TFileKind FileKindOf(const QByteArray &encodedName, struct stat *st)
{
    // Without a caller's stat a local one is filled, so both callers work the same way.
    struct stat own { };
    struct stat &to = st ? *st : own;
    return FileKindFromStat(::stat(encodedName.constData(), &to), to);
}

TFileKind FileKindOf(int fd, struct stat *st)
{
    struct stat own { };
    struct stat &to = st ? *st : own;
    return FileKindFromStat(::fstat(fd, &to), to);
}

bool MayWriteFile(const QByteArray &encodedName)
{
    return ::faccessat(AT_FDCWD, encodedName.constData(), W_OK, AT_EACCESS) == 0;
}

}  // namespace kivee
