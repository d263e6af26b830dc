/*
 * Fills a drive box, a folder list and a file list from the runtime's file layer and keeps the
 * chosen drive, folder or file beside the widget. A setter checks its value first, then stores it,
 * refills the list where the contents depend on it, and raises the event last, so a handler sees
 * the new state and a failed check leaves the old one. Choices made in the widgets come in through
 * Qt signals and lead to the same state. The updating_ flags keep changes made by the code from
 * being taken for the user's.
 */
#include "ui/controls/filelists.h"

#include "runtime/drives.h"
#include "runtime/error.h"
#include "runtime/files.h"

#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QSignalBlocker>

#include <functional>

namespace vt::ui {

namespace {
// A drive root may already end in a slash; adding another would give a doubled one.
QString joined(const QString& folder, const QString& name) {
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The drive box reads the drives again each time its list drops down, so a drive that came since
// is there to choose.
class DriveBox : public QComboBox {
public:
    explicit DriveBox(std::function<void()> beforeShow) : beforeShow_(std::move(beforeShow)) {}
    void showPopup() override {
        // The refill runs before the base class opens the list, so the popup shows the new
        // entries.
        beforeShow_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforeShow_;
};
}  // namespace

// ----- DriveListBox -----

DriveListBox::DriveListBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    box_ = new DriveBox([this] { refreshList(); });
    setWidget(box_);
    drive_ = currentDrive();
    refreshList();
    QObject::connect(box_, QOverload<int>::of(&QComboBox::activated), this, [this](int i) {
        if (!updating_) userPick(i);
    });
}

void DriveListBox::userPick(int i) {
    const QStringList l = list();
    // The index is checked against a fresh reading of the drives, which may have changed since the
    // box was filled. Choosing the current drive again raises nothing.
    if (i < 0 || i >= l.size() || l[i] == drive_) return;
    drive_ = l[i];
    refreshList();
    Change();
}

QStringList DriveListBox::list() const { return driveRoots(); }

// Gives -1 when the stored drive is no longer among the roots; refreshList then shows the box with
// no entry chosen.
int DriveListBox::listIndex() const { return static_cast<int>(list().indexOf(drive_)); }

void DriveListBox::setListIndex(int i) {
    const QStringList l = list();
    if (i < 0 || i >= l.size()) raiseError(err::InvalidPropertyValue);
    setDrive(l[i]);
}

void DriveListBox::setDrive(const QString& d) {
    QString root = d;
    // A value that is not exactly one of the roots is taken as a path, made absolute and cut down
    // to its drive. A folder on a drive therefore selects that drive.
    if (!list().contains(root)) root = driveOf(QDir(d).absolutePath());
    // Comes before the comparison, so setting the current drive again still fails if it is not
    // ready.
    checkDriveReady(root);
    if (root == drive_) return;
    drive_ = root;
    refreshList();
    Change();
}

void DriveListBox::refreshList() {
    updating_ = true;
    // Clearing and filling a combo box moves its current index; the blocker keeps those signals
    // from getting out.
    QSignalBlocker b(box_);
    box_->clear();
    box_->addItems(list());
    box_->setCurrentIndex(listIndex());
    updating_ = false;
}

// ----- DirListBox -----

DirListBox::DirListBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    list_ = new QListWidget;
    setWidget(list_);
    path_ = currentFolder();
    refreshList();
    QObject::connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* it) {
        // Rows count from the drive's root, list indexes from the first subfolder. With three
        // entries down to Path, row 3 becomes 0, row 2 becomes -1 (Path itself, nothing to open)
        // and row 0 becomes -3, the root.
        const int i = list_->row(it) - pathDepth();
        // A VtError must not escape into Qt's event loop. When goTo raises one during its checks,
        // path_ has not been set yet and the list stays as it was.
        try {
            if (i != -1) userOpen(i);
        } catch (const VtError&) {
        }
    });
}

void DirListBox::setPath(const QString& p) {
    if (driveRoots().contains(p))
        goTo(currentFolderOf(p));
    else
        goTo(p);
}

void DirListBox::goTo(const QString& p) {
    checkPathCharacters(p);
    // A relative path starts from the runtime's current folder, not from the Path shown.
    const QString abs = QDir(currentFolder()).absoluteFilePath(p);
    checkDriveReady(abs);
    QString next = resolvePath(abs);
    if (!folderExists(next)) raiseError(err::PathNotFound);
    next = QDir::cleanPath(next);
    if (next == path_) return;
    path_ = next;
    // The old index referred to the old folder's entries, so it is dropped before the refill and
    // before Change is raised.
    listIndex_ = -1;
    refreshList();
    Change();
}

QString DirListBox::list(int i) const {
    // Negative indexes count back from the end of ancestors_: with a depth of 3, -1 gives element
    // 2, which is Path, and -3 gives element 0, the root. Anything beyond either end gives an
    // empty string.
    if (i < 0) return i >= -pathDepth() ? ancestors_[pathDepth() + i] : QString();
    if (i >= folders_.size()) return QString();
    return folders_[i];
}

void DirListBox::setListIndex(int i) {
    if (i < -pathDepth() || i >= folders_.size()) raiseError(err::InvalidPropertyValue);
    listIndex_ = i;
}

void DirListBox::refreshList() {
    // The path from its drive's root down: the root as the drive names it, then each folder.
    ancestors_.clear();
    const QString root = driveOf(path_);
    ancestors_ << root;
    QString at = root;
    // Builds the full path of each level, so that list can return it as it stands. With root C:/
    // and path C:/a/b the entries are C:/, C:/a and C:/a/b.
    for (const QString& part : path_.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        at = joined(at, part);
        ancestors_ << at;
    }
    folders_.clear();
    for (const QString& n : dirList(joined(path_, QStringLiteral("*")), dirFolders)) {
        if (n == QLatin1String(".") || n == QLatin1String("..")) continue;
        const QString full = joined(path_, n);
        if (folderExists(full)) folders_.append(full);
    }
    QSignalBlocker b(list_);
    list_->clear();
    const QString step = QStringLiteral("  ");
    // Ancestors come first and subfolders after them; the double-click handler relies on this
    // order to turn a row into an index.
    for (int depth = 0; depth < ancestors_.size(); ++depth)
        list_->addItem(depth == 0 ? root : step.repeated(depth) + QDir(ancestors_[depth]).dirName());
    for (const QString& f : folders_) list_->addItem(step.repeated(pathDepth()) + QDir(f).dirName());
    // The open folder is the list's current entry, as a folder list shows it.
    list_->setCurrentRow(pathDepth() - 1);
}

void DirListBox::userOpen(int i) {
    const QString target = list(i);
    if (target.isEmpty() || i == -1) return;
    // The drive's root entry is the root itself, not the drive's current folder.
    goTo(target);
}

// ----- FileListBox -----

FileListBox::FileListBox(Form* form, const QString& name, int index) : Control(form, name, index) {
    list_ = new QListWidget;
    setWidget(list_);
    path_ = currentFolder();
    refreshList();
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
        // The comparison with listIndex_ skips a row that is already the selected one.
        if (!updating_ && r != listIndex_) userClickItem(r);
    });
}

void FileListBox::setPath(const QString& p) {
    checkPathCharacters(p);
    const QString abs = QDir(currentFolder()).absoluteFilePath(p);
    checkDriveReady(abs);
    // Cleaning the path lets the comparison below recognise the same folder written in another
    // way, so that PathChange is not raised for it.
    const QString next = QDir::cleanPath(resolvePath(abs));
    if (!folderExists(next)) raiseError(err::PathNotFound);
    if (next == path_) return;
    path_ = next;
    refreshList();
    PathChange();
}

void FileListBox::setPattern(const QString& p) {
    if (p == pattern_) return;
    pattern_ = p;
    refreshList();
    PatternChange();
}

QString FileListBox::fileName() const { return listIndex_ >= 0 ? files_[listIndex_] : QString(); }

void FileListBox::setFileName(const QString& f) {
    const int i = static_cast<int>(files_.indexOf(f));
    // A name not in the list leaves the selection alone and raises nothing.
    if (i >= 0) setListIndex(i);
}

QString FileListBox::list(int i) const { return i >= 0 && i < files_.size() ? files_[i] : QString(); }

void FileListBox::setListIndex(int i) {
    // Unlike in the folder list, -1 is accepted here and removes the selection.
    if (i < -1 || i >= files_.size()) raiseError(err::InvalidPropertyValue);
    if (i == listIndex_) return;
    listIndex_ = i;
    {
        // setCurrentRow emits currentRowChanged; without the flag the handler could take this for
        // a user's click and add mouse events.
        updating_ = true;
        list_->setCurrentRow(i);
        updating_ = false;
    }
    Click();
}

void FileListBox::refreshList() {
    files_ = dirList(joined(path_, pattern_), dirNormal);
    // The selection is dropped without a Click, since the old index means nothing in the new list.
    listIndex_ = -1;
    updating_ = true;
    list_->clear();
    list_->addItems(files_);
    updating_ = false;
}

void FileListBox::userClickItem(int i) {
    if (i < 0 || i >= files_.size()) return;
    // The events keep the order of a real click: mouse down, Click, mouse up. setListIndex raises
    // Click only for a new index, so a click on the selected row raises it directly.
    userMouseDown(vbLeftButton, 0, 0, 0);
    if (i == listIndex_)
        Click();
    else
        setListIndex(i);
    userMouseUp(vbLeftButton, 0, 0, 0);
}

}  // namespace vt::ui
