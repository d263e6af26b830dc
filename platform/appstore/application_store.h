#pragma once
// applicationStore: the items of one application (templates, cube models, profiles, pointer
// files, workbooks, ...) kept as whole files inside one store file, "Vantrel.VTS" in the
// application directory.
//
// An item is known by its type (an eFileType value; any integer is stored) and its name, which
// is compared without regard to letter case and kept as written. Items of a type are listed in
// the order they were added; replacing an item keeps its place. Every call opens the store file,
// works in one transaction and closes the file again before it returns, so the file is free for
// copying between calls.
//
// Absent things are not errors: an empty store path, a missing store file or a missing item give
// 0, "" or False (only addItem needs an existing store: error 53). Real failures raise the
// runtime's error object: a file that is not a store (321), a missing source file (53), an item
// name that is empty, longer than 255 characters, or not a plain file name (5), a target that
// cannot be written (the file layer's 70, 75, 76).
//
//     vt::applicationStore store;
//     store.addItem(storePath, "Sales", tempFile, 1);
//     if (!store.extractItem(storePath, "Sales", target, 1)) ...

#include "runtime/variant.h"

#include <QString>
#include <cstdint>

namespace vt {

class applicationStore : public Object {
public:
    static constexpr const char* classId = "{628C709C-4E04-434E-BB35-3C52F9E789B6}";
    static constexpr const char* interfaceId = "{2F1BCF81-9F5C-40D5-B186-B37402172C63}";

    // Creates an empty store; a valid store already there is left alone.
    void createStore(const QString& store);
    // The source file's whole content becomes the item, replacing an item of the same name and
    // type in its place. Returns the name as stored. The source file stays.
    QString addItem(const QString& store, const QString& name, const QString& sourceFile, int32_t type);
    // Writes the item's bytes to the target file, replacing it. False (target untouched) when the
    // store path or name is empty, the store file is missing or there is no such item.
    bool extractItem(const QString& store, const QString& name, const QString& targetFile, int32_t type);
    int32_t itemCount(const QString& store, int32_t type);
    // True when an item was removed.
    bool deleteItem(const QString& store, const QString& name, int32_t type);
    // The stored name, or "" when there is no such item.
    QString findItem(const QString& store, const QString& name, int32_t type);
    // The name of the index-th item of the type (from 1); "" when out of range.
    QString itemName(const QString& store, int32_t index, int32_t type);
    // Rewrites the file compactly; a missing file does nothing.
    void optimizeStore(const QString& store);
};

}  // namespace vt
