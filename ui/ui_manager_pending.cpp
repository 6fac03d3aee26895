// Stand-in until the screens are built: the UI pass runs, nothing is drawn.
#include "ui/ui_manager.h"

void RenderUI(entt::registry&, entt::entity) {}
