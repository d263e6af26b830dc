#pragma once
// KProClarity: the OLAP vendor's briefing book viewer ("KProClarityCtrl.KProClarity"), a small
// viewer of books of pages over one cube of a local cube file. Each page is a grid of a command on
// the cube: a dimension chosen in the list goes to the rows, columns or background with the option
// buttons, its members are chosen in the dimension tree, and the grid shows the cube's values,
// with a row above them for each background dimension naming the member they stand for.
// Hosts create it by ProgID and call it by dispatch number:
//
//   52 openOnCube(cubePath, catalog, cube)  starts a new book of one page on that cube
//   2  bookFile (text)                      setting it reads a saved book (book_file.h) and opens
//                                           its cube; 53 for a missing file
//   14 openState (Long)                     1 right after bookFile completes the opening: the
//                                           book's pages are shown
//   49 close(save)                          closes the book and lets go of its cube; nothing on a
//                                           closed viewer
//   event 1 OnBBSaved(Book, FileName)       after the person saved the book (Save asks for the
//                                           path through the prompter); Book's Path
//                                           property is the book's path
// Visible, Top, Left, Width and Height are the container's.

#include "olap/k_session.h"
#include "runtime/variant.h"
#include "ui/controls/basic.h"
#include "ui/controls/flexgrid.h"
#include "ui/controls/lists.h"
#include "ui/usercontrol.h"
#include "vendor/book_file.h"
#include "vendor/dim_tree.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

namespace vt::vendor {

inline const QString kProClarityProgId = QStringLiteral("KProClarityCtrl.KProClarity");

// The book passed with OnBBSaved.
class KBriefingBook : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Path READ path)
    Q_CLASSINFO("dispid 3", "Path")
public:
    explicit KBriefingBook(QString path, QObject* parent = nullptr) : QObject(parent), path_(std::move(path)) {}
    const QString& path() const { return path_; }

private:
    QString path_;
};

class KProClarity : public ui::UserControl {
    Q_OBJECT
    Q_PROPERTY(QString bookFile READ bookFile WRITE setBookFile)
    Q_PROPERTY(int openState READ openState WRITE setOpenState)
    Q_CLASSINFO("dispid 52", "openOnCube")
    Q_CLASSINFO("dispid 2", "bookFile")
    Q_CLASSINFO("dispid 14", "openState")
    Q_CLASSINFO("dispid 49", "close")
    Q_CLASSINFO("event 1", "OnBBSaved")
public:
    using UserControl::UserControl;
    ~KProClarity() override;

    Q_INVOKABLE void openOnCube(const QString& cubePath, const QString& catalog, const QString& cube);
    QString bookFile() const { return bookFile_; }
    void setBookFile(const QString& path);
    int openState() const { return openState_; }
    void setOpenState(int state);
    Q_INVOKABLE void close(bool save);

    // What the viewer has open.
    bool isOpen() const { return static_cast<bool>(session_); }
    const std::vector<BookPage>& pages() const { return pages_; }
    int currentPage() const { return current_; }

    ui::Ctl<ui::Label> lblCube{this, "lblCube"};
    ui::Ctl<ui::ComboBox> cboPage{this, "cboPage"};
    ui::Ctl<ui::CommandButton> butNewPage{this, "butNewPage"};
    ui::Ctl<ui::CommandButton> butSave{this, "butSave"};
    ui::Ctl<ui::ComboBox> cboDimension{this, "cboDimension"};
    ui::CtlArray<ui::OptionButton> optnAxis{this, "optnAxis"};
    ui::Ctl<KDimTree> dimMembers{this, "dimMembers"};
    ui::Ctl<ui::FlexGrid> grdPage{this, "grdPage"};

Q_SIGNALS:
    void OnBBSaved(const vt::Variant& Book, const QString& FileName);

protected:
    void build() override;
    void UserControl_Resize() override;

private:
    // Saves the book to the path once the person chose it; raises OnBBSaved.
    void save(const QString& path);
    olap::KSessionRef openCube(const QString& cubePath, const QString& catalog, const QString& cube);
    void showBook();
    void showPage(int index);
    void showDimension();
    void drawGrid();
    void moveDimensionTo(int axis);
    void saveClicked();
    void addPage();
    void release();

    QString bookFile_;
    int openState_ = 0;
    olap::KSessionRef session_;
    QString cubePath_, catalog_, cube_;
    std::vector<BookPage> pages_;
    std::optional<BookFile> pending_;
    int current_ = -1;
    bool showing_ = false;
};

}  // namespace vt::vendor
