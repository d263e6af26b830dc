#pragma once
// The private folders a test process runs in.

#include <QString>
#include <QStringList>

namespace vt::testkit {

// The per-process root under which VANTREL_HOME and the temporary folder live.
QString testRoot();
// A fresh, empty folder under the test root, for one test's files.
QString freshFolder(const QString& name);
// The temporary files ("vtt*.tmp") in the temporary folder, for tests that check that nothing is
// left behind.
QStringList leftoverTempFiles();
// The drives besides "/" for this test (VANTREL_DRIVES, runtime/drives.h); the test main names none
// again after each test.
void useDrives(const QStringList& roots);

}  // namespace vt::testkit
