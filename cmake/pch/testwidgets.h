// Precompiled header of GUI test suites: widgets plus the test framework.
#pragma once
#include "widgets.h"

#include <gtest/gtest.h>
