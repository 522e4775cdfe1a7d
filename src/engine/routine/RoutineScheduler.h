#pragma once
// Owns the routines that components start and resumes them from the frame loop.
//
// Each frame the loop calls update() in its routine step and runEndOfFrame() after rendering:
// - start() runs the routine at once, like a normal call, up to its first co_await.
// - update() resumes routines waiting for the next frame or whose seconds are over. waitSeconds counts the
//   scaled frame time, waitSecondsRealtime the unscaled one; time counts from the first update() after the
//   wait began, so a wait never ends within the pass that began it.
// - runEndOfFrame() resumes routines waiting for the end of the frame.
// A routine started or suspended during a pass is not resumed again by that same pass.
// A routine whose owner is no longer alive is destroyed without being resumed. An exception escaping a
// routine is logged as an error and ends that routine only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Object.h"
#include "engine/routine/Routine.h"

namespace engine {

struct RoutineHandle {
    std::uint64_t id = 0;  // 0 names no routine

    [[nodiscard]] constexpr bool valid() const { return id != 0; }
    constexpr bool operator==(const RoutineHandle&) const = default;
};

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    // Destroys every routine frame still held.
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` for `owner` (an invalid ObjectId: a routine owned by no object). Returns an
    // invalid handle when the routine is empty, the owner is already gone or it ended in its first run.
    RoutineHandle start(ObjectId owner, Routine routine);
    RoutineHandle start(Routine routine) { return start(ObjectId{}, std::move(routine)); }

    // Ends a routine without resuming it again; a routine may stop itself (it ends at its next co_await).
    void stop(RoutineHandle handle);
    // Ends every routine of `owner`; returns how many.
    int stopAll(ObjectId owner);
    void stopEverything();

    [[nodiscard]] bool isRunning(RoutineHandle handle) const;
    // Routines held and not stopped.
    [[nodiscard]] std::size_t count() const;

    void update(float scaledDt, float unscaledDt);
    void runEndOfFrame();

private:
    struct Entry {
        std::uint64_t id = 0;
        ObjectId owner;
        Routine routine;
        bool stopped = false;
    };

    void resume(std::size_t index);
    // Ends a routine whose owner died; true when it did.
    bool dropIfOwnerGone(Entry& entry);
    void compact();

    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 1;
    int depth_ = 0;  // > 0 while a routine body may be running: entries are then only appended to
};

}  // namespace engine
