#include "engine/core/sync/CVSyncInfo.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "engine/core/CVCurrent.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVMemory.h"
#include "engine/core/CVParmList.h"
#include "engine/core/db/CVCatalog.h"
#include "engine/core/db/CVDatabase.h"

namespace {

constexpr unsigned kLookup = kCVLookupMarkUsed | kCVLookupMarkOverridden;
const char kSecretShown[] = "***";

void wipe(std::string* s) {
    if (!s->empty()) {
        cvWipe(s->data(), s->size());
    }
    s->clear();
}

bool lowerContains(const char* name, const char* marker) {
    std::string lowered(name);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered.find(marker) != std::string::npos;
}

// Names whose values are passwords: never shown by the option readers.
bool isPasswordName(const char* name) {
    return lowerContains(name, "pwd") || lowerContains(name, "passwd") || lowerContains(name, "password");
}

// Splits a list of names at blanks, commas and tabs; a name may be quoted with " or '. False for an
// unterminated quote.
bool splitNames(const std::string& text, std::vector<std::string>* out) {
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == ' ' || c == ',' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '"' || c == '\'') {
            size_t end = text.find(c, i + 1);
            if (end == std::string::npos) {
                return false;
            }
            out->push_back(text.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = text.find_first_of(" ,\t", i);
        if (end == std::string::npos)
            end = text.size();
        out->push_back(text.substr(i, end - i));
        i = end;
    }
    return true;
}

// A value as it can be written into parameter text: quoted when it could not be read back unquoted.
std::string quoted(const std::string& value, char quote = 0) {
    // Bare, a parenthesis would open a group when the text is read back ("Publications=a(b"), as a brace does.
    if (quote == 0 && (value.empty() || (cvParmValueIsPlain(value.c_str(), static_cast<int>(value.size())) == 1 &&
                                         value.find_first_of("()") == std::string::npos))) {
        return value;
    }
    if (quote == 0) {
        quote = value.find('"') == std::string::npos ? '"' : '\'';
    }
    return std::string(1, quote) + value + std::string(1, quote);
}

bool badSync(const char* parameter) {
    cvSetErrorText(kCVErrSyncInfoInvalid, parameter);
    return false;
}

bool badProfile(const char* profileName, const char* parameter) {
    cvSetErrorText2(kCVErrBadProfileText, profileName ? profileName : "", parameter);
    return false;
}

std::string listText(const CVParmList& list) {
    size_t need = list.ToText(nullptr, 0, ';');
    std::string out(need, '\0');
    list.ToText(out.data(), need, ';');
    out.resize(need ? need - 1 : 0);
    return out;
}

// Builds the upload order: listed tables first, then every user table in handle order; a table's parents
// (the tables its foreign keys reference) are placed before it.
void placeTable(CVDatabase* db, uint16_t handle, std::vector<uint8_t>* state, std::vector<uint16_t>* order) {
    if ((*state)[handle] != 0) {
        return;  // placed, or being placed (a cycle of foreign keys)
    }
    (*state)[handle] = 1;
    for (const CVIndexDescriptor& index : db->userTables[handle]->indexes) {
        if ((index.flags & kCVIndexForeignKey) && index.refTable < db->userTables.size() && index.refTable != handle) {
            placeTable(db, index.refTable, state, order);
        }
    }
    (*state)[handle] = 2;
    order->push_back(handle);
}

bool buildUploadOrder(CVDatabase* db, CVSyncExtraParms* extra) {
    std::vector<std::string> names;
    if (!splitNames(extra->tableOrder, &names)) {
        cvSetErrorText(kCVErrParmSyntax, "TableOrder (table_order)");
        return false;
    }
    std::vector<uint16_t> listed;
    for (const std::string& name : names) {
        uint8_t scanKind = 0;
        uint16_t handle = cvFindTableByName(db, name.data(), name.size(), &scanKind);
        if (handle >= db->userTables.size() || scanKind != 0) {
            cvSetErrorText(kCVErrUnknownTable, name.c_str());
            return false;
        }
        if (std::find(listed.begin(), listed.end(), handle) != listed.end()) {
            cvSetErrorText(kCVErrTableListedTwice, name.c_str());
            return false;
        }
        listed.push_back(handle);
    }
    std::vector<uint8_t> state(db->userTables.size(), 0);
    std::vector<uint16_t> order;
    for (uint16_t handle : listed) {
        placeTable(db, handle, &state, &order);
    }
    for (uint16_t handle = 0; handle < db->userTables.size(); ++handle) {
        placeTable(db, handle, &state, &order);
    }
    extra->uploadOrder = std::move(order);
    return true;
}

// --- merge ---

bool mergeLists(const char* profileName, CVParmList* profile, CVParmList* overrides);

bool mergeDotted(const char* profileName, CVParmList* profile, const CVParm* first,
                 const std::vector<const CVParm*>& occurrences) {
    std::string name = first->name;
    size_t dot = name.find('.');
    std::string parent = name.substr(0, dot), child = name.substr(dot + 1);
    CVParm* target = profile->FindFirst(parent.c_str(), 0);
    if (!target) {
        return badProfile(profileName, name.c_str());
    }
    const char* head = nullptr;
    const char* inner = nullptr;
    int rc = target->GetGroup(&head, &inner);
    std::string headText, innerText;
    if (rc == kCVParmOk) {
        headText = head;
        innerText = inner;
    } else if (rc == kCVParmNone) {
        headText = target->value;
    } else {
        return badProfile(profileName, parent.c_str());
    }
    CVParmList innerList, innerOverrides;
    if (innerList.ParseCopy(innerText.data(), innerText.size()) != kCVParmOk) {
        return badProfile(profileName, parent.c_str());
    }
    for (const CVParm* occurrence : occurrences) {
        if (innerOverrides.Add(child.c_str(), occurrence->value, true) != kCVParmOk) {
            cvSetError(kCVErrOutOfMemory);
            return false;
        }
        innerOverrides.entry(innerOverrides.count() - 1)->quote = occurrence->quote;
    }
    if (!mergeLists(profileName, &innerList, &innerOverrides)) {
        return false;
    }
    std::string merged = listText(innerList);
    if (!merged.empty() && merged.back() == ';')
        merged.pop_back();
    std::string value = headText + "{" + merged + "}";
    std::string parentName = target->name;
    if (profile->InsertBefore(parentName.c_str(), value.c_str(), target, true) != kCVParmOk) {
        cvSetError(kCVErrOutOfMemory);
        return false;
    }
    profile->Remove(target);
    wipe(&value);
    wipe(&merged);
    return true;
}

bool mergeLists(const char* profileName, CVParmList* profile, CVParmList* overrides) {
    std::vector<bool> done(overrides->count(), false);
    for (size_t i = 0; i < overrides->count(); ++i) {
        if (done[i])
            continue;
        const CVParm* first = overrides->entry(i);
        std::vector<const CVParm*> occurrences;
        for (size_t j = i; j < overrides->count(); ++j) {
            if (!done[j] && overrides->entry(j)->NameEquals(first->name)) {
                occurrences.push_back(overrides->entry(j));
                done[j] = true;
            }
        }
        bool removes = occurrences.back()->value[0] == '\0';
        std::vector<const CVParm*> existing;
        for (size_t k = 0; k < profile->count(); ++k) {
            if (profile->entry(k)->NameEquals(first->name))
                existing.push_back(profile->entry(k));
        }
        if (!existing.empty()) {
            if (!removes) {
                for (const CVParm* occurrence : occurrences) {
                    if (occurrence->value[0] != '\0' &&
                        profile->InsertCopyBefore(occurrence, existing.front()) != kCVParmOk) {
                        cvSetError(kCVErrOutOfMemory);
                        return false;
                    }
                }
            }
            for (const CVParm* old : existing)
                profile->Remove(old);
        } else if (std::strchr(first->name, '.')) {
            if (!mergeDotted(profileName, profile, first, occurrences)) {
                return false;
            }
        } else if (!removes) {
            for (const CVParm* occurrence : occurrences) {
                if (occurrence->value[0] != '\0' && profile->AddCopy(occurrence) != kCVParmOk) {
                    cvSetError(kCVErrOutOfMemory);
                    return false;
                }
            }
        }
    }
    return true;
}

// --- option reading ---

// The value as shown: passwords masked, secrets inside a braces list masked too.
std::string shownValue(CVParm* p);

std::string maskedListText(const std::string& text, bool* ok) {
    CVParmList list;
    if (list.ParseCopy(text.data(), text.size()) != kCVParmOk) {
        *ok = false;
        return std::string();
    }
    std::string out;
    for (size_t i = 0; i < list.count(); ++i) {
        CVParm* p = list.entry(i);
        out += p->name;
        out += '=';
        out += shownValue(p);
        out += ';';
    }
    return out;
}

std::string shownValue(CVParm* p) {
    if (isPasswordName(p->name)) {
        return kSecretShown;
    }
    const char* head = nullptr;
    const char* inner = nullptr;
    if (p->quote == 0 && p->GetGroup(&head, &inner) == kCVParmOk) {
        bool ok = true;
        std::string masked = maskedListText(inner, &ok);
        if (!ok) {
            return kSecretShown;  // cannot tell what the list holds: show none of it
        }
        if (!masked.empty() && masked.back() == ';')
            masked.pop_back();
        return std::string(head) + "{" + masked + "}";
    }
    return p->quote ? std::string(1, p->quote) + p->value + std::string(1, p->quote) : std::string(p->value);
}

}  // namespace

CVSecretText& CVSecretText::operator=(const CVSecretText& other) {
    if (this != &other) {
        assign(other.text_);
    }
    return *this;
}

CVSecretText::~CVSecretText() {
    wipe(&text_);
}

void CVSecretText::assign(const std::string& text) {
    wipe(&text_);
    text_ = text;
}

void cvSyncInfoInit(CVSyncInfo* info) {
    *info = CVSyncInfo{};
    info->sendColumnNames = 1;
    info->initVerify = info;
}

bool cvSyncParmsParse(const std::string& text, CVSyncExtraParms* extra) {
    *extra = CVSyncExtraParms{};
    uint8_t errorsBefore = cvCurrent().errorCount;
    std::unique_ptr<CVParmList> list = cvParseParmString(text.data(), static_cast<int>(text.size()));
    if (!list) {
        return false;
    }
    struct Switch {
        const char* name;
        uint8_t* field;
    } switches[] = {{"AllowDownloadDupRows", &extra->allowDownloadDupRows},
                    {"CheckpointStore", &extra->checkpointStore},
                    {"DisableConcurrency", &extra->disableConcurrency}};
    for (const Switch& s : switches) {
        CVParm* p = list->FindEffective(s.name, kLookup);
        if (!p)
            continue;
        bool value = false;
        if (p->GetBool(&value) != kCVParmOk) {
            cvSetErrorText2(kCVErrBadParmValue, p->value, s.name);
        }
        *s.field = value ? 1 : 0;
    }
    if (CVParm* p = list->FindEffective("TableOrder", kLookup)) {
        extra->tableOrder = p->value;
    }
    list->ReportUnused();
    return cvCurrent().errorCount == errorsBefore;
}

bool cvSyncInfoCheck(CVDatabase* db, const CVSyncInfo* info, CVSyncExtraParms* extra) {
    if (info->initVerify != info) {
        return badSync("init_verify");
    }
    int exclusive = (info->downloadOnly ? 1 : 0) + (info->uploadOnly ? (info->continueDownload ? 2 : 1) : 0) +
                    (info->continueDownload && !info->uploadOnly ? 1 : 0) + (info->ping ? 1 : 0);
    if (exclusive >= 2) {
        return badSync(info->ping           ? "Ping"
                       : info->downloadOnly ? "DownloadOnly (download_only)"
                                            : "UploadOnly (upload_only)");
    }
    if (info->userName.empty()) {
        return badSync("TessaroUid (user_name)");
    }
    if (extra && db && !buildUploadOrder(db, extra)) {
        return false;
    }
    if (info->continueDownload) {
        return true;
    }
    if (info->version.empty()) {
        return badSync("ScriptVersion (version)");
    }
    if (db && cvParsePublicationList(db, info->publications.c_str(), false) == 0) {
        return badSync("Publications");
    }
    for (const auto& parm : info->authParms) {
        if (!parm) {
            return badSync("AuthParms (auth_parms)");
        }
    }
    return true;
}

bool cvSyncInfoValidate(CVDatabase* db, const CVSyncInfo* info, CVSyncExtraParms* extra) {
    if (info->initVerify != info) {
        return badSync("init_verify");
    }
    CVSyncExtraParms local;
    CVSyncExtraParms* block = extra ? extra : &local;
    int32_t before = cvCurrentSqlCode();
    if (!cvSyncParmsParse(info->additionalParms, block)) {
        if (before >= 0) {
            cvErrorFlushPending();  // the record is what is invalid: say which field
        }
        return badSync("additional_parms");
    }
    return cvSyncInfoCheck(db, info, block);
}

std::unique_ptr<CVSyncInfo> cvSyncInfoFromText(const char* profileName, const char* text, long length) {
    std::unique_ptr<CVParmList> list = cvParseParmString(text, static_cast<int>(length));
    if (!list) {
        return nullptr;
    }
    std::unique_ptr<CVSyncInfo> info;
    try {
        info = std::make_unique<CVSyncInfo>();
    } catch (const std::bad_alloc&) {
        cvSetError(kCVErrOutOfMemory);
        return nullptr;
    }
    cvSyncInfoInit(info.get());
    info->initVerify = info.get();

    auto text_ = [&](const char* name, std::function<void(const std::string&)> set) {
        if (CVParm* p = list->FindEffective(name, kLookup))
            set(p->value);
    };
    text_("TessaroUid", [&](const std::string& v) { info->userName = v; });
    text_("TessaroPwd", [&](const std::string& v) { info->password.assign(v); });
    text_("NewTessaroPwd", [&](const std::string& v) { info->newPassword.assign(v); });
    text_("ScriptVersion", [&](const std::string& v) { info->version = v; });
    text_("Publications", [&](const std::string& v) { info->publications = v; });

    struct Switch {
        const char* name;
        uint8_t* field;
    } switches[] = {{"UploadOnly", &info->uploadOnly},
                    {"DownloadOnly", &info->downloadOnly},
                    {"SendDownloadACK", &info->sendDownloadAck},
                    {"SendColumnNames", &info->sendColumnNames},
                    {"Ping", &info->ping},
                    {"KeepPartialDownload", &info->keepPartialDownload},
                    {"ContinueDownload", &info->continueDownload}};
    for (const Switch& s : switches) {
        CVParm* p = list->FindEffective(s.name, kLookup);
        if (!p)
            continue;
        bool value = false;
        if (p->GetBool(&value) != kCVParmOk) {
            badProfile(profileName, s.name);
            return nullptr;
        }
        *s.field = value ? 1 : 0;
    }
    for (const char* name : {"AllowDownloadDupRows", "CheckpointStore", "DisableConcurrency", "TableOrder"}) {
        if (CVParm* p = list->FindEffective(name, kLookup)) {
            info->additionalParms += std::string(name) + "=" + quoted(p->value, p->quote) + ";";
        }
    }
    if (CVParm* p = list->FindEffective("AuthParms", kLookup)) {
        std::vector<std::string> parts;
        if (!splitNames(p->value, &parts)) {
            badProfile(profileName, "AuthParms");
            return nullptr;
        }
        for (std::string& part : parts)
            info->authParms.emplace_back(std::move(part));
    }
    if (CVParm* p = list->FindEffective("Stream", kLookup)) {
        const char* head = nullptr;
        const char* inner = nullptr;
        int rc = p->quote ? kCVParmNone : p->GetGroup(&head, &inner);
        if (rc == kCVParmOk) {
            info->stream = head;
            info->streamParms.assign(inner);
            info->streamOpener = p->value[std::strlen(head)];
        } else if (rc == kCVParmNone) {
            info->stream = p->value;
        } else {
            badProfile(profileName, "Stream");
            return nullptr;
        }
    }
    for (size_t i = 0; i < list->count(); ++i) {
        const CVParm* p = list->entry(i);
        if (p->flags & kCVParmUnused) {
            badProfile(profileName, p->name);
            return nullptr;
        }
    }
    return info;
}

std::string cvSyncInfoToText(const CVSyncInfo* info) {
    std::string out;
    auto item = [&](const char* name, const std::string& value) {
        if (!value.empty())
            out += std::string(name) + "=" + quoted(value) + ";";
    };
    item("TessaroUid", info->userName);
    item("TessaroPwd", info->password.str());
    item("NewTessaroPwd", info->newPassword.str());
    item("ScriptVersion", info->version);
    item("Publications", info->publications);
    struct Switch {
        const char* name;
        uint8_t value;
        uint8_t byDefault;
    } switches[] = {{"UploadOnly", info->uploadOnly, 0},
                    {"DownloadOnly", info->downloadOnly, 0},
                    {"SendDownloadACK", info->sendDownloadAck, 0},
                    {"SendColumnNames", info->sendColumnNames, 1},
                    {"Ping", info->ping, 0},
                    {"KeepPartialDownload", info->keepPartialDownload, 0},
                    {"ContinueDownload", info->continueDownload, 0}};
    for (const Switch& s : switches) {
        if ((s.value != 0) != (s.byDefault != 0))
            out += std::string(s.name) + (s.value ? "=1;" : "=0;");
    }
    if (!info->stream.empty()) {
        // A quoted stream value is kept whole, separators and braces included: it is written quoted again, or it
        // would read back as other parameters or as a stream with parameters.
        if (info->streamParms.empty())
            out += "Stream=" + quoted(info->stream);
        else
            out += "Stream=" + info->stream + info->streamOpener + info->streamParms.str() +
                   (info->streamOpener == '(' ? ')' : '}');
        out += ";";
    }
    if (!info->authParms.empty()) {
        out += "AuthParms=";
        for (size_t i = 0; i < info->authParms.size(); ++i) {
            if (i)
                out += ",";
            const std::string& part = info->authParms[i] ? *info->authParms[i] : std::string();
            bool needsQuotes = part.empty() || part.find_first_of(" ,\t;\"'") != std::string::npos;
            out += needsQuotes ? quoted(part, part.find('"') == std::string::npos ? '"' : '\'') : part;
        }
        out += ";";
    }
    if (!info->additionalParms.empty()) {
        out += info->additionalParms;
        if (out.back() != ';')
            out += ";";
    }
    return out;
}

bool cvSyncProfileValidate(const char* profileName, const char* text, long length) {
    return cvSyncInfoFromText(profileName, text, length) != nullptr;
}

bool cvSyncProfileMergeParms(const char* profileName, std::string* profileText, const char* overrides,
                             long overridesLength) {
    std::unique_ptr<CVParmList> profile = cvParseParmString(profileText->data(), static_cast<int>(profileText->size()));
    if (!profile) {
        return false;
    }
    std::unique_ptr<CVParmList> changes =
        cvParseParmString(overrides ? overrides : "", overrides ? static_cast<int>(overridesLength) : 0);
    if (!changes) {
        return false;
    }
    if (!mergeLists(profileName, profile.get(), changes.get())) {
        return false;
    }
    std::string merged = listText(*profile);
    wipe(profileText);
    *profileText = std::move(merged);
    return true;
}

std::optional<std::string> cvSyncProfileOption(const std::string& profileText, uint32_t index,
                                               const std::string& optionName, bool byIndex) {
    bool whole = byIndex ? index == 0 : optionName == "*";
    CVParmList list;
    if (list.ParseCopy(profileText.data(), profileText.size()) != kCVParmOk) {
        return std::nullopt;  // a text that cannot be read could hide a password anywhere
    }
    if (whole) {
        bool ok = true;
        std::string text = maskedListText(profileText, &ok);
        return ok ? std::optional<std::string>(text) : std::nullopt;
    }
    if (!byIndex) {
        size_t dot = optionName.find('.');
        CVParm* p = list.FindEffective(optionName.substr(0, dot).c_str(), 0);
        if (!p)
            return std::nullopt;
        if (dot == std::string::npos)
            return shownValue(p);
        const char* head = nullptr;
        const char* inner = nullptr;
        if (p->GetGroup(&head, &inner) != kCVParmOk)
            return std::nullopt;
        CVParmList innerList;
        if (innerList.ParseCopy(inner, std::strlen(inner)) != kCVParmOk)
            return std::nullopt;
        CVParm* child = innerList.FindEffective(optionName.substr(dot + 1).c_str(), 0);
        if (!child)
            return std::nullopt;
        return shownValue(child);
    }
    uint32_t n = 0;
    for (size_t i = 0; i < list.count(); ++i) {
        CVParm* p = list.entry(i);
        if (++n == index)
            return std::string(p->name) + "=" + shownValue(p);
        const char* head = nullptr;
        const char* inner = nullptr;
        if (p->quote == 0 && p->GetGroup(&head, &inner) == kCVParmOk) {
            CVParmList innerList;
            if (innerList.ParseCopy(inner, std::strlen(inner)) != kCVParmOk)
                continue;
            for (size_t k = 0; k < innerList.count(); ++k) {
                CVParm* child = innerList.entry(k);
                if (++n == index)
                    return std::string(p->name) + "." + child->name + "=" + shownValue(child);
            }
        }
    }
    return std::nullopt;
}

size_t cvSyncProfileGetOption(const char* profileText, char* buffer, size_t size, uint32_t index,
                              const char* optionName, bool byIndex) {
    std::optional<std::string> value =
        cvSyncProfileOption(profileText ? profileText : "", index, optionName ? optionName : "", byIndex);
    if (!value || size == 0) {
        return 0;
    }
    size_t n = value->size();
    if (n > size - 1) {
        n = size - 1;
        cvSetErrorText(kCVWarnNameTruncated, optionName ? optionName : "");
    }
    std::memcpy(buffer, value->data(), n);
    buffer[n] = '\0';
    wipe(&*value);
    return n;
}

int cvRowSyncOperation(uint16_t rowFlags, uint8_t ownerState, bool allSyncTable) {
    const uint16_t tx = rowFlags & kCVRowTxMask;
    uint16_t del = rowFlags & kCVRowDeleteMask;
    const uint16_t history = rowFlags & kCVRowHistoryMask;
    const uint16_t syncCommit = rowFlags & kCVRowSyncCommitMask;
    if (del == kCVRowDeletedNoUpload && history == 0)
        return 0;
    if (tx == kCVRowTxSending)
        return 0;
    if (syncCommit == 0) {
        if (ownerState != kCVOwnerCommitted) {
            if (tx == kCVRowTxInserted)
                return 0;
            if (allSyncTable)
                return 1;
            if (history == 0)
                return 0;
            del = 0;
        }
        switch (del) {
            case 0:
                return 1;
            case kCVRowDeleted:
                return 2;
            case kCVRowDeletedNoUpload:
                return 6;
            default:
                return 2;
        }
    }
    if (syncCommit == kCVRowSyncCommitUpload)
        return history ? 1 : 2;
    return 0;
}
