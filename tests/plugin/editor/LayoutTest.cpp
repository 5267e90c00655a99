// Where the window puts things at its opening size and at both ends of its size range, worked out
// by hand from the layout rules: the picture keeps 3:1 and is centred, the controls on it follow the
// picture's fractions, the tab row, content panel, effect row and status line follow the edges.
#include "FrameSupport.h"
#include "PagesSupport.h"

namespace
{
using R = juce::Rectangle<int>;

struct SizeCase
{
    int width, height;
    R facade, previousPreset;
    int nextPresetX;
    R masterVolume, pitchWheel, modWheel, keyboard, presetLcd;
    float lcdFontHeight;
    int tabY;
    R content;
    int effectSelectorWidth, effectSliderWidth;
    // Left edges of the effect row's pieces: time label, time slider, balance label, balance slider,
    // bypass, volume label, volume slider; and the volume slider's width (all that remains).
    std::array<int, 7> effectRowX;
    int effectVolumeWidth;
};

const std::vector<SizeCase> sizeCases{
    {1280, 900, {59, 54, 1161, 387}, {554, 174, 29, 43}, 583, {402, 111, 114, 114}, {97, 294, 30, 81},
     {141, 294, 30, 81}, {190, 264, 974, 147}, {560, 135, 221, 19}, 17.1828f, 449, {20, 493, 1240, 277}, 220, 234,
     {254, 294, 538, 598, 842, 940, 1000}, 256},
    {1120, 800, {44, 54, 1032, 344}, {484, 161, 26, 38}, 510, {349, 104, 101, 101}, {78, 267, 27, 72},
     {117, 267, 27, 72}, {160, 240, 865, 131}, {490, 126, 195, 17}, 15.2736f, 406, {20, 450, 1080, 220}, 190, 191,
     {224, 264, 465, 525, 726, 824, 884}, 212},
    {1800, 1200, {126, 54, 1548, 516}, {785, 214, 39, 57}, 824, {583, 129, 152, 152}, {177, 374, 40, 108},
     {236, 374, 40, 108}, {300, 334, 1298, 197}, {791, 162, 299, 26}, 22.9104f, 578, {20, 622, 1760, 448}, 220,
     408, {254, 294, 712, 772, 1190, 1288, 1348}, 428},
};
} // namespace

TEST(Layout, FixedControlsAtTheOpeningSizeAndAtBothEndsOfTheRange)
{
    edtest::Window w;
    auto in = w.inspect();
    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        w.editor->setSize(c.width, c.height);
        const int W = c.width, H = c.height;

        // Top row: every piece at full width from 1065 pixels up.
        EXPECT_EQ(in.engineSelector().getBounds(), R(20, 12, 195, 30));
        EXPECT_EQ(in.presetSelector().getBounds(), R(223, 12, 195, 30));
        EXPECT_EQ(in.importButton().getBounds(), R(430, 12, 112, 30));
        EXPECT_EQ(in.exportButton().getBounds(), R(549, 12, 112, 30));
        EXPECT_EQ(in.saveButton().getBounds(), R(668, 12, 78, 30));
        EXPECT_EQ(in.openButton().getBounds(), R(753, 12, 78, 30));
        EXPECT_EQ(in.panicButton().getBounds(), R(838, 12, 78, 30));
        EXPECT_EQ(in.exportBanksButton().getBounds(), R(923, 12, 122, 30));

        EXPECT_EQ(in.facadeRect(), c.facade);
        EXPECT_EQ(in.previousPreset().getBounds(), c.previousPreset);
        EXPECT_EQ(in.nextPreset().getX(), c.nextPresetX);
        EXPECT_EQ(in.nextPreset().getY(), c.previousPreset.getY());
        EXPECT_EQ(in.nextPreset().getWidth(), c.previousPreset.getWidth());
        EXPECT_EQ(in.masterVolume().getBounds(), c.masterVolume);
        EXPECT_EQ(in.pitchWheel().getBounds(), c.pitchWheel);
        EXPECT_EQ(in.modWheel().getBounds(), c.modWheel);
        EXPECT_EQ(in.keyboard().getBounds(), c.keyboard);
        EXPECT_FLOAT_EQ(in.keyboard().getKeyWidth(), static_cast<float>(c.keyboard.getWidth()) / 36.0f);
        EXPECT_EQ(in.presetLcd().getBounds(), c.presetLcd);
        EXPECT_NEAR(in.presetLcd().getFont().getHeight(), c.lcdFontHeight, 1e-3f);
        EXPECT_TRUE(in.presetLcd().getFont().isBold());

        for (auto* tab : {&in.operatorsTab(), &in.modulationTab(), &in.dxExtendedTab(), &in.txRackTab()})
            EXPECT_EQ(tab->getY(), c.tabY);
        EXPECT_EQ(in.operatorsTab().getBounds(), R(22, c.tabY, 150, 30));
        EXPECT_EQ(in.modulationTab().getBounds(), R(180, c.tabY, 150, 30));
        EXPECT_EQ(in.dxExtendedTab().getBounds(), R(338, c.tabY, 150, 30));
        EXPECT_EQ(in.txRackTab().getBounds(), R(338, c.tabY, 150, 30));
        EXPECT_EQ(in.moduleSelector().getBounds(), R(500, c.tabY, 120, 30));
        EXPECT_EQ(in.modulePreset().getBounds(), R(628, c.tabY, 360, 30));
        EXPECT_EQ(in.dxExtendedPage().getBounds(), R(500, c.tabY, 240, 30));
        EXPECT_EQ(in.dxFractionalToggle().getBounds(), R(750, c.tabY, 210, 30));

        EXPECT_EQ(in.contentRect(), c.content);
        const int cx = c.content.getX(), cy = c.content.getY(), cw = c.content.getWidth(), ch = c.content.getHeight();
        EXPECT_EQ(in.diagramRect(), R(cx + cw - 285, cy, 280, ch));
        EXPECT_EQ(in.allButton().getBounds(), R(cx, cy, 70, 28));
        EXPECT_EQ(in.filterToggle().getBounds(), R(cx + cw - 340, cy, 220, 28));
        EXPECT_EQ(in.resetAllButton().getBounds(), R(cx + cw - 110, cy, 110, 28));
        EXPECT_EQ(in.dxExtendedToggle().getBounds(), R(cx + cw - 340, cy, 230, 28));

        EXPECT_EQ(in.effectTitle().getBounds(), R(24, H - 116, W - 300, 20));
        EXPECT_EQ(in.effectModel().getBounds(), R(W - 244, H - 116, 220, 22));
        const int rowY = H - 89;
        EXPECT_EQ(in.effectSelector().getBounds(), R(24, rowY, c.effectSelectorWidth, 30));
        EXPECT_EQ(in.timeLabel().getBounds(), R(c.effectRowX[0], rowY, 40, 30));
        EXPECT_EQ(in.effectTime().getBounds(), R(c.effectRowX[1], rowY, c.effectSliderWidth, 30));
        EXPECT_EQ(in.balanceLabel().getBounds(), R(c.effectRowX[2], rowY, 60, 30));
        EXPECT_EQ(in.effectBalance().getBounds(), R(c.effectRowX[3], rowY, c.effectSliderWidth, 30));
        EXPECT_EQ(in.bypassToggle().getBounds(), R(c.effectRowX[4], rowY, 88, 30));
        EXPECT_EQ(in.effectVolumeLabel().getBounds(), R(c.effectRowX[5], rowY, 60, 30));
        EXPECT_EQ(in.effectVolume().getBounds(), R(c.effectRowX[6], rowY, c.effectVolumeWidth, 30));
        EXPECT_EQ(in.statusLabel().getBounds(), R(22, H - 32, W - 44, 24));
    }
}

TEST(Layout, EffectSelectorNarrowsBelow1200Pixels)
{
    edtest::Window w;
    auto in = w.inspect();
    w.editor->setSize(1199, 900);
    EXPECT_EQ(in.effectSelector().getWidth(), 190);
    EXPECT_EQ(in.effectTime().getWidth(), (1199 - 190 - 356) / 3);
    w.editor->setSize(1200, 900);
    EXPECT_EQ(in.effectSelector().getWidth(), 220);
    EXPECT_EQ(in.effectTime().getWidth(), (1200 - 220 - 356) / 3);
}

TEST(Layout, PictureSpansTheFullWidthOfANarrowWindow)
{
    edtest::Window w;
    auto in = w.inspect();
    w.editor->setSize(1120, 900); // narrower than 1.29 x its height
    EXPECT_EQ(in.facadeRect(), R(0, 54, 1120, 373));
    w.editor->setSize(1800, 900); // wider: limited by the height, equal margins
    EXPECT_EQ(in.facadeRect(), R(319, 54, 1161, 387));
}

// The field grid, the operator buttons and the performance switches for each view of the pages at
// the opening size (content panel 20, 493, 1240, 277).
TEST(Layout, FieldGridFollowsThePageAndView)
{
    edtest::Window w;
    auto in = w.inspect();
    struct GridCase
    {
        int profile, page, selectedOp, columns, columnWidth, gridTop, pitch;
    };
    const std::vector<GridCase> grids{
        {0, 0, -1, 4, 310, 531, 65}, // ALL view: (277 - 80) / 3
        {0, 0, 2, 5, 188, 531, 59},  // one operator, four-operator profile: spread over 1280 - 340
        {1, 0, 2, 6, 156, 531, 59},  // one operator, six-operator profile
        {0, 1, -1, 6, 206, 493, 55}, // MODULATION: 277 / 5
        {0, 2, -1, 6, 206, 531, 59}, // DX7S / II: (277 - 38) / 4
        {0, 3, -1, 8, 155, 493, 69}, // TX816 RACK: 277 / 4
    };
    for (const auto& g : grids)
    {
        SCOPED_TRACE(testing::Message() << "profile " << g.profile << " page " << g.page << " op " << g.selectedOp);
        w.p().selectEngine(g.profile);
        in.page() = g.page;
        in.selectedOp() = g.selectedOp;
        in.fields().clear();
        for (int i = 0; i < 2 * g.columns + 1; ++i) in.fields().push_back(std::make_unique<VrEditor::Field>());
        w.editor->resized();

        for (int i = 0; i < static_cast<int>(in.fields().size()); ++i)
        {
            const int x = 20 + (i % g.columns) * g.columnWidth, y = g.gridTop + (i / g.columns) * g.pitch;
            EXPECT_EQ(in.fields()[static_cast<size_t>(i)]->label.getBounds(), R(x, y, g.columnWidth - 12, 18)) << i;
            EXPECT_EQ(in.fields()[static_cast<size_t>(i)]->slider.getBounds(), R(x, y + 18, g.columnWidth - 16, 24))
                << i;
        }
        const int switchY = g.gridTop + 2 * g.pitch + 13;
        EXPECT_EQ(in.monoLegatoToggle().getBounds(), R(20 + g.columnWidth, switchY, g.columnWidth - 12, 28));
        EXPECT_EQ(in.portamentoToggle().getBounds(), R(20 + 2 * g.columnWidth, switchY, g.columnWidth - 12, 28));

        const bool six = g.profile == 1 || g.profile == 2;
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(in.operatorButton(k).getBounds(), six ? R(100 + k * 78, 493, 72, 28) : R(100 + k * 92, 493, 84, 28))
                << k;
    }
    in.fields().clear();
}

TEST(Layout, RowPitchNeverFallsBelow43)
{
    edtest::Window w;
    auto in = w.inspect();
    // The smallest size's content panel is 220 high: the MODULATION page's pitch 220 / 5 = 44 just
    // stays above the minimum, and a shorter window forced by a host keeps that layout.
    for (const int height : {800, 700})
    {
        SCOPED_TRACE(height);
        w.editor->setSize(1120, height);
        ASSERT_EQ(in.contentRect().getHeight(), 220);
        in.page() = 1;
        in.fields().clear();
        for (int i = 0; i < 7; ++i) in.fields().push_back(std::make_unique<VrEditor::Field>());
        w.editor->resized();
        EXPECT_EQ(in.fields()[6]->label.getY() - in.fields()[0]->label.getY(), 44);
        in.fields().clear();
    }
}

namespace
{
// The window's own controls that show. The framework's resize grip is left out: it sits in the
// corner of what the host shows, over whatever is laid out there, so the window can be enlarged.
std::vector<juce::Component*> shownControls(juce::AudioProcessorEditor& window)
{
    std::vector<juce::Component*> shown;
    for (auto* c : window.getChildren())
        if (c->isVisible() && !c->getBounds().isEmpty() && c != window.resizableCorner.get()) shown.push_back(c);
    return shown;
}

std::string describe(const juce::Component& c)
{
    auto name = c.getComponentID();
    if (name.isEmpty())
        if (auto* b = dynamic_cast<const juce::Button*>(&c)) name = b->getButtonText();
    if (name.isEmpty())
        if (auto* l = dynamic_cast<const juce::Label*>(&c)) name = "label " + l->getText();
    return (name + " " + c.getBounds().toString()).toStdString();
}
} // namespace

// Whatever size a host forces, below the smallest one too, the window lays itself out at no less
// than the smallest size: no control shown overlaps another, on any page of any profile, and the
// host shows what fits.
TEST(Layout, NoControlOverlapsAnotherAtAnySizeAHostForces)
{
    pagestest::PagesWindow w;
    auto in = w.inspect();
    const std::vector<pagestest::View> views{
        {0, 0, -1}, {0, 0, 3},    {0, 1},       {1, 0, -1},   {1, 0, 5},    {1, 1},
        {1, 2, -1, 1}, {1, 2, 2, 2}, {1, 2, 4, 3}, {1, 2, 4, 4}, {2, 0, 0, 1, 7}, {2, 3}};
    struct Size
    {
        int width, height;
    };
    const Size sizes[]{{400, 300}, {1000, 700}, {1119, 799}, {1120, 800}, {1280, 900}, {1800, 1200}, {1800, 800}, {2400, 1500}};
    const auto smallest = [&] {
        w.editor->setSize(1120, 800);
        return std::pair{in.facadeRect(), in.contentRect()};
    }();
    for (const auto& v : views)
    {
        w.show(v);
        for (const auto& s : sizes)
        {
            SCOPED_TRACE(pagestest::describe(v) + " at " + std::to_string(s.width) + " x " + std::to_string(s.height));
            w.editor->setSize(s.width, s.height);
            if (s.width < 1120 && s.height < 800)
            {
                EXPECT_EQ(in.facadeRect(), smallest.first);
                EXPECT_EQ(in.contentRect(), smallest.second);
            }
            const auto shown = shownControls(*w.editor);
            for (size_t a = 0; a < shown.size(); ++a)
                for (size_t b = a + 1; b < shown.size(); ++b)
                    EXPECT_FALSE(shown[a]->getBounds().intersects(shown[b]->getBounds()))
                        << describe(*shown[a]) << " overlaps " << describe(*shown[b]);
        }
    }
}
