/*
 * Parses data-definition statements with no database behind them and compares what the parser
 * stored in the statement: its kind, flags and operand lists. Small helpers write the linked lists
 * of columns and keys as one line of text, so that a whole definition is checked by a single
 * string comparison. Accepted statements come first, by column types, keys and statement kinds.
 * The last test holds the refusals with their code, position and parameter, together with the
 * nearest values that still pass.
 */
#include <string>

#include "engine/core/values/CVValueTypes.h"
#include "engine/sql/SqlParseFixture.h"

namespace {

// A name is a pointer and a length, so the copy goes by the length and does not look for a
// terminator.
std::string name(const CVName& n) {
    return std::string(n.text, n.length);
}

// "c:9/1 null" per column, joined by "; ".
std::string columns(const CVStatement& st) {
    std::string out;
    for (const CVColumnDef* c = st.operands.columns; c != nullptr; c = c->next) {
        if (!out.empty())
            out += "; ";
        // The type field also carries the nullable flag, so the number is cut to its low seven
        // bits and the flag is written separately as "null".
        out += name(c->name) + ":" + std::to_string(c->type & 0x7F) + "/" + std::to_string(c->length);
        if (c->type & kCVColumnNullable)
            out += " null";
        if (c->defaultKind != kCVDefaultNone)
            out += " default " + std::to_string(c->defaultKind);
    }
    return out;
}

// Lists the columns in key order, "b,c desc" for (b, c DESC). Ascending is not marked, and a null
// list gives an empty string.
std::string keyColumns(const CVKeyColumn* k) {
    std::string out;
    for (; k != nullptr; k = k->next) {
        if (!out.empty())
            out += ",";
        out += name(k->name);
        if (k->order & kCVKeyDescending)
            out += " desc";
    }
    return out;
}

TEST(DdlTest, ColumnTypesAndNullability) {
    struct Case {
        const char* text;
        // Type number and length per column. For NUMERIC the length holds both numbers, scale *
        // 256 + precision: DEC(12,4) gives 4 * 256 + 12 = 1036, and plain NUMERIC gives 1566,
        // which is 6 * 256 + 30. For ST_GEOMETRY it holds the SRID, 32767 when none is given.
        const char* columns;
    } cases[] = {
        {"CREATE TABLE t (c CHAR, d BIT, e INT, f INT NOT NULL, g BIT NULL)",
         "c:9/1 null; d:24/1; e:2/4 null; f:2/4; g:24/1 null"},
        {"CREATE t (a VARCHAR(20), b CHARACTER VARYING(3), c BINARY, d VARBINARY(5), e LONG VARCHAR, f LONG BINARY)",
         "a:9/20 null; b:9/3 null; c:11/1 null; d:11/5 null; e:10/32767 null; f:12/32767 null"},
        {"CREATE TABLE t (a FLOAT(5), b FLOAT(6), c FLOAT, d REAL, e DOUBLE PRECISION)",
         "a:4/4 null; b:5/8 null; c:4/4 null; d:4/4 null; e:5/8 null"},
        {"CREATE TABLE t (a NUMERIC, b DECIMAL(10), c DEC(12,4))", "a:3/1566 null; b:3/10 null; c:3/1036 null"},
        {"CREATE TABLE t (a BIGINT, b SMALLINT, c TINYINT, d UNSIGNED BIGINT, e UNSIGNED INT, f UNSIGNED SMALLINT, "
         "g UNSIGNED TINYINT, h UNIQUEIDENTIFIER)",
         "a:20/8 null; b:1/2 null; c:19/1 null; d:23/8 null; e:21/4 null; f:22/2 null; g:19/1 null; h:29/16 null"},
        {"CREATE TABLE t (a DATE, b TIME, c TIMESTAMP, d DATETIME, e TIMESTAMP WITH TIME ZONE, f DATETIMEOFFSET)",
         "a:6/8 null; b:14/8 null; c:13/8 null; d:13/8 null; e:26/10 null; f:26/10 null"},
        {"CREATE TABLE t (a ST_GEOMETRY, b ST_GEOMETRY(SRID = 4326))", "a:16/32767 null; b:16/4326 null"},
        {"CREATE TABLE IF NOT EXISTS t (c INT,)", "c:2/4 null"},
        {"CREATE TABLE t (a INT DEFAULT AUTOINCREMENT, b INT DEFAULT GLOBAL AUTOINCREMENT (1000), "
         "c UNIQUEIDENTIFIER DEFAULT NEWID(), d DATE DEFAULT CURRENT DATE, e TIMESTAMP DEFAULT CURRENT UTC TIMESTAMP, "
         "f VARCHAR(5) DEFAULT 'x', g INT DEFAULT NULL, h INT DEFAULT f('a', 'b'), i INT x AS y (z) CASCADE DELETE)",
         "a:2/4 null default 1; b:2/4 null default 2; c:29/16 null default 6; d:6/8 null default 3; "
         "e:13/8 null default 8; f:9/5 null default 255; g:2/4 null default 7; h:2/4 null; i:2/4 null"},
    };
    // Some rows pin down what the grammar lets through: a trailing comma after the last column, a
    // default written as a call to an unknown function, which leaves no default, and extra words
    // after a column's type. FLOAT changes its type between precision 5 and 6, from 4/4 to 5/8.
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.statement.kind, kCVStmtCreateTable);
        EXPECT_EQ(columns(p.statement), c.columns) << c.text;
    }
    ParsedStatement exists("CREATE TABLE IF NOT EXISTS o.t (c INT)");
    EXPECT_TRUE(exists.statement.flags & kCVStmtFlagIfNotExists);
    // The owner "o." is accepted and leaves no trace in the table name.
    EXPECT_EQ(name(exists.statement.operands.table), "t");
    ParsedStatement partition("CREATE TABLE t (b INT DEFAULT GLOBAL AUTOINCREMENT (1000))");
    const uint8_t* text = partition.statement.operands.columns->defaultText;
    ASSERT_NE(text, nullptr);
    // The first byte holds the length and the characters start at offset 2, so for "1000" the
    // first byte is 4 and the digits are bytes 2 to 5.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text) + 2, text[0]), "1000");
}

TEST(DdlTest, Keys) {
    // One statement mixes the column and table forms of the keys, so that both have to end up in
    // the same lists.
    ParsedStatement p(
        "CREATE TABLE t (a INT PRIMARY KEY, b INT UNIQUE, c INT, UNIQUE (b, c DESC) WITH MAX HASH SIZE 8, "
        "CONSTRAINT fk NOT NULL FOREIGN KEY (c) REFERENCES u (x) CHECK ON COMMIT, FOREIGN KEY k2 (b ASC) "
        "REFERENCES o.v (y), SYNCHRONIZE OFF)");
    ASSERT_TRUE(p.ok) << p.code() << " at " << p.position();
    const CVStatementOperands& ops = p.statement.operands;
    ASSERT_NE(ops.primaryKey, nullptr);
    EXPECT_EQ(ops.primaryKey->flags, kCVKeyPrimary);
    // A primary key written on the column gets the fixed name "primary", the name under which the
    // catalog tests find it.
    EXPECT_EQ(name(ops.primaryKey->name), "primary");
    EXPECT_EQ(keyColumns(ops.primaryKey->columns), "a");
    // The value used when the key has no MAX HASH SIZE clause, against 8 for the constraint that
    // has one.
    EXPECT_EQ(ops.primaryKey->hashSize, 4);
    ASSERT_NE(ops.uniqueConstraints, nullptr);
    // The lists follow the order of the text: the UNIQUE on column b first, then the table
    // constraint over b and c.
    EXPECT_EQ(keyColumns(ops.uniqueConstraints->columns), "b");
    ASSERT_NE(ops.uniqueConstraints->next, nullptr);
    EXPECT_EQ(keyColumns(ops.uniqueConstraints->next->columns), "b,c desc");
    EXPECT_EQ(ops.uniqueConstraints->next->flags, kCVKeyUniqueConstraint);
    EXPECT_EQ(ops.uniqueConstraints->next->hashSize, 8);
    ASSERT_NE(ops.foreignKeys, nullptr);
    EXPECT_EQ(name(ops.foreignKeys->name), "fk");
    // fk is declared NOT NULL and so lacks kCVKeyNullable. k2 below does not say it and carries
    // the flag.
    EXPECT_EQ(ops.foreignKeys->flags, kCVKeyForeign | kCVKeyCheckOnCommit);
    EXPECT_EQ(name(ops.foreignKeys->referencedTable), "u");
    EXPECT_EQ(keyColumns(ops.foreignKeys->referencedColumns), "x");
    ASSERT_NE(ops.foreignKeys->next, nullptr);
    EXPECT_EQ(name(ops.foreignKeys->next->name), "k2");
    EXPECT_EQ(ops.foreignKeys->next->flags, kCVKeyForeign | kCVKeyNullable);
    EXPECT_EQ(name(ops.foreignKeys->next->referencedTable), "v");
    EXPECT_EQ(p.statement.kind, kCVStmtCreateTable);
    EXPECT_EQ(p.statement.syncKind, kCVSyncOff);
    // The flag records that a SYNCHRONIZE clause was written. Note also that b stays nullable in
    // the column list below although it is UNIQUE, since the parser does not make it NOT NULL.
    EXPECT_TRUE(p.statement.flags & kCVStmtFlagSyncClause);
    // A primary key column is NOT NULL.
    EXPECT_EQ(columns(p.statement), "a:2/4; b:2/4 null; c:2/4 null");

    ParsedStatement index("CREATE UNIQUE INDEX IF NOT EXISTS ix ON o.t (a, b DESC) WITH MAX HASH SIZE 32");
    ASSERT_TRUE(index.ok) << index.code();
    EXPECT_EQ(index.statement.kind, kCVStmtCreateIndex);
    EXPECT_EQ(index.statement.operands.index->flags, kCVKeyUniqueIndex);
    EXPECT_EQ(index.statement.operands.index->hashSize, 32);
    EXPECT_EQ(name(index.statement.operands.table), "t");
    ParsedStatement unnamed("CREATE INDEX ON t (a)");
    ASSERT_TRUE(unnamed.ok);
    // An unnamed index leaves the parser with a name of length 0, and the name is made up when the
    // statement is executed.
    EXPECT_EQ(unnamed.statement.operands.index->name.length, 0);
    EXPECT_EQ(unnamed.statement.operands.index->flags, kCVKeyIndex);
}

TEST(DdlTest, AlterDropAndOtherDefinitions) {
    struct Case {
        const char* text;
        uint8_t kind;
    } cases[] = {
        {"ALTER TABLE t ADD c INT", kCVStmtAddColumn},
        {"ALTER TABLE t ADD FOREIGN KEY (a) REFERENCES u (b) WITH MAX HASH SIZE 2", kCVStmtAddForeignKey},
        {"ALTER TABLE t ADD CONSTRAINT u1 UNIQUE (a)", kCVStmtAddUnique},
        {"ALTER TABLE t ALTER c VARCHAR(10) NOT NULL", kCVStmtAlterColumn},
        {"ALTER TABLE t ALTER c NULL", kCVStmtAlterColumn},
        {"ALTER TABLE t ALTER SYNCHRONIZE ALL", kCVStmtAlterSynchronize},
        {"ALTER TABLE t DROP c", kCVStmtDropColumn},
        {"ALTER TABLE t DROP CONSTRAINT 'k'", kCVStmtDropConstraint},
        {"ALTER TABLE t RENAME u", kCVStmtRenameTable},
        {"ALTER TABLE t RENAME a TO b", kCVStmtRenameColumn},
        {"ALTER TABLE t RENAME CONSTRAINT a TO b", kCVStmtRenameConstraint},
        {"CREATE PUBLICATION p (TABLE a, TABLE b WHERE x > 1)", kCVStmtCreatePublication},
        {"ALTER PUBLICATION p ADD TABLE t", kCVStmtPublicationAdd},
        {"ALTER PUBLICATION p ALTER TABLE t WHERE a = 1", kCVStmtPublicationAlter},
        {"ALTER PUBLICATION p DELETE TABLE t", kCVStmtPublicationDrop},
        {"ALTER PUBLICATION p DROP TABLE t", kCVStmtPublicationDrop},
        {"ALTER PUBLICATION p RENAME q", kCVStmtRenamePublication},
        {"ALTER DATABASE SCHEMA FROM FILE 'x.sql'", kCVStmtAlterDatabaseSchema},
        {"DROP TABLE IF EXISTS t", kCVStmtDropTable},
        {"DROP INDEX t.i", kCVStmtDropIndex},
        {"DROP PUBLICATION IF EXISTS p, q", kCVStmtDropPublication},
        {"CREATE SYNCHRONIZATION PROFILE p 'a=1'", kCVStmtCreateSyncProfile},
        {"CREATE OR REPLACE SYNCHRONIZATION PROFILE p 'a=1'", kCVStmtCreateOrReplaceSyncProfile},
        {"DROP SYNCHRONIZATION PROFILE IF EXISTS p", kCVStmtDropSyncProfile},
        {"ALTER SYNCHRONIZATION PROFILE p merge 'a=2'", kCVStmtAlterSyncProfileMerge},
        {"ALTER SYNCHRONIZATION PROFILE p REPLACE 'a=2'", kCVStmtAlterSyncProfileReplace},
        {"LOAD TABLE t (a, b) FROM 'f' FORMAT 'ascii' DELIMITED BY '|' SKIP 2 STRIP BOTH ENCODING 'utf-8' "
         "DEFAULTS ON WITH CHECKPOINT ON COMPUTES OFF CHECK CONSTRAINTS OFF ORDER ON ESCAPES ON QUOTES ON",
         kCVStmtLoadTable},
    };
    // Synonyms share a kind: DELETE TABLE and DROP TABLE both remove an article. CREATE OR REPLACE
    // keeps a kind of its own here, because whether the profile exists is looked up only in the
    // compile step.
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        ASSERT_TRUE(p.ok) << c.text << " code " << p.code() << " at " << p.position();
        EXPECT_EQ(p.statement.kind, c.kind) << c.text;
    }
    ParsedStatement pub("CREATE PUBLICATION p (TABLE a, TABLE b WHERE x > 1 )");
    const CVArticle* second = pub.statement.operands.articles->next;
    ASSERT_NE(second, nullptr);
    // A condition is not copied but kept as an offset and length into the statement text. The
    // space before the parenthesis is left out, which gives the five characters of "x > 1".
    EXPECT_EQ(std::string(pub.statement.text + second->whereOffset, second->whereLength), "x > 1");
    EXPECT_EQ(pub.statement.operands.articles->whereLength, 0);

    ParsedStatement drop("DROP INDEX t.i");
    EXPECT_EQ(name(drop.statement.operands.table), "t");
    // In a qualified DROP INDEX, the part before the dot goes to the table operand and the index
    // itself to objectName.
    EXPECT_EQ(name(drop.statement.operands.objectName), "i");

    ParsedStatement alter("ALTER TABLE t ALTER c NOT NULL");
    EXPECT_EQ(alter.statement.operands.nullabilityChange, 2);

    ParsedStatement load(
        "LOAD TABLE t (a) FROM 'f' DELIMITED BY '|' SKIP 2 STRIP BOTH ENCODING 'UTF-8' DEFAULTS ON "
        "WITH CHECKPOINT ON COMPUTES OFF CHECK CONSTRAINTS OFF");
    const CVLoadTableDef& def = load.statement.operands.load;
    // Compared as a whole value, so a flag set for an option that was not written would fail too.
    // The encoding name is given in capitals here and in small letters in the table above, so its
    // case does not matter.
    EXPECT_EQ(def.optionFlags,
              kCVLoadCheckpoint | kCVLoadDefaults | kCVLoadUtf8 | kCVLoadComputesOff | kCVLoadCheckConstraintsOff);
    EXPECT_EQ(def.delimiter, '|');
    EXPECT_EQ(def.skipRows, 2u);
    // STRIP keeps the token of its keyword rather than a flag.
    EXPECT_EQ(def.strip, kTokBoth);
    EXPECT_NE(load.statement.rootPlan, nullptr);
}

TEST(DdlTest, ChecksMadeWhileParsing) {
    // One character over the longest name allowed. The same statement with 128 characters passes
    // at the end of the test.
    const std::string longName(129, 'n');
    struct Case {
        std::string text;
        int32_t code;
        // The position is that of the offending word, not of the statement or column: in the first
        // row, the second nullability word NOT starts at character 28.
        int32_t position;  // 1-based
        // A null pointer skips the comparison, as for the overlong names. An empty string is
        // compared and demands an empty parameter.
        const char* parameter;
    } cases[] = {
        {"CREATE TABLE t (c INT NULL NOT NULL)", -131, 28, "NOT"},
        {"CREATE TABLE t (c INT UNIQUE PRIMARY KEY)", -131, 30, "PRIMARY"},
        {"CREATE TABLE t (c NUMERIC(5,6))", -156, 29, "6"},
        {"CREATE TABLE t (c NUMERIC(128))", -156, 27, "128"},
        {"CREATE TABLE t (c VARCHAR(0))", -156, 27, "0"},
        {"CREATE TABLE t (c VARCHAR(32768))", -156, 27, "32768"},
        {"CREATE TABLE t (c FLOAT(128))", -156, 25, "128"},
        {"CREATE TABLE t (c ST_GEOMETRY(SRID = 4327))", -1409, 38, "4327"},
        {"CREATE TABLE t (c ST_GEOMETRY(SRIDX = 1))", -131, 31, "SRIDX"},
        {"CREATE INDEX ix ON t (a) WITH MAX HASH SIZE 33", -131, 45, "33"},
        {"CREATE INDEX ix ON t (a) WITH MAX HASH SIZES 3", -131, 40, "SIZES"},
        {"CREATE TABLE t (a INT PRIMARY KEY, PRIMARY KEY (a))", -126, 36, ""},
        {"CREATE TABLE t (a INT, PRIMARY KEY (a), PRIMARY KEY (a))", -126, 41, ""},
        {"CREATE TABLE t (c INT DEFAULT 1 DEFAULT 2)", -131, 33, "DEFAULT"},
        {"CREATE TABLE t (c UNIQUEIDENTIFIER DEFAULT NOWID())", -131, 44, "NOWID"},
        {"CREATE TABLE t (CONSTRAINT a FOREIGN KEY b (c) REFERENCES u (d))", -131, 42, "b"},
        {"CREATE TABLE t (a INT, SYNCHRONIZE ON, SYNCHRONIZE OFF)", -937, 40, "SYNCHRONIZE"},
        {"CREATE TABLE " + longName + " (a INT)", -131, 14, nullptr},
        {"CREATE TABLE t (" + longName + " INT)", -131, 17, nullptr},
        {"ALTER TABLE t ADD c INT PRIMARY KEY", -112, 25, ""},
        {"ALTER TABLE t ALTER c INT PRIMARY KEY", -112, 27, "c"},
        {"ALTER TABLE t ADD PRIMARY KEY (a)", -131, 19, "PRIMARY"},
        {"LOAD TABLE t (a) FROM 'f' FORMAT 'CSV'", -201, 27, "FORMAT"},
        {"LOAD TABLE t (a) FROM 'f' ESCAPES OFF", -201, 27, "ESCAPES"},
        {"LOAD TABLE t (a) FROM 'f' QUOTES OFF", -201, 27, "QUOTES"},
        {"ALTER SYNCHRONIZATION PROFILE p MERGEX 'x'", -131, 33, "MERGEX"},
        {"CREATE SYNCHRONIZATION PROFIL p 'x'", -131, 24, "PROFIL"},
        {"CREATE OR REPLACEX SYNCHRONIZATION PROFILE p 'x'", -131, 11, "REPLACEX"},
        {"ALTER DATABASE SCHEMA FROM FILES 'x'", -131, 28, "FILES"},
    };
    // Number ranges are tested just past their ends: VARCHAR at 0 and 32768, NUMERIC at precision
    // 128, and a scale of 6 over a precision of 5. For those the position and parameter are the
    // number's, while a refused LOAD option reports its keyword, as FORMAT at 27 and not 'CSV'.
    for (const auto& c : cases) {
        ParsedStatement p(c.text);
        EXPECT_FALSE(p.ok) << c.text;
        EXPECT_EQ(p.code(), c.code) << c.text;
        EXPECT_EQ(p.position(), c.position) << c.text;
        if (c.parameter != nullptr) {
            EXPECT_EQ(p.parameter(), c.parameter) << c.text;
        }
    }
    // The accepted neighbours of the refusals above. Without them, a check that refused too much
    // would go unnoticed: SRID 0 and 32767 pass though 4327 does not, and a scale may equal its
    // precision.
    EXPECT_TRUE(ParsedStatement("CREATE TABLE t (c ST_GEOMETRY(SRID = 0))").ok);
    EXPECT_TRUE(ParsedStatement("CREATE TABLE t (c ST_GEOMETRY(SRID = 32767))").ok);
    EXPECT_TRUE(ParsedStatement("CREATE TABLE t (c NUMERIC(127, 127))").ok);
    EXPECT_TRUE(ParsedStatement("CREATE TABLE t (c VARCHAR(32767))").ok);
    EXPECT_TRUE(ParsedStatement("LOAD TABLE t (a) FROM 'f' FORMAT 'ascii'").ok);
    EXPECT_TRUE(ParsedStatement("CREATE TABLE " + std::string(128, 'n') + " (a INT)").ok);
}

}  // namespace
