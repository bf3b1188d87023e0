#include <gtest/gtest.h>

#include "common/log.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  UtilFunc::InitLogging();
  // The log also goes to standard output; keep test output readable.
  el::Loggers::reconfigureAllLoggers(el::ConfigurationType::ToStandardOutput, "false");
  return RUN_ALL_TESTS();
}
