// The C library's locale of a rep's desktop (es_ES.UTF-8) for a scope, as the toolkit sets it at start, and the
// previous locale back after. Under it printf writes "5,5" and strtod reads "12.5" as 12: a test of text that a
// machine reads runs its cases under it.
//
//   SpanishLocale spanish;
//   KOLVAET_REQUIRE_SPANISH_LOCALE(spanish);
//
// When the machine lacks the locale the test is skipped, or fails where KOLVAET_REQUIRE_ES_LOCALE is set (the test
// command sets it: scripts/setup.sh makes the locale).
#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

namespace testsupport {

class SpanishLocale {
  public:
    SpanishLocale() {
        const char* current = std::setlocale(LC_ALL, nullptr);
        previous_ = current != nullptr ? current : "C";
        active_ = std::setlocale(LC_ALL, "es_ES.UTF-8") != nullptr;
    }
    ~SpanishLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    SpanishLocale(const SpanishLocale&) = delete;
    SpanishLocale& operator=(const SpanishLocale&) = delete;

    bool active() const { return active_; }
    static bool required() { return std::getenv("KOLVAET_REQUIRE_ES_LOCALE") != nullptr; }

  private:
    std::string previous_;
    bool active_ = false;
};

}  // namespace testsupport

#define KOLVAET_REQUIRE_SPANISH_LOCALE(scope)                                                                  \
    do {                                                                                                       \
        if (!(scope).active()) {                                                                               \
            if (::testsupport::SpanishLocale::required()) {                                                    \
                FAIL() << "the locale es_ES.UTF-8 is missing (scripts/setup.sh makes it)";                     \
            }                                                                                                  \
            GTEST_SKIP() << "the locale es_ES.UTF-8 is missing here (scripts/setup.sh makes it)";              \
        }                                                                                                      \
    } while (false)
