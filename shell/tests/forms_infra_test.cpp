// The Qt side shared by the main program's forms: one instance per form
// class, the openers by class name, and the regime file.
#include <gtest/gtest.h>


#include <QApplication>
#include <QWidget>

#include "FormRegistry.h"
#include "core/FileIO.h"
#include "shell/Regimen.h"
#include "shell_fixture.h"
#include "support/TempProgramFolder.h"

using namespace travesa;
using namespace travesa::shell;

namespace {

// Each test calls this first so the one QApplication exists before any widget is made.
QApplication& app() { return test::qtApp(); }

// Counts constructions so a test can tell a reused instance from a new one.
class SomeForm : public QWidget {
public:
    // An inline static needs no definition elsewhere; each test resets it before counting.
    static inline int created = 0;
    SomeForm() { ++created; }
};

}  // namespace

// The bar is registered as the main bar and hidden before the form closes, so it must be shown
// again once the form is gone.
TEST(GlobalFormTest, OneInstanceUntilClosedThenMainBarShownAgain) {
    app();
    QWidget bar;
    setMainBarWindow(&bar);
    SomeForm::created = 0;

    SomeForm* first = GlobalForm<SomeForm>::open();
    SomeForm* again = GlobalForm<SomeForm>::open();
    EXPECT_EQ(first, again);
    EXPECT_EQ(SomeForm::created, 1);
    EXPECT_TRUE(first->isVisible());

    bar.hide();
    first->close();  // released once its close has completed
    // Qt deletes the closed form later; flushing DeferredDelete events is what lets the registry
    // see it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlobalForm<SomeForm>::instance(), nullptr);
    EXPECT_TRUE(bar.isVisible());

    // After release, open constructs a new instance, so the count reaches 2.
    GlobalForm<SomeForm>::open();
    EXPECT_EQ(SomeForm::created, 2);
    GlobalForm<SomeForm>::instance()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Unregistered so later tests do not reach this widget on the stack.
    setMainBarWindow(nullptr);
}

TEST(FormOpenerTest, RegisteredOpenersRunByClassName) {
    int opened = 0;
    // An unregistered class name opens nothing and returns false.
    EXPECT_FALSE(openRegisteredForm("TFormX"));
    registerFormOpener("TFormX", [&] { ++opened; });
    EXPECT_TRUE(hasFormOpener("TFormX"));
    EXPECT_TRUE(openRegisteredForm("TFormX"));
    EXPECT_EQ(opened, 1);
    // Removed so the opener and its reference to the local counter do not outlive this test.
    unregisterFormOpener("TFormX");
    EXPECT_FALSE(hasFormOpener("TFormX"));
}

TEST(RegimenTest, FileKeepsOneValuePerCompany) {
    test::TempProgramFolder home;
    // With no regime file yet, reading gives an empty string.
    EXPECT_EQ(shell::readRegimen("AAA010101AAA"), "");

    ensureRegimenFile("AAA010101AAA");
    ASSERT_TRUE(std::filesystem::exists(home / "RegimenFiscal.ini"));
    EXPECT_NE(readFile(home / "RegimenFiscal.ini").find("[RegimenFiscal]"), std::string::npos);
    EXPECT_EQ(readRegimen("AAA010101AAA"), "");

    saveRegimen("AAA010101AAA", "ARRENDAMIENTO");
    saveRegimen("BBB_010101_BBB", "PEQUEÑO CONTRIBUYENTE");
    // The file already exists, so no entry for CCC010101CCC is added.
    ensureRegimenFile("CCC010101CCC");  // an existing file is left alone
    EXPECT_EQ(readRegimen("AAA010101AAA"), "ARRENDAMIENTO");
    EXPECT_EQ(readRegimen("BBB_010101_BBB"), "PEQUEÑO CONTRIBUYENTE");
    EXPECT_FALSE(readFile(home / "RegimenFiscal.ini").find("CCC010101CCC") != std::string::npos);
    // The list of regimes has 15 entries, and index 4 is the value saved above.
    EXPECT_EQ(regimenesFiscales().size(), 15u);
    EXPECT_EQ(regimenesFiscales()[4], "ARRENDAMIENTO");
}
