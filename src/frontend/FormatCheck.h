#pragma once
// Whether one of our direct drawing paths draws on surfaces of a pixel format what SDL itself draws there.
// The comparison (drawing sample cases both ways) runs once per format, from whichever thread asks first;
// a format that fails is logged once, and its drawing stays with SDL.

#include <SDL.h>

#include <map>
#include <mutex>
#include <string>

namespace frontend {

class FormatCheck {
public:
    // `check` draws its samples on a surface of the format both ways and compares; `failed` is the log
    // line for a format that does not match, with "%s" where the format's name goes.
    FormatCheck(bool (*check)(Uint32 format), std::string failed);

    // Only ARGB8888 and RGB888 surfaces are drawn directly; any other format is left to SDL unchecked.
    [[nodiscard]] bool passes(Uint32 format);

private:
    bool (*check_)(Uint32);
    std::string failed_;
    std::mutex mutex_;
    std::map<Uint32, bool> checked_;
};

}  // namespace frontend
