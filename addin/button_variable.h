#pragma once
// A command bar button held in an event variable: assigning a button connects its Click event to
// the variable's handler, assigning nullptr disconnects it (the old "WithEvents" button members of
// the add-in class).
//
//     ButtonVariable mnuOptions{[this](const ControlRef& Ctrl, bool& CancelDefault) { ... }};
//     mnuOptions = popup->Controls()->Add(msoControlButton);   // clicks now reach the handler
//     mnuOptions->setCaption("Op&tions");
//     mnuOptions = nullptr;                                    // they stop

#include "sheet/commandbars.h"
#include "sheet/events.h"

#include <functional>
#include <memory>

namespace vt::vtmain {

class ButtonVariable : public sheet::CommandBarButtonEvents {
public:
    using Handler = std::function<void(const sheet::ControlRef& Ctrl, bool& CancelDefault)>;

    ButtonVariable() = default;
    explicit ButtonVariable(Handler handler) : handler_(std::move(handler)) {}
    ButtonVariable(const ButtonVariable&) = delete;
    ButtonVariable& operator=(const ButtonVariable&) = delete;

    ButtonVariable& operator=(sheet::ControlRef button) {
        button_ = std::move(button);
        return *this;
    }
    ButtonVariable& operator=(std::nullptr_t) {
        button_ = nullptr;
        return *this;
    }
    // Handlers may be given later (a part of the add-in that handles the button sets it).
    void setHandler(Handler handler) { handler_ = std::move(handler); }

    const sheet::ControlRef& get() const { return button_.get(); }
    sheet::CommandBarControl* operator->() const { return button_.get().get(); }
    explicit operator bool() const { return static_cast<bool>(button_); }

    void Click(const sheet::ControlRef& Ctrl, bool& CancelDefault) override {
        if (handler_) handler_(Ctrl, CancelDefault);
    }

private:
    Handler handler_;
    sheet::WithEvents<sheet::CommandBarControl> button_{this};
};

}  // namespace vt::vtmain
