// The KOLVA package's model as the shared package code reads it (packages/common/PackageCatalogue.h), and the
// catalogue-level metadata of the KOLVA classes whose family is not generated yet, made from the package's
// catalogue tables (what such a record holds is told there).
//
// Threads: any thread; each call makes new records.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "objectlayer/query/metadata/ZYRClassMetaDataRBS.h"
#include "objectlayer/query/metadata/ZYREntityMetaDataRBS.h"
#include "packages/common/PackageCatalogue.h"
#include "packages/kolva/KolvaPackage.h"

namespace kolva {

// The generated package KOLVA, for the shared package templates.
struct KolvaModel {
    static constexpr std::u16string_view kClassPrefix = u"ZYR_KOLVA";
    static constexpr std::u16string_view kDatabaseClassName = kolva::kDatabaseClassName;
    static std::span<const CatalogueEntity> catalogue() { return kolva::catalogue(); }
    static const CatalogueEntity* catalogueEntity(int64_t id) { return kolva::catalogueEntity(id); }
    static const CatalogueEntity* catalogueEntity(std::u16string_view name) { return kolva::catalogueEntity(name); }
    static std::span<const std::u16string_view> classNames() { return kolva::classNames(); }
    static std::span<const CatalogueRelationship> relationships() { return kolva::relationships(); }
    static std::span<const PublicationInfo> publications() { return kolva::publications(); }
    static std::span<const objectlayer::ZYROperationDescriptor> databaseOperations() {
        return kolva::databaseOperations();
    }
    static std::span<const objectlayer::ZYRGeneratedClass* const> generatedClasses() {
        return kolva::generatedClasses();
    }
};

// A new record of the catalogue entity, owned by the caller.
inline std::shared_ptr<objectlayer::ZYREntityMetaDataRBS> catalogueEntityMetaData(const CatalogueEntity& entity) {
    return packages::catalogueEntityMetaData<KolvaModel>(entity);
}

// A new class record of a structure of the class list, owned by the caller.
inline std::shared_ptr<objectlayer::ZYRClassMetaDataRBS> catalogueStructureMetaData(std::u16string_view name) {
    return packages::catalogueStructureMetaData<KolvaModel>(name);
}

// The class reference "ZYR_KOLVA" + name of a class of the package's class list (static storage, no factory),
// or nullptr for a name the list does not hold.
inline const objectlayer::ZYRClassReference* catalogueClassReference(std::u16string_view name) {
    return packages::catalogueClassReference<KolvaModel>(name);
}

}  // namespace kolva
