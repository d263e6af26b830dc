/*
 * Keeps a tree of nodes as its own model and mirrors it in a QTreeWidget. order_ holds the shared
 * references and gives the index, byKey_ finds nodes by key, and top_ and children_ hold the
 * sibling order. place and unlink change that order together with the widget's items, and
 * refreshItem copies a node's look into its item. User input comes back through the signal
 * handlers in the constructor; writes from code block those signals or set updating_. A node whose
 * tree_ is null has left the tree.
 */
#include "ui/controls/treeview.h"

#include "ui/controls/imagelist.h"
#include "ui/windows.h"
#include "runtime/error.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace vt::ui {
namespace {

// The data slot where an item stores its node's address as an integer; nodeOf reads it to get from
// the widget back to the model.
constexpr int kNodeRole = Qt::UserRole + 1;
[[noreturn]] void outOfBounds() { raiseError(35600, QStringLiteral("Index out of bounds")); }
[[noreturn]] void notFound() { raiseError(35601, QStringLiteral("Element not found")); }
[[noreturn]] void notUnique() { raiseError(err::KeyNotUnique, QStringLiteral("Key is not unique in collection")); }

Node* nodeOf(QTreeWidgetItem* item) { return item ? reinterpret_cast<Node*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr; }

std::vector<Node*>& siblingsOf(Node* n, std::vector<Node*>& top) {
    // Nodes at the top have no parent to hold their list, so the caller passes the tree's own.
    return n->parent() ? const_cast<std::vector<Node*>&>(n->parent()->childNodes()) : top;
}

}  // namespace

// ----- Node -----

void Node::setKey(const QString& k) {
    // Returning here also keeps the test below from finding the node's own key and calling it a
    // duplicate.
    if (k == key_) return;
    if (tree_) {
        // Tested before the old key is removed, so a refused key leaves the node registered as it
        // was.
        if (!k.isEmpty() && tree_->byKey_.contains(k)) notUnique();
        if (!key_.isEmpty()) tree_->byKey_.remove(key_);
        if (!k.isEmpty()) tree_->byKey_.insert(k, this);
    }
    key_ = k;
}

void Node::setText(const QString& t) {
    text_ = t;
    if (tree_) tree_->refreshItem(this);
}

void Node::setImage(int i) {
    image_ = i;
    if (tree_) tree_->refreshItem(this);
}

void Node::setForeColor(OleColor c) {
    foreColor_ = c;
    if (tree_) tree_->refreshItem(this);
}

void Node::setBold(bool b) {
    bold_ = b;
    if (tree_) tree_->refreshItem(this);
}

void Node::setChecked(bool c) {
    checked_ = c;
    if (tree_) tree_->refreshItem(this);
}

void Node::setExpanded(bool e) {
    // Without a change there is no event. A change raises Expand or Collapse whether code or the
    // user made it, because the widget's handlers come through here too.
    if (e == expanded_) return;
    expanded_ = e;
    if (!tree_) return;
    {
        QSignalBlocker b(tree_->tree_);
        if (item_) item_->setExpanded(e);
    }
    QPointer<TreeView> guard(tree_);
    if (e)
        tree_->Expand(this);
    else
        tree_->Collapse(this);
}

bool Node::selected() const { return tree_ && tree_->selected_ == this; }

void Node::setSelected(bool s) {
    if (!tree_) return;
    if (s)
        tree_->setSelectedItem(this);
    else if (tree_->selected_ == this)
        tree_->setSelectedItem(nullptr);
}

void Node::ensureVisible() {
    if (!tree_) return;
    std::vector<Node*> chain;
    // Collected from the parent upwards and then walked backwards, so the outermost ancestor opens
    // first. Each one that was collapsed raises Expand.
    for (Node* p = parent_; p; p = p->parent_) chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (!(*it)->expanded_) (*it)->setExpanded(true);
    if (tree_ && item_) tree_->tree_->scrollToItem(item_);
}

void Node::setParent(Node* newParent) {
    if (!tree_) return;
    // The walk starts at the new parent itself, so a node can't become its own parent or move
    // below one of its descendants. It runs before anything is unlinked, so a refused move changes
    // nothing.
    for (Node* p = newParent; p; p = p->parent_)
        if (p == this) raiseError(35614, QStringLiteral("This would introduce a cycle"));
    tree_->unlink(this);
    // The order matters: unlink finds the old sibling list through parent_, and place finds the
    // new one the same way. The node goes to the end of that list with its whole subtree.
    parent_ = newParent;
    tree_->place(this, newParent, newParent ? tvwChild : tvwLast);
}

Node* Node::next() const {
    if (!tree_) return nullptr;
    // Siblings follow the display order, which can differ from the order of index().
    auto& s = siblingsOf(const_cast<Node*>(this), tree_->top_);
    auto it = std::find(s.begin(), s.end(), this);
    return (it != s.end() && it + 1 != s.end()) ? *(it + 1) : nullptr;
}

Node* Node::previous() const {
    if (!tree_) return nullptr;
    auto& s = siblingsOf(const_cast<Node*>(this), tree_->top_);
    auto it = std::find(s.begin(), s.end(), this);
    return (it != s.end() && it != s.begin()) ? *(it - 1) : nullptr;
}

Node* Node::firstSibling() const {
    if (!tree_) return nullptr;
    auto& s = siblingsOf(const_cast<Node*>(this), tree_->top_);
    return s.empty() ? nullptr : s.front();
}

Node* Node::lastSibling() const {
    if (!tree_) return nullptr;
    auto& s = siblingsOf(const_cast<Node*>(this), tree_->top_);
    return s.empty() ? nullptr : s.back();
}

Node* Node::root() const {
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return const_cast<Node*>(n);
}

int Node::index() const {
    if (!tree_) return 0;
    // The index is 1-based and follows the order of creation, not the place in the tree. Removing
    // a node lowers the index of those created after it; 0 means the node is in no tree.
    for (size_t i = 0; i < tree_->order_.size(); ++i)
        if (tree_->order_[i].get() == this) return static_cast<int>(i) + 1;
    return 0;
}

// Built from the current texts at each call, for example Root\Child\Leaf, so renaming an ancestor
// changes the path of the nodes below it.
QString Node::fullPath() const { return parent_ ? parent_->fullPath() + QLatin1Char('\\') + text_ : text_; }

// ----- Nodes -----

Node* Nodes::add(Node* relative, int relationship, const QString& key, const QString& text, int image, int selectedImage) {
    // Both tests come before the node is made, so a failed call leaves no trace in the lists.
    if (!key.isEmpty() && tree_->byKey_.contains(key)) notUnique();
    if (relative && relative->tree_ != tree_) notFound();
    auto n = std::make_shared<Node>();
    n->tree_ = tree_;
    n->key_ = key;
    n->text_ = text;
    n->image_ = image;
    n->selectedImage_ = selectedImage;
    // This reference keeps the node alive; the key map, the sibling lists and the returned pointer
    // are plain pointers.
    tree_->order_.push_back(n);
    if (!key.isEmpty()) tree_->byKey_.insert(key, n.get());
    // Only tvwChild puts the node under the relative; the other relationships make it a sibling.
    // With B under A, adding next to B gives a node whose parent is A.
    if (relative && relationship == tvwChild)
        n->parent_ = relative;
    else if (relative)
        n->parent_ = relative->parent_;
    tree_->place(n.get(), relative, relative ? relationship : tvwLast);
    return n.get();
}

Node* Nodes::add(const QString& relativeKey, int relationship, const QString& key, const QString& text, int image, int selectedImage) {
    // An empty key means a node at the top, while a key that isn't found raises the not found
    // error.
    Node* rel = relativeKey.isEmpty() ? nullptr : item(relativeKey);
    return add(rel, relationship, key, text, image, selectedImage);
}

void Nodes::remove(int index) { remove(item(index)); }
void Nodes::remove(const QString& key) { remove(item(key)); }

void Nodes::remove(Node* node) {
    if (!node || node->tree_ != tree_) notFound();
    // The replacement selection is chosen first, while the node still has its siblings and parent.
    // The subtree is dropped last, since that releases the references that unlink still relies on.
    tree_->chooseAfterRemoval(node);
    tree_->unlink(node);
    tree_->dropSubtree(node);
}

void Nodes::clear() {
    QSignalBlocker b(tree_->tree_);
    tree_->tree_->clear();
    // Nodes can outlive the tree through references held elsewhere, so their pointers are cleared
    // before the list lets go of them.
    for (auto& n : tree_->order_) {
        n->tree_ = nullptr;
        n->item_ = nullptr;
        n->parent_ = nullptr;
        n->children_.clear();
    }
    tree_->order_.clear();
    tree_->byKey_.clear();
    tree_->top_.clear();
    tree_->selected_ = nullptr;
    tree_->dropHighlight_ = nullptr;
}

int Nodes::count() const { return static_cast<int>(tree_->order_.size()); }

Node* Nodes::item(int index) const {
    // Valid indexes run from 1 to count(), hence the minus one below.
    if (index < 1 || index > count()) outOfBounds();
    return tree_->order_[index - 1].get();
}

Node* Nodes::item(const QString& key) const {
    Node* n = find(key);
    if (!n) notFound();
    return n;
}

Node* Nodes::find(const QString& key) const { return tree_->byKey_.value(key, nullptr); }

NodeRef Nodes::ref(Node* node) const {
    // Turns a plain pointer into a shared reference, which keeps the node alive after its removal;
    // a node not in this tree gives null.
    for (auto& n : tree_->order_)
        if (n.get() == node) return n;
    return nullptr;
}

// ----- TreeView -----

TreeView::TreeView(Form* form, const QString& name, int index) : Control(form, name, index) {
    tree_ = new QTreeWidget;
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(1);
    tree_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The pointer moving over the tree is the control's MouseMove, with or without a button held.
    tree_->viewport()->setMouseTracking(true);
    setWidget(tree_);
    QObject::connect(tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) {
        // setExpanded stores the new state before it touches the item, so a difference here means
        // that the change began in the widget.
        if (Node* n = nodeOf(i); n && !n->expanded_) {
            n->setExpanded(true);
            // A click on the expand button raises Click once, on its release; the keyboard's
            // expansion has no release, so Click comes with it.
            if (QGuiApplication::mouseButtons() == Qt::NoButton) Click();
        }
    });
    QObject::connect(tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* i) {
        if (Node* n = nodeOf(i); n && n->expanded_) {
            n->setExpanded(false);
            if (QGuiApplication::mouseButtons() == Qt::NoButton) Click();
        }
    });
    QObject::connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* i, int) {
        Node* n = nodeOf(i);
        // refreshItem also triggers this signal when it writes text, font or icon; updating_
        // filters those writes out.
        if (updating_ || !n || !checkboxes_) return;
        const bool c = i->checkState(0) == Qt::Checked;
        if (c != n->checked_) {
            n->checked_ = c;
            NodeCheck(n);
        }
    });
    // A left press on a node selects it and raises NodeClick (after MouseDown, before MouseUp).
    QObject::connect(tree_, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* i) {
        Node* n = nodeOf(i);
        if (!n || detached()) return;
        if (selected_ != n) setSelectedItem(n);
        NodeClick(n);
    });
    // The keyboard moves the selection: NodeClick for the node it lands on.
    QObject::connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* i) {
        Node* n = nodeOf(i);
        // With a button down, the press handler above does the selecting and raises NodeClick;
        // without this test a press on a new node would raise it twice.
        if (!n || detached() || n == selected_ || QGuiApplication::mouseButtons() != Qt::NoButton) return;
        setSelectedItem(n);
        NodeClick(n);
    });
    // Scrolling by message (WM_VSCROLL) moves the top row by one.
    const int32_t h = hWnd();
    if (WindowEntry* e = WindowTable::entry(h)) {
        e->message = [this](int32_t msg, int32_t wParam, int32_t) -> int32_t {
            if (msg == WM_VSCROLL) scrollRows(wParam == SB_LINEUP ? -1 : wParam == SB_LINEDOWN ? 1 : 0);
            return 0;
        };
    }
}

TreeView::~TreeView() {
    // Nodes still referenced elsewhere must not reach back into a destroyed tree; their methods
    // test tree_ first.
    for (auto& n : order_) n->tree_ = nullptr;
}

void TreeView::buildItem(Node* n, int position) {
    auto* item = new QTreeWidgetItem;
    item->setData(0, kNodeRole, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
    n->item_ = item;
    // The parent's item must exist by now, which is why children are built last, after this node's
    // item has been inserted.
    QTreeWidgetItem* parentItem = n->parent_ ? n->parent_->item_ : tree_->invisibleRootItem();
    QSignalBlocker b(tree_);
    // Filled before it joins the view, so that the view does not relayout for each property.
    refreshItem(n);
    parentItem->insertChild(position, item);
    // A new item starts collapsed; telling the view so would cost a walk over its rows.
    if (n->expanded_) item->setExpanded(true);
    for (size_t i = 0; i < n->children_.size(); ++i) buildItem(n->children_[i], static_cast<int>(i));
}

void TreeView::place(Node* n, Node* relative, int relationship) {
    // parent_ must be set before the call, as it selects the list. The relative only fixes the
    // position within it.
    std::vector<Node*>& sibs = n->parent_ ? n->parent_->children_ : top_;
    size_t pos = sibs.size();
    // For siblings A, B, C and relative B, r is 1: tvwFirst gives 0, tvwPrevious 1, tvwNext 2, and
    // the default 3, the end. A relative missing from the list also leads to the end for tvwNext
    // and tvwPrevious.
    if (relative && relationship != tvwChild) {
        auto it = std::find(sibs.begin(), sibs.end(), relative);
        const size_t r = it == sibs.end() ? sibs.size() : static_cast<size_t>(it - sibs.begin());
        switch (relationship) {
        case tvwFirst: pos = 0; break;
        case tvwNext: pos = std::min(r + 1, sibs.size()); break;
        case tvwPrevious: pos = r; break;
        default: pos = sibs.size(); break;
        }
    }
    sibs.insert(sibs.begin() + static_cast<long>(pos), n);
    // The same position is used in the list and in the widget, which keeps the two orders equal.
    buildItem(n, static_cast<int>(pos));
}

void TreeView::unlink(Node* n) {
    std::vector<Node*>& sibs = n->parent_ ? n->parent_->children_ : top_;
    // Only the sibling list and the items change here; parent_, children_, the key and the
    // reference in order_ stay, so the node can be placed again.
    sibs.erase(std::remove(sibs.begin(), sibs.end(), n), sibs.end());
    if (n->item_) {
        QSignalBlocker b(tree_);
        QTreeWidgetItem* p = n->item_->parent() ? n->item_->parent() : tree_->invisibleRootItem();
        p->removeChild(n->item_);
        delete n->item_;
    }
    // Deleting an item deletes its child items as well, so the whole subtree must forget its item
    // pointers.
    detachItems(n);
}

void TreeView::detachItems(Node* n) {
    n->item_ = nullptr;
    for (Node* c : n->children_) detachItems(c);
}

void TreeView::dropSubtree(Node* n) {
    // Children go first, while order_ still holds their parent.
    for (Node* c : std::vector<Node*>(n->children_)) dropSubtree(c);
    if (selected_ == n) selected_ = nullptr;
    if (dropHighlight_ == n) dropHighlight_ = nullptr;
    if (!n->key_.isEmpty()) byKey_.remove(n->key_);
    n->tree_ = nullptr;
    n->parent_ = nullptr;
    n->children_.clear();
    // Must stay last: this may release the final reference, after which n can't be used.
    order_.erase(std::remove_if(order_.begin(), order_.end(), [n](const NodeRef& r) { return r.get() == n; }), order_.end());
}

void TreeView::chooseAfterRemoval(Node* removed) {
    bool inside = false;
    // Walks up from the selection, so removing an ancestor of the selected node counts as well.
    // Otherwise the selection stays as it is.
    for (Node* p = selected_; p; p = p->parent_)
        if (p == removed) inside = true;
    if (!inside) return;
    // The selection moves to the next sibling, else the previous one, else the parent. With none
    // of these it becomes empty. No NodeClick is raised.
    Node* next = removed->next();
    if (!next) next = removed->previous();
    if (!next) next = removed->parent_;
    setSelectedItem(next);
}

void TreeView::refreshItem(Node* n) {
    QTreeWidgetItem* item = n->item_;
    if (!item) return;
    // Each write below can emit itemChanged, which must not be taken for a tick by the user.
    updating_ = true;
    item->setText(0, n->text_);
    item->setForeground(0, toQColor(n->foreColor_));
    QFont f = item->font(0);
    f.setBold(n->bold_);
    item->setFont(0, f);
    // A selected image of 0 means there is none, so the normal image is shown.
    if (imageList_) item->setIcon(0, imageList_->icon(n == selected_ && n->selectedImage_ ? n->selectedImage_ : n->image_));
    // With checkboxes off the state is erased rather than set to Unchecked, since an unchecked
    // state would still draw a box. checked_ keeps its value meanwhile.
    if (checkboxes_)
        item->setCheckState(0, n->checked_ ? Qt::Checked : Qt::Unchecked);
    else
        item->setData(0, Qt::CheckStateRole, QVariant());
    updating_ = false;
}

void TreeView::setSelectedItem(Node* n) {
    if (n && n->tree_ != this) return;
    Node* old = selected_;
    // Set before the refreshes below, because refreshItem compares with selected_ to pick the
    // image; the old node gets its normal one back.
    selected_ = n;
    // Blocked so that the current item can change without the keyboard handler raising NodeClick;
    // callers that need the event raise it themselves.
    QSignalBlocker b(tree_);
    tree_->clearSelection();
    if (n && n->item_) {
        n->item_->setSelected(true);
        tree_->setCurrentItem(n->item_);
    }
    if (old) refreshItem(old);
    if (n) refreshItem(n);
}

void TreeView::setDropHighlight(Node* n) {
    // The old mark is cleared first, so at most one row is highlighted; a null node just clears
    // it.
    if (dropHighlight_ && dropHighlight_->item_) dropHighlight_->item_->setBackground(0, QBrush());
    dropHighlight_ = n;
    if (n && n->item_) n->item_->setBackground(0, tree_->palette().highlight().color().lighter(160));
}

Node* TreeView::hitTest(float x, float y) const {
    // itemAt expects viewport coordinates, so the viewport's offset inside the widget is taken off
    // y; pointOf adds it back.
    QTreeWidgetItem* item = tree_->itemAt(QPoint(toPixels(static_cast<int>(x)), toPixels(static_cast<int>(y)) - tree_->viewport()->y()));
    return nodeOf(item);
}

QPointF TreeView::pointOf(Node* n) const {
    if (!n || !n->item_) return {-1, -1};
    const QRect r = tree_->visualItemRect(n->item_);
    // A node under a collapsed parent has no valid rectangle. The result (-1, -1) then stands for
    // no position.
    if (!r.isValid()) return {-1, -1};
    return {static_cast<qreal>(toTwips(r.center().x())), static_cast<qreal>(toTwips(r.center().y() + tree_->viewport()->y()))};
}

void TreeView::setCheckboxes(bool c) {
    checkboxes_ = c;
    for (auto& n : order_) refreshItem(n.get());
}

void TreeView::setImageList(ImageList* l) {
    imageList_ = l;
    for (auto& n : order_) refreshItem(n.get());
}

void TreeView::setIndentation(int twips) { tree_->setIndentation(toPixels(twips)); }
void TreeView::setHideSelection(bool) {}
void TreeView::setLineStyle(int s) { tree_->setRootIsDecorated(s == 1 || true); }

// The view scrolls per item, so the bar's value counts rows, not pixels.
int TreeView::topRow() const { return tree_->verticalScrollBar()->value(); }

void TreeView::scrollRows(int delta) {
    tree_->doItemsLayout();  // the range is computed lazily
    QScrollBar* sb = tree_->verticalScrollBar();
    sb->setValue(std::clamp(sb->value() + delta, sb->minimum(), sb->maximum()));
}

void TreeView::userPressNode(Node* n, int16_t button, int16_t shift) {
    // The point is taken before any handler runs. The events follow in the order MouseDown,
    // NodeClick for the left button, MouseUp, Click, and the control is tested in between because
    // a handler may destroy or detach it.
    const QPointF p = pointOf(n);
    const float x = static_cast<float>(p.x()), y = static_cast<float>(p.y());
    QPointer<TreeView> self(this);
    userMouseDown(button, shift, x, y);
    if (!self || detached()) return;
    if (button == vbLeftButton && n && n->tree_ == this) {
        if (selected_ != n) setSelectedItem(n);
        NodeClick(n);
    }
    if (!self || detached()) return;
    userMouseUp(button, shift, x, y);
    if (!self || detached()) return;
    Click();
}

void TreeView::userPressEmpty(int16_t button, float x, float y) {
    QPointer<TreeView> self(this);
    // With no node under the pointer the selection stays and NodeClick is not raised.
    userMouseDown(button, 0, x, y);
    if (!self || detached()) return;
    userMouseUp(button, 0, x, y);
    if (!self || detached()) return;
    Click();
}

bool TreeView::realMousePress(int16_t button, int16_t shift, float x, float y) {
    userMouseDown(button, shift, x, y);
    // Only the left button selects; the others leave the selection to the control's handlers.
    return button != vbLeftButton;
}

void TreeView::realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick) {
    QPointer<TreeView> self(this);
    userMouseUp(button, shift, x, y);
    // The release that ends a double click raises no further Click.
    if (self && !detached() && !endsDoubleClick) Click();
}

void TreeView::realDoubleClick(int16_t button, int16_t, float, float) {
    if (button == vbLeftButton) DblClick();
}

QPointF TreeView::contextPoint() const {
    if (selected_) {
        const QPointF p = pointOf(selected_);
        // If the selected node has no position, as inside a collapsed branch, the base class
        // chooses the point.
        if (p.x() >= 0) return p;
    }
    return Control::contextPoint();
}

void TreeView::userToggleNode(Node* n) {
    if (!n) return;
    // Raises Expand or Collapse before the Click below.
    n->setExpanded(!n->expanded_);
    Click();
}

void TreeView::userTickNode(Node* n) {
    if (!n || !checkboxes_) return;
    n->checked_ = !n->checked_;
    // The refresh runs under updating_, so the itemChanged handler stays silent and NodeCheck is
    // raised once, by the line below.
    refreshItem(n);
    NodeCheck(n);
}

}  // namespace vt::ui
