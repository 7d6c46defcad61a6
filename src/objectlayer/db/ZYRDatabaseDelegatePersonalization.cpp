// The package's personalisation parameters and its server-key delegate, as the database delegate keeps them.
#include "objectlayer/db/ZYRClassDelegate.h"
#include "objectlayer/db/ZYRConnectionProfile.h"
#include "objectlayer/db/ZYRDatabaseDelegate.h"
#include "objectlayer/db/ZYRPersonalizationSource.h"
#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/trace/ZYRCFSCTrace.h"
#include "objectlayer/trace/ZYRSqlTrace.h"
#include "objectlayer/util/ZYRBaseException.h"
#include "objectlayer/util/ZYRExceptions.h"
#include "platform/core/Format.h"

namespace objectlayer {

namespace {
constexpr std::u16string_view kParametersClass = u"PersonalizationParameters";
}  // namespace

std::shared_ptr<ZYRPersonalizationSource> ZYRDatabaseDelegate::personalizationParameters() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (personalizationParameters_)
            return personalizationParameters_;
    }
    const auto classDelegate = getDelegate(kParametersClass);
    if (!classDelegate || !classDelegate->metaData())
        return nullptr;
    try {
        // Kept before it loads, so that what runs during the load finds the package's object.
        const auto made =
            std::dynamic_pointer_cast<ZYRPersonalizationSource>(classDelegate->metaData()->getInstanceOfClass());
        if (!made)
            throw ZYRPersistenceException(0, std::u16string(u"the PersonalizationParameters class makes no parameters"));
        setPersonalizationParameters(made);
        made->initWithClassDelegate(classDelegate);
        made->load();
        return made;
    } catch (...) {
        // Not swallowed: the failure is traced and raised again as this operation's.
        const std::u16string text = platform::format(u"exception is in personalizationParameters: %@",
                                                     ZYRBaseException::reasonOf(std::current_exception()).value_or(u""));
        ZYRCFSCTrace::logError(text);
        ZYRSqlTrace::traceErrorAndRethrow(connectionProfile(), std::current_exception(), u"%@", text);
    }
}

void ZYRDatabaseDelegate::setPersonalizationParameters(std::shared_ptr<ZYRPersonalizationSource> parameters) {
    std::shared_ptr<ZYRPersonalizationSource> old;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        old = std::exchange(personalizationParameters_, std::move(parameters));
    }
    // `old` goes after the lock is given back: its rows may refer to this delegate.
}

platform::ObjectPtr ZYRDatabaseDelegate::spDelegate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return spDelegate_;
}

void ZYRDatabaseDelegate::setSpDelegate(platform::ObjectPtr delegate) {
    std::lock_guard<std::mutex> lock(mutex_);
    spDelegate_ = std::move(delegate);
}

}  // namespace objectlayer
