#pragma once
// The main bar's actions: what each one opens and which permission flag
// guards it, the road "Crear Velmar" takes, and the bar's own small jobs.
#include <optional>
#include <string>
#include <vector>

#include "company/Users.h"

namespace travesa {
class TData;
}

namespace travesa::shell {

enum class ActionKind {
    OpenForm,       // opens `form` (behind the gate of `guard`, when it has one)
    Invoicing,      // "Crear Velmar": one of the two invoicing forms
    Exit,           // starts the exit timer
    Minimize,
    Support,        // the support page
    ToggleView,     // "Vista tradicional"
    Logout,
};

struct ActionDef {
    const char* name;      // "Action1"
    const char* caption;   // with "&" before the access letter
    ActionKind kind;
    std::optional<Permiso> guard;
    const char* form;      // the form class it opens, for OpenForm
};

// Every action of the main bar.
const std::vector<ActionDef>& mainActions();
const ActionDef* findAction(const std::string& name);

// The menus of the bar, in order, with their actions' names.
struct MenuDef {
    const char* title;
    std::vector<const char*> actions;
    bool direct = false;  // the title itself carries the one action ("?", "Salir")
};
const std::vector<MenuDef>& mainMenus();

inline constexpr const char* kClosingSuffix = " -- Cerrando... Espere mientras se liberan recursos";
inline constexpr int kBarHeight = 113;

// The two invoicing forms.
inline constexpr const char* kFormVelmar = "TVelmar";            // SQL Server road
inline constexpr const char* kFormKorvi = "TFacturacionKORVI";   // SAE 3.0 road

// True when the company's ERP settings select SAE 3.0 (`conn` of section
// "SAE3.0" of db/<key>ODBC.ini; false when the file is missing).
bool usaSae30(const std::string& claveEmpresa);

// The form "Crear Velmar" opens, or nullopt when it opens nothing: both roads
// open only while the user table is empty or for a logged-in user whose
// `factvelmar` flag is set, and never ask for the access key.
std::optional<std::string> invoicingForm(TData& data);

// Gives the memory the allocator holds free back to the system.
void liberaMemoria();

}  // namespace travesa::shell
