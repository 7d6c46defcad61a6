// Long values in parts, GUIDs, defaults, lookups and the other table-cursor operations, on tables made with
// SQL.
#include <cstring>
#include <string>

#include "engine/api/ApiFixture.h"
#include "engine/api/CVApiImpl.h"

namespace {

// Fixture for the tests that need the docs table. Columns are addressed by position, counted from
// 1, so the order in CREATE TABLE is part of the contract: body is 3, data 4, guid 5 and qty 8.
// Adding or moving a column breaks the numeric arguments in the tests below.
class ApiSqlTest : public ApiTest {
  protected:
    // A database with the table docs(id, title varchar(40), body varchar(200), data binary(20), guid, price
    // numeric(10,2), stamp with a default, qty with a constant default).
    CVConnection* createDocs() {
        CVError error;
        CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
        EXPECT_NE(c, nullptr) << error.sqlcode;
        // A failed creation is recorded by the EXPECT and handed back as null, because gtest's
        // ASSERT macros cannot be used in a function that returns a value. Each caller therefore
        // checks the pointer first.
        if (c == nullptr)
            return nullptr;
        EXPECT_TRUE(
            c->ExecuteStatement("CREATE TABLE docs (id INT PRIMARY KEY, title VARCHAR(40) NULL, "
                                "body VARCHAR(200) NULL, data BINARY(20) NULL, guid UNIQUEIDENTIFIER NULL, "
                                "price NUMERIC(10,2) NULL, stamp TIMESTAMP DEFAULT CURRENT TIMESTAMP, "
                                "qty INT DEFAULT 7)"))
            << text(c->GetLastError());
        // The ids leave gaps of ten so that the lookup test can ask for keys between rows. Only id
        // and title are given: stamp and qty take their defaults and the remaining columns are
        // null.
        for (const char* sql :
             {"INSERT INTO docs (id, title) VALUES (10, 'diez')", "INSERT INTO docs (id, title) VALUES (20, 'veinte')",
              "INSERT INTO docs (id, title) VALUES (30, 'treinta')"})
            EXPECT_TRUE(c->ExecuteStatement(sql)) << sql << " " << text(c->GetLastError());
        // Committing here makes these three rows the state that a later Rollback returns to.
        EXPECT_TRUE(c->Commit());
        return c;
    }
};

// Writes through a table cursor, where column numbers are those of the table, and reads back
// through a query, where they are those of the select list: body moves from 3 to 1, data from 4 to
// 2.
TEST_F(ApiSqlTest, TextWrittenInPartsIsWholeAfterUpdateAndReadsBackInParts) {
    CVConnection* c = createDocs();
    ASSERT_NE(c, nullptr);
    CVResultSet* t = c->OpenTable("docs", nullptr);
    ASSERT_NE(t, nullptr) << code(c);
    ASSERT_TRUE(t->Next());
    // The parts gather on the current row and are stored by Update: three pieces of 4 bytes make
    // "uno dos tres", 12 bytes.
    ASSERT_TRUE(t->AppendTextPart(3, "uno ", 4)) << text(c->GetLastError());
    ASSERT_TRUE(t->AppendTextPart(3, "dos ", 4));
    ASSERT_TRUE(t->AppendTextPart(3, "tres", 4));
    // A null part with a length is refused, yet the pieces already gathered stay: the body read
    // back below still has its 12 bytes.
    EXPECT_FALSE(t->AppendTextPart(3, nullptr, 4));
    EXPECT_EQ(code(c), -735);
    ASSERT_TRUE(t->Update()) << text(c->GetLastError());
    ASSERT_TRUE(t->Next());
    // The zero at the start shows that byte parts go by their given length and do not stop at a
    // terminator. These go to the second row, id 20.
    const uint8_t bytes[] = {0, 1, 2, 3, 250, 251};
    ASSERT_TRUE(t->AppendBytePart(4, bytes, 3));
    ASSERT_TRUE(t->AppendBytePart(4, bytes + 3, 3));
    ASSERT_TRUE(t->Update()) << text(c->GetLastError());
    EXPECT_FALSE(t->AppendTextPart(1, "9", 1));  // an integer column is not written in parts
    EXPECT_EQ(code(c), -1100);
    t->Close();
    ASSERT_TRUE(c->Commit());

    CVPreparedStatement* st = c->PrepareStatement("SELECT body, data, title FROM docs ORDER BY id");
    ASSERT_NE(st, nullptr);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    ASSERT_TRUE(rs->Next());
    // Room for four characters and the terminator, so a text read into it returns at most 4.
    char part[5];
    EXPECT_EQ(rs->ReadTextPart(1, nullptr, 0, 0), 12u);  // no buffer: what remains
    EXPECT_EQ(rs->ReadTextPart(1, part, sizeof part, 0), 4u);
    EXPECT_STREQ(part, "uno ");
    // Asking what remains does not move the read position: 12 less the 4 already read is 8, and
    // the next read still starts at "dos ".
    EXPECT_EQ(rs->ReadTextPart(1, nullptr, 0, kCVContinueRead), 8u);
    EXPECT_EQ(rs->ReadTextPart(1, part, sizeof part, kCVContinueRead), 4u);
    EXPECT_STREQ(part, "dos ");
    // An explicit offset replaces the continued position. Counting from 0, offset 9 of "uno dos
    // tres" is the "r" of "tres", which leaves 3 characters.
    EXPECT_EQ(rs->ReadTextPart(1, part, sizeof part, 9), 3u);
    EXPECT_STREQ(part, "res");
    uint16_t wide[4];
    // Size and result count 16-bit units here, and the terminator takes one of them: a buffer of 4
    // gives "dos" and a zero.
    EXPECT_EQ(rs->ReadWideTextPart(1, wide, 4, 4), 3u);
    EXPECT_EQ(wide[0], 'd');
    EXPECT_EQ(wide[3], 0);
    EXPECT_EQ(rs->GetStringLength(1), 12u);
    EXPECT_EQ(rs->ReadBytePart(2, reinterpret_cast<uint8_t*>(part), sizeof part, 0), 0u);  // null: nothing
    EXPECT_EQ(rs->ReadTextPart(3, part, sizeof part, 2), 2u);  // a short column reads in parts too
    EXPECT_STREQ(part, "ez");
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetStringLength(1), 0u);
    EXPECT_EQ(rs->GetBinaryLength(2), 6u);
    uint8_t got[8] = {};
    // Bytes get no terminator, so a size of 4 yields 4 bytes, where text would yield 3. The
    // continued read then returns the last 2 of the 6.
    EXPECT_EQ(rs->ReadBytePart(2, got, 4, 0), 4u);
    EXPECT_EQ(rs->ReadBytePart(2, got + 4, 4, kCVContinueRead), 2u);
    EXPECT_EQ(std::memcmp(got, bytes, 6), 0);
    rs->Close();
    st->Close();
    c->Close(nullptr);
}

// A single Update on a join cursor stores parts written to columns of two tables, memo of notes
// and title of docs. UpdateBegin has to come before the parts here, unlike on the table cursor
// above.
TEST_F(ApiSqlTest, QueryCursorWritesAColumnInPartsInUpdateMode) {
    CVConnection* c = createDocs();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(c->ExecuteStatement("CREATE TABLE notes (id INT PRIMARY KEY, memo LONG VARCHAR NULL)"));
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO notes VALUES (1, 'old')"));
    // notes has one row and docs.id = 10 picks one row, so the join yields exactly the row that is
    // changed.
    CVPreparedStatement* st =
        c->PrepareStatement("SELECT memo, notes.id, title FROM notes, docs WHERE docs.id = 10 FOR UPDATE");
    ASSERT_NE(st, nullptr) << text(c->GetLastError());
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << text(c->GetLastError());
    ASSERT_TRUE(rs->Next());
    EXPECT_FALSE(rs->AppendTextPart(1, "x", 1));  // outside update mode the engine refuses it
    EXPECT_EQ(code(c), -853);
    ASSERT_TRUE(rs->UpdateBegin()) << text(c->GetLastError());
    const std::string piece(20000, 'a');
    ASSERT_TRUE(rs->AppendTextPart(1, piece.data(), static_cast<uint32_t>(piece.size()))) << text(c->GetLastError());
    ASSERT_TRUE(rs->AppendTextPart(1, "-fin", 4));
    ASSERT_TRUE(rs->AppendTextPart(3, "tit", 3)) << "a varchar of the other table of the join";
    // The refused call does not spoil the update in progress: the parts for columns 1 and 3 are
    // still stored by the Update that follows.
    EXPECT_FALSE(rs->AppendTextPart(2, "9", 1));  // an integer column is not written in parts
    EXPECT_EQ(code(c), -1100);
    ASSERT_TRUE(rs->Update()) << text(c->GetLastError());
    rs->Close();
    st->Close();
    uint32_t length = 0;
    ASSERT_TRUE(c->QueryFirstValue(&length, sizeof length, kCVValueInt32, "SELECT length(memo) FROM notes", nullptr));
    // The parts replace the old value and are not added to it: 20000 + 4 = 20004, without the 3
    // characters of "old".
    EXPECT_EQ(length, piece.size() + 4);
    CVPreparedStatement* back = c->PrepareStatement("SELECT memo FROM notes");
    ASSERT_NE(back, nullptr);
    CVResultSet* read = back->ExecuteQuery();
    ASSERT_NE(read, nullptr);
    ASSERT_TRUE(read->Next());
    char tail[8] = {};
    // Offset 19999 is the last "a" of the long piece, so the 5 characters read span the join
    // between the two parts.
    EXPECT_EQ(read->ReadTextPart(1, tail, sizeof tail, static_cast<uint32_t>(piece.size() - 1)), 5u);
    EXPECT_STREQ(tail, "a-fin");
    read->Close();
    back->Close();
    ASSERT_TRUE(c->QueryFirstValue(tail, sizeof tail, kCVValueText, "SELECT title FROM docs WHERE id = 10", nullptr));
    EXPECT_STREQ(tail, "tit");
    c->Close(nullptr);
}

// Covers parameters bound in parts or as null, the error codes of bad calls, and what a prepared
// statement tells about its columns.
TEST_F(ApiSqlTest, LongParameterInPartsAndStatementOperations) {
    CVConnection* c = createDocs();
    ASSERT_NE(c, nullptr);
    CVPreparedStatement* st = c->PrepareStatement("INSERT INTO docs (id, body) VALUES (?, ?)");
    ASSERT_NE(st, nullptr) << code(c);
    EXPECT_FALSE(st->ProducesResultSet());
    EXPECT_EQ(st->GetParameterCount(), 2);
    // An INSERT still has a schema object, only with no columns, so asking for column 1 gives type
    // 0 and sets -143.
    EXPECT_EQ(st->GetResultSetSchema()->GetColumnCount(), 0);
    EXPECT_EQ(st->GetResultSetSchema()->GetColumnType(1), 0);
    EXPECT_EQ(code(c), -143);
    ASSERT_TRUE(st->SetParameterInt(1, 40));
    ASSERT_TRUE(st->AppendParameterTextPart(2, "hola ", 5)) << text(c->GetLastError());
    ASSERT_TRUE(st->AppendParameterTextPart(2, "mundo", 5));
    ASSERT_TRUE(st->ExecuteStatement()) << text(c->GetLastError());
    EXPECT_EQ(st->GetAffectedRowCount(), 1);
    // Parameters count from 1 and this statement has two, so 0 and 3 are the nearest numbers
    // outside the range on either side.
    EXPECT_FALSE(st->GetParameterType(0));
    EXPECT_EQ(code(c), -689);
    EXPECT_FALSE(st->GetParameterType(3));
    EXPECT_EQ(code(c), -689);
    EXPECT_FALSE(st->SetParameterIntegerOfType(1, 1, 9));
    EXPECT_EQ(code(c), -624);
    std::string tooLong(32768, 'a');
    EXPECT_FALSE(st->SetParameterString(2, tooLong.c_str(), 32768));
    EXPECT_EQ(code(c), -735);
    EXPECT_FALSE(st->AppendParameterTextPart(1, "4", 1));  // an integer parameter is not written in parts
    EXPECT_EQ(code(c), -1100);
    st->Release();
    char body[16] = "";
    EXPECT_TRUE(c->QueryFirstValue(body, sizeof body, kCVValueText, "SELECT body FROM docs WHERE id = 40", nullptr));
    EXPECT_STREQ(body, "hola mundo");

    // Null values of every kind make the parameter null; a GUID and wide text in parts go in as set.
    CVPreparedStatement* ins = c->PrepareStatement("INSERT INTO docs (id, title, guid, stamp) VALUES (?, ?, ?, ?)");
    ASSERT_NE(ins, nullptr) << code(c);
    const uint8_t guid[16] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xFF};
    const uint16_t wide[] = {'a', 0xF1, 'o'};  // "año"
    ASSERT_TRUE(ins->SetParameterInt(1, 50));
    ASSERT_TRUE(ins->AppendParameterWideTextPart(2, wide, 3)) << text(c->GetLastError());
    ASSERT_TRUE(ins->SetParameterGuid(3, guid));
    CVDateParts when;
    when.year = 2026;
    when.month = 11;
    when.day = 17;
    ASSERT_TRUE(ins->SetParameterDateTime(4, &when));
    ASSERT_TRUE(ins->ExecuteStatement()) << text(c->GetLastError());
    // The same statement runs again with every parameter bound anew. The null for stamp is stored
    // as null, as IsNull(3) shows below: the column's default serves only when the INSERT leaves
    // the column out.
    ASSERT_TRUE(ins->SetParameterInt(1, 60));
    ASSERT_TRUE(ins->SetParameterString(2, nullptr, -1));
    ASSERT_TRUE(ins->SetParameterGuid(3, nullptr));
    ASSERT_TRUE(ins->SetParameterDateTime(4, nullptr));
    ASSERT_TRUE(ins->ExecuteStatement()) << text(c->GetLastError());
    ins->Close();
    CVPreparedStatement* sel = c->PrepareStatement("SELECT title, guid, stamp FROM docs WHERE id >= 50 ORDER BY id");
    CVResultSet* rows = sel->ExecuteQuery();
    ASSERT_NE(rows, nullptr);
    ASSERT_TRUE(rows->Next());
    char title[8];
    ASSERT_TRUE(rows->GetString(1, title, sizeof title));
    // The three wide units come back as four bytes, since the ñ (0xF1) takes two in UTF-8.
    EXPECT_STREQ(title, "a\xC3\xB1o");
    uint16_t back[4];
    EXPECT_EQ(rows->ReadWideTextPart(1, back, 4, 1), 2u);
    EXPECT_EQ(back[0], 0xF1);
    uint8_t got[16];
    ASSERT_TRUE(rows->GetGuid(2, got));
    EXPECT_EQ(std::memcmp(got, guid, 16), 0);
    CVDateParts stamp;
    ASSERT_TRUE(rows->GetDateTime(3, &stamp));
    EXPECT_EQ(stamp.year, 2026);
    EXPECT_EQ(stamp.day, 17);
    ASSERT_TRUE(rows->Next());
    EXPECT_TRUE(rows->IsNull(1));
    EXPECT_TRUE(rows->IsNull(2));
    EXPECT_TRUE(rows->IsNull(3));
    rows->Close();
    sel->Close();

    // This statement is never executed: the plan and the schema are available once it is prepared.
    CVPreparedStatement* q = c->PrepareStatement("SELECT id AS n, title FROM docs WHERE id > ?");
    ASSERT_NE(q, nullptr);
    char plan[256];
    EXPECT_GT(q->GetPlanText(plan, sizeof plan), 0u);
    CVResultSetSchema* schema = q->GetResultSetSchema();
    EXPECT_EQ(schema->GetConnection(), c);
    EXPECT_TRUE(schema->HasAlias(1));
    EXPECT_FALSE(schema->HasAlias(2));
    // The second argument picks the form of the name: 1 gives the alias, 2 the table, 3 the
    // column's own name, and 0 and 5 the qualified name for this column. An unknown form, 6, gives
    // null.
    EXPECT_STREQ(schema->GetColumnName(2, 0), "docs.title");
    EXPECT_STREQ(schema->GetColumnName(1, 1), "n");
    EXPECT_STREQ(schema->GetColumnName(1, 3), "id");
    EXPECT_STREQ(schema->GetColumnName(2, 2), "docs");
    EXPECT_STREQ(schema->GetColumnName(2, 5), "docs.title");
    EXPECT_EQ(schema->GetColumnName(2, 6), nullptr);
    EXPECT_EQ(schema->GetColumnSize(2), 40u);
    // A declared length exists for the VARCHAR(40) column only; the integer column reports 0 and
    // leaves -624 as the code.
    EXPECT_EQ(schema->GetColumnSize(1), 0u);
    EXPECT_EQ(code(c), -624);
    q->Close();
    c->Close(nullptr);
}

// Runs the table-cursor operations in one transaction and then undoes them, so the later part
// starts again from the three committed rows.
TEST_F(ApiSqlTest, GuidDefaultsLookupsAndTableOperations) {
    CVConnection* c = createDocs();
    ASSERT_NE(c, nullptr);
    CVResultSet* t = c->OpenTable("docs", nullptr);
    ASSERT_NE(t, nullptr);
    const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    ASSERT_TRUE(t->InsertBegin());
    // Names match in any case: "ID" finds the column id. The columns left unset take their
    // defaults, which is why stamp holds a current year below.
    ASSERT_TRUE(t->SetIntByName("ID", 25));
    ASSERT_TRUE(t->SetGuid(5, guid));
    ASSERT_TRUE(t->SetDefault(8));
    ASSERT_TRUE(t->Insert()) << text(c->GetLastError());

    // Lookups: a key between two rows finds the higher one (or, backward, the lower one); none above all.
    ASSERT_TRUE(t->PrepareLookup());
    // After PrepareLookup, SetInt fills the search key instead of a column of the row. With ids
    // 10, 20, 25 and 30, key 24 finds 25 going forward and 20 going backward.
    ASSERT_TRUE(t->SetInt(1, 24));
    ASSERT_TRUE(t->LookupAtOrAfter(1)) << code(c);
    EXPECT_EQ(t->GetInt(1), 25);
    uint8_t back[16] = {};
    ASSERT_TRUE(t->GetGuid(5, back));
    EXPECT_EQ(std::memcmp(back, guid, 16), 0);
    EXPECT_EQ(t->GetBinaryLength(5), 16u);
    EXPECT_EQ(t->GetIntByName("qty"), 7);  // its default
    CVDateParts stamp;
    ASSERT_TRUE(t->GetDateTimeByName("stamp", &stamp));
    EXPECT_GT(stamp.year, 2000);
    ASSERT_TRUE(t->SetInt(1, 24));
    ASSERT_TRUE(t->LookupAtOrBefore(1));
    EXPECT_EQ(t->GetInt(1), 20);
    ASSERT_TRUE(t->SetInt(1, 31));
    // Key 31 lies above every row, so nothing is found and the code is 100. The cursor stays
    // usable, and the next search needs only a new key.
    EXPECT_FALSE(t->Lookup(1));
    EXPECT_EQ(code(c), 100);
    ASSERT_TRUE(t->SetInt(1, 30));
    ASSERT_TRUE(t->FindLast(1)) << code(c);
    EXPECT_EQ(t->GetInt(1), 30);
    ASSERT_TRUE(t->SetInt(1, 10));
    ASSERT_TRUE(t->Find(1));
    // The buffer still holds the inserted GUID, which starts with 1, so a zero here proves that
    // the call wrote over it and did not just leave it alone.
    ASSERT_TRUE(t->GetGuid(5, back));  // null: zeros
    EXPECT_EQ(back[0], 0);
    char title[8];
    ASSERT_TRUE(t->GetStringByName("title", title, sizeof title));
    EXPECT_STREQ(title, "diez");
    EXPECT_EQ(t->GetStringLengthByName("title"), 4u);
    EXPECT_EQ(c->GetLastAutoincrementValue(), 0u);

    CVTableSchema* schema = t->GetTableSchema();
    ASSERT_NE(schema, nullptr);
    EXPECT_STREQ(schema->GetName(), "docs");
    schema->Close();
    ASSERT_TRUE(t->DeleteAllRows()) << code(c);
    EXPECT_FALSE(t->First());
    t->Close();
    // Row 25 goes away and rows 10, 20 and 30 come back, hence the count of 3 below.
    ASSERT_TRUE(c->Rollback());  // the insert and the deletes

    CVPreparedStatement* st = c->PrepareStatement("SELECT title FROM docs");
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr);
    // A query's result set has no table schema. That answer is null with code 0, not an error,
    // whereas a lookup on such a result set fails with -187.
    EXPECT_EQ(rs->GetTableSchema(), nullptr);
    EXPECT_EQ(code(c), 0);
    EXPECT_FALSE(rs->PrepareLookup());
    EXPECT_EQ(code(c), -187);
    EXPECT_EQ(rs->GetRowCount(0), 3u);
    // The column-name cache answers names in any case without asking the engine again.
    auto* impl = static_cast<ResultSetImpl*>(rs);
    ASSERT_TRUE(rs->Next());
    ASSERT_TRUE(rs->GetStringByName("title", title, sizeof title));
    ASSERT_TRUE(rs->GetStringByName("TITLE", title, sizeof title));
    // Two reads by name, "title" and "TITLE", cost one engine lookup: the second was answered from
    // the cache.
    EXPECT_EQ(impl->engineLookups, 1);
    EXPECT_FALSE(rs->GetGuidByName("nope", back));
    EXPECT_EQ(code(c), -143);
    rs->Close();
    st->Close();

    CVResultSet* u = c->OpenTable("docs", nullptr);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(u->TruncateTable()) << code(c);
    EXPECT_FALSE(u->Next());
    u->Close();
    c->Close(nullptr);
}

// Stores long values by both routes, as a literal in row 1 and as a parameter in parts in row 3,
// and reads them in a new session. Row 2 keeps both long columns null.
TEST_F(ApiSqlTest, LongColumnsStoredThroughSqlSurviveReopenAndReadInParts) {
    CVError error;
    CVConnection* c = CVDatabaseManager::CreateDatabase(dbf().c_str(), nullptr, &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    ASSERT_TRUE(
        c->ExecuteStatement("CREATE TABLE big (id INT PRIMARY KEY, body LONG VARCHAR NULL, "
                            "data LONG BINARY NULL)"))
        << text(c->GetLastError());
    std::string body;
    // The letters repeat every 23 characters, which divides neither the 5000-byte part nor the
    // 999-character reads, so pieces put in the wrong order would not match.
    for (int i = 0; i < 9000; ++i)
        body += static_cast<char>('a' + i % 23);
    ASSERT_TRUE(c->ExecuteStatement(("INSERT INTO big VALUES (1, '" + body + "', CAST('xyz' AS BINARY(3)))").c_str()))
        << text(c->GetLastError());
    ASSERT_TRUE(c->ExecuteStatement("INSERT INTO big (id) VALUES (2)")) << text(c->GetLastError());
    // A parameter written in parts is a value of no table until the row takes it over: it must outlive the
    // session as well.
    CVPreparedStatement* ins = c->PrepareStatement("INSERT INTO big (id, body) VALUES (3, ?)");
    ASSERT_NE(ins, nullptr) << code(c);
    ASSERT_TRUE(ins->AppendParameterTextPart(1, body.data(), 5000)) << text(c->GetLastError());
    ASSERT_TRUE(ins->AppendParameterTextPart(1, body.data() + 5000, 4000));
    ASSERT_TRUE(ins->ExecuteStatement()) << text(c->GetLastError());
    ins->Release();
    // The rows have to be committed before the close, since the second half of the test reads them
    // through a new connection.
    ASSERT_TRUE(c->Commit());
    c->Close(nullptr);

    c = CVDatabaseManager::OpenConnection(dbf().c_str(), &error);
    ASSERT_NE(c, nullptr) << error.sqlcode;
    CVPreparedStatement* st = c->PrepareStatement("SELECT body, data FROM big ORDER BY id");
    ASSERT_NE(st, nullptr) << code(c);
    CVResultSet* rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << code(c);
    ASSERT_TRUE(rs->Next());
    EXPECT_EQ(rs->GetStringLength(1), body.size());
    std::string back;
    char part[1000];
    // Each read gives up to 999 characters and a terminator. For 9000 characters that is nine full
    // reads (8991), one of 9, and then 0, which ends the loop.
    for (uint32_t n = rs->ReadTextPart(1, part, sizeof part, 0); n > 0;
         n = rs->ReadTextPart(1, part, sizeof part, kCVContinueRead))
        back.append(part, n);
    EXPECT_EQ(back, body);
    // A size of 6 leaves room for 5 characters, just what remains from offset 8995 to the end at
    // 9000.
    EXPECT_EQ(rs->ReadTextPart(1, part, 6, 8995), 5u);
    EXPECT_EQ(std::string(part), body.substr(8995));
    uint8_t bytes[8] = {};
    EXPECT_EQ(rs->GetBinaryLength(2), 3u);
    EXPECT_EQ(rs->ReadBytePart(2, bytes, 2, 0), 2u);
    EXPECT_EQ(rs->ReadBytePart(2, bytes + 2, 8, kCVContinueRead), 1u);
    EXPECT_EQ(std::memcmp(bytes, "xyz", 3), 0);
    ASSERT_TRUE(rs->Next());
    EXPECT_TRUE(rs->IsNull(1));
    EXPECT_TRUE(rs->IsNull(2));
    ASSERT_TRUE(rs->Next());
    back.clear();
    for (uint32_t n = rs->ReadTextPart(1, part, sizeof part, 0); n > 0;
         n = rs->ReadTextPart(1, part, sizeof part, kCVContinueRead))
        back.append(part, n);
    EXPECT_EQ(back, body) << code(c);
    rs->Close();
    st->Close();
    // The length functions read the whole value; a sort carries the values through its table.
    st = c->PrepareStatement("SELECT length(body), byte_length(body), length(data), body FROM big ORDER BY 0 - id");
    ASSERT_NE(st, nullptr) << code(c);
    rs = st->ExecuteQuery();
    ASSERT_NE(rs, nullptr) << text(c->GetLastError());
    // Sorting by 0 - id reverses the rows, giving 3, 2, 1.
    for (int id : {3, 2, 1}) {
        ASSERT_TRUE(rs->Next()) << id << " " << text(c->GetLastError());
        // The length of a null is null, not 0: body is null in row 2 alone, and data in every row
        // except 1.
        EXPECT_EQ(rs->IsNull(1), id == 2) << id;
        EXPECT_EQ(rs->IsNull(3), id != 1) << id;
        if (id != 2) {
            EXPECT_EQ(rs->GetInt(1), 9000) << id;
            // Characters and bytes agree because the text is plain ASCII letters.
            EXPECT_EQ(rs->GetInt(2), 9000) << id;
            EXPECT_EQ(rs->GetStringLength(4), body.size()) << id;
        }
        if (id == 1) {
            EXPECT_EQ(rs->GetInt(3), 3);
        }
    }
    EXPECT_FALSE(rs->Next());
    rs->Close();
    st->Close();
    ASSERT_TRUE(c->ExecuteStatement("DELETE FROM big")) << text(c->GetLastError());
    ASSERT_TRUE(c->Commit());
    c->Close(nullptr);
}

}  // namespace
