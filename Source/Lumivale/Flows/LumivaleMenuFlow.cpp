// The menu card, the settings card and the keys panel: opened and closed by the game mode, each
// built anew every time it opens so it shows what is available at that moment. Game thread only.
#include "Shell/LumivaleGameMode.h"

#include "Screens/LumivaleKeysPanel.h"
#include "Screens/LumivaleMenu.h"
#include "Screens/LumivaleOverlayScreen.h"
#include "Screens/LumivaleSettingsScreen.h"
#include "Toolkit/LumivaleLayers.h"
#include "World/World.h"

void ALumivaleGameMode::ShowMenu(bool bFocusNow) {
  // Not before the stack is bound to a world, and never a second menu.
  if (!Layers || !GetWorld() || (MenuCard && Layers->HasCard(MenuCard))) return;
  const uint8_t Surface = IsOverlayShown() ? LumivaleSurface::MenuOverModel : LumivaleSurface::MenuOverModels;
  // The card leaves the viewport with every layer at the end of play, so it may hold the game
  // mode directly; its dismiss goes through the stack and holds it weakly.
  MenuCard = SNew(SLumivaleMenu).Host(this).Surface(Surface).OnClose([this] { CloseMenu(); });
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Layers->PushCard(MenuCard, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->CloseMenu();
  }, MenuCard->FocusWidget, 0, bFocusNow ? std::optional<bool>(true) : std::nullopt);
}

void ALumivaleGameMode::CloseMenu() {
  if (!MenuCard) return;
  if (Layers) Layers->RemoveCard(MenuCard);
  MenuCard.reset();
}

void ALumivaleGameMode::OpenMenu() { ShowMenu(false); }

void ALumivaleGameMode::ShowSettings() {
  // It opens over the menu, which stays beneath it.
  if (!Layers || (SettingsCard && Layers->HasCard(SettingsCard))) return;
  SettingsCard = SNew(SLumivaleSettings).Host(this).OnClose([this] { CloseSettings(); });
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Layers->PushCard(SettingsCard, [Weak] {
    if (auto* Mode = Weak.Get()) Mode->CloseSettings();
  }, SettingsCard->FocusWidget ? SettingsCard->FocusWidget : SettingsCard->CloseButton, 0);
}

void ALumivaleGameMode::CloseSettings() {
  if (!SettingsCard) return;
  if (Layers) Layers->RemoveCard(SettingsCard);
  SettingsCard.reset();
}

bool ALumivaleGameMode::IsKeysPanelOpen() const { return IsPanelShown(KeysPanel); }

void ALumivaleGameMode::ToggleKeysPanel() {
  CloseMenu();
  if (IsKeysPanelOpen()) {
    CloseKeysPanel();
    return;
  }
  if (!Layers) return;
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  KeysPanel = SNew(SLumivaleKeysPanel).OnReport([Weak] {
    if (auto* Mode = Weak.Get()) {
      Mode->CloseKeysPanel();
      Mode->OpenReport();
    }
  });
  ShowClosablePanel(KeysPanel, &ALumivaleGameMode::CloseKeysPanel, 0, -1);
}

void ALumivaleGameMode::CloseKeysPanel() { ClosePanel(KeysPanel); }

void ALumivaleGameMode::PrunePanel(const std::shared_ptr<SWidget>& Panel) {
  if (Layers) Layers->PrunePanels(Panel);
}

bool ALumivaleGameMode::IsPanelShown(const std::shared_ptr<SWidget>& Panel) const {
  return Panel && Layers && Layers->HasPanel(Panel);
}

void ALumivaleGameMode::ShowClosablePanel(const std::shared_ptr<SWidget>& Panel, void (ALumivaleGameMode::*Close)(),
                                          uint8_t Keep, int32_t Position) {
  TWeakObjectPtr<ALumivaleGameMode> Weak(this);
  Layers->ShowPanel(Panel, [Weak, Close] {
    if (auto* Mode = Weak.Get()) (Mode->*Close)();
  }, Keep, Position);
}
