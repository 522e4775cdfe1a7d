#pragma once
// The seams between the hub and the services it starts. Each service's own code fills these in, so
// the hub stays free of their details.

class GameManager;

// Makes the game's modules in start order: Config, FirebaseAnalyticsManager, AdManager,
// DatabaseManagerMobile, LocalizationManager, UserData.
void makeGameModules(GameManager& hub);
// The hub's own work once every module has signalled, before it raises OnInit: make sure the
// advertising identifier is known, and for a returning player set the attribution user properties.
void onModulesReady(GameManager& hub);
// The exit dialog has closed: the native advertisement it showed is used up.
void onExitDialogClosed(GameManager& hub);
