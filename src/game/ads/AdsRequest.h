#pragma once
// The consent window ("AdsRequest") a new player sees before the first level: OK asks for
// non-personalised ads from now on, No keeps them personalised. Either answer is stored at once in the
// preference "npa" (see AdRequestBuilder.h), then the window closes; the preloader waits for its close.
//
// Button handlers: "ClickOk", "ClickNo". A second tap while the window is closing changes nothing.

#include "game/ui/BaseWindow.h"

class AdsRequest : public BaseWindow {
public:
    AdsRequest();

    void ClickOk();
    void ClickNo();
};
