// QtWebView: ui::WebView over QWebEngineView.
//
//  - Requests go out as QWebEngineHttpRequest (method, headers, form body); the profile keeps no HTTP cache.
//  - The profile is the view's own, off the record; its cookies are mirrored from the process-wide cookie store
//    (platform/url/CookieStore.h) when the view is made and whenever the store changes, so the login of the shell
//    carries over to the pages.
//  - The main frame's HTTP status comes from loadingChanged (HttpStatusCodeDomain); a challenge from
//    authenticationRequired (401) or proxyAuthenticationRequired (407) is refused and counts as that status. While
//    the page protocol of the shell is registered, a refused page (main frame or sub-frame document) that it
//    takes starts the single-sign-on login through the hook given with setRefusalHook.
//  - Every navigation (the view's own loads, links, forms, sub-frames) is asked of the delegate first.
//  - Certificates: the page's chain is accepted when it verifies against the system's store plus the CA file given
//    (the back end's own CA); no other certificate error is ever overridden.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/WebView.h"

class QWidget;

namespace ui::qt {

class QtWebView : public ui::WebView {
  public:
    // url, status: whether the request counts as a page and what the refusal is. Returns nothing.
    using RefusalHook = std::function<void(const WebRequest& request, int status)>;

    explicit QtWebView(QWidget* parent = nullptr, const std::string& caFile = {});
    ~QtWebView() override;
    QtWebView(const QtWebView&) = delete;
    QtWebView& operator=(const QtWebView&) = delete;

    void setDelegate(WebViewDelegate* delegate) override;
    void load(const WebRequest& request) override;
    void stopLoading() override;
    bool isLoading() const override;

    void setRefusalHook(RefusalHook hook);
    QWidget* widget() const;
    // The page's text (for tests); runs `done` on the main thread when it is read.
    void readText(std::function<void(std::string)> done) const;
    // Navigates as the page itself would (a link): for tests of the navigation gate.
    void navigateFromPage(const std::string& url);

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace ui::qt
