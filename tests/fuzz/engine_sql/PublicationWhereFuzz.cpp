// Article WHERE texts of publications, as a schema script or the server gives them: the check must accept
// only closed pieces of SQL (reporting an offset inside the text otherwise), and a filter built from
// accepted texts must be written in the room its size function gives and compile, or be refused, on a
// table, never crash. The input is up to three texts separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/CVPublicationFilterText.h"
#include "engine/sqlkit/SqlKit.h"

namespace {

constexpr size_t kMaxTexts = 3;

SqlKit& fuzzKit() {
    static std::unique_ptr<SqlKit> kit = [] {
        auto made = std::make_unique<SqlKit>();
        if (!made->ok() || made->exec("CREATE TABLE kv (k INTEGER PRIMARY KEY, v VARCHAR(20), n INTEGER)") < 0)
            std::abort();
        return made;
    }();
    return *kit;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> texts;
    for (size_t start = 0; start <= input.size() && texts.size() < kMaxTexts;) {
        size_t end = input.find('\0', start);
        if (end == std::string::npos)
            end = input.size();
        texts.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> pointers;
    std::vector<size_t> lengths;
    for (const std::string& t : texts) {
        size_t offset = 0;
        if (!cvArticleWhereTextValid(t.data(), t.size(), &offset)) {
            if (offset > t.size())
                std::abort();
            return 0;
        }
        pointers.push_back(t.data());
        lengths.push_back(t.size());
    }
    std::string filter(cvPublicationFilterTextSize(2, lengths.data(), lengths.size()), '\0');
    const size_t length = cvPublicationFilterWriteText(filter.data(), filter.size(), "kv", 2, pointers.data(),
                                                       lengths.data(), lengths.size());
    if (length == 0)
        std::abort();  // the size function promised room
    filter.resize(length);
    fuzzKit().plan(filter);
    return 0;
}
