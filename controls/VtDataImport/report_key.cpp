// The colour keys of the report pages: sample cells drawn as the analysis formats them, and a
// label that explains the sample under the mouse. The small key on the page before the analysis
// explains "Initial Analysis"; the large one on the page after it explains "Report Data".

#include "vm_data_import_ctrl.h"

#include "ui/controls/basic.h"
#include "ui/controls/containers.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPolygon>

namespace vt::dataimport {

using namespace vt::ui;

namespace {

// The fills of the standard palette the analysis uses, by colour index.
QRgb paletteColour(int index) {
    // Only the fills the samples use have a case. Index 0 has none and falls to the white default,
    // which is how the plain data cell and the "nonMember" cell get their white ground; a new
    // index stays white until it is given a case here.
    switch (index) {
    case 15: return qRgb(0xC0, 0xC0, 0xC0);
    case 35: return qRgb(0xCC, 0xFF, 0xCC);
    case 36: return qRgb(0xFF, 0xFF, 0x99);
    case 37: return qRgb(0x99, 0xCC, 0xFF);
    case 40: return qRgb(0xFF, 0xCC, 0x99);
    default: return qRgb(0xFF, 0xFF, 0xFF);
    }
}

// One row of a key: how the sample cell is drawn and what is said about it. The tables below fill
// it by position, so the order of the fields matters. The pointers refer to string literals, which
// makes copying a row harmless.
struct Sample {
    const char* name;
    int fill;
    const char* shown;  // "123456" right aligned, a word in italics left aligned
    // Among the samples of importable data, bold marks a figure that will be loaded and red one
    // that has been excluded.
    bool bold;
    bool red;
    bool comment;
    const char* text;
    // Advice added below the description in the large key; when empty, nothing is added.
    QString hint;
};

// A picture of one formatted cell, with the red corner that marks a comment.
QImage cellPicture(const Sample& s, int width) {
    // The picture is 18 pixels high to fill a box of 270 layout units, at 15 units to the pixel.
    // Callers pass a width on the same scale: 77 for 1155 units, 78 for 1170.
    QImage img(width, 18, QImage::Format_RGB32);
    img.fill(paletteColour(s.fill));
    QPainter p(&img);
    p.setPen(QColor(0x80, 0x80, 0x80));
    // A one pixel outline covers one pixel more than the size given, so width - 1 and 17 keep the
    // right and bottom edges inside the image.
    p.drawRect(0, 0, width - 1, 17);
    // The exact text decides the style: any sample other than "123456", even another number, is
    // drawn as a word.
    const bool number = QLatin1String(s.shown) == QLatin1String("123456");
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(s.bold);
    f.setItalic(!number);
    p.setFont(f);
    p.setPen(s.red ? QColor(0xFF, 0, 0) : QColor(0, 0, 0));
    // The text keeps 3 pixels clear on the left and 4 on the right, so right aligned digits don't
    // touch the border.
    p.drawText(QRect(3, 0, width - 7, 18), (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, QString::fromLatin1(s.shown));
    if (s.comment) {
        // Without this the triangle would also be outlined in the text colour. It is drawn last,
        // over the border; at width 77 its corners are (71,0), (76,0) and (76,5).
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xFF, 0, 0));
        p.drawPolygon(QPolygon({QPoint(width - 6, 0), QPoint(width - 1, 0), QPoint(width - 1, 5)}));
    }
    return img;
}

}  // namespace

// Builds both keys on report steps 4 and 5, whose frames must already exist. Each picture gets a
// mouse handler that writes its description into the label of its key. The handlers run long after
// this function has returned, so they hold the label pointer and the text by value, and the labels
// must live as long as the pictures.
void VmDataImportCtrl::buildColourKeys() {
    const QString hintA = QStringLiteral("You can modify a data cells co-ordinates by double clicking on the cell.");
    const QString hintB = QStringLiteral("You can exclude data from the import process by pressing the 'Exclude Data...' button.");
    const QString hintC = QStringLiteral("You can exclude data from the import process by pressing the 'Exclude Data...' button");
    const QString hintD = QStringLiteral("You can change the member which a cell represents by double clicking the cell.");

    // The first scan's key.
    Frame* pre = add<Frame>(QStringLiteral("frameKeyPre"), {240, 4560, 7935, 975}, fraStepReports(4));
    pre->setCaption(QStringLiteral("Key"));
    add<Label>(QStringLiteral("lblKey"), {120, 240, 7695, 255}, pre)
        ->setCaption(QStringLiteral("Move your mouse over an item to view a description"));
    // Starts where the row of samples ends: 120 + 2 * 1275 = 2670. A third sample would cover it
    // unless it is moved.
    Label* preText = add<Label>(QStringLiteral("lblDescriptionPre"), {2670, 540, 5145, 270}, pre);
    const Sample preSamples[] = {
        {"pctrDataPre", 37, "123456", false, false, false, "Cells which will be treated as data cells.", {}},
        {"pctrMemberPre", 36, "aMember", false, false, false, "Cells which could possibly be members from the cube.", {}},
    };
    int left = 120;
    for (const Sample& s : preSamples) {
        PictureBox* pic = add<PictureBox>(QString::fromLatin1(s.name), {left, 540, 1155, 270}, pre);
        pic->setPicture(cellPicture(s, 77));
        const QString text = QString::fromLatin1(s.text);
        pic->MouseMove = [preText, text](int16_t, int16_t, float, float) { preText->setCaption(text); };
        // A picture's width of 1155 plus a gap of 120.
        left += 1275;
    }
    // Clears the description once the mouse is back on the frame itself, so that no sample's text
    // lingers.
    pre->MouseMove = [preText](int16_t, int16_t, float, float) { preText->setCaption(QString()); };

    // The full analysis's key.
    Frame* post = add<Frame>(QStringLiteral("frameKeyPost"), {240, 2820, 7935, 2775}, fraStepReports(5));
    post->setCaption(QStringLiteral("The report cells will be formatted in various ways. Move your mouse over an item to view its description"));
    Frame* describe = add<Frame>(QStringLiteral("fraKeyDescription"), {120, 1770, 7695, 975}, post);
    describe->setCaption(QStringLiteral("Description"));
    Label* postText = add<Label>(QStringLiteral("lblKeyDescription"), {120, 225, 7455, 720}, describe);
    // A description with its hint takes several lines.
    postText->setWordWrap(true);
    keyDescription_ = postText;
    struct Group {
        const char* frame;
        const char* caption;
        QList<Sample> samples;
    };
    // Groups become boxes from left to right, and their samples run from top to bottom in the
    // order given here.
    const QList<Group> groups = {
        {"fraKeyNotImported",
         "Data cells which wont be imported",
         {{"pctrDataModifiedBad", 35, "123456", false, false, true,
           "Cell contains data which won't be imported, and has also had its co-ordinates modified.", hintA},
          {"pctrDataBad", 15, "123456", false, false, true,
           "Cell contains data which won't be imported to the cube. Either one of the cell co-ordinates is a parent member, or "
           "the data value is calculated.",
           hintA},
          {"pctrDataNotAllFound", 15, "123456", false, false, false, "Cells where not all the data cells co-ordinates could be worked out.",
           {}}}},
        {"fraKeyImported",
         "Data cells which can be imported",
         {{"pctrDataGoodmodifiedRemoved", 35, "123456", false, true, true,
           "Cell contains data which can be imported to the cube, and has had its co-ordinates modified. Cells with this format "
           "have been excluded from the data import process.",
           hintB},
          {"pctrDataGoodRemoved", 15, "123456", false, true, true,
           "Cell contains data which can be imported into the cube, but has been excluded from the data import process.", hintC},
          {"pctrDataGood", 0, "123456", true, false, true, "Cell contains data which can be imported to the cube.", hintA},
          {"pctrDataModifiedGood", 35, "123456", true, false, true,
           "Cell contains data which can be imported, and has also had its co-ordinates modified.", hintA}}},
        {"fraKeyMembers",
         "Member cells",
         {{"pctrMemberBad", 0, "nonMember", false, false, false, "Cell value corresponds to a member which could not be found in the cube.",
           hintD},
          {"pctrMemberModified", 40, "aMember", false, false, true, "Cell has had the member it originally represented changed.", hintD},
          {"pctrMembergood", 36, "aMember", false, false, true, "Cell value corresponds to a member which could be found in the cube.",
           hintD}}},
    };
    // Three boxes of 2505 with gaps of 90 start at 120, 2715 and 5310; the last ends at 7815,
    // inside the frame's 7935.
    left = 120;
    for (const Group& g : groups) {
        Frame* box = add<Frame>(QString::fromLatin1(g.frame), {left, 300, 2505, 1440}, post);
        box->setCaption(QString::fromLatin1(g.caption));
        int top = 240;
        for (const Sample& s : g.samples) {
            PictureBox* pic = add<PictureBox>(QString::fromLatin1(s.name), {120, top, 1170, 270}, box);
            pic->setPicture(cellPicture(s, 78));
            QString text = QString::fromLatin1(s.text);
            if (!s.hint.isEmpty()) text += QStringLiteral("\r\r") + s.hint;
            pic->MouseMove = [postText, text](int16_t, int16_t, float, float) { postText->setCaption(text); };
            // Four samples are the most a box holds: the fourth starts at 240 + 3 * 285 = 1095 and
            // ends at 1365 of 1440, while a fifth would start at 1380 and be cut off.
            top += 285;
        }
        left += 2595;
    }
    // Over no sample the description is at rest: the grey cells a calculated cell computes, if any.
    post->MouseMove = [this, postText](int16_t, int16_t, float, float) { postText->setCaption(calculatedCellsNote_); };
}

}  // namespace vt::dataimport
