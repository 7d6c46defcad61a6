// Search texts as users type them: any text must become a condition whose SQL holds only the builder's own words
// and placeholders, with exactly one bound parameter per placeholder, or be refused with a coded exception.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace {

const std::shared_ptr<objectlayer::ZYRDatabaseMetaDataRBS>& metadata() {
    static const auto shared = [] {
        auto made = testpkg::makeTestMetaData(u"FUZZ");
        made->entityMap()->setEntities(made->entityList());
        return made;
    }();
    return shared;
}

void check(const std::u16string& text, const char16_t* attribute) {
    using namespace objectlayer;
    auto query = ZYRQuery::getInstance();
    query->from(u"ClientOnlyItem", u"x")
        ->select(u"x.id")
        ->where(ZYRAttributeTest::match(attribute, platform::box(text)));
    ZYRStatementBuilderRBS builder;
    builder.setDbMetaData(metadata().get());
    try {
        builder.translateQuery(query, nullptr);
    } catch (const ZYRBaseException&) {
        return;  // refused with a code: fine
    }
    const std::u16string sql = builder.statementText();
    std::size_t placeholders = 0;
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] == u'?')
            ++placeholders;
        // Only the builder's own words reach the statement: no literal text of the user's.
        if (sql[i] == u'\'' || sql[i] == u'%' || sql[i] == u';')
            std::abort();
    }
    if (placeholders != builder.parameters().size())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = platform::u16(std::string(reinterpret_cast<const char*>(data), size));
    check(text, u"x.text");
    check(text, u"x.count");
    return 0;
}
