/*
 * Builds and fills two read-only text viewers, one for a load's audit trail and one for its error
 * log, with the same arrangement of a large text box and a Close button. The audit viewer gets its
 * text in ShowForm, before the window appears; the error viewer reads its file in Form_Load. Both
 * turn the file's bytes into text through logText and share placeText for resizing.
 */
#include "frm_view_audit.h"
#include "frm_view_error.h"

#include "import_private.h"

#include "appstore/application_store.h"
#include "common/global.h"
#include "runtime/cp1252.h"
#include "runtime/files.h"
#include "ui/controls/basic.h"
#include "ui/controls/richtext.h"
#include "ui/msgbox.h"
#include "ui/screen.h"
#include "ui/windows.h"

#include <algorithm>
#include <QFile>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

// The text of a log file as the system writes it (UTF-8, or code page 1252 for older files).
QString logText(const QString& path) {
    QFile f(path);
    // A file that can't be opened gives an empty text, the same answer as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return decodeFileText(f.readAll());
}

// Leaves a strip under the text for the Close button: at a height of 6000 the text runs from 10 to
// 5510, and the button, placed 50 lower, from 5560 to 5935.
void placeText(Form& f, Control* text) {
    text->move(10, 10, f.scaleWidth() - 20, f.scaleHeight() - 500);
}

}  // namespace

// ----- the audit trail -----

void frmViewAudit::build() {
    setCaption(QStringLiteral("View Audit File"));
    resizeClient(9000, 6000);
    add(edtAudit, {10, 10, 8980, 5500})->setLocked(true);
    add(butClose, {7800, 5560, 1095, 375})->setCaption(QStringLiteral("Close"));
    butClose->Click = [this] {
        trap({deliverable(), "frmViewAudit", this}, "Private Sub butClose_Click()", [&] { hide(); });
    };
}

void frmViewAudit::Form_Load() {
    trap({deliverable(), "frmViewAudit", this}, "Private Sub Form_Load()",
         [&] { SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); });
}

void frmViewAudit::Form_Resize() {
    ignoreErrors([&] {
        placeText(*this, edtAudit);
        butClose->setTop(edtAudit->top() + edtAudit->height() + 50);
        butClose->setLeft(edtAudit->width() - butClose->width() - 50);
    });
}

void frmViewAudit::ShowForm() {
    trap({deliverable(), "frmViewAudit", this}, "Public Sub ShowForm()", [&] {
        const QString tmp = common::getATempFileName(deliverable());
        {
            // The inner block destroys the store before the extracted file is read.
            applicationStore store;
            store.extractItem(SelectedApp, AuditFile, tmp, FTYPE_AUDIT_TRAILS);
        }
        edtAudit->setText(logText(tmp));
        // The text is already in the box, so the file can go before the modal show, which returns
        // only when the form is hidden. A failed delete doesn't stop the viewer.
        ignoreErrors([&] { deleteFile(tmp); });
        show(vbModal);
    });
}

// ----- the error log -----

void frmViewError::build() {
    setCaption(QStringLiteral("View Error Log"));
    resizeClient(9000, 6000);
    add(edtError, {10, 10, 8980, 5500})->setLocked(true);
    add(lblPath, {10, 5660, 7000, 255})->setPathEllipsis(true);
    add(butClose, {7800, 5560, 1095, 375})->setCaption(QStringLiteral("Close"));
    butClose->Click = [this] {
        // Unlike the audit viewer this one unloads, so the next showing runs Form_Load again and
        // reads the log afresh.
        trap({deliverable(), "frmViewError", this}, "Private Sub butClose_Click()", [&] { unload(); });
    };
}

void frmViewError::Form_Load() {
    trap({deliverable(), "frmViewError", this}, "Private Sub Form_Load()", [&] {
        if (!errorFile.isEmpty() && fileExists(errorFile)) {
            Screen::setMousePointer(vbHourglass);
            edtError->setText(QString());
            lblPath->setCaption(errorFile);
            lblPath->setToolTipText(errorFile);
            edtError->setText(logText(errorFile));
            edtError->setSelStart(static_cast<int>(edtError->text().size()));
            Screen::setMousePointer(vbDefault);
        } else {
            MsgBox(QStringLiteral("Could not find the error log : \r\r") + errorFile, kRefusalStyle, QStringLiteral("Error"));
        }
    });
}

void frmViewError::Form_Activate() {
    trap({deliverable(), "frmViewError", this}, "Private Sub Form_Activate()", [&] {
        if (deliverable().skipActivation()) return;
        SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    });
}

void frmViewError::Form_Resize() {
    ignoreErrors([&] {
        placeText(*this, edtError);
        lblPath->setTop(edtError->top() + edtError->height() + 150);
        butClose->setTop(edtError->top() + edtError->height() + 50);
        // Must be set before the path's width, which is measured from the button's left edge.
        butClose->setLeft(edtError->width() - butClose->width() - 50);
        // The path ends before the Close button (a long one is shortened in its middle).
        lblPath->setWidth(std::max(0, butClose->left() - lblPath->left() - 120));
    });
}

}  // namespace vt::dataimport
