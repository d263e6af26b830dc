#pragma once
// Steps a person takes in the cube editor, shared by the tests that design a cube through it.

#include <QString>
#include <QStringList>

namespace vt::ui {
class User;
namespace testing {
class Simulator;
}
}  // namespace vt::ui

namespace vt::host::testing {

// A dimension added with the editor's button (butNewDim on the form `cube` acts on): the add
// dialog's name box takes the name unless it already holds it, OK, then Close. Its type is the
// one the dialog proposes.
void addDimensionWithTheEditorsButton(ui::User& user, ui::testing::Simulator& cube, const QString& name);

// The member dialog (frmMember), when it opens next: these names typed one after the other, each
// over what the box holds and taken with OK (the dialog stays open for the next), then closed.
void answerMemberDialog(ui::User& user, const QStringList& names);

}  // namespace vt::host::testing
