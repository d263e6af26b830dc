#pragma once
// The OLAP store library's objects and the collection they hand out. Every collection is counted
// from 0: `count()` and `item(index)`. Objects are reference counted; everything reached from an
// open cube (its session, dimensions, hierarchies, levels, members) keeps that cube open, and the
// same member asked for twice is the same object.
//
//   auto cn = std::make_shared<vt::olap::KConnection>();
//   cn->openLocalCube(cn->providers().item(1)->name(), "/apps/Sales.cub");
//   KSessionRef s = cn->catalogs().item(0)->cubes().item(0)->session();
//   for (int i = 0; i < s->dimensions().count(); ++i) qDebug() << s->dimensions().item(i)->uniqueName();

#include "olap/olap_error.h"
#include "runtime/variant.h"

#include <QString>
#include <memory>
#include <vector>

namespace vt::olap {

class KConnection;
class KProvider;
class KCatalog;
class KCube;
class KSession;
class KDimension;
class KHierarchy;
class KLevel;
class KMember;
class KMemberSet;
class KMeasure;
class KCommand;
class KAxis;
class KAxisDimension;
class KResult;
class KResultAxis;
class KPosition;
class KMDStore;
class KMDContext;

using KConnectionRef = std::shared_ptr<KConnection>;
using KProviderRef = std::shared_ptr<KProvider>;
using KCatalogRef = std::shared_ptr<KCatalog>;
using KCubeRef = std::shared_ptr<KCube>;
using KSessionRef = std::shared_ptr<KSession>;
using KDimensionRef = std::shared_ptr<KDimension>;
using KHierarchyRef = std::shared_ptr<KHierarchy>;
using KLevelRef = std::shared_ptr<KLevel>;
using KMemberRef = std::shared_ptr<KMember>;
using KMemberSetRef = std::shared_ptr<KMemberSet>;
using KMeasureRef = std::shared_ptr<KMeasure>;
using KCommandRef = std::shared_ptr<KCommand>;
using KAxisRef = std::shared_ptr<KAxis>;
using KAxisDimensionRef = std::shared_ptr<KAxisDimension>;
using KResultRef = std::shared_ptr<KResult>;
using KPositionRef = std::shared_ptr<KPosition>;
using KMDStoreRef = std::shared_ptr<KMDStore>;

// Raises the library's error for an index outside 0 to count - 1.
[[noreturn]] void raiseIndexOutOfRange(int index, int count);

// A collection counted from 0. `find` looks an item up by name without regard to case (nothing
// when none has it); the collections that Parts index by name add their own `item(name)`.
template <class T>
class KList {
public:
    KList() = default;
    explicit KList(std::vector<std::shared_ptr<T>> items) : items_(std::move(items)) {}

    int count() const { return static_cast<int>(items_.size()); }
    std::shared_ptr<T> item(int index) const {
        if (index < 0 || index >= count()) raiseIndexOutOfRange(index, count());
        return items_[index];
    }
    std::shared_ptr<T> find(const QString& name) const {
        for (const auto& i : items_)
            if (i->name().compare(name, Qt::CaseInsensitive) == 0) return i;
        return nullptr;
    }
    std::shared_ptr<T> findUnique(const QString& uniqueName) const {
        for (const auto& i : items_)
            if (i->uniqueName().compare(uniqueName, Qt::CaseInsensitive) == 0) return i;
        return nullptr;
    }
    const std::vector<std::shared_ptr<T>>& items() const { return items_; }
    std::vector<std::shared_ptr<T>>& items() { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::shared_ptr<T>> items_;
};

// A name in brackets with "]" written as "]]".
QString bracketName(const QString& name);

}  // namespace vt::olap
