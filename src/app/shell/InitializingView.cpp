/*
 * Keeps the start screen's state as plain values: a status text, a spinner flag, an optional
 * progress value and an alpha. The status operations funnel through set(), which updates text and
 * spinner together and then notifies once, so a redraw sees both. The progress bar has its own
 * path: it exists only after iniciarBarraProg(), which a successful login calls, and increments
 * sent before that are ignored. Increments may come from another thread and are applied on the
 * main one.
 */
#include "app/shell/InitializingView.h"

#include <algorithm>
#include <memory>

#include "app/shell/AppContext.h"
#include "app/shell/SettingsSheet.h"
#include "app/shell/Texts.h"
#include "app/shell/XoSettingController.h"
#include "platform/core/Format.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/ui/Navigator.h"

namespace app {

// With onlyWithLabel a missing label stays missing, while a plain call creates it. The spinner
// change and the notification happen in both cases.
void InitializingView::set(std::u16string text, Spin spin, bool onlyWithLabel) {
    if (!onlyWithLabel || label_) {
        label_ = std::move(text);
    }
    if (spin == Spin::start) {
        animating_ = true;
    } else if (spin == Spin::stop) {
        animating_ = false;
    }
    notifyChanged();
}

void InitializingView::iniciarBarraProg() {
    // An existing bar keeps its value, so a second successful login does not fill a bar that is
    // already partly advanced.
    if (!progress_) {
        progress_ = 1.0;  // a new bar shows full
        notifyChanged();
    }
}

void InitializingView::resetProgressBar() {
    // The value is saved before the bar is zeroed, so lastValue() tells how far the bar had come:
    // a bar at 0.6 leaves 0.6 there and restarts at 0. Without a bar it becomes 0 and no bar is
    // created.
    lastValue_ = progress_.value_or(0);
    if (progress_) {
        progress_ = 0.0;
    }
    notifyChanged();
}

void InitializingView::updateProgressBar(double increment) {
    const double value = progress_.value_or(0) + increment;
    if (platform::MainQueue::isMainThread()) {
        updateProgressBarB(value);
        return;
    }
    // The queued task holds the screen weakly, so a start screen that has gone by then is neither
    // kept alive nor touched. What travels is the new total, not the increment.
    std::weak_ptr<ui::Screen> weak = weak_from_this();
    platform::MainQueue::async([weak, value]() {
        if (auto self = std::static_pointer_cast<InitializingView>(weak.lock())) {
            self->updateProgressBarB(value);
        }
    });
}

void InitializingView::updateProgressBarB(double value) {
    if (!progress_) {
        return;  // no bar to show it on
    }
    // Only the upper end is capped: 0.95 plus 0.1 is stored as 1.0.
    progress_ = std::min(value, 1.0);
    notifyChanged();
}

void InitializingView::dismiss() {
    viewAlpha_ = 0.0;
    setAlpha(0.0);  // the widget fades with the screen's alpha
}

namespace {
// An absent user and an empty one read the same in the status line.
std::u16string orNoUser(const std::optional<std::u16string>& user) {
    return user && !user->empty() ? *user : std::u16string(texts::kNoUser);
}
}  // namespace

void InitializingView::setCreatingDataBase() {
    set(texts::kCreatingDataBase, Spin::keep);
}
void InitializingView::setRegistering() {
    set(platform::format(texts::kRegistering, orNoUser(XoSettingController::activationUser())), Spin::start);
}
void InitializingView::setConnected() {
    set(platform::format(texts::kConnected, orNoUser(XoSettingController::upperCaseSyncUser())), Spin::start, true);
}
void InitializingView::setConnectedFailure() {
    set(texts::kConnectedFailure, Spin::start);
}
void InitializingView::setNotConnection() {
    set(texts::kNotConnection, Spin::stop);
}
void InitializingView::setConnectionTimeout() {
    set(texts::kConnectionTimeout, Spin::keep);
}
void InitializingView::setLogining() {
    set(texts::kLogining, Spin::keep);
}
void InitializingView::setLoginTimeout() {
    set(texts::kLoginTimeout, Spin::stop);
}
void InitializingView::setLoginSuccess() {
    // The bar is created before the text changes, so updateProgressBar() has something to advance
    // from here on.
    iniciarBarraProg();
    set(texts::kLoginSuccess, Spin::keep);
}
void InitializingView::setLoginFailure() {
    set(texts::kLoginFailure, Spin::stop);
}
void InitializingView::setOffLineLoginFailure() {
    set(texts::kOffLineLoginFailure, Spin::keep);
}
void InitializingView::setSubscribing() {
    set(texts::kSubscribing, Spin::keep);
}
void InitializingView::setSubscribeTimeout() {
    set(texts::kSubscribeTimeout, Spin::keep);
}
void InitializingView::setSubscribingFailure() {
    set(texts::kSubscribingFailure, Spin::stop);
}
void InitializingView::setSync() {
    set(texts::kSync, Spin::keep, true);
}
// Shows the login-success text again but restarts the spinner and creates no bar, unlike
// setLoginSuccess().
void InitializingView::setResumeSync() {
    set(texts::kLoginSuccess, Spin::start, true);
}
void InitializingView::setSyncError() {
    set(texts::kSyncError, Spin::stop, true);
}
// The label itself stays in place, so later operations that need an existing label can still write
// to it.
void InitializingView::limpiarBarraEstado() {
    set(u"", Spin::stop, true);
}

void InitializingView::openSettings(std::function<void()> onClosed) {
    // Without an installed navigator no sheet is shown and onClosed is dropped uncalled, so a
    // caller must not rely on it to continue.
    if (auto* nav = AppContext::current().navigator) {
        auto sheet = std::make_shared<SettingsSheet>();
        sheet->setOnClosed(std::move(onClosed));
        nav->present(sheet, ui::Presentation::formSheet(SettingsSheet::kSize));
    }
}

}  // namespace app
