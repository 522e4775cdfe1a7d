#pragma once
// What the border watcher needs of the level flow controller: count one lost airplane, then let the
// controller decide whether the level is lost.

class ILevelLossCounter {
public:
    virtual ~ILevelLossCounter() = default;
    // Adds 1 to the controller's countDeath.
    virtual void addDeath() = 0;
    virtual void Levelfail() = 0;

protected:
    ILevelLossCounter() = default;
    ILevelLossCounter(const ILevelLossCounter&) = default;
    ILevelLossCounter& operator=(const ILevelLossCounter&) = default;
};
