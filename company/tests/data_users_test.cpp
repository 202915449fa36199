// Users: the access key, the salted verifier, the upgrade of clear-text rows,
// the log-out and the permission gate.
#include "core/Constants.h"
#include "company/Users.h"
#include "data_fixture.h"

using namespace travesa;
using namespace travesa::test;

namespace {

// This is the caption of the invalid-key warning; the gate's own prompt uses the reverse order,
// "Seguridad " then the title.
const std::string kSeguridad = std::string(TituloSistema) + " Seguridad";

// Each test starts with a company open and every caption change recorded, so a test can assert
// exactly which captions were announced.
class UsersTest : public DataTest {
protected:
    std::unique_ptr<TData> data;
    std::vector<std::string> captions;

    void SetUp() override {
        DataTest::SetUp();
        data = std::make_unique<TData>(prompter, clock);
        ASSERT_TRUE(data->openEmpresa("AAA010101AAA"));
        data->onCaptionChange = [this](const std::string& c) { captions.push_back(c); };
    }

    // A user row; `pass` as stored (a verifier or, for an earlier version, clear text).
    void addUser(const std::string& name, const std::string& pass, int tipo,
                 std::initializer_list<Permiso> flags) {
        // The row always holds one column per permission in Permiso order: 1 for the listed flags
        // and 0 for the rest. pass is stored exactly as given.
        Row row = {{"usuario", name}, {"pass", pass}, {"tipo", int64_t{tipo}}};
        for (int i = 0; i < kPermisoCount; ++i) {
            bool on = false;
            for (Permiso p : flags) on = on || static_cast<int>(p) == i;
            row.push_back({permisoColumn(static_cast<Permiso>(i)), int64_t{on}});
        }
        insertRow(data->KORVIDB(), *data->pass.def, "dbpass", row);
    }

    std::string storedPass(const std::string& name) {
        Statement st = data->KORVIDB().prepare("SELECT pass FROM dbpass WHERE usuario = ?");
        st.bind(1, name);
        return st.step() ? st.text(0) : "<none>";
    }

    static std::string verifier(const std::string& pw) { return PasswordVerifier::make(pw, 1000); }
};

}  // namespace

// With no user rows, any key opens a Default session of type 0 with every permission, with no
// prompt and no caption change. The gate then opens each permission without asking.
TEST_F(UsersTest, EmptyUserTableOpensEverythingWithoutPrompt) {
    EXPECT_FALSE(data->hasUsers());
    data->login("cualquier#cosa");
    EXPECT_TRUE(data->sesionActiva);
    EXPECT_EQ(data->usuario, "Default");
    EXPECT_EQ(data->tipoUsuario, 0);
    for (bool f : data->permisos) EXPECT_TRUE(f);
    EXPECT_TRUE(captions.empty());
    EXPECT_TRUE(prompter.shown.empty());
    for (Permiso p : {Permiso::cancel, Permiso::usuarios, Permiso::factvelmar})
        EXPECT_TRUE(data->gate(p));
    EXPECT_TRUE(prompter.shown.empty());
}

// The key splits at the first "#". The name must match the stored name exactly, quote included,
// and the password is checked against its verifier. On success usuario is shown upper-cased, "ana"
// as "ANA".
TEST_F(UsersTest, AccessKeys) {
    addUser("ana", verifier("s3creto"), 2, {Permiso::folios, Permiso::usuarios});
    addUser("o'brien", verifier("pw"), 1, {Permiso::cancel});
    addUser("hash", verifier("a#b#c"), 1, {Permiso::visor});
    addUser("vacio", "", 1, {Permiso::visor});
    addUser("", "clave", 1, {Permiso::visor});  // reachable only through a key without "#"?
    ASSERT_TRUE(data->hasUsers());

    struct Case {
        const char* key;
        bool valid;
        const char* usuario;
        Permiso flag;  // a flag the user has, when valid
    };
    const Case cases[] = {
        {"ana#s3creto", true, "ANA", Permiso::folios},
        {"ana#S3creto", false, "", Permiso::folios},
        {"ANA#s3creto", false, "", Permiso::folios},      // the name matches exactly
        {"ana#s3creto#", false, "", Permiso::folios},     // "#" after the first is password
        {"hash#a#b#c", true, "HASH", Permiso::visor},
        {"o'brien#pw", true, "O'BRIEN", Permiso::cancel},
        {"x' OR '1'='1#pw", false, "", Permiso::cancel},
        {"ana' --#s3creto", false, "", Permiso::folios},
        {"vacio#", false, "", Permiso::visor},            // an empty password never opens
        {"clave", false, "", Permiso::visor},             // no "#": empty name, whole key password
        {"", false, "", Permiso::visor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        prompter.shown.clear();
        captions.clear();
        // Logging ana in first shows that a failed key also ends the running session: Default,
        // type -1, no flags, the Default caption and one warning.
        data->login("ana#s3creto");  // someone is logged in before each try
        prompter.shown.clear();
        captions.clear();
        data->login(c.key);
        EXPECT_EQ(data->sesionActiva, c.valid);
        if (c.valid) {
            EXPECT_EQ(data->usuario, c.usuario);
            EXPECT_TRUE(data->permiso(c.flag));
            // A valid key announces exactly one caption: the title, " -- " and the upper-cased
            // name.
            EXPECT_EQ(captions, std::vector<std::string>{std::string(TituloSistema) + " -- " + c.usuario});
            EXPECT_TRUE(prompter.shown.empty());
        } else {
            EXPECT_EQ(data->usuario, "Default");
            EXPECT_EQ(data->tipoUsuario, -1);
            for (bool f : data->permisos) EXPECT_FALSE(f);
            EXPECT_EQ(data->caption(), std::string(TituloSistema) + " -- Default");
            ASSERT_EQ(prompter.shown.size(), 1u);
            EXPECT_EQ(prompter.shown[0].caption, kSeguridad);
            EXPECT_EQ(prompter.shown[0].text, "Clave de Acceso no válida");
            EXPECT_EQ(prompter.shown[0].icon, MsgIcon::Warning);
        }
    }
    // None of the hostile names changed the table, which still has 27 columns and the five rows
    // added above.
    EXPECT_EQ(data->KORVIDB().columns("dbpass").size(), 27u);
    EXPECT_EQ(count(data->KORVIDB(), "dbpass"), 5);
}

// Type and flags are copied from the row; the 7 shows that any stored integer is taken as the
// type.
TEST_F(UsersTest, ValidLoginTakesFlagsAndType) {
    addUser("ana", verifier("pw"), 7, {Permiso::folios, Permiso::Matriz});
    data->login("ana#pw");
    EXPECT_EQ(data->tipoUsuario, 7);
    for (int i = 0; i < kPermisoCount; ++i) {
        auto p = static_cast<Permiso>(i);
        EXPECT_EQ(data->permiso(p), p == Permiso::folios || p == Permiso::Matriz) << permisoColumn(p);
    }
    // logout restores Default, type -1 and no flags, and announces the Default caption.
    data->logout();
    EXPECT_FALSE(data->sesionActiva);
    EXPECT_EQ(data->usuario, "Default");
    EXPECT_EQ(data->tipoUsuario, -1);
    for (bool f : data->permisos) EXPECT_FALSE(f);
    EXPECT_EQ(captions.back(), std::string(TituloSistema) + " -- Default");
}

// A pass that is not a verifier is compared as clear text. On a match it is replaced by a verifier
// that does not contain the password.
TEST_F(UsersTest, ClearTextRowIsUpgradedAtFirstLogin) {
    addUser("ana", "viejo", 1, {Permiso::visor});
    data->login("ana#viejo");
    ASSERT_TRUE(data->sesionActiva);
    const std::string stored = storedPass("ana");
    EXPECT_TRUE(PasswordVerifier::isVerifier(stored));
    EXPECT_EQ(stored.find("viejo"), std::string::npos);
    EXPECT_EQ(PasswordVerifier::check(stored, "viejo"), PasswordVerifier::Check::Match);

    data->logout();
    data->login("ana#viejo");  // now checked against the verifier
    EXPECT_TRUE(data->sesionActiva);
    // make draws a fresh salt each time, so an unchanged stored value proves that the login
    // against the verifier did not rewrite the row.
    EXPECT_EQ(storedPass("ana"), stored);

    // A wrong key does not rewrite anything.
    data->login("ana#otro");
    EXPECT_FALSE(data->sesionActiva);
    EXPECT_EQ(storedPass("ana"), stored);
}

// Two verifiers of one password differ by their random salt, and each fits kVerifierWidth. A
// changed last character still parses, so the result is NoMatch rather than NotAVerifier. The
// empty string, a plain password, a non-numeric second field and a "zz" third field are all
// NotAVerifier.
TEST_F(UsersTest, VerifierIsSaltedAndChecked) {
    const std::string a = PasswordVerifier::make("pw", 1000), b = PasswordVerifier::make("pw", 1000);
    EXPECT_NE(a, b);  // random salt
    EXPECT_LE(a.size(), static_cast<size_t>(kVerifierWidth));
    EXPECT_EQ(PasswordVerifier::check(a, "pw"), PasswordVerifier::Check::Match);
    EXPECT_EQ(PasswordVerifier::check(a, "pW"), PasswordVerifier::Check::NoMatch);
    std::string tampered = a;
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    EXPECT_EQ(PasswordVerifier::check(tampered, "pw"), PasswordVerifier::Check::NoMatch);
    for (const char* notOne : {"", "pw", "pbkdf2-sha256$x$00$00", "pbkdf2-sha256$10$zz$00"})
        EXPECT_EQ(PasswordVerifier::check(notOne, "pw"), PasswordVerifier::Check::NotAVerifier)
            << notOne;
    // An empty password makes a verifier that matches, so refusing empty passwords is left to
    // login.
    EXPECT_EQ(PasswordVerifier::check(PasswordVerifier::make(""), ""),
              PasswordVerifier::Check::Match);
}

// gate opens at once only when the flag is set. Otherwise it asks for a masked key, logs in with
// the answer and returns false, so the action waits for another call. allowed only checks and
// never asks.
TEST_F(UsersTest, GatePromptsMaskedUnlessTheFlagIsSet) {
    addUser("ana", verifier("pw"), 1, {Permiso::folios});
    // Nobody logged in: the gate asks, logs in with the answer, and the
    // action waits for the next invocation.
    prompter.inputs.push_back(std::string("ana#pw"));
    EXPECT_FALSE(data->gate(Permiso::folios));
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].kind, Shown::Kind::Input);
    EXPECT_EQ(prompter.shown[0].caption, "Seguridad " + std::string(TituloSistema));
    EXPECT_EQ(prompter.shown[0].text, "Introduzca su Clave de Acceso");
    EXPECT_TRUE(prompter.shown[0].masked);
    EXPECT_TRUE(data->sesionActiva);

    prompter.shown.clear();
    EXPECT_TRUE(data->gate(Permiso::folios));  // flag set: opens at once
    EXPECT_TRUE(data->allowed(Permiso::folios));
    EXPECT_FALSE(data->allowed(Permiso::factvelmar));  // the check alone never asks
    EXPECT_TRUE(prompter.shown.empty());

    // Flag not set: prompts; a wrong key logs the user out.
    prompter.inputs.push_back(std::string("ana#mal"));
    // usuarios is not among ana's flags, so the gate prompts again, and the wrong answer ends her
    // session.
    EXPECT_FALSE(data->gate(Permiso::usuarios));
    EXPECT_FALSE(data->sesionActiva);
    EXPECT_EQ(data->caption(), std::string(TituloSistema) + " -- Default");
    EXPECT_TRUE(prompter.showed("Clave de Acceso no válida"));

    // A cancelled prompt is an empty key: invalid.
    prompter.shown.clear();
    // No input is left in the queue, so the prompt ends without an answer, which is taken as an
    // empty key.
    EXPECT_FALSE(data->gate(Permiso::folios));
    EXPECT_FALSE(data->sesionActiva);
    EXPECT_TRUE(prompter.showed("Clave de Acceso no válida"));
}

// Text before the first "#" is the name, and the rest, further "#" included, is the password; with
// no "#" the name is empty. upperLatin also upper-cases é and ñ and leaves the quote as it is.
TEST(AccessKeySplit, FirstHashSeparates) {
    struct Case {
        const char *key, *user, *pw;
    };
    for (const auto& c : {Case{"ana#pw", "ana", "pw"}, Case{"ana#p#w", "ana", "p#w"},
                          Case{"anapw", "", "anapw"}, Case{"#pw", "", "pw"},
                          Case{"ana#", "ana", ""}}) {
        auto k = splitAccessKey(c.key);
        EXPECT_EQ(k.usuario, c.user) << c.key;
        EXPECT_EQ(k.password, c.pw) << c.key;
    }
    EXPECT_EQ(upperLatin("josé ñandú o'brien"), "JOSÉ ÑANDÚ O'BRIEN");
}
