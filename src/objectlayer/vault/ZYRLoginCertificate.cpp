#include "objectlayer/vault/ZYRLoginCertificate.h"

#include "objectlayer/vault/DataVault.h"
#include "objectlayer/vault/ZYRVaultValueNames.h"
#include "platform/crypto/CryptoError.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using vault_names::valueName;

}  // namespace

ZYRLoginCertificate::~ZYRLoginCertificate() {
    if (filePassword_) {
        volatile char16_t* data = filePassword_->data();
        for (std::size_t i = 0; i < filePassword_->size(); ++i)
            data[i] = 0;
    }
}

std::shared_ptr<ZYRLoginCertificate> ZYRLoginCertificate::fromPkcs12(std::vector<uint8_t> data,
                                                                     std::u16string_view password,
                                                                     std::optional<std::u16string> fileName) {
    std::string utf8Password = platform::u8(password);
    platform::NetError error;
    auto identity = platform::ClientIdentity::fromPkcs12(data, utf8Password, error);
    platform::crypto::secureWipe(utf8Password);
    if (!identity) {
        if (error.status == platform::NetStatus::identityPassword) {
            throw DataVaultException::withCode(DataVaultErrorCode::InvalidPassword, u"PKCS#12 password");
        }
        throw DataVaultException::withCode(DataVaultErrorCode::InvalidArgument, u"not a PKCS#12 identity");
    }
    auto certificate = std::make_shared<ZYRLoginCertificate>();
    certificate->fileName_ = std::move(fileName);
    certificate->rawPkcs12_ = std::move(data);
    certificate->filePassword_ = std::u16string(password);
    if (auto leaf = identity->certificate()) {
        certificate->subjectCN_ = platform::u16(leaf->subjectSummary());
        certificate->signedCertificate_ = leaf->der();
    }
    certificate->identity_ = std::move(identity);
    return certificate;
}

void ZYRLoginCertificate::saveToVault(DataVault& vault, std::u16string_view name) const {
    vault.setValue(valueName(name, u"pkcs12"), rawPkcs12_);
    vault.setString(valueName(name, u"pkcs12password"), filePassword_.value_or(std::u16string()));
    if (fileName_) {
        vault.setString(valueName(name, u"fileName"), *fileName_);
    } else {
        vault.deleteValue(valueName(name, u"fileName"));
    }
}

std::shared_ptr<ZYRLoginCertificate> ZYRLoginCertificate::loadFromVault(DataVault& vault, std::u16string_view name) {
    auto data = vault.getValue(valueName(name, u"pkcs12"));
    if (!data)
        return nullptr;
    auto password = vault.getString(valueName(name, u"pkcs12password")).value_or(std::u16string());
    auto fileName = vault.getString(valueName(name, u"fileName"));
    auto certificate = fromPkcs12(std::move(*data), password, std::move(fileName));
    volatile char16_t* chars = password.data();
    for (std::size_t i = 0; i < password.size(); ++i)
        chars[i] = 0;
    return certificate;
}

}  // namespace objectlayer
