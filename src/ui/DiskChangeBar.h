// The bar above the views that tells the open file was changed on disk by
// another program, and offers to read it again (or tells that reading it
// again failed). It does not block the window: the user may keep working and
// decide later.
#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

namespace kivee {

class TDiskChangeBar : public QFrame {
    Q_OBJECT
public:
    explicit TDiskChangeBar(QWidget *parent = nullptr);

    // Shows the bar for the file `fileName`, changed or (with `removed`) gone.
    void ShowChange(const QString &fileName, bool removed);
    // Shows that reading `fileName` again failed and the document was kept;
    // Reload tries once more while there is a file to read.
    void ShowReadFailed(const QString &fileName, bool removed);

    QLabel *Text = nullptr;
    QPushButton *ReloadButton = nullptr;
    QPushButton *IgnoreButton = nullptr;

Q_SIGNALS:
    void ReloadClicked();
};

}  // namespace kivee
