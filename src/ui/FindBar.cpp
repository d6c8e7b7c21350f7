#include "FindBar.h"

#include "MainWindow.h"
#include "RecordNavigation.h"
#include "operations/Address.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace kivee {

namespace {

QToolButton *BarButton(QWidget *parent, const char *name, const QIcon &icon, const QString &tip)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(icon);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // The keys work from the line; a button taking the focus would only
    // take it from there.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TFindBar::TFindBar(MainWindow *form, QWidget *parent) : QWidget(parent), Form(form)
{
    setObjectName(QStringLiteral("FindBar"));
    auto *label = new QLabel(QStringLiteral("Fin&d:"), this);  // Alt+F stays with the File menu
    Edit = new QLineEdit(this);
    Edit->setObjectName(QStringLiteral("FindEdit"));
    Edit->setPlaceholderText(QStringLiteral("Name or value"));
    Edit->setClearButtonEnabled(true);
    Edit->installEventFilter(this);
    label->setBuddy(Edit);
    PreviousButton = BarButton(this, "FindPrevious", style()->standardIcon(QStyle::SP_ArrowUp),
                               QStringLiteral("Previous match (Shift+Enter)"));
    NextButton =
        BarButton(this, "FindNext", style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Next match (Enter)"));
    CaseBox = new QCheckBox(QStringLiteral("Match &case"), this);
    CaseBox->setObjectName(QStringLiteral("FindCase"));
    CaseBox->setFocusPolicy(Qt::TabFocus);
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("FindCount"));
    CountLabel->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("88888 of 88888")));
    CloseButton = BarButton(this, "FindClose", style()->standardIcon(QStyle::SP_TitleBarCloseButton),
                            QStringLiteral("Close (Esc)"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 2, 2);
    row->setSpacing(4);
    row->addWidget(label);
    row->addWidget(Edit, 1);
    row->addWidget(PreviousButton);
    row->addWidget(NextButton);
    row->addWidget(CaseBox);
    row->addWidget(CountLabel);
    row->addWidget(CloseButton);

    // Typing finds as it goes, once the typist pauses: the selected row
    // while it still matches, else the next match. A search walks the whole
    // tree, so a key waits for the next one rather than searching for a
    // text about to change.
    TypingPause = new QTimer(this);
    TypingPause->setObjectName(QStringLiteral("FindTypingPause"));
    TypingPause->setSingleShot(true);
    TypingPause->setInterval(TypingPauseMs);
    connect(TypingPause, &QTimer::timeout, this, [this] { Search(TFindStep::Here); });
    connect(Edit, &QLineEdit::textChanged, TypingPause, qOverload<>(&QTimer::start));
    connect(CaseBox, &QCheckBox::toggled, this, [this] {
        TypingPause->stop();
        Search(TFindStep::Here);
    });
    connect(PreviousButton, &QToolButton::clicked, this, &TFindBar::FindPrevious);
    connect(NextButton, &QToolButton::clicked, this, &TFindBar::FindNext);
    connect(CloseButton, &QToolButton::clicked, this, &TFindBar::Close);
    hide();
}

void TFindBar::Open()
{
    QWidget *focus = QApplication::focusWidget();
    if (!isAncestorOf(focus)) {
        ReturnFocus = focus;
        ShownMatch = false;
    }
    show();
    Edit->setFocus(Qt::ShortcutFocusReason);
    Edit->selectAll();
}

void TFindBar::Close()
{
    SearchTyped();
    if (isAncestorOf(QApplication::focusWidget())) {
        // A node found leaves no row selected: the tree takes the focus then.
        QWidget *shown = Form->SelectedRow() >= 0 ? static_cast<QWidget *>(Form->PropertyView)
                                                  : static_cast<QWidget *>(Form->BlockTree);
        QWidget *back = ShownMatch ? shown : ReturnFocus.data();
        if (!back || !back->isVisible())
            back = Form->PropertyView;
        // Before hiding: a hidden focus widget would pass the focus on as a
        // Tab does, and a view that gets it so selects an item.
        back->setFocus(Qt::OtherFocusReason);
    }
    hide();
}

void TFindBar::SearchTyped()
{
    if (!TypingPause->isActive())
        return;
    TypingPause->stop();
    Search(TFindStep::Here);
}

void TFindBar::FindNext()
{
    SearchTyped();
    if (Edit->text().isEmpty())
        return Open();
    if (isHidden())
        Open();
    Search(TFindStep::Next);
}

void TFindBar::FindPrevious()
{
    SearchTyped();
    if (Edit->text().isEmpty())
        return Open();
    if (isHidden())
        Open();
    Search(TFindStep::Previous);
}

void TFindBar::Search(TFindStep step)
{
    const QString text = Edit->text();
    if (text.isEmpty())
        return ShowCount(QString(), true);
    // Each step searches afresh from the selection: nothing is kept that an
    // edit, an open or a click elsewhere could leave stale.
    const TRowAnchor anchor = CurrentAnchor(*Form);
    const Qt::CaseSensitivity cs = CaseBox->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const TFindResult result = FindProperties(Form->Document.Tree(), text, cs, anchor.Record);
    const int index = StepMatch(result, step);
    if (index < 0)
        return ShowCount(QStringLiteral("No matches"), false);
    const TKIVRec *match = result.Matches[size_t(index)];
    ShowRecord(*Form, match);
    ShownMatch = true;
    ShowCount(QStringLiteral("%1 of %2").arg(index + 1).arg(result.Matches.size()), true);
    const TKIVArr &tree = Form->Document.Tree();
    CountLabel->setToolTip(IsAddressRow(*match) ? RowAddress(tree, *match) : AddressOf(tree, *match));
}

void TFindBar::ShowCount(const QString &text, bool found)
{
    CountLabel->setText(text);
    CountLabel->setToolTip(QString());
    // A text that finds nothing shows so in the line too, as editors do.
    QPalette palette;
    if (!found)
        palette.setColor(QPalette::Base, QColor(255, 200, 200));
    Edit->setPalette(palette);
}

bool TFindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (key->modifiers() & Qt::ShiftModifier)
                FindPrevious();
            else
                FindNext();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            Close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFindBar::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        return Close();
    QWidget::keyPressEvent(event);
}

}  // namespace kivee
