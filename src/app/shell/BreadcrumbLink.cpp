/*
 * Connects screens to the breadcrumb through one process-wide record: a weak reference and the
 * delegate last set through it. Registering empties the delegate, catching overwrites it and
 * releasing checks it first.
 */
#include "app/shell/BreadcrumbLink.h"

#include "app/shell/Breadcrumb.h"

namespace app {

namespace {

struct Link {
    std::weak_ptr<XoNavViewController> breadcrumb;
    XoNavViewControllerDelegate* delegate = nullptr;  // what a screen made the delegate through the link
};

Link& link() {
    static Link l;
    return l;
}

}  // namespace

void BreadcrumbLink::registerBreadcrumb(std::weak_ptr<XoNavViewController> breadcrumb) {
    link().breadcrumb = std::move(breadcrumb);
    link().delegate = nullptr;
}

void BreadcrumbLink::catchBreadcrumb(XoNavViewControllerDelegate* delegate) {
    auto& l = link();
    // With the breadcrumb gone, the record keeps its earlier delegate.
    if (const auto crumbs = l.breadcrumb.lock()) {
        crumbs->setDelegate(delegate);
        l.delegate = delegate;
    }
}

void BreadcrumbLink::releaseBreadcrumb(XoNavViewControllerDelegate* delegate) {
    auto& l = link();
    // If A catches and then B, A's release stops here and B stays.
    if (!delegate || l.delegate != delegate)
        return;
    l.delegate = nullptr;
    if (const auto crumbs = l.breadcrumb.lock())
        crumbs->setDelegate(nullptr);
}

void BreadcrumbLink::clear() {
    link() = Link{};
}

}  // namespace app
