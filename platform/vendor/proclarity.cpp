/*
 * A briefing book viewer: a list of pages, each with its own command on one shared session, a
 * dimension side and a grid. Choosing a page or dimension binds the member tree to the matching
 * axis dimension; the tree writes a changed choice into that page's command, and drawGrid then
 * prepares the command again and shows its result. Opening a cube or book empties the old one
 * through release, and a book file stays pending until the open state becomes 1. showing_ keeps
 * the click handlers quiet while code fills the controls; it is not nested, so functions lower it
 * before calling another that raises it.
 */
#include "vendor/proclarity.h"

#include "olap/k_connection.h"
#include "olap/olap_error.h"
#include "runtime/files.h"
#include "ui/latebound.h"
#include "ui/prompter.h"

namespace vt::vendor {

using namespace vt::olap;

namespace {

const char* const kAxisCaptions[] = {"Background", "Columns", "Rows"};
// The dimension side: its list, the axis options (each as wide as its caption needs) and the
// member tree; the page grid beside it.
constexpr int kAxisWidths[] = {1200, 960, 720};
constexpr int kSideWidth = 3000;
// The side's left edge of 120, its width of 3000 and a gap of 120.
constexpr int kGridLeft = 3240;


QString cellText(int status, const Variant& value) {
    if (status == 12) return QString();
    return value.toString();
}

// The axis and position of a dimension on a command; (-1, -1) when it is on none.
std::pair<int, int> placeOf(const KCommand& command, const QString& uniqueName) {
    for (const KAxisRef& axis : command.axes())
        for (int i = 0; i < axis->dimensions().count(); ++i)
            if (axis->dimensions().item(i)->uniqueName() == uniqueName) return {axis->number(), i};
    return {-1, -1};
}

}  // namespace

KProClarity::~KProClarity() = default;

void KProClarity::build() {
    // The viewer paints all of its area, as the vendor's control does.
    widget()->setAutoFillBackground(true);
    add(lblCube, {120, 90, 3000, 255});
    add(cboPage, {3240, 60, 1800, 315});
    cboPage->setStyle(2);
    add(butNewPage, {5160, 60, 1100, 315})->setCaption(QStringLiteral("New Page"));
    add(butSave, {6360, 60, 1100, 315})->setCaption(QStringLiteral("&Save..."));
    add(cboDimension, {120, 480, kSideWidth, 315});
    cboDimension->setStyle(2);
    // The buttons start at 120, 1380 and 2400, and the last ends at 3120, level with the right
    // edge of the dimension list.
    for (int i = 0, left = 120; i < 3; left += kAxisWidths[i] + 60, ++i)
        add(optnAxis, i, {left, 840, kAxisWidths[i], 255})->setCaption(QString::fromLatin1(kAxisCaptions[i]));
    add(dimMembers, {120, 1200, kSideWidth, 3000});
    add(grdPage, {kGridLeft, 480, 4800, 3720});
    butNewPage->Click = [this] { addPage(); };
    butSave->Click = [this] { saveClicked(); };
    cboPage->Click = [this] {
        if (!showing_) showPage(cboPage->listIndex());
    };
    cboDimension->Click = [this] {
        if (!showing_) showDimension();
    };
    optnAxis.wire([this](ui::OptionButton* o, int i) {
        o->Click = [this, i] {
            if (!showing_) moveDimensionTo(i);
        };
    });
    // By the time this is called the tree has written the member set, since showDimension turns
    // auto apply on, so drawing is all that is left.
    dimMembers->onChoiceChanged = [this] {
        if (!showing_) drawGrid();
    };
    butNewPage->setEnabled(false);
    butSave->setEnabled(false);
}

void KProClarity::UserControl_Resize() {
    const int w = width(), h = height();
    // Below this size the controls keep their last places. At 8160 by 4320 the sums give the sizes
    // set in build: 3000 for the tree's height, 4800 by 3720 for the grid.
    if (w < 3000 || h < 1500) return;
    dimMembers->move(120, 1200, kSideWidth, std::max(0, h - 1320));
    grdPage->move(kGridLeft, 480, std::max(0, w - kGridLeft - 120), std::max(0, h - 600));
}

KSessionRef KProClarity::openCube(const QString& cubePath, const QString& catalog, const QString& cube) {
    auto cn = std::make_shared<KConnection>();
    const auto& providers = cn->providers();
    cn->openLocalCube(providers.item(providers.count() - 1)->name(), cubePath);
    KCatalogRef found = cn->catalogs().find(catalog);
    if (!found) raiseOlap(QStringLiteral("The cube file %1 has no catalog %2.").arg(cubePath, catalog));
    const KCubeRef entry = found->cubes().find(cube);
    if (!entry) raiseOlap(QStringLiteral("The catalog %1 has no cube %2.").arg(catalog, cube));
    return entry->session();
}

void KProClarity::openOnCube(const QString& cubePath, const QString& catalog, const QString& cube) {
    // Opened before release, so a missing catalog or cube raises while the current book is still
    // shown.
    KSessionRef session = openCube(cubePath, catalog, cube);
    release();
    session_ = std::move(session);
    cubePath_ = cubePath;
    catalog_ = catalog;
    cube_ = cube;
    addPage();
}

// Reads the book and opens its cube but builds no pages; that waits for setOpenState(1). The
// fields are set after release because it clears them, and book is moved last because its strings
// are read first.
void KProClarity::setBookFile(const QString& path) {
    BookFile book = readBookFile(path);
    KSessionRef session = openCube(book.cubeFile, book.catalog, book.cube);
    release();
    session_ = std::move(session);
    cubePath_ = book.cubeFile;
    catalog_ = book.catalog;
    cube_ = book.cube;
    bookFile_ = path;
    pending_ = std::move(book);
    openState_ = 0;
}

void KProClarity::setOpenState(int state) {
    openState_ = state;
    // Other states are only recorded. pending_ is emptied below, so setting 1 again adds no second
    // copy of the pages.
    if (state != 1 || !pending_) return;
    for (const BookFile::Page& p : pending_->pages) pages_.push_back({p.name, commandOf(session_, p)});
    pending_.reset();
    if (pages_.empty()) addPage();
    else showBook();
}

void KProClarity::close(bool save) {
    release();
}

void KProClarity::release() {
    showing_ = true;
    pages_.clear();
    pending_.reset();
    session_.reset();
    bookFile_.clear();
    openState_ = 0;
    current_ = -1;
    cubePath_.clear();
    catalog_.clear();
    cube_.clear();
    cboPage->clear();
    cboDimension->clear();
    grdPage->clear();
    grdPage->setRows(0);
    grdPage->setCols(0);
    dimMembers->unbind();
    lblCube->setCaption(QString());
    butNewPage->setEnabled(false);
    butSave->setEnabled(false);
    showing_ = false;
}

void KProClarity::addPage() {
    if (!session_) return;
    auto command = std::make_shared<KCommand>();
    command->setSession(session_);
    command->prepare();
    pages_.push_back({QStringLiteral("Page %1").arg(pages_.size() + 1), command});
    // showBook lists the new page but goes back to the current one, so the new page has to be
    // shown afterwards.
    showBook();
    showPage(static_cast<int>(pages_.size()) - 1);
}

void KProClarity::showBook() {
    showing_ = true;
    lblCube->setCaption(QStringLiteral("%1 (%2)").arg(cube_, catalog_));
    cboPage->clear();
    for (const BookPage& p : pages_) cboPage->addItem(p.name);
    cboDimension->clear();
    const KDimensions dims = session_->dimensions();
    // Added in the session's order because showDimension and moveDimensionTo use the list index to
    // look the dimension up again.
    for (const KDimensionRef& d : dims) cboDimension->addItem(d->caption());
    butNewPage->setEnabled(true);
    butSave->setEnabled(true);
    showing_ = false;
    showPage(current_ >= 0 && current_ < static_cast<int>(pages_.size()) ? current_ : 0);
}

void KProClarity::showPage(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    current_ = index;
    showing_ = true;
    cboPage->setListIndex(index);
    if (cboDimension->listIndex() < 0 && cboDimension->listCount() > 0) cboDimension->setListIndex(0);
    showing_ = false;
    showDimension();
    drawGrid();
}

void KProClarity::showDimension() {
    if (current_ < 0 || cboDimension->listIndex() < 0) return;
    const KCommandRef& command = pages_[current_].command;
    const KDimensionRef d = session_->dimensions().item(cboDimension->listIndex());
    const auto [axis, position] = placeOf(*command, d->uniqueName());
    if (axis < 0) return;
    showing_ = true;
    optnAxis(axis)->setValue(true);
    dimMembers->setMultiSelect(true);
    dimMembers->setAutoApply(true);
    dimMembers->bind(Variant(command->axes().item(axis)), position);
    showing_ = false;
}

void KProClarity::moveDimensionTo(int axis) {
    if (current_ < 0 || cboDimension->listIndex() < 0) return;
    const KCommandRef& command = pages_[current_].command;
    const KDimensionRef d = session_->dimensions().item(cboDimension->listIndex());
    const auto [from, position] = placeOf(*command, d->uniqueName());
    if (from == axis || from < 0) return;
    // Taken before the move so that the choice goes along. The target's count before the move is
    // the position after its last dimension: with two there, at 0 and 1, this one goes to 2.
    const KMemberSetRef members = command->axes().item(from)->dimensions().item(position)->memberSet();
    command->moveDimension(d->uniqueName(), axis, command->axes().item(axis)->dimensions().count(), members);
    // The tree is still bound to the dimension's former place and needs binding again.
    showDimension();
    drawGrid();
}

void KProClarity::drawGrid() {
    if (current_ < 0) return;
    const KCommandRef& command = pages_[current_].command;
    command->prepare();
    const KResultRef result = command->result();
    const KList<KPosition>& columns = result->axes().item(1)->positions();
    const KList<KPosition>& rows = result->axes().item(2)->positions();
    // The background members the figures stand for, a row each above the grid: the dimension and
    // the member ("(All)" for an all member), as a pivot table's page fields show them.
    const KList<KPosition>& slicer = result->axes().item(0)->positions();
    const KMemberSetRef background = slicer.count() ? slicer.item(0)->members() : std::make_shared<KMemberSet>();
    const int pageRows = background->count();
    // With two background members, one dimension on columns and two on rows there are 3 header
    // rows and 2 header columns; 5 row and 4 column positions then make a grid of 8 by 6. The
    // minimum of 1 keeps a header on an axis without dimensions.
    const int headerRows = pageRows + std::max(1, command->axes().item(1)->dimensions().count());
    const int headerColumns = std::max(1, command->axes().item(2)->dimensions().count());
    grdPage->setRedraw(false);
    grdPage->clear();
    grdPage->setRows(headerRows + rows.count());
    // Background rows need two columns, one for the dimension and one for the member, even when
    // the result has no columns.
    grdPage->setCols(std::max(headerColumns + columns.count(), pageRows ? 2 : 0));
    grdPage->setFixedRows(headerRows);
    grdPage->setFixedCols(headerColumns);
    for (int i = 0; i < pageRows; ++i) {
        const KMemberRef m = background->item(i);
        const KLevelRef level = m->level();
        grdPage->setTextMatrix(i, 0, m->dimension()->caption());
        grdPage->setTextMatrix(i, 1, level && level->levelType() == 1 ? QStringLiteral("(All)") : m->caption());
    }
    for (int c = 0; c < columns.count(); ++c) {
        const KMemberSetRef members = columns.item(c)->members();
        for (int k = 0; k < members->count(); ++k) grdPage->setTextMatrix(pageRows + k, headerColumns + c, members->item(k)->caption());
    }
    for (int r = 0; r < rows.count(); ++r) {
        const KMemberSetRef members = rows.item(r)->members();
        for (int k = 0; k < members->count(); ++k) grdPage->setTextMatrix(headerRows + r, k, members->item(k)->caption());
        for (int c = 0; c < columns.count(); ++c) {
            int status = 0;
            Variant value;
            // Takes the row first, although columns come first among the axes.
            result->cells().getValue(r, c, status, value);
            grdPage->setTextMatrix(headerRows + r, headerColumns + c, cellText(status, value));
        }
    }
    grdPage->setRedraw(true);
}

void KProClarity::saveClicked() {
    if (!session_) return;
    ui::FileRequest request;
    request.save = true;
    request.title = QStringLiteral("Save Briefing Book");
    request.filter = QStringLiteral("Briefing Books (*.ka3)|*.ka3|All Files (*.*)|*.*");
    request.fileName = bookFile_;
    const std::optional<QString> path = ui::prompter().fileDialog(request);
    if (!path || path->isEmpty()) return;
    save(*path);
}

// bookFile_ changes and the event is raised only after the file is written, so a failed write
// leaves the old path in place and tells the host nothing.
void KProClarity::save(const QString& path) {
    if (!session_) raiseError(err::InvalidProcedureCall, QStringLiteral("The viewer has no briefing book open."));
    writeBookFile(path, cubePath_, catalog_, cube_, pages_);
    bookFile_ = path;
    auto* book = new KBriefingBook(path, this);
    emit OnBBSaved(ui::fromQObject(book), path);
    // Deleted from the event loop, so handlers called directly by the signal can still use the
    // object, but must not keep it.
    book->deleteLater();
}

}  // namespace vt::vendor
