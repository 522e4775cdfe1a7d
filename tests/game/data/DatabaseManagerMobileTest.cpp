// The profile store against a real save storage in a temporary data directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "engine/io/Log.h"
#include "engine/io/Utf8.h"
#include "game/data/DatabaseManagerMobile.h"
#include "game/data/Encoder.h"
#include "game/data/JsonSerializer.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"

namespace {

namespace fs = std::filesystem;

// One password for all savers by default, so that a second saver can read what the first one
// wrote. The damage tests also search the log for it.
constexpr const char* kPassword = "Test-Pass1";
// UTF-8 byte order mark.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Builds an independent SaveState on the directory. Loading through a new one checks what is on
// disk and not what the store under test holds in memory.
std::unique_ptr<SaveState> makeSaver(const fs::path& dir, const char* password = kPassword) {
    return std::make_unique<SaveState>(dir, std::make_unique<JsonSerializer>(), std::make_unique<Encoder>(), password);
}

// Binary mode keeps the bytes as they are, which the comparisons of whole files rely on. A file
// that cannot be opened gives an empty string.
std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The directory must exist already, because opening a stream does
// not create it.
void writeBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One start of the game: a hub's worth of profile, flag and store.
struct Start {
    // The store gets a function that returns the profile, not a copy of it, so changes a test
    // makes to user are seen by the next save. The lambdas capture this, so a Start has to stay
    // where it was built.
    explicit Start(const fs::path& dir) : saver(makeSaver(dir)), store(*saver, [this]() -> UserData& { return user; }) {
        // The profile receives the address of the flag; tests read the flag after init() to learn
        // whether the player counted as new.
        user.setNewUserFlag(&isNewUser);
        store.OnInit().add(Delegate<>::fromCallable(&signals, [this] { ++signals; }));
    }
    std::unique_ptr<SaveState> saver;
    UserData user;
    bool isNewUser = false;
    int signals = 0;
    // Declared last because it refers to saver and user: members are built in order and destroyed
    // in reverse, so the store is made after them and goes before them.
    DatabaseManagerMobile store;
};

class DatabaseManagerMobileTest : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        // The process id separates test programs running at the same time and the counter
        // separates tests within one, for example "kestrel-profile-4321-0" and then
        // "kestrel-profile-4321-1".
        dir = fs::temp_directory_path() /
              ("kestrel-profile-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Process ids are reused, so a directory left by an interrupted run may carry the same
        // name.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The console switch is global, so TearDown has to turn it on again for the tests that
        // follow. Log captures work while it is off.
        engine::log::setConsoleEnabled(false);
    }
    void TearDown() override {
        engine::log::setConsoleEnabled(true);
        fs::remove_all(dir);
    }

    fs::path profilePath() const { return dir / "UserData"; }
    // Finds damaged profiles that the store has renamed, by their prefix. The order of a directory
    // listing is unspecified, so a caller that expects several files must sort them.
    std::vector<fs::path> asideFiles() const {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().starts_with("UserData.unreadable-")) found.push_back(e.path());
        }
        return found;
    }

    fs::path dir;
};

// Starts in an empty directory and expects one ready signal, a new player at level 1 and a profile
// file written by init() itself.
TEST_F(DatabaseManagerMobileTest, FirstStartMakesAndSavesANewPlayer) {
    Start start(dir);
    engine::ScopedLogCapture capture;
    ASSERT_FALSE(fs::exists(profilePath()));
    start.store.init();

    EXPECT_EQ(capture->count("InitDatabase"), 1);
    EXPECT_EQ(start.signals, 1);
    EXPECT_TRUE(start.isNewUser);
    EXPECT_EQ(start.user.level, 1);
    ASSERT_TRUE(fs::exists(profilePath()));
    EXPECT_EQ(start.store.profileCordova.options, start.user.options) << "the store saves the profile's own objects";
    EXPECT_EQ(start.store.profileCordova.reffererInfo, start.user.reffererInfo);

    // Read as plain JSON and not as a profile type, so a field that is missing, extra or renamed
    // would show. The order of the keys does not matter in this comparison.
    const auto stored = makeSaver(dir)->Load<nlohmann::json>("UserData", true);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, nlohmann::json::parse(R"({"level":1,"stage":0,"levelsSave":{},)"
                                             R"("options":{"isPlaySound":true,"isPlayMusick":true},)"
                                             R"("reffererInfo":{"src":null,"player_id":null,"query":null,)"
                                             R"("offerInform":[],"analyticsParametrs":[]}})"));
}

// The first run moves from level 1 to 3 and changes one sound option, leaving the other as it was.
// The second must load exactly that and share the option, referrer and level objects between the
// profile and the store; with copies, later changes to the profile would not reach a save.
TEST_F(DatabaseManagerMobileTest, SecondStartLoadsTheSavedProfileAndSharesItsObjects) {
    {
        Start first(dir);
        first.store.init();
        first.user.nextLevel();
        first.user.nextLevel();
        first.user.options->isPlayMusick = false;
        first.user.reffererInfo->src = "offerwall";
        first.user.reffererInfo->analyticsParametrs.emplace_back(AnalyticsParametr::TotalLevelWon, 2);
        first.store.SaveUserData(false, nullptr, nullptr);
    }
    // Taken after the first run has ended, so these bytes include anything it wrote while closing.
    const std::string savedBytes = readBytes(profilePath());

    Start second(dir);
    second.store.init();
    EXPECT_FALSE(second.isNewUser);
    EXPECT_EQ(second.signals, 1);
    EXPECT_EQ(second.user.level, 3);
    EXPECT_FALSE(second.user.options->isPlayMusick);
    EXPECT_TRUE(second.user.options->isPlaySound);
    EXPECT_EQ(second.user.reffererInfo->src, "offerwall");
    EXPECT_EQ(second.user.reffererInfo->analyticsParametrs.at(0), AnalyticsParametr("TotalLevelWon", 2));
    EXPECT_EQ(second.user.options, second.store.profileCordova.options);
    EXPECT_EQ(second.user.reffererInfo, second.store.profileCordova.reffererInfo);
    EXPECT_EQ(second.user.levelsSave, second.store.profileCordova.levelsSave);
    EXPECT_EQ(readBytes(profilePath()), savedBytes) << "a returning player's start does not rewrite the profile";
    EXPECT_TRUE(asideFiles().empty());
}

// The file is read while the Start is still alive, so the save cannot depend on a later flush or
// on the store's destructor.
TEST_F(DatabaseManagerMobileTest, WonLevelIsOnDiskRightAfterTheSave) {
    Start start(dir);
    start.store.init();
    start.user.nextLevel();
    start.user.options->isPlaySound = false;
    start.store.SaveUserData(false, nullptr, nullptr);

    const auto stored = makeSaver(dir)->Load<UserProfileCordova>("UserData", true);
    ASSERT_TRUE(stored && stored->options);
    EXPECT_EQ(stored->level, 2);
    EXPECT_EQ(stored->stage, 0);
    EXPECT_TRUE(stored->levelsSave->empty());
    EXPECT_FALSE(stored->options->isPlaySound);
}

// A failed save must not throw, must log one entry naming the path, and must leave the player's
// progress as it was.
TEST_F(DatabaseManagerMobileTest, SaveIntoAnUnwritableDirectoryLogsAndKeepsTheProfileInMemory) {
    // A regular file where the data directory should be: nothing can be created below it, even as root.
    const fs::path blocked = dir / "not-a-directory";
    writeBytes(blocked, "x");
    auto saver = makeSaver(blocked);
    UserData user;
    user.level = 4;
    // Keeps the pointer so that the test can tell whether the failed save exchanged the options
    // object.
    const auto options = user.options;
    DatabaseManagerMobile store(*saver, [&]() -> UserData& { return user; });

    engine::ScopedLogCapture capture;
    EXPECT_NO_THROW(store.SaveUserData(false, nullptr, nullptr));
    EXPECT_EQ(capture->entries().size(), 1u);
    EXPECT_TRUE(capture->contains("not-a-directory"));
    EXPECT_EQ(user.level, 4);
    EXPECT_EQ(user.options, options);
    EXPECT_TRUE(user.options->isPlaySound);
}

// Each kind of damage a saved profile can have, written over the file "UserData".
struct Damage {
    const char* name;
    // Produces the content of the damaged file when the test runs.
    std::function<std::string(const fs::path& dir)> bytes;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name;
// std::function has no readable form of its own.
void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

// Builds a file framed like a real one: a byte order mark, then the encoded text, which itself
// starts with a mark before the JSON. With the frame and password right, reading gets as far as
// the JSON, so the case fails for the damage it is named after.
std::string enciphered(std::string_view plaintext, const char* password = kPassword) {
    return std::string(kBom) + Encoder().Encode(std::string(kBom) + std::string(plaintext), password);
}

// The cases go from the outside in: encoding, password, cipher text, JSON syntax, shape of the
// record, then the values. "Truncated" keeps 90 bytes, 3 for the mark and 87 of Base64, which is
// not a multiple of four. The stage 4294967296 is 2^32: cut to 32 bits it would become 0, a
// perfectly ordinary stage, so the range must be checked before narrowing.
const Damage kDamages[] = {
    {"NotBase64", [](const fs::path&) { return std::string(kBom) + "this is not Base64 at all!"; }},
    {"OtherPassword",
     [](const fs::path&) { return enciphered(R"({"level":3,"options":{},"reffererInfo":{}})", "Other-Pass"); }},
    // Valid Base64 of 96 bytes: a salt, an initialisation vector and one block that is not a ciphertext.
    {"Garbage", [](const fs::path&) { return std::string(kBom) + std::string(128, 'A'); }},
    {"Truncated",
     [](const fs::path&) { return enciphered(R"({"level":3,"options":{},"reffererInfo":{}})").substr(0, 90); }},
    {"NotJson", [](const fs::path&) { return enciphered("level = 3"); }},
    {"NoOptions", [](const fs::path&) { return enciphered(R"({"level":3,"reffererInfo":{}})"); }},
    {"NullOptions", [](const fs::path&) { return enciphered(R"({"level":3,"options":null,"reffererInfo":{}})"); }},
    {"NoReffererInfo", [](const fs::path&) { return enciphered(R"({"level":3,"options":{}})"); }},
    {"NotARecord", [](const fs::path&) { return enciphered(R"([3])"); }},
    // Values no game could have written: each one left the player waiting at the level-start window.
    {"NoLevel", [](const fs::path&) { return enciphered(R"({"options":{},"reffererInfo":{}})"); }},
    {"LevelZero", [](const fs::path&) { return enciphered(R"({"level":0,"options":{},"reffererInfo":{}})"); }},
    {"LevelNegative", [](const fs::path&) { return enciphered(R"({"level":-4,"options":{},"reffererInfo":{}})"); }},
    {"LevelAbove32Bits",
     [](const fs::path&) { return enciphered(R"({"level":1000000000000,"options":{},"reffererInfo":{}})"); }},
    {"LevelAbove64Bits",
     [](const fs::path&) { return enciphered(R"({"level":18446744073709551615,"options":{},"reffererInfo":{}})"); }},
    {"LevelFraction", [](const fs::path&) { return enciphered(R"({"level":2.5,"options":{},"reffererInfo":{}})"); }},
    {"StageAbove32Bits",
     [](const fs::path&) { return enciphered(R"({"level":2,"stage":4294967296,"options":{},"reffererInfo":{}})"); }},
    {"ReffererInfoArray", [](const fs::path&) { return enciphered(R"({"level":3,"options":{},"reffererInfo":[]})"); }},
    {"OptionsArray", [](const fs::path&) { return enciphered(R"({"level":3,"options":[],"reffererInfo":{}})"); }},
    {"CounterAbove32Bits",
     [](const fs::path&) {
         // 3000000000 is above 2147483647; forced into a signed 32-bit counter it would typically
         // turn into -1294967296.
         return enciphered(
             R"({"level":3,"options":{},"reffererInfo":{"analyticsParametrs":[{"name":"TotalLevelWon","count":3000000000}]}})");
     }},
    {"OfferIdAbove32Bits",
     [](const fs::path&) {
         // The same limit from below: -3000000000 is less than -2147483648 and would typically
         // wrap to the harmless-looking 1294967296.
         return enciphered(
             R"({"level":3,"options":{},"reffererInfo":{"offerInform":[{"id":-3000000000,"status":"create"}]}})");
     }},
    {"OfferNotARecord",
     [](const fs::path&) { return enciphered(R"({"level":3,"options":{},"reffererInfo":{"offerInform":[7]}})"); }},
};

class DatabaseManagerUnreadableTest : public DatabaseManagerMobileTest, public ::testing::WithParamInterface<Damage> {};

// Whatever the damage, the start must do four things: signal once, begin a new player at level 1,
// keep the old bytes under another name, and save a readable fresh profile. Losing the damaged
// file would take away the last chance to recover it.
TEST_P(DatabaseManagerUnreadableTest, StartsAsANewPlayerAndKeepsTheDamagedFile) {
    const std::string damaged = GetParam().bytes(dir);
    writeBytes(profilePath(), damaged);

    Start start(dir);
    engine::ScopedLogCapture capture;
    start.store.init();

    EXPECT_EQ(start.signals, 1);
    EXPECT_TRUE(start.isNewUser);
    EXPECT_EQ(start.user.level, 1);
    EXPECT_TRUE(start.user.options->isPlayMusick);

    const std::vector<fs::path> aside = asideFiles();
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readBytes(aside[0]), damaged);
    // Loaded with the normal password by a new saver, so the replacement has to be complete on
    // disk and not just in memory.
    const auto fresh = makeSaver(dir)->Load<UserProfileCordova>("UserData", true);
    ASSERT_TRUE(fresh && fresh->options && fresh->reffererInfo) << "a fresh profile replaces the damaged one";
    EXPECT_EQ(fresh->level, 1);

    // Other parts may log as well, so only lines with the store's prefix are counted. There must
    // be one, and it has to name the renamed file so that it can be found.
    int storeLines = 0;
    for (const std::string& line : capture->lines()) {
        if (line.starts_with("DatabaseManager:")) {
            ++storeLines;
            EXPECT_NE(line.find("cannot be read"), std::string::npos) << line;
            EXPECT_NE(line.find(aside[0].filename().string()), std::string::npos) << line;
            EXPECT_EQ(line.find(kPassword), std::string::npos) << "the password is never logged";
        }
    }
    EXPECT_EQ(storeLines, 1);
}

// The case name becomes part of the test name, so it has to be unique and made of letters and
// digits only.
INSTANTIATE_TEST_SUITE_P(Damages, DatabaseManagerUnreadableTest, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& param) { return std::string(param.param.name); });

// The first start leaves a fresh profile, which the second round overwrites with new damage. Both
// starts happen in quick succession, so the name chosen for the renamed file must not replace the
// earlier one.
TEST_F(DatabaseManagerMobileTest, TwoDamagedStartsKeepBothFiles) {
    for (const char* text : {"first damage", "second damage"}) {
        writeBytes(profilePath(), text);
        Start start(dir);
        start.store.init();
        EXPECT_TRUE(start.isNewUser);
    }
    std::vector<std::string> kept;
    for (const fs::path& p : asideFiles()) kept.push_back(readBytes(p));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"first damage", "second damage"}));
}

// A saved profile that cannot be opened says nothing about its content: it may be whole, and the next
// start may open it. The player plays on in memory and the file stays exactly as it is.
class DatabaseManagerCannotOpenTest : public DatabaseManagerMobileTest {
protected:
    // Plays a start that cannot open the profile, wins a level and saves; one line from the store.
    void playAStartThatCannotOpen() {
        Start start(dir);
        engine::ScopedLogCapture capture;
        start.store.init();
        EXPECT_EQ(start.signals, 1);
        EXPECT_FALSE(start.isNewUser) << "a profile is there: the player is not new";
        EXPECT_EQ(start.user.level, 1);
        start.user.nextLevel();
        start.user.reffererInfo->AddParametr(AnalyticsParametr::TotalLevelWon);
        // Saved twice, so that a message written per save would raise the entry count checked
        // below.
        start.store.SaveUserData(false, nullptr, nullptr);
        start.store.SaveUserData(false, nullptr, nullptr);
        EXPECT_EQ(start.user.level, 2) << "play goes on in memory";

        int storeLines = 0;
        for (const std::string& line : capture->lines()) {
            if (line.starts_with("DatabaseManager:")) {
                ++storeLines;
                EXPECT_NE(line.find("cannot be opened"), std::string::npos) << line;
            }
        }
        EXPECT_EQ(storeLines, 1) << "one line for the run, none per save";
        EXPECT_EQ(capture->entries().size(), 2u) << "\"InitDatabase\" and the store's line, nothing from the saves";
        EXPECT_TRUE(asideFiles().empty()) << "nothing is renamed";
        // Not even a temporary file may appear: the saves have to be given up before anything is
        // written.
        EXPECT_FALSE(fs::exists(dir / "UserData.tmp"));
    }
};

// Puts a directory where the file should be, which does not depend on permissions and so also
// works as root. The file inside shows that the directory was not replaced or emptied.
TEST_F(DatabaseManagerCannotOpenTest, ProfileThatIsADirectoryIsLeftAsItIs) {
    fs::create_directories(profilePath());
    writeBytes(profilePath() / "inside", "kept");
    playAStartThatCannotOpen();
    ASSERT_TRUE(fs::is_directory(profilePath()));
    EXPECT_EQ(readBytes(profilePath() / "inside"), "kept");
}

// Saves level 5, makes the file unreadable for one start, then makes it readable again. That start
// plays from level 1 to 2 in memory; writing this would have destroyed the real progress.
TEST_F(DatabaseManagerCannotOpenTest, ProfileWithoutReadPermissionIsNeverSavedOverAndComesBackLater) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its permissions";
    {
        Start first(dir);
        first.store.init();
        // Four steps from level 1 lead to level 5, a value that the blocked start never reaches.
        for (int i = 0; i < 4; ++i) first.user.nextLevel();
        first.store.SaveUserData(false, nullptr, nullptr);
    }
    const std::string saved = readBytes(profilePath());
    ASSERT_EQ(::chmod(profilePath().c_str(), 0), 0);
    playAStartThatCannotOpen();
    // Permission is given back before the comparison, as readBytes would otherwise return an empty
    // string.
    ASSERT_EQ(::chmod(profilePath().c_str(), 0600), 0);
    EXPECT_EQ(readBytes(profilePath()), saved);

    Start later(dir);
    later.store.init();
    EXPECT_EQ(later.user.level, 5) << "the next start that can open it finds the player's progress";
}

// Here the content is known to be damaged, but renaming it fails. The store must then treat the
// file like one it could not open and hold back all saves of this run.
TEST_F(DatabaseManagerMobileTest, DamagedProfileThatCannotBeMovedAsideIsNeverSavedOver) {
    if (::geteuid() == 0) GTEST_SKIP() << "root renames in a directory whatever its permissions";
    writeBytes(profilePath(), "damaged");
    // Read and search permission without write: the profile can still be read, but nothing in the
    // directory can be renamed or created.
    ASSERT_EQ(::chmod(dir.c_str(), 0500), 0);
    {
        Start start(dir);
        start.store.init();
        // Lifted while the Start is alive, so the next save could succeed as far as the file
        // system is concerned. Only what the store remembers from init() holds it back.
        ASSERT_EQ(::chmod(dir.c_str(), 0700), 0);
        // The directory is writable again, but this run must not put a new profile over the only copy.
        start.user.nextLevel();
        start.store.SaveUserData(false, nullptr, nullptr);
    }
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(readBytes(profilePath()), "damaged");
    EXPECT_TRUE(asideFiles().empty());
}

// Referrers whose decoded values are not UTF-8: the player reaches level 3, quits, and comes back.
struct BadReferrer {
    const char* name;
    // The referrer as received, with percent escapes or raw bytes.
    std::string text;
    std::string playerId;  // as kept in the profile
};

void PrintTo(const BadReferrer& r, std::ostream* os) {
    *os << r.name;
}

class DatabaseManagerReferrerTest : public DatabaseManagerMobileTest,
                                    public ::testing::WithParamInterface<BadReferrer> {};

// An unrepaired value would endanger more than the referrer: nlohmann::json by default throws when
// it writes text that is not valid UTF-8, and the level is saved in the same record. The test
// therefore expects a silent save, then level 3 and the repaired player_id after the next start.
TEST_P(DatabaseManagerReferrerTest, AttributionAndProgressSurviveTheNextStart) {
    const BadReferrer& c = GetParam();
    {
        Start first(dir);
        first.store.init();
        first.user.reffererInfo->parse(c.text);
        first.user.nextLevel();
        first.user.nextLevel();
        engine::ScopedLogCapture capture;
        first.store.SaveUserData(false, nullptr, nullptr);
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(capture->entries().empty()) << capture->lines().front();
    }
    Start second(dir);
    second.store.init();
    EXPECT_FALSE(second.isNewUser);
    EXPECT_EQ(second.user.level, 3);
    const ReffererInfo& record = *second.user.reffererInfo;
    EXPECT_TRUE(record.isOfferwall());
    EXPECT_EQ(record.player_id, c.playerId);
    ASSERT_TRUE(record.query.has_value());
    // The query is kept next to the decoded fields and must be valid UTF-8 in its own right.
    EXPECT_TRUE(engine::utf8::isValid(*record.query));
    EXPECT_TRUE(asideFiles().empty());
}

// Each invalid byte turns into one replacement character, U+FFFD, written as EF BF BD. So %E9
// gives one and %FF%FE gives two, while the raw pair E9 FF also gives two because FF cannot
// continue the sequence E9 begins. The pair %C3%A9 is valid and stays unchanged, which shows that
// sound text is not altered.
INSTANTIATE_TEST_SUITE_P(
    Referrers, DatabaseManagerReferrerTest,
    ::testing::Values(BadReferrer{"Latin1", "src=offerwall&player_id=Ren%E9", "Ren\xEF\xBF\xBD"},
                      BadReferrer{"ByteOrderMarkOfUtf16", "src=offerwall&player_id=%FF%FE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
                      BadReferrer{"RawBytes", "src=offerwall&player_id=Ren\xE9\xFF", "Ren\xEF\xBF\xBD\xEF\xBF\xBD"},
                      BadReferrer{"ValidUtf8", "src=offerwall&player_id=Ren%C3%A9", "Ren\xC3\xA9"}),
    [](const ::testing::TestParamInfo<BadReferrer>& param) { return std::string(param.param.name); });

}  // namespace
