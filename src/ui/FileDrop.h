// Files dragged onto the main window from a file manager.
#pragma once

#include <QObject>
#include <QString>

class QMimeData;

namespace kivee {

// Installed on a window that accepts drops: takes a drag that carries a
// local file and reports the file when it is dropped.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The first local file the drag carries, or empty.
    static QString DroppedFile(const QMimeData *data);

Q_SIGNALS:
    // Sent after the drop has finished, so the handler may ask questions.
    void Dropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace kivee
