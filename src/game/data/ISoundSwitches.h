#pragma once
// Where the profile's sound options are applied at start-up. The sound manager implements it; the hub
// hands it to UserData before UserData starts.

class ISoundSwitches {
public:
    virtual ~ISoundSwitches() = default;
    virtual void setPlayMusic(bool on) = 0;
    virtual void setPlaySound(bool on) = 0;
};
