// Fuzz target: the profile store's start-up (DatabaseManagerMobile over SaveState, with the real cipher and
// password) on a data directory whose "UserData" holds the input. Input forms: support/StoredProfile.h.
//
// Properties: the store signals once; the player then has a level of at least 1, options, per-level flags
// and an attribution record; the file is either taken (and left as it was) or kept aside byte for byte as
// "UserData.unreadable-<time>" beside the new player's profile; and what is in memory then, saved, is what
// the next start loads.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "game/data/DatabaseManagerMobile.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"
#include "support/FuzzScratch.h"
#include "support/FuzzSupport.h"
#include "support/StoredProfile.h"

namespace {

struct Start {
    UserData user;
    bool isNewUser = false;
    int signals = 0;
};

// One start of the game's profile store on `dir`; the store stays alive for saving.
std::unique_ptr<DatabaseManagerMobile> start(SaveState& saver, Start& s) {
    s.user.setNewUserFlag(&s.isNewUser);
    auto store = std::make_unique<DatabaseManagerMobile>(saver, [&s]() -> UserData& { return s.user; });
    store->OnInit().add(Delegate<>::fromCallable(&s.signals, [&s] { ++s.signals; }));
    store->init();
    return store;
}

std::vector<std::filesystem::path> asideFiles(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(std::string(DatabaseManagerMobile::TOKEN_DATA) + DatabaseManagerMobile::kUnreadableSuffix))
            found.push_back(entry.path());
    }
    return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::quietLog();
    const std::string stored = fuzz::storedProfileText(data, size);
    const std::filesystem::path dir = fuzz::FuzzScratch::fresh("profile_store");
    const std::filesystem::path file = dir / DatabaseManagerMobile::TOKEN_DATA;
    fuzz::FuzzScratch::write(file, reinterpret_cast<const std::uint8_t*>(stored.data()), stored.size());

    SaveState saver(dir);
    Start first;
    const std::unique_ptr<DatabaseManagerMobile> store = start(saver, first);
    fuzz::require(first.signals == 1, "the store signals once");
    fuzz::require(first.user.level >= 1, "the player's level is at least 1");
    fuzz::require(first.user.options && first.user.reffererInfo && first.user.levelsSave,
                  "the player has options, an attribution record and per-level flags");

    const std::vector<std::filesystem::path> aside = asideFiles(dir);
    if (first.isNewUser) {
        fuzz::require(aside.size() == 1, "a profile that is not taken is kept aside");
        fuzz::require(fuzz::FuzzScratch::read(aside.front()) == stored, "the profile kept aside is the file as it was");
        fuzz::require(first.user.level == 1, "a new player starts at level 1");
    } else {
        fuzz::require(aside.empty(), "a profile that is taken is not moved");
        fuzz::require(fuzz::FuzzScratch::read(file) == stored, "a profile that is taken is left as it was");
    }

    // A new player's profile is on the device already; a profile that was taken is saved again here.
    if (!first.isNewUser) store->SaveUserData(false, nullptr, nullptr);
    Start next;
    const std::unique_ptr<DatabaseManagerMobile> again = start(saver, next);
    fuzz::require(!next.isNewUser, "the saved profile is taken at the next start");
    fuzz::require(next.user.level == first.user.level && *next.user.options == *first.user.options &&
                      *next.user.reffererInfo == *first.user.reffererInfo &&
                      *next.user.levelsSave == *first.user.levelsSave,
                  "the next start loads what was saved");
    return 0;
}
