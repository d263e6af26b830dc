#pragma once
// The person in front of the program while it waits on a server (ui/wait_window.h): watches for the
// wait window, reads what it says, and clicks its Cancel with real input when the test says so; and
// the paints of a widget counted meanwhile, to see the window repaint while the program waits.
//
//     PaintCount gridPaints(host.grid()->viewport());
//     WaitWatch watch;
//     watch.whileShown = [&](WaitWatch& w) {        // every beat while the wait window shows
//         if (gridPaints.count() == 0) { host.grid()->viewport()->update(); return; }
//         w.cancel();                                // Cancel clicked, as a person does
//     };
//     person.switchSheet("Data Entry");              // the action that waits
//     EXPECT_TRUE(watch.cancelled());
//     EXPECT_TRUE(watch.text().contains("Waiting for the OLAP server"));

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;
class QWidget;

namespace vt::ui::testing {

// Counts the paint events a widget gets from its making on; for a label, the texts it showed.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget* widget);
    ~PaintCount() override;
    int count() const { return count_; }
    const QStringList& texts() const { return texts_; }
    void reset() {
        count_ = 0;
        texts_.clear();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> widget_;
    int count_ = 0;
    QStringList texts_;
};

class WaitWatch {
public:
    WaitWatch();
    ~WaitWatch();
    WaitWatch(const WaitWatch&) = delete;
    WaitWatch& operator=(const WaitWatch&) = delete;

    // Called every 20 ms while the wait window shows, until cancel() was called.
    std::function<void(WaitWatch&)> whileShown;
    // Clicks the wait window's Cancel as a person does (the window must be showing).
    void cancel();

    // Whether the wait window showed, what it said before Cancel was clicked, whether it was.
    bool shown() const { return shown_; }
    const QString& text() const { return text_; }
    const QString& title() const { return title_; }
    bool cancelled() const { return cancelled_; }
    // The wait window while it shows.
    QWidget* window() const;

private:
    void beat();
    QTimer* timer_;
    bool shown_ = false, cancelled_ = false, inBeat_ = false;
    QString text_, title_;
};

}  // namespace vt::ui::testing
