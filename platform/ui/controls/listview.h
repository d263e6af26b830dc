#pragma once
// The list view with its column headers and items (report view for the system's lists).
//
// Items are numbered from 1 in list order; keys are exact and unique (35602). SelectedItem,
// Selected and Checked writes raise nothing; ItemClick and ItemCheck come from the user only.
// KeyDown is raised before the list moves its own selection; a double click raises Click for its
// first click, then DblClick.

#include "ui/control.h"
#include "ui/controls/imagelist.h"

#include <QStringList>
#include <QHash>
#include <QPointF>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vt::ui {

class ImageList;
class ListView;

enum ListViewView : int { lvwIcon = 0, lvwSmallIcon = 1, lvwList = 2, lvwReport = 3 };

class ListItem : public Object {
public:
    const QString& text() const { return text_; }
    void setText(const QString& t);
    const QString& key() const { return key_; }
    void setKey(const QString& k);
    Variant tag() const { return tag_; }
    void setTag(const Variant& t) { tag_ = t; }
    int index() const;  // 1-based; 0 once removed
    // Sub-items from 1 (column 2 onwards).
    QString subItem(int i) const;
    void setSubItem(int i, const QString& t);
    int icon() const { return icon_; }
    void setIcon(int i) { icon_ = i; }
    int smallIcon() const { return smallIcon_; }
    void setSmallIcon(int i);
    bool selected() const { return selected_; }
    void setSelected(bool s);  // no event
    bool checked() const { return checked_; }
    void setChecked(bool c);  // no event
    const QString& toolTipText() const { return toolTip_; }
    void setToolTipText(const QString& t);
    void setForeColor(OleColor c);
    void setBold(bool b);
    void ensureVisible();
    ListView* listView() const { return list_; }

    // The row that draws the item (nullptr while it is not in a list).
    QTreeWidgetItem* widgetItem() const { return item_; }

private:
    friend class ListView;
    friend class ListItems;
    ListView* list_ = nullptr;
    QTreeWidgetItem* item_ = nullptr;
    QString text_, key_, toolTip_;
    QStringList sub_;
    Variant tag_;
    int icon_ = 0, smallIcon_ = 0;
    bool selected_ = false, checked_ = false;
    OleColor foreColor_ = 0x80000008;
    bool bold_ = false;
};
using ListItemRef = std::shared_ptr<ListItem>;

class ColumnHeader {
public:
    QString text;
    QString key;
    int width = 1440;  // twips; 0 hides the column
    int alignment = 0;
};

class ColumnHeaders {
public:
    explicit ColumnHeaders(ListView* l) : list_(l) {}
    // Add(Index, Key, Text, Width): index -1 adds at the end.
    ColumnHeader* add(int index = -1, const QString& key = QString(), const QString& text = QString(), int width = 1440, int alignment = 0);
    void clear();
    int count() const { return static_cast<int>(columns_.size()); }
    ColumnHeader* item(int index) const;  // 1-based; 35600 when out of range
    void setText(int index, const QString& t);
    void setWidth(int index, int twips);

private:
    friend class ListView;
    ListView* list_;
    std::vector<std::unique_ptr<ColumnHeader>> columns_;
};

class ListItems {
public:
    explicit ListItems(ListView* l) : list_(l) {}
    // Add(Index, Key, Text, Icon, SmallIcon): index -1 adds at the end.
    ListItem* add(int index = -1, const QString& key = QString(), const QString& text = QString(), int icon = 0, int smallIcon = 0);
    void remove(int index);
    void remove(const QString& key);
    void clear();
    int count() const;
    ListItem* item(int index) const;
    ListItem* item(const QString& key) const;
    ListItem* find(const QString& key) const;
    ListItemRef ref(ListItem* item) const;

private:
    ListView* list_;
};

class ListView : public Control {
    Q_OBJECT
public:
    ListView(Form* form, const QString& name, int index = -1);
    ~ListView() override;

    int view() const { return view_; }
    void setView(int v);
    ColumnHeaders& columnHeaders() { return columns_; }
    ListItems& listItems() { return items_; }
    ListItem* selectedItem() const;
    void setSelectedItem(ListItem* i);  // no event
    ListItem* dropHighlight() const { return dropHighlight_; }
    void setDropHighlight(ListItem* i);
    ListItem* hitTest(float x, float y) const;
    QPointF pointOf(ListItem* i) const;
    bool multiSelect() const { return multiSelect_; }
    void setMultiSelect(bool m);
    bool checkboxes() const { return checkboxes_; }
    void setCheckboxes(bool c);
    void setHideSelection(bool) {}
    void setLabelEdit(int) {}
    void setFullRowSelect(bool) {}
    void setGridLines(bool g);
    void setHideColumnHeaders(bool h);
    void setIcons(ImageList* l) { icons_ = l; }
    void setSmallIcons(ImageList* l);
    QFont font() const;
    // The width in pixels a header's text takes as the list draws it, with its margins.
    int headerWidth(const QString& text) const;
    // Pixels a column takes beside an item's text as the list draws it (in the first column also
    // its check box and small icon).
    int itemTextMargin(int column) const;  // column from 1

    Event<ListItem*> ItemClick{this};
    Event<ListItem*> ItemCheck{this};
    Event<ColumnHeader*> ColumnClick{this};

    // A key: the list moves its own selection (keyAction) for real keys as for simulated ones, so
    // that its items and ItemClick follow every move; the widget does not see the key.
    bool userKey(int16_t keyCode, int16_t shift, QChar ch = QChar(), bool simulated = true) override;

    void userClickItem(ListItem* i, int16_t button = vbLeftButton, int16_t shift = 0);
    void userDblClickItem(ListItem* i);
    void userTickItem(ListItem* i);

    bool realMousePress(int16_t button, int16_t shift, float x, float y) override;
    void realMouseRelease(int16_t button, int16_t shift, float x, float y, bool endsDoubleClick) override;
    QPointF contextPoint() const override;

protected:
    void keyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    friend class ListItem;
    friend class ListItems;
    friend class ColumnHeaders;
    void rebuildColumns();
    void refreshItem(ListItem* i);
    void selectOnly(ListItem* i);
    QTreeWidget* tree_;
    ColumnHeaders columns_{this};
    ListItems items_{this};
    std::vector<ListItemRef> order_;
    QHash<QString, ListItem*> byKey_;
    ListItem* current_ = nullptr;
    ListItem* dropHighlight_ = nullptr;
    int view_ = lvwIcon;
    bool multiSelect_ = false, checkboxes_ = false, updating_ = false;
    QPointer<ImageList> icons_, smallIcons_;
};

}  // namespace vt::ui
