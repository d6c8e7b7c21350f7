// The entity file reader.
#pragma once

#include "BlockDepth.h"
#include "EntityTree.h"
#include "FileReport.h"

#include <QString>

namespace kivee {

// What a load makes of a file whose bytes give no record at all (zeros, an
// unknown first tag): the editor and every command refuse it, so that all
// of them agree on what an entity file is; an empty file is one, without
// records. Accept gives the reader's bare result, an empty tree.
enum class TEmptyTree {
    Refuse,  // a failed load, unless the file itself is empty
    Accept,  // an empty tree, as read
};

// How a load opens its file. The editor opens the file it may save for
// writing as well, so a file it may not write does not open; a load that
// only reads (a search, a dump, a comparison) opens it for reading alone.
enum class TOpenFor { Editing, Reading };

// Reads the file into `into`, which gets the new tree only after a successful
// load (nothing of its earlier tree survives then) and is left as it was after
// a failure. The report after a failure: "Not a valid entity file!" (or "Not
// enough memory to open FILE") with the error sound, the file and, where it
// could not be opened or read, the system's reason as the message's detail
// (Unreadable set then). Never creates the file.
TFileReport LoadEntityFile(const QString &path, TKIVArr &into, TEmptyTree emptyTree = TEmptyTree::Refuse,
                           TOpenFor openFor = TOpenFor::Editing);
// The same parse over bytes already in memory; returns false on a malformed
// image without reporting anything. The caller's bytes stay as they are; an
// image moved in is parsed where it is, without a copy, and `target` keeps it
// (TKIVArr::KeepImage).
bool ParseEntityImage(QByteArray image, TKIVArr &target);
// The same parse judged as a load judges a file's bytes (TEmptyTree::Refuse):
// also false when the bytes give no record at all.
bool ParseEntityFile(QByteArray image, TKIVArr &target);

// Reads from `fd`, an open regular file, what a parse of it needs: the whole
// file when it begins with a block, otherwise up to its first zero byte,
// where the parse stops. A small file takes one read, and one more that sees
// its end. Reads to the end rather than trusting the size the system
// reports. False on a read error, errno telling why.
bool ReadEntityImage(int fd, QByteArray &image);

}  // namespace kivee
