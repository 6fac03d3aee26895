# The settings file the game reads as "../defaults.ini" from its bin/ folder.
vexbane_stage_asset(defaults.ini defaults.ini)
