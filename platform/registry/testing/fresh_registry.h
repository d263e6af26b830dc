#pragma once
// A fresh registry for each test: its own VANTREL_HOME (so HKLM writable), the OS logon name, the
// default busy timeout. Tests that use it link platform_registry.
//
//   class MySettings : public vt::testkit::FreshRegistry {};
//   TEST_F(MySettings, ...) { vt::reg::seedUserDefaults(appDir, installDir); ... }
//
// A fixture with another base holds a FreshRegistryScope from the start of its SetUp to the end of
// its TearDown:
//
//   void SetUp() override { registry_.emplace(); UiTest::SetUp(); ... }
//   void TearDown() override { ...; UiTest::TearDown(); registry_.reset(); }
//   std::optional<vt::testkit::FreshRegistryScope> registry_;

#include "registry/registry.h"
#include "registry/seed.h"
#include "runtime/testing/test_env.h"

#include <QFile>
#include <gtest/gtest.h>
#include <optional>

namespace vt::testkit {

// Makes the machine keys' file read-only, as an administrator does, so that HKLM refuses writes;
// or writable again. The file is made first when there is none.
inline void setMachineKeysReadOnly(bool readOnly) {
    const QString file = reg::hiveFile(reg::Root::LocalMachine);
    if (!QFile::exists(file)) {
        if (!readOnly) return;
        reg::seedKey(reg::Root::LocalMachine, QStringLiteral("Software"));
    }
    const auto read = QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(file, readOnly ? read : read | QFile::WriteOwner | QFile::WriteUser);
}

class FreshRegistryScope {
public:
    FreshRegistryScope() : savedHome_(qgetenv("VANTREL_HOME")) {
        home_ = freshFolder(QStringLiteral("registry"));
        qputenv("VANTREL_HOME", home_.toLocal8Bit());
        reg::closeAllHives();
        reg::setLogonName(QString());
        reg::setBusyTimeout(5000);
    }
    ~FreshRegistryScope() {
        reg::closeAllHives();
        reg::setLogonName(QString());
        qputenv("VANTREL_HOME", savedHome_);
    }
    FreshRegistryScope(const FreshRegistryScope&) = delete;
    FreshRegistryScope& operator=(const FreshRegistryScope&) = delete;
    const QString& home() const { return home_; }

private:
    QByteArray savedHome_;
    QString home_;
};

class FreshRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        scope_.emplace();
        home_ = scope_->home();
    }
    void TearDown() override { scope_.reset(); }
    QString home_;

private:
    std::optional<FreshRegistryScope> scope_;
};

}  // namespace vt::testkit
