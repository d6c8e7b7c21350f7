// New contents for a file that stays the same file: owner, group, mode with
// its special bits, extended attributes (POSIX ACLs among them) and every
// other name of it are kept.
#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace kivee {

// Writes what `writeImage` puts into the device (it returns false on failure,
// and may seek back over what it wrote) as the new contents of the
// file at `path`, or of the file a symbolic link there leads to; a missing
// file is made with mode 0666 less the umask.
//
// Where a new file in the same folder can take the old one's owner, group,
// mode and extended attributes, the image goes into it and it is renamed over
// the old one once complete and on disk: a crash leaves the old file or the
// new one, whole. Otherwise (other hard links, a folder that takes no new
// names, an owner or attribute the new file cannot be given) the image is
// built in memory, room for it is reserved, and it is written into the file
// itself. False on any failure; the old bytes are then kept unless the failure
// came while writing into the file itself. Devices, FIFOs and folders are
// never written.
bool ReplaceFileContents(const QString &path, const std::function<bool(QIODevice &)> &writeImage);

} // namespace kivee
