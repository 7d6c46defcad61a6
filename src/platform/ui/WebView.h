// WebView: a web page view as controllers see it. The controller builds a WebRequest (method, URL, headers, body)
// and asks the view to load it; the view reports the start, end and failure of each main-frame load to its
// delegate, asks it before every navigation, and reports the main frame's HTTP status with the finished load.
//
// Authenticated pages are loaded without the HTTP cache (`noCache`). The web view shares the process-wide cookie
// store (platform/url/CookieStore.h): its cookies are mirrored from there before each load.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {

struct WebRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool noCache = true;
    double timeoutSeconds = 60.0;
    // Request properties (a mark a loading hook sets on the copies it sends itself).
    std::map<std::string, bool> properties;

    // The value of the first header of that name (case ignored), or empty.
    std::string header(const std::string& name) const;
};

class WebViewDelegate {
  public:
    virtual ~WebViewDelegate() = default;
    // Whether a navigation to `request` may start (the view's own loads included).
    virtual bool shouldStartLoad(const WebRequest& request) = 0;
    virtual void didStartLoad() = 0;
    // The main frame finished with this HTTP status (0 when it has none, a local page).
    virtual void didFinishLoad(int httpStatus) = 0;
    // The load failed: a URL-loading code (negative) or a positive error of the page, with its description.
    virtual void didFailLoad(int code, const std::u16string& description) = 0;
};

class WebView {
  public:
    virtual ~WebView() = default;
    virtual void setDelegate(WebViewDelegate* delegate) = 0;  // not owned
    virtual void load(const WebRequest& request) = 0;
    virtual void stopLoading() = 0;
    virtual bool isLoading() const = 0;
};

using WebViewFactory = std::function<std::unique_ptr<WebView>()>;

}  // namespace ui
