// The two load-control lookups of a point of sale: a query on the point-of-sale number and the synchronisation
// user, answered by the KOLVA package.
#include "app/shell/OnlineRequests.h"
#include "app/shell/XoSettingController.h"
#include "objectlayer/query/ZYRAttributeTest.h"
#include "objectlayer/query/ZYRQuery.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "packages/kolva/PdvLoadControl.h"
#include "platform/core/Object.h"

namespace app {

namespace {

// Both tests must hold, so rows of the same point of sale that belong to another user are not
// found. The user is read from the settings at each call, hence a change of user takes effect with
// the next lookup.
std::shared_ptr<objectlayer::ZYRQuery> pdvQuery(std::u16string_view pdvNumber) {
    using objectlayer::ZYRAttributeTest;
    auto query = objectlayer::ZYRQuery::getInstance();
    query->setTestCriteria(
        ZYRAttributeTest::match(u"PDV_NUMBER", platform::box(std::u16string(pdvNumber)))
            ->and_(ZYRAttributeTest::match(u"USERID", platform::box(XoSettingController::upperCaseSyncUser()))));
    return query;
}

// Takes the first match; the query sets no order, so callers should not count on a particular row
// when several match.
template <typename Entity>
std::shared_ptr<Entity> firstOf(std::u16string_view pdvNumber) {
    const auto found = Entity::findWithQuery(pdvQuery(pdvNumber));
    if (!found || found->size() == 0)
        return nullptr;
    // An item of another class gives null, which callers cannot tell from finding no row.
    return std::dynamic_pointer_cast<Entity>(found->item(0));
}

}  // namespace

std::shared_ptr<kolva::ZYR_KOLVAPDV_LDCTRL> Utils::dinamicQueryPdvLdctrl(std::u16string_view pdvNumber) {
    return firstOf<kolva::ZYR_KOLVAPDV_LDCTRL>(pdvNumber);
}

std::shared_ptr<kolva::ZYR_KOLVAPDV_HEAD_LDCTRL> Utils::dinamicQueryPdvHeadLdctrl(std::u16string_view pdvNumber) {
    return firstOf<kolva::ZYR_KOLVAPDV_HEAD_LDCTRL>(pdvNumber);
}

}  // namespace app
