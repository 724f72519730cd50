/*
 * Cancels a platform request, marking the handle before stopping the transfer.
 */
#include "Platform/LumivaleRequestHandle.h"

void FLumivaleRequestHandle::Cancel() {
  Cancelled = true;
  if (Request) Request->CancelRequest();
}
