#pragma once
// The tree view with its nodes.
//
// Nodes are kept in adding order (Index from 1); keys are exact and unique (a duplicate fails with
// 35602). Code writes of Expanded raise Expand or Collapse, EnsureVisible raises Expand for each
// collapsed ancestor top down; Checked, Selected, SelectedItem and DropHighlight raise nothing.
// A removed selected node passes the selection to its next sibling, else its previous sibling,
// else its parent. User actions raise, in order: press on a node MouseDown, the selection,
// NodeClick, MouseUp, Click; a right press MouseDown, MouseUp, Click; the expand box Expand or
// Collapse, then Click; a tick NodeCheck only.

#include "ui/control.h"
#include "ui/controls/imagelist.h"

#include <QHash>
#include <QPointF>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vt::ui {

class ImageList;
class TreeView;
class Node;
using NodeRef = std::shared_ptr<Node>;

enum TreeRelationship : int { tvwFirst = 0, tvwLast = 1, tvwNext = 2, tvwPrevious = 3, tvwChild = 4 };

class Node : public Object {
public:
    const QString& key() const { return key_; }
    void setKey(const QString& k);  // 35602 when another node has it
    const QString& text() const { return text_; }
    void setText(const QString& t);
    Variant tag() const { return tag_; }
    void setTag(const Variant& t) { tag_ = t; }
    int image() const { return image_; }
    void setImage(int i);
    int selectedImage() const { return selectedImage_; }
    void setSelectedImage(int i) { selectedImage_ = i; }
    OleColor foreColor() const { return foreColor_; }
    void setForeColor(OleColor c);
    bool bold() const { return bold_; }
    void setBold(bool b);
    bool checked() const { return checked_; }
    void setChecked(bool c);  // no event
    bool expanded() const { return expanded_; }
    void setExpanded(bool e);  // raises Expand or Collapse on a change
    bool selected() const;
    void setSelected(bool s);  // no event
    // Expands every collapsed ancestor (raising Expand, top down) and scrolls the node into view.
    void ensureVisible();

    Node* parent() const { return parent_; }
    // Moves the node with its subtree under another node (nullptr: top level); a node cannot go
    // under itself or its descendants (35614).
    void setParent(Node* newParent);
    Node* child() const { return children_.empty() ? nullptr : children_.front(); }
    Node* next() const;
    Node* previous() const;
    Node* firstSibling() const;
    Node* lastSibling() const;
    Node* root() const;
    int children() const { return static_cast<int>(children_.size()); }
    const std::vector<Node*>& childNodes() const { return children_; }
    int index() const;  // 1-based position in the tree's Nodes; 0 once removed
    QString fullPath() const;
    TreeView* tree() const { return tree_; }
    bool removed() const { return tree_ == nullptr; }

    // The row that draws the node (nullptr while it is not in a tree).
    QTreeWidgetItem* widgetItem() const { return item_; }

private:
    friend class TreeView;
    friend class Nodes;
    TreeView* tree_ = nullptr;
    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    QTreeWidgetItem* item_ = nullptr;
    QString key_, text_;
    Variant tag_;
    int image_ = 0, selectedImage_ = 0;
    OleColor foreColor_ = 0x80000008;
    bool bold_ = false, checked_ = false, expanded_ = false;
};

class Nodes {
public:
    explicit Nodes(TreeView* tree) : tree_(tree) {}
    // Add(Relative, Relationship, Key, Text, Image, SelectedImage). relative: nullptr for a top
    // node after the others.
    Node* add(Node* relative, int relationship, const QString& key, const QString& text, int image = 0, int selectedImage = 0);
    Node* add(const QString& relativeKey, int relationship, const QString& key, const QString& text, int image = 0,
              int selectedImage = 0);
    Node* add(const QString& key, const QString& text, int image = 0, int selectedImage = 0) {
        return add(static_cast<Node*>(nullptr), tvwLast, key, text, image, selectedImage);
    }
    void remove(int index);
    void remove(const QString& key);
    void remove(Node* node);
    void clear();
    int count() const;
    Node* item(int index) const;         // 35600 when out of range
    Node* item(const QString& key) const;  // 35601 when missing
    Node* find(const QString& key) const;  // nullptr when missing
    NodeRef ref(Node* node) const;        // a reference that outlives removal

private:
    TreeView* tree_;
};

class TreeView : public Control {
    Q_OBJECT
public:
    TreeView(Form* form, const QString& name, int index = -1);
    ~TreeView() override;

    Nodes& nodes() { return nodes_; }
    Node* selectedItem() const { return selected_; }
    void setSelectedItem(Node* n);  // no event
    Node* dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(Node* n);
    // The node at x, y (twips of the tree), or nullptr.
    Node* hitTest(float x, float y) const;
    // The centre of a node's row in twips (for simulated presses); (-1, -1) when not shown.
    QPointF pointOf(Node* n) const;
    bool checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool c);  // ticks are kept while hidden
    ImageList* imageList() const { return imageList_; }
    void setImageList(ImageList* l);
    void setIndentation(int twips);
    void setLabelEdit(int mode) { labelEdit_ = mode; }
    void setHideSelection(bool h);
    void setLineStyle(int s);
    // The top row shown (scrolling by WM_VSCROLL moves it one row, clamped).
    int topRow() const;
    void scrollRows(int delta);

    Event<Node*> NodeClick{this};
    Event<Node*> Expand{this};
    Event<Node*> Collapse{this};
    Event<Node*> NodeCheck{this};

    // User actions on a node.
    void userPressNode(Node* n, int16_t button = vbLeftButton, int16_t shift = 0);
    void userPressEmpty(int16_t button = vbLeftButton, float x = 0, float y = 0);
    void userToggleNode(Node* n);
    void userTickNode(Node* n);

    bool realMousePress(int16_t button, int16_t shift, float x, float y) override;
    void realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick) override;
    void realDoubleClick(int16_t button, int16_t shift, float x, float y) override;
    QPointF contextPoint() const override;

private:
    friend class Node;
    friend class Nodes;
    void place(Node* n, Node* relative, int relationship);
    void unlink(Node* n);
    void detachItems(Node* n);
    void buildItem(Node* n, int position);
    void refreshItem(Node* n);
    void dropSubtree(Node* n);
    void chooseAfterRemoval(Node* removed);
    QTreeWidget* tree_;
    Nodes nodes_{this};
    std::vector<NodeRef> order_;  // adding order
    QHash<QString, Node*> byKey_;
    std::vector<Node*> top_;
    Node* selected_ = nullptr;
    Node* dropHighlight_ = nullptr;
    bool checkboxes_ = false;
    int labelEdit_ = 0;
    QPointer<ImageList> imageList_;
    bool updating_ = false;
};

}  // namespace vt::ui
