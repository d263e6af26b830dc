#pragma once
// VmCubeSelectorCtrl: the cube step of the data load, pivot table and briefing book wizards. The
// user picks one cube from four sources, one per tab of `tabCube`:
//
//   tab 0 personal   the cube items of the application store (the store item list of VtStoreLoad,
//                    with the clicked cube's description beside it)
//   tab 1 local      a local cube file picked with drive, folder and file lists
//   tab 2 published  lists nothing; disabled at creation
//   tab 3 server     a cube of an OLAP server: the recent servers from the registry, the providers
//                    of the OLAP store library, Connect, then the catalogs and their cubes
//
// The host reads what was picked: selectionType (eSelectionType), cubeName (a store item name, a
// file path or a server cube's name), and for a server cube serverName, providerName (the provider's
// description as listed) and catalogName. The selector raises no event to its host.
//
// What a host does, in order:
//   1. once, when it is created: configure the tabs (localTab_NATitle(true) and
//      localTab_enabled(false) for a source it does not offer, HideRightSide(true) to drop the
//      description, selectionType to choose the starting tab);
//   2. each time the cube page is about to show: set SelectedApp to the store file path, but only
//      when the selector does not hold that path already (setting it refills the personal list and
//      chooses its first cube again);
//   3. when the user leaves the page: read selectionType and cubeName (and the server values), and
//      check them: "" means nothing was chosen, and with an empty store cubeName can hold a folder
//      or file path while selectionType is SELECTION_TYPE_VT_CUBE, which a host taking it as a store
//      item name must refuse.
//
// Setting SelectedApp also points the local source's folder list at the store's folder, which
// writes that folder (and its first file) into cubeName whatever tab is shown; the personal list's
// first cube then replaces it when the store holds one.
//
// Unexpected failures take the library's error path (module VmCubeSelectorCtrl): reported, and
// the host form is unloaded. A failed connection, a server left empty and a drive that cannot be
// read are told to the user in a message box titled "Error".

#include "model/cube.h"
#include "olap/k_connection.h"
#include "ui/form.h"
#include "ui/usercontrol.h"

#include <QPointer>
#include <QString>
#include <memory>

namespace vt::ui {
class ComboBox;
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
class Frame;
class Image;
class Label;
class TabbedDialog;
}  // namespace vt::ui

namespace vt::cubeselector {

class VmCubeSelectorCtrl : public ui::UserControl {
    Q_OBJECT
    Q_CLASSINFO("ProgID", "VmCubeSelector.VmCubeSelectorCtrl")
    Q_CLASSINFO("event 1", "wizardResult")
    Q_PROPERTY(QString SelectedApp READ SelectedApp WRITE setSelectedApp)
    Q_PROPERTY(int selectionType READ selectionType WRITE setSelectionType)
    Q_PROPERTY(QString cubeName READ cubeName WRITE setCubeName)
    Q_PROPERTY(QString serverName READ serverName WRITE setServerName)
    Q_PROPERTY(QString providerName READ providerName WRITE setProviderName)
    Q_PROPERTY(QString catalogName READ catalogName WRITE setCatalogName)
public:
    using UserControl::UserControl;

    // Releases the OLAP connection object (and the connection it holds). A host calls it only when
    // it has finished with the selector: the server tab has nothing to connect with afterwards.
    Q_INVOKABLE void closeConnections();

    // Tab switches: enable, show or relabel a tab; none changes the current tab or the selection.
    Q_INVOKABLE void personalVtTab_enabled(bool aFlag);
    Q_INVOKABLE void localTab_enabled(bool aFlag);
    Q_INVOKABLE void publishedVtTab_enabled(bool aFlag);
    Q_INVOKABLE void serverTab_enabled(bool aFlag);
    Q_INVOKABLE void personalVtTab_visible(bool aFlag);
    Q_INVOKABLE void localTab_visible(bool aFlag);
    Q_INVOKABLE void publishedVtTab_visible(bool aFlag);
    Q_INVOKABLE void serverTab_visible(bool aFlag);
    // True: the caption "Not Applicable" and the tab disabled. False: the tab's own caption; the
    // enabled state stays.
    Q_INVOKABLE void localTab_NATitle(bool aFlag);
    Q_INVOKABLE void serverTab_NATitle(bool aFlag);

    // The application store file path; setting it refreshes the personal and local sources.
    QString SelectedApp() const { return SelectedApp_; }
    void setSelectedApp(const QString& anApp);
    // The source of the current selection; setting it shows that source's tab.
    int selectionType() const { return selectionType_; }
    void setSelectionType(int aType);
    // The selection values. Setting them stores the value and changes nothing on screen.
    QString cubeName() const { return cubeName_; }
    void setCubeName(const QString& aCubeName) { cubeName_ = aCubeName; }
    QString serverName() const { return serverName_; }
    void setServerName(const QString& aServer) { serverName_ = aServer; }
    QString providerName() const { return providerName_; }
    void setProviderName(const QString& aProvider) { providerName_ = aProvider; }
    QString catalogName() const { return catalogName_; }
    void setCatalogName(const QString& aCatalog) { catalogName_ = aCatalog; }

    // True hides the cube description frame, its picture and its hint text on the personal tab.
    Q_INVOKABLE void HideRightSide(bool hide);

    // The OLAP connection object the server source uses (nothing after closeConnections).
    const std::shared_ptr<olap::KConnection>& olapSession() const { return olapSession_; }

Q_SIGNALS:
    // Declared for hosts that expect it; the selector never raises it.
    void wizardResult(bool result);

protected:
    void build() override;
    void UserControl_Initialize() override;

private:
    // The layout of the four tabs (selector_layout.cpp).
    void buildPersonalTab();
    void buildLocalTab();
    void buildPublishedTab();
    void buildServerTab();

    void tabCube_Click(int16_t PreviousTab);
    void setTabFlag(int tab, const char* procedure, void (ui::TabbedDialog::*set)(int, bool), bool aFlag);
    void setNATitle(int tab, const char* procedure, const QString& caption, bool aFlag);

    // Personal source (personal_source.cpp).
    void fillPersonal();
    void VmStoreLoadCtrl1_itemClicked(const QString& theItem);
    QString selectedStoreItem();

    // Local source (local_source.cpp).
    void fillLocal();
    void cmbInputFileTypes_Click();
    void FileInput_Click();
    void DirInput_Change();
    void DriveInput_Change();

    // Server source (server_source.cpp).
    void fillServer();
    void butConnect_Click();
    void cmbCatalog_Click();
    void cmbCube_Click();

    ui::Ctl<ui::TabbedDialog> tabCube{this, "tabCube"};
    // Tab 0.
    QPointer<ui::Control> VmStoreLoadCtrl1;
    ui::Ctl<ui::Frame> Frame1{this, "Frame1"};
    ui::Ctl<ui::Label> lblCubeDesc{this, "lblCubeDesc"};
    ui::Ctl<ui::Image> Image1{this, "Image1"};
    ui::Ctl<ui::Label> Label2{this, "Label2"};
    // Tab 1.
    ui::Ctl<ui::DirListBox> DirInput{this, "DirInput"};
    ui::Ctl<ui::DriveListBox> DriveInput{this, "DriveInput"};
    ui::Ctl<ui::FileListBox> FileInput{this, "FileInput"};
    ui::Ctl<ui::ComboBox> cmbInputFileTypes{this, "cmbInputFileTypes"};
    ui::Ctl<ui::Image> Image2{this, "Image2"};
    ui::Ctl<ui::Label> Label3{this, "Label3"};
    // Tab 2.
    QPointer<ui::Control> VmStoreLoadCtrl2;
    ui::Ctl<ui::Frame> Frame2{this, "Frame2"};
    ui::Ctl<ui::Label> Label1{this, "Label1"};
    // Tab 3.
    ui::Ctl<ui::Frame> Frame3{this, "Frame3"};
    ui::Ctl<ui::ComboBox> cmbServer{this, "cmbServer"};
    ui::Ctl<ui::Frame> Frame4{this, "Frame4"};
    ui::Ctl<ui::ComboBox> cmbProvider{this, "cmbProvider"};
    ui::Ctl<ui::CommandButton> butConnect{this, "butConnect"};
    ui::Ctl<ui::Frame> Frame5{this, "Frame5"};
    ui::Ctl<ui::Label> Label4{this, "Label4"};
    ui::Ctl<ui::ComboBox> cmbCatalog{this, "cmbCatalog"};
    ui::Ctl<ui::Label> Label5{this, "Label5"};
    ui::Ctl<ui::ComboBox> cmbCube{this, "cmbCube"};

    std::shared_ptr<olap::KConnection> olapSession_;
    QString SelectedApp_;
    CubeRef descriptionCube_;
    int selectionType_ = 1;  // SELECTION_TYPE_VT_CUBE
    QString cubeName_;
    QString serverName_;
    QString providerName_;
    QString catalogName_;
    QString lastDrive_;
};

}  // namespace vt::cubeselector
