// Fuzz target: the saved profile's reader from the stored text to the record, piece by piece as the save
// storage runs it: the byte-order mark, Base64 and the cipher with the build's password (Encoder), then
// the JSON codec (JsonSerializer) and the record's own checks (UserProfileCordova). Input forms:
// support/StoredProfile.h.
//
// Properties: the reader ends in a record or in a failure that it names; a record that loads is written by
// the same serializer and reads back equal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "game/data/Encoder.h"
#include "game/data/JsonSerializer.h"
#include "game/data/UserProfileCordova.h"
#include "kestrel/Settings.h"
#include "support/FuzzSupport.h"
#include "support/StoredProfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string stored = fuzz::storedProfileText(data, size);
    std::string_view text = stored;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    Encoder encoder;
    const DecodeResult decoded = encoder.Decode(text, KESTREL_SAVE_PASSWORD);
    fuzz::require(decoded.text.has_value() == (decoded.failure == DecodeFailure::None),
                  "Decode gives a text exactly when it names no failure");
    if (!decoded.text) return 0;

    JsonSerializer serializer;
    std::istringstream in(*decoded.text);
    const std::optional<UserProfileCordova> record = serializer.Deserialize<UserProfileCordova>(in, TextEncoding::UTF8);
    if (!record) return 0;

    std::ostringstream out;
    fuzz::require(serializer.Serialize(*record, out, TextEncoding::UTF8), "a profile that loads can be saved");
    std::istringstream back(out.str());
    const std::optional<UserProfileCordova> again =
        serializer.Deserialize<UserProfileCordova>(back, TextEncoding::UTF8);
    fuzz::require(again.has_value(), "a saved profile loads again");
    fuzz::require(fuzz::sameProfile(*record, *again), "a profile that loads saves and loads back equal");
    return 0;
}
