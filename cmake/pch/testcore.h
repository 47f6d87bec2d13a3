// Precompiled header of test suites: core plus the test framework.
#pragma once
#include "core.h"

#include <gtest/gtest.h>
