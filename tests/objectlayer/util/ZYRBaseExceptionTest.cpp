/*
 * Pins how the exception classes get their name, reason, code and cause, and how the text shown to
 * a user is built from them. message() asks the registered message service for a text by error
 * code, falls back to the reason, and fills "%@" places from the arguments; with no service it
 * returns the reason untouched. The service is looked up in a shared registry, so the tests that
 * need one register a fake in a fixture and remove it afterwards. The plain tests rely on none
 * being registered.
 */
#include "objectlayer/util/ZYRBaseException.h"

#include <gtest/gtest.h>

#include <map>

#include "objectlayer/mbs/ZYRServiceRegistry.h"
#include "objectlayer/util/ZYRExceptionMessageService.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using Args = ZYRBaseException::Arguments;
using platform::box;

TEST(ZYRBaseExceptionTest, FactoryFamiliesDifferInTheirMessage) {
    // The exception is held by value as the base class, which slices off any derived part. name()
    // must still give the derived name, so that name has to be data kept in the base and not the
    // result of an override. The reason is optional because empty and absent must be told apart.
    struct Case {
        ZYRBaseException e;
        std::u16string name;
        std::optional<std::u16string> reason;
        int32_t code;
    };
    // Called with a code alone, the base and null pointer factories give an empty reason, and the
    // other classes listed give an absent one.
    const Case cases[] = {
        {ZYRBaseException::baseExceptionWithErrorCode(21999), u"ZYRBaseException", u"", 21999},
        {ZYRNullPointerException::nullPointerExceptionWithErrorCode(22401), u"ZYRNullPointerException", u"", 22401},
        {ZYRPersistenceException::persistenceExceptionWithErrorCode(21999), u"ZYRPersistenceException", std::nullopt,
         21999},
        {ZYRObjectNotFoundException::objectNotFoundExceptionWithErrorCode(3000), u"ZYRObjectNotFoundException",
         std::nullopt, 3000},
        {ZYRAbstractOperationException::abstractOperationExceptionWithErrorCode(2002), u"ZYRAbstractOperationException",
         std::nullopt, 2002},
        {ZYRAssertionFailedException::assertionFailedExceptionWithErrorCode(21999), u"ZYRAssertionFailedException",
         std::nullopt, 21999},
        {ZYRInvalidDataTypeException::invalidDataTypeExceptionWithErrorCode(31000), u"ZYRInvalidDataTypeException",
         std::nullopt, 31000},
        {ZYRNullDataValueException::nullDataValueExceptionWithErrorCode(36000), u"ZYRNullDataValueException",
         std::nullopt, 36000},
        {ZYRWrongDataTypeException::wrongDataTypeExceptionWithErrorCode(37000), u"ZYRWrongDataTypeException",
         std::nullopt, 37000},
        // A factory always makes its own class, whatever class it is reached through.
        {ZYRAbstractOperationException::baseExceptionWithErrorCode(1, u"m"), u"ZYRBaseException", u"m", 1},
        {ZYRPersistenceException::persistenceExceptionWithErrorCode(3, u"x", Args{}, nullptr),
         u"ZYRPersistenceException", u"x", 3},
    };
    for (const auto& c : cases) {
        // The checks below share their lines across all cases, so the trace adds the class name to
        // a failure.
        SCOPED_TRACE(platform::u8(c.name));
        EXPECT_EQ(c.e.name(), c.name);
        EXPECT_EQ(c.e.reason(), c.reason);
        EXPECT_EQ(c.e.message(), c.reason);  // no service registered
        EXPECT_EQ(c.e.errorCode(), c.code);
    }
}

TEST(ZYRBaseExceptionTest, GetInstanceAndInitDefaults) {
    // getInstance fills in the class's own code and text, while the default constructor leaves
    // code 0 and an empty reason. The two are not interchangeable.
    EXPECT_EQ(ZYRNullDataValueException::getInstance().errorCode(), 36000);
    EXPECT_EQ(ZYRNullDataValueException::getInstance().reason(), u"null data value");
    EXPECT_EQ(ZYRNullDataValueException().errorCode(), 0);
    EXPECT_EQ(ZYRNullDataValueException().reason(), u"");
    EXPECT_EQ(ZYRWrongDataTypeException::newInstance().reason(), u"wrong data type");
    EXPECT_EQ(ZYRInvalidDataTypeException::getInstance().name(), u"ZYRInvalidDataTypeException");
    EXPECT_EQ(ZYRInvalidDataTypeException::getInstance().reason(), u"invalid data type");
    EXPECT_EQ(ZYRPersistenceException::newInstance().reason(), u"");
    EXPECT_EQ(ZYRBaseException().reason(), u"");
}

TEST(ZYRBaseExceptionTest, ExceptionsCatchAlongTheClassTree) {
    try {
        // Thrown as the derived class and caught by its parent. Catching by reference avoids a
        // sliced copy, and what() gives the name and text joined in narrow characters.
        throw ZYRObjectNotFoundException::objectNotFoundExceptionWithErrorCode(3001, u"gone");
    } catch (const ZYRPersistenceException& e) {
        EXPECT_EQ(e.name(), u"ZYRObjectNotFoundException");
        EXPECT_STREQ(e.what(), "ZYRObjectNotFoundException: gone");
    }
    // Handlers for the platform base class or for std::exception also receive these exceptions.
    EXPECT_THROW(throw ZYRNullPointerException::getInstance(), platform::Exception);
    EXPECT_THROW(throw ZYRNullPointerException::getInstance(), std::exception);
}

TEST(ZYRBaseExceptionTest, PersistenceConvenienceFactories) {
    EXPECT_EQ(ZYRPersistenceException::forUnexpectedNull(u"PDV_ID").reason(), u"unexpected null value for 'PDV_ID'");
    EXPECT_EQ(ZYRPersistenceException::forUnexpectedNull(u"PDV_ID").errorCode(), 0);
    EXPECT_EQ(ZYRPersistenceException::withMessage(u"m").reason(), u"m");

    auto cause = std::make_exception_ptr(ZYRNullPointerException::nullPointerExceptionWithErrorCode(1, u"inner"));
    // With no message given, the wrapper takes over the reason of its cause.
    auto wrapped = ZYRPersistenceException::withCause(cause);
    EXPECT_EQ(wrapped.reason(), u"inner");
    // Two exception_ptr values are equal only when they refer to the same exception object, so
    // this shows that the cause is kept and not rebuilt.
    EXPECT_EQ(wrapped.cause(), cause);
    auto withText = ZYRPersistenceException::withCauseAndMessage(cause, u"outer");
    // A message of its own wins over the cause's reason, which stays reachable through cause().
    EXPECT_EQ(withText.reason(), u"outer");
    EXPECT_EQ(ZYRBaseException::reasonOf(withText.cause()), u"inner");
    // For a standard exception the what() text serves as the reason. A null cause is accepted and
    // leaves the reason absent.
    EXPECT_EQ(ZYRPersistenceException::withCause(std::make_exception_ptr(std::runtime_error("io"))).reason(), u"io");
    EXPECT_EQ(ZYRPersistenceException::withCause(nullptr).reason(), std::nullopt);
}

TEST(ZYRBaseExceptionTest, WithoutAServiceArgumentsAreNotApplied) {
    // Arguments take effect only with a service registered; here "%@" stays in the text although a
    // value for it was supplied.
    auto e = ZYRPersistenceException::persistenceExceptionWithErrorCode(7, u"row %@ missing", Args{box(u"42")});
    EXPECT_EQ(e.message(), u"row %@ missing");
    EXPECT_EQ(e.description(), u"ZYRPersistenceException: row %@ missing");
    // The description must print something for an absent reason, hence the literal "(null)".
    EXPECT_EQ(ZYRPersistenceException::persistenceExceptionWithErrorCode(1).description(),
              u"ZYRPersistenceException: (null)");
}

// Serves texts from a map by error code and notes the locales it was asked for. The texts do not
// depend on the locale, so a test recognises a locale request by localesAsked and not by the text
// returned.
class FakeMessageService : public ZYRExceptionMessageService {
  public:
    std::optional<std::u16string> messageWithErrorCode(int32_t code) override {
        auto it = texts.find(code);
        // An unknown code gives an absent result, which is what makes message() fall back to the
        // reason.
        return it == texts.end() ? std::nullopt : std::optional<std::u16string>(it->second);
    }
    std::optional<std::u16string> messageWithErrorCode(int32_t code, const std::u16string& localeId) override {
        localesAsked.push_back(localeId);
        return messageWithErrorCode(code);
    }
    std::map<int32_t, std::u16string> texts;
    std::vector<std::u16string> localesAsked;
};

// Registers a fresh fake before each test. The test keeps its own pointer to it, so texts can be
// added after registration and still be seen.
class ZYRBaseExceptionServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service = std::make_shared<FakeMessageService>();
        ZYRServiceRegistry::sharedInstance().registerService<ZYRExceptionMessageService>(service);
    }
    // The registry outlives the test. A fake left in it would change the results of tests that
    // expect no service.
    void TearDown() override { ZYRServiceRegistry::sharedInstance().unregisterService<ZYRExceptionMessageService>(); }
    std::shared_ptr<FakeMessageService> service;
};

TEST_F(ZYRBaseExceptionServiceTest, ServiceTextIsFilledFromTheArguments) {
    service->texts[100] = u"Fila %@ no encontrada en %@";
    // Arguments are used in order and need not be strings: 42 fills the first place and the number
    // 7 the second.
    auto e = ZYRPersistenceException::persistenceExceptionWithErrorCode(100, u"row missing", Args{box(u"42"), box(7)});
    EXPECT_EQ(e.message(), u"Fila 42 no encontrada en 7");
    EXPECT_EQ(e.description(), u"ZYRPersistenceException: Fila 42 no encontrada en 7");
    // The service text affects only message() and description(); the reason keeps what the factory
    // was given.
    EXPECT_EQ(e.reason(), u"row missing");
}

TEST_F(ZYRBaseExceptionServiceTest, WithoutServiceTextTheReasonIsFormatted) {
    // The map has no text for code 5, so the reason itself becomes the format.
    auto e = ZYRPersistenceException::persistenceExceptionWithErrorCode(5, u"row %@ missing", Args{box(u"42")});
    EXPECT_EQ(e.message(), u"row 42 missing");
    // No arguments: the text is returned unchanged.
    auto bare = ZYRPersistenceException::persistenceExceptionWithErrorCode(5, u"100%@ sure");
    EXPECT_EQ(bare.message(), u"100%@ sure");
}

TEST_F(ZYRBaseExceptionServiceTest, ServiceTextIsNeverUsedAsAFormat) {
    // Directives other than "%@" stay as they are; they never read the arguments as another type.
    service->texts[9] = u"%s %d %x %n %@ %% %@ %@";
    // Two arguments meet three "%@" places. The first becomes "one", the second prints "(null)"
    // for the null argument, and the third has no argument left and prints "(missing)". "%%"
    // collapses to a single percent sign.
    auto e = ZYRBaseException::baseExceptionWithErrorCode(9, u"", Args{box(u"one"), nullptr});
    EXPECT_EQ(e.message(), u"%s %d %x %n one % (null) (missing)");
}

TEST_F(ZYRBaseExceptionServiceTest, AServiceRegisteredLaterTakesEffect) {
    // SetUp has already registered the fake, so it is removed to start without one.
    ZYRServiceRegistry::sharedInstance().unregisterService<ZYRExceptionMessageService>();
    auto e = ZYRBaseException::baseExceptionWithErrorCode(8, u"plain", Args{});
    EXPECT_EQ(e.message(), u"plain");
    service->texts[8] = u"replaced";
    ZYRServiceRegistry::sharedInstance().registerService<ZYRExceptionMessageService>(service);
    // The same exception object now gives another text: the service is looked up when message() is
    // called, not when the exception is made.
    EXPECT_EQ(e.message(), u"replaced");
}

TEST_F(ZYRBaseExceptionServiceTest, MessageWithLocale) {
    service->texts[3] = u"texto %@";
    auto e = ZYRBaseException::baseExceptionWithErrorCode(3, u"reason %@", Args{box(u"a")});
    // Without a usable locale the bare reason comes back: the service is not asked and the
    // argument is not filled in, which the empty localesAsked confirms.
    EXPECT_EQ(e.messageWithLocale(std::nullopt), u"reason %@");
    EXPECT_EQ(e.messageWithLocale(u""), u"reason %@");
    EXPECT_TRUE(service->localesAsked.empty());
    EXPECT_EQ(e.messageWithLocale(u"es_ES"), u"texto a");
    // The identifier is passed on even if no such locale exists; deciding what to do with it is
    // left to the service.
    EXPECT_EQ(e.messageWithLocale(u"xx_NOT_A_LOCALE"), u"texto a");
    EXPECT_EQ(service->localesAsked, (std::vector<std::u16string>{u"es_ES", u"xx_NOT_A_LOCALE"}));
}

TEST(ZYRBaseExceptionLocaleTest, AvailableLocaleIdentifiers) {
    EXPECT_TRUE(ZYRBaseException::availableLocaleIdentifiers(u"es_ES"));
    EXPECT_TRUE(ZYRBaseException::availableLocaleIdentifiers(u"en"));
    EXPECT_FALSE(ZYRBaseException::availableLocaleIdentifiers(u"xx_NOT_A_LOCALE"));
    EXPECT_FALSE(ZYRBaseException::availableLocaleIdentifiers(u""));
    // An absent format gives an absent result, not an empty text.
    EXPECT_EQ(ZYRBaseException::getFormatStringWithArguments(std::nullopt, {}, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace objectlayer
