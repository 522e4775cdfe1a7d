#pragma once
// The simulator's command line. Parsing is kept apart from running so that every refusal is tested
// without starting a game.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/analytics/DesktopAnalytics.h"

namespace sim {

// Who draws the paths: the autopilot, a person's pace and hand (human), or nobody (idle).
enum class Player { Autopilot, Human, Idle };
enum class OnLoss { NoThanks, Continue };
// The house-ad network's scenario: every load fills, or none does.
enum class Ads { Fill, NoFill };
// What a new player answers in the consent window.
enum class Consent { Ok, No };

// The collector's standard timing, and the end of a run waiting up to 5 s for its queue to empty.
[[nodiscard]] platform::CollectorTiming defaultAnalyticsTiming();

struct SimOptions {
    // Empty: a new temporary directory, made when the run starts and removed when it ends.
    std::filesystem::path dataDir;
    // Empty: the build tree's resources.
    std::filesystem::path resourceDir;
    int levels = 10;
    std::uint32_t seed = 1;
    Player player = Player::Autopilot;
    OnLoss onLoss = OnLoss::NoThanks;
    // What a new install carries as its install referrer; none: the data directory is left as it is.
    std::optional<std::string> referrer;
    // The partner's postback server; empty: the build's.
    std::string postbackUrl;
    // The analytics collector; each one empty: the build's setting.
    std::string analyticsUrl;
    std::string analyticsAppId;
    std::string analyticsSecret;
    // Not on the command line (tests set it): how the collector retries and how long the end of the run
    // waits for its queue to empty.
    platform::CollectorTiming analyticsTiming = defaultAnalyticsTiming();
    // None: the packaged network config decides.
    std::optional<Ads> ads;
    Consent consent = Consent::Ok;
    bool json = false;
    bool realTime = false;
    // What the autopilot plans and where airplanes crash or leave, on standard error.
    bool trace = false;
    // Empty: nothing is drawn. Else a picture of the game goes there whenever a window opens, a
    // full-screen ad is on screen, and every 5 game seconds of play.
    std::filesystem::path screenshotDir;
    // The back key is pressed once, at the first frame on or after this many game seconds (the exit
    // dialog opens, and the run ends there as at any window it does not know).
    std::optional<double> pressBackAt;
    bool help = false;
};

// What went wrong, in a sentence that names the option.
struct OptionError {
    std::string message;
};

using ParseResult = std::variant<SimOptions, OptionError>;

[[nodiscard]] ParseResult parseOptions(const std::vector<std::string_view>& args);
[[nodiscard]] ParseResult parseOptions(int argc, const char* const* argv);

[[nodiscard]] std::string usageText();

// The analytics settings of a run: the build's, with what the options set in their place.
[[nodiscard]] platform::AnalyticsSettings analyticsSettings(const SimOptions& options);

}  // namespace sim
