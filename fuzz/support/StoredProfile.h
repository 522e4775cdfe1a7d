#pragma once
// The two forms of input the profile targets take, and what "the same profile" means for them.
//
// An input's first byte picks its form. Even: the rest is the text of a stored "UserData" file, as a
// damaged or hand-made file would hold it. Odd: the rest is the plaintext of the record, which is
// enciphered here with the build's real password (a fixed salt and initialisation vector, so that an input
// always means the same file), so that the fuzzer reaches the JSON reader through the real decipher
// instead of stopping at the padding check.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class UserProfileCordova;

namespace fuzz {

// The stored text for `plaintext`, as the save storage writes it: the byte-order mark and the Base64 of
// salt, initialisation vector and ciphertext.
[[nodiscard]] std::string enciphered(std::string_view plaintext);

// The file content an input stands for (see above); empty for an empty input.
[[nodiscard]] std::string storedProfileText(const std::uint8_t* data, std::size_t size);

// Equal members, the shared records compared by what they hold (none equals none only).
[[nodiscard]] bool sameProfile(const UserProfileCordova& a, const UserProfileCordova& b);

}  // namespace fuzz
