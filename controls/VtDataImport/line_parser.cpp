/*
 * Turns a delimited line into the columns, members and numbers of one fact record. The constructor
 * resolves the rules against the cube file's session and the cube model; GetDataInfo then splits
 * the line, takes the field rules in input order, adds the default rules and drops repeated
 * dimensions. The session decides which column a rule feeds and which values are accepted, the
 * model what is a measure and which member name a caption stands for. Caches and line buffers
 * change inside const methods, so one parser must not serve two threads at once.
 */
#include "line_parser.h"

#include "delimited_text.h"

#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/member.h"
#include "olap/k_metadata.h"
#include "olap/k_session.h"
#include "runtime/error.h"
#include "runtime/numtext.h"

namespace vt::dataimport {

namespace {

QString fold(const QString& s) { return s.toCaseFolded(); }

// The members of the cube file's dimension, by name and by key, in its default hierarchy.
QSet<QString> membersOf(const olap::KDimensionRef& dim) {
    QSet<QString> names;
    const olap::KHierarchyRef h = dim->defaultHierarchy();
    if (!h) return names;
    const auto levels = h->levels();
    for (const auto& level : levels.items()) {
        const olap::KMemberSetRef members = level->members();
        for (const auto& m : members->members()) {
            names.insert(m->name());
            const QString key = m->key();
            if (!key.isEmpty()) names.insert(key);
        }
    }
    return names;
}

}  // namespace

LineParser::LineParser(const RelationList& rules, const QStringList& inputFields, QString separators, QString qualifier,
                       bool consecutiveAsOne, const CubeRef& cube, const olap::KSessionRef& session)
    : separators_(std::move(separators)), qualifier_(std::move(qualifier)), consecutive_(consecutiveAsOne), cube_(cube),
      session_(session) {
    // fieldRules_ runs parallel to the input fields: a field without a rule gets an empty entry,
    // so that position i still means the line's field i. The first rule naming a field wins.
    for (const QString& field : inputFields) {
        std::optional<RuleInfo> info;
        for (const relation& r : rules)
            if (r.input == field) {
                info = describe(r);
                break;
            }
        fieldRules_.push_back(std::move(info));
    }
    for (const relation& r : rules)
        if (r.Type == kDefaultTo) defaultRules_.push_back(describe(r));
}

// Looks for the output first as a dimension of the cube file, then as a member of its Measures.
// When neither is found, or there is no session, the column stays empty, which the other methods
// read as a rule the cube cannot serve.
LineParser::RuleInfo LineParser::describe(const relation& r) {
    RuleInfo info;
    info.rel = r;
    info.measure = isMeasureMember(r);
    olap::KDimensionRef dim;
    if (session_) {
        try {
            dim = session_->dimensions().item(QLatin1Char('[') + r.output + QLatin1Char(']'));
        } catch (const VtError&) {
            dim = nullptr;
        }
    }
    if (dim) {
        info.dimension = true;
        info.column = dim->name();
        const QString key = fold(dim->name());
        // Rules on the same dimension share one member set, so the cube file's members are walked
        // once per dimension.
        if (!dimensionMembers_.contains(key))
            dimensionMembers_.insert(key, std::make_shared<const QSet<QString>>(membersOf(dim)));
        info.members = dimensionMembers_.value(key);
    } else if (session_ && session_->memberByUniqueName(QStringLiteral("[Measures].[") + r.output + QLatin1Char(']'))) {
        info.column = r.output;
    }
    return info;
}

// Looks the output up by its path in the first hierarchy; only a name holding one of the special
// characters is also sought by caption, hierarchy by hierarchy until found. The answer, no as well
// as yes, is kept by output.
bool LineParser::isMeasureMember(const relation& aRel) const {
    auto it = measureRule_.constFind(aRel.output);
    if (it != measureRule_.constEnd()) return *it;
    bool answer = false;
    const DimensionRef measures = cube_ ? cube_->measureDimension() : nullptr;
    if (measures && measures->hierarchyCount() > 0) {
        const QString path = QLatin1Char('[') + measures->hierarchyAt(1)->name() + QStringLiteral("].[") + aRel.output +
                             QLatin1Char(']');
        if (measures->memberByName(path)) answer = true;
        else if (containsInvalidChars(aRel.output))
            for (int h = 1; h <= measures->hierarchyCount() && !answer; ++h)
                answer = measures->hierarchyAt(h)->membersByCaption(aRel.output).count() > 0;
    }
    const_cast<QHash<QString, bool>&>(measureRule_).insert(aRel.output, answer);
    return answer;
}

bool LineParser::containsInvalidChars(const QString& aName) {
    static const QString invalid = QStringLiteral(".,;'`:\\/*|\u00a3?&%$!-+=()[]{}\"");
    for (QChar c : aName)
        if (invalid.contains(c)) return true;
    return false;
}

// Built at the first request for a dimension and kept, even when the model has no such dimension:
// the maps are then empty and captions pass through unchanged. It needs a cube, which the callers
// test for.
std::shared_ptr<const LineParser::Captions> LineParser::captionsOf(const QString& aDim) const {
    auto it = captions_.find(aDim);
    if (it == captions_.end()) {
        auto made = std::make_shared<Captions>();
        Captions& c = *made;
        const DimensionRef d = cube_->dimensionByName(aDim);
        if (d) {
            // A later hierarchy with the caption wins; within one, the first member does.
            for (int h = 1; h <= d->hierarchyCount(); ++h) {
                // Collected apart because the first caption wins inside a hierarchy but the last
                // one between hierarchies: West as A and then WEST as B in one hierarchy both give
                // A, until a later hierarchy's west as C replaces it for every spelling.
                QHash<QString, QString> own;
                for (const MemberRef& m : d->hierarchyAt(h)->members()) {
                    const QString f = fold(m->caption());
                    if (!own.contains(f)) own.insert(f, m->name());
                }
                for (auto o = own.constBegin(); o != own.constEnd(); ++o) c.folded.insert(o.key(), o.value());
            }
            // The captions as written, for the usual case of a value spelt as its caption.
            for (int h = 1; h <= d->hierarchyCount(); ++h)
                for (const MemberRef& m : d->hierarchyAt(h)->members())
                    c.exact.insert(m->caption(), c.folded.value(fold(m->caption())));
        }
        it = captions_.insert(aDim, std::move(made));
    }
    return *it;
}

QString LineParser::nameByCaption(const Captions& c, const QString& aCap) {
    // The exact map spares the case folding; its values were taken from the folded map, so both
    // routes give the same name. A caption found in neither is returned as it came.
    const auto exact = c.exact.constFind(aCap);
    if (exact != c.exact.constEnd()) return *exact;
    const auto found = c.folded.constFind(fold(aCap));
    return found == c.folded.constEnd() ? aCap : *found;
}

namespace {

bool isBlank(const QString& value) {
    for (const QChar c : value)
        if (!c.isSpace()) return false;
    return true;
}

}  // namespace

QString LineParser::getMemberName(const QString& aDim, const QString& aCap) const {
    if (!cube_) return aCap;
    return nameByCaption(*captionsOf(aDim), aCap);
}

QString LineParser::memberNameIn(const RuleInfo& info, const QString& value) const {
    if (!cube_) return value;
    if (!info.captions) info.captions = captionsOf(info.column);
    return nameByCaption(*info.captions, value);
}

// For a dimension, inputField is compared with the members, so it must be the value read and not a
// field's name. The rule is described anew on each call; GetDataInfo uses the ready RuleInfo
// instead.
QString LineParser::getDBFieldFor(const QString& inputField, const relation& aRel) const {
    const RuleInfo& info = const_cast<LineParser*>(this)->describe(aRel);
    if (info.dimension) return info.members->contains(inputField) ? info.column : QString();
    return info.column;
}

// GetDataInfo leaves out a default it cannot place without reporting it, so this check is where
// such a rule shows up.
QString LineParser::defaultRuleWithoutMember() const {
    for (const RuleInfo& info : defaultRules_) {
        const bool found = info.dimension ? info.members->contains(info.rel.Member) : !info.column.isEmpty();
        if (!found) return info.rel.output + QStringLiteral(" (default ") + info.rel.Member + QLatin1Char(')');
    }
    return QString();
}

QStringList LineParser::dimensionsWithoutRule() const {
    QSet<QString> fed;
    for (const std::optional<RuleInfo>& info : fieldRules_)
        if (info && info->dimension) fed.insert(fold(info->column));
    for (const RuleInfo& info : defaultRules_)
        if (info.dimension) fed.insert(fold(info.column));
    QStringList out;
    // An empty answer here means that nothing could be checked, not that every dimension has a
    // rule.
    if (!session_) return out;
    const olap::KDimensions dims = session_->dimensions();
    for (const olap::KDimensionRef& d : dims.items())
        if (!d->isMeasures() && !fed.contains(fold(d->name()))) out << d->name();
    return out;
}

std::optional<double> LineParser::measureNumber(const QString& value) {
    if (isBlank(value)) return std::nullopt;
    return parseNumber(value);
}

bool LineParser::GetDataInfo(const QString& aLine, DataInfo& aData, QString& anError) const {
    QStringList& values = values_;
    int n = splitLineMulti(aLine, separators_, values, qualifier_, consecutive_);
    const int expected = static_cast<int>(fieldRules_.size());
    // A line ended by a separator (as some exports end every line) has one empty field more than
    // the layout: nothing is lost without it.
    if (n == expected + 1 && values.last().isEmpty()) --n;
    if (n < expected) {
        anError = QStringLiteral("The line has %1 of the %2 fields expected.").arg(n).arg(expected);
        return false;
    }
    // A field more than the layout has is a value that was not meant to be split (an unquoted
    // "1,234"), or one no rule reads: the line is not loaded in part.
    if (n > expected) {
        anError = QStringLiteral("The line has %1 fields, more than the %2 expected.").arg(n).arg(expected);
        return false;
    }
    // The record is built in scratch_ and swapped out only on success, so a refused line leaves
    // aData as it was.
    DataInfo& d = scratch_;
    d.DimensionFields.clear();
    d.MemberNames.clear();
    d.InputValues.clear();
    d.MeasureFields.clear();
    d.MeasureValues.clear();
    d.MeasureNumbers.clear();
    auto fieldFor = [](const RuleInfo& info, const QString& value) -> QString {
        // A dimension value must match a name or key in the cube file exactly, case included; case
        // is ignored only afterwards, when memberNameIn turns the value into the model's member
        // name.
        if (info.dimension) return info.members->contains(value) ? info.column : QString();
        return info.column;
    };
    for (size_t i = 0; i < fieldRules_.size(); ++i) {
        if (!fieldRules_[i]) continue;
        const RuleInfo& info = *fieldRules_[i];
        const QString& value = values.at(static_cast<int>(i));
        const QString column = fieldFor(info, value);
        if (column.isEmpty()) {
            anError = QStringLiteral("No member or incorrect member specified for the ") + info.rel.input +
                      QStringLiteral(" field.");
            return false;
        }
        if (info.measure) {
            d.MeasureFields << column;
            const std::optional<double> number = measureNumber(value);
            // A blank measure is accepted and keeps its place with an empty number, so the three
            // measure lists stay in step; text such as abc refuses the whole line.
            if (!number && !isBlank(value)) {
                anError = QStringLiteral("A measure value is not numeric");
                return false;
            }
            d.MeasureValues << value;
            d.MeasureNumbers.push_back(number);
        } else {
            d.DimensionFields << column;
            d.InputValues << value;
            d.MemberNames << memberNameIn(info, value);
        }
    }
    // Defaults must come after the field rules: the removal below keeps the first entry of a
    // dimension, and that has to be the file's.
    for (const RuleInfo& info : defaultRules_) {
        const QString column = fieldFor(info, info.rel.Member);
        if (column.isEmpty()) continue;
        if (info.measure) {
            d.MeasureFields << column;
            d.MeasureValues << info.rel.Member;
            d.MeasureNumbers.push_back(measureNumber(info.rel.Member));
        } else {
            d.DimensionFields << column;
            d.InputValues << info.rel.Member;
            d.MemberNames << getMemberName(column, info.rel.Member);
        }
    }
    // A dimension given twice (by a field and by a "Default to" rule, or by two fields) takes the
    // member given first, the file's own, as its rows were always written with; a default is for a
    // dimension no field gives. A record with two conditions on one column would never find its
    // row again, and every overwrite would add one.
    for (qsizetype i = d.DimensionFields.size() - 1; i > 0; --i) {
        // With Region, Product, Region, i = 2 finds Region at 0 and removes the last entry from
        // all three lists; Product at 1 has no earlier twin. Going backwards keeps the indexes
        // still to be visited valid, and i > 0 keeps the search start from turning negative, which
        // Qt would count from the end.
        if (d.DimensionFields.lastIndexOf(d.DimensionFields.at(i), i - 1) < 0) continue;
        d.DimensionFields.removeAt(i);
        d.InputValues.removeAt(i);
        d.MemberNames.removeAt(i);
    }
    std::swap(aData, d);
    return true;
}

}  // namespace vt::dataimport
