/*
 * Feeds texts that carry credentials to the masking functions and checks the result character by
 * character. Most tests are tables of input and expected text that run through one helper, which
 * also masks its own output again to prove that a second pass changes nothing. Others ask which
 * placeholders of an SQL statement stand for secrets, the knowledge that decides whether a listed
 * bind value may be shown. Extra secret names live in state shared by the whole process, so the
 * test that adds one also clears it before it ends.
 */
#include "platform/text/Redaction.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/text/Utf.h"

namespace {

using platform::redact;

struct Case {
    std::u16string in;
    std::u16string out;
};

// Masks each input twice: the first result must equal the expected text and the second must equal
// the first. Both sides are turned into UTF-8 so that a failure prints readable text. EXPECT keeps
// going after a mismatch, so one run reports every bad row.
void expectTable(const std::vector<Case>& table) {
    for (const auto& [in, out] : table) {
        const std::u16string once = redact(in);
        EXPECT_EQ(platform::u8(once), platform::u8(out)) << "input: " << platform::u8(in);
        // Compares with the first result and not with the expected text, so stability is judged on
        // its own even when the row's first check failed.
        EXPECT_EQ(platform::u8(redact(once)), platform::u8(once)) << "not stable: " << platform::u8(in);
    }
}

// How far the mask reaches depends on the form. A Digest or Cookie header has parameters after the
// first value, so all up to the line end goes, while a Bearer token ends at the next space and
// set_cookie=abc;x=1 ends at the semicolon. In JSON the mask stops before the closing quote, which
// keeps the object well formed.
TEST(Redaction, HttpCredentialsLoseTheCredentialAndKeepTheScheme) {
    expectTable({
        {u"Authorization: Basic dXNlcjpwYXNz\r\nHost: h", u"Authorization: Basic ***\r\nHost: h"},
        {u"authorization:Bearer eyJhbGciOi.x.y next", u"authorization:Bearer *** next"},
        {u"Proxy-Authorization: Basic dXNlcjpwYXNz", u"Proxy-Authorization: Basic ***"},
        {u"Authorization: Digest username=\"bob\", response=\"6629fae4\"\r\nAccept: */*",
         u"Authorization: Digest ***\r\nAccept: */*"},
        {u"{\"Authorization\":\"Basic dXNlcjpwYXNz\",\"Host\":\"h\"}", u"{\"Authorization\":\"Basic ***\",\"Host\":\"h\"}"},
        {u"{\"Authorization\":\"dXNlcjpwYXNz\"}", u"{\"Authorization\":\"***\"}"},
        {u"Authorization: dXNlcjpwYXNz", u"Authorization: ***"},
        {u"Cookie: JSESSIONID=abc; MRS=def\r\nX: 1", u"Cookie: ***\r\nX: 1"},
        {u"Set-Cookie: SESSION=abc; Path=/; HttpOnly", u"Set-Cookie: ***"},
        {u"set_cookie=abc;x=1", u"set_cookie=***;x=1"},
        {u"QOR-PASSPORT: 2A54482A0300E6", u"QOR-PASSPORT: ***"},
        // The scheme alone and the bare word are not credentials.
        {u"WWW-Authenticate: Basic realm=\"x\"", u"WWW-Authenticate: Basic realm=\"x\""},
        {u"Basic checks passed", u"Basic checks passed"},
    });
}

// Quotes and the x of a blob literal stay around the mask, so x'0a1b2c' becomes x'***'. The last
// rows must come back unchanged: KEY followed by a parenthesis is a constraint, and a ? after pwd
// = is a placeholder with no value to hide.
TEST(Redaction, SqlKeyAndPasswordClausesLoseTheirValue) {
    expectTable({
        {u"PRAGMA key='secret' password=abc", u"PRAGMA key='***' password=***"},
        {u"PRAGMA KEY = \"secret\"", u"PRAGMA KEY = \"***\""},
        {u"pragma rekey='n3w'", u"pragma rekey='***'"},
        {u"PRAGMA rekey = unquoted;", u"PRAGMA rekey = ***;"},
        {u"PRAGMA key = x'0a1b2c'", u"PRAGMA key = x'***'"},
        {u"PRAGMA hexkey='0a1b'", u"PRAGMA hexkey='***'"},
        {u"ALTER DATABASE SET ENCRYPTION KEY 'abc'", u"ALTER DATABASE SET ENCRYPTION KEY '***'"},
        {u"CREATE USER u PASSWORD 'abc'", u"CREATE USER u PASSWORD '***'"},
        {u"DBKEY=0a1b;UID=dba;PWD=sql", u"DBKEY=***;UID=dba;PWD=***"},
        // A pair inside a string literal loses its value only: the literal's closing quote stays, so that the
        // masked statement still parses; a doubled quote is part of the value, an empty value stays empty.
        {u"SYNCHRONIZE USING 'Uid=rep;TessaroPwd=s3cret';", u"SYNCHRONIZE USING 'Uid=rep;TessaroPwd=***';"},
        {u"CONNECT USING 'UID=dba;PWD=it''s' AS c", u"CONNECT USING 'UID=dba;PWD=***' AS c"},
        {u"CONNECT USING 'UID=dba;PWD=''s3''' AS c", u"CONNECT USING 'UID=dba;PWD=***' AS c"},
        {u"CONNECT USING 'UID=dba;PWD=' AS c", u"CONNECT USING 'UID=dba;PWD=' AS c"},
        {u"x = \"DBKEY=abc\" y", u"x = \"DBKEY=***\" y"},
        {u"{\"conn\":\"uid=u;pwd=p4ss\",\"x\":1}", u"{\"conn\":\"uid=u;pwd=***\",\"x\":1}"},
        {u"{\"c\":\"uid=u;pwd=a\\\"b;x\"}", u"{\"c\":\"uid=u;pwd=***;x\"}"},
        {u"PWD=ab'cd;UID=u", u"PWD=***;UID=u"},
        // An apostrophe earlier in the text opened no string: nothing of the value after the quote shows.
        {u"can't connect: PWD=ab'cd;UID=u", u"can't connect: PWD=***';UID=u"},
        {u"CREATE TABLE t (id INT PRIMARY KEY (id))", u"CREATE TABLE t (id INT PRIMARY KEY (id))"},
        {u"UPDATE t SET pwd = ? WHERE id = ?", u"UPDATE t SET pwd = ? WHERE id = ?"},
        {u"select * from t where a = ?", u"select * from t where a = ?"},
    });
}

// The name decides, and it has to match by more than containing a word: key, apiKey and X-Api-Key
// lose their values, while keyboard, monkey and surrogate_key keep theirs. A name with no value
// after it, as in password or password=, gains no mask.
TEST(Redaction, SecretNameValuePairsLoseTheirValue) {
    expectTable({
        {u"user=bob;password=s3cret;port=80", u"user=bob;password=***;port=80"},
        {u"apiKey=AKIA123&x=1", u"apiKey=***&x=1"},
        {u"X-Api-Key: AKIA123", u"X-Api-Key: ***"},
        {u"token=abc secret: \"s\" pwd='p'", u"token=*** secret: \"***\" pwd='***'"},
        {u"{\"user\":\"bob\",\"pwd\":\"a\\\"b\",\"x\":1}", u"{\"user\":\"bob\",\"pwd\":\"***\",\"x\":1}"},
        {u"{thread:0x1,dbConn:0x2}:http_password = hunter2", u"{thread:0x1,dbConn:0x2}:http_password = ***"},
        {u"passport=2A54 key=7", u"passport=*** key=***"},
        {u"keyboard=1 monkey=2 surrogate_key=3", u"keyboard=1 monkey=2 surrogate_key=3"},
        {u"password", u"password"},
        {u"password=", u"password="},
        {u"", u""},
    });
}

// A bind listed after a statement is looked up by its number among the placeholders. In the UPDATE
// row ?1 belongs to name, ?2 to pwd and ?3 to id, so just the second value is masked. A number
// without a placeholder, such as ?9, counts as secret, and ?1 == 2 is a comparison, not a listed
// bind.
TEST(Redaction, PositionalBindsAreMaskedUnlessBoundToAPlainColumn) {
    expectTable({
        // Without the statement, a bind's column is unknown.
        {u"?1='s3cret' ?2 = 42", u"?1='***' ?2 = ***"},
        {u"UPDATE t SET name = ?, pwd = ? WHERE id = ? ?1='bob' ?2='s3cret' ?3=7",
         u"UPDATE t SET name = ?, pwd = ? WHERE id = ? ?1='bob' ?2='***' ?3=7"},
        {u"INSERT INTO t (name, password) VALUES (?, ?) ?1='bob' ?2='s3cret'",
         u"INSERT INTO t (name, password) VALUES (?, ?) ?1='bob' ?2='***'"},
        {u"SELECT 1 FROM t WHERE a = ?1 ?1 = 5 ?9 = 6", u"SELECT 1 FROM t WHERE a = ?1 ?1 = 5 ?9 = ***"},
        {u"a ?1 == 2", u"a ?1 == 2"},
    });
}

// A placeholder is reported as plain only when its column is known and harmless. Wrapped in a
// function, compared with a function's result or placed after LIMIT, it has no such column and is
// reported as secret.
TEST(Redaction, PlaceholdersOfAStatementKnowTheirColumns) {
    struct PlaceholderCase {
        std::u16string sql;
        // One entry for each placeholder, in the order of the bind numbers: with a = ?2 and pwd =
        // ?1 the first entry is pwd's, so the result is true, false.
        std::vector<bool> secret;
    };
    // In the row with named placeholders x is a plain column, so its last entry is true because of
    // the name @password itself. The row with '?' and comments expects a single entry, since
    // question marks inside quotes or comments are not placeholders.
    const std::vector<PlaceholderCase> table = {
        {u"select * from t where a = ? and t.pwd = ? or \"Token\" like ?", {false, true, true}},
        {u"update t set password=?, name=? where id=?", {true, false, false}},
        {u"insert into s.t (a, secret_answer, b) values (?, ?, lower(?))", {false, true, true}},
        {u"select * from t where id in (?, ?) and apikey not in (?)", {false, false, true}},
        {u"select * from t where d between ? and ? limit ?", {false, false, true}},
        {u"select * from t where upper(name) = ?", {true}},
        {u"select * from t where name = :name and pin = :code and x = @password", {false, true, true}},
        {u"select * from t where a = ?2 and pwd = ?1", {true, false}},
        {u"select '?', \"?\" from t where a = ? -- ? \n /* ? */", {false}},
        {u"PRAGMA key = ?", {true}},
        {u"select 1", {}},
    };
    for (const auto& [sql, secret] : table)
        EXPECT_EQ(platform::secretPlaceholders(sql), secret) << platform::u8(sql);
}

// The name is marked in lower case with an underscore and found in upper case with a hyphen, so
// neither case nor separator matters. Marking affects isSecretName, redact and secretPlaceholders
// alike.
TEST(Redaction, MarkedNamesAreSecretsToo) {
    EXPECT_FALSE(platform::isSecretName(u"CODIGO_ACCESO"));
    EXPECT_EQ(redact(u"CODIGO_ACCESO=1234"), u"CODIGO_ACCESO=1234");
    platform::markSecretName(u"codigo_acceso");
    EXPECT_TRUE(platform::isSecretName(u"CODIGO-ACCESO"));
    EXPECT_EQ(redact(u"CODIGO_ACCESO=1234"), u"CODIGO_ACCESO=***");
    EXPECT_EQ(platform::secretPlaceholders(u"select * from t where codigo_acceso = ?"), std::vector<bool>{true});
    // Without this the mark would outlive the test and change the results of later ones in the
    // same process.
    platform::clearMarkedSecretNamesForTesting();
    EXPECT_FALSE(platform::isSecretName(u"CODIGO_ACCESO"));
}

// Masking a masked text changes nothing, also where masking dropped quotes that were part of a value and so
// changed which strings the rest of the text seems to be in.
TEST(Redaction, MaskingAMaskedTextChangesNothing) {
    // The first text contains zero bytes and therefore passes its length explicitly; built from
    // the bare literal, the string would end at the first of them. Adjust the length when editing
    // that literal.
    const std::vector<std::string> texts = {
        // Found by the masking fuzz target.
        std::string("buse\x01\0\0\0\0\0\0\"wssa\"\\\"b\"\xa1\xa1\xa1\xa1;port=\xff?80ob;password=Auth\", "
                    "responsCookie: x=\xff\xffookabc\"}",
                    81),
        "pwd=a'b 'UID=u;PWD=x' c",
        "'PWD=a\"b' \"key=c\" d",
        "\"s\":\"PWD=a\\\"b\" key=q'x",
        "'x PWD=''' y' PWD=z",
    };
    for (const std::string& text : texts) {
        // The first text is not valid UTF-8. The lossy u16 puts U+FFFD in place of the bad bytes,
        // so the masking still gets a text to work on.
        const std::u16string once = redact(platform::u16(text));
        EXPECT_EQ(platform::u8(redact(once)), platform::u8(once)) << "input: " << text;
    }
}

TEST(Redaction, NamedValuesAndUtf8Text) {
    EXPECT_EQ(platform::redactValue(u"Authorization", u"Basic dXNlcjpwYXNz"), u"Basic ***");
    EXPECT_EQ(platform::redactValue(u"Authorization", u"dXNlcjpwYXNz"), u"***");
    EXPECT_EQ(platform::redactValue(u"upa", u"Ym9iOnB3"), u"***");
    // This name is not secret in itself, but the value is still searched like any text: its Cookie
    // line is masked and the X line stays.
    EXPECT_EQ(platform::redactValue(u"requestHeader", u"Cookie: a=1\r\nX: 2"), u"Cookie: ***\r\nX: 2");
    EXPECT_EQ(platform::redactValue(u"name", u"Año"), u"Año");
    // Names in the exception list keep their value while other secrets in the same text are still
    // masked. The next check shows that exceptions, too, match without regard to case or to hyphen
    // against underscore.
    EXPECT_EQ(platform::redactExcept(u"QOR-PASSPORT: 2A54\r\nAuthorization: Basic dXNl", {u"QOR-PASSPORT"}),
              u"QOR-PASSPORT: 2A54\r\nAuthorization: Basic ***");
    EXPECT_EQ(platform::redactValueExcept(u"qor_passport", u"2A54", {u"QOR-PASSPORT"}), u"2A54");
    EXPECT_EQ(platform::redactUtf8("contraseña=x password=\xC3\xB1\xC3\xB1; ok"), "contraseña=x password=***; ok");
}

}  // namespace
