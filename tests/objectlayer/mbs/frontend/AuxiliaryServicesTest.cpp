// The application object's auxiliary services: callable components by name, the log upload's error mapping, the
// trace record at level 0, and the version texts.
#include <gtest/gtest.h>

#include "objectlayer/mbs/ZYRApplicationErrors.h"
#include "objectlayer/mbs/frontend/MessagingClientException.h"
#include "objectlayer/mbs/frontend/ZYRApplicationAuxiliaryServices.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/e2e/ZYRE2ETraceServiceImpl.h"

namespace objectlayer {
namespace {

// Carries nothing but a name, so two instances can share one and be told apart by pointer alone.
// call() ignores its argument, and these tests never invoke it.
class NamedComponent final : public ZYRCallableComponent {
  public:
    explicit NamedComponent(std::u16string name) : name_(std::move(name)) {}
    std::u16string name() const override { return name_; }
    bool call(const std::shared_ptr<platform::Object>&) override { return true; }

  private:
    std::u16string name_;
};

TEST(AuxiliaryServicesTest, ComponentsAreKeptByNameAndTheLastRegistrationWins) {
    ZYRApplicationAuxiliaryServices services([] { return true; }, [] {});
    auto first = std::make_shared<NamedComponent>(u"orders");
    auto second = std::make_shared<NamedComponent>(u"orders");
    services.registerCallableComponent(first);
    services.registerCallableComponent(second);
    // A null registration must be harmless: the lookup that follows still finds the second
    // "orders" component.
    services.registerCallableComponent(nullptr);
    EXPECT_EQ(services.getCallableComponent(u"orders"), second);
    EXPECT_EQ(services.getCallableComponent(u"none"), nullptr);
}

TEST(AuxiliaryServicesTest, LogUploadFailuresBecomeTheApplicationsCodes) {
    // Turns each outcome into a number: the code of the ZYRApplicationRuntimeException that was
    // thrown, or 0 when the upload returns normally. An exception of another type is not caught
    // here and fails the test.
    const auto codeOf = [](std::function<bool()> registered, std::function<void()> send) {
        ZYRApplicationAuxiliaryServices services(std::move(registered), std::move(send));
        try {
            services.sendLogsToServer();
        } catch (const ZYRApplicationRuntimeException& e) {
            return e.errorCode();
        }
        return 0;
    };
    int sent = 0;
    // The counter stays at 0, which shows that the registration check comes before the send
    // function is called.
    EXPECT_EQ(codeOf([] { return false; }, [&] { ++sent; }), kAppErrNotRegistered);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(codeOf([] { return true; }, [&] { ++sent; }), 0);
    EXPECT_EQ(sent, 1);
    // Each pair is the raised messaging code and the code the application sees: 14802 passes
    // through unchanged, while 14903 arrives as 3106.
    const std::pair<int32_t, int32_t> table[] = {{14802, 14802}, {14903, 3106}, {14904, 3107}, {14810, 3108}};
    for (const auto& [raised, expected] : table)
        EXPECT_EQ(codeOf([] { return true; }, [code = raised] { throw MessagingClientException(code, u"x"); }),
                  expected);
    // An exception that carries no messaging code has nothing to look up, so it ends in the
    // general upload error.
    EXPECT_EQ(codeOf([] { return true; }, [] { throw std::runtime_error("other"); }), kAppErrLogRequestFailed);
}

TEST(AuxiliaryServicesTest, TraceRecordsFollowTheTraceLevelAndTheVersionsAreFixed) {
    // The test reads the trace level but does not set it, so at another level the record checks
    // are skipped and only the fixed texts and the trace service are tested.
    if (ZYRCFSCTrace::getTraceLevel() == 0) {
        auto record = ZYRApplicationAuxiliaryServices::allocInitialTraceRequest(u"registerApplication", 30);
        EXPECT_EQ(record, nullptr);
        ZYRApplicationAuxiliaryServices::finishTraceRequest(record, u"done");  // nothing happens
    }
    EXPECT_EQ(ZYRApplicationAuxiliaryServices::productVersion(), u"2.3.5.369");
    EXPECT_EQ(ZYRApplicationAuxiliaryServices::getE2ETraceService(),
              ZYRApplicationAuxiliaryServices::getE2ETraceService());
    EXPECT_EQ(ZYRApplicationAuxiliaryServices::getE2ETraceService(),
              std::static_pointer_cast<ZYRE2ETraceService>(ZYRE2ETraceServiceImpl::getInstance()));
    // Only this fragment, with its leading tab, is looked for, so the rest of the build text may
    // change without breaking the test.
    EXPECT_NE(ZYRApplicationAuxiliaryServices::buildInfo().find(u"\tsourcetime=03-June-2015.8:00:00"),
              std::u16string::npos);
}

}  // namespace
}  // namespace objectlayer
