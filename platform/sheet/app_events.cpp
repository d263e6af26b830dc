// How the application raises events: the sheet's own event first, then the workbook's, then the
// application's, each logged with its arguments and Cancel after the handlers.

#include "sheet/application.h"
#include "sheet/range.h"
#include "sheet/workbook.h"
#include "sheet/worksheet.h"

namespace vt::sheet {

namespace {

QString nameOf(const SheetRef& s) { return s ? s->Name() : QString(); }
// A closed workbook gives an empty name, as a null one does, so logging stays possible after a
// handler has closed it.
QString nameOf(const WorkbookRef& wb) { return wb && wb->alive() ? wb->Name() : QString(); }
QString nameOf(const RangeRef& r) { return r ? r->Address() : QString(); }

// What an event is logged as: the source's name and the arguments, put into words only when
// someone listens or the log records.
using Words = std::function<QStringList()>;

// Runs one event at one level: the handlers first, then the log entry. The first item of words is
// the source's name and the rest are the arguments; cancel is null for events that cannot be
// cancelled.
template <class Sink>
void raise(Application& app, EventSource<Sink>& source, const Words& words, const QString& event, bool* cancel,
           const std::function<void(Sink&)>& call) {
    const bool logging = recordsEvents(app);
    if (source.empty() && !logging) return;
    // The second callback gives containFailure a label built from source and event, such as
    // Application.SheetChange, with the failure's text.
    source.dispatch(
        call, [&](const QString& what) { app.containFailure(words().value(0) + QLatin1Char('.') + event, what); });
    if (logging) {
        // Built after the handlers, so names taken inside the lambda show what the handlers left,
        // such as a new sheet name. Taking off the first item leaves only the arguments:
        // {Application, Book1, True} is logged with source Application and arguments Book1 and
        // True.
        QStringList w = words();
        const QString name = w.takeFirst();
        eventRaised(app, LoggedEvent{name, event, w, cancel ? *cancel : false});
    }
}

const QString kApp = QStringLiteral("Application");

}  // namespace

// The whole Deactivate round, at all its levels, ends before the Activate round begins. Either
// sheet may be null or no longer alive, and its half is then skipped.
void Application::raiseSheetActivation(const SheetRef& from, const SheetRef& to) {
    if (from && from->alive()) {
        auto wb = from->workbookRef();
        // Only a worksheet has events of its own here; for another kind of sheet the round starts
        // at the workbook.
        if (auto ws = std::dynamic_pointer_cast<Worksheet>(from))
            raise<WorksheetEvents>(
                *this, ws->events(), [&] { return QStringList{from->qualifiedName()}; }, QStringLiteral("Deactivate"),
                nullptr, [](WorksheetEvents& s) { s.Deactivate(); });
        if (wb)
            raise<WorkbookEvents>(
                *this, wb->events(),
                [&] {
                    return QStringList{nameOf(wb), nameOf(from)};
                },
                QStringLiteral("SheetDeactivate"), nullptr, [&](WorkbookEvents& s) { s.SheetDeactivate(from); });
        raise<ApplicationEvents>(
            *this, events_,
            [&] {
                return QStringList{kApp, nameOf(from)};
            },
            QStringLiteral("SheetDeactivate"), nullptr, [&](ApplicationEvents& s) { s.SheetDeactivate(from); });
    }
    // Tested only now, after the Deactivate handlers have run, since one of them may have deleted
    // the sheet about to be entered.
    if (to && to->alive()) {
        auto wb = to->workbookRef();
        if (auto ws = std::dynamic_pointer_cast<Worksheet>(to))
            raise<WorksheetEvents>(
                *this, ws->events(), [&] { return QStringList{to->qualifiedName()}; }, QStringLiteral("Activate"),
                nullptr, [](WorksheetEvents& s) { s.Activate(); });
        if (wb)
            raise<WorkbookEvents>(
                *this, wb->events(),
                [&] {
                    return QStringList{nameOf(wb), nameOf(to)};
                },
                QStringLiteral("SheetActivate"), nullptr, [&](WorkbookEvents& s) { s.SheetActivate(to); });
        raise<ApplicationEvents>(
            *this, events_,
            [&] {
                return QStringList{kApp, nameOf(to)};
            },
            QStringLiteral("SheetActivate"), nullptr, [&](ApplicationEvents& s) { s.SheetActivate(to); });
    }
}

// The sheet must not be null, while a null target is logged as an empty argument. The sheet's own
// handlers get the target alone; the wider levels also get the sheet, as they serve many.
void Application::raiseSheetChange(const WorksheetRef& sheet, const RangeRef& target) {
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(
        *this, sheet->events(),
        [&] {
            return QStringList{sheet->qualifiedName(), nameOf(target)};
        },
        QStringLiteral("Change"), nullptr, [&](WorksheetEvents& s) { s.Change(target); });
    // The workbook is asked again here because a handler of the sheet's event may have closed it;
    // the application's event is raised either way.
    if (wb && wb->alive())
        raise<WorkbookEvents>(
            *this, wb->events(),
            [&] {
                return QStringList{nameOf(wb), nameOf(sh), nameOf(target)};
            },
            QStringLiteral("SheetChange"), nullptr, [&](WorkbookEvents& s) { s.SheetChange(sh, target); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, nameOf(sh), nameOf(target)};
        },
        QStringLiteral("SheetChange"), nullptr, [&](ApplicationEvents& s) { s.SheetChange(sh, target); });
}

// Takes the same route as raiseSheetChange, with the same need for a sheet that is not null and
// the same skip of a workbook closed on the way.
void Application::raiseSelectionChange(const WorksheetRef& sheet, const RangeRef& target) {
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(
        *this, sheet->events(),
        [&] {
            return QStringList{sheet->qualifiedName(), nameOf(target)};
        },
        QStringLiteral("SelectionChange"), nullptr, [&](WorksheetEvents& s) { s.SelectionChange(target); });
    if (wb && wb->alive())
        raise<WorkbookEvents>(
            *this, wb->events(),
            [&] {
                return QStringList{nameOf(wb), nameOf(sh), nameOf(target)};
            },
            QStringLiteral("SheetSelectionChange"), nullptr,
            [&](WorkbookEvents& s) { s.SheetSelectionChange(sh, target); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, nameOf(sh), nameOf(target)};
        },
        QStringLiteral("SheetSelectionChange"), nullptr,
        [&](ApplicationEvents& s) { s.SheetSelectionChange(sh, target); });
}

// Returns the Cancel flag as the last handler left it. One flag passes by reference through all
// three levels, so each handler finds what earlier ones left and may set it back; a Cancel at the
// sheet does not keep the workbook or the application from being told.
bool Application::raiseBeforeDoubleClick(const WorksheetRef& sheet, const RangeRef& target) {
    bool cancel = false;
    const SheetRef sh = sheet;
    auto wb = sheet->workbookRef();
    raise<WorksheetEvents>(
        *this, sheet->events(),
        [&] {
            return QStringList{sheet->qualifiedName(), nameOf(target)};
        },
        QStringLiteral("BeforeDoubleClick"), &cancel, [&](WorksheetEvents& s) { s.BeforeDoubleClick(target, cancel); });
    if (wb && wb->alive())
        raise<WorkbookEvents>(
            *this, wb->events(),
            [&] {
                return QStringList{nameOf(wb), nameOf(sh), nameOf(target)};
            },
            QStringLiteral("SheetBeforeDoubleClick"), &cancel,
            [&](WorkbookEvents& s) { s.SheetBeforeDoubleClick(sh, target, cancel); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, nameOf(sh), nameOf(target)};
        },
        QStringLiteral("SheetBeforeDoubleClick"), &cancel,
        [&](ApplicationEvents& s) { s.SheetBeforeDoubleClick(sh, target, cancel); });
    return cancel;
}

void Application::raiseWorkbookActivate(const WorkbookRef& wb) {
    // The name is taken before any handler runs, because nameOf would give an empty one if a
    // handler closed the workbook before the log entry is written.
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(
        *this, wb->events(), [&] { return QStringList{n}; }, QStringLiteral("Activate"), nullptr,
        [](WorkbookEvents& s) { s.Activate(); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, n};
        },
        QStringLiteral("WorkbookActivate"), nullptr, [&](ApplicationEvents& s) { s.WorkbookActivate(wb); });
}

// activateWorkbook calls this for the workbook being left, after the active workbook has already
// changed, so handlers that ask for ActiveWorkbook no longer get this one.
void Application::raiseWorkbookDeactivate(const WorkbookRef& wb) {
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(
        *this, wb->events(), [&] { return QStringList{n}; }, QStringLiteral("Deactivate"), nullptr,
        [](WorkbookEvents& s) { s.Deactivate(); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, n};
        },
        QStringLiteral("WorkbookDeactivate"), nullptr, [&](ApplicationEvents& s) { s.WorkbookDeactivate(wb); });
}

// Raised at the application only. The name is read in the lambda, so a workbook closed by a
// handler is logged with an empty name.
void Application::raiseWorkbookOpen(const WorkbookRef& wb) {
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, nameOf(wb)};
        },
        QStringLiteral("WorkbookOpen"), nullptr, [&](ApplicationEvents& s) { s.WorkbookOpen(wb); });
}

// The log shows Cancel as it stands after each level: if the workbook's handler sets it and the
// application's clears it, the first entry has Cancel, the second has not, and false is returned.
bool Application::raiseWorkbookBeforeClose(const WorkbookRef& wb) {
    bool cancel = false;
    const QString n = nameOf(wb);
    raise<WorkbookEvents>(
        *this, wb->events(), [&] { return QStringList{n}; }, QStringLiteral("BeforeClose"), &cancel,
        [&](WorkbookEvents& s) { s.BeforeClose(cancel); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, n};
        },
        QStringLiteral("WorkbookBeforeClose"), &cancel,
        [&](ApplicationEvents& s) { s.WorkbookBeforeClose(wb, cancel); });
    return cancel;
}

bool Application::raiseWorkbookBeforeSave(const WorkbookRef& wb, bool saveAsUI) {
    bool cancel = false;
    const QString n = nameOf(wb);
    const QString ui = saveAsUI ? QStringLiteral("True") : QStringLiteral("False");
    raise<WorkbookEvents>(
        *this, wb->events(),
        [&] {
            return QStringList{n, ui};
        },
        QStringLiteral("BeforeSave"), &cancel, [&](WorkbookEvents& s) { s.BeforeSave(saveAsUI, cancel); });
    raise<ApplicationEvents>(
        *this, events_,
        [&] {
            return QStringList{kApp, n, ui};
        },
        QStringLiteral("WorkbookBeforeSave"), &cancel,
        [&](ApplicationEvents& s) { s.WorkbookBeforeSave(wb, saveAsUI, cancel); });
    return cancel;
}

}  // namespace vt::sheet
