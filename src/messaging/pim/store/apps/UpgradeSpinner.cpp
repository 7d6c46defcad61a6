#include "messaging/pim/store/apps/UpgradeSpinner.h"

#include <mutex>

#include "platform/dispatch/MainQueue.h"

namespace {

struct PresenterSlot {
    std::mutex mutex;
    std::shared_ptr<UpgradeSpinnerPresenter> presenter;
};

PresenterSlot& presenterSlot() {
    static PresenterSlot s;
    return s;
}

// On the main thread at once; from any other thread queued, never waited for.
void onMainThread(std::function<void()> task) {
    if (platform::MainQueue::isMainThread())
        task();
    else
        platform::MainQueue::async(std::move(task));
}

}  // namespace

void SetUpgradeSpinnerPresenter(std::shared_ptr<UpgradeSpinnerPresenter> presenter) {
    std::lock_guard<std::mutex> guard(presenterSlot().mutex);
    presenterSlot().presenter = std::move(presenter);
}

std::unique_ptr<UpgradeSpinner> ShowUpgradeSpinner() {
    std::shared_ptr<UpgradeSpinnerPresenter> presenter;
    {
        std::lock_guard<std::mutex> guard(presenterSlot().mutex);
        presenter = presenterSlot().presenter;
    }
    if (presenter == nullptr)
        return nullptr;
    onMainThread([presenter] { presenter->showUpgradeSpinner(kUpgradeSpinnerTitle); });
    return std::make_unique<UpgradeSpinner>(std::move(presenter));
}

void HideUpgradeSpinner(std::unique_ptr<UpgradeSpinner> spinner) {
    if (spinner == nullptr)
        return;
    onMainThread([presenter = spinner->presenter()] { presenter->hideUpgradeSpinner(); });
}
