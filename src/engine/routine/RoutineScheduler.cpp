/*
 * Runs coroutines across frames: start() runs a new one at once up to its first wait, then
 * update() and runEndOfFrame() resume those whose wait is over. While routine code may be running,
 * depth_ is above 0 and stopping only marks an entry; compact() erases the marked ones when depth_
 * is back to 0. Indices into entries_ therefore stay good even when a routine starts or stops
 * others.
 */
#include "engine/routine/RoutineScheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/io/Log.h"

namespace engine {

namespace {

// Frame times add up with rounding; a wait this close to its end is over.
constexpr double kTimeEpsilon = 1e-6;

// With A awaiting B awaiting C, C is the one suspended on a wait, so its promise holds the time
// left and it is the one to resume.
Routine::Handle leafOf(Routine::Handle h) {
    while (h.promise().child) h = h.promise().child;
    return h;
}

void logEscapedException(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& ex) {
        log::error(std::string("Routine ended by an exception: ") + ex.what());
    } catch (...) {
        log::error("Routine ended by an exception of unknown type");
    }
}

}  // namespace

RoutineScheduler::~RoutineScheduler() {
    // Moved out first so that destructors of routine locals that reach back into the scheduler find it
    // empty rather than half torn down.
    std::vector<Entry> doomed = std::move(entries_);
    entries_.clear();
    doomed.clear();
    // Drops whatever those destructors started in the meantime.
    entries_.clear();
}

RoutineHandle RoutineScheduler::start(ObjectId owner, Routine routine) {
    if (!routine.valid() || routine.done()) return {};
    if (owner.valid() && !Object::isAlive(owner)) {
        log::warning("RoutineScheduler::start: the owner is no longer alive; the routine is not started");
        return {};
    }
    std::uint64_t id = nextId_++;
    entries_.push_back(Entry{id, owner, std::move(routine), false});
    std::size_t index = entries_.size() - 1;
    // Keeps a stop() inside the routine's first run from compacting, which would shift `index` or
    // destroy the running frame.
    ++depth_;
    resume(index);
    --depth_;
    // Read before compact() may erase the entry: a routine that ended in its first run yields an
    // empty handle.
    bool running = !entries_[index].stopped;
    if (depth_ == 0) compact();
    return running ? RoutineHandle{id} : RoutineHandle{};
}

void RoutineScheduler::resume(std::size_t index) {
    Routine::Handle leaf = leafOf(entries_[index].routine.handle());
    // Cleared so that an awaitable that sets no wait of its own is not taken for the previous
    // wait.
    leaf.promise().wait = RoutineWait::None;
    leaf.resume();
    // The body may have started routines; entries_ may have moved.
    Entry& entry = entries_[index];
    Routine::Handle root = entry.routine.handle();
    // The root is checked, not the leaf: a finished nested routine continues its parent within the
    // same resume, and its exception is rethrown there.
    if (root.done()) {
        if (root.promise().error) logEscapedException(root.promise().error);
        entry.stopped = true;
    }
}

bool RoutineScheduler::dropIfOwnerGone(Entry& entry) {
    if (entry.owner.valid() && !Object::isAlive(entry.owner)) {
        entry.stopped = true;
        return true;
    }
    return false;
}

void RoutineScheduler::update(float scaledDt, float unscaledDt) {
    ++depth_;
    // Routines started during this pass lie beyond n, so their first wait is not charged with this
    // frame's time.
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].stopped || dropIfOwnerGone(entries_[i])) continue;
        auto& wait = leafOf(entries_[i].routine.handle()).promise();
        bool due = false;
        switch (wait.wait) {
            case RoutineWait::None:  // some foreign awaitable suspended it: treat it as a frame wait
            case RoutineWait::NextFrame:
                due = true;
                break;
            case RoutineWait::Seconds:
                wait.remaining -= std::max(0.0f, scaledDt);
                // Three frames of 0.05f leave about 4e-9 of a 0.15f wait; the tolerance ends it
                // there instead of a frame later.
                due = wait.remaining <= kTimeEpsilon;
                break;
            case RoutineWait::SecondsRealtime:
                wait.remaining -= std::max(0.0f, unscaledDt);
                due = wait.remaining <= kTimeEpsilon;
                break;
            case RoutineWait::EndOfFrame:
                break;
        }
        if (due) resume(i);
    }
    --depth_;
    if (depth_ == 0) compact();
}

void RoutineScheduler::runEndOfFrame() {
    ++depth_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (entries_[i].stopped || dropIfOwnerGone(entries_[i])) continue;
        // Each entry is visited once, so a routine that waits for the end of frame again resumes
        // in the next pass.
        if (leafOf(entries_[i].routine.handle()).promise().wait == RoutineWait::EndOfFrame) resume(i);
    }
    --depth_;
    if (depth_ == 0) compact();
}

void RoutineScheduler::stop(RoutineHandle handle) {
    if (!handle.valid()) return;
    for (Entry& e : entries_)
        if (e.id == handle.id) e.stopped = true;
    if (depth_ == 0) compact();
}

int RoutineScheduler::stopAll(ObjectId owner) {
    int stopped = 0;
    for (Entry& e : entries_)
        if (!e.stopped && e.owner == owner) {
            e.stopped = true;
            ++stopped;
        }
    if (depth_ == 0) compact();
    return stopped;
}

void RoutineScheduler::stopEverything() {
    for (Entry& e : entries_) e.stopped = true;
    if (depth_ == 0) compact();
}

bool RoutineScheduler::isRunning(RoutineHandle handle) const {
    return handle.valid() && std::any_of(entries_.begin(), entries_.end(),
                                         [&](const Entry& e) { return e.id == handle.id && !e.stopped; });
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; }));
}

void RoutineScheduler::compact() {
    if (std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.stopped; })) return;
    // Frames are destroyed after entries_ is consistent again: destroying one runs destructors of its
    // locals, and those may start or stop routines.
    std::vector<Routine> doomed;
    for (Entry& e : entries_)
        if (e.stopped) doomed.push_back(std::move(e.routine));
    std::erase_if(entries_, [](const Entry& e) { return e.stopped; });
    // A destructor that calls stop() only marks entries here; they go at a later compact().
    ++depth_;
    doomed.clear();
    --depth_;
}

}  // namespace engine
