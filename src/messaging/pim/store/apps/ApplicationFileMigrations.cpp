#include "messaging/pim/store/apps/ApplicationFileMigrations.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "messaging/common/DeprecatedScripts.h"
#include "messaging/common/MessagingLog.h"
#include "messaging/common/PlatformGlue.h"
#include "messaging/pim/store/MessageStore.h"
#include "messaging/pim/store/SQLiteTransaction.h"
#include "messaging/pim/store/SqlHelpers.h"
#include "messaging/pim/store/apps/ApplicationMigrations.h"
#include "messaging/pim/store/apps/WidgetFiles.h"
#include "messaging/pim/store/apps/WidgetRecords.h"

namespace {

constexpr UI32 kLogLevelState = 1;  // the messaging log's level for state changes

// printf-style, so the compiler checks each caller's format against its arguments.
[[gnu::format(printf, 1, 2)]] void logLine(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    (void)QdLog(line, kLogLevelState);
}

// A module list, freed on every way out.
struct ModuleList {
    I32* ids = nullptr;
    I32* versions = nullptr;
    int count = 0;
    int rc = kStoreFailure;
    explicit ModuleList(int (*list)(I32**, I32**, int*)) { rc = list(&ids, &versions, &count); }
    ~ModuleList() {
        std::free(ids);
        std::free(versions);
    }
    ModuleList(const ModuleList&) = delete;
    ModuleList& operator=(const ModuleList&) = delete;
};

// A version's stored file names, freed on every way out.
struct FileNames {
    char** names = nullptr;
    I32 count = 0;
    int rc = kStoreFailure;
    FileNames(I32 moduleId, I32 moduleVersion) {
        rc = ReadWidgetFileNamesFromDb(&names, &count, moduleId, moduleVersion);
    }
    ~FileNames() {
        if (names != nullptr)
            FreeStringArray(names, count);
    }
    FileNames(const FileNames&) = delete;
    FileNames& operator=(const FileNames&) = delete;
    std::vector<std::string> list() const {
        std::vector<std::string> out;
        for (I32 i = 0; i < count; ++i)
            out.emplace_back(names[i] != nullptr ? names[i] : "");
        return out;
    }
};

struct StoredFile {
    WidgetFileItem* item = nullptr;
    ~StoredFile() {
        if (item != nullptr)
            FreeWidgetFile(item, 1);
    }
};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isHtmlName(const std::string& name) {
    const std::string l = lower(name);
    return endsWith(l, ".html") || endsWith(l, ".htm");
}

// The files whose names are migrated: pages, scripts and style sheets.
bool isApplicationPageFile(const std::string& name) {
    const std::string l = lower(name);
    return isHtmlName(name) || endsWith(l, ".js") || endsWith(l, ".css");
}

// "/" separators; "." and empty parts dropped.
std::string normalised(const std::string& name) {
    std::string out;
    size_t from = 0;
    std::string slashed = name;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    while (from <= slashed.size()) {
        size_t to = slashed.find('/', from);
        if (to == std::string::npos)
            to = slashed.size();
        const std::string_view part(slashed.data() + from, to - from);
        if (!part.empty() && part != ".") {
            if (!out.empty())
                out += '/';
            out += part;
        }
        from = to + 1;
    }
    return out;
}

// Replaces one stored file by its rewritten content, all or nothing.
int replaceFileContent(I32 moduleId, I32 moduleVersion, const char* name, std::vector<char>& content, UI32 length) {
    SQLiteTransaction transaction;
    if (int rc = transaction.Begin(); rc != 0)
        return rc;
    if (int rc = DeleteFileForWidget(moduleId, moduleVersion, name); rc != kStoreSuccess)
        return rc;  // the transaction rolls back
    WidgetFileItem item;
    item.ModuleId = moduleId;
    item.ModuleVersion = moduleVersion;
    item.FileName = const_cast<char*>(name);  // read only by the insert
    item.FileData = reinterpret_cast<UI8*>(content.data());
    item.FileDataLength = static_cast<I32>(length);
    if (int rc = InsertWidgetFileToDB(&item); rc != kStoreSuccess)
        return rc;
    return transaction.Commit();
}

int migrateScriptsOf(I32 moduleId, I32 moduleVersion) {
    FileNames names(moduleId, moduleVersion);
    if (names.rc != kStoreSuccess)
        return names.rc;
    int result = kStoreSuccess;
    for (const std::string& name : names.list()) {
        if (!isDeprecatedJSFile(name.c_str()))
            continue;
        StoredFile file;
        int rc = ReadWidgetFileFromDb(&file.item, moduleId, moduleVersion, name.c_str());
        if (rc == kStoreNoSuchRow)
            continue;
        if (rc != kStoreSuccess || file.item->FileData == nullptr || file.item->FileDataLength <= 0) {
            if (rc != kStoreSuccess && result == kStoreSuccess)
                result = rc;
            continue;
        }
        UI32 length = static_cast<UI32>(file.item->FileDataLength);
        std::vector<char> rewritten;
        if (!replaceDeprecatedJS(reinterpret_cast<const char*>(file.item->FileData), &length, rewritten))
            continue;
        if (length > static_cast<UI32>(INT32_MAX)) {
            result = result == kStoreSuccess ? kStoreFailure : result;
            continue;
        }
        rc = replaceFileContent(moduleId, moduleVersion, name.c_str(), rewritten, length);
        if (rc != kStoreSuccess) {
            logLine("migrateJSInDB: could not rewrite %s of module id %d, version %d (%d)", name.c_str(), moduleId,
                    moduleVersion, rc);
            if (result == kStoreSuccess)
                result = rc;
        }
    }
    return result;
}

}  // namespace

bool HasAnyModules() {
    ModuleList list(&GetAllModules);
    return list.rc == kStoreSuccess && list.count > 0;
}

bool HasInstalledModules() {
    ModuleList list(&GetInstalledModules);
    return list.rc == kStoreSuccess && list.count > 0;
}

int migrateJSInDB() {
    csLock lock(&DbCriticalSection(), "migrateJSInDB");
    ModuleList modules(&GetAllModules);
    if (modules.rc != kStoreSuccess)
        return modules.rc;
    logLine("migrateJSInDB: Found %d apps in db", modules.count);
    int result = kStoreSuccess;
    for (int i = 0; i < modules.count; ++i) {
        const int rc = migrateScriptsOf(modules.ids[i], modules.versions[i]);
        if (rc != kStoreSuccess && result == kStoreSuccess)
            result = rc;
    }
    if (result == kStoreSuccess)
        SetJSMigrationDone(false);
    logLine("migrateJSInDB finished");
    return result;
}

int migrateFileNamesInDB(I32 moduleId, I32 moduleVersion, I32* renamed) {
    csLock lock(&DbCriticalSection(), "migrateFileNamesInDB");
    if (renamed != nullptr)
        *renamed = 0;
    logLine("migrateFileNamesInDB:  Migrating app with module id %d, version %d", moduleId, moduleVersion);
    FileNames stored(moduleId, moduleVersion);
    if (stored.rc != kStoreSuccess)
        return stored.rc;
    const std::vector<std::string> names = stored.list();

    // The base page: fewest folders above it, the first stored among equals.
    const std::string* base = nullptr;
    size_t baseDepth = 0;
    for (const std::string& name : names) {
        if (!isHtmlName(name))
            continue;
        const std::string n = normalised(name);
        const size_t depth = static_cast<size_t>(std::count(n.begin(), n.end(), '/'));
        if (base == nullptr || depth < baseDepth) {
            base = &name;
            baseDepth = depth;
        }
    }
    I32 changed = 0;
    int result = kStoreSuccess;
    if (base != nullptr) {
        const std::string baseName = normalised(*base);
        const size_t slash = baseName.rfind('/');
        const std::string baseFolder = slash == std::string::npos ? std::string() : baseName.substr(0, slash + 1);
        std::vector<std::string> taken = names;
        for (const std::string& name : names) {
            if (!isApplicationPageFile(name))
                continue;
            std::string target = normalised(name);
            if (!baseFolder.empty() && target.compare(0, baseFolder.size(), baseFolder) == 0)
                target.erase(0, baseFolder.size());
            if (target == name || target.empty())
                continue;
            if (std::find(taken.begin(), taken.end(), target) != taken.end() || !IsSafeWidgetFileName(target.c_str())) {
                logLine("migrateFileNamesInDB:  keeping %s (%s is taken or not allowed)", name.c_str(), target.c_str());
                continue;
            }
            I32 rows = 0;
            const int rc = UpdateWidgetFileNameInDB(moduleId, moduleVersion, name.c_str(), target.c_str(), &rows);
            if (rc != kStoreSuccess) {
                if (result == kStoreSuccess)
                    result = rc;
                continue;
            }
            taken.push_back(target);
            taken.erase(std::find(taken.begin(), taken.end(), name));
            ++changed;
        }
    }
    logLine("migrateFileNamesInDB:  Finished migrating %d file names for module id: %d, version: %d", changed, moduleId,
            moduleVersion);
    if (renamed != nullptr)
        *renamed = changed;
    return result;
}

int migrateFileNamesInDB() {
    csLock lock(&DbCriticalSection(), "migrateFileNamesInDB");
    ModuleList modules(&GetInstalledModules);
    if (modules.rc != kStoreSuccess)
        return modules.rc;
    logLine("migrateFileNamesInDB: Found %d apps in db", modules.count);
    int result = kStoreSuccess;
    for (int i = 0; i < modules.count; ++i) {
        const I32 id = modules.ids[i];
        const I32 version = modules.versions[i];
        if (!IsModuleFileNameMigrationNeeded(id, version))
            continue;
        const int rc = migrateFileNamesInDB(id, version);
        if (rc == kStoreSuccess)
            SetModuleFileNameMigrationDone(id, version, false);
        else if (result == kStoreSuccess)
            result = rc;
    }
    if (result == kStoreSuccess)
        SetFileNameMigrationDone(false);
    logLine("migrateFileNamesInDB: Finished");
    return result;
}

void InstallApplicationFileMigrations() {
    SetApplicationMigrationRoutines({[] { (void)migrateJSInDB(); }, [] { (void)migrateFileNamesInDB(); }});
}
