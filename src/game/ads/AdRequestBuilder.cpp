/*
 * Keeps the consent answer in the preference store and builds ad requests from it.
 * CreateAdRequest() reads the answer again on each call, so a changed answer applies from the next
 * request on.
 */
#include "game/ads/AdRequestBuilder.h"

#include "engine/io/Preferences.h"

namespace AdConsent {

namespace {
void store(engine::Preferences& preferences, std::int32_t answer) {
    preferences.setInt(kPreferenceKey, answer);
    preferences.save();
}
}  // namespace

void storeOk(engine::Preferences& preferences) {
    store(preferences, kAcceptedOk);
}
void storeNo(engine::Preferences& preferences) {
    store(preferences, kDeclined);
}
std::int32_t stored(const engine::Preferences& preferences) {
    // A missing preference reads the same as a player who was not asked.
    return preferences.getInt(kPreferenceKey, kNotAsked);
}

}  // namespace AdConsent

platform::AdRequest CreateAdRequest(const engine::Preferences& preferences) {
    platform::AdRequest request;
    if (AdConsent::stored(preferences) == AdConsent::kAcceptedOk) request.extras.emplace("npa", "1");
    return request;
}
