#pragma once
// The save serializer over the JSON codec: compact JSON text after the encoding's byte-order mark. Text
// that is not valid UTF-8 is written with U+FFFD in place of each ill-formed sequence.

#include <string_view>

#include "game/data/ISerializerSave.h"

// The byte-order mark of UTF-8 text.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

class JsonSerializer final : public ISerializerSave {
public:
    using ISerializerSave::Deserialize;
    using ISerializerSave::Serialize;

    bool SerializeJson(const std::function<nlohmann::ordered_json()>& toJson, std::ostream& stream,
                       TextEncoding encoding) override;
    bool DeserializeJson(std::istream& stream, TextEncoding encoding,
                         const std::function<void(const nlohmann::json&)>& fromJson) override;
};
