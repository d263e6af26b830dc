#pragma once
// Another program that has a file open, as the file layer sees one (runtime/heldfiles.h): a process
// of its own that keeps a shared lock on the file (util-linux flock) until the object goes.
//
//   {
//       vt::testkit::OtherProgramHold other(path);
//       EXPECT_EQ(errorNumberOf([&] { app->Workbooks()->Open(path); }), 1004);
//   }

#include <QString>
#include <memory>

class QProcess;

namespace vt::testkit {

class OtherProgramHold {
public:
    // Returns once the file is seen held; fails the test when it is not within ten seconds.
    explicit OtherProgramHold(const QString& path);
    ~OtherProgramHold();
    OtherProgramHold(const OtherProgramHold&) = delete;
    OtherProgramHold& operator=(const OtherProgramHold&) = delete;

private:
    std::unique_ptr<QProcess> process_;
};

}  // namespace vt::testkit
