/*
 * Checks how records are saved, enciphered, loaded and rejected, using real files in a scratch
 * directory. An enciphered file is a byte-order mark followed by Base64 of salt, initialisation
 * vector and ciphertext; the helpers take that form apart and rebuild it, so tests can damage a
 * file at a chosen byte. TryLoad returns a failure code with a message, while Load throws for some
 * failures and returns none for others, and the damage cases check that both agree. Further groups
 * cover ill-formed text, leftover temporary files and directories that cannot be written.
 */
#include <gtest/gtest.h>

#include <functional>
#include <numeric>
#include <stdexcept>

#include "engine/io/Log.h"
#include "game/data/Encoder.h"
#include "game/data/JsonSerializer.h"
#include "game/data/SaveState.h"
#include "game/data/SaveTestSupport.h"
#include "platform/crypto/Base64.h"
#include "platform/crypto/Pbkdf2.h"
#include "platform/crypto/Rijndael256.h"

namespace {

using save_test::FlightLog;
using save_test::readBytes;
using save_test::ScratchDirectory;
using save_test::writeBytes;
namespace crypto = platform::crypto;

// Shared by the fixture's storage and the helpers that forge files; if the two differed, forged
// files would fail for the wrong reason. Tests also search logs and error messages for it.
constexpr const char* kPassword = "t3st;Pass!";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Each call gives an independent storage, so two of them with different passwords can work on the
// same directory.
std::unique_ptr<SaveState> makeStorage(const std::filesystem::path& dir, std::string password = kPassword) {
    return std::make_unique<SaveState>(dir, std::make_unique<JsonSerializer>(), std::make_unique<Encoder>(),
                                       std::move(password));
}

// The salt | iv | ciphertext blob of a stored enciphered file.
std::vector<std::uint8_t> blobOf(const std::string& file) {
    // The checks here are non-fatal because GoogleTest's fatal ones need a function that returns
    // void; text that is not Base64 gives an empty blob after the failure is recorded.
    EXPECT_TRUE(std::string_view(file).starts_with(kBom));
    auto blob = crypto::base64Decode(std::string_view(file).substr(kBom.size()));
    EXPECT_TRUE(blob.has_value()) << "stored text is not Base64";
    return blob.value_or(std::vector<std::uint8_t>{});
}

// The reverse of blobOf, used to put a damaged blob back into the stored form.
std::string fileOf(const std::vector<std::uint8_t>& blob) {
    return std::string(kBom) + crypto::base64Encode(blob);
}

// The length matters: the damage cases need the mark plus the JSON text to take 96 to 127 bytes,
// which pads to four blocks. Changing this record can move the bytes they aim at.
const FlightLog kRecord{7, "KESTREL-ONE", {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4, 6, 2, 6, 4, 3}};

class SaveStateTest : public testing::Test {
protected:
    void SetUp() override { engine::log::setConsoleEnabled(false); }
    void TearDown() override { engine::log::setConsoleEnabled(true); }

    // Must stay ahead of the storage, whose initialiser uses this path.
    ScratchDirectory dir;
    std::unique_ptr<SaveState> storage = makeStorage(dir.path());
};

TEST_F(SaveStateTest, EncipheredRecordRoundTripsAndHasTheStoredLayout) {
    storage->Save("UserData", kRecord, true);
    EXPECT_EQ(storage->Load<FlightLog>("UserData", true), kRecord);

    const std::string file = readBytes(dir.path() / "UserData");
    ASSERT_TRUE(file.starts_with(kBom));
    // The Base64 text is one unbroken line.
    EXPECT_EQ(file.find_first_of("\r\n"), std::string::npos);
    const auto blob = blobOf(file);
    // Plain json may order the members differently from the stored text, but the length is the
    // same, and only the length is used.
    const std::string json = nlohmann::json(kRecord).dump();
    // 3 bytes of byte-order mark in front of the JSON text, then 1..32 padding bytes.
    EXPECT_EQ(blob.size(), 64 + ((kBom.size() + json.size()) / 32 + 1) * 32);
    // The temporary file must be gone once a save has finished.
    EXPECT_EQ(std::filesystem::exists(dir.path() / "UserData.tmp"), false);
}

TEST_F(SaveStateTest, PlainRecordIsByteOrderMarkAndCompactJson) {
    storage->Save("plain", kRecord, false);
    // A byte-for-byte comparison, so ordered_json is needed here to keep the members in their
    // written order.
    EXPECT_EQ(readBytes(dir.path() / "plain"), std::string(kBom) + nlohmann::ordered_json(kRecord).dump());
    EXPECT_EQ(storage->Load<FlightLog>("plain", false), kRecord);
}

TEST_F(SaveStateTest, IdentifierWithFoldersCreatesThem) {
    // The "slots" folder does not exist yet; the save has to create it.
    storage->Save("slots/first", kRecord, true);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "slots" / "first"));
    EXPECT_EQ(storage->Load<FlightLog>("slots/first", true), kRecord);
}

TEST_F(SaveStateTest, TwoSavesOfOneRecordDifferAndLoadTheSame) {
    storage->Save("a", kRecord, true);
    storage->Save("b", kRecord, true);
    const auto first = blobOf(readBytes(dir.path() / "a"));
    const auto second = blobOf(readBytes(dir.path() / "b"));
    ASSERT_EQ(first.size(), second.size());
    // Fresh salt and fresh initialisation vector each time.
    EXPECT_FALSE(std::equal(first.begin(), first.begin() + 32, second.begin()));
    // Compared apart from the salt, so a fixed initialisation vector next to a fresh salt would
    // still be noticed.
    EXPECT_FALSE(std::equal(first.begin() + 32, first.begin() + 64, second.begin() + 32));
    EXPECT_EQ(storage->Load<FlightLog>("a", true), kRecord);
    EXPECT_EQ(storage->Load<FlightLog>("b", true), kRecord);
}

TEST_F(SaveStateTest, BlobIsSaltIvAndWholeBlocksWithAFullPaddingBlockAtMultiplesOf32) {
    // Plaintext = mark (3) + {"s":"…"} (8 + n): n = 21 gives exactly 32 bytes, n = 53 exactly 64.
    const std::pair<std::size_t, std::size_t> cases[] = {{0, 1}, {20, 1}, {21, 2}, {22, 2}, {52, 2}, {53, 3}, {70, 3}};
    // With n = 20 the plaintext is 31 bytes and one padding byte completes a single block. With n
    // = 21 it is exactly 32, so a whole padding block follows and the count becomes 2. With n = 53
    // it is 64, giving 3.
    for (auto [n, blocks] : cases) {
        const nlohmann::json record = {{"s", std::string(n, 'x')}};
        storage->Save("sized", record, true);
        EXPECT_EQ(blobOf(readBytes(dir.path() / "sized")).size(), 64 + 32 * blocks) << "n = " << n;
        EXPECT_EQ(storage->Load<nlohmann::json>("sized", true), record) << "n = " << n;
    }
}

TEST_F(SaveStateTest, AnotherPasswordNeverYieldsTheRecord) {
    // Works on the same directory, so it reads the very file that the fixture's storage has just
    // written.
    const auto other = makeStorage(dir.path(), "0therPass#");
    // Repeated because each save uses a fresh salt and vector, so a wrong key yields different
    // garbage every time and may fail in either of the two ways below.
    for (int i = 0; i < 20; ++i) {
        storage->Save("UserData", kRecord, true);
        const auto result = other->TryLoad<FlightLog>("UserData", true);
        EXPECT_FALSE(result.record.has_value());
        // Bad padding nearly always; now and then garbage that happens to end in valid padding.
        EXPECT_TRUE(result.failure == SaveFailure::DoesNotDecipher || result.failure == SaveFailure::DoesNotParse)
            << toString(result.failure);
    }
}

TEST_F(SaveStateTest, ExistsOnlyOnceSavedAndWithoutLookingInside) {
    EXPECT_FALSE(storage->Exists("UserData"));
    storage->Save("UserData", kRecord, true);
    EXPECT_TRUE(storage->Exists("UserData"));
    writeBytes(dir.path() / "junk", "not a record");
    // Only the presence of a regular file counts; the contents are not checked.
    EXPECT_TRUE(storage->Exists("junk"));
    std::filesystem::create_directory(dir.path() / "folder");
    // A directory of that name is not a record.
    EXPECT_FALSE(storage->Exists("folder"));
    // A storage directory that does not exist gives a plain false, not an error.
    EXPECT_FALSE(makeStorage(dir.path() / "nowhere")->Exists("UserData"));
}

TEST_F(SaveStateTest, DefaultStorageUsesTheBuildPasswordAndReadsItsOwnRecords) {
    SaveState builtIn(dir.path());
    builtIn.Save("UserData", kRecord, true);
    EXPECT_EQ(builtIn.Load<FlightLog>("UserData", true), kRecord);
    // The fixture's password differs from the built-in one, so its storage finds the file but gets
    // no record out of it.
    EXPECT_FALSE(storage->TryLoad<FlightLog>("UserData", true).record.has_value());
}

// Damaged files. Each case turns a good stored file (of kRecord, 4 cipher blocks) into a bad one.
struct DamageCase {
    const char* name;
    // Receives the whole stored text, mark and Base64 included, and returns what is written in its
    // place; several cases ignore the input.
    std::function<std::string(const std::string& goodFile)> damage;
    SaveFailure expected;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

// The index counts bytes of the decoded blob: 0 to 31 are the salt, 32 to 63 the initialisation
// vector, and ciphertext starts at 64. at() throws if the index lies past the end.
std::string flipBlobByte(const std::string& file, std::size_t index) {
    auto blob = blobOf(file);
    blob.at(index) ^= 0x01;
    return fileOf(blob);
}

// Enciphers `plaintext` as the stored form would but keeps the raw CBC output without a padding block,
// so the last block of `plaintext` is what decryption sees as padding.
std::string forgeWithoutPadding(const std::string& plaintext) {
    // Fixed salt and vector keep the forged file the same on every run; they are stored in front
    // of the ciphertext, so decryption can pick them up.
    std::vector<std::uint8_t> salt(32, 0x5a);
    std::vector<std::uint8_t> iv(32, 0xa5);
    // Has to match the Encoder's own derivation, iteration count included; otherwise decryption
    // would use another key and the chosen last block would not appear.
    const auto key = crypto::pbkdf2HmacSha1(kPassword, salt, Encoder::DerivationIterations, 32);
    const std::vector<std::uint8_t> plain(plaintext.begin(), plaintext.end());
    auto cipher = crypto::encryptCbc(crypto::RijndaelKey(key.data(), 32), crypto::RijndaelBlock(iv.data(), 32), plain);
    // encryptCbc appends padding, and this cuts it off again. In CBC a block does not depend on
    // later ones, so what remains is intact. The plaintext must be a whole number of 32-byte
    // blocks, or the cut would fall inside one.
    cipher.resize(plain.size());
    std::vector<std::uint8_t> blob = salt;
    blob.insert(blob.end(), iv.begin(), iv.end());
    blob.insert(blob.end(), cipher.begin(), cipher.end());
    return fileOf(blob);
}

// Uses the real Encoder with proper padding, so such a file deciphers and any failure comes from
// the JSON step. The mark added here stands before the Base64; callers put a second one inside the
// plaintext.
std::string encipher(const std::string& plaintext) {
    return std::string(kBom) + Encoder().Encode(plaintext, kPassword);
}

class SaveStateDamageTest : public SaveStateTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(SaveStateDamageTest, GivesTheDocumentedFailureWithoutCrashing) {
    // Opened before the first save, so the password check at the end covers the lines of saving
    // and loading alike.
    engine::ScopedLogCapture log;
    storage->Save("UserData", kRecord, true);
    const std::string good = readBytes(dir.path() / "UserData");
    ASSERT_EQ(blobOf(good).size(), 64u + 4 * 32u) << "the cases below assume a four-block record";
    writeBytes(dir.path() / "UserData", GetParam().damage(good));

    const auto result = storage->TryLoad<FlightLog>("UserData", true);
    EXPECT_EQ(result.failure, GetParam().expected) << toString(result.failure);
    EXPECT_FALSE(result.record.has_value());
    EXPECT_FALSE(result.message.empty());
    // The message has to name the record concerned.
    EXPECT_NE(result.message.find("UserData"), std::string::npos) << result.message;

    // The documented Load: an error for what does not decipher, none after a log line for what does
    // not parse.
    if (GetParam().expected == SaveFailure::DoesNotParse) {
        EXPECT_EQ(storage->Load<FlightLog>("UserData", true), std::nullopt);
        EXPECT_TRUE(log->contains("JsonSerializer: could not read the record"));
    } else {
        try {
            (void)storage->Load<FlightLog>("UserData", true);
            ADD_FAILURE() << "Load did not report the damage";
        } catch (const SaveStateError& e) {
            // Load must carry the same failure code that TryLoad returned for this file.
            EXPECT_EQ(e.failure(), GetParam().expected);
        }
    }
    // No captured log line may contain the password, whatever the damage was.
    for (const auto& line : log->lines()) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

// A good blob of 192 bytes is 256 Base64 characters; cutting 3 leaves 253, which is not a whole
// number of groups of four, hence NotBase64. Plain JSON fails there too, as a brace is not in the
// alphabet. An empty file or a lone mark passes as empty Base64 and fails only later, for want of
// a salt.
INSTANTIATE_TEST_SUITE_P(
    DamagedFiles, SaveStateDamageTest,
    testing::Values(
        DamageCase{"NotBase64", [](const std::string&) { return std::string(kBom) + "this is no save!"; },
                   SaveFailure::NotBase64},
        DamageCase{"PlainJsonWhereCipherExpected",
                   [](const std::string&) { return std::string(kBom) + nlohmann::ordered_json(kRecord).dump(); },
                   SaveFailure::NotBase64},
        DamageCase{"TruncatedText", [](const std::string& f) { return f.substr(0, f.size() - 3); },
                   SaveFailure::NotBase64},
        DamageCase{"TruncatedToHalfABlock",
                   [](const std::string& f) {
                       auto blob = blobOf(f);
                       // Keeps salt, vector and 16 bytes of ciphertext; CBC can only decrypt whole
                       // blocks of 32.
                       blob.resize(64 + 16);
                       return fileOf(blob);
                   },
                   SaveFailure::DoesNotDecipher},
        DamageCase{"TruncatedToSaltAndIv",
                   [](const std::string& f) {
                       auto blob = blobOf(f);
                       // Leaves no ciphertext at all. Even an empty plaintext would have one block
                       // of padding, so this cannot be a valid file.
                       blob.resize(64);
                       return fileOf(blob);
                   },
                   SaveFailure::DoesNotDecipher},
        DamageCase{"OnlyTheByteOrderMark", [](const std::string&) { return std::string(kBom); },
                   SaveFailure::DoesNotDecipher},
        DamageCase{"EmptyFile", [](const std::string&) { return std::string(); }, SaveFailure::DoesNotDecipher},
        // The last byte of the next-to-last block lands, through CBC, on the padding length.
        DamageCase{"FlippedByteUnderThePadding", [](const std::string& f) { return flipBlobByte(f, 64 + 2 * 32 + 31); },
                   SaveFailure::DoesNotDecipher},
        // A flipped bit in the first block garbles the mark and the opening of the JSON text.
        DamageCase{"FlippedByteInTheFirstBlock", [](const std::string& f) { return flipBlobByte(f, 64 + 5); },
                   SaveFailure::DoesNotParse},
        DamageCase{"BadPadding",
                   [](const std::string&) {
                       // The mark (3), the JSON (11) and 18 spaces fill the first block of 32; 31
                       // bytes and a final zero fill the second. The last byte is read as the
                       // padding length, and 0 lies outside the valid 1 to 32. The JSON itself is
                       // valid, so only the padding can cause the failure.
                       return forgeWithoutPadding(std::string(kBom) + "{\"level\":3}" + std::string(18, ' ') +
                                                  std::string(31, '\x07') + '\x00');
                   },
                   SaveFailure::DoesNotDecipher},
        DamageCase{"NotJsonAfterDeciphering",
                   [](const std::string&) { return encipher(std::string(kBom) + "level=3; stage=0"); },
                   SaveFailure::DoesNotParse},
        DamageCase{"JsonOfAnotherShape",
                   [](const std::string&) { return encipher(std::string(kBom) + "{\"level\":\"high\"}"); },
                   SaveFailure::DoesNotParse}),
    [](const testing::TestParamInfo<DamageCase>& param) { return std::string(param.param.name); });

TEST_F(SaveStateTest, MissingAndUnreadableFilesAreErrors) {
    EXPECT_EQ(storage->TryLoad<FlightLog>("UserData", true).failure, SaveFailure::Missing);
    try {
        (void)storage->Load<FlightLog>("UserData", false);
        ADD_FAILURE() << "Load of a missing record did not report it";
    } catch (const SaveStateError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::Missing);
    }
    std::filesystem::create_directory(dir.path() / "folder");
    // Exists says false for a directory, yet loading one reports Unreadable and not Missing.
    EXPECT_EQ(storage->TryLoad<FlightLog>("folder", true).failure, SaveFailure::Unreadable);
}

TEST_F(SaveStateTest, MissingMembersKeepTheDefaults) {
    writeBytes(dir.path() / "partial", encipher(std::string(kBom) + "{\"level\":4}"));
    const auto loaded = storage->Load<FlightLog>("partial", true);
    ASSERT_TRUE(loaded.has_value());
    // Only the level was in the file; the call sign and the list keep the values a new FlightLog
    // starts with.
    EXPECT_EQ(*loaded, (FlightLog{4, "KES", {}}));
}

// A record whose conversion to JSON fails.
struct Unprintable {};
// A template, so the conversion is found for plain json and ordered_json alike, whichever the
// serializer uses.
template <class BasicJsonType>
void to_json(BasicJsonType&, const Unprintable&) {
    // Not one of the JSON library's own exceptions: the storage has to turn this one into a
    // SaveStateError too.
    throw std::runtime_error("this record has no JSON form");
}

TEST_F(SaveStateTest, RecordThatCannotBeSerializedLeavesTheStoredOneInPlace) {
    engine::ScopedLogCapture log;
    // A good record goes in first, so the last check can tell whether the failed save touched it.
    storage->Save("UserData", kRecord, true);
    try {
        storage->Save("UserData", Unprintable{}, true);
        ADD_FAILURE() << "Save did not report the serializer error";
    } catch (const SaveStateError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::NotSerialized);
    }
    EXPECT_TRUE(log->contains("JsonSerializer: could not write the record"));
    EXPECT_EQ(storage->Load<FlightLog>("UserData", true), kRecord);
}

// What a text holds never stops a save: each ill-formed UTF-8 sequence is stored as one U+FFFD, and
// well-formed text, in any script, is stored as it is.
struct TextCase {
    const char* name;
    std::string text;
    // The text expected after loading, equal to the input only where that was well formed.
    std::string stored;
};

void PrintTo(const TextCase& c, std::ostream* os) {
    *os << c.name;
}

class SaveStateTextTest : public SaveStateTest, public testing::WithParamInterface<TextCase> {};

TEST_P(SaveStateTextTest, AnyTextIsSavedAndReadBack) {
    engine::ScopedLogCapture log;
    const FlightLog record{3, GetParam().text, {1}};
    // Both forms write the same identifier, so the plain save replaces the enciphered one.
    for (const bool encode : {true, false}) {
        ASSERT_NO_THROW(storage->Save("UserData", record, encode));
        const auto back = storage->Load<FlightLog>("UserData", encode);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->callsign, GetParam().stored);
        // Replacing bytes in the text must leave the other members as they were.
        EXPECT_EQ(back->level, 3);
    }
    // The streamed part is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log->entries().empty()) << log->lines().front();
}

// A macro and not a constant, because the cases below join it with neighbouring string literals.
#define U_FFFD "\xEF\xBF\xBD"
// A cut-off but so far valid sequence is replaced as one unit: E2 82 at the end gives a single
// mark. Where the second byte cannot follow the first, as in ED A0 80, each byte gets its own,
// here three. The literal before "b" is split because a hex escape would otherwise take in the b
// as another digit.
INSTANTIATE_TEST_SUITE_P(
    Texts, SaveStateTextTest,
    testing::Values(TextCase{"Latin1", "Ren\xE9", "Ren" U_FFFD},
                    TextCase{"Utf16ByteOrderMark", "\xFF\xFE", U_FFFD U_FFFD},
                    TextCase{"LoneContinuationBytes",
                             "a\x80\xBF"
                             "b",
                             "a" U_FFFD U_FFFD "b"},
                    TextCase{"OverlongSlash", "\xC0\xAF", U_FFFD U_FFFD},
                    TextCase{"OverlongThreeBytes", "\xE0\x80\xAF", U_FFFD U_FFFD U_FFFD},
                    TextCase{"Surrogate", "\xED\xA0\x80", U_FFFD U_FFFD U_FFFD},
                    TextCase{"AboveTheLastCodePoint", "\xF4\x90\x80\x80", U_FFFD U_FFFD U_FFFD U_FFFD},
                    TextCase{"TruncatedAtTheEnd", "x\xE2\x82", "x" U_FFFD},
                    TextCase{"TruncatedInTheMiddle",
                             "\xF0\x9F\x98"
                             "x",
                             U_FFFD "x"},
                    TextCase{"ValidMultibyte", "Ren\xC3\xA9 \xD0\x9A \xE2\x82\xAC \xF0\x9F\x9B\xAC",
                             "Ren\xC3\xA9 \xD0\x9A \xE2\x82\xAC \xF0\x9F\x9B\xAC"},
                    TextCase{"ReplacementCharacterItself", U_FFFD, U_FFFD}),
    [](const testing::TestParamInfo<TextCase>& param) { return std::string(param.param.name); });
#undef U_FFFD

// A temporary file left behind that is not a regular file: a save removes it and writes the record,
// without writing through it.
struct StaleTemporary {
    const char* name;
    // The first path is the one to occupy; the second is a file with known contents that a link
    // can point to.
    std::function<void(const std::filesystem::path& temporary, const std::filesystem::path& elsewhere)> make;
};

void PrintTo(const StaleTemporary& c, std::ostream* os) {
    *os << c.name;
}

class SaveStateStaleTemporaryTest : public SaveStateTest, public testing::WithParamInterface<StaleTemporary> {};

TEST_P(SaveStateStaleTemporaryTest, IsRemovedBeforeTheSave) {
    // Must be the name the storage uses for its temporary file, or the leftover would not be in
    // its way.
    const std::filesystem::path temporary = dir.path() / "UserData.tmp";
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    writeBytes(elsewhere, "not to be touched");
    GetParam().make(temporary, elsewhere);

    ASSERT_NO_THROW(storage->Save("UserData", kRecord, true));
    EXPECT_EQ(storage->Load<FlightLog>("UserData", true), kRecord);
    // symlink_status does not follow links, so a leftover link renamed into place would be seen
    // here as a link and not as a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(dir.path() / "UserData")));
    std::error_code ec;
    // Looks at the entry itself: a dangling link would count as absent if the check followed it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary, ec)));
    // Writing through the link would have replaced this text with the record.
    EXPECT_EQ(readBytes(elsewhere), "not to be touched");
}

INSTANTIATE_TEST_SUITE_P(
    Leftovers, SaveStateStaleTemporaryTest,
    testing::Values(StaleTemporary{"Directory",
                                   [](const std::filesystem::path& temporary, const std::filesystem::path&) {
                                       // The directory is not empty, so removing just the one
                                       // entry would fail; its contents have to go as well.
                                       std::filesystem::create_directories(temporary / "inside");
                                       writeBytes(temporary / "inside" / "file", "x");
                                   }},
                    StaleTemporary{"LinkToAFile",
                                   [](const std::filesystem::path& temporary, const std::filesystem::path& elsewhere) {
                                       std::filesystem::create_symlink(elsewhere, temporary);
                                   }},
                    StaleTemporary{"DanglingLink",
                                   [](const std::filesystem::path& temporary, const std::filesystem::path& elsewhere) {
                                       // The target does not exist, so opening the temporary for
                                       // writing would follow the link and create a file there.
                                       std::filesystem::create_symlink(elsewhere.string() + "-new", temporary);
                                   }}),
    [](const testing::TestParamInfo<StaleTemporary>& param) { return std::string(param.param.name); });

TEST_F(SaveStateTest, UnwritableDirectoryIsReportedAndLeavesNothingBehind) {
    // A regular file stands where a parent folder is needed, so creating the directory fails
    // whatever the permissions of the user running the test.
    writeBytes(dir.path() / "blocker", "a file where a folder should be");
    // Outside the try block: constructing the storage must succeed, and the error is expected only
    // from Save.
    const auto blocked = makeStorage(dir.path() / "blocker" / "data");
    try {
        blocked->Save("UserData", kRecord, true);
        ADD_FAILURE() << "Save into an impossible directory did not report it";
    } catch (const SaveStateError& e) {
        EXPECT_EQ(e.failure(), SaveFailure::NotWritten);
        // The error text must not reveal the password.
        EXPECT_EQ(std::string(e.what()).find(kPassword), std::string::npos);
    }
    // A folder in the way of the file itself: the rename fails after the temporary was written.
    std::filesystem::create_directories(dir.path() / "UserData" / "inside");
    // The directory in the way has contents, so the rename cannot replace it.
    EXPECT_THROW(storage->Save("UserData", kRecord, true), SaveStateError);
    // After the failed rename the storage has to remove its own temporary file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "UserData.tmp"));
}

}  // namespace
