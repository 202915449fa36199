#pragma once
// The customer catalogue (the shared table dbclientes): the thirteen edits of
// its form with their columns, placeholders, widths and key filters, the
// rules on entering and leaving an edit, the check before saving, and the
// table work: prefix search, load, save (one row per RFC) and delete.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/Data.h"
#include "core/Prompter.h"
#include "shell/Offices.h"

namespace travesa::shell::clientes {

// The edits in column order of the table.
enum Field : int { razon, rfc, direccion, noe, noi, colonia, cp, loc, mun, edo, pais, tel, mail };
inline constexpr int kFieldCount = 13;
using Values = std::array<std::string, kFieldCount>;

struct EditDef {
    const char* edit;     // the form's edit ("Edit1")
    const char* label;    // its label ("Label1")
    const char* caption;  // the label's caption
    const char* column;   // the column of dbclientes
    const char* initial;  // the text the form starts with
    int maxLength;        // characters; the column's width where the form has no own limit
    keyfilter::Filter filter;
};
const std::array<EditDef, kFieldCount>& edits();

// The text shown when nothing applies to an address part, phone or e-mail.
inline constexpr const char* kNoAplica = "N/A";
inline constexpr const char* kPaisInicial = "MEXICO";

// Key filters of the name and RFC edits (the others reuse the offices' rules
// where they are the same).
std::optional<char32_t> nombreKey(char32_t c);
std::optional<char32_t> rfcKey(char32_t c);

// Entering any edit but the name empties it.
bool emptiesOnEnter(Field f);
// The text an edit shows after it is left with `text`.
std::string textOnLeave(Field f, const std::string& text);

// Which labels turn red on "Guardar"; any of them stops the save.
struct Refused {
    bool nombre = false, rfc = false, pais = false;
    bool any() const { return nombre || rfc || pais; }
};
Refused validate(const Values& v);
// Empty address parts, phone and e-mail become "N/A"; a postal code "0"
// becomes empty.
void fillPlaceholders(Values& v);

// The edits after "Guardar" answered with Yes, after "Eliminar" (from the
// current values) and after "Limpiar".
Values afterSaveAnother();
Values afterDelete(const Values& current);
Values afterClear();
Values initialValues();

// Enter in the RFC edit looks the customer up from this many characters on.
inline constexpr int kRfcLookupLength = 12;

class CustomerCatalogue {
public:
    CustomerCatalogue(TData& data, Prompter& prompter);

    // Stored names (RFCs) beginning with `prefix`, typed "%" and "_" taken
    // literally, in table order.
    std::vector<std::string> searchNames(std::string_view prefix);
    std::vector<std::string> searchRfcs(std::string_view prefix);

    // The first row whose name (RFC) equals the text ignoring case.
    std::optional<Values> loadByName(std::string_view name);
    std::optional<Values> loadByRfc(std::string_view rfc);

    enum class Saved { Refused, Failed, Written };
    struct SaveResult {
        Saved saved;
        Refused labels;
    };
    // Validates, fills the placeholders into `v` either way, then inserts the
    // customer or overwrites the row of its RFC. A table error is shown with
    // the caption TituloSistema + " Clientes" and gives Failed.
    SaveResult save(Values& v);

    // Deletes the first row of the RFC; false when there is none.
    bool remove(std::string_view rfc);

private:
    std::vector<std::string> search(const char* column, std::string_view prefix);
    std::optional<Values> load(const char* column, std::string_view value);

    TData& data_;
    Prompter& prompter_;
};

}  // namespace travesa::shell::clientes
