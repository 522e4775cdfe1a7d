#pragma once
// The composition root: the seams between the hub (core/) and the services it starts. They live above
// every folder, so the hub names only these three functions and no module; each module's own code
// stays in its folder.

class GameManager;

// Makes the game's modules in start order: Config, FirebaseAnalyticsManager, AdManager,
// DatabaseManagerMobile, LocalizationManager, UserData.
void makeGameModules(GameManager& hub);
// The hub's own work once every module has signalled, before it raises OnInit: make sure the
// advertising identifier is known, and for a returning player set the attribution user properties.
void onModulesReady(GameManager& hub);
// The exit dialog has closed: the native advertisement it showed is used up.
void onExitDialogClosed(GameManager& hub);
