#include <gtest/gtest.h>

#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/json/ZYRJsonReader.h"
#include "objectlayer/query/metadata/ZYRMetaDataExceptions.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer {
namespace {

using testpkg::TestEntity;
using testpkg::TestPackageDB;

class ClassDelegateTest : public ::testing::Test {
  protected:
    // The package's delegates exist once its database delegate is made.
    void SetUp() override { db_->delegate(); }
    std::shared_ptr<TestEntity> make(std::u16string_view entity) {
        auto object = db_->newEntity(entity);
        EXPECT_TRUE(object) << platform::u8(std::u16string(entity));
        return object;
    }
    int32_t id(std::u16string_view entity, std::u16string_view attribute) {
        return db_->entity(entity)->getAttribute(attribute)->ident();
    }

    testing::TempHome home_;
    std::shared_ptr<TestPackageDB> db_ = TestPackageDB::create();
};

TEST_F(ClassDelegateTest, DelegatesAreRegisteredAndSharedThroughTheMetadata) {
    const auto customer = db_->entity(u"Customer");
    const auto delegate = db_->delegate()->getDelegate(u"customer");
    ASSERT_TRUE(delegate);
    EXPECT_EQ(db_->delegate()->getDelegate(u"CUSTOMER*"), delegate);
    EXPECT_EQ(customer->delegate(), delegate);
    EXPECT_EQ(delegate->name(), u"ZYR_TESTCustomer");
    EXPECT_EQ(delegate->database(), db_);
    EXPECT_EQ(delegate->dbDelegate(), db_->delegate());
    EXPECT_TRUE(delegate->isEntityDelegate());
    EXPECT_NE(db_->delegate()->getDelegate(u"customeraddress"), delegate);

    const auto object = make(u"Customer");
    EXPECT_EQ(object->getClassDelegate(), delegate);
    EXPECT_EQ(object->classMetaData(), customer);
}

TEST_F(ClassDelegateTest, JsonConversionsOfNothingAndOfLists) {
    const auto delegate = db_->entity(u"Customer")->delegate();
    EXPECT_EQ(delegate->fromJsonObject(nullptr), nullptr);
    EXPECT_EQ(delegate->toJsonObject(nullptr), nullptr);
    EXPECT_EQ(delegate->fromJsonArray(nullptr), nullptr);
    EXPECT_EQ(delegate->toJsonArray(nullptr), nullptr);
    const auto empty = delegate->fromJsonArray(ZYRJsonArray::getInstance());
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), 0);

    // A customer with two addresses: the association is read through the address class's delegate.
    const auto json = std::dynamic_pointer_cast<ZYRJsonObject>(ZYRJsonReader::read(
        u"{\"id\": 5, \"name\": \"Ana\", \"addresses\": [{\"id\": 1, \"street\": \"Mayor\"}, {\"id\": 2}]}"));
    const auto customer = std::dynamic_pointer_cast<TestEntity>(delegate->fromJsonObject(json));
    ASSERT_TRUE(customer);
    EXPECT_TRUE(customer->isNew());
    EXPECT_TRUE(customer->isDirty());
    EXPECT_EQ(customer->getAttributeLong(id(u"Customer", u"id")), 5);
    const auto addresses =
        std::dynamic_pointer_cast<ZYRObjectList>(customer->getAttributeObject(id(u"Customer", u"addresses")));
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 2);
    const auto first = std::dynamic_pointer_cast<TestEntity>(addresses->item(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->classMetaData(), db_->entity(u"CustomerAddress"));
    EXPECT_EQ(first->getAttributeNullableString(id(u"CustomerAddress", u"street")), u"Mayor");

    const auto back = delegate->toJsonObject(customer);
    EXPECT_EQ(back->getString(u"name"), u"Ana");
    EXPECT_FALSE(back->containsKey(u"addresses")) << "associations are written by the entity's cascades";
    const auto list = ZYRObjectList::getInstance();
    list->add(customer);
    list->add(customer);
    EXPECT_EQ(delegate->toJsonArray(list)->size(), 2);
}

TEST_F(ClassDelegateTest, CopyAllLeavesThePendingStateAndResetsLargeHandles) {
    const auto source = make(u"Customer");
    const auto target = make(u"Customer");
    source->setAttributeNullableString(id(u"Customer", u"name"), u"Luis");
    for (const char16_t* name : {u"replayCounter", u"replayPending", u"replayFailure"})
        source->setAttributeNullableLong(id(u"Customer", name), platform::NumberBox::fromInt64(9));
    source->setAttributeNullableBoolean(id(u"Customer", u"pending"), platform::NumberBox::fromBool(true));
    source->setAttributeNullableChar(id(u"Customer", u"pendingChange"), u"U");
    source->setAttributeNullableBoolean(id(u"Customer", u"disableSubmit"), platform::NumberBox::fromBool(true));
    target->setAttributeNullableChar(id(u"Customer", u"pendingChange"), u"N");
    target->setIsDirty(false);

    db_->entity(u"Customer")->delegate()->copyAll(*target, *source);
    EXPECT_TRUE(target->isDirty());
    EXPECT_TRUE(target->isNew()) << "flags other than dirty stay";
    EXPECT_EQ(target->getAttributeNullableString(id(u"Customer", u"name")), u"Luis");
    EXPECT_TRUE(target->getAttributeNullableBoolean(id(u"Customer", u"disableSubmit")));
    EXPECT_EQ(target->getAttributeNullableChar(id(u"Customer", u"pendingChange")), u"N");
    for (const char16_t* name : {u"pending", u"replayCounter", u"replayPending", u"replayFailure"})
        EXPECT_EQ(target->getAttributeValue(*db_->entity(u"Customer")->getAttribute(name)), nullptr)
            << platform::u8(name);

    // Large values stay in the database: the target's handle is reset, never copied.
    const auto item = make(u"ClientOnlyItem");
    const auto other = make(u"ClientOnlyItem");
    other->setAttributeLargeObject(id(u"ClientOnlyItem", u"memo"), platform::box(u"target handle"));
    item->setAttributeLargeObject(id(u"ClientOnlyItem", u"memo"), platform::box(u"source handle"));
    item->copyAll(*other);
    EXPECT_EQ(item->getAttributeLargeObject(id(u"ClientOnlyItem", u"memo"), true), nullptr);
}

TEST_F(ClassDelegateTest, SelfOnlyAndFullCopiesDifferOnAssociations) {
    const auto delegate = db_->entity(u"CustomerAddress")->delegate();
    const int32_t customer = id(u"CustomerAddress", u"customer");
    const int32_t valid = id(u"CustomerAddress", u"customerValid");
    const auto parent = make(u"Customer");
    const auto source = make(u"CustomerAddress");
    source->setAttributeObject(customer, make(u"Customer"));
    source->setAttributeBoolean(valid, true);

    const auto selfOnly = make(u"CustomerAddress");
    selfOnly->setAttributeObject(customer, parent);
    delegate->copyAll(*selfOnly, *source, true);
    EXPECT_EQ(selfOnly->getAttributeObject(customer), parent) << "a self-only copy leaves the to-one association";
    EXPECT_TRUE(selfOnly->getAttributeBoolean(valid)) << "the companion is copied like any boolean";

    const auto full = make(u"CustomerAddress");
    full->setAttributeObject(customer, parent);
    full->setAttributeBoolean(valid, true);
    delegate->copyAll(*full, *source);
    EXPECT_EQ(full->getAttributeObject(customer), nullptr) << "a full copy clears it, to be loaded again";
    EXPECT_FALSE(full->getAttributeBoolean(valid)) << "and marks it not loaded";

    // A to-many association is cleared by both.
    const int32_t addresses = id(u"Customer", u"addresses");
    const auto customerDelegate = db_->entity(u"Customer")->delegate();
    for (bool flag : {true, false}) {
        const auto target = make(u"Customer");
        target->setAttributeObject(addresses, ZYRObjectList::getInstance());
        customerDelegate->copyAll(*target, *make(u"Customer"), flag);
        EXPECT_EQ(target->getAttributeObject(addresses), nullptr) << flag;
    }
}

TEST_F(ClassDelegateTest, CopyFailuresKeepWhatWasCopied) {
    const auto metadata = db_->entity(u"CustomerAddress");
    const auto source = make(u"CustomerAddress");
    const auto target = make(u"CustomerAddress");
    source->setAttributeNullableString(id(u"CustomerAddress", u"street"), u"Sol");
    // Without its companion the association cannot be marked for reloading.
    const auto companion = metadata->getAttribute(u"customerValid");
    metadata->attributeMap()->remove(u"customerValid");
    EXPECT_THROW(metadata->delegate()->copyAll(*target, *source), ZYRNoSuchAttributeException);
    EXPECT_EQ(target->getAttributeNullableString(id(u"CustomerAddress", u"street")), u"Sol");
    metadata->attributeMap()->add(u"customerValid", companion);

    const auto odd = ZYRAttributeMetaDataRBS::getInstance();
    odd->setIdent(900);
    odd->setName(std::u16string(u"odd"));
    odd->setDataType(ZYRDataType::forCode(ZYRDataType::VOID, false));
    metadata->attributes()->add(odd);
    try {
        metadata->delegate()->copyAll(*target, *source);
        ADD_FAILURE();
    } catch (const ZYRPersistenceException& error) {
        EXPECT_EQ(error.errorCode(), 21999);
        EXPECT_EQ(error.message(), u"copyAll error!");
    }
}

}  // namespace
}  // namespace objectlayer
