/*
 * Success returns at once; a failure beeps before showing its error box.
 */
#include "FileReportBox.h"

namespace kivee {

void ShowFileReport(const TFileReport &report)
{
    if (!report.Failed())
        return;
    MessageBeep(report.Sound);
    MessageDlg(report.Text, TMsgDlgType::mtError, mbOK, report.Detail);
}

}  // namespace kivee
