/*
 * Wraps the entity file reader and writer around the document's tree, and replaces or empties that
 * tree by swapping it into a local that is destroyed on return.
 */
#include "EntityDocument.h"

namespace kivee {

TFileReport EntityDocument::Load(const QString &path, TEmptyTree emptyTree, TOpenFor openFor)
{
    TFileReport report = LoadEntityFile(path, m_tree, emptyTree, openFor);
    // The path and the modified flag change only when the report is not failed.
    if (!report.Failed()) {
        m_path = path;
        m_modified = false;
    }
    return report;
}

TSaveResult EntityDocument::Save(const QString &path, const TReadState *loaded) const
{
    return SaveEntityFile(m_tree, path, loaded);
}

void EntityDocument::TakeTree(TKIVArr &&tree)
{
    TKIVArr old;
    old.swap(m_tree);
    m_tree.swap(tree);
}

void EntityDocument::Clear()
{
    TKIVArr old;
    old.swap(m_tree);
    m_path.clear();
    m_modified = false;
}

}  // namespace kivee
