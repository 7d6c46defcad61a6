// FakeWebView: a scripted web view. It records every request it was asked to load (and whether the delegate let
// it start); the test then finishes or fails the current load by hand.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/WebView.h"

namespace ui::fake {

class FakeWebView : public WebView {
  public:
    void setDelegate(WebViewDelegate* delegate) override { delegate_ = delegate; }
    // Asks the delegate; when allowed records the request, marks the view loading and reports the start.
    void load(const WebRequest& request) override;
    void stopLoading() override;
    bool isLoading() const override { return loading_; }

    // A navigation the page itself starts (a link, a form): asked like a load. Returns whether it started.
    bool navigate(const WebRequest& request);
    void finish(int httpStatus = 200);
    void fail(int code, const std::u16string& description = u"fallo");

    const std::vector<WebRequest>& loads() const { return loads_; }
    int refused() const { return refused_; }
    int stops() const { return stops_; }

  private:
    WebViewDelegate* delegate_ = nullptr;
    std::vector<WebRequest> loads_;
    bool loading_ = false;
    int refused_ = 0;
    int stops_ = 0;
};

}  // namespace ui::fake
