/*
 * Exercises the field store of a record and its copying. Fields go in by id through SetField or
 * SetFieldValue and come out by lookup or by the GetFirstField/GetNextField walk, while a recorder
 * catches the complaints that return codes do not carry. The second test contrasts CopyFields,
 * which leaves the recurrence in place, with Copy, which replaces that too.
 */
#include "messaging/pim/records/Record.h"

#include <gtest/gtest.h>

#include <vector>

#include "RecordsTestSupport.h"

namespace {

// Leaves the id alone: SetField files the field under its own id argument.
EDSField valued(const ECField& value) {
    EDSField field;
    field.data = value;
    return field;
}

TEST(RecordTest, FieldsAreKeptByIdInUnsignedOrder) {
    AssertRecorder asserts;
    EDSRecord record;
    ASSERT_EQ(0, record.SetField(0x53000006, valued(ECField())));
    ASSERT_EQ(0, record.SetFieldValue(0x41000005, ECField("text")));
    ASSERT_EQ(0, record.SetFieldValue(0x13000008, ECField(5)));
    ASSERT_EQ(0, record.SetField(0x00000001, valued(ECField())));  // no value: any id, silently
    ASSERT_EQ(0, record.SetFieldValue(0xF0000001, ECField()));
    EXPECT_TRUE(asserts.expressions.empty());

    std::vector<ETUINT32> order;
    EDSField* field = nullptr;
    for (ETINT32 rc = record.GetFirstField(&field); rc == 0; rc = record.GetNextField(&field))
        order.push_back(field->id);
    // As a signed number 0xF0000001 would be negative and come first; here it is last.
    EXPECT_EQ((std::vector<ETUINT32>{0x00000001, 0x13000008, 0x41000005, 0x53000006, 0xF0000001}), order);
    EXPECT_EQ(-3, record.GetNextField(&field));
    EXPECT_EQ(nullptr, field);

    // Replacing keeps the count; a value that does not fit its id is reported and stored as it is.
    ASSERT_EQ(0, record.SetFieldValue(0x41000005, ECField(7)));
    EXPECT_EQ(5, record.GetFieldCount());
    EXPECT_TRUE(asserts.saw("dsField.data.GetType() == eFTECString"));
    ASSERT_EQ(0, record.GetField(0x41000005, &field));
    EXPECT_EQ(eFTINT32, field->data.GetType());
    // With a value this id raises an assertion, unlike the empty 0xF0000001 above, but the call
    // still returns 0.
    ASSERT_EQ(0, record.SetFieldValue(0x81000005, ECField(7)));
    EXPECT_TRUE(asserts.saw("EVFALSE"));

    // Absent ids: -3, and the caller's field is left alone.
    EDSField mine = valued(ECField("keep"));
    EXPECT_EQ(-3, record.GetField(0x41000099, mine));
    EXPECT_STREQ("keep", static_cast<const char*>(mine.data));
    // The pointer overload, unlike the copying one, clears the caller's variable on a miss.
    EXPECT_EQ(-3, record.GetField(0x41000099, &field));
    EXPECT_EQ(nullptr, field);

    ECString text;
    EXPECT_EQ(-2, record.ToXML(text));
    EXPECT_EQ(-2, record.FromXML(text));
}

TEST(RecordTest, CopiesAreDeepAndCopyFieldsLeavesTheChildren) {
    EDSRecord source;
    ASSERT_EQ(0, source.SetFieldValue(0x41000001, ECField("one")));
    ASSERT_EQ(0, source.SetFieldValue(0x13000002, ECField(2)));
    EDSRecord copy;
    // This id is absent from source, so a count of 2 after CopyFields shows that old fields are
    // dropped, not merged.
    ASSERT_EQ(0, copy.SetFieldValue(0x41000009, ECField("gone")));
    ECDateTime start;
    ASSERT_EQ(0, start.Set(2009, 3, 2, 10, 0, 0));
    copy.m_RepeatingField.SetStart(start);
    ASSERT_EQ(0, copy.m_RepeatingField.SetRRule("FREQ=DAILY", -1));
    ASSERT_EQ(0, copy.CopyFields(source));
    EXPECT_EQ(2, copy.GetFieldCount());
    EXPECT_TRUE(copy.m_RepeatingField.IsSet());

    // The copy's string is its own.
    EDSField* field = nullptr;
    ASSERT_EQ(0, source.GetField(0x41000001, &field));
    // Writes through the pointer into the field stored in source; a shared string would show
    // "changed" in copy.
    field->data = "changed";
    ASSERT_EQ(0, copy.GetField(0x41000001, &field));
    EXPECT_STREQ("one", static_cast<const char*>(field->data));

    // Copy from a record without children leaves none.
    ASSERT_EQ(0, copy.Copy(source));
    EXPECT_FALSE(copy.m_RepeatingField.IsSet());
    EXPECT_EQ(0, copy.m_Attachments.GetLength());
    EXPECT_EQ(2, copy.GetFieldCount());
}

}  // namespace
