#pragma once
// frmErrorHand: the window every trapped failure of a deliverable ends in. The trap hands it the
// six facts of the failure and shows it; when it loads it captures the screen and tests whether
// mail can be sent. "Close Excel" appends the failure to the error log, packs the log, the screen
// capture and the application store into a zip in the installation's "Error Logs" folder (unless
// the report was mailed), says where the zip is, starts the restarter and unloads the form.
// "E-Mail Error Report to Vantrel" mails the report (report_mail.cpp).
//
// One instance per deliverable, in the deliverable's form set; error_report.h installs it as the
// deliverable's reporter.

#include "common/error_log.h"
#include "runtime/deliverable.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/form.h"

#include <QString>
#include <cstdint>

namespace vt::common {

// Where the report mail goes: the text setting "SupportMailbox" under HKCU
// "Software\Vantrel\Defaults", or kDefaultSupportMailbox while that is missing or empty. Read
// each time a report names it.
extern const QString kDefaultSupportMailbox;
QString supportMailbox();

class frmErrorHand : public ui::Form, public ErrorReporter {
public:
    explicit frmErrorHand(ui::FormSet* set);

    // The deliverable whose failures this form reports (its name titles the messages, its build
    // date and version go into the log).
    void setDeliverable(DeliverableContext& deliverable) { deliverable_ = &deliverable; }

    // The six facts of the failure, in the order a trap sets them.
    QString errModName;
    QString errProcName;
    QString VtErrDescription;
    int32_t VtErrNumber = 0;
    QString VtErrSource;
    int32_t VtErrLastDllError = 0;

    // ErrorReporter
    void setErrModName(const QString& v) override { errModName = v; }
    void setErrProcName(const QString& v) override { errProcName = v; }
    void setVtErrDescription(const QString& v) override { VtErrDescription = v; }
    void setVtErrNumber(int32_t v) override { VtErrNumber = v; }
    void setVtErrSource(const QString& v) override { VtErrSource = v; }
    void setVtErrLastDllError(int32_t v) override { VtErrLastDllError = v; }
    void showModeless() override { show(ui::vbModeless); }
    void showModal() override { show(ui::vbModal); }

    // Form state: the application directory read at load (with a trailing separator; empty when
    // the setting is empty), and whether the report was mailed since the form loaded.
    const QString& applicationDirectory() const { return appDir_; }
    bool reportMailed() const { return reportMailed_; }

    ui::Ctl<ui::Label> Label1{this, "Label1"};
    ui::Ctl<ui::Label> lblWhatDoing{this, "lblWhatDoing"};
    ui::Ctl<ui::TextBox> edtWhatDoing{this, "edtWhatDoing"};
    ui::Ctl<ui::CheckBox> chkEmailStore{this, "chkEmailStore"};
    ui::Ctl<ui::CheckBox> chkAttachScreen{this, "chkAttachScreen"};
    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::CommandButton> butEMail{this, "butEMail"};
    ui::Ctl<ui::CommandButton> butClose{this, "butClose"};
    ui::Ctl<ui::Label> Label2{this, "Label2"};
    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Image> Image2{this, "Image2"};
    ui::Ctl<ui::Image> Image3{this, "Image3"};

protected:
    void build() override;
    void Form_Load() override;

private:
    void butClose_Click();
    void butEMail_Click();  // report_mail.cpp

    // A folder setting under HKCU "Software\Vantrel\Defaults" with a trailing separator; an empty
    // setting stays empty (it names no folder, and is never taken for the root).
    static QString folderSetting(const QString& name);
    // The facts as the log and the mail print them.
    ErrorFacts facts() const;
    const DeliverableInfo& info() const;
    QString title() const;
    // Enables or disables the mail group together; the check boxes keep their values.
    void enableMailGroup(bool enabled);
    // "Please enter a brief description ...", when the user's description is only spaces.
    bool descriptionMissing();
    // A new temporary file name with the extension "zip" (the file itself deleted); raises when no
    // temporary file can be made.
    QString newZipPath();
    // The screen capture file of this load.
    QString screenShotPath() const;
    // Writes a zip of the chosen supporting files (and the log when given); true when a zip exists.
    bool makeReportZip(const QString& zipPath, const QString& logPath);

    DeliverableContext* deliverable_ = nullptr;
    QString appDir_;
    bool reportMailed_ = false;
};

}  // namespace vt::common
