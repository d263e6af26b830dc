#pragma once
// MDX expressions of calculated members and cell calculations: the subset this provider evaluates,
// read into a tree. Anything outside the subset is refused when the text is read, so that a cube is
// never built with a calculation it cannot compute.
//
//   auto e = parseMdx("[Measures].[Amount] * 2", "The calculated member 'Double'");
//   // e->kind == MdxNode::Binary, e->text == "*"

#include <QString>
#include <memory>
#include <vector>

namespace vt::olap {

struct MdxSegment {
    QString name;
    bool bracketed = false;
    bool key = false;  // written "&[...]"
};

struct MdxNode {
    enum Kind {
        Number,     // number
        String,     // text
        Reference,  // segments: [dim].[hier].[member]..., or a bare name
        Tuple,      // (a, b, ...)
        Set,        // {a, b, ...}
        Unary,      // text "-", "+", "NOT"; args[0]
        Binary,     // text "+", "-", "*", "/", "=", "<>", "<", ">", "<=", ">=", "AND", "OR", ":"
        Function,   // text the function name as the table below spells it; args
        Method,     // text the member function or property; args[0] the object, then its arguments
        WholeCube,  // "()" as a FOR set
    };
    Kind kind = Number;
    QString text;
    double number = 0;
    std::vector<MdxSegment> segments;
    std::vector<std::shared_ptr<const MdxNode>> args;
};

using MdxTree = std::shared_ptr<const MdxNode>;

// Reads an expression. `what` names the calculation in the messages of the layer's error:
// "<what> has a syntax error near '…'", "<what> uses 'XYZ', which this provider does not support",
// "<what> uses '%', which is not an operator", "<what> has no formula" (an empty text).
MdxTree parseMdx(const QString& text, const QString& what);

// Reads the FOR set of a cell calculation: "()" for the whole cube, else an expression.
MdxTree parseMdxSet(const QString& text, const QString& what);

// Why a text typed by a user cannot be read, without raising: `position` is the 1-based position
// of the character at which reading stopped (one past the end for a text that ends too early, 1
// for an empty text), `message` the description parseMdx (or parseMdxSet, with `asSet`) would
// raise. Position 0 and an empty message when the text reads.
struct MdxProblem {
    int position = 0;
    QString message;
};
MdxProblem findMdxProblem(const QString& text, const QString& what, bool asSet = false);

}  // namespace vt::olap
