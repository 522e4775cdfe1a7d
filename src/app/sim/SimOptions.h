#pragma once
// The simulator's command line. Parsing is kept apart from running so that every refusal is tested
// without starting a game.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sim {

enum class Player { Autopilot, Idle };
enum class OnLoss { NoThanks, Continue };

struct SimOptions {
    // Empty: a new temporary directory, made when the run starts.
    std::filesystem::path dataDir;
    // Empty: the build tree's resources.
    std::filesystem::path resourceDir;
    int levels = 10;
    std::uint32_t seed = 1;
    Player player = Player::Autopilot;
    OnLoss onLoss = OnLoss::NoThanks;
    bool json = false;
    bool realTime = false;
    // What the autopilot plans and where airplanes crash or leave, on standard error.
    bool trace = false;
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

}  // namespace sim
