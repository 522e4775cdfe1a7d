/*
 * Holds the texts for analytics calls as compile-time constants, so that senders share one
 * spelling. The constants fall into three groups: event names, the keys of the parameters sent
 * with an event, and user property names. The members are plain character pointers, so == between
 * two of them compares addresses; comparing the texts needs a string comparison. Renaming a member
 * is harmless to reports, while changing its text is not.
 */
#pragma once
// Every analytics event name and parameter name the game sends. Reports are built on these exact texts,
// so they are compared and sent as written here, odd spellings included.

struct AnalyticsEvents {
    // Level flow
    static constexpr const char* LevelStart = "LevelStart";
    static constexpr const char* LevelWin = "LevelWin";
    static constexpr const char* LevelFailed = "LevelFailed";
    static constexpr const char* LevelContinue = "LevelContinue";
    static constexpr const char* LevelReplay = "LevelReplay";
    // Level windows
    static constexpr const char* ShowRewardedAd = "ShowRewardedAd";
    // RequestInterstitial does not send this one; it reports SuccessShowInterstitialAd once the ad
    // has opened.
    static constexpr const char* ShowInterstitialAd = "ShowInterstitialAd";
    // Rewarded
    static constexpr const char* LoadRewardedAd = "LoadRewardedAd";
    static constexpr const char* SuccessLoadRewardedAd = "SuccessLoadRewardedAd";
    static constexpr const char* FailedLoadRewardedAd = "FailedLoadRewardedAd";
    static constexpr const char* SuccessShowRewardedAd = "SuccessShowRewardedAd";
    static constexpr const char* FailedShowRewardedAd = "FailedShowRewardedAd";
    static constexpr const char* UserEarnedRewardedAd = "UserEarnedRewardedAd";
    // Sent on every close, with or without a reward; UserEarnedRewardedAd marks the views that
    // earned one.
    static constexpr const char* ClosedRewardedAd = "ClosedRewardedAd";
    // Sent when show() finds no loaded ad. No network error exists at that point, so it carries
    // the unit without error details.
    static constexpr const char* IsloadedFalseRewardedAd = "IsloadedFalseRewardedAd";
    // Interstitial
    static constexpr const char* LoadInterstitialAd = "LoadInterstitialAd";
    static constexpr const char* SuccessLoadInterstitialAd = "SuccessLoadInterstitialAd";
    static constexpr const char* FailedLoadInterstitialAd = "FailedLoadInterstitialAd";
    static constexpr const char* SuccessShowInterstitialAd = "SuccessShowInterstitialAd";
    static constexpr const char* FailedShowInterstitialAd = "FailedShowInterstitialAd";
    static constexpr const char* ClosedInterstitialAd = "ClosedInterstitialAd";
    static constexpr const char* IsloadedFalseInterstitialAd = "IsloadedFalseInterstitialAd";
    // App-open
    static constexpr const char* LoadAppOpenAd = "LoadAppOpenAd";
    // Sent when the ad is presented, not when it is asked for, so a failed present yields
    // FailedPresentAppOpenAd instead.
    static constexpr const char* ShowAppOpenAd = "ShowAppOpenAd";
    static constexpr const char* FailedLoadAppOpenAd = "FailedLoadAppOpenAd";
    static constexpr const char* FailedPresentAppOpenAd = "FailedPresentAppOpenAd";
    // Banner
    static constexpr const char* LoadBannerAd = "LoadBannerAd";
    // Can be sent many times for one LoadBannerAd, because refreshes that fill send it too.
    static constexpr const char* SuccessLoadBannerAd = "SuccessLoadBannerAd";
    static constexpr const char* FailedLoadBannerAd = "FailedLoadBannerAd";
    static constexpr const char* ClickedBannerAd = "ClickedBannerAd";
    static constexpr const char* ReturnedBannerAd = "ReturnedBannerAd";
    // Native
    static constexpr const char* LoadNativeAd = "LoadNativeAd";
    static constexpr const char* SuccessLoadNativeAd = "SuccessLoadNativeAd";
    static constexpr const char* FailedLoadNativeAd = "FailedLoadNativeAd";
    // Offers
    static constexpr const char* OfferPayComplete = "OfferPayComplete";
    static constexpr const char* OfferPayError = "OfferPayError";
    // The text differs from the member name in case and underscore, so it cannot be derived from
    // the name.
    static constexpr const char* InstallEvent = "install_event";
};

// Keys of event parameters. Some texts start in lower case although the member does not, as with
// TransactionId and "transactionId".
struct AnalyticsParams {
    // The analytics service's predefined level parameter.
    static constexpr const char* ParameterLevel = "level";
    static constexpr const char* UnitID = "UnitID";
    static constexpr const char* ErrorCodeAd = "ErrorCodeAd";
    static constexpr const char* ErrorMessageAd = "ErrorMessageAd";
    static constexpr const char* TransactionId = "transactionId";
    static constexpr const char* OfferId = "offerId";
    static constexpr const char* Gaid = "gaid";
    static constexpr const char* Error = "error";
};

// Names of user properties, which Firebase keeps for the user and attaches to later events, unlike
// parameters, which belong to a single event.
struct AnalyticsUserProperties {
    static constexpr const char* CurrentLevel = "CurrentLevel";
};
