#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "stats/Comparison.h"

namespace {

// Six paired runs of two variants:
//   first   3 5 4 6 2 4   mean 4.0, s = 1.4142
//   second  5 6 6 7 4 5   mean 5.5, s = 1.0488
//   d       2 1 2 1 2 1   mean 1.5, s = sqrt(0.3) = 0.547723
// t(0.975; 5) = 2.570582, so the half width is 2.570582 * 0.547723 /
// sqrt(6) = 0.574800: the difference lies in [0.925200; 2.074800]. The
// separate intervals, 4.0 +- 1.484 and 5.5 +- 1.101, overlap: the pairing
// takes the run-to-run spread that both variants share out of the
// difference.
const std::vector<double> kFirst = {3, 5, 4, 6, 2, 4};
const std::vector<double> kSecond = {5, 6, 6, 7, 4, 5};

TEST(PairedMeanDifference, HandComputedExample) {
    const TPairedDifference d = PairedMeanDifference(kFirst, kSecond);
    EXPECT_DOUBLE_EQ(d.Difference, 1.5);
    EXPECT_EQ(d.Pairs, 6);
    ASSERT_TRUE(d.HasInterval);
    EXPECT_NEAR(d.Interval.Low, 0.925200, 1e-6);
    EXPECT_NEAR(d.Interval.High, 2.074800, 1e-6);
    EXPECT_TRUE(d.ExcludesZero());

    const TMeanEstimate first = EstimateMean(kFirst), second = EstimateMean(kSecond);
    EXPECT_GT(first.Interval.High, second.Interval.Low) << "the example's separate intervals should overlap";
}

TEST(PairedMeanDifference, DirectionAndDegenerateCases) {
    const TPairedDifference reversed = PairedMeanDifference(kSecond, kFirst);
    EXPECT_DOUBLE_EQ(reversed.Difference, -1.5);
    EXPECT_NEAR(reversed.Interval.Low, -2.074800, 1e-6);
    EXPECT_TRUE(reversed.ExcludesZero());

    // Common random numbers often give identical runs: no spread, no doubt.
    const TPairedDifference same = PairedMeanDifference(kFirst, kFirst);
    EXPECT_EQ(same.Difference, 0);
    EXPECT_TRUE(same.HasInterval);
    EXPECT_FALSE(same.ExcludesZero());

    // A noisy difference straddles zero.
    const TPairedDifference noisy = PairedMeanDifference({1, 5, 2, 6}, {2, 3, 4, 4});
    EXPECT_FALSE(noisy.ExcludesZero());

    const TPairedDifference one = PairedMeanDifference({3}, {5});
    EXPECT_EQ(one.Difference, 2);
    EXPECT_FALSE(one.HasInterval);
    EXPECT_FALSE(one.ExcludesZero());

    EXPECT_THROW(PairedMeanDifference({1, 2}, {1}), std::invalid_argument);
}

TEST(PairedProportions, CountsTheFourCells) {
    const TPairedCounts c =
        CountPairs({true, true, false, false, true, false}, {true, false, true, false, false, false});
    EXPECT_EQ(c.BothYes, 1);
    EXPECT_EQ(c.FirstOnly, 2);
    EXPECT_EQ(c.SecondOnly, 1);
    EXPECT_EQ(c.BothNo, 2);
    EXPECT_EQ(c.Pairs(), 6);
    EXPECT_THROW(CountPairs({true}, {}), std::invalid_argument);
}

// 20 paired runs: 3 break through in both variants, 5 only in the first,
// none only in the second, 12 in neither. p1 = 8/20 = 0.40, p2 = 3/20 =
// 0.15, difference p2 - p1 = -0.25.
//   Wilson (z = 1.959964): 8/20 in [0.218807; 0.613418],
//                          3/20 in [0.052369; 0.360419]
//   phi = (3*12 - 5*0) / sqrt(8*12*3*17) = 36 / 69.9714 = 0.514496
//   below = sqrt(0.213418^2 - 2 phi 0.213418 * 0.097631 + 0.097631^2)
//         = sqrt(0.045547 - 0.021440 + 0.009532) = 0.183409
//   above = sqrt(0.181193^2 - 2 phi 0.181193 * 0.210419 + 0.210419^2)
//         = sqrt(0.032831 - 0.039232 + 0.044276) = 0.194616
// so the difference lies in [-0.433409; -0.055384], clear of zero.
TEST(PairedProportions, NewcombeHandComputedExample) {
    const TPairedCounts counts{3, 5, 0, 12};
    const TPairedDifference d = PairedProportionDifference(counts);
    EXPECT_DOUBLE_EQ(d.Difference, -0.25);
    EXPECT_EQ(d.Pairs, 20);
    ASSERT_TRUE(d.HasInterval);
    EXPECT_NEAR(d.Interval.Low, -0.433409, 1e-6);
    EXPECT_NEAR(d.Interval.High, -0.055384, 1e-6);
    EXPECT_TRUE(d.ExcludesZero());

    // Swapping the variants mirrors the interval.
    const TPairedDifference swapped = PairedProportionDifference({3, 0, 5, 12});
    EXPECT_DOUBLE_EQ(swapped.Difference, 0.25);
    EXPECT_NEAR(swapped.Interval.Low, 0.055384, 1e-6);
    EXPECT_NEAR(swapped.Interval.High, 0.433409, 1e-6);
}

TEST(PairedProportions, EdgesStayWithinMinusOneAndOne) {
    struct Case {
        TPairedCounts Counts;
        double Difference, Low, High;
        bool ExcludesZero;
    };
    // With a margin empty the correlation is taken as 0 and the bounds
    // are the Wilson distances added in squares.
    const double w0of10 = WilsonInterval(0, 10).High;  // 0.277533
    const Case cases[] = {
        // Every run agrees: no evidence either way.
        {{0, 0, 0, 10}, 0, -w0of10, w0of10, false},
        {{10, 0, 0, 0}, 0, -w0of10, w0of10, false},
        // Every run breaks through in the first variant only.
        {{0, 10, 0, 0}, -1, -1, -1 + std::sqrt(2.0) * w0of10, true},
        {{0, 0, 10, 0}, 1, 1 - std::sqrt(2.0) * w0of10, 1, true},
    };
    for (const Case& c : cases) {
        const TPairedDifference d = PairedProportionDifference(c.Counts);
        EXPECT_DOUBLE_EQ(d.Difference, c.Difference);
        EXPECT_NEAR(d.Interval.Low, c.Low, 1e-12);
        EXPECT_NEAR(d.Interval.High, c.High, 1e-12);
        EXPECT_EQ(d.ExcludesZero(), c.ExcludesZero);
    }
    EXPECT_FALSE(PairedProportionDifference({}).HasInterval);
}

}  // namespace
