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

  // Game-over screen: the title row from a quarter of the height, the initials' first letter
  // (below the title, the score lines and the prompt), "Return to Menu" (50 high) from 0.75 H.
  float GameOverTitleTop() const { return H * 0.25f; }
  float InitialsTop() const { return GameOverTitleTop() + 100.0f + 60.0f + 60.0f + 80.0f + 60.0f; }
  float FirstInitialLeft() const { return cx() - 60.0f; }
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
