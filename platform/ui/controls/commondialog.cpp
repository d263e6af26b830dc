/*
 * Copies the stored properties into a FileRequest, hands it to the prompter and keeps the chosen
 * name for the next showing. Opening and saving differ only in one flag.
 */
#include "ui/controls/commondialog.h"

#include "ui/prompter.h"
#include "runtime/error.h"

namespace vt::ui {

CommonDialog::CommonDialog(Form* form, const QString& name, int index) : ControlBase(form, name, index) {}

QString CommonDialog::fileTitle() const {
    // The later of the two separators wins; with neither, cut is -1 and mid(0) gives the whole
    // name.
    const int cut = static_cast<int>(std::max(fileName_.lastIndexOf(QLatin1Char('/')), fileName_.lastIndexOf(QLatin1Char('\\'))));
    return fileName_.mid(cut + 1);
}

void CommonDialog::showOpen() { show(false); }
void CommonDialog::showSave() { show(true); }

void CommonDialog::show(bool save) {
    FileRequest r;
    r.save = save;
    r.title = title_;
    r.filter = filter_;
    r.filterIndex = filterIndex_;
    r.initDir = initDir_;
    r.fileName = fileName_;
    r.mustExist = (flags_ & 0x1000) != 0;  // cdlOFNFileMustExist
    const auto chosen = prompter().fileDialog(r);
    if (!chosen) {
        if (cancelError_) raiseError(err::CancelSelected);
        return;
    }
    fileName_ = *chosen;
    // The dot is looked for in the title alone, so one in a folder name does not stop the
    // extension being added.
    if (!defaultExt_.isEmpty() && fileTitle().indexOf(QLatin1Char('.')) < 0) fileName_ += QLatin1Char('.') + defaultExt_;
}

}  // namespace vt::ui
