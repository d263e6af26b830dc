#pragma once
// VmParserCtrl: splits one worksheet formula into its components and numbers the worksheet
// functions and top-level arithmetic operators it finds.
//
// A host sets the formula through functionToParse, which parses at once, and reads five lists, each
// with lower bound 0 and empty entries at index 0 and at the upper bound:
//   componentsListProp  names, references, numbers, "(" and ")", the operators, in formula order
//   typeListProp        per component: "N" numeric, "V" other (the empty element too), "S" a
//                       parenthesis, " kF" the worksheet function numbered k, " kO" the operator k
//   functionListProp    by number k: the function name as written, or the operator character
//   orderListProp       the numbers, the last found first
//   paramListProp       sized like functionListProp; every entry empty
// Only "(", ")", "," and, outside parentheses, "+ - * /" end an element; text between single or
// between double quotes is dropped; a name is looked up only when "(" or "," follows it. Before the
// first parse the lists are unallocated arrays.
//
//   auto* c = vt::ui::createControl(form, vt::parser::kProgId, "VmParserCtrl1");
//   vt::ui::lateLet(c, "functionToParse", vt::Variant(QStringLiteral("=SUM(A1:B2,3)*2")));
//   vt::Variant parts = vt::ui::lateGet(c, "componentsListProp");   // "", SUM, (, A1:B2, 3, ), *, 2, ""
//
// A formula that does not begin with "=" empties the lists to two slots and is not parsed. The test
// face's "Run Parser" button parses the formula already set; after a parse the stored formula has
// lost its "=", so the button then only empties the lists.

#include "controls/VtParser/function_names.h"
#include "ui/controls/basic.h"
#include "ui/controls/containers.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vt::parser {

class VmParserCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmParser.VmParserCtrl")
    Q_CLASSINFO("event 1", "wizardResult")
    Q_CLASSINFO("event 2", "stepDescription")
    Q_PROPERTY(vt::Variant typeListProp READ typeListProp)
    Q_PROPERTY(QString functionToParse READ functionToParse WRITE setFunctionToParse)
    Q_PROPERTY(vt::Variant functionListProp READ functionListProp)
    Q_PROPERTY(vt::Variant paramListProp READ paramListProp)
    Q_PROPERTY(vt::Variant orderListProp READ orderListProp)
    Q_PROPERTY(vt::Variant componentsListProp READ componentsListProp)
public:
    using UserControl::UserControl;

    // Copies of the lists as arrays with lower bound 0 (unallocated before the first initialisation).
    Variant typeListProp();
    Variant functionListProp();
    Variant paramListProp();
    Variant orderListProp();  // whole numbers
    Variant componentsListProp();
    // The formula text, without its "=" once a parse has accepted it.
    QString functionToParse();
    // Stores the formula and parses it.
    void setFunctionToParse(const QString& aString);

    // The test face.
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::CtlArray<ui::TextBox> Text1{this, "Text1"};
    ui::Ctl<ui::CommandButton> parser{this, "parser"};

Q_SIGNALS:
    // Declared for hosts; the control never raises them.
    void wizardResult(bool result);
    void stepDescription(QString description, short stepNumber);

protected:
    void build() override;
    void UserControl_Resize() override;

private:
    void parser_Click();
    void initialiseParser();
    void functionsList();
    void parseString();
    void separateComponents();
    void detectFunction(QString& element);
    int componentId(const QString& component, const QString& varType);

    // Puts a component and its type code at componentCount (the lists grow to one slot beyond it);
    // `advance` moves componentCount on.
    void storeComponent(const QString& component, const QString& typeCode, bool advance = true);
    void storeElement(const QString& element, bool advance = true);
    // Gives the function or operator its entry under functionCount (the lists grow to one slot beyond).
    void numberFunction(const QString& text);

    QString formula_;
    bool listsAllocated_ = false;
    QStringList componentsList_;
    QStringList typeList_;
    QStringList functionList_;
    QStringList paramList_;
    QList<int> orderList_;
    int functionCount_ = 0;
    int componentCount_ = 0;
    bool functionFound_ = false;
    bool formulaInvalid_ = false;
    QStringList functionNames_ = QStringList(kFunctionNameCount, QString());
};

}  // namespace vt::parser
