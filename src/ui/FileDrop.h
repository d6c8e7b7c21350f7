// Files dragged onto the main window from a file manager.
#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QMimeData;

namespace kivee {

// Installed on a window that accepts drops: takes a drag that carries a
// local file the window takes, and reports the file when it is dropped.
class TFileDrop : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The first local file the drag carries, or empty.
    static QString DroppedFile(const QMimeData *data);

    // Whether the window takes a drag of this file now; every file when unset.
    std::function<bool(const QString &)> Takes;

Q_SIGNALS:
    // Sent after the drop has finished, so the handler may ask questions.
    void Dropped(const QString &path);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Taken(const QMimeData *data) const;
};

}  // namespace kivee
