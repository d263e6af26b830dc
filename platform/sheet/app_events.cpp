// How the application raises events: the sheet's own event first, then the workbook's, then the
// application's, each logged with its arguments and Cancel after the handlers.

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

namespace {

QString nameOf(const SheetRef& s) { return s ? s->Name() : QString(); }
QString nameOf(const WorkbookRef& wb) { return wb && wb->alive() ? wb->Name() : QString(); }
QString nameOf(const RangeRef& r) { return r ? r->Address() : QString(); }

template <class Sink>
void raise(Application& app, EventSource<Sink>& source, const QString& sourceName, const QString& event,
           const QStringList& args, bool* cancel, const std::function<void(Sink&)>& call) {
    source.dispatch(call, [&](const QString& what) { app.containFailure(sourceName + QLatin1Char('.') + event, what); });
    app.eventLog().add(LoggedEvent{sourceName, event, args, cancel ? *cancel : false});
}

const QString kApp = QStringLiteral("Application");

}  // namespace

void Application::raiseSheetActivation(const SheetRef& from, const SheetRef& to) {
    if (from && from->alive()) {
        auto wb = from->workbookRef();
        if (auto ws = std::dynamic_pointer_cast<Worksheet>(from))
            raise<WorksheetEvents>(*this, ws->events(), from->qualifiedName(), QStringLiteral("Deactivate"), {}, nullptr,
                                   [](WorksheetEvents& s) { s.Deactivate(); });
        if (wb)
            raise<WorkbookEvents>(*this, wb->events(), nameOf(wb), QStringLiteral("SheetDeactivate"), {nameOf(from)},
                                  nullptr, [&](WorkbookEvents& s) { s.SheetDeactivate(from); });
        raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("SheetDeactivate"), {nameOf(from)}, nullptr,
                                 [&](ApplicationEvents& s) { s.SheetDeactivate(from); });
    }
    if (to && to->alive()) {
        auto wb = to->workbookRef();
        if (auto ws = std::dynamic_pointer_cast<Worksheet>(to))
            raise<WorksheetEvents>(*this, ws->events(), to->qualifiedName(), QStringLiteral("Activate"), {}, nullptr,
                                   [](WorksheetEvents& s) { s.Activate(); });
        if (wb)
            raise<WorkbookEvents>(*this, wb->events(), nameOf(wb), QStringLiteral("SheetActivate"), {nameOf(to)},
                                  nullptr, [&](WorkbookEvents& s) { s.SheetActivate(to); });
        raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("SheetActivate"), {nameOf(to)}, nullptr,
                                 [&](ApplicationEvents& s) { s.SheetActivate(to); });
    }
}

void Application::raiseSheetChange(const WorksheetRef& sheet, const RangeRef& target) {
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(*this, sheet->events(), sheet->qualifiedName(), QStringLiteral("Change"), {nameOf(target)},
                           nullptr, [&](WorksheetEvents& s) { s.Change(target); });
    if (wb && wb->alive())
        raise<WorkbookEvents>(*this, wb->events(), nameOf(wb), QStringLiteral("SheetChange"),
                              {nameOf(sh), nameOf(target)}, nullptr, [&](WorkbookEvents& s) { s.SheetChange(sh, target); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("SheetChange"), {nameOf(sh), nameOf(target)}, nullptr,
                             [&](ApplicationEvents& s) { s.SheetChange(sh, target); });
}

void Application::raiseSelectionChange(const WorksheetRef& sheet, const RangeRef& target) {
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(*this, sheet->events(), sheet->qualifiedName(), QStringLiteral("SelectionChange"),
                           {nameOf(target)}, nullptr, [&](WorksheetEvents& s) { s.SelectionChange(target); });
    if (wb && wb->alive())
        raise<WorkbookEvents>(*this, wb->events(), nameOf(wb), QStringLiteral("SheetSelectionChange"),
                              {nameOf(sh), nameOf(target)}, nullptr,
                              [&](WorkbookEvents& s) { s.SheetSelectionChange(sh, target); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("SheetSelectionChange"), {nameOf(sh), nameOf(target)},
                             nullptr, [&](ApplicationEvents& s) { s.SheetSelectionChange(sh, target); });
}

bool Application::raiseBeforeDoubleClick(const WorksheetRef& sheet, const RangeRef& target) {
    bool cancel = false;
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(*this, sheet->events(), sheet->qualifiedName(), QStringLiteral("BeforeDoubleClick"),
                           {nameOf(target)}, &cancel, [&](WorksheetEvents& s) { s.BeforeDoubleClick(target, cancel); });
    if (wb && wb->alive())
        raise<WorkbookEvents>(*this, wb->events(), nameOf(wb), QStringLiteral("SheetBeforeDoubleClick"),
                              {nameOf(sh), nameOf(target)}, &cancel,
                              [&](WorkbookEvents& s) { s.SheetBeforeDoubleClick(sh, target, cancel); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("SheetBeforeDoubleClick"),
                             {nameOf(sh), nameOf(target)}, &cancel,
                             [&](ApplicationEvents& s) { s.SheetBeforeDoubleClick(sh, target, cancel); });
    return cancel;
}

void Application::raiseWorkbookActivate(const WorkbookRef& wb) {
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(*this, wb->events(), n, QStringLiteral("Activate"), {}, nullptr,
                          [](WorkbookEvents& s) { s.Activate(); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("WorkbookActivate"), {n}, nullptr,
                             [&](ApplicationEvents& s) { s.WorkbookActivate(wb); });
}

void Application::raiseWorkbookDeactivate(const WorkbookRef& wb) {
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(*this, wb->events(), n, QStringLiteral("Deactivate"), {}, nullptr,
                          [](WorkbookEvents& s) { s.Deactivate(); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("WorkbookDeactivate"), {n}, nullptr,
                             [&](ApplicationEvents& s) { s.WorkbookDeactivate(wb); });
}

void Application::raiseWorkbookOpen(const WorkbookRef& wb) {
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("WorkbookOpen"), {nameOf(wb)}, nullptr,
                             [&](ApplicationEvents& s) { s.WorkbookOpen(wb); });
}

bool Application::raiseWorkbookBeforeClose(const WorkbookRef& wb) {
    bool cancel = false;
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(*this, wb->events(), n, QStringLiteral("BeforeClose"), {}, &cancel,
                          [&](WorkbookEvents& s) { s.BeforeClose(cancel); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("WorkbookBeforeClose"), {n}, &cancel,
                             [&](ApplicationEvents& s) { s.WorkbookBeforeClose(wb, cancel); });
    return cancel;
}

bool Application::raiseWorkbookBeforeSave(const WorkbookRef& wb, bool saveAsUI) {
    bool cancel = false;
    const QString n = nameOf(wb);
    const QString ui = saveAsUI ? QStringLiteral("True") : QStringLiteral("False");
    raise<WorkbookEvents>(*this, wb->events(), n, QStringLiteral("BeforeSave"), {ui}, &cancel,
                          [&](WorkbookEvents& s) { s.BeforeSave(saveAsUI, cancel); });
    raise<ApplicationEvents>(*this, events_, kApp, QStringLiteral("WorkbookBeforeSave"), {n, ui}, &cancel,
                             [&](ApplicationEvents& s) { s.WorkbookBeforeSave(wb, saveAsUI, cancel); });
    return cancel;
}

}  // namespace vt::sheet
