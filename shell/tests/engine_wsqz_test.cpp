// The stamp-credit service interface: both registrations and the lookup.
#include <gtest/gtest.h>

#include "shell/WsQz.h"

using namespace travesa::shell::wsqz;

namespace {

TEST(StampCreditInterface, LookupByIdentifierGivesTheFirstRegistration) {
    // Both registrations share one identifier. lookup returns the first added, WS_QZ1.
    InvokeRegistry reg;
    reg.add(registrationWS_QZ1("https://timbres.example"));
    reg.add(registrationWS_QZ("https://timbres.example"));
    ASSERT_EQ(reg.all().size(), 2u);
    const Registration* r = reg.lookup("{656dc368-3f17-adbd-33db-2ccf86db4527}");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->unit, "WS_QZ1");
    EXPECT_EQ(r->ns, "https://timbres.example/WS-QZ");
    EXPECT_EQ(r->encoding, "utf-8");
    EXPECT_EQ(r->arrayType, "ArrayOfString");
    // at gives operations by position; at(4) is null, so each registration has three operations at
    // positions 1 to 3.
    const Operation* op = r->at(2);
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->name, "obtieneTimbres");
    EXPECT_EQ(op->soapAction, "https://timbres.example/WS-QZ/obtieneTimbres");
    EXPECT_EQ(op->params, (std::vector<std::string>{"Usuario", "Password", "RFC", "Serie"}));
    EXPECT_EQ(r->at(1)->params.back(), "Creditos");
    EXPECT_EQ(r->at(3)->name, "consumeTimbre");
    EXPECT_EQ(r->at(3)->params.back(), "CFD");
    EXPECT_EQ(r->at(4), nullptr);
    // At the same position the second registration has a different operation name,
    // consultarCreditos.
    EXPECT_EQ(reg.all()[1].at(2)->name, "consultarCreditos");
    // An identifier that was never registered gives null.
    EXPECT_EQ(reg.lookup("{00000000-0000-0000-0000-000000000000}"), nullptr);
}

}  // namespace
