// Group lists and table order of a package's synchronisations.
#include <array>

#include "objectlayer/db/ZYRAbstractDBRBS.h"
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/sync/ZYRSynchronizationGroupImpl.h"
#include "objectlayer/query/metadata/ZYRDatabaseMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "objectlayer/util/ZYRStringUtil.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {

constexpr std::u16string_view kChangeLogEntity = u"ChangeLogImpl";

char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return true;
}

std::u16string_view trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool ZYRDatabaseDelegate::isSystemSynchronizationGroup(std::u16string_view group) {
    static constexpr std::array<std::u16string_view, 3> kSystemGroups = {u"system", kInitialSyncGroup,
                                                                         kUnsubscribeGroup};
    for (std::u16string_view system : kSystemGroups) {
        if (equalsIgnoringCase(group, system))
            return true;
    }
    return false;
}

std::u16string ZYRDatabaseDelegate::getNonSystemSyncGroupsCommaSeparated() const {
    std::u16string text;
    const auto& publications = database()->metaData()->publications();
    for (int32_t i = 0; publications && i < publications->size(); ++i) {
        const std::u16string name = publications->item(i).value_or(u"");
        if (isSystemSynchronizationGroup(name))
            continue;
        if (!text.empty())
            text += u",";
        text += name;
    }
    return text;
}

std::shared_ptr<ZYRObjectList> ZYRDatabaseDelegate::getMBOMetaDatas(const std::u16string& groups) const {
    auto result = ZYRObjectList::getInstance();
    std::vector<std::u16string> seen;
    const auto& map = database()->metaData()->publicationsMap();
    const auto names = ZYRStringList::split(groups, u",");
    for (int32_t i = 0; map && i < names->size(); ++i) {
        const std::u16string name(trimmed(names->item(i).value_or(u"")));
        const auto entities = std::dynamic_pointer_cast<ZYRObjectList>(map->get(name));
        for (int32_t e = 0; entities && e < entities->size(); ++e) {
            const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(e));
            if (!entity)
                continue;
            const std::u16string entityName = entity->name().value_or(u"");
            if (std::find(seen.begin(), seen.end(), entityName) != seen.end())
                continue;
            seen.push_back(entityName);
            result->add(entity);
        }
    }
    return result;
}

std::u16string ZYRDatabaseDelegate::getTableOrder(const ZYRObjectList& entities) {
    std::u16string order;
    std::shared_ptr<ZYREntityMetaDataRBS> changeLog;
    for (int32_t i = 0; i < entities.size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities.item(i));
        if (!entity)
            continue;
        const std::u16string name = entity->name().value_or(u"");
        if (name == kChangeLogEntity) {
            changeLog = entity;  // the change log table goes last
            continue;
        }
        const std::u16string table = entity->table().value_or(u"");
        if (!order.empty())
            order += u",";
        order += table;
        if (entity->tryGetAttribute(u"pending") && !isSystemEntity(name))
            order += platform::format(u",%@_os", table);
    }
    if (changeLog)
        order += platform::format(u",%@", changeLog->table().value_or(u""));
    return order;
}

std::shared_ptr<ZYRSynchronizationGroup> ZYRDatabaseDelegate::getSynchronizationGroup(std::u16string_view name) {
    const auto& publications = database()->metaData()->publications();
    for (int32_t i = 0; publications && i < publications->size(); ++i) {
        if (publications->item(i) == name) {
            return ZYRSynchronizationGroupImpl::getInstance(
                std::u16string(name), std::static_pointer_cast<ZYRDatabaseDelegate>(shared_from_this()));
        }
    }
    return nullptr;
}

std::shared_ptr<ZYREntityMetaDataRBS> ZYRDatabaseDelegate::entityNamed(std::u16string_view name) const {
    const auto delegate = getDelegate(name);
    return delegate ? std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(delegate->metaData()) : nullptr;
}

std::shared_ptr<platform::DictionaryBox> ZYRDatabaseDelegate::getTableMBOMap() const {
    auto map = std::make_shared<platform::DictionaryBox>();
    const auto& entities = database()->metaData()->entityList();
    for (int32_t i = 0; entities && i < entities->size(); ++i) {
        const auto entity = std::dynamic_pointer_cast<ZYREntityMetaDataRBS>(entities->item(i));
        if (entity && entity->table())
            map->set(*entity->table(), platform::box(entity->name().value_or(u"")));
    }
    return map;
}

}  // namespace objectlayer
