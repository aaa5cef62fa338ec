// Where the screen goes in a window, and the sharp scaling of its pixels:
// every screen pixel the same size, its centre its own colour, one blended
// line where two meet, and plain nearest-neighbour at whole scales.
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "platform/pc/screen_geometry.h"

namespace {

using pc::Area;
using pc::SharpScale;

TEST(ScreenArea, LargestCentred4By3)
{
    EXPECT_EQ(pc::screen_area(1280, 960), (Area{0, 0, 1280, 960}));
    EXPECT_EQ(pc::screen_area(1920, 1080), (Area{240, 0, 1440, 1080}));
    EXPECT_EQ(pc::screen_area(800, 400), (Area{133, 0, 533, 400}));
    EXPECT_EQ(pc::screen_area(500, 700), (Area{0, 162, 500, 375}));
}

TEST(SharpScale, WholeScaleIsNearestNeighbour)
{
    for (const SharpScale scale :
         {SharpScale{320, 1280}, SharpScale{200, 800}, SharpScale{320, 640}, SharpScale{200, 200}}) {
        const int factor = scale.target / scale.source;
        EXPECT_EQ(scale.whole_factor(), factor);
        for (int pixel = 0; pixel < scale.target; ++pixel)
            ASSERT_EQ(scale.sample(pixel), (SharpScale::Sample{pixel / factor, pixel / factor, 0.0}))
                << scale.source << " on " << scale.target << ", pixel " << pixel;
    }
}

// The display sizes of full screens and windows: 4.5 and 5.4 on 1920 ×
// 1080, 4 and 4.8 on 1280 × 960, 2 and 2.4 in a 640 × 480 window.
class SharpScaleAtDisplaySizes : public ::testing::TestWithParam<SharpScale> {};

TEST_P(SharpScaleAtDisplaySizes, PixelsEvenCentresExactOneBlendedLine)
{
    const SharpScale scale = GetParam();
    std::map<int, int> exact_lines;   // screen pixel: display lines of its own
    std::map<int, int> blended_lines; // screen pixel: blended lines after it
    int previous_first = 0;
    for (int pixel = 0; pixel < scale.target; ++pixel) {
        const SharpScale::Sample sample = scale.sample(pixel);
        // In order, and a blend only of neighbours.
        ASSERT_GE(sample.first, previous_first) << pixel;
        previous_first = sample.first;
        if (sample.weight == 0.0) {
            ASSERT_EQ(sample.second, sample.first) << pixel;
            ++exact_lines[sample.first];
        } else {
            ASSERT_EQ(sample.second, sample.first + 1) << pixel;
            ASSERT_GT(sample.weight, 0.0) << pixel;
            ASSERT_LT(sample.weight, 1.0) << pixel;
            ++blended_lines[sample.first];
        }
    }

    for (int screen_pixel = 0; screen_pixel < scale.source; ++screen_pixel) {
        // The display pixel under the screen pixel's centre is its own.
        const int centre = (2 * screen_pixel + 1) * scale.target / (2 * scale.source);
        EXPECT_EQ(scale.sample(centre), (SharpScale::Sample{screen_pixel, screen_pixel, 0.0}))
            << "centre of " << screen_pixel;
        EXPECT_LE(blended_lines[screen_pixel], 1) << "after " << screen_pixel;
    }
    const auto [fewest, most] = std::minmax_element(
        exact_lines.begin(), exact_lines.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    EXPECT_EQ(static_cast<int>(exact_lines.size()), scale.source);
    EXPECT_LE(most->second - fewest->second, 1) << "screen pixels " << fewest->first << " and " << most->first;
    EXPECT_GE(fewest->second, scale.target / scale.source - 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SharpScaleAtDisplaySizes,
                         ::testing::Values(SharpScale{320, 1440}, SharpScale{200, 1080}, SharpScale{200, 960},
                                           SharpScale{200, 480}, SharpScale{320, 1000}, SharpScale{200, 1200}),
                         [](const auto &info) {
                             return std::to_string(info.param.source) + "_on_" + std::to_string(info.param.target);
                         });

TEST(SharpScale, BlendWeighsTheSpanEachPixelCovers)
{
    // 4.5 display columns a screen pixel: after four columns of their own,
    // every second pair meets in a column half of each.
    const SharpScale scale{320, 1440};
    EXPECT_EQ(scale.whole_factor(), 5);
    EXPECT_EQ(scale.sample(4), (SharpScale::Sample{0, 1, 0.5}));
    EXPECT_EQ(scale.sample(8), (SharpScale::Sample{1, 1, 0.0}));
    EXPECT_EQ(scale.sample(9), (SharpScale::Sample{2, 2, 0.0}));
    // The edges are the edge pixels, not a blend with what lies beyond.
    EXPECT_EQ(scale.sample(0), (SharpScale::Sample{0, 0, 0.0}));
    EXPECT_EQ(scale.sample(1439), (SharpScale::Sample{319, 319, 0.0}));
    // Below twice the size no whole step: plain bilinear.
    EXPECT_EQ((SharpScale{320, 500}.whole_factor()), 2);
    EXPECT_EQ((SharpScale{200, 150}.whole_factor()), 1);
}

} // namespace
