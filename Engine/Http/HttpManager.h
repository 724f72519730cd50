#pragma once
// The HTTP client: one thread of its own drives every transfer (libcurl's multi interface).
// Events meant for the game thread are handed to a posting function that must run them there in
// the order posted: the game thread's task queue unless another is given. Destroying the manager
// stops its thread; transfers still running end without any further event.
#include <functional>
#include <memory>

#include "Http/HttpRequest.h"

class FHttpManager : public std::enable_shared_from_this<FHttpManager> {
 public:
  using FPostToGameThread = std::function<void(std::function<void()> Task)>;

  // The process's shared client, posting to the game thread's task queue; made on first use.
  static std::shared_ptr<FHttpManager> Get();
  static std::shared_ptr<FHttpManager> Create(FPostToGameThread PostToGameThread);
  ~FHttpManager();
  FHttpManager(const FHttpManager&) = delete;
  FHttpManager& operator=(const FHttpManager&) = delete;

  FHttpRequestPtr CreateRequest();

 private:
  friend class FHttpRequest;
  struct FImpl;
  explicit FHttpManager(FPostToGameThread PostToGameThread);
  bool Start(FHttpRequest& Request);
  void Cancel(uint64_t TransferId);
  std::unique_ptr<FImpl> Impl;
};
