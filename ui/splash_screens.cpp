// The splash sequence: four screens, each fading in, staying and fading out; Space, Escape or
// Enter skips the rest. The first presents the studio, the other three the team by role, each
// over a slow animation of its own drawn straight onto the window's draw list.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iostream>

#include "components/UI.h"
#include "components/UTIL.h"
#include "ui/credited_roles.h"
#include "ui/screen_style.h"
#include "ui/screens.h"

namespace {

// Turns a fraction of a turn into radians: k * 0.125 of it spaces eight spokes evenly, and k / 6
// spaces six hexagons.
constexpr float kTwoPi = 6.28318f;

UI::SplashScreen NextScreen(UI::SplashScreen screen) {
    // Assumes the SplashScreen values are consecutive integers in display order with DONE after
    // the last screen. RenderUI stops advancing the timer once DONE is reached, so this is never
    // stepped past DONE.
    return static_cast<UI::SplashScreen>(static_cast<int32_t>(screen) + 1);
}

// What every splash screen measures from: the window's size and centre, the scale, the fade
// of the content and the draw list the decoration goes on.
struct SplashFrame {
    // Held by reference, so a SplashFrame must not outlive the ScreenContext it came from. Each
    // screen builds one and drops it within the same call.
    const UI::ScreenContext& context;
    // W and H are the client size, S the scale, cx and cy the centre, and a the content's opacity.
    // Sizes and radii are multiplied by S, but many vertical offsets (such as -100 or +20) are
    // plain pixels.
    float W, H, S, cx, cy, a;
    ImDrawList* draw;

    // The fonts are read through uiManager on each call, so the context must carry a manager.
    ImFont* TitleFont() const { return context.uiManager->titleFont; }
    ImFont* BodyFont() const { return context.uiManager->bodyFont; }
    // The name list's rows.
    float NameY(int j) const { return cy - 80.0f + static_cast<float>(j) * 55.0f * S; }
};

// Opens the screen's window; the background stays opaque while the content fades.
SplashFrame BeginSplashScreen(const UI::ScreenContext& context, const char* name, const ImVec4& background,
                              float alpha) {
    // Opens the window that EndSplashScreen closes. The draw list is taken after it, so shapes
    // added before a text are drawn beneath that text.
    UI::BeginScreenWindow(context, name, background);
    return SplashFrame{context,
                       context.width,
                       context.height,
                       context.scale,
                       context.width * 0.5f,
                       context.height * 0.5f,
                       alpha,
                       ImGui::GetWindowDrawList()};
}

// The draw-list calls take packed ImU32 colours, while TextColored takes an ImVec4.
ImU32 Colour(float r, float g, float b, float a) { return ImGui::ColorConvertFloat4ToU32(ImVec4(r, g, b, a)); }

// Left edge of the text centred on x = cx, in the font and scale in effect.
float CentredX(const SplashFrame& frame, const char* text) { return frame.cx - ImGui::CalcTextSize(text).x * 0.5f; }

void WriteAt(float x, float y, const ImVec4& colour, const char* text) {
    ImGui::SetCursorPos(ImVec2(x, y));
    // Passing the text through "%s" keeps any percent sign in it from being read as a format.
    ImGui::TextColored(colour, "%s", text);
}

// Every screen ends with the skip hint at the bottom.
void EndSplashScreen(const SplashFrame& frame) {
    UI::PushScreenFont(frame.BodyFont(), 0.7f * frame.S);
    const char* hint = "Press SPACE to skip";
    // The hint sits 50 unscaled pixels above the bottom at half the content opacity; for example,
    // with a = 0.6 it is drawn at 0.3.
    WriteAt(CentredX(frame, hint), frame.H - 50.0f, ImVec4(0.4f, 0.4f, 0.4f, frame.a * 0.5f), hint);
    UI::PopScreenFont();
    // Ends the window begun in BeginSplashScreen, so each screen must call this exactly once.
    ImGui::End();
}

// A copy of a title drawn behind it, shifted down and right by offset pixels.
struct Glow {
    // Added to both x and y, so the copy moves diagonally.
    float offset;
    ImVec4 colour;
};

// A text in the title font at factor times the scale, centred, its top at y, over its glow.
void WriteTitle(const SplashFrame& frame, const char* text, float factor, float y, const ImVec4& colour,
                std::initializer_list<Glow> glow = {}) {
    UI::PushScreenFont(frame.TitleFont(), factor * frame.S);
    const float x = CentredX(frame, text);
    // The copies are written in list order before the main text, so the text covers them. The
    // studio title lists offsets 6, 4 and 2, which puts the farthest and faintest copy at the
    // bottom.
    for (const Glow& copy : glow) WriteAt(x + copy.offset, y + copy.offset, copy.colour, text);
    WriteAt(x, y, colour, text);
    UI::PopScreenFont();
}

// The heading of a team screen, above the name list.
void WriteHeading(const SplashFrame& frame, const char* heading, const ImVec4& colour,
                  std::initializer_list<Glow> glow = {}) {
    // The heading's top is 200 pixels above centre, clear of the first name row at cy - 80.
    WriteTitle(frame, heading, 1.4f, frame.cy - 200.0f, colour, glow);
}

// The team's name list in the body font, one role per row; drawName(name, x, y, j) writes
// role j with its left edge at x and its row's top at y, centred on the window.
template <typename DrawName>
void ForEachTeamRole(const SplashFrame& frame, DrawName drawName) {
    // Pushed before the loop so that CentredX measures each name in the body font. For example, at
    // scale 1 row 2 lands at cy - 80 + 110 = cy + 30.
    UI::PushScreenFont(frame.BodyFont(), 0.95f * frame.S);
    for (int j = 0; j < static_cast<int>(UI::kTeamRoles.size()); ++j) {
        drawName(UI::kTeamRoles[j], CentredX(frame, UI::kTeamRoles[j]), frame.NameY(j), j);
    }
    UI::PopScreenFont();
}

}  // namespace

void AdvanceSplashTimer(entt::registry& registry, float seconds) {
    // Creates the manager with its defaults on first use, otherwise returns the existing one.
    UI::SplashScreenManager& splash = registry.ctx().emplace<UI::SplashScreenManager>();
    // The phases run fade-in, hold, then fade-out, and the timer restarts at each change. Any time
    // past a phase's end is dropped.
    splash.timer += seconds;
    if (splash.fadingIn) {
        // For example, with a fadeInDuration of 1 and a timer of 0.25, alpha is 0.25, and it is
        // clamped at 1.
        splash.alpha = std::min(splash.timer / splash.fadeInDuration, 1.0f);
        if (splash.timer >= splash.fadeInDuration) {
            splash.fadingIn = false;
            splash.timer = 0.0f;
        }
    } else if (splash.fadingOut) {
        // For example, with a fadeOutDuration of 2 and a timer of 0.5, alpha is 0.75, and it is
        // clamped at 0.
        splash.alpha = std::max(1.0f - splash.timer / splash.fadeOutDuration, 0.0f);
        if (splash.timer >= splash.fadeOutDuration) {
            splash.currentScreen = NextScreen(splash.currentScreen);
            if (splash.currentScreen == UI::SplashScreen::DONE) {
                std::cout << "[Splash] All screens complete - transitioning to main menu" << std::endl;
            }
            // The next screen starts invisible and fades in from 0.
            splash.alpha = 0.0f;
            splash.fadingIn = true;
            splash.fadingOut = false;
            splash.timer = 0.0f;
        }
    } else if (splash.timer >= splash.displayDuration) {
        splash.fadingOut = true;
        splash.timer = 0.0f;
    }
}

void RenderSplashScreen(UI::ScreenContext& context) {
    // Static, so a skip fires on the frame a key goes down, not on every frame it is held. Because
    // it starts false, a key already held when the splash begins counts as a press.
    static bool skipKeyWasDown = false;
    auto* splash = context.registry->ctx().find<UI::SplashScreenManager>();
    // Uses find rather than creating the manager; RenderUI emplaces it before calling.
    if (splash == nullptr) return;

    const bool skipKeyDown = UI::IsKeyDown(context, UTIL::InputCode::SPACE) ||
                             UI::IsKeyDown(context, UTIL::InputCode::ESCAPE) ||
                             UI::IsKeyDown(context, UTIL::InputCode::ENTER);
    if (skipKeyDown && !skipKeyWasDown) {
        UI::PlayClickSound();
        // Jumps straight to DONE without touching timer or alpha. The switch below then draws
        // nothing this frame, and RenderUI hands off to the menu on its next call.
        splash->currentScreen = UI::SplashScreen::DONE;
        std::cout << "[Splash] User skipped splash screens" << std::endl;
    }
    skipKeyWasDown = skipKeyDown;

    switch (splash->currentScreen) {
        case UI::SplashScreen::STUDIO_LOGO: RenderStudioLogoScreen(context, splash->alpha); break;
        case UI::SplashScreen::GATEWARE_LOGO: RenderGatewareLogoScreen(context, splash->alpha); break;
        case UI::SplashScreen::VULKAN_LOGO: RenderVulkanLogoScreen(context, splash->alpha); break;
        case UI::SplashScreen::ENTT_LOGO: RenderEnttLogoScreen(context, splash->alpha); break;
        case UI::SplashScreen::DONE: break;
    }
}

void RenderStudioLogoScreen(UI::ScreenContext& context, float alpha) {
    // Each screen's t is static and grows by a fixed step per rendered frame, so the animation's
    // speed follows the frame rate and resumes where it stopped.
    static float t = 0.0f;
    const SplashFrame f = BeginSplashScreen(context, "Studio Logo", ImVec4(0.0f, 0.0f, 0.0f, 1.0f), alpha);
    t += 0.0004f;
    for (int i = 0; i < 20; ++i) {
        const float n = static_cast<float>(i);
        // Each dot travels its own ellipse, growing with its index: dot 0 uses radii 200 by 150,
        // dot 19 uses 390 by 302, both times S.
        const ImVec2 centre(f.cx + std::cos(n + t) * (200.0f + 10.0f * n) * f.S,
                            f.cy + std::sin(0.7f * t + n) * (150.0f + 8.0f * n) * f.S);
        // The radius swings between 0.5 and 3.5 unscaled pixels.
        f.draw->AddCircleFilled(centre, std::sin(n + t) * 1.5f + 2.0f, Colour(0.0f, 1.0f, 0.5f, f.a * 0.3f));
    }

    WriteTitle(f, "QUILLFEN", 1.8f, f.cy - 100.0f, ImVec4(0.0f, 1.0f, 0.0f, f.a),
               {{6.0f, ImVec4(0.0f, 1.0f, 0.3f, f.a * 0.1f)},
                {4.0f, ImVec4(0.0f, 1.0f, 0.3f, f.a * 0.2f)},
                {2.0f, ImVec4(0.0f, 1.0f, 0.3f, f.a * 0.3f)}});

    UI::PushScreenFont(f.BodyFont(), 1.1f * f.S);
    WriteAt(CentredX(f, "STUDIO"), f.cy + 20.0f, ImVec4(0.3f, 0.9f, 0.3f, f.a * 0.8f), "STUDIO");
    UI::PopScreenFont();
    // A rule 60 pixels below centre, 300 scaled pixels wide.
    f.draw->AddLine(ImVec2(f.cx - 150.0f * f.S, f.cy + 60.0f), ImVec2(f.cx + 150.0f * f.S, f.cy + 60.0f),
                    Colour(0.0f, 1.0f, 0.0f, f.a * 0.6f), 2.0f);

    EndSplashScreen(f);
}

void RenderGatewareLogoScreen(UI::ScreenContext& context, float alpha) {
    static float t = 0.0f;
    const SplashFrame f = BeginSplashScreen(context, "Gateware Logo", ImVec4(0.02f, 0.05f, 0.15f, 1.0f), alpha);
    t += 0.005f;
    for (int k = 0; k < 8; ++k) {
        const float angle = static_cast<float>(k) * 0.125f * kTwoPi;
        const ImVec2 end(f.cx + std::cos(angle) * 150.0f * f.S, f.cy + std::sin(angle) * 150.0f * f.S);
        // The sine is mapped from -1..1 onto 0..1, then scaled by the content opacity. Spoke k is
        // offset by k radians, so the spokes pulse out of step.
        const float pulse = (std::sin(1.2f * t + static_cast<float>(k)) + 1.0f) * 0.5f * f.a;
        f.draw->AddLine(ImVec2(f.cx, f.cy), end, Colour(0.2f, 0.6f, 1.0f, pulse * 0.3f), 2.0f);
        f.draw->AddCircleFilled(end, 4.0f, Colour(0.3f, 0.8f, 1.0f, pulse));
    }

    WriteHeading(f, "DEVELOPERS", ImVec4(0.2f, 0.7f, 1.0f, f.a));
    ForEachTeamRole(f, [&](const char* name, float x, float y, int j) {
        // h runs from 0 to 0.1 and brightens red and green together.
        const float h = (std::sin(0.5f * static_cast<float>(j) + 1.5f * t) + 1.0f) * 0.5f * 0.1f;
        WriteAt(x, y, ImVec4(0.3f + h, 0.7f + h, 1.0f, f.a * 0.9f), name);
        // Each name but the last hangs from a short connector to the next.
        if (j + 1 < static_cast<int>(UI::kTeamRoles.size())) {
            // The connector runs from 35 to 50 unscaled pixels below the row's top. Rows are 55 *
            // S apart, so at scale 1 it stops 5 pixels above the next name.
            f.draw->AddLine(ImVec2(f.cx, y + 35.0f), ImVec2(f.cx, y + 50.0f), Colour(0.3f, 0.7f, 1.0f, f.a * 0.3f),
                            1.5f);
        }
    });

    EndSplashScreen(f);
}

void RenderVulkanLogoScreen(UI::ScreenContext& context, float alpha) {
    static float t = 0.001f;
    const SplashFrame f = BeginSplashScreen(context, "Vulkan Logo", ImVec4(0.2f, 0.0f, 0.0f, 1.0f), alpha);
    t += 0.0025f;
    for (int i = 0; i < 30; ++i) {
        const float n = static_cast<float>(i);
        // The x positions come only from the index, so the thirty dots stay in fixed columns and
        // bob vertically around a band 100 pixels below centre.
        const ImVec2 centre(f.cx + std::cos(0.5f * n) * 100.0f * f.S,
                            f.cy + 100.0f + std::sin(0.08f * t + n) * 60.0f * f.S);
        // Even dots are red, odd dots orange and fainter.
        const ImU32 colour = i % 2 == 0 ? Colour(1.0f, 0.1f, 0.1f, f.a * 0.4f) : Colour(1.0f, 0.3f, 0.1f, f.a * 0.3f);
        f.draw->AddCircleFilled(centre, 2.0f * std::sin(0.1f * t + n) + 3.0f, colour);
    }

    WriteHeading(f, "GRAPHICS ENGINEERS", ImVec4(1.0f, 0.2f, 0.1f, f.a));
    ForEachTeamRole(f, [&](const char* name, float x, float y, int j) {
        // green stays between 0.2 and 0.35.
        const float green = 0.2f + 0.15f * (std::sin(1.2f * static_cast<float>(j) + 2.5f * t) + 1.0f) * 0.5f;
        // A red shadow copy 2 pixels down and right, drawn first so the name covers it.
        WriteAt(x + 2.0f, y + 2.0f, ImVec4(1.0f, 0.1f, 0.1f, f.a * 0.3f), name);
        WriteAt(x, y, ImVec4(1.0f, green, 0.1f, f.a * 0.9f), name);
    });

    EndSplashScreen(f);
}

void RenderEnttLogoScreen(UI::ScreenContext& context, float alpha) {
    static float t = 0.0f;
    const SplashFrame f = BeginSplashScreen(context, "EnTT Logo", ImVec4(0.05f, 0.0f, 0.15f, 1.0f), alpha);
    t += 0.012f;
    for (int i = 0; i < 15; ++i) {
        const float n = static_cast<float>(i);
        // fmod wraps each falling bar back to the top once it passes H. The columns are W / 15
        // apart from x = 100; for example, with W = 1500, bar 3 is at x = 400.
        const ImVec2 top(f.W / 15.0f * n + 100.0f, std::fmod(100.0f * n + 50.0f * t, f.H));
        f.draw->AddRectFilled(top, ImVec2(top.x + 2.0f, top.y + 30.0f), Colour(0.5f, 0.2f, 0.8f, f.a * 0.3f));
    }
    for (int j = 0; j < 10; ++j) {
        const float y = f.cy - 150.0f * f.S + 50.0f * static_cast<float>(j) * f.S;
        f.draw->AddLine(ImVec2(f.cx - 250.0f * f.S, y), ImVec2(f.cx + 250.0f * f.S, y),
                        Colour(0.4f, 0.2f, 0.6f, f.a * 0.1f), 1.0f);
    }

    const ImVec4 glowColour(0.5f, 0.2f, 0.8f, f.a * 0.2f);
    WriteHeading(f, "GAME DESIGNERS", ImVec4(0.6f, 0.3f, 0.9f, f.a), {{4.0f, glowColour}, {2.0f, glowColour}});

    ForEachTeamRole(f, [&](const char* name, float x, float y, int j) {
        // With t rising 0.012 per frame, 0.002 * t changes very slowly, so h is set mostly by the
        // row. It stays within -1..1, shifting the colour by up to 0.1.
        const float h = std::sin(0.002f * t + 0.8f * static_cast<float>(j));
        WriteAt(x + 1.0f, y + 1.0f, ImVec4(0.5f, 0.2f, 0.8f, f.a * 0.3f), name);
        WriteAt(x, y, ImVec4(0.5f + 0.1f * h, 0.3f + 0.1f * h, 0.9f, f.a * 0.9f), name);
        // A bullet 20 scaled pixels left of the name; its opacity is 0.35 to 0.65 times a.
        f.draw->AddCircleFilled(ImVec2(x - 20.0f * f.S, y + 10.0f), 3.0f,
                                Colour(0.6f, 0.3f, 0.9f, (0.5f + 0.15f * h) * f.a));
    });
    for (int k = 0; k < 6; ++k) {
        // Six markers on a ring of radius 180 * S, turning 0.03 * 0.012 radians per frame.
        const float angle = static_cast<float>(k) / 6.0f * kTwoPi + 0.03f * t;
        const ImVec2 centre(f.cx + std::cos(angle) * 180.0f * f.S, f.cy + std::sin(angle) * 180.0f * f.S);
        // An outline with 6 segments draws a hexagon.
        f.draw->AddCircle(centre, 8.0f, Colour(0.6f, 0.4f, 0.9f, f.a * 0.3f), 6, 2.0f);
    }

    EndSplashScreen(f);
}
