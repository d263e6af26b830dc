// The report mail of frmErrorHand: the report text in the body and a zip of the application store
// and the screen capture as the attachment, sent to the support mailbox.

#include "common/frm_error_hand.h"

#include "runtime/clock.h"
#include "runtime/files.h"
#include "runtime/trap.h"
#include "ui/desktop.h"
#include "ui/msgbox.h"


namespace vt::common {

void frmErrorHand::butEMail_Click() {
    if (descriptionMissing()) return;
    appDir_ = folderSetting(QStringLiteral("ApplicationDir"));
    ui::MailService& mail = ui::mailService();
    if (!mail.signOn(QStringLiteral("Vantrel Tessivo Error"))) return;

    QString zipPath;
    bool zipped = false;
    ignoreErrors([&] {
        zipPath = newZipPath();
        zipped = makeReportZip(zipPath, QString());
    });
    ignoreErrors([&] { deleteFile(screenShotPath()); });

    ui::MailMessage message;
    message.to = supportMailbox();
    message.subject = QStringLiteral("Vantrel Tessivo Error");
    message.body = QStringLiteral(" \r\nDescription:\r\n") + withCrLf(edtWhatDoing->text()) + QStringLiteral("\r\n\r\n") +
                   errorReportLines(info(), facts(), now());
    // With nothing to attach (both boxes cleared) the report goes without an attachment.
    if (zipped) message.attachmentPath = zipPath;

    const bool sent = mail.send(message);
    mail.signOff();
    if (!zipPath.isEmpty()) ignoreErrors([&] { deleteFile(zipPath); });
    const int style = ui::vbOKOnly + ui::vbInformation + ui::vbSystemModal + ui::vbMsgBoxSetForeground;
    if (!sent) {
        ui::MsgBox(QStringLiteral("The error log failed to be sent due to a mail error"), style, QStringLiteral("Error"));
        return;
    }
    reportMailed_ = true;
    ui::MsgBox(QStringLiteral("The error log has been successfully sent"), style, QStringLiteral("Thank you"));
}

}  // namespace vt::common
