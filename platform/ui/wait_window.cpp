#include "ui/wait_window.h"

#include "runtime/waiting.h"
#include "ui/prompt_dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>

namespace vt::ui {

namespace {

class WaitWindow : public QDialog {
public:
    WaitWindow(const QString& what, std::function<void()> cancel, QWidget* owner)
        : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
          cancel_(std::move(cancel)) {
        setObjectName(QStringLiteral("frmServerWait"));
        setWindowTitle(QStringLiteral("Please Wait..."));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        label_ = new QLabel(what, this);
        label_->setObjectName(QStringLiteral("lblWhat"));
        label_->setWordWrap(true);
        label_->setMinimumWidth(fontMetrics().averageCharWidth() * 44);
        layout->addWidget(label_);
        auto* row = new QHBoxLayout();
        row->addStretch(1);
        button_ = new QPushButton(QStringLiteral("Cancel"), this);
        button_->setObjectName(QStringLiteral("butCancel"));
        button_->setAutoDefault(false);
        row->addWidget(button_);
        layout->addLayout(row);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        connect(button_, &QPushButton::clicked, this, [this] { cancelWait(); });
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Escape) {
            cancelWait();
            return;
        }
        QDialog::keyPressEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // The window goes when the wait ends; the close box asks for that, as Cancel does.
        if (!ending_) {
            e->ignore();
            cancelWait();
            return;
        }
        QDialog::closeEvent(e);
    }
    void reject() override {
        if (ending_) {
            QDialog::reject();
            return;
        }
        cancelWait();
    }

public:
    // The wait is over: the window goes, and nothing is cancelled.
    void end() {
        ending_ = true;
        hide();
    }

private:
    void cancelWait() {
        if (cancelled_) return;
        cancelled_ = true;
        button_->setEnabled(false);
        label_->setText(label_->text() + QStringLiteral("\nCancelling..."));
        cancel_();
    }

    std::function<void()> cancel_;
    QLabel* label_ = nullptr;
    QPushButton* button_ = nullptr;
    bool cancelled_ = false, ending_ = false;
};

class WaitWindowDisplay : public WaitDisplay {
public:
    void wait(const QString& what, const std::function<bool()>& finished, const std::function<void()>& cancel) override {
        QElapsedTimer clock;
        clock.start();
        // Wakes the loop now and then for the checks and the delay.
        QTimer beat;
        beat.start(50);
        std::unique_ptr<WaitWindow> window;
        std::unique_ptr<FocusKeeper> focus;
        while (!finished()) {
            if (!window && clock.elapsed() >= kWaitWindowDelayMs) {
                focus = std::make_unique<FocusKeeper>();
                window = std::make_unique<WaitWindow>(what, cancel, promptOwner());
                window->show();
                window->raise();
                window->activateWindow();
            }
            // Before the window shows, the person's input waits: nothing of the program runs for it
            // in the middle of the work that waits. Once it shows, it lets only Cancel through.
            QCoreApplication::processEvents(window ? QEventLoop::WaitForMoreEvents
                                                   : QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
        }
        if (window) window->end();
        window.reset();
        focus.reset();
    }
};

}  // namespace

void useWaitWindow() {
    static WaitWindowDisplay display;
    setWaitDisplay(&display);
}

}  // namespace vt::ui
