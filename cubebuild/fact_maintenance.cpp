// Keeping "Fact" in line with a model that changed since its rows were loaded: renamed members
// and measures, vanished measures, dimensions and members, and at least one row the cube can be
// built from.

#include "cubebuild/build_support.h"
#include "cubebuild/cub_file.h"
#include "cubebuild/fact_layout.h"
#include "common/global.h"
#include "dao/dao.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "runtime/numtext.h"

#include <QHash>
#include <QSet>

namespace vt {

using makecub::TransactionScope;

namespace {

const QString kFact = QStringLiteral("Fact");

// The texts that stand for members of one hierarchy in "Fact": captions (letter case ignored, as
// the model compares captions) and names (exact).
struct MemberTexts {
    QSet<QString> foldedCaptions;
    QSet<QString> names;
    bool matches(const QString& value) const {
        return names.contains(value) || foldedCaptions.contains(foldCase(value));
    }
};

MemberTexts textsOf(const HierarchyRef& hier, bool leavesOnly) {
    MemberTexts texts;
    for (int i = 1; i <= hier->memberCount(); ++i) {
        const MemberRef m = hier->memberAt(i);
        if (!m || (leavesOnly && m->childCount() > 0)) continue;
        texts.foldedCaptions.insert(foldCase(m->caption()));
        texts.names.insert(m->name());
    }
    return texts;
}

// Answers, per dimension column of "Fact", whether a value names a member in every hierarchy of
// the dimension; each distinct value is looked up once.
class DimensionValues {
public:
    DimensionValues(const DimensionRef& dimension, bool leavesOnly) {
        for (int h = 1; h <= dimension->hierarchyCount(); ++h)
            hierarchies_.push_back(textsOf(dimension->hierarchyAt(h), leavesOnly));
    }
    bool known(const QString& value) {
        auto it = seen_.constFind(value);
        if (it != seen_.constEnd()) return *it;
        bool ok = true;
        for (const auto& h : hierarchies_) ok = ok && h.matches(value);
        seen_.insert(value, ok);
        return ok;
    }

private:
    std::vector<MemberTexts> hierarchies_;
    QHash<QString, bool> seen_;
};

// The text columns of "Fact" that hold the members of a dimension of the cube, with their lookups.
std::vector<std::pair<int, DimensionValues>> dimensionColumns(dao::FieldCollection& fields, const CubeRef& cube,
                                                              bool leavesOnly) {
    std::vector<std::pair<int, DimensionValues>> columns;
    for (int f = 0; f < fields.Count(); ++f) {
        const auto field = fields.Item(f);
        if (field->Type() != dao::dbText) continue;
        if (const DimensionRef d = cube->dimensionByName(field->Name())) columns.emplace_back(f, DimensionValues(d, leavesOnly));
    }
    return columns;
}

}  // namespace

QString cubFile::nameToCaption(const HierarchyRef& aHier, const QString& aName) {
    const MemberRef m = aHier->memberBySmallName(aName);
    return m ? m->caption() : QString();
}

bool cubFile::checkFactForRenamedMembers() {
    const auto failure = makecub::trapStep("Private Sub checkFactForRenamedMembers()", [&] {
        if (!theCube_) raiseError(err::ObjectNotSet);
        makecub::StepDatabase db(theMDB_);
        auto fact = db->TableDefs().Item(kFact);

        // Measures: the column of a measure's former name takes the measure's caption; a measure
        // without such a column has nothing to carry over.
        // Other dimensions: one map of former to current names per dimension column, applied to
        // each row in one pass, so that names that were swapped end up swapped.
        struct Renames {
            int column = -1;
            QHash<QString, QString> newNames;
        };
        std::vector<Renames> dimensionRenames;
        for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
            const DimensionRef d = theCube_->dimensionAt(i);
            const bool isMeasures = d->dimensionType() == DIMENSION_TYPE_MEASURES;
            Renames renames;
            for (int h = 1; h <= d->hierarchyCount(); ++h) {
                const HierarchyRef hier = d->hierarchyAt(h);
                for (int m = 1; m <= hier->memberCount(); ++m) {
                    const MemberRef member = hier->memberAt(m);
                    const QString former = member->nameBeforeRename();
                    if (former.isEmpty()) continue;
                    if (isMeasures) {
                        if (fieldExists(*fact, former) && former != member->caption())
                            fact->Fields().Item(former)->setName(member->caption());
                    } else if (former != member->name() && !renames.newNames.contains(former)) {
                        renames.newNames.insert(former, member->name());
                    }
                }
            }
            if (isMeasures || renames.newNames.isEmpty() || !fieldExists(*fact, d->name())) continue;
            for (int f = 0; f < fact->Fields().Count(); ++f) {
                if (fact->Fields().Item(f)->Name() == d->name()) renames.column = f;
            }
            dimensionRenames.push_back(std::move(renames));
        }
        if (dimensionRenames.empty()) return;

        TransactionScope transaction;
        auto rs = db->OpenRecordset(kFact);
        auto& fields = rs->Fields();
        while (!rs->isEOF()) {
            bool editing = false;
            for (const auto& renames : dimensionRenames) {
                const Variant value = fields.Item(renames.column)->Value();
                if (!value.isString()) continue;
                auto it = renames.newNames.constFind(value.toString());
                if (it == renames.newNames.constEnd()) continue;
                if (!editing) rs->Edit();
                editing = true;
                fields.Item(renames.column)->setValue(*it);
            }
            if (editing) rs->Update();
            rs->MoveNext();
        }
        rs->Close();
        transaction.commit();
    });
    if (failure) lastError_ = *failure;
    return !failure;
}

bool cubFile::checkFactForRenamedDimensions() {
    const auto failure = makecub::trapStep("Private Sub checkFactForRenamedDimensions()", [&] {
        if (!theCube_) raiseError(err::ObjectNotSet);
        makecub::StepDatabase db(theMDB_);
        for (const QString& table : {kFact, QStringLiteral("deFact")}) {
            if (!tableExists(*db, table)) continue;
            auto def = db->TableDefs().Item(table);
            auto isText = [&](const QString& name) {
                return fieldExists(*def, name) && def->Fields().Item(name)->Type() == dao::dbText;
            };
            // The columns to move: a text column of the former name, and no column of the new name
            // that stays where it is.
            std::vector<std::pair<QString, QString>> moves;
            for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
                const DimensionRef d = theCube_->dimensionAt(i);
                const QString& former = d->nameBeforeRename();
                if (former.isEmpty() || former == d->name() || !isText(former)) continue;
                moves.emplace_back(former, d->name());
            }
            for (size_t before = moves.size() + 1; moves.size() < before;) {
                before = moves.size();
                QSet<QString> leaving;
                for (const auto& move : moves) leaving.insert(move.first);
                std::erase_if(moves, [&](const auto& move) { return fieldExists(*def, move.second) && !leaving.contains(move.second); });
            }
            // Through names of their own first, so that dimensions whose names were swapped keep
            // their columns.
            for (size_t k = 0; k < moves.size(); ++k)
                def->Fields().Item(moves[k].first)->setName(QStringLiteral("~renamed %1").arg(k + 1));
            for (size_t k = 0; k < moves.size(); ++k)
                def->Fields().Item(QStringLiteral("~renamed %1").arg(k + 1))->setName(moves[k].second);
        }
    });
    if (failure) lastError_ = *failure;
    return !failure;
}

bool cubFile::fixFact() {
    const auto failure = makecub::trapStep("Private Sub fixFact()", [&] {
        if (!theCube_) raiseError(err::ObjectNotSet);
        makecub::StepDatabase db(theMDB_);
        auto fact = db->TableDefs().Item(kFact);

        // Columns of measures that are gone.
        if (theCube_->measureDimension()) {
            const auto measures = makecub::measureMembers(theCube_);
            for (int f = fact->Fields().Count() - 1; f >= 0; --f) {
                const auto field = fact->Fields().Item(f);
                if (field->Type() != dao::dbDouble) continue;
                const bool found = std::any_of(measures.begin(), measures.end(),
                                               [&](const MemberRef& m) { return m->caption() == field->Name(); });
                if (!found) fact->Fields().Delete(field->Name());
            }
        }
        // Columns of dimensions that are gone.
        for (int f = fact->Fields().Count() - 1; f >= 0; --f) {
            const auto field = fact->Fields().Item(f);
            if (field->Type() != dao::dbDouble && !theCube_->dimensionByName(field->Name()))
                fact->Fields().Delete(field->Name());
        }

        // Rows whose members are gone. An empty (Null) value names no member; the row stays.
        auto rs = db->OpenRecordset(kFact);
        auto& fields = rs->Fields();
        auto checks = dimensionColumns(fields, theCube_, false);
        TransactionScope transaction;
        while (!rs->isEOF()) {
            bool keep = true;
            for (auto& [column, values] : checks) {
                const Variant value = fields.Item(column)->Value();
                if (value.isString() && !values.known(value.toString())) {
                    keep = false;
                    break;
                }
            }
            if (!keep) rs->Delete();
            rs->MoveNext();
        }
        rs->Close();
        transaction.commit();
    });
    if (failure) lastError_ = *failure;
    return !failure;
}

bool cubFile::checkForRecordInFactTable() {
    bool result = false;
    const auto failure = makecub::trapStep("Private Function checkForRecordInFactTable() As Boolean", [&] {
        if (!common::fileExists(theMDB_)) return;
        makecub::StepDatabase db(theMDB_);
        if (!tableExists(*db, kFact)) return;
        if (!theCube_) raiseError(err::ObjectNotSet);

        auto rs = db->OpenRecordset(kFact);
        auto& fields = rs->Fields();
        // A row qualifies when each of its dimension values is the name or the caption of a leaf
        // in every hierarchy of its dimension.
        auto checks = dimensionColumns(fields, theCube_, true);
        while (!rs->isEOF()) {
            bool qualifies = true;
            for (auto& [column, values] : checks) {
                const Variant value = fields.Item(column)->Value();
                if (!value.isString() || !values.known(value.toString())) {
                    qualifies = false;
                    break;
                }
            }
            if (qualifies) {
                result = true;
                return;
            }
            rs->MoveNext();
        }

        // None does: add a row with the first leaf of every dimension and 0 for every measure.
        auto fact = db->TableDefs().Item(kFact);
        rs->AddNew();
        for (int i = 1; i <= theCube_->dimensionCount(); ++i) {
            const DimensionRef d = theCube_->dimensionAt(i);
            if (d->dimensionType() == DIMENSION_TYPE_MEASURES || d->hierarchyCount() == 0) continue;
            const HierarchyRef first = d->hierarchyAt(1);
            if (first->levelCount() == 0 || !fieldExists(*fact, d->name())) continue;
            MemberRef member = first->levelAt(1)->memberAt(1);
            if (!member) continue;
            while (member->childCount() > 0) member = member->childAt(1);
            rs->setValue(d->name(), member->name());
        }
        for (const MemberRef& m : makecub::storedMeasures(theCube_)) {
            if (fieldExists(*fact, m->caption())) rs->setValue(m->caption(), 0.0);
        }
        rs->Update();
        rs->Close();
        result = true;
    });
    if (failure) {
        lastError_ = *failure;
        return false;
    }
    return result;
}

}  // namespace vt
