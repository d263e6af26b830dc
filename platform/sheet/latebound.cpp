/*
 * Reads and writes object members by a name given at run time, and tells the class name of a
 * value. Each function tries casts in turn, and the first class that matches settles the request:
 * a name it does not know raises an error instead of passing to a later class. getMember and
 * letMember offer the request to the pivot handlers before their own casts, while typeName asks
 * them last. Names match in any letter case.
 */
#include "sheet/latebound.h"

#include "sheet/application.h"
#include "sheet/commandbars.h"
#include "sheet/pivot.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

namespace {
bool is(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }
// Being noreturn, it lets a class's block end without a return value and keeps control from
// running on into the next cast.
[[noreturn]] void missing() { raiseError(err::NotSupported); }
}  // namespace

QString typeName(const Variant& value) {
    // Plain values and Nothing have no instance to cast, so the runtime's name is used.
    if (!value.isObject() || value.isNothing()) return value.typeName();
    const ObjectRef o = value.toObject();
    if (std::dynamic_pointer_cast<Range>(o)) return QStringLiteral("Range");
    // The cast matches whatever derives from Sheet, so the sheet itself reports which kind it is.
    if (auto s = std::dynamic_pointer_cast<Sheet>(o)) return s->typeName();
    if (std::dynamic_pointer_cast<Workbook>(o)) return QStringLiteral("Workbook");
    if (std::dynamic_pointer_cast<Application>(o)) return QStringLiteral("Application");
    if (std::dynamic_pointer_cast<Comment>(o)) return QStringLiteral("Comment");
    if (std::dynamic_pointer_cast<Shape>(o)) return QStringLiteral("Shape");
    if (std::dynamic_pointer_cast<Interior>(o)) return QStringLiteral("Interior");
    if (std::dynamic_pointer_cast<Font>(o)) return QStringLiteral("Font");
    if (std::dynamic_pointer_cast<CommandBar>(o)) return QStringLiteral("CommandBar");
    if (auto c = std::dynamic_pointer_cast<CommandBarControl>(o))
        return c->Type() == msoControlPopup ? QStringLiteral("CommandBarPopup") : QStringLiteral("CommandBarButton");
    if (std::dynamic_pointer_cast<AddIn>(o)) return QStringLiteral("AddIn");
    // An empty text means the object is no pivot or chart object, which leaves the runtime's own
    // name.
    if (const QString pivot = pivotTypeName(o); !pivot.isEmpty()) return pivot;
    return value.typeName();
}

Variant getMember(const ObjectRef& object, const QString& name) {
    // Checked first so that a missing object raises a different error from a missing member.
    if (!object) raiseError(err::ObjectNotSet);
    if (Variant pivot; pivotGetMember(object, name, pivot)) return pivot;
    if (auto a = std::dynamic_pointer_cast<Application>(object)) {
        if (is(name, "TemplatesPath")) return a->TemplatesPath();
        if (is(name, "Version")) return a->Version();
        if (is(name, "Visible")) return a->Visible();
        if (is(name, "Caption")) return a->Caption();
        if (is(name, "Path")) return a->Path();
        if (is(name, "UserName")) return a->UserName();
        missing();
    }
    if (auto wb = std::dynamic_pointer_cast<Workbook>(object)) {
        if (is(name, "Name")) return wb->Name();
        if (is(name, "FullName")) return wb->FullName();
        if (is(name, "Path")) return wb->Path();
        if (is(name, "Saved")) return wb->Saved();
        missing();
    }
    // Matches through the common base, so only these three members can be read by name, whatever
    // the kind of sheet.
    if (auto s = std::dynamic_pointer_cast<Sheet>(object)) {
        if (is(name, "Name")) return s->Name();
        if (is(name, "Visible")) return s->Visible();
        if (is(name, "Index")) return s->Index();
        missing();
    }
    if (auto r = std::dynamic_pointer_cast<Range>(object)) {
        // Returned as an object, so the caller can pass it back in, for example to read its
        // ColorIndex.
        if (is(name, "Interior")) return Variant(r->Interior());
        if (is(name, "Font")) return Variant(r->Font());
        if (is(name, "Value")) return r->Value();
        if (is(name, "Formula")) return r->Formula();
        if (is(name, "Text")) return r->Text();
        if (is(name, "Address")) return r->Address();
        if (is(name, "Row")) return r->Row();
        if (is(name, "Column")) return r->Column();
        missing();
    }
    if (auto i = std::dynamic_pointer_cast<Interior>(object)) {
        if (is(name, "ColorIndex")) return i->ColorIndex();
        if (is(name, "Pattern")) return i->Pattern();
        if (is(name, "PatternColorIndex")) return i->PatternColorIndex();
        missing();
    }
    if (auto f = std::dynamic_pointer_cast<Font>(object)) {
        if (is(name, "ColorIndex")) return f->ColorIndex();
        if (is(name, "Bold")) return f->Bold();
        if (is(name, "Italic")) return f->Italic();
        missing();
    }
    missing();
}

// Accepts fewer members than getMember reads: a workbook has no branch here, and a range takes
// only Value and Formula, so writing Saved or Row ends in missing().
void letMember(const ObjectRef& object, const QString& name, const Variant& value) {
    if (!object) raiseError(err::ObjectNotSet);
    if (pivotLetMember(object, name, value)) return;
    if (auto a = std::dynamic_pointer_cast<Application>(object)) {
        if (is(name, "Caption")) return a->setCaption(value.toString());
        if (is(name, "Visible")) return a->setVisible(value.toBool());
        missing();
    }
    if (auto s = std::dynamic_pointer_cast<Sheet>(object)) {
        if (is(name, "Name")) return s->setName(value.toString());
        // Passed on unconverted, leaving its meaning to the sheet's setter; the Application's
        // Visible above is reduced to a Boolean.
        if (is(name, "Visible")) return s->setVisible(value);
        missing();
    }
    if (auto r = std::dynamic_pointer_cast<Range>(object)) {
        if (is(name, "Value")) return r->setValue(value);
        if (is(name, "Formula")) return r->setFormula(value);
        missing();
    }
    if (auto i = std::dynamic_pointer_cast<Interior>(object)) {
        if (is(name, "ColorIndex")) return i->setColorIndex(value.toInt32());
        if (is(name, "Pattern")) return i->setPattern(value.toInt32());
        if (is(name, "PatternColorIndex")) return i->setPatternColorIndex(value.toInt32());
        missing();
    }
    if (auto f = std::dynamic_pointer_cast<Font>(object)) {
        if (is(name, "ColorIndex")) return f->setColorIndex(value.toInt32());
        if (is(name, "Bold")) return f->setBold(value.toBool());
        if (is(name, "Italic")) return f->setItalic(value.toBool());
        missing();
    }
    missing();
}

}  // namespace vt::sheet
