/*
 * Shows help pages in viewer windows, one for each folder, kept in a map from folder path to
 * window. showHelpPage() checks the page, finds or makes the folder's window and has it load the
 * page, place itself over its opener and come to the front. Closing a window only hides it, so it
 * is reused until a routine run as the application ends deletes those still there.
 */
#include "ui/helpwindow.h"

#include "ui/owner.h"
#include "ui/shown.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace vt::ui {
namespace {

QString g_lastPage;

class HelpWindow : public QWidget {
public:
    explicit HelpWindow(const QString& folder) : folder_(folder) {
        setObjectName(QStringLiteral("helpWindow"));
        // Closing hides the window and keeps its page history, ready for the next request for the
        // folder.
        setAttribute(Qt::WA_DeleteOnClose, false);
        auto* layout = new QVBoxLayout(this);
        auto* buttons = new QHBoxLayout;
        auto* contents = new QPushButton(QStringLiteral("&Contents"), this);
        back_ = new QPushButton(QStringLiteral("&Back"), this);
        forward_ = new QPushButton(QStringLiteral("&Forward"), this);
        auto* close = new QPushButton(QStringLiteral("C&lose"), this);
        buttons->addWidget(contents);
        buttons->addWidget(back_);
        buttons->addWidget(forward_);
        buttons->addStretch();
        buttons->addWidget(close);
        layout->addLayout(buttons);
        browser_ = new QTextBrowser(this);
        browser_->setObjectName(QStringLiteral("helpPage"));
        browser_->setOpenExternalLinks(true);
        browser_->setSearchPaths({folder});
        layout->addWidget(browser_);
        connect(contents, &QPushButton::clicked, this, [this] { show(folder_ + QStringLiteral("/index.html")); });
        connect(back_, &QPushButton::clicked, browser_, &QTextBrowser::backward);
        connect(forward_, &QPushButton::clicked, browser_, &QTextBrowser::forward);
        connect(close, &QPushButton::clicked, this, &QWidget::close);
        connect(browser_, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
        connect(browser_, &QTextBrowser::forwardAvailable, forward_, &QWidget::setEnabled);
        connect(browser_, &QTextBrowser::sourceChanged, this, [this] { setWindowTitle(browser_->documentTitle().isEmpty() ? QStringLiteral("Help") : browser_->documentTitle()); });
        // There is no history yet; the browser's availability signals enable the buttons later.
        back_->setEnabled(false);
        forward_->setEnabled(false);
        // A dialog, which a window manager keeps above the window that owns it, that can be
        // enlarged and minimized as a window can.
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowCloseButtonHint);
        resize(720, 560);
    }
    void show(const QString& page) {
        browser_->setSource(QUrl::fromLocalFile(page));
        if (!isVisible()) {
            // Over the window the person works in, which owns it: it stays in front of that window.
            QWidget* opener = openerFor(this);
            // Centres the window on its opener: with the opener's centre at (800, 500), a 720 by
            // 560 window moves to (440, 220).
            if (opener) move(opener->frameGeometry().center() - QPoint(width() / 2, height() / 2));
            // Set before QWidget::show(), and also when no opener was found, which clears an owner
            // left from an earlier showing.
            setOwner(this, opener);
            QWidget::show();
        }
        raise();
        activateWindow();
        windowShown(this);
    }

private:
    QString folder_;
    QTextBrowser* browser_;
    QPushButton* back_;
    QPushButton* forward_;
};

void closeHelpWindows();

// A QPointer turns null if its window is deleted elsewhere, and showHelpPage() then puts a new
// window in the same slot.
QMap<QString, QPointer<HelpWindow>>& windows() {
    static QMap<QString, QPointer<HelpWindow>> w;
    static const bool closedAtExit = [] {
        // The windows go with the application, before it takes down the window system.
        qAddPostRoutine(closeHelpWindows);
        return true;
    }();
    (void)closedAtExit;
    return w;
}

void closeHelpWindows() {
    for (const QPointer<HelpWindow>& w : std::as_const(windows()))
        delete w.data();
    windows().clear();
}

}  // namespace

int32_t showHelpPage(const QString& page) {
    // Kept before the checks, so that a page that cannot be read is remembered too.
    g_lastPage = page;
    const QFileInfo info(page);
    if (!info.isFile() || !info.isReadable()) return 0;
    const QString folder = QDir::cleanPath(info.absolutePath());
    QPointer<HelpWindow>& w = windows()[folder];
    if (!w) w = new HelpWindow(folder);
    w->show(info.absoluteFilePath());
    // The position among the sorted folder keys, plus one so that the first is not taken for the 0
    // of failure.
    return 1 + static_cast<int32_t>(windows().keys().indexOf(folder));
}

// Folders are stored as absolute paths; a relative one is cleaned here but not made absolute, so
// it finds nothing.
QWidget* helpWindowFor(const QString& folder) { return windows().value(QDir::cleanPath(folder)).data(); }

QString lastHelpPage() { return g_lastPage; }
void setLastHelpPage(const QString& page) { g_lastPage = page; }

}  // namespace vt::ui
