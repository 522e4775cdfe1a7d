/*
 * Turns the command line into a SimOptions value or the first OptionError met, and merges the
 * analytics options into the build's settings. parseOptions starts from the defaults in SimOptions
 * and walks the arguments once, left to right; an option that takes a value moves the shared index
 * past it. Parsing opens no file or connection, so directories and addresses are checked only in
 * their form. When an option is repeated, the last value given wins.
 */
#include "app/sim/SimOptions.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace sim {
namespace {

// Whole decimal numbers only: "10x", "-1" or "" must not quietly become something else.
template <class T>
bool parseNumber(std::string_view text, T& out) {
    if (text.empty()) return false;
    T value{};
    // For an unsigned T a minus sign is refused here, but for int and double "-1" parses, so those
    // callers must test the sign themselves. A leading '+' or space is refused for each type, and
    // the locale plays no part.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that does not fit: for "10x" it reads 10 and leaves
    // end on the 'x', which the comparison catches. A number too large for T is reported in ec. On
    // a refusal out keeps its old value.
    if (ec != std::errc{} || end != text.data() + text.size()) return false;
    out = value;
    return true;
}

bool isHttpAddress(std::string_view v) {
    return (v.starts_with("http://") && v.size() > 7) || (v.starts_with("https://") && v.size() > 8);
}

}  // namespace

platform::CollectorTiming defaultAnalyticsTiming() {
    platform::CollectorTiming timing;
    timing.drainOnClose = std::chrono::seconds(5);
    return timing;
}

// The address, app id and secret are replaced one by one, so an option given alone is combined
// with the build's values for the other two. The timing always comes from the options, whatever
// the build's settings hold.
platform::AnalyticsSettings analyticsSettings(const SimOptions& options) {
    platform::AnalyticsSettings settings = platform::AnalyticsSettings::fromBuild();
    if (!options.analyticsUrl.empty()) settings.collector.url = options.analyticsUrl;
    if (!options.analyticsAppId.empty()) settings.collector.appId = options.analyticsAppId;
    if (!options.analyticsSecret.empty()) settings.collector.secret = options.analyticsSecret;
    settings.timing = options.analyticsTiming;
    return settings;
}

ParseResult parseOptions(const std::vector<std::string_view>& args) {
    SimOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        // Takes the next argument as the option's value and leaves i on it, so the loop's own ++i
        // carries on behind it. When there is no next argument, i stays put and the caller reports
        // the error. The text is not compared with option names: "--seed --json" offers "--json"
        // as the seed, which parseNumber refuses, while "--data-dir --json" names a directory
        // "--json".
        auto value = [&](std::string_view& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string_view v;
        if (arg == "--json") {
            options.json = true;
        } else if (arg == "--real-time") {
            options.realTime = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this, so a bad option later on the line still gives an error
            // instead of the help.
            options.help = true;
        } else if (arg == "--data-dir" || arg == "--resources" || arg == "--screenshots") {
            // An empty value is refused because an empty path in SimOptions already means that the
            // option was not given.
            if (!value(v) || v.empty()) return OptionError{std::string(arg) + " needs a directory"};
            (arg == "--data-dir"    ? options.dataDir
             : arg == "--resources" ? options.resourceDir
                                    : options.screenshotDir) = std::filesystem::path(v);
        } else if (arg == "--press-back-at") {
            if (!value(v)) return OptionError{"--press-back-at needs a number of game seconds"};
            double at = 0.0;
            // from_chars reads "inf" and "nan" as doubles, so the value must also be tested for
            // being finite; a NaN would pass the sign test, since comparing it with 0.0 is false.
            if (!parseNumber(v, at) || !std::isfinite(at) || at < 0.0)
                return OptionError{"--press-back-at takes game seconds of 0 or more, not '" + std::string(v) + "'"};
            options.pressBackAt = at;
        } else if (arg == "--levels") {
            if (!value(v)) return OptionError{"--levels needs a number of level results (0 or more)"};
            int n = 0;
            // "0" has a meaning of its own, stopping at the first window after the start-up, so
            // only numbers below it are refused: "-3" parses as an int and then fails on its sign.
            if (!parseNumber(v, n) || n < 0)
                return OptionError{"--levels takes a whole number of 0 or more, not '" + std::string(v) + "'"};
            options.levels = n;
        } else if (arg == "--seed") {
            if (!value(v)) return OptionError{"--seed needs a number"};
            std::uint32_t s = 0;
            // Parsing straight into 32 bits makes the type the upper limit: 4294967295 is taken,
            // and 4294967296 is refused as out of range instead of wrapping round to 0.
            if (!parseNumber(v, s))
                return OptionError{"--seed takes a whole number from 0 to " +
                                   std::to_string(std::numeric_limits<std::uint32_t>::max()) + ", not '" +
                                   std::string(v) + "'"};
            options.seed = s;
        } else if (arg == "--player") {
            if (!value(v)) return OptionError{"--player needs 'autopilot', 'human' or 'idle'"};
            // The words must match exactly, so "Human" is an error; a wrong word never falls back
            // to the default player.
            if (v == "autopilot")
                options.player = Player::Autopilot;
            else if (v == "human")
                options.player = Player::Human;
            else if (v == "idle")
                options.player = Player::Idle;
            else
                return OptionError{"--player is 'autopilot', 'human' or 'idle', not '" + std::string(v) + "'"};
        } else if (arg == "--on-loss") {
            if (!value(v)) return OptionError{"--on-loss needs 'nothanks' or 'continue'"};
            if (v == "nothanks")
                options.onLoss = OnLoss::NoThanks;
            else if (v == "continue")
                options.onLoss = OnLoss::Continue;
            else
                return OptionError{"--on-loss is 'nothanks' or 'continue', not '" + std::string(v) + "'"};
        } else if (arg == "--referrer") {
            // An empty referrer is a case of its own (the install carried one, with nothing in it).
            if (!value(v)) return OptionError{"--referrer needs the install referrer text"};
            // The text is copied out of the view, as for the other text options, so the result
            // does not depend on how long the arguments live.
            options.referrer = std::string(v);
        } else if (arg == "--postback-url") {
            if (!value(v)) return OptionError{"--postback-url needs an address"};
            // An empty address fails this test too, so an empty postbackUrl in the result can only
            // mean that the option was absent.
            if (!isHttpAddress(v))
                return OptionError{"--postback-url takes an http:// or https:// address, not '" + std::string(v) + "'"};
            options.postbackUrl = std::string(v);
        } else if (arg == "--analytics-url") {
            if (!value(v)) return OptionError{"--analytics-url needs an address"};
            if (!isHttpAddress(v))
                return OptionError{"--analytics-url takes an http:// or https:// address, not '" + std::string(v) +
                                   "'"};
            options.analyticsUrl = std::string(v);
        } else if (arg == "--analytics-app-id" || arg == "--analytics-secret") {
            // The secret is never repeated back: a refusal names the option only.
            if (!value(v) || v.empty()) return OptionError{std::string(arg) + " needs a value"};
            (arg == "--analytics-app-id" ? options.analyticsAppId : options.analyticsSecret) = std::string(v);
        } else if (arg == "--ads") {
            if (!value(v)) return OptionError{"--ads needs 'fill' or 'nofill'"};
            if (v == "fill")
                options.ads = Ads::Fill;
            else if (v == "nofill")
                options.ads = Ads::NoFill;
            else
                return OptionError{"--ads is 'fill' or 'nofill', not '" + std::string(v) + "'"};
        } else if (arg == "--consent") {
            if (!value(v)) return OptionError{"--consent needs 'ok' or 'no'"};
            if (v == "ok")
                options.consent = Consent::Ok;
            else if (v == "no")
                options.consent = Consent::No;
            else
                return OptionError{"--consent is 'ok' or 'no', not '" + std::string(v) + "'"};
        } else {
            // A stray word without dashes ends up here, and so does "--seed=5", because a name and
            // its value must be two separate arguments.
            return OptionError{"unknown option '" + std::string(arg) + "' (see --help)"};
        }
    }
    // Reached only when each argument was understood. A refusal returns at once, and the options
    // gathered before it are dropped.
    return options;
}

ParseResult parseOptions(int argc, const char* const* argv) {
    std::vector<std::string_view> args;
    // Starts at 1 to leave out the program's name; with nothing after it the list is empty and the
    // defaults stand. The views point into argv, which has to stay alive during the call.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return parseOptions(args);
}

std::string usageText() {
    // The numbers in this text are written by hand. The 10 levels, seed 1, the 5 s wait and
    // 540x960 repeat values held in SimOptions, defaultAnalyticsTiming and the screenshot
    // constants, so a change to one of those needs the same change here.
    return "usage: kestrel-sim [options]\n"
           "Plays the game headless on a virtual clock and reports every level result.\n"
           "  --data-dir DIR             the player's data directory (default: a new temporary one, removed\n"
           "                             when the run ends)\n"
           "  --levels N                 stop after N level results and what follows them, at the next\n"
           "                             window that waits for the player (default 10; 0: the first one\n"
           "                             after the start-up, whose consent window is answered by --consent)\n"
           "  --seed S                   seed of the spawns and the player (default 1)\n"
           "  --player autopilot|human|idle  who plays: the autopilot draws paths at once and straight;\n"
           "                             human reacts 0.6 s after an airplane shows, moves its finger at\n"
           "                             most 800 px/s (at 540x960), draws one path at a time with a\n"
           "                             small wobble (seeded); idle never draws (default autopilot)\n"
           "  --on-loss nothanks|continue  what is tapped in the level-lost window (default nothanks);\n"
           "                             after \"Continue\" finds no ad to show, \"No, thanks\" is tapped\n"
           "  --referrer TEXT            the install referrer a new install carries (\"src=offerwall&...\")\n"
           "  --postback-url URL         the partner's postback server (default: the build's)\n"
           "  --analytics-url URL        the analytics collector (default: the build's; none: analytics\n"
           "                             stays in analytics.jsonl); the run's end waits up to 5 s for\n"
           "                             the queue of events to go out\n"
           "  --analytics-app-id ID      the app id the collector knows the game by (default: the build's)\n"
           "  --analytics-secret SECRET  the collector's API secret (default: the build's)\n"
           "  --ads fill|nofill          every house ad fills, or none does (default: the packaged config)\n"
           "  --consent ok|no            the answer a new player taps in the consent window (default ok)\n"
           "  --json                     the report as one JSON object on standard output\n"
           "  --real-time                pace the frames to the wall clock\n"
           "  --trace                    what the player plans, and every crash and loss, on stderr\n"
           "  --resources DIR            the game's resources (default: the build tree's)\n"
           "  --screenshots DIR          a 540x960 PNG there whenever a window opens or a full-screen ad\n"
           "                             shows, and every 5 game seconds of play\n"
           "  --press-back-at SECONDS    press the back key once at that game time (the exit dialog)\n";
}

}  // namespace sim
