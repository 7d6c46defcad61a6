// Connection and creation parameters into the open-parameter block.
#include <cstring>

#include "engine/core/CVCollation.h"
#include "engine/core/CVErrorPost.h"
#include "engine/core/CVParmList.h"
#include "engine/core/db/CVDatabase.h"
#include "engine/core/storage/CVCipher.h"

CVOpenInfo::CVOpenInfo() = default;
CVOpenInfo::~CVOpenInfo() = default;

namespace {

std::optional<uint64_t> readSize(CVParmList* list, int id) {
    uint32_t value = 0;
    if (cvParmGetUnsigned(list, id, &value) == 0) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool cvOpenInfoInit(CVOpenInfo* info, const char* connection, const char* creation) {
    info->connection = cvParseParmCString(connection ? connection : "");
    if (!info->connection) {
        return false;
    }
    cvParmMarkPlatforms(info->connection.get());
    if (creation) {
        info->creation = cvParseParmCString(creation);
        if (!info->creation) {
            info->connection.reset();
            return false;
        }
        cvParmMarkPlatforms(info->creation.get());
    }
    return true;
}

void cvOpenInfoReadConnection(CVOpenInfo* info) {
    CVParmList* list = info->connection.get();
    info->cacheSize = readSize(list, kCVParmCacheSize);
    info->cacheMinSize = readSize(list, kCVParmCacheMinSize);
    info->cacheMaxSize = readSize(list, kCVParmCacheMaxSize);
    if (info->cacheMaxSize && info->cacheMinSize && *info->cacheMaxSize < *info->cacheMinSize) {
        cvParmReportBad(list, kCVParmCacheMinSize);
    } else {
        if (info->cacheMaxSize && info->cacheSize && *info->cacheSize > *info->cacheMaxSize) {
            cvParmReportBad(list, kCVParmCacheSize);
        }
        if (info->cacheSize && info->cacheMinSize && *info->cacheMinSize > *info->cacheSize) {
            cvParmReportBad(list, kCVParmCacheMinSize);
        }
    }
    uint32_t reserve = 0;
    (void)cvParmGetUnsigned(list, kCVParmReserveSize, &reserve);  // absent or bad (posted): the default 0
    info->reserveSize = reserve;
    info->disableRowCache = cvParmGetBool(list, kCVParmDisableRowCache);
    info->dbKey = cvParmGetStringChecked(list, kCVParmDbKey, 1, 0);
    info->encryptionLibrary = cvParmGetString(list, kCVParmEncryptionLibrary);
    info->dbName = cvParmGetStringChecked(list, kCVParmDbn, 1, 128);
    info->uid = cvParmGetString(list, kCVParmUid);
    info->pwd = cvParmGetString(list, kCVParmPwd);
    info->con = cvParmGetStringChecked(list, kCVParmCon, 1, 128);
    info->commitFlush = cvParmGetChoice(list, kCVParmCommitFlush, "immediate\0delayed\0grouped\0on_checkpoint\0");
    info->flushToStorage = (cvParmGetLetters(list, kCVParmDbFlags, "c") & 1) == 0;
    if (const char* dbf = cvParmGetString(list, kCVParmDbf)) {
        info->path = dbf;
    }
    if (const char* temp = cvParmGetString(list, kCVParmTempDir)) {
        info->tempDir = temp;
    }
    if (const char* mirror = cvParmGetString(list, kCVParmMirrorFile)) {
        info->mirrorPath = mirror;
    }
    // Accepted for compatibility, without effect here.
    for (int id : {kCVParmDlog, kCVParmStart, kCVParmLinks, kCVParmSyncProfile, kCVParmAutostopLinger}) {
        cvParmGetString(list, id);
    }
}

void cvOpenInfoReadCreation(CVOpenInfo* info) {
    info->creating = true;
    CVParmList* list = info->creation ? info->creation.get() : info->connection.get();
    CVCreateInfo& c = info->create;
    c.dbFlags = 0;
    if (cvParmGetBool(list, kCVParmFips)) {
        c.dbFlags |= 0x02;
    }
    if (cvParmGetBool(list, kCVParmObfuscate)) {
        c.dbFlags |= 0x04;
    }
    const char* collation = cvParmGetString(list, kCVParmCollation);
    if (cvParmGetBool(list, kCVParmUtf8Encoding)) {
        c.dbFlags |= 0x08;
    }
    c.dbFlags |= (cvParmGetLetters(list, kCVParmClusterMode, "rbs") & 7) << 4;
    if (cvParmGetBool(list, kCVParmExposeRemoteId)) {
        c.dbFlags |= 0x80;
    }
    c.caseRespect = cvParmGetChoice(list, kCVParmCase, "ignore\0respect\0") == 1;
    c.maxHashSize = cvParmGetUnsignedInRange(list, kCVParmMaxHashSize, 0, 32);
    c.checksumLevel = static_cast<uint8_t>(cvParmGetUnsignedInRange(list, kCVParmChecksumLevel, 0, 2));
    uint32_t pageSize = 4096;
    if (cvParmGetUnsigned(list, kCVParmPageSize, &pageSize) == 0) {
        pageSize = 4096;
    }
    if (pageSize != 1024 && pageSize != 2048 && pageSize != 4096 && pageSize != 8192 && pageSize != 16384) {
        cvSetError(kCVErrBadPageSize);
        pageSize = 4096;
    }
    c.pageSize = static_cast<uint16_t>(pageSize);
    if (collation) {
        c.collation = cvCollationByName(collation);
        if (!c.collation) {
            cvSetErrorText(kCVErrUnknownCollation, collation);
        } else {
            c.collationName = c.collation->name;
            if (c.collation->IsUtf8Bin()) {
                c.dbFlags |= 0x08;
            }
        }
    }
    const int textIds[8] = {kCVParmDateFormat, kCVParmDateOrder,  kCVParmNearestCentury,  kCVParmPrecision,
                            kCVParmScale,      kCVParmTimeFormat, kCVParmTimestampFormat, kCVParmTimestampTzFormat};
    const uint32_t ranges[8][2] = {{0, 0}, {0, 0}, {0, 100}, {0, 127}, {0, 127}, {0, 0}, {0, 0}, {0, 0}};
    for (int i = 0; i < 8; ++i) {
        c.texts[i] = ranges[i][1] ? cvParmGetNumericText(list, textIds[i], ranges[i][0], ranges[i][1])
                                  : cvParmGetString(list, textIds[i]);
    }
    c.timestampIncrement = cvParmGetUnsignedInRange(list, kCVParmTimestampIncrement, 1, 60000000);
    c.kdfIterations = cvParmGetUnsignedInRange(list, kCVParmKdfIterations, 1, kCVMaxKdfThousands);
    c.deployFile = cvParmGetStringChecked(list, kCVParmDeployFile, 1, 0);
}

void cvOpenInfoFinish(CVOpenInfo* info) {
    if (info->connection) {
        info->connection->ReportUnused();
    }
    if (info->creation) {
        info->creation->ReportUnused();
    }
}

bool cvOpenInfoParseConnection(CVOpenInfo* info, const char* connection) {
    if (!cvOpenInfoInit(info, connection, nullptr)) {
        return false;
    }
    cvOpenInfoReadConnection(info);
    // A connection string may carry creation parameters too; they are read (and so not unknown) but only
    // a creation uses them.
    cvOpenInfoReadCreation(info);
    cvOpenInfoFinish(info);
    info->creating = false;
    return cvCurrentSqlCode() >= 0;
}

void cvDatabaseNameOf(const CVOpenInfo* info, char* out, size_t size) {
    std::string name;
    if (info->dbName) {
        name = info->dbName;
    } else {
        name = info->path;
        const size_t slash = name.find_last_of('/');
        if (slash != std::string::npos) {
            name = name.substr(slash + 1);
        }
        const size_t dot = name.find_last_of('.');
        if (dot != std::string::npos) {
            name = name.substr(0, dot);
        }
    }
    const size_t n = std::min(name.size(), std::min<size_t>(32, size - 1));
    std::memcpy(out, name.data(), n);
    out[n] = 0;
}
