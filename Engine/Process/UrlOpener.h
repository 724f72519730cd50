#pragma once
// Opens an address in the person's browser. An interface, so tests can record what would be
// opened instead of starting a browser.
#include <memory>
#include <string>

class IUrlOpener {
 public:
  virtual ~IUrlOpener() = default;
  // True when the opener was started; whether the browser shows the page is not known.
  virtual bool OpenUrl(const std::string& Url) = 0;
};

// The desktop's default browser through "xdg-open", given the address as its one argument.
// Only "http" and "https" addresses are opened.
class FXdgUrlOpener : public IUrlOpener {
 public:
  bool OpenUrl(const std::string& Url) override;
};

// The opener used when none is given: xdg-open.
std::shared_ptr<IUrlOpener> MakeDefaultUrlOpener();
