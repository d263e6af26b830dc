#pragma once
// A fresh registry for each test: its own VANTREL_HOME, the OS logon name, HKLM writable, the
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
#include "runtime/testing/test_env.h"

#include <gtest/gtest.h>
#include <optional>

namespace vt::testkit {

class FreshRegistryScope {
public:
    FreshRegistryScope() : savedHome_(qgetenv("VANTREL_HOME")) {
        home_ = freshFolder(QStringLiteral("registry"));
        qputenv("VANTREL_HOME", home_.toLocal8Bit());
        reg::closeAllHives();
        reg::setLogonName(QString());
        reg::setMachineReadOnly(false);
        reg::setBusyTimeout(5000);
    }
    ~FreshRegistryScope() {
        reg::closeAllHives();
        reg::setLogonName(QString());
        reg::setMachineReadOnly(false);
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
