/*
 * An event filter that accepts drags carrying a local file and reports a drop through Dropped.
 * DroppedFile picks the first local file among the URLs, and Taken adds the optional Takes check.
 * Events the filter does not take go on to the watched object.
 */
#include "FileDrop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace kivee {

QString TFileDrop::DroppedFile(const QMimeData *data)
{
    if (!data || !data->hasUrls())
        return QString();
    // URLs that are not local files are skipped; only the first local one counts.
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    return QString();
}

bool TFileDrop::Taken(const QMimeData *data) const
{
    const QString path = DroppedFile(data);
    // With no Takes set, any local file is taken.
    return !path.isEmpty() && (!Takes || Takes(path));
}

bool TFileDrop::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto *drag = static_cast<QDropEvent *>(event);
        // Returning false leaves a refused drag to the watched widget's own handling.
        if (!Taken(drag->mimeData()))
            return false;
        drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        if (!Taken(drop->mimeData()))
            return false;
        const QString path = DroppedFile(drop->mimeData());
        drop->acceptProposedAction();
        // A question asked inside the drop would hold the file manager's drag
        // open until it is answered.
        QMetaObject::invokeMethod(
            this, [this, path] { Q_EMIT Dropped(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        // Every other event type passes through untouched.
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace kivee
