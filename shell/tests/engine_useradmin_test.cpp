// User administration over dbpass: adding, the access key, flags and deleting.
#include <gtest/gtest.h>

#include "catalogue_fixture.h"
#include "shell/Offices.h"
#include "shell/UserAdmin.h"

using namespace travesa;
using namespace travesa::shell;
using namespace travesa::shell::usuarios;
using namespace travesa::test;

namespace {

class UserAdminTest : public CatalogueEngineTest {
protected:
    // Adds a user through addUser with this fixture's data module and prompter.
    Added add(const std::string& u, const std::string& pw, const Permisos& p, int tipo = UsuarioNormal) {
        return addUser(*data, prompter, u, pw, tipo, p, 1000);
    }
    // Builds a Permisos with only the given flags set, indexed by each flag's enum value.
    static Permisos only(std::initializer_list<Permiso> ps) {
        Permisos p{};
        for (Permiso x : ps) p[static_cast<int>(x)] = true;
        return p;
    }
};

TEST(UserAdminRules, PresetsAndKeyFilter) {
    for (bool b : preset(Administrador)) EXPECT_TRUE(b);
    for (bool b : preset(UsuarioNormal)) EXPECT_FALSE(b);
    // The key filter lowercases and drops spaces, "Ñ" and "-", while keeping digits and "&": "Ana
    // Ñu&7-x" becomes "anau&7x".
    EXPECT_EQ(keyfilter::apply(claveKey, "Ana Ñu&7-x"), "anau&7x");
}

TEST_F(UserAdminTest, RefusalsWriteNothing) {
    // No flag set, an empty name and an empty password are each refused with a "Travesa Seguridad"
    // warning, and no user row is written.
    EXPECT_EQ(add("ana", "pw", Permisos{}), Added::NoPermission);
    EXPECT_EQ(add("", "pw", only({Permiso::clientes})), Added::Incomplete);
    EXPECT_EQ(add("ana", "", only({Permiso::clientes})), Added::Incomplete);
    ASSERT_EQ(prompter.shown.size(), 3u);
    EXPECT_EQ(prompter.shown[0].text, "Debe seleccionar por lo menos un permiso.");
    for (const Shown& s : prompter.shown) {
        EXPECT_EQ(s.caption, "Travesa Seguridad");
        EXPECT_EQ(s.icon, MsgIcon::Warning);
    }
    EXPECT_FALSE(data->hasUsers());
}

TEST_F(UserAdminTest, AddedUserLogsInWithItsFlagsAndThePasswordIsNowhereInTheClear) {
    ASSERT_EQ(add("ana", "secreto", only({Permiso::clientes, Permiso::importar})), Added::Added);
    ASSERT_EQ(prompter.shown.size(), 1u);
    // The key is the user name, "#", then one star per password character: seven for "secreto".
    EXPECT_EQ(prompter.shown[0].text, "Su clave de Acceso es:ana#*******");
    // No stored cell contains the password text.
    for (const auto& row : rows(data->pass))
        for (const std::string& cell : row) EXPECT_EQ(cell.find("secreto"), std::string::npos);
    // User names are listed in upper case.
    EXPECT_EQ(listUsers(*data), std::vector<std::string>{"ANA"});

    data->login("ana#secreto");
    EXPECT_TRUE(data->sesionActiva);
    EXPECT_TRUE(data->permiso(Permiso::clientes));
    EXPECT_TRUE(data->permiso(Permiso::importar));
    EXPECT_FALSE(data->permiso(Permiso::usuarios));
    EXPECT_EQ(data->tipoUsuario, UsuarioNormal);
    auto flags = loadFlags(*data, "ANA");
    ASSERT_TRUE(flags);
    EXPECT_EQ(*flags, only({Permiso::clientes, Permiso::importar}));
}

TEST_F(UserAdminTest, DuplicateInAnyCaseIsSilent) {
    ASSERT_EQ(add("ana", "uno", only({Permiso::clientes})), Added::Added);
    prompter.shown.clear();
    // Names are compared without case, so "ANA" is a duplicate. The result is Exists, with no
    // message, and the table still holds one row.
    EXPECT_EQ(add("ANA", "dos", preset(Administrador)), Added::Exists);
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_EQ(rows(data->pass).size(), 1u);
}

TEST_F(UserAdminTest, DeletingTheLastUserOpensEveryAction) {
    add("ana", "uno", only({Permiso::clientes}));
    add("luis", "dos", only({Permiso::clientes}));
    // While users exist and nobody is logged in, the usuarios action is closed. Removing an
    // unknown name returns false, and removing the last user opens every action.
    EXPECT_FALSE(data->allowed(Permiso::usuarios));
    EXPECT_FALSE(removeUser(*data, "PEDRO"));
    EXPECT_TRUE(removeUser(*data, "LUIS"));
    EXPECT_EQ(listUsers(*data), std::vector<std::string>{"ANA"});
    EXPECT_TRUE(removeUser(*data, "ANA"));
    EXPECT_FALSE(data->hasUsers());
    EXPECT_TRUE(data->allowed(Permiso::usuarios));
}

}  // namespace
