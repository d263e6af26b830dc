#pragma once
// A fresh registry for each test: its own VANTREL_HOME, the OS logon name, HKLM writable, the
// default busy timeout. Tests that use it link platform_registry.
//
//   class MySettings : public vt::testkit::FreshRegistry {};
//   TEST_F(MySettings, ...) { vt::reg::seedUserDefaults(appDir, installDir); ... }

#include "registry/registry.h"
#include "testkit/test_env.h"

#include <gtest/gtest.h>

namespace vt::testkit {

class FreshRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        savedHome_ = qgetenv("VANTREL_HOME");
        home_ = freshFolder(QStringLiteral("registry"));
        qputenv("VANTREL_HOME", home_.toLocal8Bit());
        reg::closeAllHives();
        reg::setLogonName(QString());
        reg::setMachineReadOnly(false);
        reg::setBusyTimeout(5000);
    }
    void TearDown() override {
        reg::closeAllHives();
        reg::setLogonName(QString());
        reg::setMachineReadOnly(false);
        qputenv("VANTREL_HOME", savedHome_);
    }
    QString home_;

private:
    QByteArray savedHome_;
};

}  // namespace vt::testkit
