// The packaged house-ad config and creatives, and the config reader.

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/io/Log.h"
#include "engine/io/Resources.h"
#include "platform/ads/HouseAdNetwork.h"

using namespace platform;

namespace {

// The width and height attributes of an SVG's root element.
std::pair<int, int> svgSize(const std::filesystem::path& file) {
    // A file that cannot be opened leaves the text empty and gives {0, 0}. That cannot pass for a
    // declared size, because the reader leaves out a picture of width 0.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const auto root = s.find("<svg");
    // Without an svg element root is npos, and a search from there finds nothing either, so one
    // check after both searches covers both cases.
    const auto rootEnd = s.find('>', root);
    if (root == std::string::npos || rootEnd == std::string::npos) return {0, 0};
    const std::string tag = s.substr(root, rootEnd - root);
    const auto attribute = [&](const std::string& name) {
        // The leading space keeps "width" from matching inside "stroke-width". The 3 added to the
        // name's length skips that space, the equals sign and the quote; atoi then stops at the
        // first character that is not a digit, so "600px" gives 600.
        const auto at = tag.find(" " + name + "=\"");
        return at == std::string::npos ? 0 : std::atoi(tag.c_str() + at + name.size() + 3);
    };
    return {attribute("width"), attribute("height")};
}

TEST(HouseAdResources, EveryPackagedCreativeHasItsPicturesAtTheDeclaredSizes) {
    engine::Resources resources(KESTREL_RESOURCE_DIR);
    // Capturing starts before the load, which reports dropped creatives in the log. Without the
    // check for "left out", a dropped creative would merely be absent from the loop below and its
    // pictures would go unexamined.
    engine::ScopedLogCapture capture;
    const auto catalogue = HouseCatalogue::load(resources);
    EXPECT_FALSE(capture->contains("left out"));
    ASSERT_GE(catalogue.creatives.size(), 2u);
    ASSERT_TRUE(resources.resolveFile(catalogue.adChoicesLogo, engine::Resources::kPictureExtensions));
    for (const auto& creative : catalogue.creatives) {
        for (const AdImage& image : {creative.image, creative.banner}) {
            SCOPED_TRACE(creative.id + " " + image.path);
            const auto file = resources.resolveFile(image.path, engine::Resources::kPictureExtensions);
            // An assertion rather than an expectation, because the next line dereferences the
            // path.
            ASSERT_TRUE(file.has_value());
            EXPECT_EQ(svgSize(*file), std::make_pair(image.width, image.height));
        }
    }
}

TEST(HouseAdResources, PackagedConfigFillsEveryLoadAfterAShortLatency) {
    engine::Resources resources(KESTREL_RESOURCE_DIR);
    const auto config = HouseAdConfig::load(resources);
    // These numbers mirror the packaged file, so a change there has to be repeated here.
    EXPECT_DOUBLE_EQ(config.fillRate, 1.0);
    EXPECT_DOUBLE_EQ(config.latencySeconds, 0.3);
    EXPECT_DOUBLE_EQ(config.rewardSeconds, 5.0);
    EXPECT_DOUBLE_EQ(config.loadFailureRate, 0.0);
}

TEST(HouseAdResources, ConfigReaderKeepsDefaultsForBadValuesAndSaysSo) {
    engine::ScopedLogCapture capture;
    // Inner lists that start with a string make nlohmann build an object. The 1.5 is out of range
    // and "often" is no number, so both keep their defaults; -2 comes out as 0, and the integer 7
    // is read as 7.0.
    const auto config = HouseAdConfig::fromJson(nlohmann::json{
        {"fill_rate", 1.5}, {"load_failure_rate", "often"}, {"latency_seconds", -2}, {"reward_seconds", 7}});
    const HouseAdConfig defaults;
    EXPECT_DOUBLE_EQ(config.fillRate, defaults.fillRate);
    EXPECT_DOUBLE_EQ(config.loadFailureRate, defaults.loadFailureRate);
    EXPECT_DOUBLE_EQ(config.latencySeconds, 0.0);
    EXPECT_DOUBLE_EQ(config.rewardSeconds, 7.0);
    EXPECT_TRUE(capture->contains("\"fill_rate\""));
    EXPECT_TRUE(capture->contains("\"load_failure_rate\""));
}

// Delays the worker's clock could not hold (it counts in nanoseconds) or no player would wait for.
TEST(HouseAdResources, DelaysPastAnHourKeepTheirDefaultsAndAreLogged) {
    // A signed 64-bit count of nanoseconds ends near 9.2e9 seconds, far below the first two
    // values. The third is only half a second over the limit and pins where it lies.
    for (const char* text : {R"({"init_delay_seconds": 92233720368547758085.0})", R"({"init_delay_seconds": 1e300})",
                             R"({"init_delay_seconds": 3600.5})"}) {
        SCOPED_TRACE(text);
        engine::ScopedLogCapture capture;
        const auto config = HouseAdConfig::fromJson(nlohmann::json::parse(text));
        EXPECT_DOUBLE_EQ(config.initDelaySeconds, HouseAdConfig{}.initDelaySeconds);
        EXPECT_TRUE(capture->contains("\"init_delay_seconds\" must be a number of seconds up to 3600"));
    }
    // The limit itself is allowed, and a JSON integer is accepted as well as a fraction.
    EXPECT_DOUBLE_EQ(HouseAdConfig::fromJson(nlohmann::json{{"init_delay_seconds", 3600}}).initDelaySeconds, 3600.0);
}

TEST(HouseAdResources, IncompleteCreativeIsLeftOut) {
    engine::ScopedLogCapture capture;
    // Apart from the id, the entries differ only in the missing banner, so that alone drops the
    // second one, and the first shows that one bad entry does not cost the whole list.
    const auto catalogue = HouseCatalogue::fromJson(nlohmann::json::parse(R"({
        "adchoices": "ads/adinfo",
        "creatives": [
            {"id": "ok", "headline": "H", "call_to_action": "C",
             "image": {"path": "ads/a", "width": 6, "height": 3}, "banner": {"path": "ads/b", "width": 6, "height": 1}},
            {"id": "no_banner", "headline": "H", "call_to_action": "C",
             "image": {"path": "ads/a", "width": 6, "height": 3}}
        ]})"));
    ASSERT_EQ(catalogue.creatives.size(), 1u);
    EXPECT_EQ(catalogue.creatives[0].id, "ok");
    EXPECT_TRUE(capture->contains("no_banner"));
}

// Pictures the front end could not draw; each case is one creative that must be left out.
TEST(HouseAdResources, CreativeWithAPictureThatCannotBeDrawnIsLeftOut) {
    // The two large widths catch careless narrowing: 4294967302 is 2^32 + 6 and would become a
    // plausible 6 in 32 bits, while 18446744073709551615 would become -1 as a signed 64-bit
    // number. A height of 2.5 must not be cut to 2.
    const char* const pictures[] = {
        R"("image": {"path": "ads/a", "width": 6, "height": -1314})",
        R"("image": {"path": "ads/a", "width": 0, "height": 3})",
        R"("image": {"path": "", "width": 6, "height": 3})",
        R"("image": {"path": "ads/a", "width": 4294967302, "height": 3})",
        R"("image": {"path": "ads/a", "width": 18446744073709551615, "height": 3})",
        R"("image": {"path": "ads/a", "width": 6, "height": 2.5})",
    };
    for (const char* picture : pictures) {
        SCOPED_TRACE(picture);
        engine::ScopedLogCapture capture;
        // The banner, headline and call to action are valid in every case, so only the image can
        // be the reason for leaving the creative out.
        const auto catalogue = HouseCatalogue::fromJson(nlohmann::json::parse(
            std::string(R"({"creatives": [{"id": "odd", "headline": "H", "call_to_action": "C", )") + picture +
            R"(, "banner": {"path": "ads/b", "width": 6, "height": 1}}]})"));
        EXPECT_TRUE(catalogue.creatives.empty());
        EXPECT_TRUE(capture->contains("House ad creative \"odd\""));
    }
}

}  // namespace
