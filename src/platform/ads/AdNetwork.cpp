/*
 * Holds the network-independent parts of the ad interface: format names and the create, register
 * and load sequence built on the virtual createFullScreenAd().
 */
#include "platform/ads/AdNetwork.h"

namespace platform {

std::string_view toString(AdFormat format) {
    switch (format) {
        case AdFormat::Banner:
            return "Banner";
        case AdFormat::Interstitial:
            return "Interstitial";
        case AdFormat::Rewarded:
            return "Rewarded";
        case AdFormat::AppOpen:
            return "AppOpen";
        case AdFormat::Native:
            return "Native";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "Unknown";
}

std::shared_ptr<FullScreenAd> AdNetwork::loadFullScreenAd(AdFormat format, std::string adUnit, const AdRequest& request,
                                                          FullScreenAdCallbacks callbacks) {
    auto ad = createFullScreenAd(format, std::move(adUnit));
    // Set before load(), since a network that answers synchronously calls back before load()
    // returns.
    ad->setCallbacks(std::move(callbacks));
    ad->load(request);
    return ad;
}

}  // namespace platform
