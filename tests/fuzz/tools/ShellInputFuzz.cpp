// Reads arbitrary bytes as a CSV file and as a script: the CSV reader must end (every record consumes input)
// and the statement splitter must only ever report a ';' of the text as a statement end.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CsvReader.h"
#include "engine/sql/CVStatementSplit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty()) {
        FILE* in = fmemopen(text.data(), text.size(), "rb");
        if (in != nullptr) {
            CsvReader reader(in);
            std::vector<std::string> fields;
            size_t records = 0;
            while (reader.next(&fields) == CsvReader::Result::record) {
                if (++records > size + 1)
                    std::abort();  // a record that consumed nothing
            }
            std::fclose(in);
        }
    }
    // Split the way the shell does: statement after statement.
    std::string rest = text;
    for (size_t rounds = 0;; ++rounds) {
        if (rounds > size + 1)
            std::abort();
        size_t end = 0;
        if (cvFindStatementEnd(rest.data(), rest.size(), &end) != CVStatementEnd::terminated)
            break;
        if (end >= rest.size() || rest[end] != ';')
            std::abort();
        (void)cvStatementFirstWords(rest.data(), end, 3);
        rest.erase(0, end + 1);
    }
    (void)cvStatementIsBlank(rest.data(), rest.size());
    return 0;
}
