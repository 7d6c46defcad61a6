/*
 * Checks how the "method" header of a message selects the handler called on an entity class, and
 * how an authentication value left by a synchronisation becomes an exception. The first test sends
 * messages through a listener to a recording handler and compares the recorded calls, in order,
 * with one expected list. The second runs a table of values against an original exception and
 * compares the text and code of what is raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectlayer/db/ZYREntityMessageListener.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonInputStream.h"
#include "objectlayer/json/ZYRJsonMessage.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "platform/core/Object.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

// Each override adds one label to calls, so a missing, extra or misplaced call makes the final
// comparison fail.
struct RecordingClass : ZYREntityMessageHandler {
    void importHandler(const platform::ObjectPtr&) override { calls.push_back("import"); }
    void streamImportHandler(const std::shared_ptr<ZYRJsonStreamParser>& parser) override {
        // A null parser gets a label of its own, so a stream import that arrives without one
        // cannot pass for a good one.
        calls.push_back(parser ? "streamImport" : "streamImport(no parser)");
    }
    void replayAccepted(const std::shared_ptr<ZYRJsonObject>&, const std::shared_ptr<ZYRJsonArray>& c) override {
        // The size goes into the label: message() sets a single object as content, and
        // "replayAccepted/1" shows that it reaches the handler as an array of one.
        calls.push_back("replayAccepted/" + std::to_string(c->size()));
    }
    void replayRejected(const std::shared_ptr<ZYRJsonObject>&, const std::shared_ptr<ZYRJsonArray>&) override {
        calls.push_back("replayRejected");
    }
    void searchAccepted(const std::shared_ptr<ZYRJsonObject>&, const std::shared_ptr<ZYRJsonArray>&) override {
        calls.push_back("searchAccepted");
    }
    void searchRejected(const std::shared_ptr<ZYRJsonObject>&, const std::shared_ptr<ZYRJsonArray>&) override {
        calls.push_back("searchRejected");
    }
    std::vector<std::string> calls;
};

std::shared_ptr<ZYRJsonMessage> message(const char16_t* method) {
    auto m = ZYRJsonMessage::getInstance();
    m->headers()->setString(u"method", std::u16string(method));
    m->setContent(ZYRJsonObject::getInstance());
    return m;
}

// Seven messages go in and five calls come out: "Import" and "tcn" leave no entry, as method names
// are matched with their case and unknown ones are dropped.
TEST(EntityMessageListener, MethodsReachTheirHandlers) {
    auto entityClass = std::make_shared<RecordingClass>();
    auto listener = ZYREntityMessageListener::initWithClass(entityClass);
    for (const char16_t* method :
         {u"import", u"replayResult", u"replayFailed", u"searchResult", u"searchFailed", u"Import", u"tcn"})
        listener->onMessage(message(method));
    auto streamed = message(u"import");
    // The message still carries its content object, but a content stream takes precedence: the
    // import goes to streamImportHandler and not to importHandler.
    streamed->setContentStream(ZYRJsonStringInputStream::streamWithString(u"[]"));
    listener->onMessage(streamed);
    const std::vector<std::string> expected = {"import",         "replayAccepted/1", "replayRejected",
                                               "searchAccepted", "searchRejected",   "streamImport"};
    EXPECT_EQ(entityClass->calls, expected);

    ZYREntityMessageListener without(nullptr);
    without.onMessage(message(u"import"));  // ignored, no crash
}

TEST(AuthExceptionUtil, KnownValuesRaiseWithTheirText) {
    struct Case {
        int32_t value;
        const char16_t* before;
        std::optional<std::string> after;  // nullopt: nothing raised
    };
    // The reason "loginFail: 401" keeps loginFail in front of the new text, while "boom" and the
    // one letter shorter "loginFai" are replaced entirely. 2999 and 3008 lie just outside the
    // known values and raise nothing, even with a loginFail reason.
    const Case cases[] = {
        {3005, u"loginFail: 401", "loginFail,The application connection is locked"},
        {3000, u"boom", "Package is disabled on server."},
        {3007, u"loginFai",
         "Authentication failed because the username does not match the specified token/certificate"},
        {2999, u"loginFail", std::nullopt},
        {3008, u"x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const ZYRSynchronizeException original(7, std::u16string(c.before));
        try {
            ZYRAuthExceptionUtil::checkAuthValueAfterSync(c.value, &original);
            // Reached only when nothing was raised, so a case that expects a text fails here.
            EXPECT_FALSE(c.after);
        } catch (const ZYRSynchronizeException& raised) {
            ASSERT_TRUE(c.after);
            EXPECT_EQ(platform::u8(raised.reason().value_or(u"")), *c.after);
            // The raised exception takes its code from the original one, not from the checked
            // value.
            EXPECT_EQ(raised.errorCode(), 7);
        }
    }
    // Without an original exception nothing is raised, even for a value between 3000 and 3007.
    EXPECT_NO_THROW(ZYRAuthExceptionUtil::checkAuthValueAfterSync(3001, nullptr));
}

}  // namespace
}  // namespace objectlayer
