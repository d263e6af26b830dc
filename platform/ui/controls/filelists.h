#pragma once
// Drive, folder and file lists over the runtime's drives and file layer.
//
// Drive list: Drive (a change raises Change; a drive that cannot be read fails with 68; the user
// can choose one, and then Change comes and reading the drive fails).
// Folder list: Path (a change raises Change; a missing folder fails with 76; a drive root alone
// gives that drive's current folder). The list shows the path from the drive's root down to Path,
// each folder indented under the one above, then the subfolders of Path: List(i) from 0 are the
// subfolders, List(-1) is Path itself, List(-2) its parent and so on up to the drive's root
// (ListCount counts the subfolders only). Opening any entry (a double click) makes it the Path. File list: Path and Pattern ("*.txt;*.csv", matched without regard to case) raise
// PathChange and PatternChange; ListIndex raises Click; FileName is the selected name.

#include "ui/controls/lists.h"

namespace vt::ui {

class DriveListBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Drive READ drive WRITE setDrive)
public:
    DriveListBox(Form* form, const QString& name, int index = -1);
    QString drive() const { return drive_; }
    void setDrive(const QString& d);
    QStringList list() const;
    int listCount() const { return static_cast<int>(list().size()); }
    int listIndex() const;
    void setListIndex(int i);
    void refreshList();

    Event<> Change{this};

    // The user chooses drive i of the list: the list shows it and raises Change even when the drive
    // cannot be read (the handler finds that out when it reads the drive).
    void userPick(int i);

private:
    QComboBox* box_;
    QString drive_;
    bool updating_ = false;
};

class DirListBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Path READ path WRITE setPath)
public:
    DirListBox(Form* form, const QString& name, int index = -1);
    QString path() const { return path_; }
    void setPath(const QString& p);
    QString list(int i) const;  // i >= 0: subfolders of Path; -1: Path itself; below: its ancestors
    int listCount() const { return static_cast<int>(folders_.size()); }
    // The number of entries above the subfolders: Path and its ancestors up to the drive's root.
    int pathDepth() const { return static_cast<int>(ancestors_.size()); }
    int listIndex() const { return listIndex_; }
    void setListIndex(int i);
    void refreshList();

    Event<> Change{this};

    // The user opens an entry (a double click): a subfolder (i >= 0) or Path's ancestor (i < -1).
    void userOpen(int i);

private:
    // Makes a folder the Path (a drive's root is that root).
    void goTo(const QString& p);
    QListWidget* list_;
    QString path_;
    QStringList ancestors_;  // the drive's root first, Path last
    QStringList folders_;
    int listIndex_ = -1;
};

class FileListBox : public Control {
    Q_OBJECT
    Q_PROPERTY(QString Path READ path WRITE setPath)
    Q_PROPERTY(QString Pattern READ pattern WRITE setPattern)
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(int ListIndex READ listIndex WRITE setListIndex)
public:
    FileListBox(Form* form, const QString& name, int index = -1);
    QString path() const { return path_; }
    void setPath(const QString& p);
    QString pattern() const { return pattern_; }
    void setPattern(const QString& p);
    QString fileName() const;
    void setFileName(const QString& f);
    QString list(int i) const;
    int listCount() const { return static_cast<int>(files_.size()); }
    int listIndex() const { return listIndex_; }
    void setListIndex(int i);
    void refreshList();

    Event<> PathChange{this};
    Event<> PatternChange{this};

    void userClickItem(int i);

private:
    QListWidget* list_;
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    QStringList files_;
    int listIndex_ = -1;
    bool updating_ = false;
};

}  // namespace vt::ui
