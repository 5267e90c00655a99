// Pictures of every page of the window at 1280 x 900, written to <build>/screenshots/ for a person to
// look at, and checked where they must show something: the page's tab (and the operator button) in
// the toggled colour, the first and last fields with their captions and slider thumbs, and on the
// operator views the edited operator's box in gold in the algorithm diagram.
#include "FrameSupport.h"
#include "PagesSupport.h"
#include "plugin/KeptPicture.h"

#include "sixop/FactoryVoices.h"

namespace
{
const juce::Colour toggled{0xff285b59};

// Pixels near a colour inside an area of the picture.
int count(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    return frametest::countNear(image, area, colour, tolerance);
}
} // namespace

TEST(PagesScreenshots, EveryPageAt1280x900)
{
    using R = juce::Rectangle<int>;
    using P = juce::Point<int>;
    // Tabs at y 449: OPERATORS x 22, MODULATION x 180, DX7S / II and TX816 RACK x 338. Operator
    // buttons at y 493: x 100 + 92 k (four operators) or 100 + 78 k (six). Diagram boxes, in the
    // area (975, 493, 280, 277): four operators OP4 (1115, 551), OP3 (1060, 589), OP2 (1170, 627),
    // OP1 (1115, 665); six operators at x 1038 or 1173 on rows 550, 613.7 and 677.3.
    struct Shot
    {
        const char* name;
        pagestest::View view;
        R tab;
        R operatorButton; // empty: none toggled
        P selectedBox;    // (0, 0): no diagram
    };
    const R operators{22, 449, 150, 30}, modulation{180, 449, 150, 30}, third{338, 449, 150, 30};
    const std::vector<Shot> shots{
        {"vireo-all", {0, 0, -1}, operators, {}, {}},
        {"vireo-op3", {0, 0, 2}, operators, {284, 493, 84, 28}, {1060, 589}},
        {"vireo-modulation", {0, 1}, modulation, {}, {}},
        {"dx11-op2", {3, 0, 1}, operators, {192, 493, 84, 28}, {1170, 627}},
        {"dx7-all", {1, 0, -1}, operators, {}, {}},
        {"dx7-op6", {1, 0, 0}, operators, {100, 493, 72, 28}, {1038, 550}},
        {"dx7-op3-fractional", {1, 0, 3}, operators, {334, 493, 72, 28}, {1173, 614}},
        {"dx7-modulation", {1, 1}, modulation, {}, {}},
        {"dx7-voice-parameters", {1, 2, -1, 1}, third, {}, {}},
        {"dx7-controllers", {1, 2, -1, 2}, third, {}, {}},
        {"dx7-zones-1-20", {1, 2, 1, 3}, third, {178, 493, 72, 28}, {}},
        {"dx7-zones-21-40", {1, 2, 1, 4}, third, {178, 493, 72, 28}, {}},
        {"tx816-op1-module4", {2, 0, 5, 1, 3}, operators, {490, 493, 72, 28}, {1173, 677}},
        {"tx816-rack", {2, 3}, third, {}, {}},
    };
    const auto folder = juce::File(VIREO_BINARY_DIR).getChildFile("screenshots");

    pagestest::PagesWindow w;
    auto voice = dx7::extendedFactoryPatches()[5];
    voice.extended = true;
    voice.hasFractional = true;
    voice.extra[3] = 1;
    voice.data[134] = 3; // algorithm 4: feedback from OP4 back to OP6
    w.p().loadDXPatch(voice);
    edtest::automate(w.p(), "p0_v52", 2.0f);
    edtest::automate(w.p(), "p1_v52", 5.0f);
    w.editor->setSize(1280, 900);

    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.name);
        w.show(shot.view);
        const auto image = edtest::snapshot(*w.editor);
        EXPECT_TRUE(test::keepPicture(folder.getChildFile(juce::String("pages-") + shot.name + ".png"),
                                      [&image](const juce::File& file) {
                                          juce::FileOutputStream out(file);
                                          return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
                                      }));

        EXPECT_GT(count(image, shot.tab.reduced(4), toggled, 24), shot.tab.reduced(4).getWidth()) << "page tab";
        if (!shot.operatorButton.isEmpty())
            EXPECT_GT(count(image, shot.operatorButton.reduced(4), toggled, 24), 100) << "operator button";

        // The first and the last field: caption text on the panel (in ink, or dimmed when disabled),
        // the slider's gold thumb.
        auto& fields = w.fields();
        ASSERT_FALSE(fields.empty());
        for (auto* field : {fields.front().get(), fields.back().get()})
        {
            SCOPED_TRACE(field->label.getText().toStdString());
            const auto caption = field->label.getBounds();
            EXPECT_LT(count(image, caption, vrpalette::panel, 40), caption.getWidth() * caption.getHeight() - 10) << "caption";
            EXPECT_GT(count(image, field->slider.getBounds(), vrpalette::gold, 40), 10) << "thumb";
        }

        if (shot.selectedBox != P())
        {
            const auto box = R(shot.selectedBox.x - 21, shot.selectedBox.y - 8, 5, 16); // left of the label
            EXPECT_EQ(count(image, box, vrpalette::gold, 12), box.getWidth() * box.getHeight()) << "selected box";
        }
    }
}
