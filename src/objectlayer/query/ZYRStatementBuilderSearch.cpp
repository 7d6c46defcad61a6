// The user's search syntax of the MATCH operator, turned into a condition tree on one attribute.
//
// The rules, first match wins, keywords in any letter case, positions outside double quotes only:
//   1. "text" (quoted whole)    EQUAL text
//   2. a or b                   OR, grouped to the right: a or b or c is a OR (b OR c)
//   3. a and b                  AND, grouped the same way
//   4. a leading "is " is dropped
//   5. null                     IS_NULL
//   6. like p                   LIKE p (one pair of surrounding quotes removed)
//   7. not null / not like p / not x    NOT_NULL / NOT_LIKE / NOT (x)
//   8. low..high, 9. low to high        (>= low) AND (<= high)
//  10. <= < >= > value          the comparison
//  11. anything else            LIKE %text% on a text attribute, EQUAL text on any other
// Chains of "or", "and" and "not" are read in loops, so a long search text needs no deep recursion; only ranges
// recurse, and a range nested deeper than kMaxRangeDepth is refused.
#include <vector>

#include "objectlayer/query/ZYRQueryText.h"
#include "objectlayer/query/ZYRStatementBuilderRBS.h"
#include "objectlayer/query/ZYRStatementBuilderShared.h"
#include "objectlayer/query/metadata/ZYRCompositeTest.h"
#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

namespace {

// A search text this layer cannot read.
using statement_builder::kUnsupported;
// Ranges within ranges ("1..2..3") recurse once per level.
constexpr int32_t kMaxRangeDepth = 32;

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Rule 1: at least two characters, quoted at both ends, no other quote.
bool isQuotedWhole(std::u16string_view text) {
    return text.size() >= 2 && text.front() == u'"' && text.back() == u'"' &&
           text.substr(1, text.size() - 2).find(u'"') == std::u16string_view::npos;
}

class SearchParser {
  public:
    SearchParser(ZYRDataType::Ptr type, std::u16string attribute)
        : type_(std::move(type)), attribute_(std::move(attribute)) {}

    std::shared_ptr<ZYRTestCriteria> expand(std::u16string_view input, int32_t depth) {
        if (depth > kMaxRangeDepth)
            throw ZYRPersistenceException(kUnsupported, std::u16string(u"search text nested too deeply"));
        const std::u16string text = query_text::trim(input);
        if (isQuotedWhole(text))
            return leaf(ZYRAttributeTest::kEqual, text.substr(1, text.size() - 2));
        if (auto chain = expandChain(text, u" or ", depth, true))
            return chain;
        if (auto chain = expandChain(text, u" and ", depth, false))
            return chain;
        return expandTerm(text, depth);
    }

  private:
    // Rules 2 and 3: the pieces between the separators, each expanded, grouped to the right. The text is lowered
    // and scanned once: every cut lies outside quotes, so the scan goes on from the cut outside quotes too.
    std::shared_ptr<ZYRTestCriteria> expandChain(const std::u16string& text, std::u16string_view separator,
                                                 int32_t depth, bool isOr) {
        const std::u16string lower = query_text::asciiLower(text);
        // quotesFrom[i]: the double quotes at i and after, so that "the rest is quoted whole" is a constant test.
        std::vector<int32_t> quotesFrom(text.size() + 1, 0);
        for (std::size_t i = text.size(); i > 0; --i)
            quotesFrom[i - 1] = quotesFrom[i] + (text[i - 1] == u'"' ? 1 : 0);
        const std::size_t last = text.empty() ? 0 : text.size() - 1;  // the text is trimmed
        const auto restIsQuoted = [&](std::size_t from) {
            while (from < text.size() &&
                   (text[from] == u' ' || text[from] == u'\t' || text[from] == u'\r' || text[from] == u'\n'))
                ++from;
            return from < last && text[from] == u'"' && text[last] == u'"' && quotesFrom[from] == 2;
        };
        std::vector<std::u16string> pieces;
        std::size_t start = 0;
        bool inside = false;
        for (std::size_t i = 0; i < lower.size(); ++i) {
            if (lower[i] == u'"') {
                inside = !inside;
                continue;
            }
            if (inside || lower.compare(i, separator.size(), separator) != 0)
                continue;
            // What follows a cut is read as a whole first: a fully quoted rest is one value (rule 1).
            if (!pieces.empty() && restIsQuoted(start))
                break;
            pieces.push_back(query_text::trim(std::u16string_view(text).substr(start, i - start)));
            start = i + separator.size();
            i = start - 1;
        }
        if (pieces.empty())
            return nullptr;
        std::shared_ptr<ZYRTestCriteria> result = expand(std::u16string_view(text).substr(start), depth);
        for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
            auto left = expand(*piece, depth);
            result = isOr ? std::shared_ptr<ZYRTestCriteria>(left->or_(result))
                          : std::shared_ptr<ZYRTestCriteria>(left->and_(result));
        }
        return result;
    }

    // Rules 4 to 11 on a text without "or" and "and" outside quotes.
    std::shared_ptr<ZYRTestCriteria> expandTerm(std::u16string text, int32_t depth) {
        int32_t negations = 0;
        std::shared_ptr<ZYRTestCriteria> result;
        while (!result) {
            if (isQuotedWhole(text)) {
                result = leaf(ZYRAttributeTest::kEqual, text.substr(1, text.size() - 2));
                break;
            }
            std::u16string lower = query_text::asciiLower(text);
            if (startsWith(lower, u"is ")) {
                text = query_text::trim(std::u16string_view(text).substr(3));
                lower = query_text::asciiLower(text);
            }
            if (lower == u"null") {
                result = leaf(ZYRAttributeTest::kIsNull, text);
            } else if (startsWith(lower, u"like ")) {
                result =
                    leaf(ZYRAttributeTest::kLike,
                         ZYRStatementBuilderRBS::removeQuotes(query_text::trim(std::u16string_view(text).substr(5))));
            } else if (startsWith(lower, u"not ")) {
                const std::u16string rest = query_text::trim(std::u16string_view(text).substr(4));
                const std::u16string restLower = query_text::asciiLower(rest);
                if (restLower == u"null") {
                    result = leaf(ZYRAttributeTest::kNotNull, rest);
                } else if (startsWith(restLower, u"like ")) {
                    result = leaf(
                        ZYRAttributeTest::kNotLike,
                        ZYRStatementBuilderRBS::removeQuotes(query_text::trim(std::u16string_view(rest).substr(5))));
                } else {
                    ++negations;
                    text = rest;
                }
            } else {
                result = expandComparison(text, lower, depth);
            }
        }
        for (int32_t i = 0; i < negations; ++i)
            result = result->not_();
        return result;
    }

    // Rules 8 to 11.
    std::shared_ptr<ZYRTestCriteria> expandComparison(const std::u16string& text, const std::u16string& lower,
                                                      int32_t depth) {
        for (const std::u16string_view range : {std::u16string_view(u".."), std::u16string_view(u" to ")}) {
            const int32_t at = ZYRStatementBuilderRBS::outerIndexOf(range, lower);
            if (at < 0)
                continue;
            const auto split = static_cast<std::size_t>(at);
            auto low = expand(u">=" + query_text::trim(std::u16string_view(text).substr(0, split)), depth + 1);
            auto high =
                expand(u"<=" + query_text::trim(std::u16string_view(text).substr(split + range.size())), depth + 1);
            return low->and_(high);
        }
        static constexpr struct {
            std::u16string_view prefix;
            int32_t op;
        } kComparisons[] = {{u"<=", ZYRAttributeTest::kLessEqual},
                            {u"<", ZYRAttributeTest::kLessThan},
                            {u">=", ZYRAttributeTest::kGreaterEqual},
                            {u">", ZYRAttributeTest::kGreaterThan}};
        for (const auto& comparison : kComparisons) {
            if (startsWith(text, comparison.prefix))
                return leaf(comparison.op,
                            query_text::trim(std::u16string_view(text).substr(comparison.prefix.size())));
        }
        if (type_ && type_->code() == ZYRDataType::STRING)
            return leaf(ZYRAttributeTest::kLike, u"%" + text + u"%");
        return leaf(ZYRAttributeTest::kEqual, text);
    }

    std::shared_ptr<ZYRTestCriteria> leaf(int32_t op, const std::u16string& value) const {
        return ZYRAttributeTest::make(attribute_, op, platform::box(value));
    }

    ZYRDataType::Ptr type_;
    std::u16string attribute_;
};

}  // namespace

std::shared_ptr<ZYRTestCriteria> ZYRStatementBuilderRBS::match(const ZYRDataType::Ptr& type,
                                                               const std::u16string& attribute,
                                                               std::u16string_view text) {
    SearchParser parser(type, attribute);
    return parser.expand(text, 0);
}

}  // namespace objectlayer
