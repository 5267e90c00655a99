// The field grid at the opening size: each field's label and slider in its column and row. The grid
// is placed by the window's layout; until that is in place on this branch, these tests skip.
#include "PagesSupport.h"

TEST(PagesGrid, FieldsSitInTheirColumnsAndRowsAt1280x900)
{
    pagestest::PagesWindow w;
    w.editor->setSize(1280, 900);
    w.editor->resized();
    if (w.inspect().contentRect().isEmpty()) GTEST_SKIP() << "the window's layout does not place the grid yet";
    EXPECT_EQ(w.inspect().contentRect(), juce::Rectangle<int>(20, 493, 1240, 277));

    const std::vector<pagestest::View> views{{0, 0, -1}, {0, 0, 2}, {1, 0, 0}, {2, 0, 5, 1, 4}, {0, 1},   {1, 1},
                                             {1, 2, -1, 1}, {1, 2, -1, 2}, {1, 2, 3, 3}, {1, 2, 3, 4}, {2, 3}, {7, 1}};
    for (const auto& v : views)
    {
        SCOPED_TRACE(pagestest::describe(v));
        w.show(v);
        const bool six = v.profile == 1 || v.profile == 2;
        auto& fields = w.fields();
        for (size_t i = 0; i < fields.size(); ++i)
        {
            const auto expected = pagestest::gridBounds(v.page, v.op, six, 1280, {20, 493, 1240, 277}, static_cast<int>(i));
            EXPECT_EQ(fields[i]->label.getBounds(), expected.label) << i;
            EXPECT_EQ(fields[i]->slider.getBounds(), expected.slider) << i;
        }
    }
    // Spot checks against the layout table: the ALL view's fourth field, the rack's last, and the
    // operator view's seventh, which starts the second row of six.
    w.show({0, 0, -1});
    EXPECT_EQ(w.fields()[3]->label.getBounds(), juce::Rectangle<int>(950, 531, 298, 18));
    w.show({2, 3});
    EXPECT_EQ(w.fields()[31]->slider.getBounds(), juce::Rectangle<int>(1105, 718, 139, 24));
    w.show({1, 0, 1});
    EXPECT_EQ(w.fields()[6]->label.getBounds(), juce::Rectangle<int>(20, 590, 144, 18));
}
