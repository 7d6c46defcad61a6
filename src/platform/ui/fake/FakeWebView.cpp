/*
 * Lets a test drive page loads: an allowed load() or navigate() stays in progress until finish(),
 * fail() or stopLoading(), and without a delegate each one is allowed.
 */
#include "platform/ui/fake/FakeWebView.h"

namespace ui::fake {

void FakeWebView::load(const WebRequest& request) {
    navigate(request);
}

bool FakeWebView::navigate(const WebRequest& request) {
    if (delegate_ && !delegate_->shouldStartLoad(request)) {
        ++refused_;
        return false;
    }
    loads_.push_back(request);
    loading_ = true;
    if (delegate_)
        delegate_->didStartLoad();
    return true;
}

void FakeWebView::stopLoading() {
    ++stops_;
    loading_ = false;
}

void FakeWebView::finish(int httpStatus) {
    // Cleared before the delegate is told, so a new load started from its callback stays marked as
    // loading.
    loading_ = false;
    if (delegate_)
        delegate_->didFinishLoad(httpStatus);
}

void FakeWebView::fail(int code, const std::u16string& description) {
    loading_ = false;
    if (delegate_)
        delegate_->didFailLoad(code, description);
}

}  // namespace ui::fake
