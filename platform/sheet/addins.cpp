/*
 * Keeps the list of add-in files and turns each on or off through the implementation the
 * application has for its file name. Listing and loading are separate steps: Add and restore only
 * put an entry in the list, while setInstalled and loadAtStart load it. Installing through
 * setInstalled also writes a start-up entry, which uninstalling removes; loading at start leaves
 * those entries alone.
 */
#include "sheet/addins.h"

#include "sheet/application.h"

#include <QDir>
#include <QFileInfo>

namespace vt::sheet {

AddIn::AddIn(Application* app, QString fullName) : app_(app), fullName_(std::move(fullName)) {}

QString AddIn::Name() const { return QFileInfo(fullName_).fileName(); }

QString AddIn::Path() const { return QFileInfo(fullName_).absolutePath(); }

// An add-in not yet loaded asks the application for its implementation; with none at all, the file
// name without its last suffix serves, so Tools.v2.xla gives Tools.v2.
QString AddIn::Title() const {
    auto impl = impl_ ? impl_ : app_->addInImplementation(fullName_);
    return impl ? impl->title() : QFileInfo(fullName_).completeBaseName();
}

void AddIn::load() {
    if (!QFileInfo::exists(fullName_)) refuse(QStringLiteral("'%1' could not be found.").arg(fullName_));
    auto impl = app_->addInImplementation(fullName_);
    if (!impl) refuse(QStringLiteral("'%1' is not a valid add-in.").arg(Name()));
    // Both fields are set before the implementation's own load runs, so loaded() is already true
    // when that code looks at this add-in.
    impl_ = impl;
    installed_ = true;
    impl_->load(*app_);
}

void AddIn::loadAtStart() {
    if (installed_) return;
    load();
}

void AddIn::setInstalled(bool value) {
    if (value == installed_) return;
    StartupEntries& entries = app_->startupEntries();
    const QString version = app_->Version();
    const QString quoted = QLatin1Char('"') + QDir::toNativeSeparators(fullName_) + QLatin1Char('"');
    if (value) {
        // Loading comes first because it may refuse the file, and then no entry must be written.
        load();
        // The first free name of OPEN, OPEN1, OPEN2, ...
        const QStringList names = entries.names(version);
        QString name = QStringLiteral("OPEN");
        for (int n = 1; names.contains(name); ++n) name = QStringLiteral("OPEN%1").arg(n);
        entries.setValue(version, name, quoted);
        return;
    }
    installed_ = false;
    if (impl_) impl_->unload(*app_);
    impl_.reset();
    // Every OPEN entry with this quoted path goes, not just the one written last.
    for (const QString& name : entries.names(version))
        if (name.startsWith(QLatin1String("OPEN")) &&
            entries.value(version, name).compare(quoted, Qt::CaseInsensitive) == 0)
            entries.remove(version, name);
}

AddInRef AddIns::Item(int index) const {
    if (index < 1 || index > Count()) raiseError(err::SubscriptOutOfRange);
    return items_[index - 1];
}

AddInRef AddIns::Item(const QString& title) const {
    for (const AddInRef& a : items_)
        if (a->Title().compare(title, Qt::CaseInsensitive) == 0 || a->Name().compare(title, Qt::CaseInsensitive) == 0)
            return a;
    raiseError(err::SubscriptOutOfRange);
}

AddInRef AddIns::Add(const QString& fileName) {
    const QString full = QFileInfo(fileName).absoluteFilePath();
    for (const AddInRef& a : items_)
        if (a->FullName().compare(full, Qt::CaseInsensitive) == 0) return a;
    if (!QFileInfo::exists(full)) refuse(QStringLiteral("'%1' could not be found.").arg(fileName));
    if (!app_->addInImplementation(full)) refuse(QStringLiteral("'%1' is not a valid add-in.").arg(fileName));
    auto a = std::make_shared<AddIn>(app_, full);
    items_.push_back(a);
    return a;
}

void AddIns::restore(const QString& fullName) {
    for (const AddInRef& a : items_)
        if (a->FullName().compare(fullName, Qt::CaseInsensitive) == 0) return;
    items_.push_back(std::make_shared<AddIn>(app_, fullName));
}

}  // namespace vt::sheet
