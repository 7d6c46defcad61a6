// UrlOpener: hands a URL to whatever the system has for its scheme (a document application, the mail program, a
// browser). The application only asks; what the handler shows is its own business.
#pragma once

#include <string>

namespace ui {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    // Whether a handler took the URL (false: none is registered for its scheme, or the URL is malformed).
    // Main thread.
    virtual bool openUrl(const std::string& url) = 0;
};

}  // namespace ui
