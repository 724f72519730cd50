/*
 * Backs the settings rows with plain public fields: a getter reads its field at the moment of the
 * call, so a test can change an answer after the rows were built. Actions append a word to
 * Commands in the order they arrive, and nothing is really opened, installed or signed out.
 */
#pragma once
// A screen host with the account answers a test gives it, recording the commands it receives.
#include <string>
#include <vector>

#include "RecordingScreenHost.h"

class FSettingsHost : public FRecordingScreenHost {
 public:
  // The fields left empty here keep their rows hidden until a test fills them.
  std::string DisplayName = "Sam Sample", Email = "sample@lumivale.test", Organization, ServerName, Version = "1.2.3", Website, AvailableVersion;
  bool bKeepSignedIn = false;
  std::vector<std::string> Commands;

  std::string GetDisplayName() const override { return DisplayName; }
  std::string GetEmail() const override { return Email; }
  std::string GetOrganizationName() const override { return Organization; }
  std::string GetServerName() const override { return ServerName; }
  std::string GetVersion() const override { return Version; }
  std::string GetWebsite() const override { return Website; }
  std::string GetAvailableVersion() const override { return AvailableVersion; }
  bool AlwaysTrue() const override { return true; }
  bool IsKeepSignedIn() const override { return bKeepSignedIn; }
  // Keeps the flag too, so the row reads back its own change.
  void SetKeepSignedIn(bool bKeep) override { bKeepSignedIn = bKeep; Commands.push_back(bKeep ? "keep" : "forget"); }
  void SignOut() override { Commands.push_back("signOut"); }
  void OpenWebsite() override { Commands.push_back("website"); }
  void InstallUpdate() override { Commands.push_back("install"); }
  void ScheduleSurroundingsRefresh() override { Commands.push_back("surroundings"); }
};
