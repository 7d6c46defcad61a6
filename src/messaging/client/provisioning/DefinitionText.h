// The text of a module's definition binary, which the server may send in any Unicode encoding form: the
// byte-order mark says which (EF BB BF UTF-8, FE FF UTF-16 big endian, FF FE 00 00 UTF-32 little endian, FF FE
// UTF-16 little endian, 00 00 FE FF UTF-32 big endian; none: UTF-8). The result is UTF-8 without the mark; a code
// unit that does not decode becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

std::string DefinitionTextFromBytes(const uint8_t* bytes, size_t size);
