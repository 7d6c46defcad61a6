#include "objectlayer/query/personalisation/ZYRAbstractPersonalizationParameters.h"

#include <algorithm>
#include <set>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/query/metadata/ZYRAttributeMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYRPersonalizationMetaData.h"
#include "objectlayer/query/personalisation/ZYRPersonalizationCipher.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRCFSCTraceRequest.h"
#include "objectlayer/util/ZYRBase64Encoding.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "objectlayer/util/ZYRTypedLists.h"
#include "platform/core/Format.h"
#include "platform/text/TextOps.h"
#include "platform/text/Utf.h"

namespace objectlayer {

namespace {

using KeyValues = ZYRPersonalizationSource::KeyValues;

void putKey(KeyValues& values, const std::u16string& name, ZYRPersonalizationSource::Text value) {
    const auto it = std::find_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first == name; });
    if (it != values.end())
        it->second = std::move(value);
    else
        values.emplace_back(name, std::move(value));
}

void eraseKey(KeyValues& values, const std::u16string& name) {
    std::erase_if(values, [&](const auto& entry) { return entry.first == name; });
}

bool isCredentialName(std::u16string_view name) {
    const std::u16string lower = platform::toLower(name);
    return lower == u"username" || lower == u"password";
}

std::u16string companionName(std::u16string_view key) {
    return platform::format(u"%@UserDefined", std::u16string(key));
}

}  // namespace

ZYRAbstractPersonalizationParameters::ZYRAbstractPersonalizationParameters() = default;
ZYRAbstractPersonalizationParameters::~ZYRAbstractPersonalizationParameters() = default;

std::shared_ptr<ZYRPersonalizationMetaData> ZYRAbstractPersonalizationParameters::keyRecord(
    const platform::ObjectPtr& attribute) {
    return std::dynamic_pointer_cast<ZYRPersonalizationMetaData>(attribute);
}

std::shared_ptr<ZYRDatabaseDelegate> ZYRAbstractPersonalizationParameters::dbDelegate() const {
    const auto classDelegate = getClassDelegate();
    const auto owner = classDelegate ? classDelegate->dbDelegate() : nullptr;
    if (!owner)
        throw ZYRPersistenceException(0, std::u16string(u"the personalization parameters have no package"));
    return owner;
}

std::u16string ZYRAbstractPersonalizationParameters::packageName() const {
    return dbDelegate()->database()->packageVersionedPrefix();
}

ZYRPersonalizationSource::Text ZYRAbstractPersonalizationParameters::storedForm(const ZYRPersonalizationMetaData& key,
                                                                                const Text& current) {
    const Text text = getAttributeValueToString(key);
    if (!key.isEncrypted())
        return text;
    const std::u16string name = key.name().value_or(u"");
    const std::u16string package = packageName();
    // A sealed value differs on every seal: keep the stored one while it holds the same value.
    if (current && ZYRPersonalizationCipher::open(current, package, name) == text)
        return current;
    return ZYRPersonalizationCipher::seal(text, package, name);
}

ZYRPersonalizationSource::Text ZYRAbstractPersonalizationParameters::plainForm(const ZYRPersonalizationMetaData& key,
                                                                               const Text& stored) const {
    if (!key.isEncrypted())
        return stored;
    return ZYRPersonalizationCipher::open(stored, packageName(), key.name().value_or(u""));
}

bool ZYRAbstractPersonalizationParameters::isEncryptedKey(const Text& name) const {
    const auto record = keyRecord(classMetaData() ? classMetaData()->tryGetAttribute(name.value_or(u"")) : nullptr);
    return record && record->isEncrypted();
}

int32_t ZYRAbstractPersonalizationParameters::companionId(std::u16string_view key) const {
    return classMetaData()->getAttribute(companionName(key))->ident();
}

// ---- loading

void ZYRAbstractPersonalizationParameters::initWithClassDelegate(const std::shared_ptr<ZYRClassDelegate>& classDelegate) {
    if (!classMetaData() && classDelegate)
        setClassMetaData(classDelegate->metaData());
    initializeKeys();
    load();
}

void ZYRAbstractPersonalizationParameters::load() {
    // The package's own object is the one its database delegate made and keeps; an object made elsewhere reads the
    // same keys but does not take its place.
    const auto owner = dbDelegate();
    const auto metadata = classMetaData();
    const auto& attributes = *metadata->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        if (const auto key = keyRecord(attributes.objectAtIndex(i))) {
            hasServerPK_ = hasServerPK_ || key->personalizationType() == kServerKey;
            hasClientPK_ = hasClientPK_ || key->personalizationType() == kClientKey;
        }
    }

    serverDelegate_ = std::dynamic_pointer_cast<ZYRServerPersonalizationDelegate>(owner->spDelegate());
    if (!serverDelegate_) {
        serverDelegate_ = ZYRServerPersonalizationDelegate::initWithDbDelegate(owner);
        owner->setSpDelegate(serverDelegate_);
    }
    std::set<std::u16string> serverNames;
    if (hasServerPK_)
        servers_ = serverDelegate_->findAll();
    for (const auto& row : servers_) {
        setAttribute(*metadata, *row);
        serverNames.insert(row->key_name().value_or(u""));
    }

    clientDelegate_ = ZYRClientPersonalizationDelegate::initWithDbDelegate(owner);
    clientDelegate_->setTableName(clientTableName_);
    std::set<std::u16string> clientNames;
    if (hasClientPK_)
        clients_ = clientDelegate_->findAll();
    for (const auto& row : clients_) {
        setAttribute(*metadata, *row);
        clientNames.insert(row->key_name().value_or(u""));
    }

    const auto profile = owner->getSynchronizationProfile();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        const auto key = keyRecord(attributes.objectAtIndex(i));
        if (!key)
            continue;
        const std::u16string name = key->name().value_or(u"");
        if (key->personalizationType() == kClientKey && !clientNames.contains(name)) {
            auto row = ZYRClientPersonalization::initWithDelegate(clientDelegate_);
            row->setKey_name(name);
            row->setValue(storedForm(*key, std::nullopt));
            row->setUser(profile->getUser());
            row->setUser_defined(false);
            clients_.push_back(std::move(row));
        } else if (key->personalizationType() == kServerKey && !serverNames.contains(name)) {
            auto row = ZYRServerPersonalization::initWithDelegate(serverDelegate_);
            row->setKey_name(name);
            row->setValue(storedForm(*key, std::nullopt));
            row->setUser_name(profile->getUser());
            row->setDomain_name(profile->getDomainName());
            row->setUser_defined(false);
            row->setPackage_name(owner->database()->packageVersionedPrefix());
            row->setPackage_script_version(owner->scriptVersion());
            servers_.push_back(std::move(row));
        } else if (key->personalizationType() == kSessionKey &&
                   std::none_of(sessions_.begin(), sessions_.end(),
                                [&](const auto& entry) { return entry.first == name; })) {
            sessions_.emplace_back(name, getAttributeValueToString(*key).value_or(u""));
        }
    }
}

void ZYRAbstractPersonalizationParameters::reloadIfNeeded() {
    if (!needReload_)
        return;
    needReload_ = false;
    load();
}

void ZYRAbstractPersonalizationParameters::setAttribute(const ZYRClassMetaDataRBS& metadata,
                                                        const ZYRAbstractPersonalization& row) {
    reloadIfNeeded();
    const std::u16string name = row.key_name().value_or(u"");
    const auto attribute = metadata.getAttribute(name);
    const auto key = keyRecord(attribute);
    const Text value = key ? plainForm(*key, row.value()) : row.value();
    setAttributeValueUsingString(value, *attribute);
    setAttributeBoolean(metadata.getAttribute(companionName(name))->ident(), row.getUser_defined());
}

// ---- saving

void ZYRAbstractPersonalizationParameters::save() {
    const auto request = allocInitialTraceRequest(u"save");
    reloadIfNeeded();
    const auto metadata = classMetaData();
    const auto saveRow = [&](ZYRAbstractPersonalization& row) {
        const std::u16string name = row.key_name().value_or(u"");
        const auto attribute = metadata->getAttribute(name);
        const auto key = keyRecord(attribute);
        row.setValue(key ? storedForm(*key, row.value()) : getAttributeValueToString(*attribute));
        row.setUser_defined(getAttributeBoolean(companionId(name)));
        row.save();
    };
    for (const auto& row : servers_)
        saveRow(*row);
    for (const auto& row : clients_)
        saveRow(*row);
    for (auto& [name, value] : sessions_)
        value = getAttributeValueToString(*metadata->getAttribute(name)).value_or(u"");
    finishTraceRequest(request, u"success");
}

void ZYRAbstractPersonalizationParameters::saveUserNamePassword() {
    reloadIfNeeded();
    for (const char16_t* name : {u"username", u"password"}) {
        const Text value = name == std::u16string_view(u"username") ? username() : password();
        if (value)
            putKey(sessions_, name, value);
        else
            eraseKey(sessions_, name);
    }
}

void ZYRAbstractPersonalizationParameters::setKeyValue(std::u16string_view key, const Text& value) {
    const auto attribute = classMetaData()->getAttribute(key);
    setAttributeValueUsingString(value, *attribute);
    setAttributeBoolean(companionId(key), true);
}

ZYRPersonalizationSource::Text ZYRAbstractPersonalizationParameters::username() {
    return getAttributeValueToString(*classMetaData()->getAttribute(u"username"));
}

ZYRPersonalizationSource::Text ZYRAbstractPersonalizationParameters::password() {
    return getAttributeValueToString(*classMetaData()->getAttribute(u"password"));
}

// ---- reading

ZYRPersonalizationSource::KeyValues ZYRAbstractPersonalizationParameters::getAllPersonalizationKeys() {
    reloadIfNeeded();
    KeyValues all = sessions_;
    const auto metadata = classMetaData();
    const auto enter = [&](const ZYRAbstractPersonalization& row) {
        const std::u16string name = row.key_name().value_or(u"");
        const auto key = keyRecord(metadata->tryGetAttribute(name));
        const Text value = key ? plainForm(*key, row.value()) : row.value();
        if (value)
            putKey(all, name, value);
        else
            eraseKey(all, name);
    };
    for (const auto& row : servers_)
        enter(*row);
    for (const auto& row : clients_)
        enter(*row);
    return all;
}

std::vector<std::u16string> ZYRAbstractPersonalizationParameters::encryptedKeyNames() {
    std::vector<std::u16string> names;
    const auto& attributes = *classMetaData()->attributes();
    for (int32_t i = 0; i < attributes.size(); ++i) {
        if (const auto key = keyRecord(attributes.objectAtIndex(i)); key && key->isEncrypted())
            names.push_back(key->name().value_or(u""));
    }
    return names;
}

platform::ObjectPtr ZYRAbstractPersonalizationParameters::getValue(const std::u16string& key) {
    reloadIfNeeded();
    return getAttributeValue(*classMetaData()->getAttribute(key));
}

platform::ObjectPtr ZYRAbstractPersonalizationParameters::getDefaultValue(const std::u16string& key) {
    reloadIfNeeded();
    const auto& text = classMetaData()->getAttribute(key)->defaultValue();
    return text ? platform::box(*text) : nullptr;
}

std::shared_ptr<ZYRStringList> ZYRAbstractPersonalizationParameters::getPksList() {
    auto list = ZYRStringList::getInstance();
    const auto enter = [&](const std::u16string& name, const Text& value) {
        if (isCredentialName(name))
            return;
        const std::u16string shown = isEncryptedKey(name) ? std::u16string(kMasked) : value.value_or(u"(null)");
        list->add(platform::format(u"%@=%@;", name, shown));
    };
    for (const auto& row : servers_)
        enter(row->key_name().value_or(u""), row->value());
    for (const auto& row : clients_)
        enter(row->key_name().value_or(u""), row->value());
    for (const auto& [name, value] : sessions_)
        enter(name, value);
    return list;
}

std::u16string ZYRAbstractPersonalizationParameters::ppmHeader(bool includeSessionSecrets) {
    auto json = ZYRJsonObject::getInstance();
    for (const auto& [name, value] : getAllPersonalizationKeys()) {
        const auto key = keyRecord(classMetaData()->tryGetAttribute(name));
        if (!includeSessionSecrets && key && key->isEncrypted() && key->personalizationType() == kSessionKey)
            continue;
        json->setNullableString(name, value);
    }
    const std::string utf8 = platform::u8(json->toString());
    return ZYRBase64Encoding::encode(std::vector<uint8_t>(utf8.begin(), utf8.end()));
}

// ---- trace

std::shared_ptr<ZYRCFSCTraceRequest> ZYRAbstractPersonalizationParameters::allocInitialTraceRequest(
    const std::u16string& operation) {
    const int32_t level = ZYRCFSCTrace::getTraceLevel();
    const Text name = classMetaData() ? classMetaData()->name() : std::nullopt;
    const auto now = platform::Date::now();
    if (level == kTraceDetail)
        return ZYRCFSCTraceDetailRequest::initWithParams(name, operation, std::nullopt, std::nullopt, now, std::nullopt,
                                                         0, std::nullopt, isNew(), false, false, isDeleted(), false,
                                                         std::nullopt, std::nullopt);
    if (level == kTracePlain)
        return ZYRCFSCTraceRequest::initWithParams(name, operation, std::nullopt, std::nullopt, now, std::nullopt, 0,
                                                   std::nullopt);
    return nullptr;
}

void ZYRAbstractPersonalizationParameters::finishTraceRequest(const std::shared_ptr<ZYRCFSCTraceRequest>& request,
                                                              const std::u16string& status) {
    if (!request)
        return;
    request->setEndTime(platform::Date::now());
    if (status == u"success") {
        const auto list = getPksList();
        request->setCount(list->size());
        request->setContext(platform::format(u"success: %@", list->concat()));
    } else {
        request->setCount(0);
        request->setContext(status);
    }
    ZYRCFSCTrace::log(request);
}

}  // namespace objectlayer
