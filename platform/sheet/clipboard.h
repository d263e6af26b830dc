#pragma once
// Cut, copy and paste of cells through the system clipboard, as the person does them.
//
// Copy puts the cells on the clipboard as tab-separated text (each cell's text as shown, at any
// column width), which other programs and our own sheets read, and remembers the range
// (CutCopyMode). Paste of that same text back into one of our sheets gives the exact contents of
// the copied cells: values of every type and text kept as text, formulas with their relative
// references moved as far as the cells move (a cut keeps them as they are); after a cut the
// copied cells are emptied in the same action and the copy mode ends. Any other text is pasted
// as the person's typing, cell by cell. Formats stay where they are. Contents are written as the
// person writes them: protection, Undo and the Change events apply.

#include "sheet/fwd.h"

#include <QString>

namespace vt::sheet {

// The clipboard's text. The host window installs the desktop's (Application::setClipboard);
// without it the application keeps the text itself.
class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

class MemoryClipboard : public ClipboardService {
public:
    QString text() const override { return text_; }
    void setText(const QString& text) override { text_ = text; }

private:
    QString text_;
};

// The cells of one rectangular range as clipboard text.
QString cellsAsText(const RangeRef& range);
// Copy (cut) of one rectangular range; a range of several areas is refused (1004).
void copyCells(Application& app, const RangeRef& range, bool cut);
// Paste at the top left cell of the destination.
void pasteCells(Application& app, const RangeRef& destination);

}  // namespace vt::sheet
