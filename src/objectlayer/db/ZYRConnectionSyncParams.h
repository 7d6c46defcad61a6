// ZYRConnectionSyncParams: the parameters of one engine synchronisation, filled by the database delegate from the
// synchronisation profile and handed to the database manager. Every field is absent or false until set.
//
// Threads: no lock; filled and read by the synchronising thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Object.h"

namespace objectlayer {

class ZYRJsonObject;

class ZYRConnectionSyncParams : public platform::Object {
  public:
    using Text = std::optional<std::u16string>;

    static std::shared_ptr<ZYRConnectionSyncParams> getInstance() {
        return std::make_shared<ZYRConnectionSyncParams>();
    }

    // The stream is "https" when true, "http" when false.
    bool isHttps() const { return isHttps_; }
    void setIsHttps(bool value) { isHttps_ = value; }
    const Text& version() const { return version_; }
    void setVersion(Text value) { version_ = std::move(value); }
    const Text& userName() const { return userName_; }
    void setUserName(Text value) { userName_ = std::move(value); }
    const Text& password() const { return password_; }
    void setPassword(Text value) { password_ = std::move(value); }
    const Text& streamParams() const { return streamParams_; }
    void setStreamParams(Text value) { streamParams_ = std::move(value); }
    // Comma-separated synchronisation group names.
    const Text& publications() const { return publications_; }
    void setPublications(Text value) { publications_ = std::move(value); }
    const std::shared_ptr<ZYRJsonObject>& authenticationParams() const { return authenticationParams_; }
    void setAuthenticationParams(std::shared_ptr<ZYRJsonObject> value) { authenticationParams_ = std::move(value); }
    bool uploadOnly() const { return uploadOnly_; }
    void setUploadOnly(bool value) { uploadOnly_ = value; }
    const Text& tableOrder() const { return tableOrder_; }
    void setTableOrder(Text value) { tableOrder_ = std::move(value); }
    bool isResumePartialDownload() const { return isResumePartialDownload_; }
    void setIsResumePartialDownload(bool value) { isResumePartialDownload_ = value; }
    bool isKeepPartialDownload() const { return isKeepPartialDownload_; }
    void setIsKeepPartialDownload(bool value) { isKeepPartialDownload_ = value; }

    // The fields without the password (written "***" when set).
    std::u16string description() const override;

  private:
    bool isHttps_ = false;
    Text version_;
    Text userName_;
    Text password_;
    Text streamParams_;
    Text publications_;
    std::shared_ptr<ZYRJsonObject> authenticationParams_;
    bool uploadOnly_ = false;
    Text tableOrder_;
    bool isResumePartialDownload_ = false;
    bool isKeepPartialDownload_ = false;
};

}  // namespace objectlayer
