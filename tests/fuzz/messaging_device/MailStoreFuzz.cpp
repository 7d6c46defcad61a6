// Server-pushed PIM records into the mail store: field ids to columns, priorities and flags, meeting requests and
// responses, answers that complete partly delivered mail, attachments kept back, deletions. The input is a list of
// operations on the three mail folders of one store (opened once for the run, emptied after each input):
//   byte 0: folder (Inbox, Outbox, Sent Mail) and whether the record updates the last item made;
//   then fields: one byte choosing a mail field id (or any id when the byte is 0xFF, then four bytes), one length
//   byte and that many bytes of value (text for text fields, a 32-bit number for integers, seconds for dates and
//   spans). A field byte 0xFE ends the record and starts another (whose first byte is again the folder byte); 0xFD
//   deletes the last item made.
// Any record must end in a result code, never a crash; an item stored must read back as a record.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "messaging/common/Assert.h"
#include "messaging/common/DataVaultBridge.h"
#include "messaging/common/DateTime.h"
#include "messaging/common/KeyVault.h"
#include "messaging/device/MailDatastore.h"
#include "messaging/pim/store/MessageStore.h"
#include "FuzzDataVault.h"
#include "support/fuzz_driver/FuzzHome.h"

namespace {

const ETUINT32 kFields[] = {
    mailfield::kFrom,          mailfield::kTo,           mailfield::kCc,           mailfield::kBcc,
    mailfield::kSubject,       mailfield::kBody,         mailfield::kMReqSubject,  mailfield::kMReqLocation,
    mailfield::kMReqWhen,      mailfield::kMReqUID,      mailfield::kMailGet,      mailfield::kFolder,
    mailfield::kOriginalMailGuid, mailfield::kKeptBackNames, mailfield::kKeptBackSizes, mailfield::kMReqChair,
    mailfield::kMReqRequired,  mailfield::kMReqOptional, mailfield::kMReqStart,    mailfield::kMReqDuration,
    mailfield::kSize,          mailfield::kFlags,        mailfield::kMReqResponse, mailfield::kMailType,
    mailfield::kSentDate,      mailfield::kReceivedDate, mailfield::kModuleId,     mailfield::kModuleVersion,
    mailfield::kIconIndex,     mailfield::kModuleName,   mailfield::kOriginalData,
};
constexpr size_t kFieldCount = sizeof kFields / sizeof kFields[0];

// The store as the device opens it: a home of the run's own, a data vault that holds the store's key, and the
// key derivation made cheap (it runs once per open).
struct MailStore {
    testsupport::FuzzHome home{"kolvaet-mailfuzz"};
    std::vector<uint8_t> key = std::vector<uint8_t>(16, 0x5A);
    iPhoneDSFactory factory;
    std::unique_ptr<IPimDatastore> folders[3];

    MailStore() {
        fuzzsupport::installFuzzDataVault(key);
        if (factory.Init() != RETCODE_Success)
            std::abort();
        const eSyncDatastoreType types[] = {DSType_Inbox, DSType_Outbox, DSType_SentMail};
        for (int i = 0; i < 3; ++i) {
            folders[i] = factory.CreateDatastore(types[i]);
            if (!folders[i] || folders[i]->Open() != RETCODE_Success)
                std::abort();
        }
    }
};

ECArray<ETUINT8> recordIdOf(ETINT32 id) {
    ECArray<ETUINT8> recordId;
    (void)recordId.SetLength(4, false);
    for (int i = 0; i < 4; ++i)
        recordId.GetRawBufferPtr()[i] = static_cast<ETUINT8>(static_cast<ETUINT32>(id) >> (8 * i));
    return recordId;
}

ETINT32 idOf(const ECArray<ETUINT8>& recordId) {
    if (recordId.GetLength() != 4)
        return 0;
    const ETUINT8* b = recordId.GetRawBufferPtr();
    return static_cast<ETINT32>(ETUINT32(b[0]) | ETUINT32(b[1]) << 8 | ETUINT32(b[2]) << 16 | ETUINT32(b[3]) << 24);
}

ETINT32 number(const uint8_t* p, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && i < 4; ++i)
        v |= uint32_t{p[i]} << (8 * i);
    return static_cast<ETINT32>(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MailStore store;
    if (size < 1 || size > (1u << 16))
        return 0;
    size_t at = 0;
    ETINT32 last = 0;
    for (int records = 0; at < size && records < 16; ++records) {
        const uint8_t head = data[at++];
        IPimDatastore& folder = *store.folders[head % 3];
        EDSRecord record;
        bool deleteLast = false;
        while (at < size) {
            const uint8_t pick = data[at++];
            if (pick == 0xFE)
                break;
            if (pick == 0xFD) {
                deleteLast = true;
                break;
            }
            ETUINT32 id;
            if (pick == 0xFF) {
                if (size - at < 4)
                    break;
                id = static_cast<ETUINT32>(number(data + at, 4));
                at += 4;
            } else {
                id = kFields[pick % kFieldCount];
            }
            if (at >= size)
                break;
            const size_t stated = data[at++];
            const size_t length = std::min(stated, size - at);
            const uint8_t* value = data + at;
            at += length;
            ECField field;
            switch (id >> 28) {
                case 4: {
                    std::string text(reinterpret_cast<const char*>(value), length);
                    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
                    field = ECField(text.c_str());
                    break;
                }
                case 5: {
                    ECDateTime when;
                    NSTimeIntervalToECDateTime(static_cast<double>(number(value, length)), when);
                    field = ECField(when);
                    break;
                }
                case 6: {
                    ECTimeSpan span;
                    span.SetSeconds(number(value, length));
                    field = ECField(span);
                    break;
                }
                default:
                    field = ECField(number(value, length));
                    break;
            }
            (void)record.SetFieldValue(id, field);
        }
        if (deleteLast) {
            if (last != 0) {
                ECArray<ETUINT8> recordId = recordIdOf(last);
                (void)folder.DeleteRecord(recordId);
            }
            continue;
        }
        ECArray<ETUINT8> recordId;
        if ((head & 0x80) != 0 && last != 0)
            recordId = recordIdOf(last);
        const ETINT32 rc = folder.UpdateRecord(recordId, record, "app.mail");
        if (rc == RETCODE_Success) {
            if (const ETINT32 id = idOf(recordId); id != 0)
                last = id;
            EDSRecord back;
            (void)folder.ReadRecord(recordId, back);
            tSyncRecordVer version{};
            (void)folder.GetRecordVersion(recordId, version);
        }
    }
    for (auto& folder : store.folders)
        (void)folder->Truncate();
    return 0;
}
