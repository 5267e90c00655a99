// The field grid at the opening size (content panel 20, 493, 1240, 277): for every kind of page, the
// number of fields and where the first field, the first of the second row and the last one sit,
// worked out by hand from the layout's table of columns, spread, grid top and row pitch.
#include "PagesSupport.h"

TEST(PagesGrid, FieldsSitInTheirColumnsAndRowsAt1280x900)
{
    using R = juce::Rectangle<int>;
    struct GridCase
    {
        pagestest::View view;
        size_t count;
        size_t secondRow; // index of the first field of the second row: the number of columns
        R first, rowTwo, last; // labels; each slider lies 18 px lower, 4 px narrower, 24 high
    };
    // ALL view: 4 columns of 310 from y 531, pitch (277 - 80) / 3 = 65. One operator: 5 (four
    // operators) or 6 columns over 1280 - 340 = 940, 188 or 156 wide, from 531, pitch (277 - 38) / 4
    // = 59. MODULATION: 6 columns of 206 from 493, pitch 277 / 5 = 55. DX7S / II: 6 of 206 from 531,
    // pitch 59. TX816 RACK: 8 of 155 from 493, pitch 277 / 4 = 69.
    const std::vector<GridCase> cases{
        {{0, 0, -1}, 9, 4, {20, 531, 298, 18}, {20, 596, 298, 18}, {20, 661, 298, 18}},
        {{0, 0, 2}, 20, 5, {20, 531, 176, 18}, {20, 590, 176, 18}, {772, 708, 176, 18}},
        {{1, 0, 0}, 23, 6, {20, 531, 144, 18}, {20, 590, 144, 18}, {644, 708, 144, 18}},
        {{2, 0, 5, 1, 4}, 23, 6, {20, 531, 144, 18}, {20, 590, 144, 18}, {644, 708, 144, 18}},
        {{0, 1}, 27, 6, {20, 493, 194, 18}, {20, 548, 194, 18}, {432, 713, 194, 18}},
        {{7, 1}, 27, 6, {20, 493, 194, 18}, {20, 548, 194, 18}, {432, 713, 194, 18}},
        {{1, 1}, 17, 6, {20, 493, 194, 18}, {20, 548, 194, 18}, {844, 603, 194, 18}},
        {{1, 2, -1, 1}, 20, 6, {20, 531, 194, 18}, {20, 590, 194, 18}, {226, 708, 194, 18}},
        {{1, 2, -1, 2}, 23, 6, {20, 531, 194, 18}, {20, 590, 194, 18}, {844, 708, 194, 18}},
        {{1, 2, 3, 3}, 22, 6, {20, 531, 194, 18}, {20, 590, 194, 18}, {638, 708, 194, 18}},
        {{1, 2, 3, 4}, 21, 6, {20, 531, 194, 18}, {20, 590, 194, 18}, {432, 708, 194, 18}},
        {{2, 3}, 32, 8, {20, 493, 143, 18}, {20, 562, 143, 18}, {1105, 700, 143, 18}},
    };
    pagestest::PagesWindow w;
    w.editor->setSize(1280, 900);
    ASSERT_EQ(w.inspect().contentRect(), R(20, 493, 1240, 277));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(pagestest::describe(c.view));
        w.show(c.view);
        auto& fields = w.fields();
        ASSERT_EQ(fields.size(), c.count);
        const std::pair<size_t, R> placed[]{{0, c.first}, {c.secondRow, c.rowTwo}, {c.count - 1, c.last}};
        for (const auto& [i, label] : placed)
        {
            EXPECT_EQ(fields[i]->label.getBounds(), label) << i;
            EXPECT_EQ(fields[i]->slider.getBounds(), R(label.getX(), label.getY() + 18, label.getWidth() - 4, 24)) << i;
        }
        // The field before the second row's first still sits on the first row.
        EXPECT_EQ(fields[c.secondRow - 1]->label.getY(), c.first.getY());
    }
}
