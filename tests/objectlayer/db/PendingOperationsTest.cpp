// Submitting and cancelling a package's pending changes: the entity order from the foreign keys, creates and updates
// parents first, deletes children first, the group filter and the entities left out.
#include <gtest/gtest.h>

#include <algorithm>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPendingOperations.h"
#include "objectlayer/query/metadata/ZYRAttributeMap.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMap.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/trace/TraceTestSupport.h"
#include "objectlayer/util/ZYRDataType.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/text/Utf.h"

namespace objectlayer {
namespace {

using SubmitLog = std::vector<std::string>;

class PendingChange final : public ZYRPendingObject {
  public:
    PendingChange(std::string name, char16_t change, SubmitLog& log, bool submitted = false)
        : name_(std::move(name)), change_(change), log_(log), pendingCounter_(submitted ? 1 : 0) {}
    int64_t replayCounter() const override { return 1; }
    int64_t replayPending() const override { return pendingCounter_; }
    char16_t pendingChange() const override { return change_; }
    void submitPending() override {
        if (name_ == "fails")
            throw ZYRPersistenceException(9, u"refused");
        log_.push_back(name_);
    }

  private:
    std::string name_;
    char16_t change_;
    SubmitLog& log_;
    int64_t pendingCounter_;
};

class PendingClassSource final : public ZYRClassDelegate, public ZYRPendingSource {
  public:
    PendingClassSource(std::string name, SubmitLog& log) : name_(std::move(name)), log_(log) {}
    std::vector<std::shared_ptr<ZYRPendingObject>> pendingObjects() override { return objects_; }
    void cancelPendingOperations() override { log_.push_back("cancel " + name_); }
    std::vector<std::shared_ptr<ZYRPendingObject>> objects_;

  private:
    std::string name_;
    SubmitLog& log_;
};

class PendingPackage final : public ZYRAbstractDBRBS {
  public:
    PendingPackage() : ZYRAbstractDBRBS(u"PENDING") {}
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metaData() override { return metadata_; }
    std::shared_ptr<ZYRDatabaseMetaDataRBS> metadata_ = ZYRDatabaseMetaDataRBS::getInstance();
};

struct ParentKey {
    const char16_t* entity;
    bool nullable;
};

class PendingOperationsTest : public ::testing::Test {
  protected:
    // An entity of the group, with pending state unless told otherwise, and foreign keys to the parents.
    std::shared_ptr<ZYREntityMetaDataRBS> entity(const char16_t* name, const char16_t* group,
                                                 std::initializer_list<ParentKey> parents = {}, bool pending = true) {
        auto e = ZYREntityMetaDataRBS::getInstance();
        e->setName(std::u16string(name));
        e->setSynchronizationGroup(std::u16string(group));
        auto attributes = ZYRObjectList::getInstance();
        if (pending) {
            auto attribute = ZYRAttributeMetaDataRBS::getInstance();
            attribute->setName(std::u16string(u"pending"));
            attribute->setColumn(std::u16string(u"pending"));
            attribute->setDataType(ZYRDataType::forCode(ZYRDataType::BOOLEAN, false));
            attributes->add(attribute);
        }
        e->setAttributes(attributes);
        auto map = ZYRAttributeMap::getInstance();
        map->setAttributes(attributes);
        e->setAttributeMap(map);
        auto relations = ZYRObjectList::getInstance();
        for (const ParentKey& parent : parents) {
            auto fk = ZYRAttributeMetaDataRBS::getInstance();
            fk->setName(std::u16string(parent.entity) + u"Id");
            fk->setIsNullable(parent.nullable);
            auto relation = ZYRRelationshipMetaData::getInstance();
            relation->setInverseEntity(std::u16string(parent.entity));
            relation->setForeignKey(fk);
            relations->add(relation);
        }
        // A relationship without a foreign key (the parent's side of a to-many) orders nothing.
        auto toMany = ZYRRelationshipMetaData::getInstance();
        toMany->setInverseEntity(std::u16string(u"Customer"));
        relations->add(toMany);
        e->setRelationList(relations);
        entities_->add(e);
        return e;
    }
    void finish() {
        package_->metadata_->setEntityList(entities_);
        auto map = ZYREntityMap::getInstance();
        map->setEntities(entities_);
        package_->metadata_->setEntityMap(map);
    }
    std::shared_ptr<PendingClassSource> source(const char16_t* name) {
        auto s = std::make_shared<PendingClassSource>(platform::u8(name), log_);
        delegate_->addDelegate(s, name);
        return s;
    }
    std::vector<std::u16string> names(const ZYRDatabaseDelegate::EntityList& list) {
        std::vector<std::u16string> result;
        for (const auto& e : list)
            result.push_back(e->name().value_or(u""));
        return result;
    }

    testing::TempHome home_;
    SubmitLog log_;
    std::shared_ptr<ZYRObjectList> entities_ = ZYRObjectList::getInstance();
    std::shared_ptr<PendingPackage> package_ = std::make_shared<PendingPackage>();
    std::shared_ptr<ZYRDatabaseDelegate> delegate_ = ZYRDatabaseDelegate::initWithDatabase(package_);
};

TEST_F(PendingOperationsTest, ParentsAreSubmittedFirstAndDeletesGoChildFirst) {
    entity(u"Address", u"g1", {{u"Customer", false}});
    entity(u"Customer", u"g1");
    entity(u"Note", u"g2", {{u"Address", true}});
    entity(u"KeyGenerator", u"g1");
    entity(u"PackageProperties", u"g1");
    entity(u"Lookup", u"g1", {}, false);
    finish();
    EXPECT_EQ(names(ZYRDatabaseDelegate::getEntitiesParentFirst(*delegate_)),
              (std::vector<std::u16string>{u"Lookup", u"PackageProperties", u"KeyGenerator", u"Customer", u"Address",
                                           u"Note"}));

    auto add = [&](const char16_t* name, std::initializer_list<std::pair<const char*, char16_t>> changes) {
        auto s = source(name);
        for (const auto& [object, change] : changes)
            s->objects_.push_back(std::make_shared<PendingChange>(object, change, log_));
        return s;
    };
    add(u"Address", {{"address deleted", u'D'}, {"address changed", u'U'}});
    auto customers = add(u"Customer", {{"customer deleted", u'D'}, {"customer created", u'C'}});
    add(u"Note", {{"note created", u'C'}, {"note deleted", u'D'}});
    add(u"KeyGenerator", {{"key generator", u'U'}});
    add(u"PackageProperties", {{"properties", u'U'}});
    customers->objects_.push_back(std::make_shared<PendingChange>("submitted already", u'U', log_, true));

    delegate_->submitPendingOperations();
    EXPECT_EQ(log_, (SubmitLog{"customer created", "address changed", "note created", "note deleted", "address deleted",
                         "customer deleted"}));

    log_.clear();
    delegate_->submitPendingOperations(std::u16string(u"g2"));
    EXPECT_EQ(log_, (SubmitLog{"note created", "note deleted"}));

    // Cancelling ignores the group: every entity with pending state but the key generator.
    log_.clear();
    delegate_->cancelPendingOperations(std::u16string(u"g2"));
    EXPECT_EQ(log_, (SubmitLog{"cancel Address", "cancel Customer", "cancel Note", "cancel PackageProperties"}));
}

TEST_F(PendingOperationsTest, LoopsAreOrderedByTheirRequiredKeysOnly) {
    // Ping and Pong refer to each other through nullable keys; Pong also needs Base.
    entity(u"Ping", u"g", {{u"Pong", true}});
    entity(u"Pong", u"g", {{u"Ping", true}, {u"Base", false}});
    entity(u"Base", u"g");
    // Two parents with one grandparent count as a loop as well; only the required key orders Child.
    entity(u"Left", u"g", {{u"Root", false}});
    entity(u"Right", u"g", {{u"Root", false}});
    entity(u"Child", u"g", {{u"Left", true}, {u"Right", false}});
    entity(u"Root", u"g");
    // A loop of required keys alone still ends.
    entity(u"Egg", u"g", {{u"Hen", false}});
    entity(u"Hen", u"g", {{u"Egg", false}});
    finish();

    for (const char16_t* name : {u"Ping", u"Child", u"Egg"}) {
        ZYRDatabaseDelegate::EntityList met;
        EXPECT_TRUE(ZYRDatabaseDelegate::checkLoopAssociation(met, package_->metadata_->getEntity(name), *delegate_))
            << platform::u8(name);
    }
    ZYRDatabaseDelegate::EntityList met;
    EXPECT_FALSE(ZYRDatabaseDelegate::checkLoopAssociation(met, package_->metadata_->getEntity(u"Left"), *delegate_));

    const auto order = names(ZYRDatabaseDelegate::getEntitiesParentFirst(*delegate_));
    auto at = [&](const char16_t* name) { return std::find(order.begin(), order.end(), name) - order.begin(); };
    EXPECT_EQ(order.size(), 9u);
    EXPECT_LT(at(u"Base"), at(u"Pong"));
    EXPECT_LT(at(u"Root"), at(u"Left"));
    EXPECT_LT(at(u"Root"), at(u"Right"));
    EXPECT_LT(at(u"Right"), at(u"Child"));
}

TEST_F(PendingOperationsTest, AFailingDeleteIsRaisedAfterTheCreatesWereSubmitted) {
    entity(u"Customer", u"g1");
    finish();
    auto s = source(u"Customer");
    s->objects_ = {std::make_shared<PendingChange>("created", u'C', log_), std::make_shared<PendingChange>("fails", u'D', log_)};
    EXPECT_THROW(delegate_->submitPendingOperations(), ZYRPersistenceException);
    EXPECT_EQ(log_, SubmitLog{"created"});
}

}  // namespace
}  // namespace objectlayer
