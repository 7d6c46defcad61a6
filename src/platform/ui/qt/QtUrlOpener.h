// QtUrlOpener: the UrlOpener of the desktop, over QDesktopServices (the desktop's handler of each scheme). The
// hand-off itself can be replaced, so that widget tests record what would have been opened instead of starting
// the desktop's programs.
#pragma once

#include <QtCore/QUrl>

#include <functional>

#include "platform/ui/UrlOpener.h"

namespace ui::qt {

class QtUrlOpener final : public UrlOpener {
  public:
    using Handoff = std::function<bool(const QUrl&)>;

    // QDesktopServices::openUrl when `handoff` is empty.
    explicit QtUrlOpener(Handoff handoff = {});
    // A URL that does not parse (or has no scheme) is refused without a hand-off.
    bool openUrl(const std::string& url) override;

  private:
    Handoff handoff_;
};

}  // namespace ui::qt
