// A platform layer for tests: records every message and sound, and answers
// questions and file dialogs from a script.
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace kivee::test {

// One entry per MessageDlg call, holding the arguments as they were passed, so a test can check
// the type, buttons and detail of a box as well as its text.
struct RecordedMessage {
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    TMessageDetail Detail;
};

// The constructor registers the object as the platform layer and the destructor clears that
// registration again. Each answer queue is read front first, one entry per call of its kind.
class RecordingPlatformUi : public PlatformUi {
public:
    QList<RecordedMessage> Messages;
    QList<TBeep> Beeps;
    // Every call in order: "beep:error", "message:TEXT", "open", "save", "colour".
    QStringList Log;
    // Pushing two values answers the next two boxes in that order; every box after them gets mrOk.
    std::deque<int> Answers;  // for MessageDlg; mrOk when empty
    // An empty string in the queue cancels one dialog; an empty queue cancels every later one.
    std::deque<QString> OpenAnswers;  // empty string = cancel
    std::deque<QString> SaveAnswers;
    QList<TFileDialog> OpenRequests;
    QList<TFileDialog> SaveRequests;
    // For ColourDialog: the colour chosen, or nothing (cancel); cancel when empty.
    std::deque<std::optional<TColourDialog>> ColourAnswers;
    QList<TColourDialog> ColourRequests;

    RecordingPlatformUi() { SetPlatformUi(this); }
    ~RecordingPlatformUi() override { SetPlatformUi(nullptr); }

    // The message is recorded before the queue is read, so a box is logged even when no answer was
    // scripted for it.
    int MessageDlg(const QString &msg, TMsgDlgType type, TMsgDlgButtons buttons, const TMessageDetail &detail) override
    {
        Messages.append({msg, type, buttons, detail});
        Log.append(QStringLiteral("message:") + msg);
        if (Answers.empty())
            return mrOk;
        const int a = Answers.front();
        Answers.pop_front();
        return a;
    }
    void MessageBeep(TBeep kind) override
    {
        Beeps.append(kind);
        // The table is indexed by the beep's enumerator value and holds the same words as Shown,
        // so a report's Shown lines can be compared with the tail of Log.
        static const char *const names[] = {"default", "error", "warning"};
        Log.append(QStringLiteral("beep:") + QLatin1String(names[int(kind)]));
    }
    bool OpenDialog(TFileDialog &dlg) override { return Answer(dlg, OpenRequests, OpenAnswers, "open"); }
    bool SaveDialog(TFileDialog &dlg) override { return Answer(dlg, SaveRequests, SaveAnswers, "save"); }
    // Only the three colour components are written back; a cancel, whether from an empty queue or
    // a queued nullopt, leaves dlg as the caller filled it.
    bool ColourDialog(TColourDialog &dlg) override
    {
        ColourRequests.append(dlg);
        Log.append(QStringLiteral("colour"));
        if (ColourAnswers.empty())
            return false;
        const std::optional<TColourDialog> a = ColourAnswers.front();
        ColourAnswers.pop_front();
        if (!a)
            return false;
        dlg.Red = a->Red;
        dlg.Green = a->Green;
        dlg.Blue = a->Blue;
        return true;
    }

    QStringList MessageTexts() const
    {
        QStringList out;
        for (const auto &m : Messages)
            out.append(m.Text);
        return out;
    }
    // Each message's detail as its box shows it ("FILE: REASON").
    QStringList MessageDetails() const
    {
        QStringList out;
        for (const auto &m : Messages)
            out.append(DetailText(m.Detail));
        return out;
    }
    // The answer queues and the request lists are left alone, so answers scripted before the call
    // still apply after it.
    void Clear()
    {
        Messages.clear();
        Beeps.clear();
        Log.clear();
    }

private:
    // Shared by the open and save dialogs. The request is recorded first, and dlg.FileName changes
    // only on a non-empty answer.
    bool Answer(TFileDialog &dlg, QList<TFileDialog> &requests, std::deque<QString> &answers, const char *what)
    {
        requests.append(dlg);
        Log.append(QLatin1String(what));
        if (answers.empty())
            return false;
        const QString a = answers.front();
        answers.pop_front();
        if (a.isEmpty())
            return false;
        dlg.FileName = a;
        return true;
    }
};

}  // namespace kivee::test
