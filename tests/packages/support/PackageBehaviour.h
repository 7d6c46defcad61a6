// What the behaviour tests that every package shares build on (the *Behaviour.h files beside this one): a typed
// test suite of them is instantiated once in each package's test program with the package's traits (KolvaTraits,
// CmktTraits in the programs' *TestPackage.h), which name the package's generated system classes and the few values
// in which the packages differ. SQL of such a test writes "{p}" for the package's table prefix ("kolva_1_0_").
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packages/support/PackageDatabaseFixture.h"

namespace packagetest {

// The text with every "{p}" replaced by the package's table prefix.
template <class Package>
std::u16string packageSql(std::u16string text) {
    const std::u16string_view prefix = Package::kTablePrefix;
    for (std::size_t at = text.find(u"{p}"); at != std::u16string::npos; at = text.find(u"{p}", at + prefix.size()))
        text.replace(at, 3, prefix);
    return text;
}

// A package database fixture (PackageDatabaseFixture or PackageFixture) whose SQL helpers take "{p}" texts.
template <class Package, template <class> class Fixture>
class PackageBehaviourFixture : public Fixture<typename Package::Database> {
    using Base = Fixture<typename Package::Database>;

  protected:
    static std::u16string sql(const std::u16string& text) { return packageSql<Package>(text); }
    void exec(const std::u16string& text) { Base::exec(sql(text)); }
    std::vector<std::u16string> rows(const std::u16string& text, int32_t columns) {
        return Base::rows(sql(text), columns);
    }
    std::vector<std::u16string> column(const std::u16string& text) { return rows(text, 1); }
    // A name of the package's generated classes ("SISSubscription" -> "ZYR_KOLVASISSubscription").
    static std::u16string className(const std::u16string& name) { return Package::kClassPrefix + name; }
};

}  // namespace packagetest
