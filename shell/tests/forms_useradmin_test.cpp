// The user administration form: opened behind its gate, presets, adding and
// deleting users.
#include <QApplication>
#include <QtTest/QTest>

#include "TForm27.h"
#include "shell_fixture.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::test;

namespace {

const char* const kRfc = "AAA010101AAA";

class UserAdminFormTest : public ShellTest {
protected:
    TForm1* bar = nullptr;

    void SetUp() override {
        ShellTest::SetUp();
        addCompany(kRfc, "Comercial Uno", {"A"});
        registerForms();
        bar = openBar(kRfc);
    }

    TForm27* open() {
        bar->action("Action36")->trigger();
        return GlobalForm<TForm27>::instance();
    }

    // Typed characters, non-ASCII ones included.
    static void type(QWidget* w, const QString& text) {
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &press);
        }
    }

    int checked(TForm27* f) {
        int n = 0;
        for (QCheckBox* b : f->boxes) n += b->isChecked();
        return n;
    }
};

TEST_F(UserAdminFormTest, OpensBehindTheUsuariosGateAndListsUsersInUpperCase) {
    addUser("ana", "pw", {Permiso::usuarios, Permiso::clientes});
    addUser("luis", "pw", {Permiso::clientes});
    EXPECT_EQ(open(), nullptr);  // nobody logged in
    Data->login("ana#pw");
    TForm27* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->windowTitle(), "Mis Usuarios");
    ASSERT_EQ(f->ListBox1->count(), 2);
    EXPECT_EQ(f->ListBox1->item(1)->text(), "LUIS");
    EXPECT_EQ(f->ComboBox1->currentText(), "Usuario Normal");
    EXPECT_EQ(f->Edit2->echoMode(), QLineEdit::Password);
    EXPECT_NE(f->findChild<QCheckBox*>("checkbox22"), nullptr);
    EXPECT_EQ(f->findChild<QCheckBox*>("CheckBox16"), f->boxes[static_cast<int>(Permiso::clientes)]);

    f->ListBox1->setCurrentRow(1);
    f->ListBox1Click();
    EXPECT_EQ(checked(f), 1);
    EXPECT_TRUE(f->findChild<QCheckBox*>("CheckBox16")->isChecked());
}

TEST_F(UserAdminFormTest, PresetsTypingAndAdding) {
    TForm27* f = open();
    ASSERT_NE(f, nullptr);
    type(f->Edit1, QString::fromUtf8("Ana ñ1"));
    EXPECT_EQ(f->Edit1->text(), "ana1");
    QTest::keyClicks(f->Edit2, "Pw&9");
    EXPECT_EQ(f->Edit2->text(), "pw&9");

    f->ComboBox1->setCurrentIndex(0);
    f->ComboBox1Change();
    EXPECT_EQ(checked(f), 24);
    f->ComboBox1->setCurrentIndex(1);
    f->ComboBox1Change();
    EXPECT_EQ(checked(f), 0);
    f->SpeedButton2->click();
    ASSERT_EQ(prompter.messages(), std::vector<std::string>{"Debe seleccionar por lo menos un permiso."});

    // Two ticked, one cleared: one permission is left and adding goes ahead.
    f->findChild<QCheckBox*>("CheckBox9")->click();
    f->findChild<QCheckBox*>("CheckBox10")->click();
    f->findChild<QCheckBox*>("CheckBox9")->click();
    f->SpeedButton2->click();
    ASSERT_EQ(prompter.messages().size(), 2u);
    EXPECT_EQ(prompter.messages()[1], "Su clave de Acceso es:ana1#****");
    ASSERT_EQ(f->ListBox1->count(), 1);
    EXPECT_EQ(f->ListBox1->item(0)->text(), "ANA1");

    Data->login("ana1#pw&9");
    EXPECT_TRUE(Data->permiso(Permiso::importar));
    EXPECT_FALSE(Data->permiso(Permiso::exportar));

    f->SpeedButton1->click();
    EXPECT_EQ(f->ListBox1->count(), 0);
    EXPECT_FALSE(Data->hasUsers());
    f->SpeedButton1->click();  // nothing selected: nothing happens
    EXPECT_EQ(prompter.messages().size(), 2u);
}

}  // namespace
