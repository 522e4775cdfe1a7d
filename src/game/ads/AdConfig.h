#pragma once
// The ad network's published sample units, kept for trying a build against the real network; no flow of
// the game reads them (the game's units come from "config/adunits").

struct AdConfig {
    static constexpr const char* NATIVE_UID = "ca-app-pub-3940256099942544/2247696110";
    static constexpr const char* APP_OPEN_UID = "ca-app-pub-3940256099942544/3419835294";
    static constexpr const char* BANNER_UID = "ca-app-pub-3940256099942544/6300978111";
    static constexpr const char* REWARD_UID = "ca-app-pub-3940256099942544/5224354917";
    static constexpr const char* INTER_UID = "ca-app-pub-3940256099942544/1033173712";
};
