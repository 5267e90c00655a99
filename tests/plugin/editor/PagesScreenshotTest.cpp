// Pictures of every page of the window at 1280 x 900, written to <build>/screenshots/ for a person
// to look at. Where the window's own layout does not place the grid yet, the fields are put where
// the grid puts them and the diagram is painted over the snapshot as the window's paint would.
#include "PagesSupport.h"

#include "sixop/FactoryVoices.h"

TEST(PagesScreenshots, EveryPageAt1280x900)
{
    struct Shot
    {
        const char* name;
        pagestest::View view;
    };
    const std::vector<Shot> shots{
        {"vireo-all", {0, 0, -1}},          {"vireo-op3", {0, 0, 2}},          {"vireo-modulation", {0, 1}},
        {"dx11-op2", {3, 0, 1}},             {"dx7-all", {1, 0, -1}},           {"dx7-op6", {1, 0, 0}},
        {"dx7-op3-fractional", {1, 0, 3}},   {"dx7-modulation", {1, 1}},        {"dx7-voice-parameters", {1, 2, -1, 1}},
        {"dx7-controllers", {1, 2, -1, 2}},  {"dx7-zones-1-20", {1, 2, 1, 3}}, {"dx7-zones-21-40", {1, 2, 1, 4}},
        {"tx816-op1-module4", {2, 0, 5, 1, 3}}, {"tx816-rack", {2, 3}},
    };
    const auto folder = juce::File(VIREO_BINARY_DIR).getChildFile("screenshots");
    ASSERT_TRUE(folder.createDirectory());

    pagestest::PagesWindow w;
    auto voice = dx7::extendedFactoryPatches()[5];
    voice.extended = true;
    voice.hasFractional = true;
    voice.extra[3] = 1;
    voice.data[134] = 3; // algorithm 4: feedback from OP4 back to OP6
    w.p().loadDXPatch(voice);
    edtest::automate(w.p(), "p0_v52", 2.0f);
    edtest::automate(w.p(), "p1_v52", 5.0f);

    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.name);
        w.show(shot.view);
        w.editor->setSize(1280, 900);
        w.editor->resized();
        auto in = w.inspect();
        const bool laidOut = !in.contentRect().isEmpty();
        if (!laidOut)
        {
            const juce::Rectangle<int> content(20, 493, 1240, 277);
            const bool six = shot.view.profile == 1 || shot.view.profile == 2;
            for (size_t i = 0; i < w.fields().size(); ++i)
            {
                const auto b = pagestest::gridBounds(in.page(), in.selectedOp(), six, 1280, content, static_cast<int>(i));
                w.fields()[i]->label.setBounds(b.label);
                w.fields()[i]->slider.setBounds(b.slider);
            }
            in.diagramRect() = {content.getRight() - 285, content.getY(), 280, content.getHeight()};
        }
        auto image = edtest::snapshot(*w.editor);
        if (!laidOut && in.page() == 0 && in.selectedOp() >= 0)
        {
            juce::Graphics g(image);
            w.editor->drawDiagram(g);
        }
        const auto file = folder.getChildFile(juce::String("pages-") + shot.name + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
}
