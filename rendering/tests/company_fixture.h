#pragma once
// An open company for the rendering forms: its tables in a temporary program
// folder, the data module set, a scripted prompter as the default one and a
// fixed clock.
#include <gtest/gtest.h>

#include "core/Prompter.h"
#include "support/CompanyFixture.h"
#include "support/QtApp.h"

namespace travesa::test {

class CompanyFormsTest : public OpenCompanyTest {
protected:
    void SetUp() override {
        qtApp();
        OpenCompanyTest::SetUp();
        if (HasFatalFailure()) return;
        Data = data.get();
        setDefaultPrompter(&prompter);
    }
    void TearDown() override {
        setDefaultPrompter(nullptr);
        Data = nullptr;
    }
};

}  // namespace travesa::test
