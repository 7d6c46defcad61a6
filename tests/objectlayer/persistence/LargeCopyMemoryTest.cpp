// How much memory a change of a downloaded object with a 10 MB large value takes while the value is copied into
// the pending row: the global allocation functions of this program count the bytes that are live and their peak,
// so that the test can ask what the copy added on top of what was live before. (The engine's own buffers come from
// its allocator and are not counted here.)
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "PersistenceTestSupport.h"
#include "ReplicatedTestSupport.h"
#include "objectlayer/persistence/ZYRAbstractEntityRBS.h"
#include "support/testpkg/TestPackage.h"

namespace objectlayer::replicated_test::largecopy {

std::atomic<int64_t> liveBytes{0};
std::atomic<int64_t> peakBytes{0};

void counted(void* p) {
    const int64_t now =
        liveBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(p))) + static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = peakBytes.load();
    while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
    }
}
void* allocate(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p)
        counted(p);
    return p;
}
void release(void* p) noexcept {
    if (!p)
        return;
    liveBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)));
    std::free(p);
}

}  // namespace objectlayer::replicated_test::largecopy

namespace lc = objectlayer::replicated_test::largecopy;

void* operator new(std::size_t n) {
    if (void* p = lc::allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = lc::allocate(n))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return lc::allocate(n);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    return lc::allocate(n);
}
void operator delete(void* p) noexcept {
    lc::release(p);
}
void operator delete[](void* p) noexcept {
    lc::release(p);
}
void operator delete(void* p, std::size_t) noexcept {
    lc::release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    lc::release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    lc::release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    lc::release(p);
}

namespace objectlayer::replicated_test {
namespace {

class LargeCopyMemoryTest : public testpkg_fixture::ReplicatedFixture {};

TEST_F(LargeCopyMemoryTest, ChangingARowWithA10MbValueCopiesItInChunks) {
    constexpr int64_t kValue = 10 * 1000 * 1000;
    constexpr int64_t kMegabyte = 1000 * 1000;
    std::vector<uint8_t> photo(static_cast<size_t>(kValue));
    for (size_t i = 0; i < photo.size(); ++i)
        photo[i] = static_cast<uint8_t>(i * 131 + 7);
    download(2, u"Bea", std::nullopt, photo);
    const auto object = find(2);
    ASSERT_TRUE(object);
    object->setAttributeNullableString(id(u"Order", u"customer"), std::u16string(u"Bel"));

    const int64_t before = largecopy::liveBytes.load();
    largecopy::peakBytes.store(before);
    object->update();  // the pending row is written and the large value copied into it
    const int64_t added = largecopy::peakBytes.load() - before;
    RecordProperty("peak_bytes_added", static_cast<int>(added));
    // Stricter than "the row's size plus a megabyte": the row is in the database, not in memory, and a copy in
    // chunks of 64000 bytes needs a few of them at most.
    EXPECT_LT(added, kMegabyte) << "the copy holds a chunk, never the whole value";

    const auto copied = photos(2);
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_TRUE(copied[0] == photo && copied[1] == photo) << "both rows hold the whole value";
}

}  // namespace
}  // namespace objectlayer::replicated_test
