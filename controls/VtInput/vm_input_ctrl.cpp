/*
 * Builds a small input box and turns what the user does in it into two events for the host.
 * build() creates the child controls and wires their events to the private handlers: OK reports
 * the text through valueEntered, while Close and Escape raise cancelled. The title and caption
 * properties read and write the labels directly, and defaultValue also keeps its own copy in a
 * field. The properties and handlers run their bodies inside trap or trapResult, and selectAll()
 * relies on the trap of whichever of them called it.
 */
#include "controls/VtInput/vm_input_ctrl.h"

#include "controls/VtInput/input_library.h"
#include "controls/VtSizer/sizer_library.h"
#include "runtime/trap.h"
#include "ui/factory.h"

#include <QImage>
#include <QPainter>

namespace vt::input {
namespace {

const char* const kModule = "VmInputCtrl.ctl";
constexpr int16_t kEscape = 27;

// The picture beside the title: a form with a text line and a pen.
QImage inputPicture() {
    QImage img(32, 32, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is cleared first; what the shapes leave
    // uncovered then stays transparent.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(255, 255, 255));
    p.drawRect(2, 6, 24, 20);
    p.setBrush(QColor(224, 224, 224));
    p.drawRect(5, 14, 18, 6);
    p.setPen(QPen(QColor(0, 64, 160), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(18, 24, 29, 4);
    return img;
}

}  // namespace

void VmInputCtrl::build() {
    // The design size, unless the host gave one.
    if (width() == 0 && height() == 0) move(left(), top(), 5565, 2055);

    add(Image1, {120, 120, 600, 600});
    Image1->setStretch(true);
    Image1->setPicture(inputPicture());
    add(lblInfo, {840, 120, 4455, 615});
    add(Line1)->setPoints(120, 840, 5400, 840);
    Line1->setBorderColor(0x000000);
    // Lies 15 units below Line1 (855 against 840), so the black and the light grey line read as
    // one engraved rule.
    add(Line2)->setPoints(120, 855, 5400, 855);
    Line2->setBorderColor(0xE0E0E0);  // RGB(224, 224, 224)
    add(lblInput, {120, 1080, 1575, 375});
    add(txtInput, {1800, 1080, 3615, 375})->setTabIndex(0);
    add(butOK, {3120, 1560, 1095, 375})->setCaption(QStringLiteral("OK"));
    butOK->setTabIndex(1);
    add(butClose, {4320, 1560, 1095, 375})->setCaption(QStringLiteral("Close"));
    butClose->setTabIndex(2);
    // Created by its program identifier, so the sizer library has to be registered before this
    // control is built.
    VmSizerCtrl1 = ui::createControl(*this, sizer::kSizerProgId, QStringLiteral("VmSizerCtrl1"), {240, 1320, 450, 450});
    // The control acts as a button to its container: OK answers Enter.
    setDefaultButtonOfControl(butOK);

    butOK->Click = [this] { butOK_Click(); };
    butClose->Click = [this] { butClose_Click(); };
    txtInput->KeyPress = [this](int16_t& KeyAscii) { txtInput_KeyPress(KeyAscii); };
}

QString VmInputCtrl::defaultValue() {
    return trapResult<QString>({deliverable(), kModule, this}, "Public Property Get defaultValue() As String",
                               [&](QString& result) { result = defaultValue_; });
}

void VmInputCtrl::setDefaultValue(const QString& aDefault) {
    trap({deliverable(), kModule, this}, "Public Property Let defaultValue(ByVal aDefault As String)", [&] {
        // The field and the box are written before selectAll(), so both already hold the new value
        // if setting the focus fails.
        defaultValue_ = aDefault;
        txtInput->setText(aDefault);
        selectAll();
    });
}

QString VmInputCtrl::formTitle() {
    return trapResult<QString>({deliverable(), kModule, this}, "Public Property Get formTitle() As String",
                               [&](QString& result) { result = lblInfo->caption(); });
}

void VmInputCtrl::setFormTitle(const QString& aTitle) {
    trap({deliverable(), kModule, this}, "Public Property Let formTitle(ByVal aTitle As String)",
         [&] { lblInfo->setCaption(aTitle); });
}

QString VmInputCtrl::inputCaption() {
    return trapResult<QString>({deliverable(), kModule, this}, "Public Property Get inputCaption() As String",
                               [&](QString& result) { result = lblInput->caption(); });
}

void VmInputCtrl::setInputCaption(const QString& aCaption) {
    trap({deliverable(), kModule, this}, "Public Property Let inputCaption(ByVal aCaption As String)",
         [&] { lblInput->setCaption(aCaption); });
}

// The whole text selected, the focus in the box (error 5 while the form is not shown).
void VmInputCtrl::selectAll() {
    txtInput->setSelStart(0);
    txtInput->setSelLength(static_cast<int>(txtInput->text().size()));
    txtInput->setFocus();
}

void VmInputCtrl::butOK_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butOK_Click()", [&] {
        // Directly connected host handlers run to their end inside this emit, so the host may
        // already have unloaded the form when it returns.
        emit valueEntered(txtInput->text());
        // A host that closed its form on the value leaves nothing to select.
        if (detached()) return;
        selectAll();
    });
}

void VmInputCtrl::butClose_Click() {
    trap({deliverable(), kModule, this}, "Private Sub butClose_Click()", [&] { emit cancelled(); });
}

void VmInputCtrl::txtInput_KeyPress(int16_t& KeyAscii) {
    trap({deliverable(), kModule, this}, "Private Sub txtInput_KeyPress(KeyAscii As Integer)", [&] {
        // KeyAscii is only read, never changed, so Escape and all other keys go on with the code
        // they came with.
        if (KeyAscii == kEscape) emit cancelled();
    });
}

}  // namespace vt::input
