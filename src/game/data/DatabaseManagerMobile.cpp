#include "game/data/DatabaseManagerMobile.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <system_error>

#include "engine/io/Log.h"
#include "game/data/SaveState.h"
#include "game/data/UserData.h"

namespace {

long long unixTimeNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// "UserData.unreadable-<unix time>", with "-2", "-3", ... when an earlier one of the same second is there.
std::filesystem::path freeAsideName(const std::filesystem::path& original) {
    const std::string base =
        original.string() + DatabaseManagerMobile::kUnreadableSuffix + std::to_string(unixTimeNow());
    std::filesystem::path candidate = base;
    std::error_code ec;
    for (int n = 2; std::filesystem::exists(candidate, ec); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

// Why something at `path` that is not a regular file cannot be the profile, or none when nothing is there.
std::optional<std::string> notARegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
    if (ec) return "cannot look at it: " + ec.message();
    if (status.type() == std::filesystem::file_type::directory) return "it is a directory";
    if (status.type() == std::filesystem::file_type::symlink) return "it is a link to nothing that can be read";
    return "it is not a regular file";
}

}  // namespace

DatabaseManagerMobile::DatabaseManagerMobile(SaveState& saver, UserDataSource userData)
    : saver_(saver), userData_(std::move(userData)) {}

void DatabaseManagerMobile::init() {
    engine::log::info("InitDatabase");
    LoadUserData();
}

void DatabaseManagerMobile::LoadUserData() {
    profileCordova = UserProfileCordova{};
    UserData& user = userData_();

    if (!saver_.Exists(TOKEN_DATA)) {
        if (const std::optional<std::string> why = notARegularFile(saver_.pathOf(TOKEN_DATA))) {
            playOnWithoutTheProfile(*why);
        } else {
            startNewUser(user);
        }
        onInit_.raise();
        return;
    }

    LoadResult<UserProfileCordova> loaded = saver_.TryLoad<UserProfileCordova>(TOKEN_DATA, true);
    std::string why;
    if (loaded.failure == SaveFailure::Missing) {
        // Gone between the two looks: nothing to keep, simply a first start.
        startNewUser(user);
        onInit_.raise();
        return;
    }
    if (loaded.failure == SaveFailure::Unreadable) {
        // The file could not be opened or read: that says nothing about what it holds.
        playOnWithoutTheProfile(loaded.message);
        onInit_.raise();
        return;
    }
    if (loaded.failure != SaveFailure::None) {
        why = std::string(toString(loaded.failure)) + ": " + loaded.message;
    } else if (!loaded.record->options) {
        why = "it has no options";
    } else if (!loaded.record->reffererInfo) {
        why = "it has no reffererInfo";
    } else if (loaded.record->level < 1) {
        why = "its level " + std::to_string(loaded.record->level) + " is below 1";
    }

    if (!why.empty()) {
        startOverAfterUnreadable(user, why);
    } else {
        profileCordova = std::move(*loaded.record);
        // References, not copies: from here on the profile and the saved record share these objects.
        user.level = profileCordova.level;
        user.options = profileCordova.options;
        user.levelsSave = profileCordova.levelsSave;
        user.reffererInfo = profileCordova.reffererInfo;
    }
    onInit_.raise();
}

void DatabaseManagerMobile::startNewUser(UserData& user) {
    user.InitNewUser();
    // The new profile is on the device before the start-up goes on.
    SaveUserData(false, nullptr, nullptr);
}

void DatabaseManagerMobile::startOverAfterUnreadable(UserData& user, const std::string& why) {
    const std::filesystem::path original = saver_.pathOf(TOKEN_DATA);
    const std::filesystem::path aside = freeAsideName(original);
    std::error_code ec;
    std::filesystem::rename(original, aside, ec);
    if (ec) {
        // Saving now would overwrite the only copy; play as a new player in memory and leave the file be,
        // so that the next start tries again and nothing is lost.
        engine::log::warning("DatabaseManager: the saved profile cannot be read (" + why +
                             "), and it could not be moved aside (" + ec.message() +
                             "); starting as a new player without saving over it");
        user.InitNewUser();
        keepOffTheSavedProfile_ = true;
        return;
    }
    engine::log::warning("DatabaseManager: the saved profile cannot be read (" + why + "); kept it as \"" +
                         aside.filename().string() + "\" and started as a new player");
    startNewUser(user);
}

void DatabaseManagerMobile::playOnWithoutTheProfile(const std::string& why) {
    keepOffTheSavedProfile_ = true;
    engine::log::warning("DatabaseManager: the saved profile \"" + saver_.pathOf(TOKEN_DATA).string() +
                         "\" cannot be opened (" + why +
                         "); playing on in memory, and it is neither saved over nor moved in this run");
}

void DatabaseManagerMobile::SaveUserData(bool /*updatePaymentStatus*/, SuccessCallback /*successCallback*/,
                                         ErrorCallback /*errorCallback*/) {
    // Said once at start-up; the profile on the device is kept as it is until the next start.
    if (keepOffTheSavedProfile_) return;
    try {
        UserData& user = userData_();
        profileCordova.level = user.level;
        profileCordova.options = user.options;
        profileCordova.levelsSave = user.levelsSave;
        profileCordova.reffererInfo = user.reffererInfo;
        saver_.Save(TOKEN_DATA, profileCordova, true);
    } catch (const std::exception& e) {
        // The game goes on with the profile in memory; the next save writes all of it again.
        engine::log::error(e.what());
    }
}
