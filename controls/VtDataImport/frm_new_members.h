#pragma once
// frmNewMembers: the modal window in which the user reviews the new members of a report: the
// captions the report names that the cube lacks. It opens to find new members among picked cells
// (ShowForm) or to edit those found before (ShowFormForEdit); it lists every pending member with
// its dimension, caption and parent, deletes members and changes or removes their parents. All
// changes go to a working copy of the pending list; OK makes the copy the pending list and widens
// the report's dimension areas by the new members' cells, Cancel forgets it. Nothing is created in
// the cube here: the report load does that.
//
// The dimension areas of the report come from the report analysis: the caller gives them as
// DimensionAreas and learns of a widened area through AreaWidened (which cleans the area).
//
//   auto& w = ui::forms(deliverable()).get<frmNewMembers>();
//   w.theCube = cube; w.ReportDetails = details; w.DimensionAreas = areas; w.TheRange = picked;
//   w.ShowForm();
//   if (w.Result) ... the pending list and the areas changed ...

#include "new_members.h"

#include "model/model_types.h"
#include "sheet/fwd.h"
#include "ui/form.h"

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace vt::ui {
class CommandButton;
class Frame;
class Label;
class ListItem;
class ListView;
class Menu;
}  // namespace vt::ui

namespace vt::dataimport {

class clsReportDetails;

// One dimension area of the report: the cells naming members of a dimension; orientation 0 when
// they head data columns, 1 when they head data rows.
struct NewMemberArea {
    QString DimensionName;
    sheet::RangeRef DimensionRange;
    int RowOrColRange = 0;
};

class frmNewMembers : public ui::Form {
public:
    explicit frmNewMembers(ui::FormSet* set) : Form(set, QStringLiteral("frmNewMembers")) {}

    std::shared_ptr<clsReportDetails> ReportDetails;
    sheet::ApplicationRef TheXL;
    sheet::RangeRef TheRange;
    CubeRef theCube;
    std::vector<NewMemberArea> DimensionAreas;
    // Called for each area that OK widened (the report analysis cleans it).
    std::function<void(const QString& dimension)> AreaWidened;
    bool Result = false;

    void ShowForm();
    void ShowFormForEdit();
    void SetUpReportRanges();
    void ResetInfo();

    // The working list while the window is open (tests and the caller read it).
    const NewMembersListRef& workingList() const { return working_; }

    ui::Ctl<ui::Frame> frameInfo{this, "frameInfo"};
    ui::Ctl<ui::Label> lblInfo{this, "lblInfo"};
    ui::Ctl<ui::ListView> lstVwNewMembers{this, "lstVwNewMembers"};
    ui::Ctl<ui::CommandButton> cmdChangeParent{this, "cmdChangeParent"};
    ui::Ctl<ui::CommandButton> cmdDeleteMembers{this, "cmdDeleteMembers"};
    ui::Ctl<ui::CommandButton> cmdCancel{this, "cmdCancel"};
    ui::Ctl<ui::CommandButton> cmdOk{this, "cmdOk"};
    ui::Ctl<ui::Menu> mnuParent{this, "mnuParent"};
    ui::Ctl<ui::Menu> mnuChangeParent{this, "mnuChangeParent"};
    ui::Ctl<ui::Menu> mnuRemoveParent{this, "mnuRemoveParent"};

protected:
    void build() override;
    void Form_Load() override;
    void Form_QueryUnload(int16_t& Cancel, int16_t UnloadMode) override;

private:
    void PopulateListView();
    void enableCommands();
    void cmdOK_Click();
    void cmdCancel_Click();
    void cmdDeleteMembers_Click();
    void cmdChangeParent_Click();
    void RemoveParent();
    void ChangeParent(ui::ListItem* aListItem, const QString& aDimName, const MemberRef& aParentObj);
    void lstVwNewMembers_MouseUp(int16_t Button, int16_t Shift, float x, float y);
    void KillObjects();
    // Finding: the picked cells of one dimension, one cell, the cells that belong to a member.
    void CheckForNewMembers(const QString& aDim, const sheet::RangeRef& memRange);
    void AddNewMember(const DimensionRef& aDimObj, const sheet::RangeRef& aCell);
    void collectCells(const NewDimensionMembersRef& record, const NewMemberArea& area, const sheet::RangeRef& aCell);
    // The parent of the members of the lowest level that stand nearest the cell along its area
    // (before it, else after it), within the report; nothing found when no such member stands there.
    std::optional<MemberRef> neighboursParent(const DimensionRef& aDimObj, const NewMemberArea& area, const sheet::RangeRef& aCell);
    static void message(const QString& text);

    NewMembersListRef working_;
    NewMembersListRef saved_;
    bool changed_ = false;
};

}  // namespace vt::dataimport
