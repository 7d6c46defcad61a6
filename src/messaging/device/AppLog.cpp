#include "messaging/device/AppLog.h"

#include <string>

#include "messaging/common/MessagingLog.h"

bool CAppLog::Init(ETUINT32 size, AppLogNotifyFunc notify) {
    if (size == 0)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (initialized_)
        return true;
    size_ = size;
    notify_ = notify;
    initialized_ = true;
    return true;
}

void CAppLog::Uninit() {
    std::lock_guard<std::mutex> lock(mutex_);
    notify_ = nullptr;
    initialized_ = false;
}

bool CAppLog::LogStatus(ETUINT32 code, const TCHAR* text, ETUINT32 engineStatus) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (engineStatus != 0 && engineStatus != engineStatus_)
            engineStatus_ = engineStatus;
    }
    return writeEntry(kStatus, code, text);
}

bool CAppLog::LogError(ETUINT32 code, const TCHAR* text) {
    return writeEntry(kError, code, text);
}

bool CAppLog::writeEntry(EntryKind, ETUINT32, const TCHAR* text) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!initialized_)
            return false;
    }
    if (CqdCALog* log = CqdCALog::global()) {
        const std::string line = std::string("App Log - ") + (text != nullptr ? text : "");
        (void)log->Write(line.c_str(), CqdCALog::eLevel1);
    }
    return true;
}

ETUINT32 CAppLog::EngineStatus() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return engineStatus_;
}

ETUINT32 CAppLog::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return size_;
}

bool CAppLog::IsInitialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}
