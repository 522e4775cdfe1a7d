#include "app/sim/FieldPlanner.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"
#include "game/flight/CheckTriggerFalse.h"
#include "game/flight/DeathCollider.h"
#include "game/flight/Parking.h"

using engine::Vec3;
namespace physics = engine::physics;

namespace sim {
namespace {

float flatDistance(const Vec3& a, const Vec3& b) {
    return flatHypot(a.x - b.x, a.z - b.z);
}

// flatDistance(a, b) > limit, without the square root where one difference alone shows it: the distance is
// never smaller than either.
bool beyond(const Vec3& a, const Vec3& b, float limit) {
    if (std::abs(a.x - b.x) > limit || std::abs(a.z - b.z) > limit) return true;
    return flatDistance(a, b) > limit;
}

Vec3 flatten(const Vec3& v) {
    const Vec3 f{v.x, 0.0f, v.z};
    return f.sqrMagnitude() > 1e-12f ? f.normalized() : Vec3{};
}

// A trajectory with its segment lengths worked out once, for the many look-ups of one plan.
class Course {
public:
    explicit Course(const Trajectory& trajectory) : trajectory_(&trajectory), segments_(trajectory.segmentLengths()) {}
    // As Trajectory::at gives it, written out here so that the many look-ups are inlined.
    [[nodiscard]] std::optional<Vec3> at(float seconds) const {
        bool past = false;
        return at(seconds, past);
    }
    // The same; `past` tells whether `seconds` is beyond the last point.
    [[nodiscard]] std::optional<Vec3> at(float seconds, bool& past) const {
        const std::vector<Vec3>& points = trajectory_->points;
        past = true;
        if (points.empty()) return std::nullopt;
        float s = std::max(0.0f, seconds) * trajectory_->speed;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const float seg = segments_[i - 1];
            if (s <= seg) {
                past = false;
                return seg > 0 ? engine::lerp(points[i - 1], points[i], s / seg) : points[i];
            }
            s -= seg;
        }
        if (trajectory_->holdsAtEnd) return points.back();
        return std::nullopt;
    }
    // Whether a moment beyond the last point has every later moment beyond it too, with the same answer:
    // the arc length then never falls as the time grows (each remainder after the same segments is no
    // smaller, so no segment takes it).
    [[nodiscard]] bool endsForGood() const { return !(trajectory_->speed < 0.0f); }
    // How far along its points it moves in a second, the most any position of it moves in a second.
    [[nodiscard]] float pace() const { return std::abs(trajectory_->speed); }

private:
    const Trajectory* trajectory_;
    std::vector<float> segments_;
};

std::vector<Course> coursesOf(const std::vector<Trajectory>& trajectories) {
    std::vector<Course> out;
    out.reserve(trajectories.size());
    for (const Trajectory& t : trajectories) out.emplace_back(t);
    return out;
}

// Other airplanes' positions sampled on a fixed time step, so the search looks them up instead of
// walking every trajectory for every node it opens. For every step there is also the box round each
// airplane's positions over a span of steps from it, so that a look-up skips the airplanes far away.
class Timetable {
public:
    static constexpr float kStep = 0.1f;
    static constexpr float kHorizon = 40.0f;
    // Steps a box spans: as many as a look-up's window covers.
    static constexpr int kSpan = 11;

    explicit Timetable(const std::vector<Course>& others)
        : count_(others.size()), steps_(static_cast<int>(kHorizon / kStep) + 1) {
        positions_.resize(static_cast<std::size_t>(steps_) * count_);
        // By airplane, the first step beyond its last point where every later step is the same.
        std::vector<int> endedAt(count_, steps_);
        for (int k = 0; k < steps_; ++k)
            for (std::size_t o = 0; o < count_; ++o) {
                Flat& position = positions_[static_cast<std::size_t>(k) * count_ + o];
                if (endedAt[o] < k) {
                    position = positions_[static_cast<std::size_t>(endedAt[o]) * count_ + o];
                    continue;
                }
                bool past = false;
                const std::optional<Vec3> q = others[o].at(static_cast<float>(k) * kStep, past);
                // Gone is NaN, which no distance comparison picks, as no distance to nothing counts.
                position = q ? Flat{q->x, q->z} : Flat{std::numeric_limits<float>::quiet_NaN(), 0.0f};
                if (past && others[o].endsForGood()) endedAt[o] = k;
            }
        // Each span's box from the boxes of the aligned blocks it meets: from its first step to the end
        // of that block, and from the start of the next block to its last step.
        const float inf = std::numeric_limits<float>::infinity();
        const Box none{inf, -inf, inf, -inf};
        boxes_.assign(static_cast<std::size_t>(steps_) * count_, none);
        std::vector<Box> fromStart(static_cast<std::size_t>(steps_)), toEnd(static_cast<std::size_t>(steps_));
        auto add = [](Box box, const Flat& q) {
            if (std::isnan(q.x)) return box;
            return Box{std::min(box.minX, q.x), std::max(box.maxX, q.x), std::min(box.minZ, q.z),
                       std::max(box.maxZ, q.z)};
        };
        auto both = [](const Box& a, const Box& b) {
            return Box{std::min(a.minX, b.minX), std::max(a.maxX, b.maxX), std::min(a.minZ, b.minZ),
                       std::max(a.maxZ, b.maxZ)};
        };
        for (std::size_t o = 0; o < count_; ++o) {
            auto at = [&](int k) -> const Flat& { return positions_[static_cast<std::size_t>(k) * count_ + o]; };
            // From the step it ended at, every position is that step's, and so is every span's box: only the
            // spans that start before it are worked out step by step, with the steps their blocks reach.
            const int ended = endedAt[o];
            if (ended < steps_) {
                const Box still = add(none, at(ended));
                for (int k = ended; k < steps_; ++k) boxes_[static_cast<std::size_t>(k) * count_ + o] = still;
            }
            const int spans = std::min(ended, steps_);
            if (spans == 0) continue;
            const int lastEnd = std::min(steps_ - 1, ((spans - 1) / kSpan) * kSpan + kSpan - 1);
            const int lastStart = std::min(steps_ - 1, spans - 1 + kSpan - 1);
            for (int k = 0; k <= lastStart; ++k)
                fromStart[static_cast<std::size_t>(k)] =
                    add(k % kSpan == 0 ? none : fromStart[static_cast<std::size_t>(k) - 1], at(k));
            for (int k = lastEnd; k >= 0; --k)
                toEnd[static_cast<std::size_t>(k)] =
                    add((k + 1) % kSpan == 0 || k + 1 == steps_ ? none : toEnd[static_cast<std::size_t>(k) + 1], at(k));
            for (int k = 0; k < spans; ++k) {
                const int last = std::min(steps_ - 1, k + kSpan - 1);
                Box& box = boxes_[static_cast<std::size_t>(k) * count_ + o];
                box = k / kSpan == last / kSpan
                          ? toEnd[static_cast<std::size_t>(k)]
                          : both(toEnd[static_cast<std::size_t>(k)], fromStart[static_cast<std::size_t>(last)]);
            }
        }
        // And the box round every airplane's, so that a look-up far from all of them is over at once.
        everyone_.assign(static_cast<std::size_t>(steps_), none);
        for (int k = 0; k < steps_; ++k)
            for (std::size_t o = 0; o < count_; ++o)
                everyone_[static_cast<std::size_t>(k)] =
                    both(everyone_[static_cast<std::size_t>(k)], boxes_[static_cast<std::size_t>(k) * count_ + o]);
    }
    // `visit(minX, maxX, minZ, maxZ)` for the box round each airplane's positions over each aligned block
    // of kSpan steps that has any: every position of the timetable is in one of them.
    template <class Visit>
    void eachBlockBox(Visit&& visit) const {
        for (int k = 0; k < steps_; k += kSpan)
            for (std::size_t o = 0; o < count_; ++o) {
                const Box& box = boxes_[static_cast<std::size_t>(k) * count_ + o];
                if (box.minX <= box.maxX && box.minZ <= box.maxZ) visit(box.minX, box.maxX, box.minZ, box.maxZ);
            }
    }
    // The steps a look-up at `seconds` covers, with a window either side (the airplane's time at a node
    // is only known to a fraction of a second once the path is smoothed).
    struct Steps {
        int from = -1, to = -1;
    };
    [[nodiscard]] Steps stepsAround(float seconds, float window) const {
        const int last = steps_ - 1;
        return {std::clamp(static_cast<int>((seconds - window) / kStep), 0, last),
                std::clamp(static_cast<int>((seconds + window) / kStep) + 1, 0, last)};
    }
    // The nearest other airplane's distance at `p` over those steps. Exact when it is below `limit`;
    // otherwise some distance no smaller than `limit`, which is all a caller that only weighs distances
    // below it needs to know. The same point over the same steps has the same answer.
    [[nodiscard]] float nearest(const Vec3& p, Steps steps, float limit) const {
        if (count_ == 0) return std::numeric_limits<float>::max();
        const int from = steps.from;
        const int to = steps.to;
        // The nearest by squared distance, worked out exactly in double from the same float differences:
        // the flat distance grows with it, so one distance at the end is the smallest of them all. Of
        // equal squares the earliest step, then the first airplane, counts. Only squares up to the
        // limit's (with room for rounding) are looked at: a larger one is a distance beyond the limit.
        const double reach = static_cast<double>(limit) + 0.01;
        double bestSquare = reach * reach;
        bool any = false;
        int bestK = 0;
        std::size_t bestO = 0;
        float bestX = 0.0f, bestZ = 0.0f;
        // Every position in a box is at least this far in each direction, in the same float differences, so
        // no square in it is smaller; and no airplane's box is nearer than the box round them all.
        auto squareTo = [&p](const Box& box) {
            const float boxX = std::max({0.0f, p.x - box.maxX, box.minX - p.x});
            const float boxZ = std::max({0.0f, p.z - box.maxZ, box.minZ - p.z});
            return static_cast<double>(boxX) * boxX + static_cast<double>(boxZ) * boxZ;
        };
        for (int first = from; first <= to; first += kSpan) {
            const int end = std::min(to, first + kSpan - 1);
            if (!(squareTo(everyone_[static_cast<std::size_t>(first)]) <= bestSquare)) continue;
            for (std::size_t o = 0; o < count_; ++o) {
                const Box& box = boxes_[static_cast<std::size_t>(first) * count_ + o];
                if (!(squareTo(box) <= bestSquare)) continue;
                for (int k = first; k <= end; ++k) {
                    const Flat& q = positions_[static_cast<std::size_t>(k) * count_ + o];
                    const float dx = p.x - q.x, dz = p.z - q.z;
                    const double square = static_cast<double>(dx) * dx + static_cast<double>(dz) * dz;
                    if (!(square <= bestSquare)) continue;
                    if (any && square == bestSquare && (k > bestK || (k == bestK && o > bestO))) continue;
                    any = true;
                    bestSquare = square;
                    bestK = k;
                    bestO = o;
                    bestX = dx;
                    bestZ = dz;
                }
            }
        }
        return any ? std::min(std::numeric_limits<float>::max(), flatHypot(bestX, bestZ))
                   : std::numeric_limits<float>::max();
    }

private:
    struct Flat {
        float x, z;
    };
    struct Box {
        float minX, maxX, minZ, maxZ;
    };
    std::size_t count_;
    int steps_;
    std::vector<Flat> positions_;
    std::vector<Box> boxes_;     // by the span's first step, then airplane
    std::vector<Box> everyone_;  // by the span's first step
};

}  // namespace

float Trajectory::length() const {
    float total = 0.0f;
    for (std::size_t i = 1; i < points.size(); ++i) total += flatDistance(points[i - 1], points[i]);
    return total;
}

std::optional<Vec3> Trajectory::at(float seconds) const {
    return at(seconds, segmentLengths());
}

std::optional<Vec3> Trajectory::at(float seconds, const std::vector<float>& segments) const {
    if (points.empty()) return std::nullopt;
    float s = std::max(0.0f, seconds) * speed;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const float seg = segments[i - 1];
        if (s <= seg) return seg > 0 ? engine::lerp(points[i - 1], points[i], s / seg) : points[i];
        s -= seg;
    }
    if (holdsAtEnd) return points.back();
    return std::nullopt;
}

std::vector<float> Trajectory::segmentLengths() const {
    std::vector<float> out;
    out.reserve(points.size());
    for (std::size_t i = 1; i < points.size(); ++i) out.push_back(flatDistance(points[i - 1], points[i]));
    return out;
}

FieldModel FieldModel::fromScene(const engine::Engine& engine) {
    FieldModel model;
    for (engine::Collider* c : engine.findObjectsOfType<engine::Collider>()) {
        engine::GameObject& go = c->gameObject();
        if (go.compareTag("Obstacle")) model.obstacles.push_back(c->worldShape());
        if (go.getComponent<DeathCollider>()) model.borders.push_back(c->worldShape());
        if (go.getComponent<CheckTriggerFalse>()) model.noLanding.push_back(c->worldShape());
        if (Parking* parking = go.getComponent<Parking>()) {
            const physics::Shape shape = c->worldShape();
            if (const auto* box = std::get_if<physics::Box>(&shape)) {
                engine::GameObject* point = parking->_pointPosadka.get();
                model.landingZones.push_back({*box, point ? point->transform().position() : box->center});
            }
        }
    }
    return model;
}

std::vector<float> FieldModel::signature() const {
    std::vector<float> out;
    auto add = [&](const std::vector<physics::Shape>& shapes) {
        out.push_back(static_cast<float>(shapes.size()));
        for (const physics::Shape& shape : shapes) {
            if (const auto* b = std::get_if<physics::Box>(&shape)) {
                out.insert(out.end(), {b->center.x, b->center.y, b->center.z, b->halfExtents.x, b->halfExtents.y,
                                       b->halfExtents.z, b->rotation.x, b->rotation.y, b->rotation.z, b->rotation.w});
            } else if (const auto* sp = std::get_if<physics::Sphere>(&shape)) {
                out.insert(out.end(), {sp->center.x, sp->center.y, sp->center.z, sp->radius});
            }
        }
    };
    add(obstacles);
    add(borders);
    add(noLanding);
    out.push_back(static_cast<float>(landingZones.size()));
    for (const LandingZone& z : landingZones)
        out.insert(out.end(), {z.box.center.x, z.box.center.z, z.box.halfExtents.x, z.box.halfExtents.z,
                               z.landingPoint.x, z.landingPoint.z});
    return out;
}

FieldPlanner::Solids FieldPlanner::solids(const std::vector<physics::Shape>& shapes) const {
    Solids out;
    for (const physics::Shape& shape : shapes) {
        Solid s;
        if (const auto* b = std::get_if<physics::Box>(&shape)) {
            s.isBox = true;
            s.box = physics::OrientedBox::from(*b);
            s.bounds = physics::bounds(s.box);
        } else {
            s.sphere = std::get<physics::Sphere>(shape);
            s.bounds = physics::bounds(s.sphere);
        }
        out.all.push_back(s);
    }
    // The buckets cover the planner's area and some way beyond it.
    const float beyond = 6.0f;
    out.minX = settings_.minX - beyond;
    out.minZ = settings_.minZ - beyond;
    out.columns = static_cast<int>(std::ceil((settings_.maxX - settings_.minX + 2.0f * beyond) / Solids::kBucket));
    out.rows = static_cast<int>(std::ceil((settings_.maxZ - settings_.minZ + 2.0f * beyond) / Solids::kBucket));
    if (out.columns <= 0 || out.rows <= 0) {
        out.columns = out.rows = 0;
        return out;
    }
    // A bucket takes every shape whose bounds, grown by the reach and a little for rounding, meet it.
    const float grow = Solids::kReach + 0.01f;
    auto bucketOf = [](float at, float from, int count) {
        const float f = std::floor((at - from) / Solids::kBucket);
        return static_cast<int>(std::clamp(f, 0.0f, static_cast<float>(count - 1)));
    };
    struct Span {
        int i0, i1, j0, j1;
    };
    std::vector<Span> spans;
    spans.reserve(out.all.size());
    for (const Solid& solid : out.all) {
        const physics::Aabb& b = solid.bounds;
        if (!(b.min.x <= b.max.x && b.min.z <= b.max.z)) {
            // Bounds that order nothing: the shape goes in every bucket.
            spans.push_back({0, out.columns - 1, 0, out.rows - 1});
            continue;
        }
        spans.push_back({bucketOf(b.min.x - grow, out.minX, out.columns),
                         bucketOf(b.max.x + grow, out.minX, out.columns), bucketOf(b.min.z - grow, out.minZ, out.rows),
                         bucketOf(b.max.z + grow, out.minZ, out.rows)});
    }
    // Counted, then filled in the shapes' order.
    const std::size_t buckets = static_cast<std::size_t>(out.columns) * static_cast<std::size_t>(out.rows);
    out.firsts.assign(buckets + 1, 0);
    auto each = [&](const Span& span, auto&& visit) {
        for (int j = span.j0; j <= span.j1; ++j)
            for (int i = span.i0; i <= span.i1; ++i)
                visit(static_cast<std::size_t>(j) * static_cast<std::size_t>(out.columns) +
                      static_cast<std::size_t>(i));
    };
    for (const Span& span : spans) each(span, [&](std::size_t bucket) { ++out.firsts[bucket + 1]; });
    for (std::size_t k = 1; k <= buckets; ++k) out.firsts[k] += out.firsts[k - 1];
    out.members.resize(out.firsts[buckets]);
    std::vector<std::uint32_t> filled(out.firsts.begin(), out.firsts.end() - 1);
    for (std::size_t k = 0; k < spans.size(); ++k)
        each(spans[k], [&](std::size_t bucket) { out.members[filled[bucket]++] = static_cast<std::uint32_t>(k); });
    return out;
}

bool FieldPlanner::touches(const Vec3& p, float radius, const Solids& solids) {
    const physics::Sphere probe{p, radius};
    auto touchesOne = [&](const Solid& s) {
        if (p.x + radius < s.bounds.min.x || p.x - radius > s.bounds.max.x || p.y + radius < s.bounds.min.y ||
            p.y - radius > s.bounds.max.y || p.z + radius < s.bounds.min.z || p.z - radius > s.bounds.max.z)
            return false;
        return s.isBox ? physics::overlaps(probe, s.box) : physics::overlaps(probe, s.sphere);
    };
    const float x = (p.x - solids.minX) / Solids::kBucket;
    const float z = (p.z - solids.minZ) / Solids::kBucket;
    if (radius <= Solids::kReach && x >= 0.0f && z >= 0.0f && x < static_cast<float>(solids.columns) &&
        z < static_cast<float>(solids.rows)) {
        const std::size_t bucket =
            static_cast<std::size_t>(static_cast<int>(z)) * static_cast<std::size_t>(solids.columns) +
            static_cast<std::size_t>(static_cast<int>(x));
        for (std::uint32_t m = solids.firsts[bucket]; m < solids.firsts[bucket + 1]; ++m)
            if (touchesOne(solids.all[solids.members[m]])) return true;
        return false;
    }
    return std::any_of(solids.all.begin(), solids.all.end(), touchesOne);
}

FieldPlanner::FieldPlanner(FieldModel field, float height, PlannerSettings settings)
    : FieldPlanner(std::move(field), height, settings, nullptr) {}

FieldPlanner::FieldPlanner(FieldModel field, float height, PlannerSettings settings, const FieldPlanner* earlier)
    : field_(std::move(field)), height_(height), settings_(settings) {
    sceneryBits_ = sceneryBits(field_, height_, settings_);
    if (earlier && earlier->sceneryBits_ == sceneryBits_) {
        // The same scenery: its shapes are sorted into the same buckets.
        obstacles_ = earlier->obstacles_;
        borders_ = earlier->borders_;
        noLanding_ = earlier->noLanding_;
    } else {
        obstacles_ = solids(field_.obstacles);
        borders_ = solids(field_.borders);
        noLanding_ = solids(field_.noLanding);
    }
    std::vector<physics::Shape> columns;
    for (const LandingZone& zone : field_.landingZones) {
        // The zone as the pointer sees it from above: its footprint at any height.
        physics::Box column = zone.box;
        column.center.y = height_;
        column.halfExtents.y = std::max(column.halfExtents.y, 50.0f);
        columns.emplace_back(column);
    }
    zoneColumns_ = solids(columns);
    const std::size_t buckets =
        static_cast<std::size_t>(obstacles_.columns) * static_cast<std::size_t>(obstacles_.rows);
    anyNear_.assign(buckets, 0);
    for (const Solids* kind : {&obstacles_, &borders_, &noLanding_, &zoneColumns_})
        for (std::size_t b = 0; b < buckets; ++b)
            if (kind->firsts[b + 1] > kind->firsts[b]) anyNear_[b] = 1;
    buildGrid(earlier);
    approaches_ = approaches();
}

bool FieldPlanner::hitsObstacle(const Vec3& p, float margin) const {
    const Vec3 at{p.x, height_, p.z};
    return touches(at, settings_.airplaneRadius + margin, obstacles_) ||
           touches(at, settings_.airplaneRadius + std::min(margin, settings_.borderMargin), borders_);
}

bool FieldPlanner::inNoLanding(const Vec3& p, float margin) const {
    return touches({p.x, height_, p.z}, settings_.airplaneRadius + margin, noLanding_);
}

bool FieldPlanner::overLandingZone(const Vec3& p, float margin) const {
    return touches({p.x, height_, p.z}, settings_.airplaneRadius + margin, zoneColumns_);
}

bool FieldPlanner::sameSceneryAs(const FieldModel& field, float height) const {
    return sceneryBits(field, height, settings_) == sceneryBits_;
}

std::vector<std::uint32_t> FieldPlanner::sceneryBits(const FieldModel& field, float height,
                                                     const PlannerSettings& settings) {
    std::vector<float> numbers;
    auto add = [&](const std::vector<physics::Shape>& shapes) {
        numbers.push_back(static_cast<float>(shapes.size()));
        for (const physics::Shape& shape : shapes) {
            if (const auto* b = std::get_if<physics::Box>(&shape)) {
                numbers.insert(numbers.end(),
                               {1.0f, b->center.x, b->center.y, b->center.z, b->halfExtents.x, b->halfExtents.y,
                                b->halfExtents.z, b->rotation.x, b->rotation.y, b->rotation.z, b->rotation.w});
            } else {
                const physics::Sphere& sp = std::get<physics::Sphere>(shape);
                numbers.insert(numbers.end(), {2.0f, sp.center.x, sp.center.y, sp.center.z, sp.radius});
            }
        }
    };
    add(field.obstacles);
    add(field.borders);
    add(field.noLanding);
    numbers.insert(numbers.end(), {height, settings.airplaneRadius, settings.obstacleMargin, settings.borderMargin,
                                   settings.noLandingMargin, settings.cell, settings.minX, settings.maxX, settings.minZ,
                                   settings.maxZ});
    std::vector<std::uint32_t> bits(numbers.size());
    std::memcpy(bits.data(), numbers.data(), numbers.size() * sizeof(float));
    return bits;
}

void FieldPlanner::buildGrid(const FieldPlanner* earlier) {
    nx_ = static_cast<int>(std::floor((settings_.maxX - settings_.minX) / settings_.cell)) + 1;
    nz_ = static_cast<int>(std::floor((settings_.maxZ - settings_.minZ) / settings_.cell)) + 1;
    const std::size_t cells = static_cast<std::size_t>(nx_) * static_cast<std::size_t>(nz_);
    constexpr unsigned char kHitsObstacle = 1, kInNoLanding = 2;
    auto at = [&](int i, int j) {
        return flat(settings_.minX + static_cast<float>(i) * settings_.cell,
                    settings_.minZ + static_cast<float>(j) * settings_.cell);
    };
    if (earlier && earlier->sceneryBits_ == sceneryBits_ && earlier->scenery_.size() == cells) {
        scenery_ = earlier->scenery_;
    } else {
        scenery_.assign(cells, 0);
        // Cells with no shape listed near them touch none (the tests reach no further than the buckets do).
        const bool skipEmpty =
            settings_.airplaneRadius + std::max(settings_.obstacleMargin, settings_.noLandingMargin) <= Solids::kReach;
        for (int j = 0; j < nz_; ++j)
            for (int i = 0; i < nx_; ++i) {
                const Vec3 p = at(i, j);
                if (skipEmpty && nothingNear(p)) continue;
                scenery_[static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i)] =
                    static_cast<unsigned char>((hitsObstacle(p, settings_.obstacleMargin) ? kHitsObstacle : 0) |
                                               (inNoLanding(p, settings_.noLandingMargin) ? kInNoLanding : 0));
            }
    }
    // A cell whose sphere misses the box round every zone's bounds is over none of them.
    const float zoneRadius = settings_.airplaneRadius + 0.3f;
    const float inf = std::numeric_limits<float>::infinity();
    physics::Aabb zones{{inf, inf, inf}, {-inf, -inf, -inf}};
    bool zonesOrdered = true;
    for (const Solid& zone : zoneColumns_.all) {
        const physics::Aabb& b = zone.bounds;
        zonesOrdered = zonesOrdered && b.min.x <= b.max.x && b.min.z <= b.max.z;
        zones.min.x = std::min(zones.min.x, b.min.x);
        zones.min.z = std::min(zones.min.z, b.min.z);
        zones.max.x = std::max(zones.max.x, b.max.x);
        zones.max.z = std::max(zones.max.z, b.max.z);
    }
    auto mayBeOverZone = [&](const Vec3& p) {
        return !zonesOrdered || !(p.x + zoneRadius < zones.min.x || p.x - zoneRadius > zones.max.x ||
                                  p.z + zoneRadius < zones.min.z || p.z - zoneRadius > zones.max.z);
    };
    grid_.resize(cells);
    for (std::size_t k = 0; k < cells; ++k)
        grid_[k] = (scenery_[k] & kHitsObstacle) ? Blocked : (scenery_[k] & kInNoLanding) ? NoLanding : Free;
    // Then the cells over a zone. Only the columns and rows near the zones' box can be, a cell to spare
    // on every side; each of them is still asked.
    int i0 = 0, i1 = nx_ - 1, j0 = 0, j1 = nz_ - 1;
    if (zonesOrdered) {
        auto firstCell = [&](float x, float from, int count) {
            return static_cast<int>(
                std::clamp(std::floor((x - from) / settings_.cell) - 1.0f, 0.0f, static_cast<float>(count - 1)));
        };
        auto lastCell = [&](float x, float from, int count) {
            return static_cast<int>(
                std::clamp(std::ceil((x - from) / settings_.cell) + 1.0f, 0.0f, static_cast<float>(count - 1)));
        };
        i0 = firstCell(zones.min.x - zoneRadius, settings_.minX, nx_);
        i1 = lastCell(zones.max.x + zoneRadius, settings_.minX, nx_);
        j0 = firstCell(zones.min.z - zoneRadius, settings_.minZ, nz_);
        j1 = lastCell(zones.max.z + zoneRadius, settings_.minZ, nz_);
    }
    for (int j = j0; j <= j1; ++j) {
        for (int i = i0; i <= i1; ++i) {
            const std::size_t k =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(nx_) + static_cast<std::size_t>(i);
            if (grid_[k] != Blocked && mayBeOverZone(at(i, j)) && overLandingZone(at(i, j), 0.3f)) grid_[k] = Blocked;
        }
    }
}

bool FieldPlanner::nothingNear(const Vec3& p) const {
    const Solids& grid = obstacles_;  // every kind is bucketed over the same squares
    const float x = (p.x - grid.minX) / Solids::kBucket;
    const float z = (p.z - grid.minZ) / Solids::kBucket;
    if (!(x >= 0.0f && z >= 0.0f && x < static_cast<float>(grid.columns) && z < static_cast<float>(grid.rows)))
        return false;
    return anyNear_[static_cast<std::size_t>(static_cast<int>(z)) * static_cast<std::size_t>(grid.columns) +
                    static_cast<std::size_t>(static_cast<int>(x))] == 0;
}

bool FieldPlanner::segmentClear(const Vec3& a, const Vec3& b, bool allowNoLanding) const {
    const float length = flatDistance(a, b);
    const int steps = std::max(1, static_cast<int>(std::ceil(length / 0.2f)));
    // The sphere tests below, where no shape is listed near the point, all answer no.
    const float reach =
        settings_.airplaneRadius + std::max({settings_.obstacleMargin * 0.8f, 0.2f, settings_.noLandingMargin * 0.6f});
    const bool skipEmpty = reach <= Solids::kReach;
    // Every sample must pass, so the order they are tried in does not matter: every eighth first, as what
    // blocks a line mostly covers several samples in a row and is found sooner that way.
    constexpr int kStride = 8;
    for (int first = 0; first < kStride; ++first) {
        for (int k = first; k <= steps; k += kStride) {
            const Vec3 p = engine::lerp(a, b, static_cast<float>(k) / static_cast<float>(steps));
            if (skipEmpty && nothingNear(p)) continue;
            if (hitsObstacle(p, settings_.obstacleMargin * 0.8f)) return false;
            if (overLandingZone(p, 0.2f)) return false;
            if (!allowNoLanding && inNoLanding(p, settings_.noLandingMargin * 0.6f)) return false;
        }
    }
    return true;
}

std::vector<FieldPlanner::Approach> FieldPlanner::approaches() const {
    std::vector<Approach> out;
    const float r = settings_.airplaneRadius;
    for (const LandingZone& zone : field_.landingZones) {
        const physics::OrientedBox box = physics::OrientedBox::from(zone.box);
        for (int a : {0, 2}) {
            const int across = 2 - a;
            const Vec3 normalAxis = flatten(box.axis[a]);
            const Vec3 tangent = flatten(box.axis[across]);
            const float depth = box.halfExtents[a];
            const float width = box.halfExtents[across];
            for (float sign : {1.0f, -1.0f}) {
                const Vec3 n = normalAxis * sign;
                for (float offset : {0.0f, 0.45f, -0.45f}) {
                    const Vec3 side = tangent * (offset * width);
                    Approach ap;
                    const Vec3 c{box.center.x, height_, box.center.z};
                    ap.entry = c + n * (depth + r + 0.1f) + side;
                    ap.edge = c + n * (depth + 0.3f) + side;
                    ap.inside = c + n * (depth - std::min(1.0f, depth * 0.5f)) + side;
                    ap.before = ap.entry + n * settings_.approachLength;
                    ap.landingPoint = {zone.landingPoint.x, height_, zone.landingPoint.z};
                    // The last stretch must meet the zone outside every no-landing zone, or the landing
                    // is refused; and the way to the landing point must not cross an obstacle.
                    const Vec3 touching = c + n * (depth + r - 0.2f) + side;
                    bool ok = !hitsObstacle(ap.before, settings_.obstacleMargin) && !overLandingZone(ap.before, 0.3f);
                    const float length = flatDistance(ap.before, touching);
                    for (int k = 0; ok && k <= 40; ++k) {
                        const Vec3 p = engine::lerp(ap.before, touching, static_cast<float>(k) / 40.0f);
                        ok = !hitsObstacle(p, settings_.obstacleMargin * 0.8f) &&
                             !inNoLanding(p, settings_.noLandingMargin) && length > 0;
                    }
                    for (int k = 0; ok && k <= 20; ++k)
                        ok =
                            !hitsObstacle(engine::lerp(ap.entry, ap.landingPoint, static_cast<float>(k) / 20.0f), 0.1f);
                    if (ok) out.push_back(ap);
                }
            }
        }
    }
    return out;
}

// What one plan knows of the other airplanes, worked out once for all its searches and candidates: the
// timetable the search looks up, and their positions at the moments a flight is checked against them.
struct FieldPlanner::Traffic {
    static constexpr float kCheckStep = 0.05f;

    explicit Traffic(const std::vector<Trajectory>& others) : courses(coursesOf(others)), timetable(courses) {
        for (const Course& course : courses) fastest = std::max(fastest, course.pace());
    }

    // The others' positions at the `k`th check moment (NaN for one that is gone), sampled as far as asked.
    [[nodiscard]] const float* checkPositions(std::size_t k) {
        while (checkTimes.size() <= k) {
            const float t = checkTimes.empty() ? 0.0f : checkTimes.back() + kCheckStep;
            checkTimes.push_back(t);
            for (const Course& course : courses) {
                const std::optional<Vec3> q = course.at(t);
                checked.push_back(q ? q->x : std::numeric_limits<float>::quiet_NaN());
                checked.push_back(q ? q->z : 0.0f);
            }
        }
        return checked.data() + k * 2 * courses.size();
    }

    std::vector<Course> courses;
    Timetable timetable;
    std::vector<float> checkTimes;  // 0, then each the last plus the step, as a float loop counts
    std::vector<float> checked;     // by moment, then airplane: x, z
    float fastest = 0.0f;           // the largest pace of them all (a NaN one, which stands still or is gone, aside)
};

// The search's open nodes, the smallest estimate first and of equal ones the smallest node, each node in
// it once: a node reached again on a shorter way moves up in place.
class OpenSet {
public:
    explicit OpenSet(std::size_t n) : slot_(n, -1) {}
    void clear() {
        for (const std::uint64_t key : heap_) slot_[nodeOf(key)] = -1;
        heap_.clear();
    }
    [[nodiscard]] bool empty() const { return heap_.empty(); }
    // Puts `node` in with `estimate` (never negative), or lowers the estimate of a node in already.
    void push(int node, float estimate) {
        const std::uint64_t key = keyOf(node, estimate);
        int i = slot_[static_cast<std::size_t>(node)];
        if (i < 0) {
            i = static_cast<int>(heap_.size());
            heap_.push_back(key);
        }
        up(i, key);
    }
    int pop() {
        const std::uint64_t top = heap_.front();
        slot_[nodeOf(top)] = -1;
        const std::uint64_t last = heap_.back();
        heap_.pop_back();
        if (!heap_.empty()) down(0, last);
        return static_cast<int>(nodeOf(top));
    }

private:
    // The estimate's bits above the node's: for estimates of zero and up (+0 for -0) the keys order as
    // the estimates do, and equal estimates by their nodes.
    static std::uint64_t keyOf(int node, float estimate) {
        const float positive = estimate + 0.0f;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &positive, sizeof bits);
        return (static_cast<std::uint64_t>(bits) << 32) | static_cast<std::uint32_t>(node);
    }
    static std::size_t nodeOf(std::uint64_t key) { return static_cast<std::size_t>(key & 0xffffffffu); }
    void place(int i, std::uint64_t key) {
        heap_[static_cast<std::size_t>(i)] = key;
        slot_[nodeOf(key)] = i;
    }
    void up(int i, std::uint64_t key) {
        while (i > 0) {
            const int parent = (i - 1) / 2;
            if (key >= heap_[static_cast<std::size_t>(parent)]) break;
            place(i, heap_[static_cast<std::size_t>(parent)]);
            i = parent;
        }
        place(i, key);
    }
    void down(int i, std::uint64_t key) {
        const int size = static_cast<int>(heap_.size());
        while (true) {
            int child = 2 * i + 1;
            if (child >= size) break;
            child += (child + 1 < size &&
                      heap_[static_cast<std::size_t>(child) + 1] < heap_[static_cast<std::size_t>(child)])
                         ? 1
                         : 0;
            if (heap_[static_cast<std::size_t>(child)] >= key) break;
            place(i, heap_[static_cast<std::size_t>(child)]);
            i = child;
        }
        place(i, key);
    }

    std::vector<int> slot_;  // where a node is in the heap, -1 when it is not
    std::vector<std::uint64_t> heap_;
};

// The search's per-node state, kept between the searches of one plan. Nothing is cleared between
// searches or plans: each node carries the numbers of the search and of the plan that last set it, and a
// node last set by an earlier one counts as never reached (or never looked up) in this one.
struct FieldPlanner::SearchBuffers {
    struct Near {
        // The steps looked up (a timetable has far fewer than 32,768), none yet at first.
        std::int16_t from = -1, to = -1;
        float distance = 0.0f;
        // A path length whose steps these are (NaN: none yet), so the same length needs no working out.
        float along = std::numeric_limits<float>::quiet_NaN();
    };
    // All a search keeps of one node, together, as a step looks at all of it.
    struct Node {
        float g = std::numeric_limits<float>::infinity();
        float dist = 0.0f;        // path length, for the airplane's time at the node
        float heuristic = -1.0f;  // the distance to the goal, once worked out (negative: not yet)
        int parent = -1;
        // The last traffic look-up: for every search of the plan, as the traffic is the same.
        Near nearest;
        // The plan that looked up `nearest`.
        std::uint16_t planMark = 0;
    };

    explicit SearchBuffers(std::size_t n) : nodes(n), marks(n, 0), open(n) {}
    // Buffers for a grid of `n` nodes and a plan of its own: the traffic look-ups of an earlier plan are
    // forgotten, the rest is set afresh by every search.
    static SearchBuffers& forPlan(std::size_t n) {
        thread_local std::unique_ptr<SearchBuffers> kept;
        if (!kept || kept->nodes.size() != n) kept = std::make_unique<SearchBuffers>(n);
        if (kept->plan == std::numeric_limits<std::uint16_t>::max()) {
            // The numbers come round again: every node is made one of no plan first.
            for (Node& node : kept->nodes) node.planMark = 0;
            kept->plan = 0;
        }
        ++kept->plan;
        return *kept;
    }
    // A new search: every node as not reached yet.
    void reset() {
        if (search == kLastSearch) {
            std::fill(marks.begin(), marks.end(), std::uint16_t{0});
            search = 0;
        }
        ++search;
        open.clear();
    }
    [[nodiscard]] std::uint16_t reachedMark() const { return static_cast<std::uint16_t>(2 * search); }
    [[nodiscard]] std::uint16_t closedMark() const { return static_cast<std::uint16_t>(2 * search + 1); }
    // `node` as this search has it: one it did not reach yet is set to not reached.
    Node& current(std::size_t node) {
        Node& n = nodes[node];
        std::uint16_t& mark = marks[node];
        if (mark != reachedMark() && mark != closedMark()) {
            n.g = std::numeric_limits<float>::infinity();
            n.dist = 0.0f;
            n.heuristic = -1.0f;
            n.parent = -1;
            mark = reachedMark();
        }
        return n;
    }
    // The traffic look-up of `n` in this plan: none yet when an earlier plan made it.
    Near& nearestOf(Node& n) const {
        if (n.planMark != plan) {
            n.nearest = Near{};
            n.planMark = plan;
        }
        return n.nearest;
    }

    static_assert(sizeof(Node) <= 32, "a node's state fits half a cache line");
    static_assert(Timetable::kHorizon / Timetable::kStep < 32767.0f, "a step fits a Near");
    static constexpr std::uint16_t kLastSearch = 32767;
    std::vector<Node> nodes;
    // By node, the search that set its fields: twice its number, and one more once the node is closed. Apart
    // from the nodes, as most steps look at no more than this of a node.
    std::vector<std::uint16_t> marks;
    OpenSet open;
    std::vector<float> xs, zs;
    // By node, for the plan under way: whether any other airplane's position comes near enough for a
    // traffic look-up there to find it (where none does, the look-up is not made).
    std::vector<unsigned char> trafficNear;
    std::uint16_t search = 0;  // from 1, the search under way
    std::uint16_t plan = 0;    // from 1, the plan under way
};

std::optional<std::vector<Vec3>> FieldPlanner::search(const Vec3& start, const Vec3& goal, const Traffic& traffic,
                                                      SearchBuffers& buffers, float& cost) const {
    const Timetable& timetable = traffic.timetable;
    auto index = [&](const Vec3& p) {
        const int i = std::clamp(static_cast<int>(std::lround((p.x - settings_.minX) / settings_.cell)), 0, nx_ - 1);
        const int j = std::clamp(static_cast<int>(std::lround((p.z - settings_.minZ) / settings_.cell)), 0, nz_ - 1);
        return j * nx_ + i;
    };
    auto position = [&](int node) {
        const int column = node % nx_;
        const int row = node / nx_;
        return flat(settings_.minX + static_cast<float>(column) * settings_.cell,
                    settings_.minZ + static_cast<float>(row) * settings_.cell);
    };
    const int from = index(start);
    const int to = index(goal);
    // The nodes' coordinates, as position() gives them.
    std::vector<float>& xs = buffers.xs;
    std::vector<float>& zs = buffers.zs;
    xs.resize(static_cast<std::size_t>(nx_));
    zs.resize(static_cast<std::size_t>(nz_));
    for (int i = 0; i < nx_; ++i) xs[static_cast<std::size_t>(i)] = position(i).x;
    for (int j = 0; j < nz_; ++j) zs[static_cast<std::size_t>(j)] = position(j * nx_).z;
    buffers.reset();
    std::vector<SearchBuffers::Node>& nodes = buffers.nodes;
    std::uint16_t* const marks = buffers.marks.data();
    const std::vector<unsigned char>& trafficNear = buffers.trafficNear;
    OpenSet& open = buffers.open;
    buffers.current(static_cast<std::size_t>(from)).g = 0.0f;
    open.push(from, flatDistance(start, goal));
    const std::uint16_t closed = buffers.closedMark();
    // An airplane that starts close to a border or an obstacle may leave its surroundings.
    const float escape = 2.0f;
    static constexpr int kDi[8] = {1, -1, 0, 0, 1, 1, -1, -1};
    static constexpr int kDj[8] = {0, 0, 1, -1, 1, -1, 1, -1};
    float stepOf[8];
    int offsetOf[8];
    for (int d = 0; d < 8; ++d) {
        stepOf[d] = settings_.cell * ((d < 4) ? 1.0f : std::numbers::sqrt2_v<float>);
        offsetOf[d] = kDj[d] * nx_ + kDi[d];
    }
    while (!open.empty()) {
        const int node = open.pop();
        SearchBuffers::Node& here = nodes[static_cast<std::size_t>(node)];
        marks[node] = closed;
        if (node == to) break;
        const int i = node % nx_, j = node / nx_;
        const bool inside = i > 0 && j > 0 && i < nx_ - 1 && j < nz_ - 1;
        const float gNode = here.g;
        const float distNode = here.dist;
        for (int d = 0; d < 8; ++d) {
            const int ni = i + kDi[d], nj = j + kDj[d];
            if (!inside && (ni < 0 || nj < 0 || ni >= nx_ || nj >= nz_)) continue;
            const int next = node + offsetOf[d];
            const auto at = static_cast<std::size_t>(next);
            if (marks[at] == closed) continue;
            const Vec3 p = flat(xs[static_cast<std::size_t>(ni)], zs[static_cast<std::size_t>(nj)]);
            const unsigned char kind = grid_[at];
            // Passed over before it is looked at: a node not reached stays as it was until it is.
            if (kind == Blocked && next != to && beyond(p, start, escape)) continue;
            SearchBuffers::Node& there = buffers.current(at);
            const float step = stepOf[d];
            float weight = step * (kind == NoLanding ? 3.0f : 1.0f);
            // The other airplanes only add to the weight: a node this step cannot improve on without them
            // it cannot improve on with them either.
            if (!(gNode + weight < there.g)) continue;
            const float along = distNode + step;
            if (trafficNear[at]) {
                // The same node looked up over the same steps, in this search or an earlier one of this plan,
                // has the same answer.
                SearchBuffers::Near& known = buffers.nearestOf(there);
                if (!(known.along == along)) {
                    const Timetable::Steps steps = timetable.stepsAround(along / settings_.speed, 0.4f);
                    if (known.from != steps.from || known.to != steps.to)
                        known = {static_cast<std::int16_t>(steps.from), static_cast<std::int16_t>(steps.to),
                                 timetable.nearest(p, steps, settings_.separation), along};
                    else
                        known.along = along;
                }
                const float near = known.distance;
                if (near < settings_.separation) weight += 25.0f * (settings_.separation - near);
            }
            const float candidate = gNode + weight;
            if (candidate < there.g) {
                there.g = candidate;
                there.dist = along;
                there.parent = node;
                if (there.heuristic < 0.0f) there.heuristic = flatDistance(p, goal);
                open.push(next, candidate + there.heuristic);
            }
        }
    }
    if (marks[static_cast<std::size_t>(to)] != closed) return std::nullopt;
    cost = nodes[static_cast<std::size_t>(to)].g;
    std::vector<Vec3> way;
    for (int node = to; node != -1; node = nodes[static_cast<std::size_t>(node)].parent) way.push_back(position(node));
    std::reverse(way.begin(), way.end());
    way.front() = flat(start.x, start.z);
    way.back() = flat(goal.x, goal.z);
    return way;
}

std::vector<Vec3> FieldPlanner::smooth(const std::vector<Vec3>& way, std::vector<unsigned char>& testedClear) const {
    testedClear.clear();
    if (way.size() <= 2) {
        testedClear.assign(way.size() > 1 ? way.size() - 1 : 0, 0);
        return way;
    }
    std::vector<Vec3> out{way.front()};
    std::size_t anchor = 0;
    while (anchor + 1 < way.size()) {
        const bool anchorInNoLanding = inNoLanding(way[anchor], settings_.noLandingMargin * 0.6f);
        std::size_t furthest = anchor + 1;
        unsigned char clear = 0;
        for (std::size_t k = way.size() - 1; k > anchor + 1; --k) {
            if (segmentClear(way[anchor], way[k], anchorInNoLanding || anchor == 0)) {
                furthest = k;
                clear = 1;
                break;
            }
        }
        out.push_back(way[furthest]);
        testedClear.push_back(clear);
        anchor = furthest;
    }
    return out;
}

float FieldPlanner::closestApproach(const Trajectory& flight, const std::vector<Trajectory>& others) const {
    Traffic traffic(others);
    return closestApproach(flight, traffic);
}

float FieldPlanner::closestApproach(const Trajectory& flight, Traffic& traffic) {
    float best = 1e9f;
    const Course course(flight);
    const float duration = flight.length() / flight.speed;
    const std::size_t count = traffic.courses.size();
    // The most the flight and another airplane can close on each other from one check moment to the next
    // (with room for the rounding of the moments and positions): a moment at which every other airplane is
    // further than the best in x or z by some of these is followed by as many that cannot beat it.
    const float closing = (std::abs(flight.speed) + traffic.fastest) * Traffic::kCheckStep * 1.01f;
    const bool mayLeap = closing > 0.0f && closing < std::numeric_limits<float>::infinity();
    constexpr float kRoundingRoom = 0.01f;
    constexpr float kLongestLeap = 1.0e6f;
    for (std::size_t k = 0;; ++k) {
        const float* others = traffic.checkPositions(k);
        const float t = traffic.checkTimes[k];
        if (!(t <= duration)) break;
        const std::optional<Vec3> p = course.at(t);
        if (!p) break;
        float nearest = std::numeric_limits<float>::infinity();
        for (std::size_t o = 0; o < count; ++o) {
            const float qx = others[2 * o], qz = others[2 * o + 1];
            // One gone stays gone: its later moments are all beyond its last point.
            if (std::isnan(qx)) continue;
            // The distance is no smaller than either difference: one that cannot beat the best is skipped.
            const float dx = p->x - qx, dz = p->z - qz;
            const float apart = std::max(std::abs(dx), std::abs(dz));
            nearest = std::min(nearest, apart);
            if (apart >= best) continue;
            best = std::min(best, flatHypot(dx, dz));
        }
        if (mayLeap) {
            // Never far past the flight's end, where the moments stop being looked at.
            const float moments = std::min(
                {(nearest - best - kRoundingRoom) / closing, (duration - t) / Traffic::kCheckStep, kLongestLeap});
            if (moments >= 1.0f) k += static_cast<std::size_t>(moments);
        }
    }
    return best;
}

void FieldPlanner::markTrafficNear(const Traffic& traffic, std::vector<unsigned char>& marks) const {
    marks.assign(grid_.size(), 0);
    // A look-up finds a position only within the separation (and a little for rounding) in x and in z
    // alike: a node further than that from every box of positions, with a cell to spare, finds none.
    const float reach = settings_.separation + 0.01f + settings_.cell;
    auto cellRange = [&](float lo, float hi, float from, int count, int& first, int& last) {
        first = static_cast<int>(
            std::clamp(std::floor((lo - reach - from) / settings_.cell), 0.0f, static_cast<float>(count - 1)));
        last = static_cast<int>(
            std::clamp(std::ceil((hi + reach - from) / settings_.cell), 0.0f, static_cast<float>(count - 1)));
    };
    traffic.timetable.eachBlockBox([&](float minX, float maxX, float minZ, float maxZ) {
        int i0 = 0, i1 = 0, j0 = 0, j1 = 0;
        cellRange(minX, maxX, settings_.minX, nx_, i0, i1);
        cellRange(minZ, maxZ, settings_.minZ, nz_, j0, j1);
        for (int j = j0; j <= j1; ++j)
            std::fill_n(marks.begin() + static_cast<std::ptrdiff_t>(j) * nx_ + i0, i1 - i0 + 1, 1);
    });
}

std::optional<Plan> FieldPlanner::plan(const Vec3& startIn, const std::vector<Trajectory>& others) const {
    const Vec3 start = flat(startIn.x, startIn.z);
    std::vector<Approach> candidates = approaches_;
    if (candidates.empty()) return std::nullopt;
    std::sort(candidates.begin(), candidates.end(), [&](const Approach& a, const Approach& b) {
        return flatDistance(start, a.before) < flatDistance(start, b.before);
    });
    std::optional<Plan> best;
    auto better = [](const Plan& a, const Plan& b) {
        if (a.clear != b.clear) return a.clear;
        if (!a.clear) return a.closestApproach > b.closestApproach;
        return a.cost < b.cost;
    };
    Traffic traffic(others);
    SearchBuffers& buffers = SearchBuffers::forPlan(grid_.size());
    markTrafficNear(traffic, buffers.trafficNear);
    const std::size_t tries = std::min<std::size_t>(candidates.size(), 6);
    for (std::size_t c = 0; c < tries; ++c) {
        const Approach& ap = candidates[c];
        // No way from here through this approach is shorter than the straight line to it, and a way's cost
        // is at least its length: one that cannot cost less than a clear way found already is not searched.
        if (best && best->clear) {
            const float shortest = flatDistance(start, ap.before) + flatDistance(ap.before, ap.entry) +
                                   flatDistance(ap.entry, ap.landingPoint);
            if (shortest * 0.999f > best->cost) continue;
        }
        float cost = 0.0f;
        const std::optional<std::vector<Vec3>> raw = search(start, ap.before, traffic, buffers, cost);
        if (!raw) continue;
        std::vector<unsigned char> smoothClear;
        const std::vector<Vec3> smoothed = smooth(*raw, smoothClear);
        for (const bool isSmoothed : {true, false}) {
            const std::vector<Vec3>& way = isSmoothed ? smoothed : *raw;
            Plan p;
            p.drawn = way;
            // The drawn way ends right at the zone, after a straight approach long enough for the facing to
            // come round: the airplane flies on along its facing once the drawn points are used up.
            p.drawn.push_back(ap.edge);
            p.drawn.push_back(ap.inside);
            p.flight.speed = settings_.speed;
            p.flight.points = way;
            p.flight.points.push_back(ap.entry);
            p.flight.points.push_back(ap.landingPoint);
            p.closestApproach = closestApproach(p.flight, traffic);
            p.cost = p.flight.length() + cost * 0.01f;
            bool statically = true;
            // A segment smoothing found clear (with or without the no-landing zones) is clear here; the
            // first one, away from the airplane, always counts as clear.
            for (std::size_t k = 2; k < way.size() && statically; ++k)
                statically = (isSmoothed && smoothClear[k - 1]) || segmentClear(way[k - 1], way[k], true);
            p.clear = statically && p.closestApproach >= settings_.separation * 0.7f;
            if (!best || better(p, *best)) best = p;
            if (p.clear) break;  // the smoothed way is clear: the jagged one cannot be better
        }
    }
    return best;
}

std::vector<Vec3> fingerSteps(const std::vector<Vec3>& way, float minStep) {
    std::vector<Vec3> out;
    if (way.empty()) return out;
    out.push_back(way.front());
    for (std::size_t i = 1; i < way.size(); ++i) {
        const Vec3 a = way[i - 1];
        const Vec3 b = way[i];
        const float length = flatDistance(a, b);
        if (length <= 0) continue;
        // Steps along the segment, each at least minStep from the last point put down.
        float s = 0.0f;
        while (true) {
            const float remaining = flatDistance(out.back(), b);
            if (remaining < minStep) break;
            // Aim one step ahead, but land on the corner when it is less than two steps away.
            if (remaining < 2.0f * minStep) {
                out.push_back(b);
                break;
            }
            s += minStep * 1.05f;
            Vec3 p = engine::lerp(a, b, s / length);
            while (flatDistance(out.back(), p) < minStep && s < length) {
                s += 0.1f;
                p = engine::lerp(a, b, s / length);
            }
            out.push_back(p);
        }
    }
    // The finger ends where the way ends (over the landing zone), however close that is.
    if (flatDistance(out.back(), way.back()) > 1e-4f) out.push_back(way.back());
    return out;
}

}  // namespace sim
