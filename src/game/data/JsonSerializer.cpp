/*
 * Writes a record as compact JSON behind a byte-order mark and reads it back, accepting text
 * without the mark too. The conversion between record and JSON is a callback run inside the try
 * block, so a standard exception from it or from the codec ends as a log line and a false result.
 */
#include "game/data/JsonSerializer.h"

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/io/Log.h"

namespace {

std::string_view byteOrderMark(TextEncoding encoding) {
    switch (encoding) {
        case TextEncoding::UTF8:
            return kUtf8ByteOrderMark;
    }
    return {};
}

}  // namespace

bool JsonSerializer::SerializeJson(const std::function<nlohmann::ordered_json()>& toJson, std::ostream& stream,
                                   TextEncoding encoding) {
    try {
        const std::string_view mark = byteOrderMark(encoding);
        // The mark goes out before toJson runs, so a conversion that throws still leaves these
        // three bytes in the stream.
        stream.write(mark.data(), static_cast<std::streamsize>(mark.size()));
        // What a text holds never stops a save: a text that is not UTF-8 is written with each ill-formed
        // sequence as U+FFFD, so the record stays readable and everything else in it is kept.
        const std::string text = toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
        stream.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing before the check lets a refusal of buffered text show in the stream's state and
        // count as a failure.
        stream.flush();
        if (!stream) throw std::runtime_error("the stream refused the text");
        return true;
    } catch (const std::exception& e) {
        engine::log::error(std::string("JsonSerializer: could not write the record: ") + e.what());
        return false;
    }
}

bool JsonSerializer::DeserializeJson(std::istream& stream, TextEncoding encoding,
                                     const std::function<void(const nlohmann::json&)>& fromJson) {
    try {
        std::string text{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        if (stream.bad()) throw std::runtime_error("the stream could not be read");
        std::string_view body = text;
        const std::string_view mark = byteOrderMark(encoding);
        // The parser gets the text after the mark; a text without one is passed on whole.
        if (body.starts_with(mark)) body.remove_prefix(mark.size());
        fromJson(nlohmann::json::parse(body));
        return true;
    } catch (const std::exception& e) {
        engine::log::error(std::string("JsonSerializer: could not read the record: ") + e.what());
        return false;
    }
}
