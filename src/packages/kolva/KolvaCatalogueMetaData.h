// The KOLVA package's model as the shared package code reads it (packages/common/PackageCatalogue.h). Every class of
// the package is generated, so the database metadata holds the generated metadata singletons only.
//
// Threads: any thread.
#pragma once

#include <memory>
#include <span>
#include <string_view>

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

}  // namespace kolva
