#pragma once
// The profile store of the game: keeps the user profile in the save storage under "UserData",
// enciphered. At start-up it loads the saved profile into UserData, or sets up a new player and saves
// the new profile at once; later it saves whenever asked.
//
// A saved profile that exists but cannot be read (not Base64, does not decipher, does not parse, or
// lacks its options or attribution record) does not stop the start-up: the player starts as new, and
// the unreadable file is moved aside to "UserData.unreadable-<unix time>" so that nothing is lost. A level
// below 1 is such damage too (the saved record itself rejects numbers past 32 bits and arrays where a
// record belongs).
//
// A saved profile that exists but cannot be opened or read (permission denied, an I/O error, a directory
// in its place) may well be whole: the player plays on in memory from level 1 (not as a new player), one
// line is logged, and in that run the file is neither saved over nor moved. Saves do nothing then. The
// same holds when an unreadable profile cannot be moved aside.
//
// Wiring (done by the hub when it makes the modules; UserData is made after this store, so it is
// reached through a function that is called only when the store starts or saves):
//   DatabaseManagerMobile(*hub.saver, [&hub]() -> UserData& { return *hub.userData; })

#include <functional>
#include <string>

#include "game/data/DatabaseManager.h"
#include "game/data/UserProfileCordova.h"

class SaveState;
class UserData;

class DatabaseManagerMobile : public DatabaseManager {
public:
    static constexpr const char* TOKEN_DATA = "UserData";
    static constexpr const char* kUnreadableSuffix = ".unreadable-";

    using UserDataSource = std::function<UserData&()>;

    // The save storage must outlive the store.
    DatabaseManagerMobile(SaveState& saver, UserDataSource userData);

    // The saved record; it shares options, levelsSave and reffererInfo with UserData.
    UserProfileCordova profileCordova;

    void init() override;
    void LoadUserData() override;
    void SaveUserData(bool updatePaymentStatus, SuccessCallback successCallback, ErrorCallback errorCallback) override;

private:
    void startNewUser(UserData& user);
    // The saved profile cannot be used (`why` says how): set it aside and start as a new player.
    void startOverAfterUnreadable(UserData& user, const std::string& why);
    // The saved profile cannot be opened (`why` says how): play on in memory and leave it be.
    void playOnWithoutTheProfile(const std::string& why);

    SaveState& saver_;
    UserDataSource userData_;
    // Set for the rest of the run when the saved profile must not be written over.
    bool keepOffTheSavedProfile_ = false;
};
