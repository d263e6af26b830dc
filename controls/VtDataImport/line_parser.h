#pragma once
// LineParser: turns one line of a delimited input file into a DataInfo record: which dimension
// columns of "Fact" get which members, and which measure columns get which values, by the field
// rules of the match step and the members of the chosen cube.
//
//   LineParser p(rules, fieldNames, ",", "\"", false, model, session);
//   DataInfo d; QString why;
//   if (!p.GetDataInfo(line, d, why)) ... log the line with why ...
//
// Everything that does not depend on the line is worked out once, when the parser is made: the
// rule of each input field, whether a rule feeds a dimension or a measure, the members of each
// dimension (the cube file's member names, as a hash) and the captions of the model's members (as
// a hash per dimension). So a line costs a constant number of look-ups per field, whatever the
// size of the cube.

#include "relation.h"

#include "model/model_types.h"
#include "olap/k_types.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vt::dataimport {

struct DataInfo {
    QStringList DimensionFields;
    QStringList MemberNames;
    QStringList InputValues;
    QStringList MeasureFields;
    QStringList MeasureValues;
    // The numbers the measure values stand for (nothing for a blank value), read once.
    std::vector<std::optional<double>> MeasureNumbers;
};

class LineParser {
public:
    LineParser(const RelationList& rules, const QStringList& inputFields, QString separators, QString qualifier,
               bool consecutiveAsOne, const CubeRef& cube, const olap::KSessionRef& session);

    bool GetDataInfo(const QString& aLine, DataInfo& aData, QString& anError) const;

    // The pieces, usable on their own.
    bool isMeasureMember(const relation& aRel) const;
    static bool containsInvalidChars(const QString& aName);
    QString getMemberName(const QString& aDim, const QString& aCap) const;
    QString getDBFieldFor(const QString& inputField, const relation& aRel) const;

    // Checks of the rules as a whole, made before a load writes anything. The first default rule
    // whose member (or measure) the cube does not have, as the match step shows it ("Region
    // (default West)"); empty when there is none.
    QString defaultRuleWithoutMember() const;
    // The dimensions of the cube file that no rule gives a member, in the cube's order.
    QStringList dimensionsWithoutRule() const;

    // The number a measure value stands for, read in the locale; nothing for a blank value.
    static std::optional<double> measureNumber(const QString& value);

private:
    struct Captions;
    struct RuleInfo {
        relation rel;
        bool measure = false;
        // The "Fact" column of the rule's cube field; empty when the cube has no such field.
        QString column;
        bool dimension = false;  // the cube field is a dimension of the cube file
        std::shared_ptr<const QSet<QString>> members;
        mutable std::shared_ptr<const Captions> captions;  // of the column's dimension, once asked
    };
    std::shared_ptr<const Captions> captionsOf(const QString& aDim) const;
    QString memberNameIn(const RuleInfo& info, const QString& value) const;
    static QString nameByCaption(const Captions& c, const QString& aCap);
    RuleInfo describe(const relation& r);

    QString separators_;
    QString qualifier_;
    bool consecutive_;
    CubeRef cube_;
    olap::KSessionRef session_;
    std::vector<std::optional<RuleInfo>> fieldRules_;  // per input field: its rule or nothing
    std::vector<RuleInfo> defaultRules_;
    QHash<QString, std::shared_ptr<const QSet<QString>>> dimensionMembers_;          // by folded dimension name
    struct Captions {
        QHash<QString, QString> folded;  // folded caption -> member name
        QHash<QString, QString> exact;   // caption as written -> member name
    };
    mutable QHash<QString, std::shared_ptr<const Captions>> captions_;  // by dimension name as asked
    // The last line's pieces and record, kept for their storage.
    mutable QStringList values_;
    mutable DataInfo scratch_;
    QHash<QString, bool> measureRule_;                          // by output
};

}  // namespace vt::dataimport
