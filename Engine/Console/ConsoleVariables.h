#pragma once
// The engine's console variables: named settings that facilities register with a default and
// read when they work (the renderer each frame), and that configuration files, scalability
// levels and the program set by name. Names compare ignoring case. Setting a name nobody
// registered does nothing: a stale or foreign setting can never create a variable.
// Game thread only.
#include <map>
#include <memory>
#include <string>

class FConsoleVariable {
 public:
  FConsoleVariable(std::string InName, std::string InDefault, std::string InHelp)
      : Name(std::move(InName)), Value(InDefault), Default(std::move(InDefault)), Help(std::move(InHelp)) {}

  const std::string& GetName() const { return Name; }
  const std::string& GetHelp() const { return Help; }
  const std::string& GetString() const { return Value; }
  // The value read as a number; the default's number when the text does not read as one.
  float GetFloat() const;
  int32_t GetInt() const;
  void Set(const std::string& Text) { Value = Text; }
  void Reset() { Value = Default; }

 private:
  std::string Name;
  std::string Value;
  std::string Default;
  std::string Help;
};

class FConsoleVariables {
 public:
  static FConsoleVariables& Get();

  // Registers a variable (or finds the one of that name registered before) and gives it.
  FConsoleVariable& Register(const std::string& Name, const std::string& Default, const std::string& Help);
  // Null for a name nobody registered.
  FConsoleVariable* Find(const std::string& Name) const;
  // Sets a registered variable; false (nothing changes) for an unknown name.
  bool Set(const std::string& Name, const std::string& Value);
  // Every variable back to its default (tests start from a known state).
  void ResetAll();

 private:
  std::map<std::string, std::unique_ptr<FConsoleVariable>> Variables;  // lower-cased name
};

// A variable registered by a static object of the facility that reads it.
class FAutoConsoleVariable {
 public:
  FAutoConsoleVariable(const std::string& Name, const std::string& Default, const std::string& Help)
      : Variable(&FConsoleVariables::Get().Register(Name, Default, Help)) {}
  FConsoleVariable& operator*() const { return *Variable; }
  FConsoleVariable* operator->() const { return Variable; }

 private:
  FConsoleVariable* Variable;
};
