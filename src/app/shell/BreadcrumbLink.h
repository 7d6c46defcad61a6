// BreadcrumbLink: the application's breadcrumb controller as the list and detail screens of every area reach it.
// The program registers it once (held weakly); a screen that catches it becomes its delegate, and clears that
// again as it goes unless another screen caught it since.
//
// Threads: main thread only.
#pragma once

#include <memory>

namespace app {

class XoNavViewController;
class XoNavViewControllerDelegate;

class BreadcrumbLink {
  public:
    static void registerBreadcrumb(std::weak_ptr<XoNavViewController> breadcrumb);
    static void catchBreadcrumb(XoNavViewControllerDelegate* delegate);
    // Clears the breadcrumb's delegate when it is still `delegate` (a screen that goes).
    static void releaseBreadcrumb(XoNavViewControllerDelegate* delegate);
    static void clear();  // forgets the breadcrumb (tests)
};

}  // namespace app
