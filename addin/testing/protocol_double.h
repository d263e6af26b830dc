#pragma once
// A wizard control double for the host form tests: it answers only the members and events of the
// protocol it is registered with (names compared exactly), records every property write and call in
// order, and raises its events on command. Registered by ProgID like the real control libraries.
//
//     auto& d = ProtocolDouble::install(kPivotProtocol);   // registers the ProgID
//     ... show the host form ...
//     EXPECT_EQ(ProtocolDouble::last(kPivotProtocol.progId)->log(), QStringList({...}));
//     ProtocolDouble::last(...)->raise("PivotResult", {true});

#include "runtime/variant.h"
#include "ui/latebound.h"
#include "ui/usercontrol.h"

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace vt::vtmain::testing {

struct Protocol {
    const char* progId = nullptr;
    QStringList properties;
    QStringList methods;
    QStringList events;
};

extern const Protocol kDataImportProtocol;
extern const Protocol kPivotProtocol;
extern const Protocol kCubeWizardProtocol;
extern const Protocol kBriefingBookProtocol;
extern const Protocol kDataEntryProtocol;
extern const Protocol kOrganizerProtocol;

class ProtocolDouble : public ui::UserControl, public ui::DynamicObject {
    Q_OBJECT
public:
    ProtocolDouble(ui::Form* form, const QString& name, int index = -1);
    ~ProtocolDouble() override;

    // Registers the protocol's ProgID with the control factory; the instances it makes are found
    // with last().
    static void install(const Protocol& protocol);
    static void uninstall(const Protocol& protocol);
    static ProtocolDouble* last(const char* progId);
    // Every instance made since the last reset, per ProgID.
    static int created(const char* progId);
    // The log of the last instance made for the ProgID, also once that instance is gone with its
    // form.
    static QStringList lastLog(const char* progId);
    static void resetAll();
    // What the instances made from now on answer (answers, below).
    static QMap<QString, Variant>& defaultAnswers(const char* progId);

    // "let name=value" (objects as "<object>", nothing as "<nothing>") and "call name(args)".
    const QStringList& log() const { return *log_; }
    void clearLog() { log_->clear(); }
    Variant value(const QString& property) const { return values_.value(property); }
    // What a call or a property read answers, or does besides being recorded.
    QMap<QString, std::function<Variant(QList<Variant>&)>> onCall;
    QMap<QString, Variant> answers;
    void raise(const QString& event, QList<Variant> args = {});

    // DynamicObject
    bool dynGet(const QString& name, Variant& out) override;
    bool dynLet(const QString& name, const Variant& value) override;
    bool dynCall(const QString& name, QList<Variant>& args, Variant& out) override;
    bool dynConnect(const QString& eventName, ui::LateHandler handler) override;

private:
    Protocol protocol_;
    std::shared_ptr<QStringList> log_ = std::make_shared<QStringList>();  // kept by the registry too
    QMap<QString, Variant> values_;
    QMap<QString, QList<ui::LateHandler>> handlers_;
};

}  // namespace vt::vtmain::testing
