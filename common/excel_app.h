#pragma once
// The spreadsheet application object a deliverable holds (the add-in shell sets it when it
// connects and releases it when it disconnects). The common library only sets its cursor, so the
// slot takes any application type that has setCursor(int).
//
//   vt::common::setExcelApp(deliverable(), app);   // app: std::shared_ptr<vt::sheet::Application>
//   vt::common::releaseExcelApp(deliverable());

#include "runtime/deliverable.h"
#include "runtime/variant.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace vt::common {

// The spreadsheet's cursor values.
constexpr int32_t xlWait = 2;
constexpr int32_t xlDefault = -4143;

struct ExcelAppSlot {
    ObjectRef app;
    std::function<void(Object&, int32_t)> setCursor;
};

template <class App>
void setExcelApp(DeliverableContext& deliverable, std::shared_ptr<App> app) {
    auto& slot = deliverable.singleton<ExcelAppSlot>();
    slot.app = app;
    slot.setCursor = [](Object& o, int32_t cursor) { static_cast<App&>(o).setCursor(cursor); };
}

inline void releaseExcelApp(DeliverableContext& deliverable) { deliverable.singleton<ExcelAppSlot>() = {}; }

// The held application object, or null.
inline ObjectRef excelApp(DeliverableContext& deliverable) { return deliverable.singleton<ExcelAppSlot>().app; }

}  // namespace vt::common
