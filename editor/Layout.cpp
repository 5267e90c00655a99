// Layout and painting: every control placed from the window's size, and the picture, LCD, content
// panel, divider, diagram and level meter drawn.
#include "VrEditor.h"

#include "fourop/FactoryVoices.h"

#include <algorithm>
#include <cmath>

namespace
{
// Cuts pieces from the left of a strip; a piece never gets more than is left, nor a negative width.
struct Strip
{
    juce::Rectangle<int> rest;

    // Each piece shortens rest, so calls must follow the order on screen. With 50 pixels left, a
    // request for 78 gets 50 and later pieces get width 0.
    void take(juce::Component& c, int width) { c.setBounds(rest.removeFromLeft(std::clamp(width, 0, rest.getWidth()))); }
    void skip(int width) { rest.removeFromLeft(std::clamp(width, 0, rest.getWidth())); }
};

juce::Rectangle<int> rounded(float x, float y, float w, float h)
{
    return {juce::roundToInt(x), juce::roundToInt(y), juce::roundToInt(w), juce::roundToInt(h)};
}

// The LCD window on the picture, from the picture's rectangle.
juce::Rectangle<float> lcdWindow(juce::Rectangle<int> facade)
{
    // The left edge 0.426 and width 0.201 are also those of the button row in resized and of the
    // step row in mouseDown, so a change here belongs in those places too.
    const auto f = facade.toFloat();
    return {f.getX() + 0.426f * f.getWidth(), f.getY() + 0.207f * f.getHeight(), 0.201f * f.getWidth(),
            0.074f * f.getHeight()};
}
} // namespace

// Both resized and paint measure from this rectangle, not from the raw window size, so what is
// painted stays aligned with the controls in a window forced below the minimum.
juce::Rectangle<int> VrEditor::layoutBounds() const
{
    return {std::max(getWidth(), minimumWidth), std::max(getHeight(), minimumHeight)};
}

// Depends on facadeRect, so it is right only after resized has set that. At a width of 1200 the
// meter runs from x 1010 to 1180.
juce::Rectangle<int> VrEditor::meterArea() const
{
    return {layoutBounds().getWidth() - 190, facadeRect.getBottom() - 8, 170, 3};
}

// The rectangles build on each other: facadeRect first, then contentRect below it, then the grid
// and diagramRect inside that. The result also depends on page, selectedOp, isDX() and the number
// of fields, so a change to one of these needs a new layout even when the window keeps its size.
void VrEditor::resized()
{
    // Below the smallest size (a host may force one) the window keeps the layout of the smallest
    // size, so nothing overlaps; the host shows what fits.
    const int W = layoutBounds().getWidth(), H = layoutBounds().getHeight();

    // The pieces and gaps add up to 1025 pixels, so they fit in full from a width of 1065; below
    // that the rightmost button is the first to shrink.
    Strip top{{20, 12, W - 40, 30}};
    top.take(engineSelector, 195);
    top.skip(8);
    top.take(presetSelector, 195);
    top.skip(12);
    top.take(importButton, 112);
    top.skip(7);
    top.take(exportButton, 112);
    top.skip(7);
    top.take(saveButton, 78);
    top.skip(7);
    top.take(openButton, 78);
    top.skip(7);
    top.take(panicButton, 78);
    top.skip(7);
    top.take(exportBanksButton, 122);

    // The picture keeps its 3:1 shape, centred, as wide as the window or limited by its height.
    const int fw = std::min(W, static_cast<int>(static_cast<double>(H) * 0.43 * 3.0));
    // At 1200 x 800 the height limits the picture: 800 * 0.43 * 3 = 1032 wide, 344 high, starting
    // at x 84. At 1000 x 800 the width limits it to 1000 x 333, starting at x 0.
    const int fx = (W - fw) / 2, fy = 54, fh = fw / 3;
    facadeRect = {fx, fy, fw, fh};

    const float x0 = static_cast<float>(fx), y0 = static_cast<float>(fy);
    const float fwf = static_cast<float>(fw), fhf = static_cast<float>(fh);
    // One button is an eighth of the row, and the row spans 0.31 to 0.42 of the picture's height.
    // These two buttons therefore lie on slots 0 and 1 of the step row that mouseDown divides the
    // same way.
    const float stepX = x0 + 0.426f * fwf, stepY = y0 + 0.31f * fhf;
    const float stepW = fwf * 0.201f * 0.125f, stepH = 0.11f * fhf;
    previousPreset.setBounds(rounded(stepX, stepY, stepW, stepH));
    nextPreset.setBounds(rounded(stepX + stepW, stepY, stepW, stepH));

    const float knob = 0.098f * fwf;
    // Both sides come from the picture's width, which keeps the knob square; half a side is
    // subtracted because the fractions give its centre.
    masterVolume.setBounds(rounded(x0 + 0.3445f * fwf - knob / 2.0f, y0 + 0.293f * fhf - knob / 2.0f, knob, knob));
    pitchWheel.setBounds(rounded(x0 + 0.033f * fwf, y0 + 0.62f * fhf, 0.026f * fwf, 0.21f * fhf));
    modWheel.setBounds(rounded(x0 + 0.071f * fwf, y0 + 0.62f * fhf, 0.026f * fwf, 0.21f * fhf));

    const double fwd = fw, fhd = fh;
    keyboard.setBounds(static_cast<int>(0.113 * fwd) + fx, static_cast<int>(0.543 * fhd) + fy,
                       static_cast<int>(fwd * 0.839), static_cast<int>(fhd * 0.382));
    keyboard.setKeyWidth(static_cast<float>(keyboard.getWidth()) / 36.0f); // 36 white keys from C2 to C7

    const auto lcd = lcdWindow(facadeRect);
    // The name gets at most 68% of the glass height, since paint writes the info line in the
    // bottom 32%.
    presetLcd.setBounds(rounded(lcd.getX() + 6.0f, lcd.getY() + 1.0f, std::max(lcd.getWidth() - 12.0f, 0.0f),
                                std::min(std::max(lcd.getHeight() - 2.0f, 0.0f), 0.68f * lcd.getHeight())));
    presetLcd.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), std::max(0.6f * lcd.getHeight(), 13.0f),
                                 juce::Font::bold));

    const int tabY = fy + fh + 8;
    operatorsTab.setBounds(22, tabY, 150, 30);
    modulationTab.setBounds(180, tabY, 150, 30);
    // These two tabs share one place, and further right the module controls overlap the extended
    // page controls, so only one set can be shown at a time.
    dxExtendedTab.setBounds(338, tabY, 150, 30);
    txRackTab.setBounds(338, tabY, 150, 30);
    moduleSelector.setBounds(500, tabY, 120, 30);
    modulePreset.setBounds(628, tabY, 360, 30);
    dxExtendedPage.setBounds(500, tabY, 240, 30);
    dxFractionalToggle.setBounds(750, tabY, 210, 30);

    // The height is chosen so that the panel ends at H - 130 whatever the picture's size, just
    // above the divider and the effects row.
    contentRect = {20, fy + fh + 52, W - 40, H - (fy + fh) - 182};
    const int cx = contentRect.getX(), cy = contentRect.getY(), cw = contentRect.getWidth(),
              ch = contentRect.getHeight();

    const bool sixOperators = isDX();
    // The starting values serve the page 0 view with no operator selected: four columns and three
    // rows, beginning 38 pixels down to clear the button row.
    int columns = 4, spread = W - 40, gridTop = cy + 38, pitch = (ch - 80) / 3;
    if (page == 0 && selectedOp >= 0)
    {
        columns = sixOperators ? 6 : 5;
        // The grid then ends by W - 320, while the diagram begins at W - 305.
        spread = W - 340; // room at the right for the algorithm diagram
        pitch = (ch - 38) / 4;
    }
    else if (page == 1)
    {
        columns = 6;
        gridTop = cy;
        pitch = ch / 5;
    }
    else if (page == 2)
    {
        columns = 6;
        pitch = (ch - 38) / 4;
    }
    else if (page == 3)
    {
        columns = 8;
        gridTop = cy;
        pitch = ch / 4;
    }
    // A field is an 18 pixel label over a 24 pixel slider, 42 in all, so 43 leaves one pixel
    // between rows.
    pitch = std::max(pitch, 43); // fields run past the panel rather than overlap
    const int columnWidth = spread / columns;

    allButton.setBounds(cx, cy, 70, 28);
    for (int k = 0; k < 6; ++k)
    {
        auto& button = operatorButtons[static_cast<size_t>(k)];
        if (sixOperators)
            button.setBounds(cx + 80 + k * 78, cy, 72, 28);
        else
            button.setBounds(cx + 80 + k * 92, cy, 84, 28);
    }
    filterToggle.setBounds(cx + cw - 340, cy, 220, 28);
    resetAllButton.setBounds(cx + cw - 110, cy, 110, 28);
    dxExtendedToggle.setBounds(cx + cw - 340, cy, 230, 28);

    for (size_t i = 0; i < fields.size(); ++i)
    {
        // Fields fill row by row in list order: with five columns, field 7 lands in column 2 of
        // row 1, both counted from 0.
        const int column = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
        const int x = cx + column * columnWidth, y = gridTop + row * pitch;
        fields[i]->label.setBounds(x, y, columnWidth - 12, 18);
        fields[i]->slider.setBounds(x, y + 18, columnWidth - 16, 24);
    }
    // The two toggles take the second and third cells of the third row. With four columns, a field
    // of index 9 or 10 would land on them.
    monoLegatoToggle.setBounds(cx + columnWidth, gridTop + 2 * pitch + 13, columnWidth - 12, 28);
    portamentoToggle.setBounds(cx + 2 * columnWidth, gridTop + 2 * pitch + 13, columnWidth - 12, 28);

    diagramRect = {cx + cw - 285, cy, 280, ch};

    effectTitle.setBounds(24, H - 116, W - 300, 20);
    effectModel.setBounds(W - 244, H - 116, 220, 22);

    const int selectorWidth = W >= 1200 ? 220 : 190;
    // The 356 covers the margins, gaps, labels and bypass toggle, which take 336, plus 20 spare
    // pixels. At W = 1200 a slider gets (1200 - 220 - 356) / 3 = 208.
    const int sliderWidth = (W - selectorWidth - 356) / 3;
    Strip effects{{24, H - 89, W - 48, 30}};
    effects.take(effectSelector, selectorWidth);
    effects.skip(10);
    effects.take(timeLabel, 40);
    effects.take(effectTime, sliderWidth);
    effects.skip(10);
    effects.take(balanceLabel, 60);
    effects.take(effectBalance, sliderWidth);
    effects.skip(10);
    effects.take(bypassToggle, 88);
    effects.skip(10);
    effects.take(effectVolumeLabel, 60);
    // The last slider takes whatever is left, the spare pixels and the rounding of the division
    // included: 228 at W = 1200.
    effectVolume.setBounds(effects.rest);

    statusLabel.setBounds(22, H - 32, W - 44, 24);
}

void VrEditor::paint(juce::Graphics& g)
{
    const int W = layoutBounds().getWidth(), H = layoutBounds().getHeight();

    // The picture, stretched into facadeRect: scaled once per size and pixel scale, then copied.
    const float pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const int scaledWidth = juce::roundToInt(static_cast<float>(facadeRect.getWidth()) * pixelScale);
    const int scaledHeight = juce::roundToInt(static_cast<float>(facadeRect.getHeight()) * pixelScale);
    const bool pictureShows = facade.isValid() && scaledWidth > 0 && scaledHeight > 0;
    // Only the sizes are compared, so putting another picture in facade would also require
    // clearing scaledFacade.
    if (pictureShows && (scaledFacade.getWidth() != scaledWidth || scaledFacade.getHeight() != scaledHeight))
    {
        scaledFacade = juce::Image(facade.getFormat(), scaledWidth, scaledHeight, true);
        juce::Graphics scaling(scaledFacade);
        scaling.drawImage(facade, scaledFacade.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    {
        // The background, except where it would be covered at once: under an opaque picture whose
        // edges fall on whole pixels, and inside the content panel, which the panel's colour fills
        // whole (only its grown edge is rounded).
        juce::Graphics::ScopedSaveState state(g);
        // The exclusions end with this block; if they stayed, the picture and the panel below
        // would be clipped away. At a fractional pixel scale the picture's edge may cover pixels
        // only in part, so the background is painted under it.
        if (pictureShows && !facade.hasAlphaChannel() && pixelScale == std::floor(pixelScale))
            g.excludeClipRegion(facadeRect);
        g.excludeClipRegion(contentRect);
        g.fillAll(vrpalette::bg);
    }
    if (pictureShows) g.drawImage(scaledFacade, facadeRect.toFloat(), juce::RectanglePlacement::stretchToFit);

    const auto lcd = lcdWindow(facadeRect);
    g.setColour(lcdGlass);
    g.fillRect(lcd);
    g.setColour(lcdInk);

    juce::String info;
    const int profile = processorRef.engineIndex();
    if (profile == 2)
    {
        info = "TX816  8 x 6 OP  M" + juce::String(selectedModule + 1);
    }
    else if (profile == 1)
    {
        const auto voice = currentDXPatch();
        info = juce::String(voice.extended ? "DX7S/II  6 OP  ALG " : "DX7  6 OP  ALG ") + juce::String(voice.data[134] + 1);
    }
    else
    {
        const auto voice = processorRef.patch(voiceSlot);
        const juce::String effect(voice.data[vr::Patch::effectProgram]);
        if (selectedOp < 0)
            info = "ALL  4 OP  FX " + effect;
        else
            info = "ALG " + juce::String(voice.data[vr::Patch::voiceStart] + 1) + "  FX " + effect + "   4 OP";
        info = juce::String(vr::modelName(voiceSlot)) + "  " + info;
    }
    // The info line sits in the bottom strip of the LCD, below the name label.
    g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), std::max(0.28f * lcd.getHeight(), 8.0f),
                         juce::Font::plain));
    // The strip is measured up from the bottom of the glass and can never be taller than it.
    const float glassHeight = std::max(lcd.getHeight(), 0.0f);
    const float infoHeight = std::min(glassHeight, 0.32f * lcd.getHeight());
    g.drawText(info,
               juce::Rectangle<float>(lcd.getX() + 6.0f, lcd.getY() + glassHeight - infoHeight,
                                      std::max(lcd.getWidth() - 12.0f, 0.0f), infoHeight),
               juce::Justification::centredLeft, true);

    const auto panel = contentRect.toFloat();
    g.setColour(vrpalette::panel);
    // The growth of 6 matches the corner radius, which keeps the rounding outside contentRect. A
    // much larger radius would leave corners there that neither the background nor the panel
    // fills.
    g.fillRoundedRectangle(panel.getX() - 6.0f, panel.getY() - 6.0f, std::max(panel.getWidth() + 12.0f, 0.0f),
                           std::max(panel.getHeight() + 12.0f, 0.0f), 6.0f);

    g.setColour(juce::Colour(0xff313c43));
    // Drawn after the panel, whose grown edge reaches H - 124 and would otherwise cover this line.
    g.drawHorizontalLine(H - 126, 20.0f, static_cast<float>(W - 20));

    // The same condition under which resized narrows the grid to make room for the diagram.
    if (page == 0 && selectedOp >= 0) drawDiagram(g);

    const float peak = processorRef.outputLevel.load();
    // A peak of 0.25 gives level 0.75 and a bar of 127 pixels; from one third upwards the bar is
    // full. The finite test comes first because clamp would let a NaN through to the integer
    // conversion below.
    const float level = std::isfinite(peak) ? std::clamp(3.0f * peak, 0.0f, 1.0f) : 0.0f;
    g.setColour(vrpalette::teal);
    g.fillRect(meterArea().withWidth(static_cast<int>(170.0f * level)));
}
