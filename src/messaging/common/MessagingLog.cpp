#include "messaging/common/MessagingLog.h"

#include <cstdarg>
#include <cstdio>

#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>
#include <system_error>

#include "messaging/common/Paths.h"

namespace {

struct GlobalLog {
    std::mutex mutex;
    std::unique_ptr<CqdCALog> log;
    std::atomic<CqdCALog*> current{nullptr};
    // Logs closed by ShutdownGlobalLog, kept (disabled, their files closed) until the process ends, since a
    // writer on another thread may hold one it took from global() just before.
    std::vector<std::unique_ptr<CqdCALog>> closed;
};

GlobalLog& globalLog() {
    static GlobalLog global;
    return global;
}

// "HH:MM:SS.uuuuuu, T<thread>, " in local time.
std::string linePrefix() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d, T%ld, ", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(now.tv_usec), static_cast<long>(::gettid()));
    return text;
}

}  // namespace

ETINT32 GetQdDataDirectory(ECString& out) {
    ECString documents;
    GetDocumentsDirectory(documents);
    out = (documents.str() + "/WLData").c_str();
    return ERR_Success;
}

CqdCALog::CqdCALog(std::string path) : path_(std::move(path)) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
}

CqdCALog::~CqdCALog() {
    platform::MutexLock lock(mutex_);
    if (file_ != nullptr)
        std::fclose(file_);
    file_ = nullptr;
}

void CqdCALog::InitGlobalLog() {
    GlobalLog& global = globalLog();
    std::lock_guard<std::mutex> lock(global.mutex);
    if (global.log)
        return;
    ECString folder;
    GetQdDataDirectory(folder);
    global.log = std::make_unique<CqdCALog>(folder.str() + "/" + kFileName);
    global.current.store(global.log.get());
}

CqdCALog* CqdCALog::global() {
    return globalLog().current.load();
}

void CqdCALog::ShutdownGlobalLog() {
    GlobalLog& global = globalLog();
    std::lock_guard<std::mutex> lock(global.mutex);
    global.current.store(nullptr);
    if (!global.log)
        return;
    {
        platform::MutexLock logLock(global.log->mutex_);
        global.log->enabled_ = false;
        if (global.log->file_ != nullptr)
            std::fclose(global.log->file_);
        global.log->file_ = nullptr;
    }
    global.closed.push_back(std::move(global.log));
}

void CqdCALog::rotateIfFullLocked() {
    if (file_ == nullptr)
        return;
    long size = std::ftell(file_);
    if (size < 0 || static_cast<uint64_t>(size) < uint64_t{maxSizeKB_} * 1024)
        return;
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::rename(path_, path_ + ".bak", ignored);
}

bool CqdCALog::writeLine(const std::string& body, eQDCALogLevel level) {
    platform::MutexLock lock(mutex_);
    if (!enabled_ || (level > level_ && level != eLevel1))
        return false;
    rotateIfFullLocked();
    if (file_ == nullptr) {
        file_ = std::fopen(path_.c_str(), "a");
        if (file_ == nullptr)
            return false;
    }
    std::string line = linePrefix() + body + "\n";
    bool written = std::fwrite(line.data(), 1, line.size(), file_) == line.size();
    std::fflush(file_);
    return written;
}

bool CqdCALog::Write(const TCHAR* text, eQDCALogLevel level) {
    if (text == nullptr || *text == '\0')
        return false;
    return writeLine(text, level);
}

bool CqdCALog::WriteRequest(long code, long nativeCode, const TCHAR* text, eQDCALogLevel level) {
    std::string body = std::to_string(code) + ", " + std::to_string(nativeCode);
    if (text != nullptr && *text != '\0')
        body.append(" ").append(text);
    return writeLine(body, level);
}

void CqdCALog::SetLogLevel(eQDCALogLevel level) {
    platform::MutexLock lock(mutex_);
    level_ = level;
}

void CqdCALog::SetMaxSizeKB(UI32 kilobytes) {
    platform::MutexLock lock(mutex_);
    maxSizeKB_ = kilobytes;
}

void CqdCALog::SetEnabled(bool enabled) {
    platform::MutexLock lock(mutex_);
    enabled_ = enabled;
}

bool CqdCALog::Read(CqdBinary& out, bool, const TCHAR* name) {
    std::string path = std::filesystem::path(path_).parent_path() / (name ? name : "");
    bool opened = false;
    {
        platform::MutexLock lock(mutex_);
        if (file_ != nullptr)
            std::fflush(file_);
        ECFile file;
        if (name != nullptr && *name != '\0' && std::string_view(name).find('/') == std::string_view::npos &&
            file.Open(path.c_str(), "rb") == ERR_Success) {
            opened = true;
            ECMemoryFile* stream = out.CreateMemoryStream();
            char chunk[kReadChunk];
            for (ETINT32 r; (r = file.Read(chunk, static_cast<ETINT32>(sizeof chunk))) > 0;)
                stream->Write(chunk, r);
        }
    }
    if (!opened) {
        std::string line = std::string("**** CqdCALog::Read - Unable to open file: ") + (name ? name : "");
        Write(line.c_str(), eLevel1);
    }
    return opened;
}

bool QdLogf(UI32 level, const char* format, ...) {
    if (CqdCALog::global() == nullptr)
        return false;
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    return QdLog(line, level);
}

bool QdLog(const TCHAR* text, UI32 level) {
    CqdCALog* log = CqdCALog::global();
    if (log == nullptr || level < 1)
        return false;
    return log->Write(text, static_cast<CqdCALog::eQDCALogLevel>(level > 5 ? 5 : level));
}
