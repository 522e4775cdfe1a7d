#pragma once
// What the desktop analytics file "analytics.jsonl" says was sent, as the collector should get it: each
// event with the user properties and user id the calls before it had set.

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace testcollector {

struct RecordedEvent {
    std::string name;
    nlohmann::json params;
    double time = 0.0;  // seconds since the Unix epoch
    nlohmann::json userProperties = nlohmann::json::object();
    std::string userId;
};

// Lines that are not whole JSON objects (a write cut off by a kill) are skipped.
inline std::vector<RecordedEvent> recordedEvents(const std::filesystem::path& file) {
    std::vector<RecordedEvent> out;
    nlohmann::json properties = nlohmann::json::object();
    std::string userId;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_object()) continue;
        const std::string kind = record.value("kind", "");
        if (kind == "user_property") {
            properties[record.value("name", "")] = record.value("value", "");
        } else if (kind == "user_id") {
            userId = record.value("value", "");
        } else if (kind == "event") {
            out.push_back({record.value("name", ""), record["params"], record.value("time", 0.0), properties, userId});
        }
    }
    return out;
}

}  // namespace testcollector
