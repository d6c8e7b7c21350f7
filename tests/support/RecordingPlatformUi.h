// A platform layer for tests: records every message and sound, and answers
// questions and file dialogs from a script.
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace kivee::test {

struct RecordedMessage {
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    TMessageDetail Detail;
};

class RecordingPlatformUi : public PlatformUi {
public:
    QList<RecordedMessage> Messages;
    QList<TBeep> Beeps;
    // Every call in order: "beep:error", "message:TEXT", "open", "save".
    QStringList Log;
    std::deque<int> Answers;  // for MessageDlg; mrOk when empty
    std::deque<QString> OpenAnswers;  // empty string = cancel
    std::deque<QString> SaveAnswers;
    QList<TFileDialog> OpenRequests;
    QList<TFileDialog> SaveRequests;

    RecordingPlatformUi() { SetPlatformUi(this); }
    ~RecordingPlatformUi() override { SetPlatformUi(nullptr); }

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
        static const char *const names[] = {"default", "error", "warning"};
        Log.append(QStringLiteral("beep:") + QLatin1String(names[int(kind)]));
    }
    bool OpenDialog(TFileDialog &dlg) override { return Answer(dlg, OpenRequests, OpenAnswers, "open"); }
    bool SaveDialog(TFileDialog &dlg) override { return Answer(dlg, SaveRequests, SaveAnswers, "save"); }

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
    void Clear()
    {
        Messages.clear();
        Beeps.clear();
        Log.clear();
    }

private:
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
