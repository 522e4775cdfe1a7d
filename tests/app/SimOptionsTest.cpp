/*
 * Checks how the simulator's command line becomes settings: argument lists go through parse to
 * sim::parseOptions, and the result holds either a SimOptions or an OptionError. The tests cover
 * an empty list, a long list with many options at once, the single choices of an option, and lists
 * that must be refused with a telling message. Each test first asks which alternative the result
 * holds, because std::get throws on the wrong one. Two tests carry the options on into
 * sim::analyticsSettings, where collector values left out come from the build.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/sim/SimOptions.h"

using sim::OptionError;
using sim::SimOptions;

namespace {

// Takes a vector so that a test can write its arguments as a braced list. The views point at
// string literals, which outlive the call.
sim::ParseResult parse(std::vector<std::string_view> args) {
    return sim::parseOptions(args);
}

}  // namespace

TEST(SimOptionsTest, NoArgumentsGiveTheDefaults) {
    const auto result = parse({});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(result));
    const SimOptions& o = std::get<SimOptions>(result);
    EXPECT_TRUE(o.dataDir.empty());
    EXPECT_EQ(o.levels, 10);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_EQ(o.player, sim::Player::Autopilot);
    EXPECT_EQ(o.onLoss, sim::OnLoss::NoThanks);
    EXPECT_FALSE(o.json);
    EXPECT_FALSE(o.realTime);
    // An optional without a value marks a missing referrer; an empty string could not, since it is
    // a legal referrer of its own.
    EXPECT_FALSE(o.referrer.has_value());
    EXPECT_TRUE(o.postbackUrl.empty()) << "the build's endpoint";
    EXPECT_FALSE(o.ads.has_value()) << "the packaged network config";
    EXPECT_EQ(o.consent, sim::Consent::Ok);
    EXPECT_TRUE(o.screenshotDir.empty()) << "no pictures unless asked for";
    EXPECT_FALSE(o.pressBackAt.has_value());
    EXPECT_TRUE(o.analyticsUrl.empty()) << "the build's collector";
    EXPECT_EQ(o.analyticsTiming.drainOnClose, std::chrono::seconds(5)) << "the end waits up to 5 s for the queue";
}

TEST(SimOptionsTest, EveryOptionIsRead) {
    // Where the defaults test pins a value, the one given here differs from it, so an option that
    // was skipped would show up. The seed is 2^32 - 1, the top of the accepted range; the refusal
    // test tries one more.
    const auto result = parse({"--data-dir",
                               "/tmp/x",
                               "--levels",
                               "0",
                               "--seed",
                               "4294967295",
                               "--player",
                               "idle",
                               "--on-loss",
                               "continue",
                               "--json",
                               "--real-time",
                               "--referrer",
                               "src=offerwall&player_id=P1",
                               "--postback-url",
                               "http://127.0.0.1:8080",
                               "--ads",
                               "nofill",
                               "--consent",
                               "no",
                               "--screenshots",
                               "/tmp/shots",
                               "--press-back-at",
                               "12.5",
                               "--analytics-url",
                               "https://collector.example",
                               "--analytics-app-id",
                               "1:2:android:3",
                               "--analytics-secret",
                               "s3cr3t"});
    // The streamed message is evaluated only when the check fails, so std::get<OptionError> does
    // not throw on a good result.
    ASSERT_TRUE(std::holds_alternative<SimOptions>(result)) << std::get<OptionError>(result).message;
    const SimOptions& o = std::get<SimOptions>(result);
    EXPECT_EQ(o.dataDir, "/tmp/x");
    EXPECT_EQ(o.levels, 0);
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.player, sim::Player::Idle);
    EXPECT_EQ(o.onLoss, sim::OnLoss::Continue);
    EXPECT_TRUE(o.json);
    EXPECT_TRUE(o.realTime);
    EXPECT_EQ(o.referrer, "src=offerwall&player_id=P1");
    EXPECT_EQ(o.postbackUrl, "http://127.0.0.1:8080");
    EXPECT_EQ(o.ads, sim::Ads::NoFill);
    EXPECT_EQ(o.consent, sim::Consent::No);
    EXPECT_EQ(o.screenshotDir, "/tmp/shots");
    EXPECT_EQ(o.pressBackAt, 12.5);
    EXPECT_EQ(o.analyticsUrl, "https://collector.example");
    EXPECT_EQ(o.analyticsAppId, "1:2:android:3");
    EXPECT_EQ(o.analyticsSecret, "s3cr3t");
    const platform::AnalyticsSettings settings = sim::analyticsSettings(o);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(settings.collector,
              (platform::CollectorEndpoint{"https://collector.example", "1:2:android:3", "s3cr3t"}));
    EXPECT_EQ(settings.timing, o.analyticsTiming);
}

TEST(SimOptionsTest, CollectorSettingsNotGivenAreTheBuilds) {
    const auto result = parse({"--analytics-url", "http://127.0.0.1:9"});
    ASSERT_TRUE(std::holds_alternative<SimOptions>(result));
    const platform::AnalyticsSettings settings = sim::analyticsSettings(std::get<SimOptions>(result));
    // The expected values are asked of the build at run time, so the test holds whatever
    // application id and secret were configured.
    const platform::AnalyticsSettings build = platform::AnalyticsSettings::fromBuild();
    EXPECT_EQ(settings.collector.url, "http://127.0.0.1:9");
    EXPECT_EQ(settings.collector.appId, build.collector.appId);
    EXPECT_EQ(settings.collector.secret, build.collector.secret);
}

TEST(SimOptionsTest, TheChoicesOfEachOptionAreRead) {
    // Reads one option and hands back the whole SimOptions, so each line below can pick the field
    // it is about.
    auto read = [](std::vector<std::string_view> args) {
        const auto result = parse(std::move(args));
        EXPECT_TRUE(std::holds_alternative<SimOptions>(result)) << std::get<OptionError>(result).message;
        // EXPECT does not stop the lambda, so a refused list still needs something to return. The
        // defaults alone could hide a refusal, as "autopilot" and "ok" are defaults too; the check
        // above is what reports it.
        return std::holds_alternative<SimOptions>(result) ? std::get<SimOptions>(result) : SimOptions{};
    };
    EXPECT_EQ(read({"--player", "human"}).player, sim::Player::Human);
    EXPECT_EQ(read({"--player", "autopilot"}).player, sim::Player::Autopilot);
    EXPECT_EQ(read({"--ads", "fill"}).ads, sim::Ads::Fill);
    EXPECT_EQ(read({"--consent", "ok"}).consent, sim::Consent::Ok);
    EXPECT_EQ(read({"--postback-url", "https://partner.example"}).postbackUrl, "https://partner.example");
    // Compares an optional with a value: an absent referrer would not equal "", so this proves the
    // empty string was stored. The zero below works the same way.
    EXPECT_EQ(read({"--referrer", ""}).referrer, "") << "an install may carry an empty referrer";
    EXPECT_EQ(read({"--press-back-at", "0"}).pressBackAt, 0.0) << "at once";
}

TEST(SimOptionsTest, BadArgumentsAreRefusedWithAMessageNamingTheOption) {
    struct Case {
        std::vector<std::string_view> args;
        // Text the message must contain: the option's name, or the refused word in its quotes. The
        // quotes count: 'levels' is not found in a message that only says --levels.
        std::string mentions;
    };
    // Covers missing values, empty ones, unknown words and numbers at the edges. "3x" and "10s"
    // start with a valid number, so the whole text has to be consumed; 4294967296 is 2^32, which
    // would wrap to 0 in 32 bits; "inf" and "nan" are accepted by the standard number parsers and
    // need a refusal of their own.
    const std::vector<Case> cases = {
        {{"--levels"}, "--levels"},
        {{"--levels", "-1"}, "--levels"},
        {{"--levels", "3x"}, "'3x'"},
        {{"--levels", ""}, "--levels"},
        {{"--seed", "4294967296"}, "--seed"},
        {{"--seed", "abc"}, "--seed"},
        {{"--player", "robot"}, "'robot'"},
        {{"--on-loss", "retry"}, "'retry'"},
        {{"--on-loss"}, "--on-loss"},
        {{"--data-dir"}, "--data-dir"},
        {{"--referrer"}, "--referrer"},
        {{"--postback-url"}, "--postback-url"},
        {{"--postback-url", "127.0.0.1:8080"}, "'127.0.0.1:8080'"},
        {{"--postback-url", "ftp://host"}, "'ftp://host'"},
        {{"--postback-url", "http://"}, "--postback-url"},
        {{"--ads"}, "--ads"},
        {{"--ads", "sometimes"}, "'sometimes'"},
        {{"--consent"}, "--consent"},
        {{"--consent", "yes"}, "'yes'"},
        {{"--screenshots"}, "--screenshots"},
        {{"--screenshots", ""}, "--screenshots"},
        {{"--press-back-at"}, "--press-back-at"},
        {{"--press-back-at", "-1"}, "'-1'"},
        {{"--press-back-at", "soon"}, "'soon'"},
        {{"--press-back-at", "10s"}, "'10s'"},
        {{"--press-back-at", "inf"}, "'inf'"},
        {{"--press-back-at", "nan"}, "'nan'"},
        {{"--analytics-url"}, "--analytics-url"},
        {{"--analytics-url", "collector.example"}, "'collector.example'"},
        {{"--analytics-url", "https://"}, "--analytics-url"},
        {{"--analytics-app-id"}, "--analytics-app-id"},
        {{"--analytics-app-id", ""}, "--analytics-app-id"},
        {{"--analytics-secret"}, "--analytics-secret"},
        {{"--analytics-secret", ""}, "--analytics-secret"},
        {{"--fast"}, "'--fast'"},
        {{"levels", "3"}, "'levels'"},
    };
    for (const Case& c : cases) {
        const auto result = parse(c.args);
        // ASSERT ends the test at the first list that is wrongly accepted, because the next line
        // would throw on it. Each case has at least one argument, so front() is valid.
        ASSERT_TRUE(std::holds_alternative<OptionError>(result)) << c.args.front();
        EXPECT_NE(std::get<OptionError>(result).message.find(c.mentions), std::string::npos)
            << std::get<OptionError>(result).message;
    }
}
