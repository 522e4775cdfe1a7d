#pragma once
// The no-more-levels window ("NoMoreLevels"): sends the player to the partner application. It has no
// close of its own; a template may wire a close button to "OnDeactivated".
//
// Button handler: "OnClickOtherGame".

#include "game/ui/BaseWindow.h"

class NoLevels : public BaseWindow {
public:
    NoLevels();

    void OnClickOtherGame();
};
