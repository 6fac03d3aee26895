#pragma once
// What a Dear ImGui window drew in the last frame, read back from its draw list: plain text
// leaves no item behind, so the glyph quads are matched against the font atlas's glyphs by
// their texture corners. Glyphs of one colour and size on one line, a few spaces apart at
// most, make one text; every other vertex (fills, outlines, the window background) counts as a shape.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace screentest {

struct DrawnText {
    std::string text;  // spaces rebuilt from the gaps between glyphs
    ImU32 colour = 0;
    ImVec2 min, max;  // the box around its glyphs
    float size = 0.0f;  // the font size it was drawn at, in pixels
};

struct WindowDrawing {
    bool found = false;  // the window was submitted in the last frame
    std::vector<DrawnText> texts;
    std::vector<ImDrawVert> shapes;  // every vertex that is not part of a glyph

    const DrawnText* Find(const std::string& text) const {
        for (const DrawnText& drawn : texts)
            if (drawn.text == text) return &drawn;
        return nullptr;
    }
    // The text in this colour; useful where other texts of the window could read the same.
    const DrawnText* Find(const std::string& text, ImU32 colour) const {
        for (const DrawnText& drawn : texts)
            if (drawn.text == text && drawn.colour == colour) return &drawn;
        return nullptr;
    }
    std::vector<ImDrawVert> ShapeVertices(ImU32 colour) const {
        std::vector<ImDrawVert> matching;
        for (const ImDrawVert& vertex : shapes)
            if (vertex.col == colour) matching.push_back(vertex);
        return matching;
    }
    std::string AllTexts() const {
        std::string all;
        for (const DrawnText& drawn : texts) all += "[" + drawn.text + "]";
        return all;
    }
};

namespace detail {

struct KnownGlyph {
    const ImFontGlyph* glyph = nullptr;
    float bakedSize = 0.0f;
    float spaceAdvance = 0.0f;  // of its baked size, in baked units
};

inline std::map<std::pair<float, float>, KnownGlyph> GlyphsByTextureCorner(ImFontAtlas& atlas) {
    std::map<std::pair<float, float>, KnownGlyph> glyphs;
    ImFontAtlasBuilder& builder = *atlas.Builder;
    for (int i = 0; i < builder.BakedPool.Size; ++i) {
        const ImFontBaked& baked = builder.BakedPool[i];
        float spaceAdvance = baked.FallbackAdvanceX;
        for (const ImFontGlyph& glyph : baked.Glyphs)
            if (glyph.Codepoint == ' ') spaceAdvance = glyph.AdvanceX;
        for (const ImFontGlyph& glyph : baked.Glyphs)
            if (glyph.Visible) glyphs[{glyph.U0, glyph.V0}] = KnownGlyph{&glyph, baked.Size, spaceAdvance};
    }
    return glyphs;
}

}  // namespace detail

// Decode after a frame that added no glyphs to a full atlas: when the atlas grows during a
// frame, the quads drawn before refer to the old texture, and the helper says so.
inline WindowDrawing ReadWindowDrawing(const char* windowName) {
    WindowDrawing drawing;
    ImGuiWindow* window = ImGui::FindWindowByName(windowName);
    if (window == nullptr || !window->Active) return drawing;
    drawing.found = true;
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const ImDrawList& list = *window->DrawList;
    for (const ImDrawCmd& command : list.CmdBuffer) {
        if (command.ElemCount > 0 && command.TexRef._TexData != nullptr && command.TexRef._TexData != atlas.TexData)
            ADD_FAILURE() << windowName << ": the font atlas grew during the frame; draw it once more before reading";
    }

    const auto glyphs = detail::GlyphsByTextureCorner(atlas);
    DrawnText* current = nullptr;
    float penX = 0.0f, penY = 0.0f;  // where the current text's next glyph would start
    const ImDrawVert* vertices = list.VtxBuffer.Data;
    const int count = list.VtxBuffer.Size;
    for (int i = 0; i < count;) {
        const auto known = i + 3 < count ? glyphs.find({vertices[i].uv.x, vertices[i].uv.y}) : glyphs.end();
        if (known == glyphs.end() || vertices[i + 2].uv.x != known->second.glyph->U1 ||
            vertices[i + 2].uv.y != known->second.glyph->V1) {
            drawing.shapes.push_back(vertices[i]);
            ++i;
            continue;
        }
        const ImFontGlyph& glyph = *known->second.glyph;
        const ImVec2 topLeft = vertices[i].pos;
        const float scale = (vertices[i + 2].pos.x - topLeft.x) / (glyph.X1 - glyph.X0);
        const float originX = topLeft.x - glyph.X0 * scale;
        const float originY = topLeft.y - glyph.Y0 * scale;
        const float space = known->second.spaceAdvance * scale;
        const float spaces = space > 0.0f ? std::round((originX - penX) / space) : 0.0f;
        const float size = known->second.bakedSize * scale;
        const bool continues = current != nullptr && current->colour == vertices[i].col &&
                               std::fabs(current->size - size) < 0.01f && std::fabs(originY - penY) < 0.5f &&
                               spaces >= 0.0f && spaces <= 2.0f;
        if (!continues) {
            drawing.texts.push_back(DrawnText{"", vertices[i].col, topLeft, topLeft, size});
            current = &drawing.texts.back();
        } else {
            current->text.append(static_cast<std::size_t>(spaces), ' ');
        }
        current->text += static_cast<char>(glyph.Codepoint);
        current->min = ImMin(current->min, topLeft);
        current->max = ImMax(current->max, vertices[i + 2].pos);
        penX = originX + glyph.AdvanceX * scale;
        penY = originY;
        i += 4;
    }
    return drawing;
}

}  // namespace screentest
