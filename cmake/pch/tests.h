// The precompiled headers of the test programs: those of every target plus GoogleTest.
#pragma once

#include "common.h"

#include <gtest/gtest.h>
