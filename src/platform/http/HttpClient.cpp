/*
 * Holds what HTTP clients share: escaping text for addresses, hiding secret query values in logged
 * addresses, and a default post() for clients that only fetch. That default logs through
 * urlForLog() and answers on the caller's thread before it returns, with status 0 and
 * networkFailed set.
 */
#include "platform/http/HttpClient.h"

#include <array>

#include "engine/io/Log.h"

namespace platform {

std::string percentEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // As a signed char, a byte above 0x7F would be negative and index outside kHex. Byte 0xC3
        // splits into 12 and 3 and becomes "%C3".
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '.' ||
                                byte == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

void HttpClient::post(const std::string& url, std::string body, std::string contentType, HttpCallback done,
                      HttpOptions) {
    engine::log::warning("HttpClient: this client sends no POST requests; dropped: " + urlForLog(url));
    // What the request carried goes with it.
    body.clear();
    contentType.clear();
    const HttpCallback answer = std::move(done);
    if (answer) answer(HttpResult{false, 0, {}, "POST is not supported by this client", true});
}

// Rebuilds the query pair by pair, leaving order, empty pairs and fragment alone:
// "/p?a=1&api_secret=x&b=2#f" becomes "/p?a=1&api_secret=(hidden)&b=2#f".
std::string urlForLog(std::string_view url) {
    static constexpr std::array<std::string_view, 1> kSecretNames = {"api_secret"};
    const std::size_t query = url.find('?');
    if (query == std::string_view::npos) return std::string(url);
    const std::size_t fragment = url.find('#', query);
    const std::string_view tail = fragment == std::string_view::npos ? std::string_view{} : url.substr(fragment);
    std::string out(url.substr(0, query + 1));
    std::string_view rest = url.substr(query + 1, fragment == std::string_view::npos ? url.npos : fragment - query - 1);
    bool first = true;
    while (true) {
        const std::size_t amp = rest.find('&');
        // Without a further '&', amp is npos and the pair is all that remains.
        const std::string_view pair = rest.substr(0, amp);
        if (!first) out += '&';
        first = false;
        const std::size_t eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        bool secret = false;
        for (std::string_view s : kSecretNames) secret = secret || name == s;
        // The name must match exactly; a bare name without '=' has no value to hide and is copied.
        if (secret && eq != std::string_view::npos) {
            out += name;
            out += "=(hidden)";
        } else {
            out += pair;
        }
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    out += tail;
    return out;
}

}  // namespace platform
