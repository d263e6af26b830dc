#include "model/model_library.h"

#include "model/model_private.h"
#include "runtime/trap.h"
#include "ui/msgbox.h"

#include <cstring>

namespace vt::model {

namespace {

// The library's state, found once and remembered until the library drops its singletons (every
// change of the model marks it, so the look-up is kept off that path).
struct LibraryState;
LibraryState* knownState = nullptr;

struct LibraryState {
    bool changesMade = false;
    LibraryState() = default;
    LibraryState(const LibraryState&) = delete;
    LibraryState& operator=(const LibraryState&) = delete;
    ~LibraryState() {
        if (knownState == this) knownState = nullptr;
    }
};

LibraryState& state() {
    if (!knownState) knownState = &deliverable().singleton<LibraryState>();
    return *knownState;
}

}  // namespace

bool changesMade() { return state().changesMade; }
void setChangesMade(bool value) { state().changesMade = value; }

void reportTrapped(const char* module, const char* procedure) {
    const VtError failure = errorFromCurrentException();
    const char* slash = std::strrchr(module, '/');
    deliverable().runTrap(failure, slash ? slash + 1 : module, procedure, nullptr);
}

void notifyUser(const QString& text, const QString& title) {
    ui::MsgBox(text, ui::vbOKOnly + ui::vbExclamation + ui::vbSystemModal + ui::vbMsgBoxSetForeground, title);
}

bool removeFirstText(TextCollection& list, const QString& text) {
    for (int i = 1; i <= list.count(); ++i) {
        if (list.item(i) == text) {
            list.remove(i);
            return true;
        }
    }
    return false;
}

}  // namespace vt::model
