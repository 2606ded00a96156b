// main of the test binaries that start scenarios of their own as child
// processes (child_process.h): a child runs its scenario and ends; the
// test process runs GoogleTest.
#include <gtest/gtest.h>

#include "host/child_process.h"

int main(int argc, char** argv) {
  childrun::runChildScenarioIfAsked(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
