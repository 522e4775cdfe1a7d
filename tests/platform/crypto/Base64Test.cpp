/*
 * Checks that encoding gives padded base64 on one line, and that decoding returns the exact bytes
 * or no value at all. Known pairs fix the alphabet and padding, a round trip covers lengths and
 * byte values, and a list of malformed texts fixes how strict the decoder is.
 */
#include <gtest/gtest.h>

#include "platform/crypto/Base64.h"
#include "platform/crypto/CryptoTestHex.h"

namespace {

using crypto_test::bytesOf;
using platform::crypto::base64Decode;
using platform::crypto::base64Encode;

TEST(Base64Test, EncodesTheRfc4648Examples) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};
    for (auto [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(bytesOf(plain)), encoded);
        EXPECT_EQ(base64Decode(encoded), bytesOf(plain)) << encoded;
    }
}

TEST(Base64Test, RoundTripsEveryByteValueAndLength) {
    std::vector<std::uint8_t> bytes;
    // Each pass tests the bytes so far and then appends one, counting down from 255. After 256
    // passes every byte value is in, and the lengths go through all three padding forms.
    for (int length = 0; length < 300; ++length) {
        const auto text = base64Encode(bytes);
        // Some encoders wrap long output; the longest text here has 400 characters and must stay
        // on one line.
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
        EXPECT_EQ(base64Decode(text), bytes) << "length " << length;
        bytes.push_back(static_cast<std::uint8_t>(255 - length));
    }
}

TEST(Base64Test, RejectsTextThatIsNotBase64) {
    // Includes padding that is missing, misplaced or followed by more text, white space, and the
    // URL alphabet's - and _. Zh== and Zm9= have the right shape but leave nonzero unused bits;
    // the proper forms are Zg== and Zm8=.
    for (const char* bad : {"Zg", "Zg=", "Zm9", "Z===", "====", "Zg==Zg==", "Zm=v", "Zm9v\n", " Zm9v",
                            "Zm9v!A==", "Zm-v", "Zm_v", "Zh==", "Zm9=", "{\"level\":1}"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

}  // namespace
