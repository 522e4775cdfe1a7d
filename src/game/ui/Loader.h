#pragma once
// The waiting spinner shown while a window waits for an advertisement or a server reply. It has no
// behaviour of its own; its openers close it with OnDeactivated(true).

#include "game/ui/BaseWindow.h"

class Loader : public BaseWindow {};
