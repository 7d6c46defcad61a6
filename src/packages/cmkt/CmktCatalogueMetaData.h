// The CMKT package's model as the shared package code reads it (packages/common/PackageCatalogue.h). Every class of
// the package is generated, so the shared code finds no catalogue-level entry in it: the database metadata holds
// the generated metadata singletons only.
//
// Threads: any thread.
#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "packages/common/PackageCatalogue.h"
#include "packages/cmkt/CmktPackage.h"

namespace cmkt {

// The generated package CMKT, for the shared package templates.
struct CmktModel {
    static constexpr std::u16string_view kClassPrefix = u"ZYR_CMKT";
    static constexpr std::u16string_view kDatabaseClassName = cmkt::kDatabaseClassName;
    static std::span<const CatalogueEntity> catalogue() { return cmkt::catalogue(); }
    static const CatalogueEntity* catalogueEntity(int64_t id) { return cmkt::catalogueEntity(id); }
    static const CatalogueEntity* catalogueEntity(std::u16string_view name) { return cmkt::catalogueEntity(name); }
    static std::span<const std::u16string_view> classNames() { return cmkt::classNames(); }
    static std::span<const CatalogueRelationship> relationships() { return cmkt::relationships(); }
    static std::span<const PublicationInfo> publications() { return cmkt::publications(); }
    static std::span<const objectlayer::ZYROperationDescriptor> databaseOperations() {
        return cmkt::databaseOperations();
    }
    static std::span<const objectlayer::ZYRGeneratedClass* const> generatedClasses() {
        return cmkt::generatedClasses();
    }
};

}  // namespace cmkt
