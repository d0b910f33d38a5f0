#pragma once

// Precompiled, after the headers of the program's kind, for the test programs.

#include <gtest/gtest.h>
