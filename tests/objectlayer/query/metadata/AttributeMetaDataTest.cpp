/*
 * Checks how attribute records are built and how they answer questions about themselves. A factory
 * picks one of three record kinds from its arguments and adjusts some values on the way in; the
 * remaining tests set a column, type or cascade text directly and read the predicates derived from
 * it. Two families of record are compared, because they differ in their empty values and in what
 * counts as persistent. The tests share no records, but the static empty list belongs to the whole
 * process and must be put back after it is replaced.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "objectlayer/query/metadata/ZYRAttributeMetaData.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/query/metadata/ZYRRelationshipMetaData.h"
#include "objectlayer/util/ZYRDataType.h"

namespace objectlayer {
namespace {

using Text = std::optional<std::u16string>;

// One row of the factory test: the factory arguments that vary come first, then the kind and
// values expected from them. Rows are filled by position, so a field added or moved here means
// changing every row of the table.
struct FactoryCase {
    const char* label;
    bool isAssociation;
    int32_t personalizationType;
    bool isEncrypted;
    Text shortName;
    bool defaultIsNull;
    // Expected.
    enum Kind { Plain, Relationship, Personalization } kind;
    // Expected stored values, which can differ from the arguments: the column becomes "none" for
    // an association, the short name can be replaced by the name, and the default can be dropped.
    Text column;
    Text storedShortName;
    Text defaultValue;
};

// Five arguments come from the case and the others are constants that the end of the loop checks
// again, so a constant changed here must be changed there too. The flags before isAssociation
// alternate between true and false, so swapping two neighbours makes a check fail.
ZYRAttributeMetaDataRBS::Ptr make(const FactoryCase& c) {
    return ZYRAttributeMetaDataRBS::attributeMetaDataWith(
        5212, ZYRDataType::forName(u"string?"), u"varchar(40)", u"PDV_KEY", c.shortName, u"a", u"default 'N'", 10, 0, 0,
        u"1", c.defaultIsNull, u"PK_USERID", true, false, true, false, c.isAssociation, false, 1, true,
        c.personalizationType, c.isEncrypted);
}

// The association flag is decided first, then the personalization type: 3 gives a plain record,
// while 0 and 2 give a personalization record. The short name and default value are settled in the
// same way for each kind.
TEST(MetadataAttributeMetaDataFactory, ChoosesTheRecordKindAndStoresTheArguments) {
    // In the fifth row an association with type 2 and encryption becomes a relationship, and its
    // column "a" is replaced by "none". In the last row the default "1" is given, but
    // defaultIsNull is true, so the stored default is absent.
    const FactoryCase cases[] = {
        {"plain", false, 3, false, u"pk", false, FactoryCase::Plain, u"a", u"pk", u"1"},
        {"type 3 drops encrypted", false, 3, true, u"pk", false, FactoryCase::Plain, u"a", u"pk", u"1"},
        {"type 2 is a session key", false, 2, true, u"pk", false, FactoryCase::Personalization, u"a", u"pk", u"1"},
        {"type 0 is a server key", false, 0, false, u"pk", false, FactoryCase::Personalization, u"a", u"pk", u"1"},
        {"association wins over type", true, 2, true, u"pk", false, FactoryCase::Relationship, u"none", u"pk", u"1"},
        {"empty short name gives the name", false, 3, false, u"", false, FactoryCase::Plain, u"a", u"PDV_KEY", u"1"},
        {"absent short name gives the name", false, 3, false, std::nullopt, false, FactoryCase::Plain, u"a", u"PDV_KEY",
         u"1"},
        {"defaultIsNull wins", false, 3, false, u"pk", true, FactoryCase::Plain, u"a", u"pk", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto record = make(c);
        // The casts give null when the record is of another kind. The pointers do not own anything
        // and stay valid as long as record does.
        auto* relationship = dynamic_cast<ZYRRelationshipMetaData*>(record.get());
        auto* personalization = dynamic_cast<ZYRPersonalizationMetaData*>(record.get());
        // Both kinds are tested for presence and absence, so a plain record must fail both casts.
        EXPECT_EQ(relationship != nullptr, c.kind == FactoryCase::Relationship);
        EXPECT_EQ(personalization != nullptr, c.kind == FactoryCase::Personalization);
        // Type and encryption are read back from a personalization record alone. In the second row
        // encryption is requested with type 3, which makes a plain record, so the request has no
        // effect.
        if (personalization) {
            EXPECT_EQ(personalization->personalizationType(), c.personalizationType);
            EXPECT_EQ(personalization->isEncrypted(), c.isEncrypted);
        }
        EXPECT_EQ(record->column(), c.column);
        // Follows from the stored column: a relationship holds "none", which this family treats as
        // not persistent.
        EXPECT_EQ(record->isPersistent(), c.kind != FactoryCase::Relationship);
        EXPECT_EQ(record->shortName(), c.storedShortName);
        EXPECT_EQ(record->defaultValue(), c.defaultValue);
        EXPECT_EQ(record->isAssociation(), c.isAssociation);

        // The remaining arguments land in their own fields whatever the kind.
        EXPECT_EQ(record->ident(), 5212);
        // This compares descriptor pointers, so looking up the same type name twice must return
        // the same descriptor.
        EXPECT_EQ(record->dataType(), ZYRDataType::forName(u"string?"));
        EXPECT_EQ(record->sqlType(), u"varchar(40)");
        EXPECT_EQ(record->name(), u"PDV_KEY");
        EXPECT_EQ(record->sqlDefault(), u"default 'N'");
        EXPECT_EQ(record->maxLength(), 10);
        EXPECT_EQ(record->defaultKey(), u"PK_USERID");
        EXPECT_TRUE(record->isKey());
        EXPECT_FALSE(record->isStatic());
        EXPECT_TRUE(record->isNullable());
        EXPECT_FALSE(record->isLazyLoad());
        EXPECT_FALSE(record->isCascadeParent());
        EXPECT_EQ(record->generatedScheme(), 1);
        EXPECT_TRUE(record->isSynchronizationParameters());
    }
}

// The four letters "null" are an ordinary default text as long as defaultIsNull is false. An
// absent default comes from the flag, not from the content of the text.
TEST(MetadataAttributeMetaDataFactory, KeepsTheNullTextAsADefaultValue) {
    auto record = ZYRAttributeMetaDataRBS::attributeMetaDataWith(1, ZYRDataType::forName(u"int"), u"integer", u"n", u"",
                                                                 u"b", u"", -1, 0, 0, u"null", false, u"", false, false,
                                                                 false, false, false, false, 0, false, 3, false);
    EXPECT_EQ(record->defaultValue(), u"null");
}

// A new record of this family has absent texts, a null type and zero numbers. The predicates must
// cope with that and answer false, without a type or column to look at.
TEST(MetadataAttributeMetaDataRBS, NewRecordIsEmptyAndShortNameFallsBackToName) {
    auto record = ZYRAttributeMetaDataRBS::getInstance();
    EXPECT_EQ(record->ident(), 0);
    EXPECT_EQ(record->dataType(), nullptr);
    EXPECT_EQ(record->name(), std::nullopt);
    EXPECT_EQ(record->shortName(), std::nullopt);
    EXPECT_EQ(record->generatedScheme(), 0);
    EXPECT_FALSE(record->isPersistent());
    EXPECT_FALSE(record->isList());
    EXPECT_FALSE(record->isBigAttribute());

    // The short name reads as the name until one is set, so replayCounter is returned first and
    // _rc afterwards. With neither set, the result is absent.
    record->setName(u"replayCounter");
    EXPECT_EQ(record->shortName(), u"replayCounter");
    record->setShortName(u"_rc");
    EXPECT_EQ(record->shortName(), u"_rc");
}

// The two families disagree on purpose-made column texts: the RBS record treats "none" and the
// empty text as no column, while the plain record treats any present text as a column. They agree
// on a real name and on an absent column.
TEST(MetadataAttributeMetaDataRBS, PersistenceDependsOnTheColumnPerFamily) {
    const struct {
        Text column;
        bool generatedFamily;
        bool plainFamily;
    } cases[] = {
        {u"a", true, true},
        {u"none", false, true},
        {u"", false, true},
        {std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        // Copying UTF-16 units one by one into a narrow string works for these labels because they
        // are ASCII.
        SCOPED_TRACE(c.column.has_value() ? std::string(c.column->begin(), c.column->end()) : "absent");
        auto generated = ZYRAttributeMetaDataRBS::getInstance();
        generated->setColumn(c.column);
        auto plain = ZYRAttributeMetaData::getInstance();
        plain->setColumn(c.column);
        EXPECT_EQ(generated->isPersistent(), c.generatedFamily);
        EXPECT_EQ(plain->isPersistent(), c.plainFamily);
    }
}

// A type name ending in a star makes a list; bigString and bigBinary mark large values, and either
// one makes isBigAttribute true. The same record is given one type after another, so the answers
// must follow the current type.
TEST(MetadataAttributeMetaDataRBS, TypePredicatesReadTheDescriptor) {
    auto record = ZYRAttributeMetaDataRBS::getInstance();
    record->setDataType(ZYRDataType::forName(u"ORIGINS*"));
    EXPECT_TRUE(record->isList());
    record->setDataType(ZYRDataType::forName(u"bigString?"));
    EXPECT_TRUE(record->isBigString());
    EXPECT_FALSE(record->isBigBinary());
    EXPECT_TRUE(record->isBigAttribute());
    // The plain name is an object type to the descriptor table, but its name still marks a large string.
    record->setDataType(ZYRDataType::forName(u"bigString"));
    EXPECT_TRUE(record->isBigString());
    record->setDataType(ZYRDataType::forName(u"bigBinary?"));
    EXPECT_TRUE(record->isBigBinary());
    EXPECT_FALSE(record->isList());

    auto plain = ZYRAttributeMetaData::getInstance();
    plain->setDataType(ZYRDataType::forName(u"bigBinary?"));
    EXPECT_TRUE(plain->isBigAttribute());
    // A new plain record has an empty name, whereas a new RBS record has none, so callers cannot
    // use one test for both.
    EXPECT_EQ(plain->name(), u"");
}

// The cascade text is cut at commas and the parts are compared as they are. In "save, delete" the
// second part is " delete" with a leading space, so save is set and delete is not.
TEST(MetadataRelationshipMetaData, CascadePredicatesSplitAtCommasWithoutTrimming) {
    // "all" turns on the four operations together. The empty text still counts as a cascade but
    // enables none of them, while "none" and an absent text give no cascade.
    const struct {
        Text cascade;
        bool isCascade, save, del, create, update;
    } cases[] = {
        {u"save,delete", true, true, true, false, false},
        {u"save, delete", true, true, false, false, false},
        {u"all", true, true, true, true, true},
        {u"save,create,update,delete", true, true, true, true, true},
        {u"none", false, false, false, false, false},
        {u"", true, false, false, false, false},
        {std::nullopt, false, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cascade.has_value() ? std::string(c.cascade->begin(), c.cascade->end()) : "absent");
        auto relationship = ZYRRelationshipMetaData::getInstance();
        relationship->setCascadeString(c.cascade);
        EXPECT_EQ(relationship->isCascade(), c.isCascade);
        EXPECT_EQ(relationship->isCascadeSave(), c.save);
        EXPECT_EQ(relationship->isCascadeDelete(), c.del);
        EXPECT_EQ(relationship->isCascadeCreate(), c.create);
        EXPECT_EQ(relationship->isCascadeUpdate(), c.update);
    }
}

// The answer comes from the type alone: the star in CONTACTPERSON* makes it many, and changing the
// type changes the answer.
TEST(MetadataRelationshipMetaData, IsManyForAListType) {
    auto relationship = ZYRRelationshipMetaData::getInstance();
    relationship->setDataType(ZYRDataType::forName(u"PDV"));
    EXPECT_FALSE(relationship->isMany());
    relationship->setDataType(ZYRDataType::forName(u"CONTACTPERSON*"));
    EXPECT_TRUE(relationship->isMany());
}

// The first call creates the list and later calls return the same object, so adding to it would
// show up wherever it is used.
TEST(MetadataAttributeMetaData, SharedEmptyListIsCreatedOnceAndReplaceable) {
    auto first = ZYRAttributeMetaData::EMPTY_LIST();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), 0);
    EXPECT_EQ(ZYRAttributeMetaData::EMPTY_LIST(), first);
    auto other = ZYRObjectList::getInstance();
    ZYRAttributeMetaData::setEMPTY_LIST(other);
    EXPECT_EQ(ZYRAttributeMetaData::EMPTY_LIST(), other);
    // Puts the first list back. Without this, later tests in the same process would get the
    // replacement.
    ZYRAttributeMetaData::setEMPTY_LIST(first);
    // finishInit returns a record, so it can be chained onto getInstance.
    EXPECT_EQ(ZYRAttributeMetaData::getInstance()->finishInit()->ident(), 0);
}

}  // namespace
}  // namespace objectlayer
