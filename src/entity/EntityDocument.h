// One entity file in memory: its tree, the file it stands for, and whether
// the tree has edits that were not saved. Documents are independent of each
// other: any number may be open at once.
#pragma once

#include "EntityTree.h"
#include "FileReport.h"
#include "ReadFile.h"
#include "WriteFile.h"

#include <QString>

namespace kivee {

class EntityDocument {
public:
    EntityDocument() = default;
    EntityDocument(const EntityDocument &) = delete;
    EntityDocument &operator=(const EntityDocument &) = delete;

    // The tree. Records never move while it is not replaced, so views may
    // keep pointers into it until the next load or Clear.
    const TKIVArr &Tree() const { return m_tree; }
    TKIVArr &Tree() { return m_tree; }

    // The file the document stands for, as given; empty before any.
    const QString &Path() const { return m_path; }
    void SetPath(const QString &path) { m_path = path; }

    // True while the tree has edits that were not saved.
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

    // Reads `path`; after success it is the document's file and tree, without
    // edits. After a failure the document stays as it was.
    TFileReport Load(const QString &path, TEmptyTree emptyTree = TEmptyTree::Refuse,
                     TOpenFor openFor = TOpenFor::Editing);
    // Writes the tree to `path` (see SaveEntityFile). The document keeps its
    // own path and its modified state: the caller decides what a save means.
    TSaveResult Save(const QString &path, const TReadState *loaded = nullptr) const;
    // Makes `tree` the document's tree; the earlier one goes.
    void TakeTree(TKIVArr &&tree);
    // No tree, no file, no edits.
    void Clear();

private:
    TKIVArr m_tree;
    QString m_path;
    bool m_modified = false;
};

}  // namespace kivee
