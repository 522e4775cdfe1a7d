/*
 * Looks up one parameter in a query string and hands its decoded value to a callback.
 * fetchInstallReferrer() takes the query given at construction or else the page's own, and
 * queryValue() splits it before percentDecode() runs on the matching value. The callback runs
 * before fetchInstallReferrer() returns.
 */
#include "web/platform/referrer/PageInstallReferrer.h"

#include <emscripten/em_js.h>
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "engine/io/Log.h"

// clang-format off
EM_JS(char*, kestrel_page_query, (), {
    const query = typeof location === "undefined" ? "" : location.search;
    return allocateUTF8(query);
});
// clang-format on

namespace platform {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            // Both digits must be there: "%4" has size 2 and fails at i = 0, "%41" has size 3 and
            // passes.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigit(text[i + 1]);
            const int lo = hexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // "%3D" gives 3 * 16 + 13 = 61, which is '='.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> PageInstallReferrer::queryValue(std::string_view query, std::string_view name) {
    if (query.starts_with('?')) query.remove_prefix(1);
    while (!query.empty()) {
        const std::size_t end = query.find('&');
        const std::string_view pair = query.substr(0, end);
        const std::size_t eq = pair.find('=');
        // The first pair with the name decides, even when its encoding is broken. Decoding after
        // the split keeps a "%26" from ending the value early. A name without "=" gives an empty
        // value, not none.
        if (pair.substr(0, eq) == name) return percentDecode(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
        if (end == std::string_view::npos) break;
        query.remove_prefix(end + 1);
    }
    return std::nullopt;
}

void PageInstallReferrer::fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) {
    std::string query;
    if (query_) {
        query = *query_;
    } else {
        char* text = kestrel_page_query();
        query = text ? text : "";
        // allocateUTF8 takes its memory from malloc, so the text is freed here once copied.
        std::free(text);
    }
    InstallReferrerResult result;
    if (auto value = queryValue(query, "referrer")) {
        result.InstallReferrer = *value;
    } else {
        result.Error = "the page's address carries no install referrer";
    }
    engine::log::info("Install referrer: " + (result.Error.empty() ? "from the page's address" : result.Error));
    if (done) done(result);
}

}  // namespace platform
