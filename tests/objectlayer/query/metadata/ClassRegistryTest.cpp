/*
 * Registers constant class references through the static functions of the registry and checks
 * lookup by name, creation of instances and what a later registration replaces. The test does not
 * remove what it registers, so its steps build on one another: the check that expects "first" has
 * to run before the second reference is registered.
 */
#include <gtest/gtest.h>

#include "objectlayer/query/metadata/ZYRClassRegistry.h"

namespace objectlayer {
namespace {

platform::ObjectPtr makeFirst() {
    return platform::box(std::u16string(u"first"));
}
platform::ObjectPtr makeSecond() {
    return platform::box(std::u16string(u"second"));
}
constexpr ZYRClassReference kRegistryFirst{u"ZYR_REGISTRYTESTKey", &makeFirst};
// Shares its name with kRegistryFirst but has another factory, so the description of a new
// instance tells which registration is in force.
constexpr ZYRClassReference kRegistrySecond{u"ZYR_REGISTRYTESTKey", &makeSecond};
constexpr ZYRClassReference kRegistryAbstract{u"ZYR_REGISTRYTESTAbstract"};
constexpr ZYRClassReference kRegistryUnnamed{u"", &makeFirst};

TEST(ClassRegistry, ClassesAreFoundByTheirNameAndTheLastRegistrationWins) {
    EXPECT_EQ(ZYRClassRegistry::classNamed(u"ZYR_REGISTRYTESTNone"), nullptr);
    EXPECT_EQ(ZYRClassRegistry::newInstanceOf(u"ZYR_REGISTRYTESTNone"), nullptr);

    ZYRClassRegistry::registerClass(kRegistryFirst);
    // The address is compared: a lookup hands back the registered constant itself, so a reference
    // has to live as long as lookups can return it.
    EXPECT_EQ(ZYRClassRegistry::classNamed(u"ZYR_REGISTRYTESTKey"), &kRegistryFirst);
    EXPECT_EQ(ZYRClassRegistry::newInstanceOf(u"ZYR_REGISTRYTESTKey")->description(), u"first");
    EXPECT_EQ(ZYRClassRegistry::classNamed(u"ZYR_REGISTRYTESTkey"), nullptr) << "names are compared exactly";
    EXPECT_EQ(ZYRClassRegistry::classNamed(u"ZYR_REGISTRYTEST"), nullptr) << "no prefix matches";

    ZYRClassRegistry::registerClass(kRegistrySecond);
    EXPECT_EQ(ZYRClassRegistry::newInstanceOf(u"ZYR_REGISTRYTESTKey")->description(), u"second");

    ZYRClassRegistry::registerClass(kRegistryAbstract);
    EXPECT_EQ(ZYRClassRegistry::classNamed(u"ZYR_REGISTRYTESTAbstract"), &kRegistryAbstract);
    EXPECT_EQ(ZYRClassRegistry::newInstanceOf(u"ZYR_REGISTRYTESTAbstract"), nullptr) << "no factory, no instance";

    // A reference with an empty name cannot be looked up afterwards, even though it has a factory.
    ZYRClassRegistry::registerClass(kRegistryUnnamed);
    EXPECT_EQ(ZYRClassRegistry::classNamed(u""), nullptr);
}

}  // namespace
}  // namespace objectlayer
