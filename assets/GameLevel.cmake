vexbane_stage_asset(GameLevel.json Levels/GameLevel.json)
