// The simulated person: switching sheets and workbooks, File New with a template, closing, the
// selection's type, and members reached by name.

#include "sheet_fixture.h"
#include "sheet/testing/event_record.h"

#include <QDir>
#include <QFile>

namespace vt::sheet::testing {

// Acts on the application as a user would, through Person, and compares the events, refusals and
// active objects that result. Answers to message boxes are queued in prompts before the action
// that raises them. The second test leaves Person aside and checks type names and members reached
// by name.
class PersonTest : public SheetTest {};

TEST_F(PersonTest, SwitchingTemplatesAndClosing) {
    auto b1 = app->Workbooks()->Add();
    auto b2 = app->Workbooks()->Add();
    Person person(app);
    sheet::eventRecord(*app).clear();
    // The name matches without regard to case. Book2, added last, was active, so it is deactivated
    // before Book1 is activated.
    ASSERT_TRUE(person.switchWorkbook("book1"));
    ASSERT_TRUE(person.switchSheet("Sheet3"));
    EXPECT_EQ(appEvents(), QStringList({"Application.WorkbookDeactivate(Book2)", "Application.WorkbookActivate(Book1)",
                                        "Application.SheetDeactivate(Sheet1)", "Application.SheetActivate(Sheet3)"}));
    sheet(b1, "Sheet2")->setVisible(xlSheetVeryHidden);
    prompts.answer(vbOK);
    EXPECT_FALSE(person.switchSheet("Sheet2"));
    EXPECT_EQ(person.refusals().size(), 1);
    // File New with a template opens the file itself, keeping its name.
    QDir().mkpath(app->TemplatesPath() + "Vantrel");
    const QString marker = app->TemplatesPath() + "Vantrel/3.Data Loading.xlt";
    // The temporary creates an empty file and closes it at the end of the statement, before the
    // file is opened as a template.
    QFile(marker).open(QIODevice::WriteOnly);
    ASSERT_TRUE(person.fileNewFromTemplate(marker));
    EXPECT_EQ(str(app->ActiveWorkbook()->Name()), "3.Data Loading.xlt");
    EXPECT_EQ(appEvents(), QStringList({"Application.WorkbookDeactivate(Book1)",
                                        "Application.WorkbookOpen(3.Data Loading.xlt)",
                                        "Application.WorkbookActivate(3.Data Loading.xlt)"}));
    // Closing a changed workbook asks; the person's No closes it unsaved.
    person.type("A1", "x");
    // Typing has marked the workbook as changed, so closing asks and needs this answer.
    prompts.answer(vbNo);
    ASSERT_TRUE(person.closeWorkbook());
    EXPECT_EQ(app->Workbooks()->Count(), 2);
    // Book2 becomes active, although Book1 was active before the template was opened.
    EXPECT_EQ(app->ActiveWorkbook(), b2);
}

TEST_F(PersonTest, TypeNamesAndMembersByName) {
    auto wb = app->Workbooks()->Add();
    auto s1 = sheet(wb, "Sheet1");
    EXPECT_EQ(str(typeName(app->Selection())), "Range");
    EXPECT_EQ(str(typeName(Variant(std::static_pointer_cast<Object>(s1)))), "Worksheet");
    EXPECT_EQ(str(typeName(Variant(wb->Charts()->Add()))), "Chart");
    // Adding the chart made it active, so the selection is no longer a range.
    EXPECT_EQ(str(typeName(app->Selection())), "Chart");
    EXPECT_EQ(str(typeName(Variant(app->CommandBars()->Item(1)->Controls()->Item(1)))), "CommandBarPopup");
    EXPECT_EQ(str(typeName(Variant(1.5))), "Double");
    auto interior = getMember(s1->Range("B2:C3"), "Interior").toObject();
    // The interior belongs to all of B2:C3, so one write shows in C3 through the typed call and in
    // B2 by name.
    letMember(interior, "ColorIndex", Variant(35));
    EXPECT_EQ(s1->Range("C3")->Interior()->ColorIndex(), Variant(35));
    EXPECT_EQ(getMember(getMember(s1->Range("B2"), "Interior").toObject(), "ColorIndex"), Variant(35));
    // A name the object lacks raises 438.
    EXPECT_EQ(errorNumberOf([&] { getMember(interior, "Gradient"); }), 438);
    EXPECT_EQ(errorNumberOf([&] { getMember(app, "HiddenItemsList"); }), 438);
}

}  // namespace vt::sheet::testing
