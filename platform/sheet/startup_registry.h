#pragma once
// The host's start-up entries in the registry, where the add-in reads them: values "OPEN",
// "OPEN1", ... under HKCU "Software\Microsoft\Office\<version>\Excel\Options".

#include "sheet/addins.h"

namespace vt::sheet {

QString startupOptionsKey(const QString& version);

class RegistryStartupEntries : public StartupEntries {
public:
    QStringList names(const QString& version) override;  // in the order they were written
    QString value(const QString& version, const QString& name) override;
    void setValue(const QString& version, const QString& name, const QString& value) override;
    void remove(const QString& version, const QString& name) override;
};

}  // namespace vt::sheet
