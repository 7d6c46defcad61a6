// kolvaet-demo: a small command-line tour of what the system can already do.
// It runs on its embedded defaults and needs no server or settings.
#include <cstdio>
#include <string>

#include "platform/core/Date.h"
#include "platform/core/Format.h"
#include "platform/core/Object.h"
#include "platform/crypto/Uuid.h"
#include "platform/decimal/Decimal.h"
#include "platform/text/Utf.h"

namespace {

void line(const std::u16string& text) { std::printf("%s\n", platform::u8(text).c_str()); }

}  // namespace

int main() {
    using platform::format;
    line(u"KolvaEt — plataforma");

    const double value = 123456789.123;
    line(format(u"  format %%20.10f:  [%20.10f]", value));
    line(platform::formatLocalized("es_ES", u"  es_ES %%.2f:      %.2f", 1234.5));

    auto box = platform::box(u"texto");
    line(format(u"  %%@ of a box:     %@, of nothing: %@", box, platform::ObjectPtr()));

    auto tenth = platform::Decimal::fromString(std::string_view("0.1"));
    auto fifth = platform::Decimal::fromString(std::string_view("0.2"));
    line(format(u"  decimal 0.1+0.2:  %@", (tenth + fifth).toU16String()));
    platform::DecimalStatus status{};
    platform::Decimal::divide(platform::Decimal::one(), platform::Decimal::zero(), &status);
    line(format(u"  decimal 1/0:      %@", status == platform::DecimalStatus::DivideByZero
                                                ? std::u16string(u"division by zero reported")
                                                : std::u16string(u"unexpected")));

    auto uuid = platform::crypto::randomUuidString();
    line(format(u"  uuid v4:          %s", uuid ? uuid->c_str() : "(unavailable)"));
    line(format(u"  now (2001 epoch): %.3f s", platform::Date::now().timeIntervalSinceReferenceDate()));
    return 0;
}
