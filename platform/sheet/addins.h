#pragma once
// Add-ins: the list the host keeps (persisted across runs), the implementations that answer for
// add-in files, macros run by name, and the start-up entries that load add-ins when the host starts.

#include "runtime/variant.h"
#include "sheet/fwd.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace vt::sheet {

// What stands behind an add-in file: its title, its macros and its menu changes.
class AddInImplementation {
public:
    virtual ~AddInImplementation() = default;
    virtual QString title() const = 0;
    virtual bool hasMacro(const QString& name) const = 0;
    virtual Variant runMacro(const QString& name, const std::vector<Variant>& args) = 0;
    // Called when the add-in is installed (loaded) and uninstalled: add and remove menu items and bars.
    virtual void load(Application& app) {}
    virtual void unload(Application& app) {}
};

// The host's start-up entries: values "OPEN", "OPEN1", ... holding a quoted add-in path, kept
// per host version. The application keeps them in the registry (startup_registry.h); tests may
// put another store in with Application::setStartupEntries.
class StartupEntries {
public:
    virtual ~StartupEntries() = default;
    virtual QStringList names(const QString& version) = 0;
    virtual QString value(const QString& version, const QString& name) = 0;
    virtual void setValue(const QString& version, const QString& name, const QString& value) = 0;
    virtual void remove(const QString& version, const QString& name) = 0;
};

class AddIn : public Object, public std::enable_shared_from_this<AddIn> {
public:
    AddIn(Application* app, QString fullName);
    QString Name() const;      // the file name
    QString FullName() const { return fullName_; }
    QString Path() const;
    QString Title() const;
    bool Installed() const { return installed_; }
    // True loads the add-in (file must exist and have an implementation, else 1004) and writes
    // a start-up entry; False unloads it and removes the entry.
    void setInstalled(bool value);

    // Layer internals.
    bool loaded() const { return installed_ && impl_ != nullptr; }
    AddInImplementation* implementation() const { return impl_.get(); }
    void loadAtStart();  // installs without writing a new start-up entry

private:
    void load();
    Application* app_;
    QString fullName_;
    bool installed_ = false;
    std::shared_ptr<AddInImplementation> impl_;
};

class AddIns : public Object {
public:
    explicit AddIns(Application* app) : app_(app) {}
    int Count() const { return static_cast<int>(items_.size()); }
    AddInRef Item(int index) const;          // 9 when out of range
    AddInRef Item(const QString& title) const;  // by title or file name, letter case ignored; 9 when missing
    // Lists a file (or returns its existing entry); a missing file or one no implementation answers
    // for raises 1004.
    AddInRef Add(const QString& fileName);

    // Layer internals.
    const std::vector<AddInRef>& items() const { return items_; }
    void restore(const QString& fullName);  // an entry read from the host settings (the file may be gone)

private:
    Application* app_;
    std::vector<AddInRef> items_;
};

}  // namespace vt::sheet
