// ZYRDatabaseMetaDataRBS: the package record extended with what the package's database needs: the database name
// and file, the publications (synchronisation groups) and, per publication, the entities it carries.
//
// A new record has the empty database name and file, the publication list holding the one name "default" and an
// empty publication map. The generated database metadata of a package fills it once in its singleton.
//
// ZYRDatabaseMetaDataProtocol is the one-operation interface (getEntity) through which the query translator looks
// entities up.
//
// Threads: no lock; filled by the thread that creates the singleton, read afterwards.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "objectlayer/query/metadata/ZYRPackageMetaDataRBS.h"

namespace objectlayer {

class ZYRDatabaseMetaDataProtocol {
  public:
    virtual ~ZYRDatabaseMetaDataProtocol();
    // The entity record of the name; throws ZYRNoSuchClassException (33000) when there is none.
    virtual ZYREntityMetaDataRBS::Ptr getEntity(std::u16string_view name) const = 0;
};

class ZYRDatabaseMetaDataRBS : public ZYRPackageMetaDataRBS, public ZYRDatabaseMetaDataProtocol {
  public:
    using Ptr = std::shared_ptr<ZYRDatabaseMetaDataRBS>;

    ZYRDatabaseMetaDataRBS();
    ~ZYRDatabaseMetaDataRBS() override;

    static Ptr getInstance() { return std::make_shared<ZYRDatabaseMetaDataRBS>(); }

    ZYREntityMetaDataRBS::Ptr getEntity(std::u16string_view name) const override {
        return ZYRPackageMetaDataRBS::getEntity(name);
    }

    // "ZYR_KOLVAKOLVADB".
    const std::u16string& databaseName() const { return databaseName_; }
    void setDatabaseName(std::u16string name) { databaseName_ = std::move(name); }
    const std::u16string& databaseFile() const { return databaseFile_; }
    void setDatabaseFile(std::u16string file) { databaseFile_ = std::move(file); }
    // The publication names in declaration order.
    const std::shared_ptr<ZYRStringList>& publications() const { return publications_; }
    void setPublications(std::shared_ptr<ZYRStringList> list) { publications_ = std::move(list); }
    // Publication name to the ZYRObjectList of its entity records.
    const std::shared_ptr<platform::DictionaryBox>& publicationsMap() const { return publicationsMap_; }
    void setPublicationsMap(std::shared_ptr<platform::DictionaryBox> map) { publicationsMap_ = std::move(map); }

    // The entity list stored for the publication; nullptr when it has no entry.
    std::shared_ptr<ZYRObjectList> getEntitiesByPublication(std::u16string_view publication) const;

  private:
    std::u16string databaseName_;
    std::u16string databaseFile_;
    std::shared_ptr<ZYRStringList> publications_;
    std::shared_ptr<platform::DictionaryBox> publicationsMap_;
};

}  // namespace objectlayer
