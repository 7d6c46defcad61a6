// ZYRTextFit: whether a text is kept whole by the column of a string attribute, and the error of a store that
// would be cut.
//
// The engine keeps at most n bytes of UTF-8 in a varchar(n) or char(n) column and cuts a longer text at its last
// whole character without an error. A store of an entity refuses such a value first (ZYRTextTooLongException)
// and writes nothing; the model's length in characters is the field's limit, which the screens keep, and is not
// asked here: rows the server sends may pass it and must still be written back.
//
// Threads: pure functions; the exception is a value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "objectlayer/util/ZYRExceptions.h"

namespace objectlayer {

// The bytes a text takes in the engine's UTF-8: a surrogate pair 4, another unit 1 to 3 (a lone surrogate,
// which the engine writes as "?", 1).
int64_t utf8LengthOf(std::u16string_view text);

// The byte capacity of a "varchar(n)" or "char(n)" column type (any case, blanks allowed); nullopt for every
// other type (long varchar, numbers), which keeps any text whole.
std::optional<int64_t> columnByteLimit(std::u16string_view sqlType);

// The longest head of text, in whole characters (never half a surrogate pair), that takes at most maxUnits
// UTF-16 units and maxBytes bytes of UTF-8 (a negative bound: no bound).
std::u16string_view wholeCharactersFitting(std::u16string_view text, int64_t maxUnits, int64_t maxBytes);

// A store of a string attribute whose value its column would cut. What it names: the entity and attribute, the
// value's length in characters (UTF-16 units) and UTF-8 bytes, the column's limit in bytes and the attribute's
// length in the model (0 when the model gives none).
class ZYRTextTooLongException : public ZYRPersistenceException {
  public:
    static constexpr int32_t kErrorCode = 21140;

    ZYRTextTooLongException(std::u16string entity, std::u16string attribute, int64_t characters, int64_t bytes,
                            int64_t limitBytes, int64_t modelLength);

    const std::u16string& entity() const { return entity_; }
    const std::u16string& attribute() const { return attribute_; }
    int64_t characters() const { return characters_; }
    int64_t bytes() const { return bytes_; }
    int64_t limitBytes() const { return limitBytes_; }
    int64_t modelLength() const { return modelLength_; }

    // The sentence a screen shows, in Spanish: "El texto es demasiado largo: tiene 300 caracteres (600 bytes) y
    // el campo TEXT guarda 528 bytes. No se ha guardado nada."
    std::u16string sentence() const;

  private:
    std::u16string entity_;
    std::u16string attribute_;
    int64_t characters_ = 0;
    int64_t bytes_ = 0;
    int64_t limitBytes_ = 0;
    int64_t modelLength_ = 0;
};

}  // namespace objectlayer
