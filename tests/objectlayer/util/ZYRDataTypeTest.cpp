/*
 * Pins down how type descriptors are found by code and by name, which of them are shared objects,
 * and which codes can be compared or aggregated. Lookups are checked by pointer against the
 * ZYRBasicTypes accessors, so a second descriptor with equal contents would fail. The name table
 * is one process-wide object that forName also reads, so a test that changes it has to restore it
 * before it ends.
 */
#include "objectlayer/util/ZYRDataType.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "objectlayer/util/ZYRBasicTypes.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Exception.h"

namespace objectlayer {
namespace {

template <class F>
std::u16string thrownDescription(F&& f) {
    try {
        f();
    } catch (const platform::Exception& e) {
        return e.description();
    }
    return u"<none>";
}

TEST(ZYRDataTypeTest, ForCodeGivesTheSharedDescriptors) {
    EXPECT_EQ(ZYRDataType::forCode(8, false), ZYRBasicTypes::t_int());
    EXPECT_EQ(ZYRDataType::forCode(8, false)->name(), u"int");
    EXPECT_EQ(ZYRDataType::forCode(3, true), ZYRBasicTypes::n_string());
    EXPECT_TRUE(ZYRDataType::forCode(3, true)->nullable());
    // Codes 18 and 19 give the nullable descriptor even though the flag passed is false.
    EXPECT_EQ(ZYRDataType::forCode(18, false)->name(), u"bigBinary?");
    EXPECT_EQ(ZYRDataType::forCode(19, false), ZYRBasicTypes::n_bigString());
    EXPECT_EQ(ZYRDataType::forCode(16, false)->toString(), u"dateTime");
    // Code 17 is refused although 16 and 18 are accepted, so a plain range check would not be
    // enough.
    EXPECT_EQ(thrownDescription([] { ZYRDataType::forCode(17, false); }), u"ZYRDataType: for type code : 17");
    EXPECT_EQ(thrownDescription([] { ZYRDataType::forCode(-1, true); }), u"ZYRDataType: for type code : -1");
    EXPECT_EQ(thrownDescription([] { ZYRDataType::forCode(20, true); }), u"ZYRDataType: for type code : 20");
}

TEST(ZYRDataTypeTest, ForNameCases) {
    EXPECT_EQ(ZYRDataType::forName(u"string?"), ZYRBasicTypes::n_string());
    EXPECT_EQ(ZYRDataType::forName(u"string?"), ZYRDataType::forName(u"string?"));

    // A question mark before or after the star is dropped: all three spellings give a nullable
    // list named "int*" whose items are the shared non-null int.
    for (const char16_t* name : {u"int*", u"int?*", u"int*?"}) {
        auto list = ZYRDataType::forName(name);
        EXPECT_EQ(list->code(), ZYRDataType::LIST);
        EXPECT_EQ(list->name(), u"int*");
        EXPECT_TRUE(list->nullable());
        EXPECT_EQ(list->itemType(), ZYRBasicTypes::t_int());
    }

    auto entities = ZYRDataType::forName(u"ACTVT_ACTIVE*");
    EXPECT_EQ(entities->name(), u"ACTVT_ACTIVE*");
    ASSERT_NE(entities->itemType(), nullptr);
    EXPECT_EQ(entities->itemType()->code(), ZYRDataType::OBJECT);
    EXPECT_EQ(entities->itemType()->name(), u"ACTVT_ACTIVE");

    // None of these is a key of the name table, which has "void" and "bigString?" but not these
    // near misses. Each therefore becomes an OBJECT descriptor that keeps the whole text, question
    // mark included, as its name.
    for (const char16_t* name : {u"void?", u"bigString", u"ACTVT_ACTIVE?"}) {
        auto object = ZYRDataType::forName(name);
        EXPECT_EQ(object->code(), ZYRDataType::OBJECT) << std::u16string(name).size();
        EXPECT_EQ(object->name(), name);
        EXPECT_TRUE(object->nullable());
        EXPECT_EQ(object->itemType(), nullptr);
        EXPECT_NE(object, ZYRBasicTypes::n_void());
        EXPECT_NE(object, ZYRDataType::forName(name));  // a new object each time
    }
    EXPECT_EQ(ZYRDataType::forName(u"bigString?"), ZYRDataType::bigStringType());

    EXPECT_EQ(thrownDescription([] { ZYRDataType::forName(u""); }),
              u"RangeException: ZYRDataType forName: empty type name");
    // Nothing is left once the star is taken off, so this is an error and not a list without an
    // item type.
    EXPECT_EQ(thrownDescription([] { ZYRDataType::forName(u"*"); }),
              u"RangeException: ZYRDataType forName: empty type name");
}

TEST(ZYRDataTypeTest, CompareAndAggregateByCode) {
    // Codes 3 to 16 compare and 6 to 13 aggregate, so code 5 does the first but not the second.
    // The constructor accepts code 17, which forCode refuses.
    for (int32_t code = 0; code <= 19; ++code) {
        ZYRDataType plain(code, u"x", false);
        ZYRDataType nullable(code, u"x?", true);
        EXPECT_EQ(plain.isCompareable(), code >= 3 && code <= 16) << code;
        EXPECT_EQ(plain.canBeAggregated(), code >= 6 && code <= 13) << code;
        EXPECT_EQ(nullable.isCompareable(), plain.isCompareable());
        EXPECT_EQ(nullable.canBeAggregated(), plain.canBeAggregated());
    }
    auto fresh = ZYRDataType::getInstance();
    EXPECT_EQ(fresh->code(), 0);
    EXPECT_EQ(fresh->name(), std::nullopt);
    EXPECT_FALSE(fresh->nullable());
}

TEST(ZYRBasicTypesTest, NameTable) {
    ZYRBasicTypes& types = ZYRBasicTypes::instance();
    EXPECT_EQ(&types, &ZYRBasicTypes::instance());
    // Size and positions are both fixed here, so a new standard type changes the count and may
    // shift the indexes below.
    EXPECT_EQ(types.size(), 35);
    auto keys = types.keys();
    EXPECT_EQ(keys->item(0), u"void");
    EXPECT_EQ(keys->item(1), u"object");
    EXPECT_EQ(keys->item(34), u"bigString?");
    EXPECT_FALSE(keys->contains(u"void?"));
    EXPECT_EQ(types.values()->item(16), ZYRBasicTypes::n_int());
    EXPECT_EQ(types.item(u"decimal?"), ZYRDataType::nullableDecimalType());

    // A test entry, removed again so that the other tests see the standard table.
    types.add(u"zz_marker", nullptr);
    // An entry with a null descriptor still counts as present, and forName returns that null
    // instead of building an OBJECT descriptor. These are EXPECT checks, so the removal below runs
    // even after one of them fails.
    EXPECT_TRUE(types.containsKey(u"zz_marker"));
    EXPECT_EQ(types.item(u"zz_marker"), nullptr);
    EXPECT_EQ(ZYRDataType::forName(u"zz_marker"), nullptr);
    types.remove(u"zz_marker");
    EXPECT_FALSE(types.containsKey(u"zz_marker"));
    EXPECT_EQ(types.size(), 35);
}

TEST(ZYRBasicTypesTest, ConcurrentFirstUseYieldsOneDescriptor) {
    // The vector has its full size before any thread starts and each thread writes only its own
    // slot, so the writes need no lock.
    std::vector<const ZYRDataType*> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = ZYRDataType::forName(u"dateTime?").get(); });
    }
    for (auto& t : threads)
        t.join();
    for (const ZYRDataType* type : seen)
        EXPECT_EQ(type, ZYRBasicTypes::n_dateTime().get());
}

}  // namespace
}  // namespace objectlayer
