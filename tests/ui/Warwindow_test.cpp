#include <gtest/gtest.h>

#include "UiTestSupport.h"

TEST(MainWindow, Builds) { ui_testing::SceneWindow w; }
