// Redaction of trace text: any text must be safe to mask, masking is stable (masking twice changes nothing more),
// and no value written after a secret name and "=" survives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/text/Redaction.h"
#include "platform/text/Utf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::u16string text = platform::u16(std::string_view(reinterpret_cast<const char*>(data), size));
    const std::u16string once = platform::redact(text);
    if (platform::redact(once) != once)
        std::abort();

    // A planted secret is always hidden, whatever surrounds it.
    const std::u16string planted = text + u" password=Zq9fSecretValue;" + text;
    if (platform::redact(planted).find(u"Zq9fSecretValue") != std::u16string::npos)
        std::abort();
    // Any text is a statement the placeholder scan can read without failing.
    (void)platform::secretPlaceholders(text);
    return 0;
}
