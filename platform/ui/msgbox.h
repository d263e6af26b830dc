#pragma once
// The old MsgBox and InputBox, through the prompter (prompter.h).
//
//     if (MsgBox("Really delete " + name, vbYesNo + vbQuestion + vbSystemModal + vbMsgBoxSetForeground,
//                "Warning") == vbYes) ...
//
// Texts are shown and recorded exactly as given (CR, LF and CR LF each show as one line break).
// Without a title the current deliverable's project name is shown.

#include <QString>

namespace vt::ui {

enum MsgBoxStyle : int {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
    vbDefaultButton1 = 0,
    vbDefaultButton2 = 256,
    vbDefaultButton3 = 512,
    vbApplicationModal = 0,
    vbSystemModal = 4096,
    vbMsgBoxSetForeground = 65536,
};

enum MsgBoxResult : int { vbOK = 1, vbCancelButton = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Returns 1 OK, 2 Cancel, 6 Yes, 7 No (3, 4, 5 for Abort, Retry, Ignore).
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = QString());
// The text typed, or "" on Cancel.
QString InputBox(const QString& prompt, const QString& title = QString(), const QString& defaultText = QString());

}  // namespace vt::ui
