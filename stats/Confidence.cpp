#include "stats/Confidence.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kZ975 = 1.959963984540054;
}

TInterval WilsonInterval(int successes, int runs) {
    const double n = runs;
    const double p = successes / n;
    const double z2 = kZ975 * kZ975;
    const double denominator = 1 + z2 / n;
    const double centre = (p + z2 / (2 * n)) / denominator;
    const double half = kZ975 / denominator * std::sqrt(p * (1 - p) / n + z2 / (4 * n * n));
    // The bounds at none and at all are exactly 0 and 1; rounding would
    // leave a trace of the subtraction.
    return {successes == 0 ? 0.0 : std::max(0.0, centre - half), successes == runs ? 1.0 : std::min(1.0, centre + half)};
}

double StudentQuantile975(int df) {
    // Exact to the printed digits for small samples, where it matters most.
    static const double kTable[] = {12.706204736, 4.302652730, 3.182446305, 2.776445105, 2.570581836,
                                    2.446911851, 2.364624252, 2.306004135, 2.262157163, 2.228138852,
                                    2.200985160, 2.178812830, 2.160368656, 2.144786688, 2.131449546,
                                    2.119905299, 2.109815578, 2.100922040, 2.093024054, 2.085963447,
                                    2.079613845, 2.073873068, 2.068657610, 2.063898562, 2.059538553,
                                    2.055529439, 2.051830516, 2.048407142, 2.045229642, 2.042272456};
    if (df < 1) df = 1;
    if (df <= 30) return kTable[df - 1];
    // Cornish-Fisher expansion around the normal quantile; error below 1e-6
    // beyond 30 degrees of freedom.
    const double z = kZ975, n = df;
    const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z;
    return z + (z3 + z) / (4 * n) + (5 * z5 + 16 * z3 + 3 * z) / (96 * n * n) +
           (3 * z7 + 19 * z5 + 17 * z3 - 15 * z) / (384 * n * n * n);
}

TMeanEstimate EstimateMean(const std::vector<double>& values) {
    TMeanEstimate estimate;
    estimate.Count = static_cast<int>(values.size());
    if (values.empty()) return estimate;
    double sum = 0;
    for (double v : values) sum += v;
    estimate.Mean = sum / values.size();
    if (values.size() < 2) return estimate;
    double squares = 0;
    for (double v : values) squares += (v - estimate.Mean) * (v - estimate.Mean);
    estimate.StdDev = std::sqrt(squares / (values.size() - 1));
    const double half = StudentQuantile975(estimate.Count - 1) * estimate.StdDev / std::sqrt(double(values.size()));
    estimate.HasInterval = true;
    estimate.Interval = {estimate.Mean - half, estimate.Mean + half};
    return estimate;
}

TInterval ClampInterval(TInterval interval, double lowest, double highest) {
    return {std::clamp(interval.Low, lowest, highest), std::clamp(interval.High, lowest, highest)};
}
