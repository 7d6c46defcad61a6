// The JSON forms of the key generators and of their key, and the server generator's callback handler.
#include "objectlayer/db/ZYRCallbackHandler.h"
#include "objectlayer/json/ZYRJsonArray.h"
#include "objectlayer/json/ZYRJsonObject.h"
#include "objectlayer/persistence/ZYRKeyGenerator.h"
#include "objectlayer/persistence/ZYRLocalKeyGenerator.h"
#include "objectlayer/util/ZYRTypedLists.h"

namespace objectlayer {

namespace {

// The operation code of the JSON form.
constexpr char16_t kOpCreate = u'C';
constexpr char16_t kOpUpdate = u'U';
constexpr char16_t kOpDelete = u'D';
constexpr char16_t kOpNone = u'N';

// The result keeps the array's order. An element that is no JSON object becomes nullptr in the
// cast, and the converters used here turn nullptr into nullptr, so it reaches add as nullptr
// instead of raising an error. Item appears in no parameter, so each caller has to name it.
template <class Item, class Convert>
std::shared_ptr<ZYRObjectList> listFromArray(const std::shared_ptr<ZYRJsonArray>& array, Convert convert) {
    if (!array)
        return nullptr;
    auto list = ZYRObjectList::listWithCapacity(array->size());
    for (int32_t i = 0; i < array->size(); ++i)
        list->add(convert(std::dynamic_pointer_cast<ZYRJsonObject>(array->item(i))));
    return list;
}

// The reverse of listFromArray: a list entry that is not an Item is converted as nullptr and is
// not skipped here.
template <class Item, class Convert>
std::shared_ptr<ZYRJsonArray> arrayFromList(const std::shared_ptr<ZYRObjectList>& list, Convert convert) {
    if (!list)
        return nullptr;
    auto array = ZYRJsonArray::getInstance();
    for (int32_t i = 0; i < list->size(); ++i)
        array->add(convert(std::dynamic_pointer_cast<Item>(list->item(i))));
    return array;
}

}  // namespace

// The key.

std::shared_ptr<ZYRJsonObject> ZYRKeyGeneratorPK::toJson() const {
    auto json = ZYRJsonObject::getInstance();
    json->setNullableString(u"remoteId", remoteId_);
    json->setLong(u"batchId", batchId_);
    return json;
}

// Both fields are assigned directly, since the key has no dirty flag to keep, unlike the row's
// fromJson.
void ZYRKeyGeneratorPK::fromJson(const ZYRJsonObject& json) {
    remoteId_ = json.getNullableString(u"remoteId");
    batchId_ = json.getLong(u"batchId");
}

std::shared_ptr<ZYRKeyGeneratorPK> ZYRKeyGeneratorPK::fromJson(const std::shared_ptr<ZYRJsonObject>& json) {
    if (!json)
        return nullptr;
    auto key = getInstance();
    key->fromJson(*json);
    return key;
}

std::shared_ptr<ZYRJsonObject> ZYRKeyGeneratorPK::toJson(const std::shared_ptr<ZYRKeyGeneratorPK>& key) {
    return key ? key->toJson() : nullptr;
}

std::shared_ptr<ZYRObjectList> ZYRKeyGeneratorPK::fromJSONList(const std::shared_ptr<ZYRJsonArray>& array) {
    return listFromArray<ZYRKeyGeneratorPK>(array, [](const std::shared_ptr<ZYRJsonObject>& json) {
        return ZYRKeyGeneratorPK::fromJson(json);
    });
}

std::shared_ptr<ZYRJsonArray> ZYRKeyGeneratorPK::toJSONList(const std::shared_ptr<ZYRObjectList>& list) {
    return arrayFromList<ZYRKeyGeneratorPK>(list,
                                            [](const std::shared_ptr<ZYRKeyGeneratorPK>& key) { return toJson(key); });
}

// The generators.

std::u16string ZYRKeyGeneratorRow::keyToString() const {
    // The key is built afresh from the current fields, so the text shows a changed remote or batch
    // id even before it is saved.
    return pk()->toJson()->toString();
}

std::shared_ptr<ZYRJsonObject> ZYRKeyGeneratorRow::toJson() const {
    auto json = ZYRJsonObject::getInstance();
    json->setLong(u"firstId", firstId_);
    json->setLong(u"lastId", lastId_);
    json->setLong(u"nextId", nextId_);
    json->setNullableString(u"remoteId", remoteId_);
    json->setLong(u"batchId", batchId_);
    // The order of the tests decides when several flags are set: a row that is both dirty and
    // deleted gives 'U', and reading that back leaves only the dirty flag set.
    json->setChar(u"_op", isNew_ ? kOpCreate : isDirty_ ? kOpUpdate : isDeleted_ ? kOpDelete : kOpNone);
    return json;
}

void ZYRKeyGeneratorRow::fromJson(const ZYRJsonObject& json) {
    // The setters mark the row dirty on a change, so the flags have to be assigned after them; the
    // other way round, a row read with 'N' could end up dirty and be written by the next save.
    setFirstId(json.getLong(u"firstId"));
    setLastId(json.getLong(u"lastId"));
    setNextId(json.getLong(u"nextId"));
    setRemoteId(json.getNullableString(u"remoteId"));
    setBatchId(json.getLong(u"batchId"));
    const auto op = json.getNullableChar(u"_op");
    // Only the first character counts, and a missing or empty "_op" reads as 'N'. An unknown code
    // clears all three flags as well, so even a newly made object, which starts as new, is then
    // ignored by save.
    const char16_t code = op && !op->empty() ? (*op)[0] : kOpNone;
    isNew_ = code == kOpCreate;
    isDirty_ = code == kOpUpdate;
    isDeleted_ = code == kOpDelete;
}

// The JSON carries no delegate, table name or batch size, so the object returned has whatever
// G::getInstance gave it for these.
template <class G>
typename G::Ptr ZYRKeyGeneratorRow::generatorFromJson(const std::shared_ptr<ZYRJsonObject>& json) {
    if (!json)
        return nullptr;
    auto generator = G::getInstance();
    generator->fromJson(*json);
    return generator;
}

template <class G>
std::shared_ptr<ZYRObjectList> ZYRKeyGeneratorRow::generatorsFromJson(const std::shared_ptr<ZYRJsonArray>& array) {
    return listFromArray<G>(array, [](const std::shared_ptr<ZYRJsonObject>& json) { return generatorFromJson<G>(json); });
}

// The template bodies are visible only in this .cpp, while the inline conversions in the header
// call them from other translation units. Without these instantiations such calls would not link;
// a further generator class needs its own pair here.
template ZYRKeyGenerator::Ptr ZYRKeyGeneratorRow::generatorFromJson<ZYRKeyGenerator>(
    const std::shared_ptr<ZYRJsonObject>&);
template ZYRLocalKeyGenerator::Ptr ZYRKeyGeneratorRow::generatorFromJson<ZYRLocalKeyGenerator>(
    const std::shared_ptr<ZYRJsonObject>&);
template std::shared_ptr<ZYRObjectList> ZYRKeyGeneratorRow::generatorsFromJson<ZYRKeyGenerator>(
    const std::shared_ptr<ZYRJsonArray>&);
template std::shared_ptr<ZYRObjectList> ZYRKeyGeneratorRow::generatorsFromJson<ZYRLocalKeyGenerator>(
    const std::shared_ptr<ZYRJsonArray>&);

// Only the row fields and "_op" are written: a generator's block in memory and its floor table
// name do not travel with the JSON.
std::shared_ptr<ZYRJsonObject> ZYRKeyGeneratorRow::rowToJson(const std::shared_ptr<ZYRKeyGeneratorRow>& row) {
    return row ? row->toJson() : nullptr;
}

// The cast goes to the common base class, so one helper serves lists of any class derived from it.
std::shared_ptr<ZYRJsonArray> ZYRKeyGeneratorRow::rowsToJson(const std::shared_ptr<ZYRObjectList>& list) {
    return arrayFromList<ZYRKeyGeneratorRow>(list, [](const std::shared_ptr<ZYRKeyGeneratorRow>& row) {
        return rowToJson(row);
    });
}

// The callback handler.

std::shared_ptr<ZYRCallbackHandler> ZYRKeyGenerator::getCallbackHandler() {
    // The test and the creation share one hold of the lock, so two threads asking at once get the
    // same default handler. generateId holds this lock for its whole run, so a call from another
    // thread waits for it.
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!callbackHandler_)
        callbackHandler_ = ZYRDefaultCallbackHandler::getInstance();
    return callbackHandler_;
}

void ZYRKeyGenerator::registerCallbackHandler(std::shared_ptr<ZYRCallbackHandler> handler) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Registering nullptr drops the current handler, and the next getCallbackHandler makes a
    // default one. A caller that already fetched the old handler keeps it alive through its own
    // pointer.
    callbackHandler_ = std::move(handler);
}

}  // namespace objectlayer
