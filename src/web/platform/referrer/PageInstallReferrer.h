#pragma once
// The browser build's install referrer: the page address's "referrer" query parameter, percent-decoded
// ("?referrer=src%3Dofferwall%26player_id%3DW1" gives "src=offerwall&player_id=W1"), the way a partner's
// link carries it. Asked once, by the preloader of a new player; a page opened without one has none.

#include <optional>
#include <string>
#include <string_view>

#include "platform/referrer/InstallReferrerProvider.h"

namespace platform {

class PageInstallReferrer final : public InstallReferrerProvider {
public:
    // `query`: the page address's query ("?a=b&referrer=..."); none reads the page's own.
    explicit PageInstallReferrer(std::optional<std::string> query = std::nullopt) : query_(std::move(query)) {}
    void fetchInstallReferrer(std::function<void(const InstallReferrerResult&)> done) override;

    // The decoded value of `name` in `query` (with or without its "?"), or none when it is absent or
    // its percent-encoding is broken. "+" is a space, as browsers write forms.
    [[nodiscard]] static std::optional<std::string> queryValue(std::string_view query, std::string_view name);

private:
    std::optional<std::string> query_;
};

}  // namespace platform
