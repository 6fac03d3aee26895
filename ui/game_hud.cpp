// Not built yet: the heads-up display draws nothing over the board.
#include "ui/screens.h"

void RenderGameHUD(UI::ScreenContext&) {}
