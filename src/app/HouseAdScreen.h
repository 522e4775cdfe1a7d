#pragma once
// The programs' glue between the house-ad network and the front end's ad layer (the desktop's window and
// simulator, and the browser page). Header only, and kept with the programs: the front-end library
// itself stays on the engine, and only the programs link the platform and game layers this needs.
//
// The hub owns the network (through the installed GamePlatform) and may be destroyed before the window
// closes, so the overlay must never hold the network itself. The network the hub gets is a thin wrapper
// that forwards to the house network it owns and leaves a token behind; the overlay's screen reaches the
// network only through that token, which dies with the wrapper. The wrapper also carries the
// application-state notifier the game's controllers subscribe to, so the window's visibility reaches them.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/io/Log.h"
#include "frontend/AdScreen.h"
#include "game/core/GamePlatform.h"
#include "platform/ads/HouseAdNetwork.h"

namespace frontend {

class SharedHouseNetwork final : public platform::AdNetwork {
public:
    explicit SharedHouseNetwork(std::unique_ptr<platform::HouseAdNetwork> house)
        : house_(std::move(house)), token_(std::make_shared<SharedHouseNetwork*>(this)) {}
    ~SharedHouseNetwork() override { token_.reset(); }
    SharedHouseNetwork(const SharedHouseNetwork&) = delete;
    SharedHouseNetwork& operator=(const SharedHouseNetwork&) = delete;

    void initialise(std::function<void()> completion) override { house_->initialise(std::move(completion)); }
    std::shared_ptr<platform::FullScreenAd> createFullScreenAd(platform::AdFormat format, std::string adUnit) override {
        return house_->createFullScreenAd(format, std::move(adUnit));
    }
    std::shared_ptr<platform::BannerView> createBanner(std::string adUnit, platform::BannerPosition position,
                                                       platform::BannerSize size) override {
        return house_->createBanner(std::move(adUnit), position, size);
    }
    std::shared_ptr<platform::NativeAdLoader> createNativeLoader(std::string adUnit) override {
        return house_->createNativeLoader(std::move(adUnit));
    }

    [[nodiscard]] platform::HouseAdNetwork& house() { return *house_; }
    // Reads empty once this network is gone.
    [[nodiscard]] std::weak_ptr<SharedHouseNetwork*> token() const { return token_; }

private:
    std::unique_ptr<platform::HouseAdNetwork> house_;
    std::shared_ptr<SharedHouseNetwork*> token_;
};

class HouseAdScreen final : public AdScreen {
public:
    explicit HouseAdScreen(std::weak_ptr<SharedHouseNetwork*> network) : network_(std::move(network)) {}

    std::optional<AdPresentation> presentation() override {
        SharedHouseNetwork* n = live();
        std::optional<platform::HousePresentation> p = n ? n->house().currentPresentation() : std::nullopt;
        if (!p) return std::nullopt;
        AdPresentation out;
        out.kind = p->format == platform::AdFormat::Rewarded  ? AdPresentation::Kind::Rewarded
                   : p->format == platform::AdFormat::AppOpen ? AdPresentation::Kind::AppOpen
                                                              : AdPresentation::Kind::Interstitial;
        out.headline = p->creative.headline;
        out.callToAction = p->creative.callToAction;
        out.picture = p->creative.image.path;
        out.pictureWidth = p->creative.image.width;
        out.pictureHeight = p->creative.image.height;
        out.elapsedSeconds = p->elapsedSeconds;
        out.secondsLeft = p->secondsLeft;
        out.canClose = p->canClose;
        out.rewardEarned = p->rewardEarned;
        return out;
    }
    void advance(double realSeconds) override {
        if (SharedHouseNetwork* n = live()) n->house().advancePresentation(realSeconds);
    }
    bool close() override {
        SharedHouseNetwork* n = live();
        return n && n->house().closePresentation();
    }
    std::vector<AdBanner> banners() override {
        SharedHouseNetwork* n = live();
        shown_ = n ? n->house().visibleBanners() : std::vector<platform::HouseBanner>{};
        std::vector<AdBanner> out;
        for (const platform::HouseBanner& b : shown_) {
            const std::string& headline = b.creative.headline;
            // The house headlines read "Name: what the game is about"; the strip has room for the name.
            out.push_back({b.creative.banner.path, b.creative.banner.width, b.creative.banner.height,
                           b.position == platform::BannerPosition::Top, headline.substr(0, headline.find(':')),
                           b.creative.callToAction});
        }
        return out;
    }
    void clickBanner(std::size_t index) override {
        SharedHouseNetwork* n = live();
        if (!n || index >= shown_.size()) return;
        std::shared_ptr<platform::BannerView> view = shown_[index].view.lock();
        if (!view) return;
        // The desktop has nowhere to send the player: the ad opens and the player is straight back.
        n->house().clickBanner(*view);
        n->house().returnFromBanner(*view);
    }
    void applicationVisible(bool visible) override {
        if (SharedHouseNetwork* n = live())
            n->appState().raise(visible ? platform::AppState::Foreground : platform::AppState::Background);
    }

private:
    SharedHouseNetwork* live() const {
        std::shared_ptr<SharedHouseNetwork*> n = network_.lock();
        return n ? *n : nullptr;
    }

    std::weak_ptr<SharedHouseNetwork*> network_;
    std::vector<platform::HouseBanner> shown_;
};

// Installs the desktop services for the hub to take, with the house network behind the shared wrapper,
// and returns the overlay's screen of it. Frame-loop thread, before the hub starts.
inline std::unique_ptr<AdScreen> installHouseAds(std::unique_ptr<GamePlatform> services) {
    auto* house = dynamic_cast<platform::HouseAdNetwork*>(services->adNetwork.get());
    if (!house) {
        engine::log::warning("the desktop ad network is not the house network; no advertisements are drawn");
        GamePlatform::install(std::move(services));
        return nullptr;
    }
    (void)services->adNetwork.release();
    auto shared = std::make_unique<SharedHouseNetwork>(std::unique_ptr<platform::HouseAdNetwork>(house));
    auto screen = std::make_unique<HouseAdScreen>(shared->token());
    services->adNetwork = std::move(shared);
    GamePlatform::install(std::move(services));
    return screen;
}

}  // namespace frontend
