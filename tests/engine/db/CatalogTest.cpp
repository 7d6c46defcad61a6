// The catalog record format, the property store, options, properties and the engine-information function.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/CVErrorPost.h"
#include "engine/core/db/CVProperty.h"
#include "engine/core/values/CVValueTypes.h"
#include "engine/kit/DbKit.h"

namespace {

// The same Exchange calls write or read depending on how the record was opened. The reader asks
// for tags in the order they were written, so a field it does not know lies between two it wants.
TEST(DbCatalogRecordTest, UnknownTagsAreSkippedAndMissingOnesReadAsZero) {
    CVCatalogRecord w;
    w.OpenWrite();
    uint64_t a = 300, unknown = 77, b = 1ull << 40;
    std::string name = "table name";
    w.ExchangeNumber(7, &a);
    // The reader never asks for tag 99, so it has to step over this field to reach tag 6.
    w.ExchangeNumber(99, &unknown);
    w.ExchangeString(6, &name);
    w.ExchangeNumber(9, &b);
    w.Finish();

    CVCatalogRecord r;
    r.OpenRead(w.Bytes());
    // missing starts at 5 so that the zero expected below proves the read overwrote it.
    uint64_t ra = 0, missing = 5, rb = 0;
    std::string rname;
    r.ExchangeNumber(7, &ra);
    r.ExchangeString(6, &rname);
    // Tag 8 was never written. Asking for it must not use up the field of tag 9, which the next
    // call still has to find.
    r.ExchangeNumber(8, &missing);
    r.ExchangeNumber(9, &rb);
    EXPECT_EQ(300u, ra);
    EXPECT_EQ("table name", rname);
    EXPECT_EQ(0u, missing);
    EXPECT_EQ(1ull << 40, rb);
    // The skipped field 99 raises this flag; the read values themselves are unaffected.
    EXPECT_TRUE(r.Errors() & kCVRecordFieldSkipped);
    EXPECT_EQ(kCVCatalogEndTag, r.NextTag());
}

TEST(DbCatalogRecordTest, ScrambledStringsAndCutStrings) {
    CVCatalogRecord w;
    w.OpenWrite();
    // Scrambling is switched on for the first string only. The reader below never calls
    // SetScramble, so it must recognise a scrambled string from the record itself.
    w.SetScramble(true);
    std::string secret = "visible text";
    std::string longText(200, 'x');
    w.ExchangeString(16, &secret);
    w.SetScramble(false);
    // The last argument limits the stored length: of 200 characters 126 are kept, and the writer
    // notes the cut in Errors().
    w.ExchangeString(17, &longText, 126);
    w.Finish();
    const std::string bytes(w.Bytes().begin(), w.Bytes().end());
    EXPECT_EQ(std::string::npos, bytes.find("visible text"));
    EXPECT_TRUE(w.Errors() & kCVRecordStringCut);
    CVCatalogRecord r;
    r.OpenRead(w.Bytes());
    std::string a, b;
    r.ExchangeString(16, &a);
    r.ExchangeString(17, &b);
    EXPECT_EQ("visible text", a);
    EXPECT_EQ(std::string(126, 'x'), b);
}

// Every proper prefix of a valid record is read, from the empty one to the one lacking just its
// last byte.
TEST(DbCatalogRecordTest, TruncatedRecordsReadAsZeroWithoutOverrun) {
    CVCatalogRecord w;
    w.OpenWrite();
    uint64_t v = 123456789;
    std::string s = "abcdef";
    w.ExchangeNumber(3, &v);
    w.ExchangeString(4, &s);
    w.Finish();
    for (size_t cut = 0; cut < w.Bytes().size(); ++cut) {
        CVCatalogRecord r;
        r.OpenRead(std::vector<uint8_t>(w.Bytes().begin(), w.Bytes().begin() + static_cast<long>(cut)));
        uint64_t rv = 0;
        std::string rs;
        r.ExchangeNumber(3, &rv);
        r.ExchangeString(4, &rs);
        // A number comes back whole or as zero, never built from part of its bytes. The string is
        // held only to its written length of 6, so a shortened one is accepted.
        EXPECT_TRUE(rv == 0 || rv == v);
        EXPECT_LE(rs.size(), 6u);
    }
}

TEST(DbCatalogRecordTest, TableRecordRoundTrip) {
    CVTableDescriptor t;
    t.name = "orders";
    t.flags = 0x81;
    for (uint16_t i = 0; i < 3; ++i) {
        CVColumnDescriptor c;
        c.id = static_cast<uint16_t>(i + 1);
        c.name = "c" + std::to_string(i);
        // The type byte carries the nullable flag beside the type code, so both have to survive
        // the round trip. Only the third column has them combined.
        c.type = static_cast<uint8_t>(i == 2 ? (kCVVarchar | kCVColNullable) : kCVInteger);
        c.size = i == 2 ? 30 : 0;
        c.number = i;
        t.columns.push_back(c);
    }
    t.columns[1].defaultKind = kCVDefaultConstant;
    // Longer than the catalog keeps: the table exchange cuts it to 126 characters without being
    // given a limit here, as the read-back below shows.
    t.columns[1].defaultText = std::string(200, 'd');
    CVIndexDescriptor pk;
    pk.keys = {0};
    pk.flags = kCVIndexUniqueKey;
    pk.name = "pk";
    pk.hashSize = 4;
    CVIndexDescriptor ix;
    ix.number = 1;
    // A key entry packs the column number with the descending flag: this index orders by column 2
    // descending, then by column 1 ascending.
    ix.keys = {static_cast<uint16_t>(2 | kCVKeyDescending), 1};
    ix.name = "ix";
    ix.headerRecord = 4242;
    t.indexes = {pk, ix};
    CVCatalogRecord w;
    w.OpenWrite();
    cvCatalogExchangeTable(&w, &t);
    w.Finish();
    CVCatalogRecord r;
    r.OpenRead(w.Bytes());
    auto back = cvCatalogReadTable(&r);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("orders", back->name);
    EXPECT_EQ(0x81, back->flags);
    ASSERT_EQ(3, back->ColumnCount());
    EXPECT_EQ(std::string(126, 'd'), back->columns[1].defaultText);
    EXPECT_TRUE(back->columns[2].Nullable());
    ASSERT_EQ(2, back->IndexCount());
    EXPECT_EQ(t.indexes[1].keys, back->indexes[1].keys);
    EXPECT_EQ(4242u, back->indexes[1].headerRecord);
    EXPECT_EQ(4, back->indexes[0].hashSize);
}

// Gives each test a new database opt.db on ctx_. The base SetUp has to run first, since createDb
// works with the context it prepares.
class DbOptionsTest : public DbKitTest {
  protected:
    void SetUp() override {
        DbKitTest::SetUp();
        createDb(ctx_, "opt.db");
    }
};

TEST_F(DbOptionsTest, SettableOptions) {
    // Limits are tried from both sides: 32767 is accepted and 32768 refused here, as are 100 and
    // 101 for cache_allocation below.
    EXPECT_EQ(0, setDbOption("commit_flush_count", "32767"));
    EXPECT_EQ("32767", dbProperty("commit_flush_count"));
    EXPECT_EQ(kCVErrBadOptionValue, setDbOption("commit_flush_count", "32768"));
    EXPECT_EQ(kCVErrBadOptionValue, setDbOption("commit_flush_timeout", "-5"));
    // Surrounding blanks and the plus sign are accepted and not kept: the property reads back as
    // 250. Its name is matched without regard to case.
    EXPECT_EQ(0, setDbOption("commit_flush_timeout", " +250 "));
    EXPECT_EQ("250", dbProperty("COMMIT_FLUSH_TIMEOUT"));
    // The value is stored in lower case whatever the case given, but a blank in place of the
    // underscore is refused.
    EXPECT_EQ(0, setDbOption("isolation_level", "READ_UNCOMMITTED"));
    EXPECT_EQ("read_uncommitted", dbProperty("isolation_level"));
    EXPECT_EQ(kCVErrBadOptionValue, setDbOption("isolation_level", "read committed"));
    EXPECT_EQ(kCVErrUnknownOption, setDbOption("no_such_option", "1"));
    EXPECT_EQ(0, setDbOption("cache_allocation", "100"));
    EXPECT_EQ("100", dbProperty("cache_allocation"));
    EXPECT_EQ(kCVErrBadOptionValue, setDbOption("cache_allocation", "101"));
}

TEST_F(DbOptionsTest, GlobalDatabaseIdAndRemoteIdPersist) {
    EXPECT_EQ("2147483647", dbProperty("global_database_id"));
    // The remote id has no value yet; dbProperty then answers "unchanged", as it does for an
    // unknown property name.
    EXPECT_EQ("unchanged", dbProperty("qz_remote_id"));
    EXPECT_EQ(0, setDbOption("global_database_id", "5"));
    EXPECT_EQ(0, setDbOption("qz_remote_id", "remote-1"));
    EXPECT_EQ("remote-1", dbProperty("qz_remote_id")) << errorText(ctx_);
    // Reconnecting shows that both values outlive the connection that set them.
    cvDisconnect(ctx_, ctx_->ConnectionSlot());
    ASSERT_LT(connect(ctx_, "opt.db"), 16);
    EXPECT_EQ(0, on(ctx_, [] {})) << errorText(ctx_);
    EXPECT_EQ("5", dbProperty("global_database_id"));
    EXPECT_EQ("remote-1", dbProperty("qz_remote_id"));
    // With uploadUnknown set, a new remote id is refused and the old one must stay in force.
    on(ctx_, [] { cvCurrentDatabase()->uploadUnknown = 1; });
    EXPECT_EQ(kCVErrRemoteIdRefused, setDbOption("qz_remote_id", "remote-2"));
    EXPECT_EQ("remote-1", dbProperty("qz_remote_id"));
}

TEST_F(DbOptionsTest, PropertiesByName) {
    EXPECT_EQ("opt", dbProperty("Name"));
    EXPECT_EQ("None", dbProperty("Encryption"));
    EXPECT_EQ("1252LATIN1", dbProperty("Collation"));
    EXPECT_EQ("OFF", dbProperty("CaseSensitive"));
    EXPECT_EQ("1", dbProperty("ConnCount"));
    EXPECT_EQ("read_committed", dbProperty("isolation_level"));
    EXPECT_EQ("YYYY-MM-DD", dbProperty("date_format"));
    // A find result of 0 means the text begins with "d,0 "; what follows is not compared.
    EXPECT_EQ(0u, dbProperty("DatabaseFileVersion").find("d,0 "));
    EXPECT_EQ("unchanged", dbProperty("NoSuchProperty"));
    // Reads the code left by the lookup just above, so no other call on ctx_ may come between
    // them.
    EXPECT_EQ(kCVErrUnknownProperty, ctx_->sqlcode);
}

TEST_F(DbOptionsTest, EngineInformationFunction) {
    on(ctx_, [] {
        kitCreateTable("t", {{"id", kCVInteger}}, {{{0}}});
        for (int i = 1; i <= 4; ++i) {
            kitInsert("t", {int64_t{i}});
        }
        cvCommit();
        // Four rows less this one give the leading 3 in the ROWCOUNT answer. The delete is not
        // committed before the count.
        kitDeleteWhere("t", int64_t{2});
        char text[32];
        qkfunc("ROWCOUNT", "t", text, sizeof text);
        EXPECT_STREQ("3,4", text);
        qkfunc("ver", nullptr, text, sizeof text);
        EXPECT_STREQ("16.0.0.2087", text);
        qkfunc("upload_unknown", nullptr, text, sizeof text);
        EXPECT_STREQ("0", text);
        qkfunc("unittest", nullptr, text, sizeof text);
        EXPECT_STREQ("?", text);
    });
    // Each failing call gets its own on(), whose result is the SQLCODE of that one block.
    EXPECT_EQ(kCVErrUnknownFunction, on(ctx_, [] {
                  char text[8];
                  qkfunc("what", nullptr, text, sizeof text);
              }));
    EXPECT_EQ(kCVErrUnknownTable, on(ctx_, [] {
                  char text[8];
                  qkfunc("rowcount", "nothere", text, sizeof text);
              }));
}

TEST_F(DbOptionsTest, PropertyStore) {
    on(ctx_, [] {
        const uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        EXPECT_TRUE(cvPropertySetBytes(kCVPropSyncPrevSeqId, kCVCategorySys, bytes, 16));
        uint8_t back[16] = {};
        size_t n = 0;
        EXPECT_TRUE(cvPropertyGetBytes(kCVPropSyncPrevSeqId, kCVCategorySys, back, sizeof back, &n));
        EXPECT_EQ(16u, n);
        EXPECT_EQ(0, std::memcmp(bytes, back, 16));
        // Null bytes with length 0 remove the property, so the following read returns false rather
        // than an empty value.
        EXPECT_TRUE(cvPropertySetBytes(kCVPropSyncPrevSeqId, kCVCategorySys, nullptr, 0));
        EXPECT_FALSE(cvPropertyGetBytes(kCVPropSyncPrevSeqId, kCVCategorySys, back, sizeof back, &n));

        EXPECT_TRUE(cvPropertySetText(kCVPropSyncIdentityPassword, kCVCategorySys, "0123456789abc", 13));
        // Room for 9 characters and the terminator: the 13 stored are cut to "012345678", and the
        // call still returns true.
        char text[10];
        EXPECT_TRUE(cvPropertyGetText(kCVPropSyncIdentityPassword, kCVCategorySys, text, sizeof text));
        EXPECT_STREQ("012345678", text);

        // The value is stored as the characters 4 and 2; cvPropertyGetInt64 parses them as decimal
        // digits and yields 42.
        const std::vector<uint8_t> digits = {'4', '2'};
        EXPECT_TRUE(cvPropertySetLong(kCVPropQzVersion, kCVCategorySys, digits));
        uint64_t v = 0;
        EXPECT_TRUE(cvPropertyGetInt64(kCVPropQzVersion, kCVCategorySys, &v));
        EXPECT_EQ(42u, v);
        // This property was never set here, so the read reports failure instead of delivering
        // zero.
        EXPECT_FALSE(cvPropertyGetInt64(kCVPropSyncCurrSeqId, kCVCategorySys, &v));
        cvCommit();
    });
}

TEST_F(DbOptionsTest, CatalogIsReadOnlyToCallersAndObjectIdsAreReused) {
    // Runs in its own block because the refusal leaves an error code, which is the thing tested.
    EXPECT_EQ(kCVErrNotPermitted, on(ctx_, [] { kitInsert("sysqkdata", {std::string("x"), std::string("y")}); }));
    on(ctx_, [] {
        kitCreateTable("a", {{"id", kCVInteger}}, {{{0}}});
        kitCreateTable("b", {{"id", kCVInteger}}, {{{0}}});
        EXPECT_EQ(21, kitTable("a")->objectId);
        EXPECT_EQ(22, kitTable("b")->objectId);
        cvCommit();
        uint8_t kind = 0;
        // The 8 is the length of the name. The lookup ignores case and returns the kind of table
        // through the last argument.
        cvFindTableByName(cvCurrentDatabase(), "SYSTABLE", 8, &kind);
        EXPECT_EQ(2, kind);
        cvFindTableByName(cvCurrentDatabase(), "sysixcol", 8, &kind);
        EXPECT_EQ(5, kind);
        // The result is a mask of publications: an empty list selects bit 0, while a list mixing a
        // name with * yields 0 and posts a syntax error. That call must stay last in the block, as
        // the code is checked after it.
        EXPECT_EQ(1u, cvParsePublicationList(cvCurrentDatabase(), "", true));
        EXPECT_EQ(0u, cvParsePublicationList(cvCurrentDatabase(), "a, *", true));
    });
    EXPECT_EQ(kCVErrParmSyntax, ctx_->sqlcode);
}

}  // namespace

namespace {

class DbPublicationTest : public DbKitTest {};

TEST_F(DbPublicationTest, PublicationsRoundTripAndMasks) {
    createDb(ctx_, "pub.db");
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        kitCreateTable("a", {{"id", kCVInteger}}, {{{0}}});
        kitCreateTable("b", {{"id", kCVInteger}}, {{{0}}});
        // The default publication holds id 0, so the first one created receives id 1.
        CVPublication p = cvPublicationAssignId(db, "sales");
        EXPECT_EQ(1, p.id);
        EXPECT_EQ(999218880u, p.downloadMinutes);
        p.articles.emplace_back(kitTable("b")->objectId, "id > 3");
        cvDbStorePublication(db, p);
        cvCommit();
        // Loading rebuilds the list from what was stored and committed, and the tables' masks are
        // checked against it.
        ASSERT_TRUE(cvDbLoadPublications(db));
        ASSERT_EQ(2u, db->publications.size());
        EXPECT_EQ("qk_default_pub", db->publications[0].name);
        EXPECT_EQ(1, cvFindPublication(db, "SALES"));
        EXPECT_EQ("id > 3", db->publications[1].articles[0].second);
        // Bit n of the mask stands for publication id n. Table a is only in the default one,
        // giving 1; b is also an article of sales, giving 1 + 2 = 3.
        EXPECT_EQ(1u, kitTable("a")->publicationMask[0]);
        EXPECT_EQ(3u, kitTable("b")->publicationMask[0]);
        EXPECT_EQ(2u, cvParsePublicationList(db, "'sales'", true));
        // The star selects sales but not the default publication, so the mask is 2 and not 3.
        EXPECT_EQ(2u, cvParsePublicationList(db, "*", true));
        // An unknown name gives mask 0 and sets the code checked after the block, so this call
        // comes last.
        EXPECT_EQ(0u, cvParsePublicationList(db, "nothing", true));
    });
    EXPECT_EQ(kCVErrUnknownPublication, ctx_->sqlcode);
}

TEST_F(DbPublicationTest, ReloadTableReadsTheStoredDefinition) {
    createDb(ctx_, "reload.db");
    on(ctx_, [] {
        CVDatabase* db = cvCurrentDatabase();
        kitCreateTable("a", {{"id", kCVInteger}, {"v", kCVVarchar, 10, true}}, {{{0}}});
        kitInsert("a", {int64_t{1}, std::string("x")});
        cvCommit();
        CVTableDescriptor* t = kitTable("a");
        // Changes only the descriptor in memory; the stored definition still says v.
        t->columns[1].name = "changed in memory";
        EXPECT_TRUE(cvDbReloadTable(db, t->objectId));
        // Reads through the pointer taken before the reload, so the reload must refill that same
        // descriptor rather than replace it.
        EXPECT_EQ("v", t->columns[1].name);
        // The row must still be reachable through the reloaded definition.
        EXPECT_EQ(1u, kitScan("a").size());
    });
    EXPECT_EQ(0, ctx_->sqlcode) << errorText(ctx_);
}

}  // namespace
