#pragma once
// Turns a record into stored text and back, so that the save storage does not care how records look.
//
// Records travel as JSON: a record type T takes part through the JSON codec's to_json and from_json
// found by argument-dependent lookup. Writing goes through nlohmann::ordered_json so that the stored
// members keep the order in which a record declares them. The conversion itself runs
// inside the serializer, so an error of a record's to_json or from_json is caught and logged there like
// any other serializer error.

#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <type_traits>
#include <utility>

// The text encodings a serializer can write; the stored form only ever uses UTF-8.
enum class TextEncoding { UTF8 };

class ISerializerSave {
public:
    virtual ~ISerializerSave() = default;

    // Writes the record's JSON text into `stream`. False when something went wrong (already logged);
    // `stream` then holds whatever was written before the error.
    template <class T>
    bool Serialize(const T& obj, std::ostream& stream, TextEncoding encoding) {
        return SerializeJson([&obj] { return nlohmann::ordered_json(obj); }, stream, encoding);
    }

    // Reads all of `stream` as a record of type T. None when the text is not JSON or not such a record
    // (already logged). Members missing from the text keep the values of T's default constructor.
    template <class T>
    std::optional<T> Deserialize(std::istream& stream, TextEncoding encoding) {
        static_assert(std::is_default_constructible_v<T>, "a stored record is read into a default-made one");
        std::optional<T> result;
        (void)DeserializeJson(stream, encoding, [&result](const nlohmann::json& json) {
            T value{};
            if constexpr (std::is_same_v<T, nlohmann::json>) {
                value = json;
            } else {
                json.get_to(value);
            }
            result = std::move(value);
        });
        return result;
    }

    // The type-erased slots behind the two templates. `toJson` and `fromJson` may throw; implementations
    // catch and log whatever they throw.
    virtual bool SerializeJson(const std::function<nlohmann::ordered_json()>& toJson, std::ostream& stream,
                               TextEncoding encoding) = 0;
    virtual bool DeserializeJson(std::istream& stream, TextEncoding encoding,
                                 const std::function<void(const nlohmann::json&)>& fromJson) = 0;
};
