#pragma once
// The simulator's camera: the front end's renderer on an offscreen surface (software, no window, no
// display), with the house-ad network's full-screen ads and banners drawn over the game as the desktop
// game draws them. Only made when screenshots are asked for, so a plain run stays on the null renderer.
//
// Pictures are numbered in the order they are taken: "0003-StartLevel.png", "0004-play-level5-t35.png".

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct GamePlatform;

namespace engine {
class Engine;
}
namespace platform {
class HouseAdNetwork;
}
namespace frontend {
class AdOverlay;
class AdScreen;
class SdlRenderer;
}  // namespace frontend

namespace sim {

inline constexpr int kScreenshotWidth = 540;
inline constexpr int kScreenshotHeight = 960;

class Screenshots {
public:
    // Makes the directory and the offscreen renderer; none, with `failure` set, when either cannot be made.
    [[nodiscard]] static std::unique_ptr<Screenshots> open(engine::Engine& engine, const std::filesystem::path& dir,
                                                           std::string& failure);
    ~Screenshots();
    Screenshots(const Screenshots&) = delete;
    Screenshots& operator=(const Screenshots&) = delete;

    // Puts the services' house network behind the front end's shared wrapper, so the ads can be drawn
    // after the hub has taken the services, and returns the house network (nullptr when the services
    // carry another network: the game is then pictured without ads). Before the services are installed.
    platform::HouseAdNetwork* attachAds(GamePlatform& services);

    // Draws the engine's present frame and writes it as the next numbered picture; false when it could
    // not be written (`lastFailure()` says why).
    bool take(engine::Engine& engine, std::string_view label);

    [[nodiscard]] int taken() const { return taken_; }
    [[nodiscard]] const std::string& lastFailure() const { return lastFailure_; }

private:
    Screenshots(std::filesystem::path dir, std::unique_ptr<frontend::SdlRenderer> renderer);

    std::filesystem::path dir_;
    std::unique_ptr<frontend::SdlRenderer> renderer_;
    std::unique_ptr<frontend::AdScreen> adScreen_;
    std::unique_ptr<frontend::AdOverlay> overlay_;
    int taken_ = 0;
    std::string lastFailure_;
};

// A label that is safe in a file name: letters, digits, '-' and '_' kept, anything else made '_'.
[[nodiscard]] std::string screenshotFileName(int number, std::string_view label);

}  // namespace sim
