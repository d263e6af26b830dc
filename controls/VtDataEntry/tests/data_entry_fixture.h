#pragma once
// The data entry wizard's tests: a host form that creates the wizard by ProgID and reaches it
// late-bound, as the add-in's frmDataEntrySheet does, over a real application folder whose store
// holds the cube "Sales" (Measures: Amount, Units; Time: 2000 > Q1, Q2; Product: Fruit > Apples,
// Pears, Veg > Carrots; Region: North, South), with its fact database filled and, unless a test
// says otherwise, its local cube file built by the cube builder; the real store list, help panel,
// member tree and spreadsheet; the simulated user answering the message boxes.

#include "controls/VtDataEntry/data_entry.h"
#include "controls/VtDataEntry/vm_data_entry_ctrl.h"
#include "model/testing/model_fixture.h"
#include "sheet/fwd.h"
#include "ui/form.h"

#include <QPointer>
#include <QStringList>
#include <gtest/gtest.h>

namespace vt::dataentry::testing {

class frmDataEntryHost : public ui::Form {
public:
    explicit frmDataEntryHost(ui::FormSet* set) : Form(set, QStringLiteral("frmDataEntryHost")) {}
    QPointer<ui::Control> wizard;
    QStringList events;  // "step <n> <caption>", "start", "result True|False"

protected:
    void build() override;
};

// The application folder of the tests: the store "Vantrel.VTS" with the cube item "Sales" (made
// in `cube`), its fact database "Sales.VTF" with four facts and its local cube file "Sales.CUB".
void makeSalesApplication(const CubeRef& cube, const QString& folder, bool withCubeFile = true, bool withFactDatabase = true);

class DataEntryTest : public modeltest::ModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The cube model "Sales" (in `cube`), its store item and its fact database with the facts
    // below; the local cube file only with withCubeFile.
    void makeApplication(bool withCubeFile = true, bool withFactDatabase = true);
    // Loads the host, hands the wizard the store and the spreadsheet and starts it.
    frmDataEntryHost& start();
    frmDataEntryHost& host();
    VmDataEntryCtrl* wizard();
    void click(const QString& button);
    // Next on the cube step of the store tab, the cube file being there.
    void toLayoutStep();
    // Enabled state of Back, Next, Finish in this order ("011").
    QString buttons();
    // "title|text" of every message box so far.
    QStringList messages() const;
    void setWelcomeSwitch(const QString& value);  // "" removes it
    QString welcomeSwitch() const;

    QString folder, storePath, cubPath, mdbPath;
    sheet::ApplicationRef app;
    DimensionRef measures, time, product, region;
    ui::FormSet forms{QStringLiteral("VtDataEntryTests")};

private:
    QByteArray savedHome_;
};

}  // namespace vt::dataentry::testing
