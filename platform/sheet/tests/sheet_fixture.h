/*
 * Gives each test its own Application, built in SetUp with scripted prompts, a DumpFileFormat and
 * a settings file inside a folder named after the test. Event recording is on from the start, and
 * appEvents() hands over the application lines and empties the record, so each check sees what
 * happened since the previous one. Answers must be queued on prompts before the call that asks,
 * because TearDown fails a test that met an unscripted question.
 */
#pragma once
// A headless application per test, with scripted prompts, a dump file format and its own
// settings file.

#include "sheet/sheet.h"
#include "sheet/testing/sheet_kit.h"
#include "sheet/testing/event_record.h"
#include "runtime/testing/expect_error.h"
#include "runtime/testing/test_env.h"

#include <gtest/gtest.h>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("\", \"").toStdString() << ']'; }

namespace vt {
inline void PrintTo(const Variant& v, std::ostream* os) {
    // Arrays, objects, Null and errors are caught first, so toString() is reached for plain values
    // alone.
    if (v.isArray()) *os << "<array>";
    else if (v.isObject()) *os << (v.isNothing() ? "<Nothing>" : "<object>");
    else if (v.isNull()) *os << "<Null>";
    else if (v.isError()) *os << "<error " << v.toErrorValue().code << ">";
    else *os << v.typeName().toStdString() << " " << v.toString().toStdString();
}
}  // namespace vt

namespace vt::sheet::testing {

using vt::testkit::errorNumberOf;

class SheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = vt::testkit::freshFolder(QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        options.settingsFile = folder + QStringLiteral("/sheethost.json");
        app = Application::create(options);
        sheet::eventRecord(*app).setEnabled(true);
        app->setPrompts(&prompts);
        files = std::make_shared<DumpFileFormat>();
        app->setFileFormat(files);
    }
    void TearDown() override { EXPECT_TRUE(prompts.unscripted().isEmpty()) << prompts.unscripted().join("; ").toStdString(); }

    WorksheetRef sheet(const WorkbookRef& wb, const QString& name) {
        // A chart sheet is not a Worksheet, so the cast yields null for one.
        return std::dynamic_pointer_cast<Worksheet>(wb->Sheets()->Item(name));
    }
    WorksheetRef active() { return std::dynamic_pointer_cast<Worksheet>(app->ActiveSheet()); }
    // The application-level events logged since the last call.
    QStringList appEvents() {
        QStringList out = sheet::eventRecord(*app).lines(QStringLiteral("Application"));
        sheet::eventRecord(*app).clear();
        return out;
    }

    QString folder;
    ApplicationOptions options;
    ApplicationRef app;
    ScriptedPrompts prompts;
    std::shared_ptr<DumpFileFormat> files;
};

inline std::string str(const QString& s) { return s.toStdString(); }
// Null gets a visible text, so it cannot pass for an empty string in a comparison.
inline std::string str(const Variant& v) { return v.isNull() ? std::string("<Null>") : v.toString().toStdString(); }

}  // namespace vt::sheet::testing
