/*
 * Plays the wizard controls for host form tests. Installing a protocol registers a factory for its
 * ProgID; each control the factory makes is entered in a process-wide registry, through which
 * tests find the newest instance and its log. The host form reaches the control by name through
 * the dyn functions, which refuse whatever the protocol does not list. The registry outlives forms
 * and tests, so resetAll has to run between tests.
 */
#include "addin/testing/protocol_double.h"

#include "ui/factory.h"

#include <map>

namespace vt::vtmain::testing {

// The fields are ProgID, properties, methods and events, in that order. Case counts: "Begin" here
// and "begin" in the data entry protocol are different names.
const Protocol kDataImportProtocol{"VmDataImport.VmDataImportCtrl",
                                   {"SelectedApp", "XLApp"},
                                   {"Begin", "DoCancel", "LoadProfile"},
                                   {"stepDescription", "wizardResult", "FormMinimize", "RestoreForm"}};
const Protocol kPivotProtocol{"VmPivotWizard.VmPivotWizardCtrl", {"ApplicationPath", "xlApp"}, {"Begin"}, {"wizardStep", "PivotResult"}};
const Protocol kCubeWizardProtocol{"VmExcelCube.VmExcelCubeCtrl",
                                   {"storePath", "excelApplication", "openExisting", "cubeModel", "editorMode", "startStep"},
                                   {"startWizard"},
                                   {"minimizeForm", "restoreForm", "stepDescription", "wizardResult"}};
const Protocol kBriefingBookProtocol{"VmBriefBookWizard.VmBriefBookWizardCtrl",
                                     {"ApplicationPath"},
                                     {"begin", "loadBB", "KillObjects"},
                                     {"stepDescription", "wizardResult"}};
const Protocol kDataEntryProtocol{"VmDataEntry.VmDataEntryCtrl",
                                  {"selectedApp", "theXLApp"},
                                  {"begin"},
                                  {"startDataEntry", "stepDescription", "wizardResult"}};
// With no events listed, dynConnect refuses every event name for this control.
const Protocol kOrganizerProtocol{"VmAppOrganizer.VmAppOrganizerCtrl",
                                  {"theXLApp", "auditSelected", "cubeSelected"},
                                  {"setApp", "getAutoSaveDescription", "import", "exportSelected", "backup", "restore",
                                   "deleteSelected", "duplicateSelected", "showSelectedAuditTrail", "documentSelectedCube",
                                   "restoreAutoSave"},
                                  {}};

namespace {

struct Registry {
    std::map<QString, Protocol> protocols;
    // A QPointer turns null when its control is destroyed, but the entry stays in the list. The
    // count thus includes controls that are gone, and last() can return nullptr even after one was
    // made.
    std::map<QString, QList<QPointer<ProtocolDouble>>> made;
    // Shared with the control, so the log can still be read after the form has destroyed it.
    std::map<QString, std::shared_ptr<QStringList>> lastLogs;
    std::map<QString, QMap<QString, Variant>> answers;
};
Registry& registry() {
    static Registry r;
    return r;
}

QString describe(const Variant& v) {
    // The order decides for a value that meets several tests: nothing comes before object, and
    // object before empty.
    if (v.isNothing()) return QStringLiteral("<nothing>");
    if (v.isObject()) return QStringLiteral("<object>");
    if (v.isEmpty()) return QStringLiteral("<empty>");
    return v.toString();
}

}  // namespace

ProtocolDouble::ProtocolDouble(ui::Form* form, const QString& name, int index) : UserControl(form, name, index) {}

ProtocolDouble::~ProtocolDouble() = default;

void ProtocolDouble::install(const Protocol& protocol) {
    const QString id = QString::fromLatin1(protocol.progId);
    registry().protocols[id] = protocol;
    // The factory captures only the ProgID and looks the protocol up when a control is made, so
    // installing another protocol under the same ProgID applies to later controls.
    ui::registerProgId(id, [id](ui::ControlHost& host, const QString& name, ui::Geom g, ui::ControlBase* container, int index) {
        ProtocolDouble* d = host.add<ProtocolDouble>(name, g, container, index);
        d->protocol_ = registry().protocols.at(id);
        // The default answers are copied, so they must be set before the form creates its control;
        // later changes do not reach it.
        d->answers = registry().answers[id];
        registry().made[id].append(d);
        registry().lastLogs[id] = d->log_;
        return d;
    });
}

// Only the ProgID goes; instances, logs and default answers stay until resetAll.
void ProtocolDouble::uninstall(const Protocol& protocol) { ui::unregisterProgId(QString::fromLatin1(protocol.progId)); }

ProtocolDouble* ProtocolDouble::last(const char* progId) {
    auto& list = registry().made[QString::fromLatin1(progId)];
    return list.isEmpty() ? nullptr : list.last().data();
}

int ProtocolDouble::created(const char* progId) {
    return static_cast<int>(registry().made[QString::fromLatin1(progId)].size());
}

QStringList ProtocolDouble::lastLog(const char* progId) {
    const auto log = registry().lastLogs.find(QString::fromLatin1(progId));
    return log == registry().lastLogs.end() ? QStringList() : *log->second;
}

void ProtocolDouble::resetAll() {
    for (auto& [id, p] : registry().protocols) ui::unregisterProgId(id);
    registry().protocols.clear();
    registry().made.clear();
    registry().lastLogs.clear();
    registry().answers.clear();
}

QMap<QString, Variant>& ProtocolDouble::defaultAnswers(const char* progId) {
    return registry().answers[QString::fromLatin1(progId)];
}

void ProtocolDouble::raise(const QString& event, QList<Variant> args) {
    // The loop runs over a copy and touches no member afterwards, so a handler may connect further
    // handlers or destroy this control by unloading its form.
    const QList<ui::LateHandler> handlers = handlers_.value(event);
    for (const auto& h : handlers) h(args);
}

bool ProtocolDouble::dynGet(const QString& name, Variant& out) {
    if (!protocol_.properties.contains(name)) return false;
    // A prepared answer wins over a value the host has written, and a property with neither reads
    // as a default Variant. Reads are not logged.
    out = answers.contains(name) ? answers.value(name) : values_.value(name);
    return true;
}

bool ProtocolDouble::dynLet(const QString& name, const Variant& value) {
    if (!protocol_.properties.contains(name)) return false;
    // The value is stored even when a prepared answer hides it from dynGet; value() still returns
    // it.
    values_[name] = value;
    *log_ << QStringLiteral("let %1=%2").arg(name, describe(value));
    return true;
}

bool ProtocolDouble::dynCall(const QString& name, QList<Variant>& args, Variant& out) {
    if (!protocol_.methods.contains(name)) return false;
    QStringList shown;
    // The arguments are logged before onCall runs, because it receives them by reference and may
    // change them.
    for (const Variant& a : args) shown << describe(a);
    *log_ << QStringLiteral("call %1(%2)").arg(name, shown.join(QStringLiteral(", ")));
    // A function in onCall wins over a fixed answer. With neither, the call still succeeds and out
    // keeps what the caller put there.
    if (onCall.contains(name))
        out = onCall.value(name)(args);
    else if (answers.contains(name))
        out = answers.value(name);
    return true;
}

bool ProtocolDouble::dynConnect(const QString& eventName, ui::LateHandler handler) {
    if (!protocol_.events.contains(eventName)) return false;
    // Handlers are appended, so several connections to one event all run, in the order they were
    // made.
    handlers_[eventName].append(std::move(handler));
    return true;
}

}  // namespace vt::vtmain::testing
