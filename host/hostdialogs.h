#pragma once
// The host's own dialogs: File > New (a new workbook or a template), Tools > Add-Ins (the add-in
// list with its installed marks) and the COM add-ins dialog (connect and disconnect).

#include "sheet/fwd.h"

#include <QDialog>

class QListWidget;
class QTabWidget;

namespace vt::sheet {
class ComAddIns;
class UserActions;
}  // namespace vt::sheet

namespace vt::host {

// "Workbook" and every file of the templates folder; the files of each subfolder (and its
// subfolders) on a tab of their own.
class NewDialog : public QDialog {
    Q_OBJECT
public:
    NewDialog(const QString& templatesFolder, QWidget* parent = nullptr);
    // The chosen template's path; "" for a new workbook.
    QString chosen() const;
    // Picks an entry by its text on any tab ("Workbook", "1.Cube.xlt"); false when there is none.
    bool pick(const QString& text);

private:
    QTabWidget* tabs_;
};

class AddInsDialog : public QDialog {
    Q_OBJECT
public:
    AddInsDialog(sheet::Application& app, sheet::UserActions& person, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // Installs and uninstalls the add-ins whose marks changed.
    void apply();
    // Browse...: adds a file chosen in the Open dialog to the list, marked.
    void browse();

private:
    void fill();
    sheet::Application& app_;
    sheet::UserActions& person_;
    QListWidget* list_;
};

class ComAddInsDialog : public QDialog {
    Q_OBJECT
public:
    ComAddInsDialog(sheet::ComAddIns& addIns, QWidget* parent = nullptr);
    QListWidget* list() const { return list_; }
    // Connects the newly marked add-ins and disconnects (as removed by the person) the unmarked.
    void apply();

private:
    sheet::ComAddIns& addIns_;
    QListWidget* list_;
};

}  // namespace vt::host
