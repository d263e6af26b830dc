#pragma once
// Seeding keys and values: the installation's machine defaults, and the fixtures of tests.
// Seeding writes even while HKLM is read-only (it stands for the installation, which may).
//
//   vt::reg::seedKey(vt::reg::Root::LocalMachine, "Software\\Vantrel\\Defaults",
//                    {vt::reg::SeedValue::text("ApplicationDir", appDir),
//                     vt::reg::SeedValue::dword("ExcelHnd", 0)});

#include "registry/registry.h"

#include <QStringList>
#include <initializer_list>
#include <vector>

namespace vt::reg {

struct SeedValue {
    QString name;
    uint32_t type = Sz;
    QByteArray data;

    static SeedValue text(const QString& name, const QString& value) { return {name, Sz, textData(value)}; }
    static SeedValue expandText(const QString& name, const QString& value) { return {name, ExpandSz, textData(value)}; }
    static SeedValue multiText(const QString& name, const QStringList& values) { return {name, MultiSz, multiTextData(values)}; }
    static SeedValue dword(const QString& name, int32_t value) { return {name, Dword, dwordData(value)}; }
    // A Boolean as the system stores it with type letter "B": 2 bytes, all bits set for True.
    static SeedValue boolean(const QString& name, bool value) {
        return {name, Binary, value ? QByteArray("\xFF\xFF", 2) : QByteArray(2, '\0')};
    }
    static SeedValue binary(const QString& name, const QByteArray& value) { return {name, Binary, value}; }
};

// Creates the key (and the keys above it) and writes the values in the order given. Answers the
// first failing status, else 0.
int32_t seedKey(Root root, const QString& path, const std::vector<SeedValue>& values = {});

// The user's "Software\Vantrel\Defaults" key with `ApplicationDir` and `Installed`.
int32_t seedUserDefaults(const QString& applicationDir, const QString& installedDir);

// HKCR ".pdf" naming a document class whose open command is `openCommand` (the desktop opener
// with the document's path quoted as "%1" by default).
int32_t seedPdfOpener(const QString& openCommand = QStringLiteral("xdg-open \"%1\""));

}  // namespace vt::reg
