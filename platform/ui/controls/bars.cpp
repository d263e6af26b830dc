/*
 * Implements a strip of equally sized buttons and a docked row of text panels, both as wrappers
 * around Qt widgets. Button state is kept in ToolButton; each setter stores its value and calls
 * the toolbar's refresh, which copies the state to the QToolButton and then lays out the whole
 * strip again. Resizing the strip also triggers a layout, and a layout may raise the strip's
 * height. The status bar keeps texts, widths and labels in parallel lists, and follows its
 * container by filtering the parent widget's resize events. Indexes passed in and out count from
 * 1.
 */
#include "ui/controls/bars.h"

#include "ui/controls/imagelist.h"
#include "ui/form.h"
#include "runtime/error.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QToolButton>

namespace vt::ui {

void ToolButton::setCaption(const QString& c) {
    caption_ = c;
    if (bar_) bar_->refresh(this);
}
void ToolButton::setToolTipText(const QString& t) {
    tip_ = t;
    if (bar_) bar_->refresh(this);
}
void ToolButton::setImage(int i) {
    image_ = i;
    if (bar_) bar_->refresh(this);
}
void ToolButton::setEnabled(bool e) {
    enabled_ = e;
    if (bar_) bar_->refresh(this);
}
void ToolButton::setVisible(bool v) {
    visible_ = v;
    if (bar_) bar_->refresh(this);
}
// Searches by address, so the result follows the button's current place in the list: the first
// button gives 1. Zero means it belongs to no bar.
int ToolButton::index() const {
    if (!bar_) return 0;
    for (int i = 0; i < bar_->buttonCount(); ++i)
        if (bar_->buttons_[i].get() == this) return i + 1;
    return 0;
}

Toolbar::Toolbar(Form* form, const QString& name, int index) : Control(form, name, index) {
    strip_ = new QWidget;
    strip_->setProperty("vtToolStrip", true);
    // The filter is what makes rows wrap again when the strip changes width; without it buttons
    // would keep their old positions.
    strip_->installEventFilter(this);
    setWidget(strip_);
}

Toolbar::~Toolbar() {
    // Cuts the back pointers before the buttons are destroyed, so a setter reached during teardown
    // does not call refresh on a dying toolbar.
    for (auto& b : buttons_) b->bar_ = nullptr;
}

bool Toolbar::eventFilter(QObject* o, QEvent* e) {
    if (o == strip_ && e->type() == QEvent::Resize) layoutButtons();
    return Control::eventFilter(o, e);
}

ToolButton* Toolbar::addButton(const QString& key, const QString& caption, int image, const QString& toolTip) {
    // An empty key skips the check, so several buttons may have no key; those can be found by
    // index only.
    if (!key.isEmpty())
        for (auto& b : buttons_)
            if (b->key_ == key) raiseError(err::KeyNotUnique, QStringLiteral("Key is not unique in collection"));
    auto b = std::make_unique<ToolButton>();
    b->bar_ = this;
    b->key_ = key;
    b->caption_ = caption;
    b->image_ = image;
    b->tip_ = toolTip;
    b->button_ = new QToolButton(strip_);
    b->button_->setObjectName(key);
    b->button_->setAutoRaise(true);
    b->button_->setFocusPolicy(Qt::NoFocus);
    // The button lives on the heap behind a unique_ptr, so this pointer stays valid when the
    // vector grows and moves its elements.
    ToolButton* raw = b.get();
    QObject::connect(b->button_, &QToolButton::clicked, this, [this, raw] {
        // A Click handler may destroy or detach the toolbar. The QPointer turns null in the first
        // case, and ButtonClick is then skipped instead of touching freed memory.
        QPointer<Toolbar> self(this);
        Click();
        if (self && !detached()) ButtonClick(raw);
    });
    buttons_.push_back(std::move(b));
    // Runs after the push_back because the layout pass walks buttons_ and must already find the
    // new button there.
    refresh(raw);
    return raw;
}

ToolButton* Toolbar::button(int index) const {
    if (index < 1 || index > buttonCount()) raiseError(35600, QStringLiteral("Index out of bounds"));
    return buttons_[index - 1].get();
}

ToolButton* Toolbar::button(const QString& key) const {
    for (auto& b : buttons_)
        if (b->key_ == key) return b.get();
    raiseError(35601, QStringLiteral("Element not found"));
}

// Pushes all stored state to the widget, whichever property changed. It ends with a full layout
// because one longer caption can change the size of every button.
void Toolbar::refresh(ToolButton* b) {
    if (!b->button_) return;
    b->button_->setText(b->caption_);
    b->button_->setToolTip(b->tip_);
    b->button_->setEnabled(b->enabled_);
    if (images_) {
        QIcon icon = images_->icon(b->image_);
        if (disabledImages_) {
            const QIcon dis = disabledImages_->icon(b->image_);
            // A null picture in the disabled list is not added, which leaves Qt to derive the
            // greyed look from the normal icon.
            if (!dis.isNull()) icon.addPixmap(dis.pixmap(images_->imageWidth(), images_->imageHeight()), QIcon::Disabled);
        }
        b->button_->setIcon(icon);
        b->button_->setIconSize(QSize(images_->imageWidth(), images_->imageHeight()));
    }
    b->button_->setToolButtonStyle(b->caption_.isEmpty() ? Qt::ToolButtonIconOnly
                                   : beside_             ? Qt::ToolButtonTextBesideIcon
                                                         : Qt::ToolButtonTextUnderIcon);
    layoutButtons();
}

// Returns pixels. A set size counts only when both width and height are above 0; otherwise both
// are computed.
QSize Toolbar::buttonSize() const {
    if (buttonWidth_ > 0 && buttonHeight_ > 0) return {toPixels(buttonWidth_), toPixels(buttonHeight_)};
    // As the old control sized them: one size for all, from the picture and the longest caption.
    const QSize icon = images_ ? QSize(images_->imageWidth(), images_->imageHeight()) : QSize(16, 16);
    const QFontMetrics fm(strip_->font());
    int text = 0;
    for (auto& b : buttons_)
        if (b->visible_ && !b->caption_.isEmpty()) text = std::max(text, fm.horizontalAdvance(b->caption_));
    // With 16 by 16 pictures and no captions a button is 23 by 22. With a longest caption of 40
    // pixels and a font height of 13, it is 70 by 24 with captions beside, or 52 by 38 with
    // captions under.
    if (text == 0) return {icon.width() + 7, icon.height() + 6};
    if (beside_) return {icon.width() + text + 14, std::max(icon.height(), fm.height()) + 8};
    return {std::max(icon.width() + 7, text + 12), icon.height() + fm.height() + 9};
}

// Places visible buttons in list order; hidden ones take no space. It can run again from inside
// itself, since changing the height resizes the strip.
void Toolbar::layoutButtons() {
    const QSize size = buttonSize();
    const int room = strip_->width();
    int x = 0, y = 0;
    for (auto& b : buttons_) {
        if (!b->button_) continue;
        b->button_->setVisible(b->visible_);
        if (!b->visible_) continue;
        if (vertical_) {
            b->button_->setGeometry(0, y, size.width(), size.height());
            y += size.height();
            continue;
        }
        // Rows wrap when the next button would not fit.
        if (x > 0 && x + size.width() > room) {
            x = 0;
            y += size.height();
        }
        b->button_->setGeometry(x, y, size.width(), size.height());
        x += size.width();
    }
    // The strip grows to hold every row, as the old control did.
    const int rowsEnd = vertical_ ? y : (x > 0 ? y + size.height() : y);
    // The height is only ever raised here, not reduced. The flag stops a layout caused by
    // setHeight from setting the height again.
    if (!laying_ && rowsEnd > strip_->height()) {
        laying_ = true;
        setHeight(toTwips(rowsEnd));
        laying_ = false;
    }
}

void Toolbar::setImageList(ImageList* l) {
    images_ = l;
    // Each button needs its icon and icon size rebuilt from the new list; a layout alone would
    // only move them.
    for (auto& b : buttons_) refresh(b.get());
}

void Toolbar::setDisabledImageList(ImageList* l) {
    disabledImages_ = l;
    for (auto& b : buttons_) refresh(b.get());
}

void Toolbar::setVertical(bool v) {
    vertical_ = v;
    layoutButtons();
}

void Toolbar::setButtonSize(int width, int height) {
    // Negative sizes become 0, which selects the computed size.
    buttonWidth_ = std::max(0, width);
    buttonHeight_ = std::max(0, height);
    layoutButtons();
}

void Toolbar::setCaptionsBeside(bool beside) {
    beside_ = beside;
    for (auto& b : buttons_) refresh(b.get());
}

// Raises the same events in the same order as a real click on the widget, with the same guard
// against a Click handler that destroys the toolbar.
void Toolbar::userClickButton(ToolButton* b) {
    if (!b || !b->visible_ || !b->enabled_) return;
    QPointer<Toolbar> self(this);
    Click();
    if (self && !detached()) ButtonClick(b);
}

// ----- StatusBar -----

StatusBar::StatusBar(Form* form, const QString& name, int index) : Control(form, name, index) {
    strip_ = new QWidget;
    auto* lay = new QHBoxLayout(strip_);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(2);
    setWidget(strip_);
    // Starts with one empty panel. The layout must be installed on the strip first, because
    // rebuild fetches it from there.
    addPanel();
}

void StatusBar::attach(ControlBase* container) {
    Control::attach(container);
    // The parent is looked up after the base attach, and its resize events are watched so that
    // dock can follow its size.
    if (strip_->parentWidget()) strip_->parentWidget()->installEventFilter(this);
    dock();
}

bool StatusBar::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::Resize) dock();
    return QObject::eventFilter(o, e);
}

void StatusBar::dock() {
    QWidget* p = strip_->parentWidget();
    if (!p) return;
    // Spans the container's full width with its top 255 twips above the bottom edge: a container
    // 3000 twips high puts it at 2745.
    move(0, toTwips(p->height()) - 255, toTwips(p->width()), 255);
}

// Adds or removes panels at the end, so the remaining ones keep their text and width. Going from 3
// to 5 appends two blank panels 1440 twips wide.
void StatusBar::setPanelCount(int n) {
    while (texts_.size() > n) texts_.removeLast(), widths_.removeLast();
    while (texts_.size() < n) texts_.append(QString()), widths_.append(1440);
    rebuild();
}

void StatusBar::addPanel(const QString& text, int width) {
    texts_.append(text);
    widths_.append(width);
    rebuild();
}

QString StatusBar::panelText(int index) const {
    if (index < 1 || index > texts_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    return texts_[index - 1];
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (index < 1 || index > texts_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    texts_[index - 1] = text;
    // Updates the one label in place. This relies on rebuild having kept labels_ in step with
    // texts_.
    labels_[index - 1]->setText(text);
}

int StatusBar::panelWidth(int index) const {
    if (index < 1 || index > widths_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    return widths_[index - 1];
}

void StatusBar::setPanelWidth(int index, int twips) {
    if (index < 1 || index > widths_.size()) raiseError(35600, QStringLiteral("Index out of bounds"));
    // The width is stored in twips and converted for the label only, so panelWidth returns it
    // without rounding from pixels.
    widths_[index - 1] = std::max(0, twips);
    labels_[index - 1]->setFixedWidth(toPixels(widths_[index - 1]));
}

// Recreates one label per panel from texts_ and widths_. Any change in the number of panels must
// end here, since the setters index labels_ with the same position.
void StatusBar::rebuild() {
    auto* lay = static_cast<QHBoxLayout*>(strip_->layout());
    for (QLabel* l : labels_) delete l;
    labels_.clear();
    for (int i = 0; i < texts_.size(); ++i) {
        auto* l = new QLabel(texts_[i]);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setFixedWidth(toPixels(widths_[i]));
        lay->addWidget(l);
        labels_.append(l);
    }
    lay->addStretch();
}

}  // namespace vt::ui
