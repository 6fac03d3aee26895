#pragma once
// Where the screens put their titles and buttons in a window of W by H client pixels, from
// the screens' own layout rules, so black-box tests point at buttons and read pixels without
// a coordinate taken from a picture. The window keeps the size it opened with, so the menus'
// scale S is 1; the options and high-score screens scale by the width (and height) instead.
namespace testsupport {

struct ScreenLayout {
    float W, H, S = 1.0f;
    float cx() const { return W * 0.5f; }
    float cy() const { return H * 0.5f; }

    // Main menu: button k (Play, Options, High Scores, Credits, Exit), 200 by 50 from H/2 + 70 k,
    // centred; the y is the button's middle row.
    float MenuButtonY(int k) const { return H * 0.5f + 70.0f * k * S + 25.0f * S; }
    float MenuButtonInsideX() const { return cx() - 90.0f * S; }  // clear of the label
    // Pause menu: CONTINUE (0) and MAIN MENU (1), 250 by 60 from H/2 - 20 and 80 apart.
    float PauseButtonY(int k) const { return H * 0.5f - 20.0f * S + 80.0f * k * S + 30.0f * S; }
    float PauseButtonInsideX() const { return cx() - 115.0f * S; }
    // Title rows: the studio's name on the splash (72 px font at 1.8) and "PAUSED" (at 2).
    float StudioTitleTop() const { return cy() - 100.0f; }
    float StudioTitleBottom() const { return StudioTitleTop() + 72.0f * 1.8f * S; }
    float PausedTitleTop() const { return H * 0.5f - 150.0f * S; }
    float PausedTitleBottom() const { return PausedTitleTop() + 72.0f * 2.0f * S; }

    // Options screen, which scales by F = (W / 1920 + H / 1080) / 2: BACK is 0.12 W by 0.06 H,
    // 0.01 W right of the middle, at 0.82 H (its middle here).
    float OptionsBackX() const { return W * 0.5f + W * 0.01f + W * 0.06f; }
    float OptionsBackY() const { return H * 0.82f + H * 0.03f; }
    // Its level bar: the middle row, the bar's width, and the width of a lit segment (the
    // segment width less the factor on both sides).
    int LevelBarRow() const { return static_cast<int>(H * 0.30f + H * 0.04f * 0.5f); }
    float LevelBarWidth() const { return W * 0.15f; }
    float LitSegmentWidth() const { return W * 0.15f / 20.0f - 2.0f * (W / 1920.0f + H / 1080.0f) * 0.5f; }

    // Its rows' arrows are A = 0.04 H squares. The level row (0.30 H) is centred on the bar
    // (0.15 W), the number "03" and two arrows; the speed row (0.45 H) on its three labels, the
    // arrows and two steps of 0.06 W. Text widths come from the menu font (DejaVu Sans, 32 px at
    // F): a digit is 0.636 of the size, and "LOW", "MED" and "HI" together 5.645.
    float OptionsFactor() const { return (W / 1920.0f + H / 1080.0f) * 0.5f; }
    float OptionsArrowSide() const { return H * 0.04f; }
    float OptionsEm() const { return 32.0f * OptionsFactor(); }
    float LevelBarLeft() const {
        const float number = 2.0f * 0.636f * OptionsEm();
        const float A = OptionsArrowSide();
        return cx() - (W * 0.15f + A + number + A + W * 0.04f) * 0.5f + A + W * 0.01f;
    }
    float LevelUpX() const {  // the middle of ">"
        return LevelBarLeft() + W * 0.17f + 2.0f * 0.636f * OptionsEm() + OptionsArrowSide() * 0.5f;
    }
    float LevelArrowsY() const { return H * 0.30f + OptionsArrowSide() * 0.5f; }
    float SpeedRowTop() const { return H * 0.45f; }
    float SpeedRowBottom() const { return SpeedRowTop() + OptionsArrowSide(); }
    float SpeedRowLeft() const {
        return cx() - (5.645f * OptionsEm() + 2.0f * OptionsArrowSide() + W * 0.12f + W * 0.04f) * 0.5f;
    }
    float SpeedChoiceLeft(int k) const { return SpeedRowLeft() + OptionsArrowSide() + W * 0.02f + W * 0.06f * k; }
    float SpeedUpX() const { return SpeedChoiceLeft(3) + OptionsArrowSide() * 0.5f; }
    float SpeedArrowsY() const { return SpeedRowTop() + OptionsArrowSide() * 0.5f; }
    // START, 0.12 W by 0.06 H, ends 0.01 W left of the middle; a point of it clear of its label.
    float OptionsStartInsideX() const { return cx() - W * 0.13f + 8.0f; }
    float OptionsStartY() const { return H * 0.82f + H * 0.03f; }

    // Pause menu again: a point inside button k above its label, which fills nearly its width.
    float PauseButtonTopInsideY(int k) const { return PauseButtonY(k) - 26.0f * S; }

    // Heads-up display: the "LEVEL n" box, 0.15 W by 0.08 H at the top middle, and the viruses
    // left, 0.15 W by 0.10 H from (0.12 W, 0.18 H); as left, top, right, bottom.
    struct Box {
        float x0, y0, x1, y1;
    };
    Box HudLevelBox() const { return {W * 0.425f, H * 0.01f, W * 0.575f, H * 0.09f}; }
    Box HudVirusesLeftBox() const { return {W * 0.12f, H * 0.18f, W * 0.27f, H * 0.28f}; }

    // Game-over screen: the title row from a quarter of the height, the initials' first letter
    // (below the title, the score lines and the prompt), "Return to Menu" (50 high) from 0.75 H.
    float GameOverTitleTop() const { return H * 0.25f; }
    float InitialsTop() const { return GameOverTitleTop() + 100.0f + 60.0f + 60.0f + 80.0f + 60.0f; }
    float FirstInitialLeft() const { return InitialLeft(0); }
    float InitialLeft(int k) const { return cx() - 60.0f * S + 50.0f * k * S; }
    float ReturnToMenuTop() const { return H * 0.75f; }
    float ReturnToMenuY() const { return ReturnToMenuTop() + 25.0f; }

    // High-score screen, which scales by c = W / 1920: "HIGH SCORES" (72 px font) at 0.12 H, the
    // table's columns (RANK, NAME, SCORE, LEVEL, VIRUSES) from the middle, row i (from 0) at
    // 0.24 H + 43 c + 38 c i in the 32 px font, and "Back", 200 c by 50 c, at 0.85 H.
    float c() const { return W / 1920.0f; }
    float HighScoresTitleTop() const { return H * 0.12f; }
    float HighScoresTitleBottom() const { return HighScoresTitleTop() + 72.0f * c(); }
    float HighScoresColumnX(int column) const {
        const float offsets[5] = {-350.0f, -200.0f, -50.0f, 120.0f, 250.0f};
        return cx() + offsets[column] * c();
    }
    float HighScoresRowTop(int row) const { return H * 0.24f + 43.0f * c() + 38.0f * c() * row; }
    float HighScoresRowBottom(int row) const { return HighScoresRowTop(row) + 32.0f * c(); }
    float HighScoresBackLeft() const { return cx() - 100.0f * c(); }
    float HighScoresBackY() const { return H * 0.85f + 25.0f * c(); }
    float HighScoresBackInsideX() const { return HighScoresBackLeft() + 10.0f * c(); }  // clear of the label

    // Credits screen: BACK, 200 S by 50 S, centred at 0.92 H.
    float CreditsBackTop() const { return H * 0.92f; }
    float CreditsBackY() const { return CreditsBackTop() + 25.0f * S; }
    float CreditsBackInsideX() const { return cx() - 90.0f * S; }
};

}  // namespace testsupport
