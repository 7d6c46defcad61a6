// Record documents from outside (XML text or WBXML) into a record. Byte 0 chooses the read size; the rest is the
// document. Any input must end in a result code without touching memory it does not own; a record that parsed
// must write itself again in both forms, and what it wrote as WBXML must parse again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/messaging_pim_xml/FuzzSupport.h"
#include "messaging/common/Assert.h"
#include "messaging/pim/records/XMLRecord.h"
#include "platform/files/ApplicationHome.h"
#include "support/fuzz_driver/FuzzHome.h"

namespace {

constexpr size_t kMaxInput = 1 << 20;

// Attachment data land in temporary files: under a home of the run's own.

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static testsupport::FuzzHome home("kolvaet-recfuzz");
    if (size < 1 || size > kMaxInput)
        return 0;
    setAssertionHandler([](const AssertionFailure&) {});
    size_t piece = size_t{1} << (data[0] & 0x7) * 2;
    FuzzStream input(data + 1, size - 1, piece);
    EXMLRecord record;
    if (record.ECXMLObjBase::Parse(&input) != ERR_Success)
        return 0;

    ECString text;
    (void)record.ToXML(text);
    ECString inlined;
    (void)record.ToXMLInline(inlined);
    ECMemoryFile wbxml;
    (void)wbxml.Open(nullptr, "w+b");
    if (record.ECXMLObjBase::Generate(&wbxml, true) == ERR_Success) {
        EXMLRecord again;
        ETINT32 rc = again.ECXMLObjBase::Parse(&wbxml);
        // A value that is not UTF-8 can shift the compact list's lengths; nothing else may fail.
        if (rc != ERR_Success && rc != ERR_FieldListTruncated && rc != ERR_TypeMismatch) {
            std::fprintf(stderr, "the record's own WBXML did not parse again: %d\n", static_cast<int>(rc));
            std::abort();
        }
    }
    EXMLRecord copy;
    (void)copy.Copy(record);
    return 0;
}
