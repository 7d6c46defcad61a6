/*
 * Feeds Repeat documents to a recurrence field, then checks the stored local-time values, the
 * return codes and the XML written back. Rules and start dates arrive in GMT terms, are held in
 * the current zone's terms and are converted back by Generate, so a test sets its zone before it
 * parses. Modified occurrences are read back with a first/next pair of calls that fill one shared
 * record. Across these calls 0 means a value was delivered and -3 that there is none left.
 */
#include "messaging/pim/records/RepeatingField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordsTestSupport.h"
#include "messaging/common/TestHome.h"
#include "messaging/pim/records/XMLRecord.h"

namespace {

std::string xmlOf(EDSRepeatingField& field) {
    ECString out;
    EXPECT_EQ(0, field.Generate(out));
    return out.str();
}

std::string between(const std::string& xml, const std::string& tag) {
    size_t open = xml.find("<" + tag + ">");
    if (open == std::string::npos)
        return "<none>";
    // The 2 covers the angle brackets: for "RDate" the text begins 5 + 2 = 7 characters after the
    // match.
    open += tag.size() + 2;
    return xml.substr(open, xml.find("</" + tag + ">", open) - open);
}

// A weekly rule on a day in GMT terms moves to the local day when the start crosses midnight, and back.
TEST(RepeatingFieldTest, WeekdayRuleCrossesMidnightBetweenZones) {
    struct Case {
        const char* zone;
        const char* localRule;  // as stored (local terms)
    };
    // The sign in Etc names is reversed, so Etc/GMT-1 is one hour ahead of GMT. There 23:30 on
    // Saturday becomes 00:30 on Sunday, and SA must be stored as SU; in UTC the day stays.
    const std::vector<Case> cases = {
        {"UTC", "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SA;WKST=SU"},
        {"Etc/GMT-1", "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SU;WKST=SU"},
        {"Etc/GMT-2", "FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SU;WKST=SU"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        // 23:30 GMT on Saturday 28 February 2009.
        EDSRepeatingField field;
        ASSERT_EQ(0, field.Parse("<Repeat><RStart>20090228T233000Z</RStart><RRule>FREQ=WEEKLY;BYDAY=SA</RRule>"
                                 "<RDate></RDate><RDelEx></RDelEx></Repeat>"));
        ECString local;
        CRRULE rule = field.GetRule();
        ASSERT_EQ(0, static_cast<CRULEBase&>(rule).Get(local));
        EXPECT_EQ(c.localRule, local.str()) << c.zone;
        std::string xml = xmlOf(field);
        EXPECT_EQ("20090228T233000Z", between(xml, "RStart")) << c.zone;
        // The parts absent from the input (COUNT, INTERVAL, WKST) are written with their defaults,
        // and the day is back to SA in each zone.
        EXPECT_EQ("FREQ=WEEKLY;COUNT=0;INTERVAL=1;BYDAY=SA;WKST=SU", between(xml, "RRule")) << c.zone;
        EXPECT_EQ("", between(xml, "RDate"));  // empty elements are written all the same
        EXPECT_EQ("", between(xml, "RDelEx"));
    }
}

TEST(RepeatingFieldTest, RuleWithoutStartAndRulesThatCannotBeWritten) {
    ZoneScope zone("Etc/GMT-1");
    AssertRecorder asserts;
    EDSRepeatingField field;
    ASSERT_EQ(0, field.Parse("<Repeat><RRule>FREQ=DAILY;COUNT=2</RRule></Repeat>"));
    // A missing start raises an assertion, yet Parse still returns 0 and keeps the rule as it was
    // given.
    EXPECT_TRUE(asserts.saw("StartDate.IsDate()"));
    ECString rule;
    ASSERT_EQ(0, field.GetRRule(rule));
    EXPECT_EQ("FREQ=DAILY;COUNT=2;INTERVAL=1;WKST=SU", rule.str());

    // Hourly cannot be written: lost in the conversion when the days differ.
    ECDateTime start;
    // 00:30 local is 23:30 GMT on 28 February, so the two days differ and the rule has to go
    // through the conversion.
    ASSERT_EQ(0, start.Set(2009, 3, 1, 0, 30, 0));
    field.SetStart(start);
    EXPECT_EQ(-1, field.SetRRule("FREQ=HOURLY", -1));
    // The start is still there, but a start alone does not count as a recurrence.
    EXPECT_FALSE(field.IsSet());
    ASSERT_EQ(0, field.GetRRule(rule));
    EXPECT_EQ("", rule.str());
    EXPECT_EQ("", between(xmlOf(field), "RRule"));

    // A rule read but not writable (minutely) is written as an empty RRule, not as whatever text came before.
    ASSERT_EQ(0, field.Parse("<Repeat><RStart>20090301T120000</RStart><RRule>FREQ=MINUTELY</RRule></Repeat>"));
    EXPECT_TRUE(field.IsSet());
    EXPECT_EQ("", between(xmlOf(field), "RRule"));

    // A Repeat without RStart keeps the previous start; any case of "Repeat" clears, only exact "RRule" reads.
    ASSERT_EQ(0, field.Parse("<REPEAT><rrule>FREQ=DAILY</rrule><RDate>20090301</RDate></REPEAT>"));
    ECDateTime kept;
    field.GetStart(kept);
    ECDateTime noon;
    ASSERT_EQ(0, noon.SetISO(ECString("20090301T120000")));
    EXPECT_EQ(noon, kept);
    // The lower-case rrule was not read, and the minutely rule of the previous document is gone
    // too.
    EXPECT_FALSE(field.GetRule().IsSet());
    EXPECT_TRUE(field.IsSet());  // extra dates alone
}

TEST(RepeatingFieldTest, DateTexts) {
    ZoneScope zone("UTC");
    AssertRecorder asserts;
    EDSRepeatingField field;
    ASSERT_EQ(0, field.Parse("<Repeat><RDate>20090301,20090302T1000</RDate>"
                             "<RDelEx>20090305T100000Z,200903,20090307</RDelEx></Repeat>"));
    ECDateTime date;
    // The date delivered is the first entry of RDelEx, 5 March, while RDate begins with 1 March.
    ASSERT_EQ(0, field.GetFirstRDate(date));
    ECString iso;
    date.GetISO(iso, true);
    EXPECT_EQ("20090305T100000Z", iso.str());
    // "20090305T100000Z" has 16 characters and the comma is one more, so 17 is where "200903"
    // begins.
    ETINT32 position = 17;
    // The malformed entry gives -1 but the position still moves past it, which lets the next call
    // read 20090307 and the one after report the end.
    EXPECT_EQ(-1, field.GetNextDateFromString(field.GetDeletedDates(), position, date));
    EXPECT_EQ(0, field.GetNextDateFromString(field.GetDeletedDates(), position, date));
    EXPECT_EQ(-3, field.GetNextDateFromString(field.GetDeletedDates(), position, date));
    // Written back exactly as received.
    EXPECT_EQ("20090301,20090302T1000", between(xmlOf(field), "RDate"));

    EDSRepeatingField empty;
    EXPECT_EQ(-3, empty.GetFirstRDate(date));
}

TEST(RepeatingFieldTest, ModifiedOccurrencesIterateThroughOneRecord) {
    ZoneScope zone("Etc/GMT-1");
    EDSRepeatingField field;
    ECDateTime date;
    EDSRecord* record = nullptr;
    EXPECT_EQ(-3, field.GetFirstModException(date, record));
    EXPECT_EQ(nullptr, record);

    // A version 2 list joins id, length, "~" and value: "410000013~one" is field 41000001 with 3
    // characters. Field 57000002 holds the occurrence's date.
    ASSERT_EQ(0, field.Parse("<Repeat><RStart>20090301T090000</RStart><RRule>FREQ=DAILY</RRule>"
                             "<RModEx><XMLRec Version=\"2\"><Fields>410000013~one5700000215~20090302T120000"
                             "</Fields></XMLRec></RModEx>"
                             "<rmodex>ignored</rmodex>"
                             "<RModEx><XMLRec Version=\"1\"><Field ID=\"41000001\">two</Field>"
                             "<Field ID=\"57000002\">20090303T130000</Field></XMLRec></RModEx></Repeat>"));
    ASSERT_EQ(2, field.GetModExceptionCount());
    std::vector<std::string> seen;
    EDSRecord* first = nullptr;
    for (ETINT32 rc = field.GetFirstModException(date, record); rc == 0; rc = field.GetNextModException(date, record)) {
        if (first == nullptr)
            first = record;
        EXPECT_EQ(first, record);  // the same object both times
        EDSField* text = nullptr;
        ASSERT_EQ(0, record->GetField(0x41000001, &text));
        ECString iso;
        date.GetISO(iso, false);
        // The text is copied at once, because the next step loads another occurrence into the same
        // record.
        seen.push_back(std::string(static_cast<const char*>(text->data)) + "@" + iso.str());
    }
    EXPECT_EQ((std::vector<std::string>{"one@20090302T120000", "two@20090303T130000"}), seen);
    EXPECT_EQ(-3, field.GetNextModException(date, record));

    // Written, each occurrence takes the start's time of day, in the field's record version.
    field.SetXMLRecordVersion("1");
    std::string xml = xmlOf(field);
    // The start is 09:00 at one hour ahead of GMT, hence 08:00Z; the 12:00 and 13:00 that were
    // read are not written.
    EXPECT_NE(std::string::npos, xml.find("20090302T080000Z")) << xml;  // 09:00 local
    EXPECT_NE(std::string::npos, xml.find("20090303T080000Z")) << xml;
    EXPECT_NE(std::string::npos, xml.find("<XMLRec Version=\"1\"")) << xml;

    field.Clear();
    EXPECT_EQ(0, field.GetModExceptionCount());
    EXPECT_EQ(-3, field.GetFirstModException(date, record));
}

}  // namespace

namespace {

// GoogleTest does not let one suite mix TEST and TEST_F, so the fixture has its own suite name.
class RepeatingFieldStoreTest : public TestHome {};

// Enough modified occurrences that their store moves from memory to a file: all of them still come back, in
// order, on every pass.
TEST_F(RepeatingFieldStoreTest, LargeStoresSpillAndReadBack) {
    ZoneScope zone("UTC");
    std::string doc = "<Repeat><RStart>20090301T090000</RStart><RRule>FREQ=DAILY</RRule>";
    // The day is a single digit, i + 2, so a count above 8 would produce malformed dates.
    const int kCount = 6;
    for (int i = 0; i < kCount; ++i) {
        std::string value(20000, static_cast<char>('a' + i));
        doc += "<RModEx><XMLRec Version=\"2\"><Fields>41000001" + std::to_string(value.size()) + "~" + value +
               "5700000215~2009030" + std::to_string(i + 2) + "T120000</Fields></XMLRec></RModEx>";
    }
    doc += "</Repeat>";
    EDSRepeatingField field;
    ASSERT_EQ(0, field.Parse(doc.c_str()));
    ASSERT_EQ(kCount, field.GetModExceptionCount());
    // The second pass shows that GetFirstModException starts again from the beginning after the
    // store was read to its end.
    for (int pass = 0; pass < 2; ++pass) {
        std::string seen;
        ECDateTime date;
        EDSRecord* record = nullptr;
        for (ETINT32 rc = field.GetFirstModException(date, record); rc == 0;
             rc = field.GetNextModException(date, record)) {
            EDSField* text = nullptr;
            ASSERT_EQ(0, record->GetField(0x41000001, &text));
            // Each value repeats one letter, so its first character identifies the occurrence.
            seen += static_cast<const char*>(text->data)[0];
        }
        EXPECT_EQ("abcdef", seen) << pass;
    }
}

}  // namespace
