#include "ProvisioningFixture.h"

namespace {

const char* text(EDSRecord& record, ETUINT32 id) {
    EDSField* field = nullptr;
    return record.GetField(id, &field) == 0 ? static_cast<const char*>(field->data) : nullptr;
}

int integer(EDSRecord& record, ETUINT32 id) {
    EDSField* field = nullptr;
    return record.GetField(id, &field) == 0 ? static_cast<int>(field->data) : 0;
}

}  // namespace

I32 RecordingHost::injectInboxRecord(EDSRecord& record, I32* rowId) {
    EmailItem item;
    item.pcToAddr = const_cast<char*>(text(record, 0x43000002));
    item.pcFromAddr = const_cast<char*>(text(record, 0x43000001));
    item.pcSubject = const_cast<char*>(text(record, 0x4300000A));
    item.pcFolder = const_cast<char*>("Inbox");
    item.bIsAmpMessage = true;
    item.lModuleId = integer(record, 0x19000001);
    item.lModuleVersion = integer(record, 0x19000003);
    item.lIconIndex = integer(record, 0x19000005);
    item.pcModuleName = const_cast<char*>(text(record, 0x49000002));
    item.pcOriginalData = const_cast<char*>(text(record, 0x49000004));
    ++injected;
    return InsertEmailIntoDb(&item, rowId, nullptr);
}
