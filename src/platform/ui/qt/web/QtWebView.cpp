/*
 * Shows web pages in a Qt WebEngine widget and turns the engine's signals into delegate calls and
 * refusal reports. QtWebView forwards to Impl, which owns the profile and the page and holds the
 * load state. load() notes the request as pending and hands it to the page; the page's navigation
 * check picks it up in accept(), which asks the delegate about main-frame loads and keeps the
 * request as current. onLoadingChanged() then reports start and end, while refused() passes a 401
 * or 407 to the hook at most once per load. Cookies are copied from the shared CookieStore into
 * the profile.
 */
#include "platform/ui/qt/web/QtWebView.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtNetwork/QAuthenticator>
#include <QtNetwork/QNetworkCookie>
#include <QtNetwork/QSslCertificate>
#include <QtNetwork/QSslConfiguration>
#include <QtWebEngineCore/QWebEngineCertificateError>
#include <QtWebEngineCore/QWebEngineCookieStore>
#include <QtWebEngineCore/QWebEngineHttpRequest>
#include <QtWebEngineCore/QWebEngineLoadingInfo>
#include <QtWebEngineCore/QWebEnginePage>
#include <QtWebEngineCore/QWebEngineProfile>
#include <QtWebEngineWidgets/QWebEngineView>

#include <unistd.h>

#include <memory>
#include <mutex>
#include <optional>

#include "platform/url/CookieStore.h"

namespace ui::qt {

namespace {

// URL-loading codes (negative) of what the web engine reports.
constexpr int kCancelled = -999;
constexpr int kCannotConnect = -1004;
constexpr int kCertificateUntrusted = -1202;

// Adds the CA file's certificates to the default TLS configuration once per file, so that verify() trusts them.
void trustCaFile(const std::string& caFile) {
    // Process-wide like the default TLS configuration itself; the lock also keeps two callers from
    // each changing their own copy of it and losing the other's certificates.
    static std::mutex mutex;
    static QSet<QString> added;
    if (caFile.empty())
        return;
    std::lock_guard<std::mutex> lock(mutex);
    const QString path = QString::fromStdString(caFile);
    if (added.contains(path))
        return;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
    // A file that yields no certificates is not noted in added, so the next view made with it
    // tries again.
    if (certificates.isEmpty())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    added.insert(path);
}

// A host-only cookie leaves the domain unset, so its host comes from the origin URL passed along
// with it. A domain cookie gets its leading dot back: "example.com" becomes ".example.com".
// Without expiresAt no date is set, which makes it a session cookie for Qt as well.
QNetworkCookie toQt(const platform::Cookie& cookie) {
    QNetworkCookie out(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    if (!cookie.hostOnly)
        out.setDomain(QStringLiteral(".") + QString::fromStdString(cookie.domain));
    out.setPath(QString::fromStdString(cookie.path));
    out.setSecure(cookie.secure);
    out.setHttpOnly(cookie.httpOnly);
    if (cookie.expiresAt)
        out.setExpirationDate(QDateTime::fromSecsSinceEpoch(*cookie.expiresAt));
    return out;
}

QUrl originOf(const platform::Cookie& cookie) {
    return QUrl(QString::fromStdString((cookie.secure ? "https://" : "http://") + cookie.domain + "/"));
}

}  // namespace

class QtWebView::Impl {
  public:
    class Page : public QWebEnginePage {
      public:
        Page(QWebEngineProfile* profile, Impl* owner) : QWebEnginePage(profile), owner_(owner) {}

      protected:
        bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
            return owner_->accept(url, isMainFrame);
        }

      private:
        // Not owned. Impl owns the page and destroys it in its own destructor, so the pointer
        // holds for the page's whole life.
        Impl* owner_;
    };

    // The order matters: the sandbox variable has to be in the environment before the profile
    // starts the engine, and the page needs a finished profile.
    Impl(QWidget* parent, const std::string& caFile) {
        (void)QtWebView::prepareEngine();
        trustCaFile(caFile);
        // Off the record: nothing of the profile reaches the disk. Profile and page have no Qt parent: this object
        // owns them and ends the page before its profile.
        profile = std::make_unique<QWebEngineProfile>();
        profile->setHttpCacheType(QWebEngineProfile::NoCache);
        profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        page = std::make_unique<Page>(profile.get(), this);
        view = new QWebEngineView(parent);
        view->setPage(page.get());  // the view shows the page and leaves its ownership here
        mirrorCookies();
        // The page is the context object of every connection below, so they end with it and no
        // lambda runs with a stale this.
        Page* p = page.get();
        QObject::connect(p, &QWebEnginePage::loadingChanged, p,
                         [this](const QWebEngineLoadingInfo& info) { onLoadingChanged(info); });
        QObject::connect(p, &QWebEnginePage::authenticationRequired, p, [this](const QUrl& url, QAuthenticator* auth) {
            *auth = QAuthenticator();  // refused: the shell's login answers it
            refused(url, 401);
        });
        QObject::connect(p, &QWebEnginePage::proxyAuthenticationRequired, p,
                         [this](const QUrl& url, QAuthenticator* auth, const QString&) {
                             *auth = QAuthenticator();
                             refused(url, 407);
                         });
        QObject::connect(p, &QWebEnginePage::certificateError, p, [](QWebEngineCertificateError error) {
            // verify() checks the chain and the host name against the default TLS configuration,
            // which trustCaFile() has extended. An empty list means it found no problem; the
            // engine must also allow the override.
            const QList<QSslError> problems = QSslCertificate::verify(error.certificateChain(), error.url().host());
            if (problems.isEmpty() && error.isOverridable())
                error.acceptCertificate();
            else
                error.rejectCertificate();
        });
    }

    ~Impl() {
        // The shared store outlives every view, so the registration has to be taken back here.
        platform::CookieStore::shared().removeObserver(observerId);
        // The view first (unless a parent widget already took it with it), then the page, then its profile: a
        // profile released while a page of it lives leaves the engine's side of the page behind.
        delete view.data();
        page.reset();
        profile.reset();
    }

    void mirrorCookies() {
        QWebEngineCookieStore* store = profile->cookieStore();
        for (const platform::Cookie& cookie : platform::CookieStore::shared().cookies())
            store->setCookie(toQt(cookie), originOf(cookie));
        // The observer holds this guard and not the Impl, because a queued change may get its turn
        // after the view has gone.
        QPointer<QWebEngineProfile> guard(profile.get());
        observerId = platform::CookieStore::shared().addObserver([guard](const platform::Cookie& cookie, bool removed) {
            // Any thread: the change goes to the view's thread.
            QMetaObject::invokeMethod(
                guard.data(),
                [guard, cookie, removed] {
                    // Looked at again on the view's thread: the profile may have ended between the
                    // change and this call.
                    if (!guard)
                        return;
                    if (removed)
                        guard->cookieStore()->deleteCookie(toQt(cookie), originOf(cookie));
                    else
                        guard->cookieStore()->setCookie(toQt(cookie), originOf(cookie));
                },
                Qt::QueuedConnection);
        });
    }

    // Decides on a navigation. The engine passes only a URL, so a match with pending brings back
    // the method, headers and body given to load(); a link or form has no match and is described
    // by its URL alone. Only main-frame navigations are put to the delegate and become current; a
    // sub-frame leaves current as it was.
    bool accept(const QUrl& url, bool isMainFrame) {
        WebRequest request;
        request.url = url.toString(QUrl::FullyEncoded).toStdString();
        if (pending && pending->url == request.url)
            request = *pending;
        if (isMainFrame) {
            if (delegate && !delegate->shouldStartLoad(request))
                return false;
            current = request;
        }
        pending.reset();
        return true;
    }

    void refused(const QUrl& url, int status) {
        // One refusal can arrive twice: first as an authentication challenge, then as status 401
        // or 407 when the load ends. The flag lets the first through and is cleared when the next
        // load starts.
        if (refusalReported)
            return;
        refusalReported = true;
        // The main frame's own request, or (a sub-frame document) a request for the refused URL.
        const std::string refusedUrl = url.toString(QUrl::FullyEncoded).toStdString();
        WebRequest request = current;
        // current describes the main frame. When the refused URL is another one, the hook gets a
        // request with just that URL, so the main frame's headers and body are not attributed to
        // it.
        if (request.url != refusedUrl) {
            request = WebRequest{};
            request.url = refusedUrl;
        }
        if (hook)
            hook(request, status);
    }

    void onLoadingChanged(const QWebEngineLoadingInfo& info) {
        switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                // The state changes before the delegate is called, here and in the cases below, so
                // that isLoading() already gives the new answer inside the callback.
                loading = true;
                refusalReported = false;
                if (delegate)
                    delegate->didStartLoad();
                return;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                loading = false;
                if (delegate)
                    delegate->didFailLoad(kCancelled, u"cancelado");
                return;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
            case QWebEngineLoadingInfo::LoadFailedStatus:
                break;
        }
        loading = false;
        // 0 stands for "no HTTP answer". A 404 page has its status in the HTTP domain and ends in
        // didFinishLoad(404); a success without such a status counts as 200; a failed connection
        // stays 0 and goes on to didFailLoad().
        int status = 0;
        if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
            status = info.errorCode();
        else if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            status = 200;
        // The hook hears of the refusal before the delegate hears that the load finished.
        if (status == 401 || status == 407)
            refused(info.url(), status);
        if (status != 0) {
            if (delegate)
                delegate->didFinishLoad(status);
            return;
        }
        const int code = info.errorDomain() == QWebEngineLoadingInfo::CertificateErrorDomain ? kCertificateUntrusted
                                                                                              : kCannotConnect;
        if (delegate)
            delegate->didFailLoad(code, info.errorString().toStdU16String());
    }

    // Declared in the order of their making: the page goes before its profile.
    std::unique_ptr<QWebEngineProfile> profile;
    std::unique_ptr<Page> page;
    // Becomes null by itself when a parent widget deletes the view, so the delete in the
    // destructor then does nothing.
    QPointer<QWebEngineView> view;
    // Not owned and may be null; each use checks it.
    WebViewDelegate* delegate = nullptr;
    RefusalHook hook;
    // The request last given to load(), until a navigation is let through.
    std::optional<WebRequest> pending;
    // The main-frame request last let through; refused() compares against it.
    WebRequest current;
    bool loading = false;
    bool refusalReported = false;
    std::uint64_t observerId = 0;
};

QtWebView::QtWebView(QWidget* parent, const std::string& caFile) : impl_(std::make_unique<Impl>(parent, caFile)) {}

bool QtWebView::prepareEngine() {
    // Decided once, before the engine's first start: the engine reads the variable when it starts.
    static const bool withoutSandbox = [] {
        // The effective user id counts, not the real one. A value already in the environment is
        // kept.
        if (::geteuid() != 0)
            return false;
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        return true;
    }();
    return withoutSandbox;
}

QtWebView::~QtWebView() = default;

void QtWebView::setDelegate(WebViewDelegate* delegate) {
    impl_->delegate = delegate;
}

void QtWebView::load(const WebRequest& request) {
    QWebEngineHttpRequest out(QUrl(QString::fromStdString(request.url)));
    // Only a method spelled exactly "POST" goes out as a POST with its body; others are sent as
    // GET without one.
    out.setMethod(request.method == "POST" ? QWebEngineHttpRequest::Post : QWebEngineHttpRequest::Get);
    for (const auto& [name, value] : request.headers)
        out.setHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    if (request.method == "POST")
        out.setPostData(QByteArray::fromStdString(request.body));
    // Noted before the page loads, because the load leads to accept(). The URL is stored in the
    // form Qt gives it, since accept() compares text: a space in the path, for example, has become
    // "%20" on both sides.
    impl_->pending = request;
    impl_->pending->url = out.url().toString(QUrl::FullyEncoded).toStdString();
    impl_->page->load(out);
}

void QtWebView::stopLoading() {
    impl_->page->triggerAction(QWebEnginePage::Stop);
}

bool QtWebView::isLoading() const {
    return impl_->loading;
}

void QtWebView::setRefusalHook(RefusalHook hook) {
    impl_->hook = std::move(hook);
}

QWidget* QtWebView::widget() const {
    return impl_->view;
}

void QtWebView::readText(std::function<void(std::string)> done) const {
    impl_->page->toPlainText([done = std::move(done)](const QString& text) { done(text.toStdString()); });
}

void QtWebView::navigateFromPage(const std::string& url) {
    impl_->page->runJavaScript(QStringLiteral("window.location.href = %1;")
                                   .arg(QString::fromStdString("'" + url + "'")));
}

}  // namespace ui::qt
