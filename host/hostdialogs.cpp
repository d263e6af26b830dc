/*
 * Builds three dialogs around lists whose rows show a readable text and carry the real key, a path
 * or a ProgID, under kPathRole. NewDialog changes nothing itself; its caller asks chosen() for the
 * result. The two add-in dialogs run apply() when accepted, which compares each check mark with
 * the current state and acts only on differences, so Cancel drops the marks. A file added through
 * browse() is the exception: it joins the application's list at once and stays there after Cancel.
 */
#include "host/hostdialogs.h"

#include "sheet/addins.h"
#include "sheet/application.h"
#include "sheet/comaddin.h"
#include "sheet/user_actions.h"
#include "ui/look.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vt::host {

using namespace vt::sheet;

namespace {

// Custom data starts at Qt::UserRole; the roles below it belong to Qt.
constexpr int kPathRole = Qt::UserRole + 1;

QDialogButtonBox* okCancel(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    // accept() emits QDialog::accepted, the signal that the add-in dialogs connect to apply().
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QListWidget* fileList(QWidget* parent, const QStringList& paths) {
    auto* list = new QListWidget(parent);
    for (const QString& p : paths) {
        // Passing the list to the constructor appends the item and gives the list ownership.
        auto* item = new QListWidgetItem(QFileInfo(p).fileName(), list);
        item->setData(kPathRole, p);
    }
    return list;
}

}  // namespace

// ---------------------------------------------------------------- NewDialog

NewDialog::NewDialog(const QString& templatesFolder, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("dlgNew"));
    setWindowTitle(QStringLiteral("New"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    const QDir folder(templatesFolder);
    QStringList top;
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files, QDir::Name)) top << f.absoluteFilePath();
    QListWidget* general = fileList(tabs_, top);
    // Made without a parent, since the constructor would append it after the files; insertItem()
    // puts it first and takes ownership.
    auto* workbook = new QListWidgetItem(QStringLiteral("Workbook"));
    // The empty path is how chosen() reports a new workbook.
    workbook->setData(kPathRole, QString());
    general->insertItem(0, workbook);
    // Pressing OK straight away therefore gives a new workbook.
    general->setCurrentRow(0);
    tabs_->addTab(general, QStringLiteral("General"));
    for (const QFileInfo& sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QStringList files;
        // Files at any depth below the subfolder land on its one tab, shown by file name alone.
        QDirIterator it(sub.absoluteFilePath(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) files << it.next();
        // QDirIterator promises no order; this sorts by full path, so files of one nested folder
        // stay together.
        files.sort();
        tabs_->addTab(fileList(tabs_, files), sub.fileName());
    }
    // The cast is unchecked, here as in chosen() and pick(): every tab must be a QListWidget, and
    // a tab of another kind would break all three.
    for (int i = 0; i < tabs_->count(); ++i)
        connect(static_cast<QListWidget*>(tabs_->widget(i)), &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(tabs_);
    layout->addWidget(okCancel(this));
}

QString NewDialog::chosen() const {
    auto* list = static_cast<QListWidget*>(tabs_->currentWidget());
    // A tab with no current item also gives "", the same answer as "Workbook".
    return list && list->currentItem() ? list->currentItem()->data(kPathRole).toString() : QString();
}

// Searches the tabs from left to right and takes the first match, so a file of the same name on a
// later tab is not reached. When nothing matches, the current tab and row stay as they were.
bool NewDialog::pick(const QString& text) {
    for (int i = 0; i < tabs_->count(); ++i) {
        auto* list = static_cast<QListWidget*>(tabs_->widget(i));
        const auto found = list->findItems(text, Qt::MatchExactly);
        if (found.isEmpty()) continue;
        tabs_->setCurrentIndex(i);
        list->setCurrentItem(found.front());
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- AddInsDialog

AddInsDialog::AddInsDialog(Application& app, UserActions& person, QWidget* parent)
    : QDialog(parent), app_(app), person_(person) {
    setObjectName(QStringLiteral("dlgAddIns"));
    setWindowTitle(QStringLiteral("Add-Ins"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstAddIns"));
    layout->addWidget(list_);
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    connect(browse, &QPushButton::clicked, this, &AddInsDialog::browse);
    layout->addWidget(browse);
    layout->addWidget(okCancel(this));
    connect(this, &QDialog::accepted, this, &AddInsDialog::apply);
    fill();
}

void AddInsDialog::fill() {
    list_->clear();
    // Rows follow the order of items(); apply() depends on this, as it pairs them by index.
    for (const AddInRef& a : app_.AddIns()->items()) {
        QString title = a->Name();
        // Reading the title can throw; the row then keeps the add-in's name, as it does for an
        // empty title.
        try {
            if (!a->Title().isEmpty()) title = a->Title();
        } catch (const VtError&) {
        }
        auto* item = new QListWidgetItem(title, list_);
        item->setData(kPathRole, a->FullName());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(a->Installed() ? Qt::Checked : Qt::Unchecked);
    }
}

void AddInsDialog::browse() {
    if (!app_.prompts()) return;
    const QString path = app_.prompts()->openFileName(QStringLiteral("Browse"), Prompts::FileKind::AddIns);
    if (path.isEmpty()) return;
    std::vector<Qt::CheckState> marks;
    // fill() resets every mark to the installed state, so marks set but not yet applied are saved
    // first.
    for (int i = 0; i < list_->count(); ++i) marks.push_back(list_->item(i)->checkState());
    // When perform() returns false the list is left alone, marks included.
    if (!person_.perform([&] { app_.AddIns()->Add(path); })) return;
    fill();
    for (int i = 0; i < list_->count(); ++i) {
        // With 3 saved marks and 4 rows after adding, rows 0 to 2 get their marks back and row 3
        // is checked if its path is the chosen file. This relies on a new add-in coming after the
        // old ones. If no row was added, only the old marks return.
        if (i < static_cast<int>(marks.size())) list_->item(i)->setCheckState(marks[i]);
        else if (list_->item(i)->data(kPathRole).toString() == QFileInfo(path).absoluteFilePath())
            list_->item(i)->setCheckState(Qt::Checked);
    }
}

void AddInsDialog::apply() {
    const auto& items = app_.AddIns()->items();
    // Bounded by both counts, so a list that changed length since fill() is not read past its end.
    for (int i = 0; i < list_->count() && i < static_cast<int>(items.size()); ++i) {
        const bool wanted = list_->item(i)->checkState() == Qt::Checked;
        const AddInRef& a = items[i];
        // Each change is performed on its own and the result is not looked at, so the loop goes on
        // to the next add-in after one that fails.
        if (a->Installed() != wanted) person_.perform([&] { a->setInstalled(wanted); });
    }
}

// ---------------------------------------------------------------- ComAddInsDialog

ComAddInsDialog::ComAddInsDialog(ComAddIns& addIns, QWidget* parent) : QDialog(parent), addIns_(addIns) {
    setObjectName(QStringLiteral("dlgComAddIns"));
    setWindowTitle(QStringLiteral("COM Add-Ins"));
    // Never narrower than its title, which the title bar would then cut.
    setMinimumWidth(ui::titleBarWidth(windowTitle()));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstComAddIns"));
    for (const QString& id : addIns_.progIds()) {
        const QString description = addIns_.description(id);
        // Without a description the ProgID itself is shown; apply() reads the ProgID from the item
        // data in either case.
        auto* item = new QListWidgetItem(description.isEmpty() ? id : description, list_);
        item->setData(kPathRole, id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(addIns_.isConnected(id) ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(list_);
    layout->addWidget(okCancel(this));
    connect(this, &QDialog::accepted, this, &ComAddInsDialog::apply);
}

void ComAddInsDialog::apply() {
    for (int i = 0; i < list_->count(); ++i) {
        const QString id = list_->item(i)->data(kPathRole).toString();
        const bool wanted = list_->item(i)->checkState() == Qt::Checked;
        // The connection is asked for again at each row, so a change caused by an earlier row is
        // taken into account. The mode tells the add-in that it is being loaded after startup, not
        // as part of it.
        if (wanted && !addIns_.isConnected(id)) addIns_.connect(id, ext_cm_AfterStartup);
        else if (!wanted && addIns_.isConnected(id)) addIns_.disconnect(id, ext_dm_UserClosed);
    }
}

}  // namespace vt::host
