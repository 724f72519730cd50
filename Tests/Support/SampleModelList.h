#pragma once
// The model list as a person sees it before opening a model: a signed-in account's twelve drive
// models, each tile with its picture, and the demos, as the base screen of a set of layers.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Flows/LumivaleDemos.h"
#include "Screens/LumivaleModelListScreen.h"
#include "Slate/SlateBrush.h"
#include "Toolkit/LumivaleLayers.h"

inline std::shared_ptr<SLumivaleModels> ShowSampleModelList(FLumivaleLayers& Layers,
                                                            const std::function<std::shared_ptr<const FSlateBrush>(int)>& TilePicture) {
  auto Models = SNew(SLumivaleModels).FirstName("Sam").LastName("Sample").Email("sample@lumivale.test").Account("Sam Sample");
  Layers.SetBaseScreen(Models, Models, false, nullptr);
  std::vector<FLumivaleModelEntry> Entries;
  for (int I = 0; I < 12; ++I) Entries.push_back({I + 1, "Model number " + std::to_string(I + 1), 1700000000 + I * 86400});
  Models->SetModels(Entries);
  Models->SetDemos(GetDemos());
  for (int I = 0; I < 12; ++I) Models->SetModelPicture(I + 1, TilePicture(I));
  return Models;
}
