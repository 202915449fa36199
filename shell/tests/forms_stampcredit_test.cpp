// The hidden stamp-credit client form created at start.
#include <QApplication>

#include "TForm11.h"
#include "shell/WsQz.h"
#include "shell_fixture.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

// Adds nothing to ShellTest; its setup and teardown apply as they stand.
class StampCreditFormTest : public ShellTest {};

// After start, the form exists hidden, and its HTTPRIO1 child points at the WS_QZ SOAP port with
// peer verification. The registry holds exactly two registrations, and the one found by interface
// GUID belongs to unit WS_QZ1.
TEST_F(StampCreditFormTest, ExistsHiddenAfterStartWithBothRegistrations) {
    addCompany("AAA010101AAA", "Comercial Uno", {"A"});
    startTravesa();
    TForm11* f = GlobalForm<TForm11>::instance();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isVisible());
    auto* rio = f->findChild<THTTPRIO*>("HTTPRIO1");
    ASSERT_NE(rio, nullptr);
    EXPECT_EQ(rio->service, "WS_QZ");
    EXPECT_EQ(rio->port, "WS_QZSoap");
    EXPECT_TRUE(rio->wsdlLocation.endsWith("/WS-Travesa/WS-QZ.asmx?WSDL"));
    EXPECT_TRUE(rio->verifyPeer);
    const wsqz::Registration* r = wsqz::invokeRegistry().lookup(wsqz::kInterfaceGuid);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->unit, "WS_QZ1");
    EXPECT_EQ(wsqz::invokeRegistry().all().size(), 2u);
}

}  // namespace
