#pragma once
// The settings object with every caption at its default, installed as the
// process-wide one for the life of a test.
#include <gtest/gtest.h>

#include "core/ParamL.h"
#include "support/TempProgramFolder.h"

class DefaultCaptionsTest : public ::testing::Test {
protected:
    DefaultCaptionsTest() { ParamL = &param; }
    ~DefaultCaptionsTest() override { ParamL = nullptr; }

    TempProgramFolder folder{false};
    TParamL param;
};
