#pragma once
// What the classes of the cube model share: the library-wide changes flag and the error trap
// around the model's operations.

#include <QString>

namespace vt {
class DeliverableContext;
}

namespace vt::model {

// The library's own context: its project name "VtSupport", its error report slot and errorShown.
vt::DeliverableContext& deliverable();

// One changes flag for the whole model library in the process: any change of any model object
// sets it; loading and saving a cube clear it.
bool changesMade();
void setChangesMade(bool value);
inline void markChanged() { setChangesMade(true); }

// Tells the user something the model refuses or changes on its own (an OK-only message box with
// an exclamation icon).
void notifyUser(const QString& text, const QString& title);

}  // namespace vt::model
