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
//  - Ownership: a QtWebView owns its page and the page's profile, and ends them in that order (page, then profile)
//    when it goes. The widget may be lent to a parent; taken back (parent cleared) before that parent goes, it
//    stays the view's, and a parent that deletes it anyway leaves the view without a widget but sound.
//  - As root the engine's sandbox refuses to start, so the engine then runs without it (prepareEngine).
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

    // Prepares the process's web engine before its first start; every view calls it. For an effective user id 0
    // (root) the engine runs without its sandbox (which refuses the superuser): QTWEBENGINE_DISABLE_SANDBOX is set
    // unless the environment has it already. Returns whether the engine runs without its sandbox for that reason,
    // the same answer at every call. Main thread, before other threads read the environment.
    static bool prepareEngine();

    void setRefusalHook(RefusalHook hook);
    // The view's widget; null once a parent it was lent to has deleted it.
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
