#pragma once
// Shared by the model's sources only: the trap around the model's operations and small helpers.

#include "model/calculated_cell.h"
#include "model/cube.h"
#include "model/dimension.h"
#include "model/hierarchy.h"
#include "model/level.h"
#include "model/member.h"
#include "model/model_library.h"
#include "model/property.h"
#include "common/global.h"
#include "runtime/deliverable.h"
#include "runtime/error.h"

#include <vector>

namespace vt::model {

// An operation of the model runs under the common error trap: a failure it does not handle itself
// is reported through the library's error report and the operation returns the value its result
// held (the empty value unless the body says otherwise):
//
//     MemberRef Hierarchy::memberAt(int Index) {
//         MODEL_TRAP_BEGIN
//         ...
//         return m;
//         MODEL_TRAP_END(nullptr)
//     }
void reportTrapped(const char* module, const char* procedure);

#define MODEL_TRAP_BEGIN                                                        \
    {                                                                           \
        ::vt::ProjectScope modelProjectScope_(::vt::model::deliverable());      \
        try {
#define MODEL_TRAP_END(...)                                                     \
        }                                                                       \
        catch (...) {                                                           \
            ::vt::model::reportTrapped(__FILE__, __PRETTY_FUNCTION__);          \
        }                                                                       \
    }                                                                           \
    return __VA_ARGS__;

// Raises "Object variable not set" (91) when a required object is missing.
template <class P>
inline void requireObject(const P& p) {
    if (!p) raiseError(err::ObjectNotSet);
}

inline QString keyOf(const QString& nameOrPath) { return QStringLiteral("K") + nameOrPath; }

// Removes the first text equal to `text` (exact compare); false when none is.
bool removeFirstText(TextCollection& list, const QString& text);

// Appends every descendant of theMem, each child followed by its own descendants, children in
// child-list order. theMem itself is not appended.
void appendDescendants(const MemberRef& theMem, std::vector<MemberRef>& out);

// Files the named item at `position` under "K" + newName, where it stays. When another item
// already has that name (keys ignore case), raises 457 naming the clash and changes nothing.
template <class T>
void refileNamed(BasicCollection<T>& collection, int position, const QString& newName, const char* kind,
                 const QString& owner) {
    const T* holder = collection.find(keyOf(newName));
    if (holder && *holder != collection.item(position))
        raiseError(err::DuplicateKey,
                   QStringLiteral("The name %1 is already used by another %2 of %3").arg(newName, QLatin1String(kind), owner));
    collection.rekey(collection.keyAt(position), keyOf(newName));
}

}  // namespace vt::model
