// The application's view tells the lenses the shape of the picture they fill.
#include <gtest/gtest.h>

#include "Flows/LumivaleApplicationView.h"
#include "Loop/EngineLoop.h"
#include "Scene/LumivaleCameraSettings.h"
#include "Slate/SlateApplication.h"

TEST(ApplicationView, LensesFollowTheViewsSizeWhileItExists) {
  {
    FEngineLoop Loop;
    FLumivaleApplicationView View(Loop, nullptr);  // headless: the interface's size
    FSlateApplication::Get().SetWindowSize(1000, 500);
    EXPECT_FLOAT_EQ(FLumivaleLens::ViewportAspect(), 2.0f);
    FSlateApplication::Get().SetWindowSize(600, 800);
    EXPECT_FLOAT_EQ(FLumivaleLens::ViewportAspect(), 0.75f);
  }
  EXPECT_FLOAT_EQ(FLumivaleLens::ViewportAspect(), 16.0f / 9.0f);
}
