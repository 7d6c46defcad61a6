// An activity of a week's list whose object fails to give its fields is read anew by its ACTVT_ID from its own
// table, and the entry takes the fresh copy's fields.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/activity/ActivityRead.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace app {
namespace {

// An activity object whose attributes can fail as an object of the object layer does.
struct FakeActivity {
    std::u16string id;
    std::u16string type;
    bool fieldsFail = false;
    bool idFails = false;

    std::u16string ACTVT_ID() const {
        if (idFails)
            throw objectlayer::ZYRPersistenceException::getInstance();
        return id;
    }
    std::u16string ACTVT_TYPE() const {
        if (fieldsFail)
            throw objectlayer::ZYRPersistenceException::withMessage(u"row changed");
        return type;
    }
};

std::u16string typeOf(FakeActivity& a) {
    return a.ACTVT_TYPE();
}

TEST(ActivityRead, AFailedReadIsRetriedByIdFromItsOwnTable) {
    struct Case {
        const char* name;
        FakeActivity listed;
        std::shared_ptr<FakeActivity> inTable;  // what the table holds under the id
        std::optional<std::u16string> type;     // the entry's type, or no entry
        std::vector<std::u16string> asked;      // the ids read anew
    };
    const std::vector<Case> cases = {
        {"a listed object that reads", {u"0004000001", u"ZP10"}, nullptr, u"ZP10", {}},
        {"a failed read completed from the table",
         {u"0004000001", u"", true},
         std::make_shared<FakeActivity>(FakeActivity{u"0004000001", u"ZA10"}),
         u"ZA10",
         {u"0004000001"}},
        {"no longer in the table", {u"0004000002", u"", true}, nullptr, std::nullopt, {u"0004000002"}},
        {"the fresh copy fails too",
         {u"0004000003", u"", true},
         std::make_shared<FakeActivity>(FakeActivity{u"0004000003", u"", true}),
         std::nullopt,
         {u"0004000003"}},
        {"without an id to read by", {u"", u"", true, true}, nullptr, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        FakeActivity listed = c.listed;
        std::vector<std::u16string> asked;
        const auto type = readActivityFields(listed, typeOf, [&](const std::u16string& id) {
            asked.push_back(id);
            return c.inTable;
        });
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

}  // namespace
}  // namespace app
