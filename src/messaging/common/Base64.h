// Base64 of the messaging layer: the standard alphabet (A-Z a-z 0-9 + /) with "=" padding.
#pragma once

#include "messaging/common/ECArray.h"
#include "messaging/common/MessagingTypes.h"

// Appends the text to output, a line feed after every 72 characters and one after a final shorter line; no
// terminating zero. 0.
ETINT32 Base64Encode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output);
// Appends the decoded bytes to output. White space is skipped; 0, or -1 (output unchanged) for a character outside
// the alphabet, padding in the wrong place, or a text whose length does not end a group.
ETINT32 Base64Decode(const ECArray<unsigned char>& input, ECArray<unsigned char>& output);
