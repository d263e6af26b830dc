#pragma once
// The common dialog: file open and save through the prompter (prompter.h). FileName is kept between
// showings; with CancelError set, Cancel raises error 32755, otherwise FileName stays unchanged.

#include "ui/control.h"

namespace vt::ui {

class CommonDialog : public ControlBase {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ fileName WRITE setFileName)
    Q_PROPERTY(QString DialogTitle READ dialogTitle WRITE setDialogTitle)
    Q_PROPERTY(QString Filter READ filter WRITE setFilter)
    Q_PROPERTY(QString InitDir READ initDir WRITE setInitDir)
    Q_PROPERTY(bool CancelError READ cancelError WRITE setCancelError)
public:
    CommonDialog(Form* form, const QString& name, int index = -1);
    const QString& fileName() const { return fileName_; }
    void setFileName(const QString& f) { fileName_ = f; }
    // The chosen file's name without its folder.
    QString fileTitle() const;
    const QString& dialogTitle() const { return title_; }
    void setDialogTitle(const QString& t) { title_ = t; }
    const QString& filter() const { return filter_; }
    void setFilter(const QString& f) { filter_ = f; }
    int filterIndex() const { return filterIndex_; }
    void setFilterIndex(int i) { filterIndex_ = i; }
    const QString& initDir() const { return initDir_; }
    void setInitDir(const QString& d) { initDir_ = d; }
    bool cancelError() const { return cancelError_; }
    void setCancelError(bool c) { cancelError_ = c; }
    int flags() const { return flags_; }
    void setFlags(int f) { flags_ = f; }
    void setDefaultExt(const QString& e) { defaultExt_ = e; }

    void showOpen();
    void showSave();

private:
    void show(bool save);
    QString fileName_, title_, filter_, initDir_, defaultExt_;
    int filterIndex_ = 1;
    int flags_ = 0;
    bool cancelError_ = false;
};

}  // namespace vt::ui
