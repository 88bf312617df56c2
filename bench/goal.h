// How a benchmark judges its own figures: each goal is printed beside its figure, followed by
// " over" when the figure misses it, so that a run read in passing shows every miss; and the
// growth of a run's time with its size, which a machine's speed does not hide.
#pragma once

#include <cstdio>

namespace benchgoal
{

// " over" when `value` is past the goal `limit`: above it for an upper goal (`atMost`), below it
// for a lower one.
inline const char* over(double value, double limit, bool atMost = true)
{
    return (atMost ? value <= limit : value >= limit) ? "" : " over";
}

// The goal of linear growth: a run of n times the size takes at most 1.5 n times as long.
constexpr double kLinear = 1.5;

// Prints how the time of a run grows with its size: `seconds[i]` for `sizes[i]` (ascending), and
// for each step from one size to the next the time's growth against the size's, with " over"
// past kLinear. `count` runs.
inline void growth(const char* what, const int* sizes, const double* seconds, int count)
{
    std::printf("  growth of %s:", what);
    for (int i = 0; i < count; ++i)
        std::printf("  %d: %.3f s (%.1f us each)", sizes[i], seconds[i],
                    seconds[i] * 1e6 / sizes[i]);
    for (int i = 1; i < count; ++i) {
        if (seconds[i - 1] <= 0)
            continue;
        const double g = (seconds[i] / seconds[i - 1]) / (double(sizes[i]) / sizes[i - 1]);
        std::printf("  %d->%d: %.2fx linear (goal <= %.1fx)%s", sizes[i - 1], sizes[i], g, kLinear,
                    over(g, kLinear));
    }
    std::printf("\n");
}

} // namespace benchgoal
