#pragma once
// One offer made to an offerwall player; its status follows the postback to the partner.

#include <cstdint>
#include <string>

#include "game/data/SavedJson.h"

class OfferInformation {
public:
    OfferInformation() = default;
    OfferInformation(std::int32_t offerId, std::string offerStatus) : id(offerId), status(std::move(offerStatus)) {}

    std::int32_t id = 0;  // 1-based position in the player's offer list
    std::string status;   // "create", then "complete" or "error"

    // The offer's name at the partner: "zumlo_" and the number.
    [[nodiscard]] std::string getOfferName() const { return "zumlo_" + std::to_string(id); }

    friend bool operator==(const OfferInformation&, const OfferInformation&) = default;
};

// Saved form: {"id": number, "status": text}. Members missing from the text keep their defaults.
template <class BasicJsonType>
void to_json(BasicJsonType& j, const OfferInformation& o) {
    j = BasicJsonType::object();
    j["id"] = o.id;
    j["status"] = o.status;
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, OfferInformation& o) {
    saved_json::requireObject(j, "offerInform entry");
    if (auto it = j.find("id"); it != j.end()) o.id = saved_json::int32(*it, "id");
    if (auto it = j.find("status"); it != j.end() && !it->is_null()) o.status = it->template get<std::string>();
}
