#pragma once
// Cell formulas: parsing, printing, evaluation and how references follow structural edits.
//
// A formula keeps its references as the cells they point at (not as offsets), so moving the
// formula's own cell changes nothing; a structural edit of the sheet a reference points into
// moves the reference, and one that deletes its cells turns it into #REF!. A qualified reference
// holds the sheet object, so renaming a sheet renames it in every formula's text.

#include "runtime/variant.h"
#include "sheet/geometry.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace vt::sheet {

class Worksheet;

struct FormulaRef {
    std::weak_ptr<Worksheet> sheet;  // the qualified sheet; unqualified references use the formula's own sheet
    bool qualified = false;
    QString goneSheetName;           // the name the sheet had when it was deleted
    bool sheetGone = false;          // its sheet was deleted: #REF!
    bool cellsGone = false;          // its cells were deleted: #REF!
    Rect rect;
    bool absR1 = false, absC1 = false, absR2 = false, absC2 = false;
    bool isRange = false;
};

struct FormulaNode {
    enum Kind { Number, Text, Boolean, Error, Reference, Negate, Plus, Percent, Binary, Function, Paren, Missing };
    Kind kind = Number;
    double number = 0;
    QString text;      // string literal, operator or function name (upper case)
    int error = 0;
    int ref = -1;      // index into Formula::refs
    std::vector<FormulaNode> args;
};

struct Formula {
    FormulaNode root;
    std::vector<FormulaRef> refs;
    bool unknownFunction = false;   // uses a function the evaluator lacks
    bool keepCachedResult = false;  // read from a file: its cached result stands
    // Evaluation state.
    uint64_t stamp = 0;
    bool busy = false;
};

// What formulas need from the sheets they live in.
class FormulaEnv {
public:
    virtual ~FormulaEnv() = default;
    // A sheet named in a formula ("Data Entry", "[Book1]Sheet1"); nullptr when there is none.
    virtual std::shared_ptr<Worksheet> findSheet(const QString& name) = 0;
    // The qualifier text of a sheet as seen from the formula's own sheet, before quoting.
    virtual QString qualifierOf(const Worksheet* target) = 0;
    virtual bool isAlive(const Worksheet* target) = 0;
    // A cell's value, its formula calculated first when it is out of date.
    virtual Variant valueAt(Worksheet* sheet, int row, int column) = 0;
    // The values of the stored cells of a rectangle, row by row.
    virtual void forEachValue(Worksheet* sheet, const Rect& r, const std::function<void(const Variant&)>& f) = 0;
};

// Parses a formula written without its "=". Raises 1004 for a text that is not a formula or names
// a sheet that does not exist.
std::shared_ptr<Formula> parseFormula(const QString& text, FormulaEnv& env);
// The formula's text, with "=", function names in capitals and sheet names quoted where needed.
QString printFormula(const Formula& f, FormulaEnv& env);
// The formula's result (an empty result is 0).
Variant evaluateFormula(const Formula& f, Worksheet* host, FormulaEnv& env);
// True when every sheet it points into is still there (false keeps the cached result).
bool formulaSourcesAlive(const Formula& f, FormulaEnv& env);

// Follows a structural edit of `edited`; `host` is the formula's own sheet.
void adjustFormula(Formula& f, const Worksheet* host, const Worksheet* edited, const StructuralEdit& edit);
// Turns references into a deleted sheet into #REF!.
void markSheetDeleted(Formula& f, const Worksheet* host, const Worksheet* deleted, const QString& name);
// A copy for a copied sheet: references qualified with `from` point at `to`.
std::shared_ptr<Formula> copyFormula(const Formula& f, const std::shared_ptr<Worksheet>& from,
                                     const std::shared_ptr<Worksheet>& to);

// A sheet name as a formula writes it: quoted when it holds anything but letters, digits, "_" and ".".
QString quoteSheetName(const QString& name);

}  // namespace vt::sheet
