#pragma once
// COM add-ins: the connection interface the host calls on an add-in object (the old platform's
// IDTExtensibility2) and the list of COM add-ins a host knows, connects at start, and disconnects
// from its COM add-ins dialog or at shutdown.
//
// An add-in deliverable implements ComAddIn and registers itself by its programmatic identifier:
//
//   class Menus : public vt::sheet::ComAddIn { ... };
//   addIns.add("VmMain.Menus", "Vantrel Tessivo", [] { return std::make_shared<Menus>(); });
//
// The host program (host/) links the deliverable VtMain when its CMake target carries the
// property VT_COM_ADDIN_REGISTER, the full name of its registration function, e.g.
//   set_target_properties(VtMain PROPERTIES VT_COM_ADDIN_REGISTER "vt::vtmain::registerComAddIn")
// and calls that function, which the deliverable defines as
//   void vt::vtmain::registerComAddIn(vt::sheet::ComAddIns& addIns);
//
// Order at start: OnConnection(Application, ext_cm_Startup, ...) for each add-in in the order
// they were added, then OnStartupComplete for each. At shutdown: OnBeginShutdown for each, then
// OnDisconnection(ext_dm_HostShutdown) for each. A failure thrown out of a handler is contained
// (recorded in the application's event log failures) and the host goes on; an add-in whose
// OnConnection failed is not connected.

#include "runtime/variant.h"
#include "sheet/constants.h"
#include "sheet/fwd.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace vt::sheet {

// How an add-in is connected.
constexpr int ext_cm_AfterStartup = 0;
constexpr int ext_cm_Startup = 1;
constexpr int ext_cm_External = 2;
constexpr int ext_cm_CommandLine = 3;

class ComAddIn {
public:
    virtual ~ComAddIn() = default;
    virtual void OnConnection(const ApplicationRef& Application, int ConnectMode, const ObjectRef& AddInInst,
                              VariantArray& custom) = 0;
    // RemoveMode: ext_dm_HostShutdown (0) or ext_dm_UserClosed (1).
    virtual void OnDisconnection(int RemoveMode, VariantArray& custom) = 0;
    virtual void OnAddInsUpdate(VariantArray& custom) {}
    virtual void OnStartupComplete(VariantArray& custom) {}
    virtual void OnBeginShutdown(VariantArray& custom) {}
};

class ComAddIns {
public:
    using Factory = std::function<std::shared_ptr<ComAddIn>()>;
    explicit ComAddIns(ApplicationRef app) : app_(std::move(app)) {}
    ComAddIns(const ComAddIns&) = delete;
    ComAddIns& operator=(const ComAddIns&) = delete;

    // Makes an add-in known (not connected). A second registration of the same identifier
    // replaces the first while it is not connected.
    void add(const QString& progId, const QString& description, Factory create);
    QStringList progIds() const;
    QString description(const QString& progId) const;
    bool isConnected(const QString& progId) const;
    // The connected add-in object; nullptr when it is not connected.
    std::shared_ptr<ComAddIn> object(const QString& progId) const;

    // Creates the add-in object and calls OnConnection; false when the add-in is unknown, already
    // connected or its connection failed.
    bool connect(const QString& progId, int connectMode = ext_cm_AfterStartup);
    // OnDisconnection(removeMode), then the object is released; false when it was not connected.
    bool disconnect(const QString& progId, int removeMode = ext_dm_UserClosed);

    // The host's start and end.
    void connectAll();              // each known add-in, ext_cm_Startup
    void startupComplete();         // OnStartupComplete for each connected add-in
    void beginShutdown();           // OnBeginShutdown for each connected add-in
    void disconnectAll(int removeMode = ext_dm_HostShutdown);

private:
    struct Entry {
        QString progId, description;
        Factory create;
        std::shared_ptr<ComAddIn> object;
    };
    Entry* find(const QString& progId);
    const Entry* find(const QString& progId) const;
    // Runs one handler with its failure contained.
    bool call(const Entry& e, const char* handler, const std::function<void(ComAddIn&)>& f);

    ApplicationRef app_;
    std::vector<Entry> entries_;
};

}  // namespace vt::sheet
