// ZYRLoginCertificate: a client certificate used to log in instead of a user name and password: the PKCS#12 data
// (from a file or given raw) with its password, and what importing it gives (the client identity, the subject's
// common name, the certificate's DER bytes).
//
// Kept in a data vault under a name of the caller's choosing: the PKCS#12 data, its password and the file name as
// the values "<name>.pkcs12", "<name>.pkcs12password" and "<name>.fileName". A plain value object; nothing here
// logs or describes the password.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/Certificate.h"

namespace objectlayer {

class DataVault;

class ZYRLoginCertificate {
  public:
    ZYRLoginCertificate() = default;
    ~ZYRLoginCertificate();
    ZYRLoginCertificate(const ZYRLoginCertificate&) = default;
    ZYRLoginCertificate& operator=(const ZYRLoginCertificate&) = default;

    // Imports the PKCS#12 data with its password. Raises DataVaultException (InvalidPassword for a wrong password,
    // InvalidArgument for data that is no PKCS#12 identity).
    static std::shared_ptr<ZYRLoginCertificate> fromPkcs12(std::vector<uint8_t> data, std::u16string_view password,
                                                           std::optional<std::u16string> fileName = std::nullopt);

    // The plain fields, for a certificate that its user imports itself (the synchronisation profile reads the
    // PKCS#12 file, data and password as they stand).
    void setFileName(std::optional<std::u16string> fileName) { fileName_ = std::move(fileName); }
    void setRawPKCS12Data(std::vector<uint8_t> data) { rawPkcs12_ = std::move(data); }
    void setFilePassword(std::optional<std::u16string> password) { filePassword_ = std::move(password); }

    const std::optional<std::u16string>& getFileName() const { return fileName_; }
    const std::vector<uint8_t>& getRawPKCS12Data() const { return rawPkcs12_; }
    const std::optional<std::u16string>& getFilePassword() const { return filePassword_; }
    // The imported identity, nullptr when none was imported.
    const std::shared_ptr<platform::ClientIdentity>& getIdentityKey() const { return identity_; }
    const std::optional<std::u16string>& subjectCN() const { return subjectCN_; }
    const std::vector<uint8_t>& signedCertificate() const { return signedCertificate_; }

    // Stores the PKCS#12 data, its password and the file name in the (unlocked) vault. Raises DataVaultException.
    void saveToVault(DataVault& vault, std::u16string_view name) const;
    // Imports what is kept under `name`; nullptr when nothing is. Raises DataVaultException.
    static std::shared_ptr<ZYRLoginCertificate> loadFromVault(DataVault& vault, std::u16string_view name);

  private:
    std::optional<std::u16string> fileName_;
    std::vector<uint8_t> rawPkcs12_;
    std::optional<std::u16string> filePassword_;
    std::shared_ptr<platform::ClientIdentity> identity_;
    std::optional<std::u16string> subjectCN_;
    std::vector<uint8_t> signedCertificate_;
};

}  // namespace objectlayer
