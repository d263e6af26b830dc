/*
 * Asks whether one named item may be overwritten and keeps the reply for the caller. The caller
 * sets theItemName before the form loads, or calls refreshLabel() after changing it, since the
 * label is composed only there. Each button goes through answer(), which stores its number and
 * hides the form. Closing the window another way stores nothing, so theAnswer keeps what it held
 * before, 0 in a new form.
 */
#include "controls/VtAppOrganizer/frm_overwrite.h"

#include "controls/VtAppOrganizer/organizer.h"

#include "runtime/trap.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"

#include <QImage>
#include <QPainter>

namespace vt::organizer {

using namespace vt::ui;

namespace {

constexpr const char* kModuleName = "frmOverwrite";

QImage questionPicture() {
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0, 80, 170));
    p.setPen(Qt::NoPen);
    // The disc spans 1 to 31 of the 32 pixels, which leaves its smoothed edge room inside the
    // picture.
    p.drawEllipse(1, 1, 30, 30);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("?"));
    return img;
}

}  // namespace

void frmOverwrite::build() {
    setCaption(QStringLiteral("Confirm Overwrite"));
    setBorderStyle(vbFixedDialog);
    resizeClient(4815, 1695);
    add(Image1, {120, 120, 480, 480})->setPicture(questionPicture());
    Label* label = add(Label1, {720, 120, 3975, 855});
    label->setWordWrap(true);
    add(butYes, {720, 1140, 1215, 375})->setCaption(QStringLiteral("Yes"));
    add(butNo, {2040, 1140, 1215, 375})->setCaption(QStringLiteral("No"));
    add(butYesAll, {3360, 1140, 1335, 375})->setCaption(QStringLiteral("Yes To All"));
    // Enter answers Yes and Escape answers No.
    butYes->setDefault(true);
    butNo->setCancel(true);
    butYes->Click = [this] { answer(1, "Private Sub butYes_Click()"); };
    butNo->Click = [this] { answer(0, "Private Sub butNo_Click()"); };
    butYesAll->Click = [this] { answer(2, "Private Sub butYesAll_Click()"); };
}

void frmOverwrite::Form_Load() {
    trap({deliverable(), kModuleName, this}, "Private Sub Form_Load()", [&] { refreshLabel(); });
}

void frmOverwrite::refreshLabel() {
    trap({deliverable(), kModuleName, this}, "Public Sub refreshLabel()", [&] {
        Label1->setCaption(QStringLiteral("Do You wish to overwrite ") + theItemName + QStringLiteral(" and its associated data?"));
    });
}

void frmOverwrite::answer(int16_t value, const char* procedure) {
    trap({deliverable(), kModuleName, this}, procedure, [&] {
        theAnswer = value;
        // Hidden rather than unloaded, so the caller can still read theAnswer once the modal show
        // returns.
        hide();
    });
}

}  // namespace vt::organizer
