/*
 * Turns byte arrays into line-broken Base64 text and back through the platform codec, adding the
 * result behind what the output array already holds.
 */
#include "messaging/common/Base64.h"

#include <string>

#include "platform/crypto/Base64.h"

namespace {

constexpr int kLineLength = 72;            // characters per line of encoded text
constexpr char kBlanks[] = " \t\n\v\f\r";  // what the decoder steps over (ASCII white space)

}  // namespace

ETINT32 Base64Encode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output) {
    std::string text = platform::crypto::base64Encode({input.GetRawBufferPtr(), static_cast<size_t>(input.GetLength())},
                                                      kLineLength, "\n");
    // Empty input gives empty text and gets no line feed. 60 input bytes give 80 characters: a
    // line of 72, a line of 8, and a line feed after each.
    if (!text.empty() && text.back() != '\n')
        text.push_back('\n');  // the last line ends like the others
    return output.InsertAt(output.GetLength(), reinterpret_cast<const unsigned char*>(text.data()),
                           static_cast<ETINT32>(text.size()));
}

ETINT32 Base64Decode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output) {
    const platform::crypto::Base64Decoded decoded = platform::crypto::base64Decode(
        {reinterpret_cast<const char*>(input.GetRawBufferPtr()), static_cast<size_t>(input.GetLength())},
        {.skipped = kBlanks, .paddingEndsText = true});
    // This check comes before the insert, so refused text leaves output as it was.
    if (!decoded.ok)
        return ERR_Failure;
    return output.InsertAt(output.GetLength(), decoded.bytes.data(), static_cast<ETINT32>(decoded.bytes.size()));
}
