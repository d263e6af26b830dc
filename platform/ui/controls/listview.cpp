/*
 * Shows numbered, optionally keyed items as rows of a QTreeWidget. order_ owns the items; byKey_,
 * current_, dropHighlight_ and the address stored in each row are plain pointers into it, so
 * removal has to clean them up before the item goes. Property writes change the item and let
 * refreshItem copy it to its row, with updating_ set so that the widget's signals are not taken
 * for user input. Clicks, keys and ticks change the same members and then raise ItemClick or
 * ItemCheck. An event handler may destroy the control, so methods that raise several events test
 * for that in between.
 */
#include "ui/controls/listview.h"

#include "ui/controls/imagelist.h"
#include "runtime/error.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTreeWidget>

namespace vt::ui {
namespace {
// The data slot of column 0 in which each row keeps the address of its item.
constexpr int kItemRole = Qt::UserRole + 2;
// Marked noreturn, so the lines after a failed range or key check may rely on a valid index or
// pointer.
[[noreturn]] void outOfBounds() { raiseError(35600, QStringLiteral("Index out of bounds")); }
[[noreturn]] void notFound() { raiseError(35601, QStringLiteral("Element not found")); }
// Goes from a row back to its item; a null row, or one without the stored address, gives nullptr.
// The address keeps nothing alive, so a row has to be deleted before its item is let go, as remove
// and clear do.
ListItem* itemOf(QTreeWidgetItem* w) { return w ? reinterpret_cast<ListItem*>(w->data(0, kItemRole).value<quintptr>()) : nullptr; }
}  // namespace

// ----- ListItem -----

void ListItem::setText(const QString& t) {
    text_ = t;
    if (list_) list_->refreshItem(this);
}

// An empty key means no key and is not entered in byKey_, so any number of items can go without
// one.
void ListItem::setKey(const QString& k) {
    if (k == key_) return;
    if (list_) {
        // Tested before the old key is taken out, so a duplicate leaves both the item and the map
        // as they were.
        if (!k.isEmpty() && list_->byKey_.contains(k)) raiseError(err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
        if (!key_.isEmpty()) list_->byKey_.remove(key_);
        if (!k.isEmpty()) list_->byKey_.insert(k, this);
    }
    key_ = k;
}

// Found by searching the list, since insertions and removals shift the numbers. The cost grows
// with the list, so avoid calling it for each item in a loop.
int ListItem::index() const {
    if (!list_) return 0;
    for (size_t i = 0; i < list_->order_.size(); ++i)
        if (list_->order_[i].get() == this) return static_cast<int>(i) + 1;
    return 0;
}

QString ListItem::subItem(int i) const {
    // Sub-item 1 is sub_[0] and is drawn in the second column. A number beyond those set so far
    // reads as empty text, while one below 1 is an error.
    if (i < 1) raiseError(380);
    return i <= sub_.size() ? sub_[i - 1] : QString();
}

void ListItem::setSubItem(int i, const QString& t) {
    // Gaps are filled with empty texts: setting sub-item 3 on a fresh item grows sub_ to three
    // entries and writes sub_[2].
    if (i < 1) raiseError(380);
    while (sub_.size() < i) sub_.append(QString());
    sub_[i - 1] = t;
    if (list_) list_->refreshItem(this);
}

void ListItem::setSmallIcon(int i) {
    smallIcon_ = i;
    if (list_) list_->refreshItem(this);
}

void ListItem::setSelected(bool s) {
    if (!list_) return;
    // The other items must lose their flag first, because a single-selection list may hold one
    // selected item at most.
    if (s && !list_->multiSelect_) list_->selectOnly(this);
    selected_ = s;
    // Deselecting leaves current_ where it is, so current_ alone does not prove that an item is
    // selected; selectedItem tests the flag as well.
    if (s) list_->current_ = this;
    list_->refreshItem(this);
}

void ListItem::setChecked(bool c) {
    checked_ = c;
    if (list_) list_->refreshItem(this);
}

void ListItem::setToolTipText(const QString& t) {
    toolTip_ = t;
    if (list_) list_->refreshItem(this);
}

void ListItem::setForeColor(OleColor c) {
    foreColor_ = c;
    if (list_) list_->refreshItem(this);
}

void ListItem::setBold(bool b) {
    bold_ = b;
    if (list_) list_->refreshItem(this);
}

void ListItem::ensureVisible() {
    if (list_ && item_) list_->tree_->scrollToItem(item_);
}

// ----- ColumnHeaders -----

ColumnHeader* ColumnHeaders::add(int index, const QString& key, const QString& text, int width, int alignment) {
    auto c = std::make_unique<ColumnHeader>();
    c->key = key;
    c->text = text;
    c->width = std::max(0, width);
    c->alignment = alignment;
    // Taken before the move below, which leaves c empty.
    ColumnHeader* raw = c.get();
    // A position outside 1 to the count means the end: with 3 columns, -1 becomes 4, and the
    // insertion goes to begin() + 3.
    if (index < 1 || index > count()) index = count() + 1;
    columns_.insert(columns_.begin() + (index - 1), std::move(c));
    list_->rebuildColumns();
    return raw;
}

// Pointers handed out by add and item die here, since columns_ owns the headers. The tree itself
// keeps one column.
void ColumnHeaders::clear() {
    columns_.clear();
    list_->rebuildColumns();
}

ColumnHeader* ColumnHeaders::item(int index) const {
    if (index < 1 || index > count()) outOfBounds();
    return columns_[index - 1].get();
}

void ColumnHeaders::setText(int index, const QString& t) {
    item(index)->text = t;
    list_->rebuildColumns();
}

// A negative width becomes 0, which hides the column.
void ColumnHeaders::setWidth(int index, int twips) {
    item(index)->width = std::max(0, twips);
    list_->rebuildColumns();
}

// ----- ListItems -----

ListItem* ListItems::add(int index, const QString& key, const QString& text, int icon, int smallIcon) {
    // Tested before anything is created, so a duplicate key leaves the list unchanged.
    if (!key.isEmpty() && list_->byKey_.contains(key)) raiseError(err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    auto i = std::make_shared<ListItem>();
    i->list_ = list_;
    i->key_ = key;
    i->text_ = text;
    i->icon_ = icon;
    i->smallIcon_ = smallIcon;
    // With 3 items, 1 to 4 are taken as given, and 0, -1 or 9 become 4. The same index - 1 then
    // places the item in order_ and its row in the tree, which have to stay in step.
    if (index < 1 || index > count() + 1) index = count() + 1;
    list_->order_.insert(list_->order_.begin() + (index - 1), i);
    if (!key.isEmpty()) list_->byKey_.insert(key, i.get());
    auto* w = new QTreeWidgetItem;
    // Item and row now point at each other: the row finds the item for signals and hit tests, and
    // the item finds the row for refreshItem.
    w->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(i.get())));
    i->item_ = w;
    {
        QSignalBlocker b(list_->tree_);
        list_->tree_->insertTopLevelItem(index - 1, w);
    }
    // Comes last because refreshItem does nothing until item_ is set.
    list_->refreshItem(i.get());
    return i.get();
}

void ListItems::remove(int index) {
    // item() raises the error for a bad index, so everything below works on a valid position.
    ListItem* i = item(index);
    if (list_->current_ == i) list_->current_ = nullptr;
    if (list_->dropHighlight_ == i) list_->dropHighlight_ = nullptr;
    if (!i->key_.isEmpty()) list_->byKey_.remove(i->key_);
    {
        // Deleting a row can change the widget's selection, and the selection handler reads the
        // rows of all items in order_, where this one still stands. The blocker keeps it from
        // running on a row that is being destroyed.
        QSignalBlocker b(list_->tree_);
        delete i->item_;
    }
    i->item_ = nullptr;
    // Someone may still hold a ListItemRef. With list_ cleared, such an item keeps its values,
    // reports index 0 and no longer reaches for the control.
    i->list_ = nullptr;
    // Must be the last step, since it may destroy the item that i points to.
    list_->order_.erase(list_->order_.begin() + (index - 1));
}

// A key that is not in the list raises the not-found error in item() before anything is removed.
void ListItems::remove(const QString& key) { remove(item(key)->index()); }

void ListItems::clear() {
    // As in remove, the selection handler must not run while the items still point at deleted
    // rows.
    QSignalBlocker b(list_->tree_);
    list_->tree_->clear();
    for (auto& i : list_->order_) i->list_ = nullptr, i->item_ = nullptr;
    list_->order_.clear();
    list_->byKey_.clear();
    list_->current_ = nullptr;
    list_->dropHighlight_ = nullptr;
}

int ListItems::count() const { return static_cast<int>(list_->order_.size()); }

ListItem* ListItems::item(int index) const {
    if (index < 1 || index > count()) outOfBounds();
    return list_->order_[index - 1].get();
}

ListItem* ListItems::item(const QString& key) const {
    ListItem* i = find(key);
    if (!i) notFound();
    return i;
}

ListItem* ListItems::find(const QString& key) const { return list_->byKey_.value(key, nullptr); }

// Finds the existing shared pointer by address. Building a new one from the raw pointer would give
// the item a second, independent owner and delete it twice. An item that is not in this list gives
// nullptr.
ListItemRef ListItems::ref(ListItem* item) const {
    for (auto& i : list_->order_)
        if (i.get() == item) return i;
    return nullptr;
}

// ----- ListView -----

ListView::ListView(Form* form, const QString& name, int index) : Control(form, name, index) {
    tree_ = new QTreeWidget;
    tree_->setRootIsDecorated(false);
    tree_->setColumnCount(1);
    tree_->setHeaderHidden(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    setWidget(tree_);
    // A left press on an item selects it (Ctrl toggles it in a multi-select list) and raises
    // ItemClick, after MouseDown and before MouseUp.
    QObject::connect(tree_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* w) {
        ListItem* i = itemOf(w);
        // With updating_ set, the change comes from refreshItem and not from the user.
        if (!i || updating_ || detached()) return;
        if (!multiSelect_) selectOnly(i);
        // In a multi-select list the widget has already applied the press, and Ctrl may have
        // switched the row off, so the result is read from the row.
        i->selected_ = multiSelect_ ? w->isSelected() : true;
        current_ = i;
        refreshItem(i);
        ItemClick(i);
    });
    // What the person's clicks and keys select in the widget is what the list holds selected: a
    // plain click in a multi-select list leaves that item alone selected.
    QObject::connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (updating_ || detached()) return;
        for (auto& i : order_)
            if (i->item_) i->selected_ = i->item_->isSelected();
    });
    QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this] { DblClick(); });
    QObject::connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* w, int) {
        ListItem* i = itemOf(w);
        if (updating_ || !i || !checkboxes_) return;
        const bool c = w->checkState(0) == Qt::Checked;
        // itemChanged comes for any change to a row, such as its text, so only a check state that
        // differs from the stored one counts as a tick.
        if (c != i->checked_) {
            i->checked_ = c;
            ItemCheck(i);
        }
    });
}

ListView::~ListView() {
    // Items kept alive by a ListItemRef outlast the control; without this their setters would call
    // into a destroyed list.
    for (auto& i : order_) i->list_ = nullptr;
}

void ListView::setView(int v) {
    view_ = v;
    tree_->setHeaderHidden(v != lvwReport);
}

int ListView::headerWidth(const QString& text) const {
    // Lets the style work out the size of a header section from the header's own font and the
    // given text, so the result fits what is drawn on this platform.
    QHeaderView* h = tree_->header();
    QStyleOptionHeader opt;
    opt.initFrom(h);
    opt.text = text;
    opt.orientation = Qt::Horizontal;
    return h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), h).width();
}

int ListView::itemTextMargin(int column) const {
    QStyle* style = tree_->style();
    // The view lays the text out in fractions of a pixel and rounds its width up: one pixel more
    // than the whole-pixel measure at most.
    int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1) + 1;
    // The check box and icon stand in the first column only. If the style gives a focus margin of
    // 2, a 13 pixel indicator and a spacing of 6, the base is 2 * (2 + 1) + 1 = 7, and check boxes
    // make it 26.
    if (column == 1) {
        const int spacing = style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, tree_);
        if (checkboxes_) margin += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree_) + spacing;
        if (smallIcons_) margin += tree_->iconSize().isValid() ? tree_->iconSize().width() + spacing
                                                               : style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree_) + spacing;
        if (tree_->rootIsDecorated()) margin += tree_->indentation();
    }
    return margin;
}

void ListView::rebuildColumns() {
    // The tree keeps one column even without headers, because column 0 carries the item text.
    const int n = std::max(1, columns_.count());
    tree_->setColumnCount(n);
    QStringList labels;
    for (auto& c : columns_.columns_) labels << c->text;
    tree_->setHeaderLabels(labels);
    for (int i = 0; i < columns_.count(); ++i) {
        const int w = columns_.columns_[i]->width;
        tree_->setColumnHidden(i, w == 0);
        tree_->setColumnWidth(i, toPixels(w));
    }
    // refreshItem skips sub-items that have no column, so texts set before their column existed
    // appear only through this pass.
    for (auto& i : order_) refreshItem(i.get());
}

// Copies everything shown from the item to its row and raises no event.
void ListView::refreshItem(ListItem* i) {
    QTreeWidgetItem* w = i->item_;
    if (!w) return;
    updating_ = true;
    w->setText(0, i->text_);
    // Stops at the last column: with 3 sub-items and 2 columns only the first is written, and the
    // others wait in sub_ until rebuildColumns adds room.
    for (int k = 0; k < i->sub_.size() && k + 1 < tree_->columnCount(); ++k) w->setText(k + 1, i->sub_[k]);
    w->setToolTip(0, i->toolTip_);
    w->setForeground(0, toQColor(i->foreColor_));
    QFont f = w->font(0);
    f.setBold(i->bold_);
    w->setFont(0, f);
    if (smallIcons_) w->setIcon(0, smallIcons_->icon(i->smallIcon_));
    // An invalid value takes the check box away altogether, whereas Unchecked would still draw an
    // empty one.
    if (checkboxes_)
        w->setCheckState(0, i->checked_ ? Qt::Checked : Qt::Unchecked);
    else
        w->setData(0, Qt::CheckStateRole, QVariant());
    {
        QSignalBlocker b(tree_);
        w->setSelected(i->selected_);
    }
    updating_ = false;
}

// Clears the others but does not select the kept item; callers set that flag themselves. Only rows
// that change are redrawn.
void ListView::selectOnly(ListItem* keep) {
    for (auto& i : order_)
        if (i.get() != keep && i->selected_) {
            i->selected_ = false;
            refreshItem(i.get());
        }
}

ListItem* ListView::selectedItem() const {
    // In a multi-select list the item last selected wins if it still is selected; otherwise the
    // first selected one in list order is taken.
    if (current_ && current_->selected_) return current_;
    for (auto& i : order_)
        if (i->selected_) return i.get();
    return nullptr;
}

void ListView::setSelectedItem(ListItem* i) {
    if (!i) {
        for (auto& x : order_) x->selected_ = false, refreshItem(x.get());
        current_ = nullptr;
        return;
    }
    i->setSelected(true);
}

void ListView::setDropHighlight(ListItem* i) {
    // The earlier mark has to go first, or two rows would stay coloured. Passing nullptr just
    // removes it.
    if (dropHighlight_ && dropHighlight_->item_) dropHighlight_->item_->setBackground(0, QBrush());
    dropHighlight_ = i;
    if (i && i->item_) i->item_->setBackground(0, tree_->palette().highlight().color().lighter(160));
}

ListItem* ListView::hitTest(float x, float y) const {
    // The point comes in twips measured from the control, while itemAt counts from the viewport,
    // which starts below the header. At pixel 50 with the viewport at 20, the tree is asked for
    // 30.
    return itemOf(tree_->itemAt(QPoint(toPixels(static_cast<int>(x)), toPixels(static_cast<int>(y)) - tree_->viewport()->y())));
}

QPointF ListView::pointOf(ListItem* i) const {
    // The point (-1, -1) stands for an item without a row; contextPoint recognises it by its
    // negative x.
    if (!i || !i->item_) return {-1, -1};
    const QRect r = tree_->visualItemRect(i->item_);
    return {static_cast<qreal>(toTwips(r.center().x())), static_cast<qreal>(toTwips(r.center().y() + tree_->viewport()->y()))};
}

void ListView::setMultiSelect(bool m) {
    multiSelect_ = m;
    tree_->setSelectionMode(m ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void ListView::setCheckboxes(bool c) {
    checkboxes_ = c;
    // Adds or removes the boxes row by row. checked_ is untouched, so ticks come back when the
    // boxes are shown again.
    for (auto& i : order_) refreshItem(i.get());
}

void ListView::setGridLines(bool) {}
void ListView::setHideColumnHeaders(bool h) { tree_->setHeaderHidden(h || view_ != lvwReport); }

void ListView::setSmallIcons(ImageList* l) {
    smallIcons_ = l;
    for (auto& i : order_) refreshItem(i.get());
}

QFont ListView::font() const { return tree_->font(); }

void ListView::userClickItem(ListItem* i, int16_t button, int16_t shift) {
    // Read before MouseDown, whose handler may change the list, so that press and release report
    // the same point.
    const QPointF p = pointOf(i);
    QPointer<ListView> self(this);
    userMouseDown(button, shift, static_cast<float>(p.x()), static_cast<float>(p.y()));
    // self turns null when a handler destroys the control. The same test follows each later event,
    // before members are used again.
    if (!self || detached()) return;
    if (i && i->list_ == this) {
        // Ctrl toggles this item and leaves the others alone; any other click selects it by
        // itself.
        if (multiSelect_ && (shift & vbCtrlMask)) {
            i->selected_ = !i->selected_;
            refreshItem(i);
        } else {
            selectOnly(i);
            i->selected_ = true;
            refreshItem(i);
        }
        current_ = i;
        ItemClick(i);
    }
    if (!self || detached()) return;
    userMouseUp(button, shift, static_cast<float>(p.x()), static_cast<float>(p.y()));
    if (!self || detached()) return;
    Click();
}

bool ListView::realMousePress(int16_t button, int16_t shift, float x, float y) {
    QPointer<ListView> self(this);
    userMouseDown(button, shift, x, y);
    // A left press is left to the widget, whose itemPressed handler then selects the item and
    // raises ItemClick; doing it here as well would raise the event twice.
    if (button == vbLeftButton || !self || detached()) return false;
    // The other buttons select the item under the pointer too, without the widget's own handling.
    if (ListItem* i = hitTest(x, y)) {
        selectOnly(i);
        i->selected_ = true;
        refreshItem(i);
        current_ = i;
        ItemClick(i);
    }
    return true;
}

void ListView::realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick) {
    QPointer<ListView> self(this);
    userMouseUp(button, shift, x, y);
    // The release that ends a double click brings no second Click.
    if (self && !detached() && !endsDoubleClick) Click();
}

QPointF ListView::contextPoint() const {
    if (ListItem* i = selectedItem()) {
        const QPointF p = pointOf(i);
        if (p.x() >= 0) return p;
    }
    return Control::contextPoint();
}

void ListView::userDblClickItem(ListItem* i) {
    QPointer<ListView> self(this);
    userClickItem(i);
    if (self && !detached()) DblClick();
}

void ListView::userTickItem(ListItem* i) {
    if (!i || !checkboxes_) return;
    i->checked_ = !i->checked_;
    // updating_ is set during this call, so the itemChanged handler stays quiet and ItemCheck is
    // raised once, by the next line.
    refreshItem(i);
    ItemCheck(i);
}

bool ListView::userKey(int16_t keyCode, int16_t shift, QChar ch, bool simulated) {
    // The base class is told that the key is simulated even when it is real, so both take the same
    // path. For a real key the result is false.
    const bool through = Control::userKey(keyCode, shift, ch, true);
    return simulated && through;
}

void ListView::keyAction(int16_t keyCode, int16_t, QChar ch) {
    if (order_.empty()) return;
    // Counts from 1, with 0 for no current item: Down then goes to item 1, and so does Up, since
    // max(-1, 1) is 1.
    const int cur = current_ ? current_->index() : 0;
    int next = cur;
    if (keyCode == vbKeyDown) next = std::min(cur + 1, static_cast<int>(order_.size()));
    else if (keyCode == vbKeyUp) next = std::max(cur - 1, 1);
    else if (keyCode == vbKeyHome) next = 1;
    else if (keyCode == vbKeyEnd) next = static_cast<int>(order_.size());
    else if (keyCode == vbKeyPageDown) next = std::min(cur + 10, static_cast<int>(order_.size()));
    else if (keyCode == vbKeyPageUp) next = std::max(cur - 10, 1);
    else if (!ch.isNull()) {
        for (int k = 1; k <= static_cast<int>(order_.size()); ++k) {
            // Starts after the current item and wraps round: from item 3 of 5 it tries 4, 5, 1, 2
            // and then 3. From 0 it starts at 1.
            const int i = (cur + k - 1) % static_cast<int>(order_.size()) + 1;
            if (order_[i - 1]->text_.startsWith(ch, Qt::CaseInsensitive)) {
                next = i;
                break;
            }
        }
    }
    // A key that leads nowhere, such as Down on the last item or a letter without a match, raises
    // no ItemClick.
    if (next < 1 || next == cur) return;
    ListItem* i = order_[next - 1].get();
    selectOnly(i);
    i->selected_ = true;
    current_ = i;
    refreshItem(i);
    ItemClick(i);
}

}  // namespace vt::ui
