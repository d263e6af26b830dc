#pragma once
// VmStoreLoadCtrl: the list of the items of one type held in an application store. The user picks
// an item with the mouse or the keys; the control tells its host through itemClicked (a row became
// the chosen one), itemSelected (a double click) and selectedFile. It reads the store and never
// changes it.
//
// Calling order for a host: set applicationFileName, call drawFiles with an item type (eFileType),
// then react to the events or read selectedFile. drawFiles selects the first row and raises
// itemClicked for it; a type without items leaves the list empty and selectedFile "".
//
// Whatever moves the selection (a click, Up, Down, Home, End, Page Up/Down, a typed letter),
// selectedFile is afterwards the selected row's name and itemClicked is raised once; a key that
// cannot move (Down on the last row, Up on the first) changes nothing.
//
// Failures (a store file that is not a store, a store that cannot be read) take the library's
// error path: reported, and the host form is unloaded.

#include "ui/form.h"
#include "ui/usercontrol.h"

#include <QString>

namespace vt::ui {
class Frame;
class ImageList;
class ListView;
class ListItem;
}  // namespace vt::ui

namespace vt::storeload {

class VmStoreLoadCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmStoreLoad.VmStoreLoadCtrl")
    Q_CLASSINFO("event 1", "itemSelected")
    Q_CLASSINFO("event 2", "itemClicked")
    Q_PROPERTY(QString applicationFileName READ applicationFileName WRITE setApplicationFileName)
    Q_PROPERTY(QString selectedFile READ selectedFile)
public:
    using UserControl::UserControl;

    // The store file whose items are listed; setting it does not refresh the list.
    QString applicationFileName() const { return applicationFileName_; }
    void setApplicationFileName(const QString& path) { applicationFileName_ = path; }
    // Refills the list with the store's items of the type, in the store's order.
    Q_INVOKABLE void drawFiles(int FileType);
    // The chosen item's name, "" when none.
    QString selectedFile() const { return selectedFile_; }

Q_SIGNALS:
    void itemSelected(QString theItem);
    void itemClicked(QString theItem);

protected:
    void build() override;

private:
    void lstStore_ItemClick();
    void lstStore_DblClick();
    // The selected row's name becomes the choice ("" without one); answers whether there is a row.
    bool takeSelectedRow();

    ui::Ctl<ui::Frame> fraApplication{this, "fraApplication"};
    ui::Ctl<ui::ListView> lstStore{this, "lstStore"};
    ui::Ctl<ui::ImageList> imgIcons{this, "imgIcons"};

    QString applicationFileName_;
    QString selectedFile_;
};

}  // namespace vt::storeload
