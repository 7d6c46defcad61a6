// The progress alert shown while the stored applications are migrated when the store opens.
//
// The alert belongs to the main thread, but the store opens on whichever thread first needs it, holding the store
// lock. So showing and hiding never wait for the main thread: from another thread they are queued on the main
// queue; on the main thread the presenter is called at once. (Waiting there would deadlock against a main thread
// that is itself waiting for the store lock, or, on the main thread, for itself.)
#pragma once

#include <memory>

// The alert's title, handed to the presenter to localise.
inline constexpr const char* kUpgradeSpinnerTitle = "Upgrading applications, please wait";

// What shows the alert (the screens install one). Called on the main thread only.
class UpgradeSpinnerPresenter {
  public:
    virtual ~UpgradeSpinnerPresenter() = default;
    // Shows an alert with the title, no message and no buttons.
    virtual void showUpgradeSpinner(const char* title) = 0;
    virtual void hideUpgradeSpinner() = 0;
};

// Installs the presenter (null removes it: the alert is then not shown). Any thread.
void SetUpgradeSpinnerPresenter(std::shared_ptr<UpgradeSpinnerPresenter> presenter);

// One showing of the alert; hidden by HideUpgradeSpinner. Null when no presenter is installed.
class UpgradeSpinner;
[[nodiscard]] std::unique_ptr<UpgradeSpinner> ShowUpgradeSpinner();
void HideUpgradeSpinner(std::unique_ptr<UpgradeSpinner> spinner);

class UpgradeSpinner {
  public:
    explicit UpgradeSpinner(std::shared_ptr<UpgradeSpinnerPresenter> presenter) : presenter_(std::move(presenter)) {}
    const std::shared_ptr<UpgradeSpinnerPresenter>& presenter() const { return presenter_; }

  private:
    std::shared_ptr<UpgradeSpinnerPresenter> presenter_;  // the one that showed it hides it
};
