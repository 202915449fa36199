#include "shell/MainActions.h"

#include <malloc.h>

#include "company/Data.h"
#include "core/IniFile.h"
#include "core/ProgramFolder.h"

namespace travesa::shell {

const std::vector<ActionDef>& mainActions() {
    using K = ActionKind;
    using P = Permiso;
    static const std::vector<ActionDef> list = {
        {"Action1", "&Sucursal - Matriz", K::OpenForm, P::Matriz, "TForm4"},
        {"Action2", "&Divisas", K::OpenForm, P::divisas, "TForm5"},
        {"Action5", "Explorador CFDI", K::OpenForm, std::nullopt, "TForm2"},
        {"Action6", "&Calendario", K::OpenForm, std::nullopt, "TForm3"},
        {"Action8", "&Reporte Mensual", K::OpenForm, P::reportesat, "TForm7"},
        {"Action9", "?", K::OpenForm, std::nullopt, "TAboutMe_QXV"},
        {"Action10", "&Salir", K::Exit, std::nullopt, nullptr},
        {"Action11", "&Personalizar Plantilla", K::OpenForm, P::cxc, "TForm12"},
        {"Action13", "Minimizar", K::Minimize, std::nullopt, nullptr},
        {"Action14", "Salir", K::Exit, std::nullopt, nullptr},
        {"Action15", "Soporte", K::Support, std::nullopt, nullptr},
        {"Action17", "&Importar archivos", K::OpenForm, P::importar, "TForm17"},
        {"Action18", "E&xportar archivos", K::OpenForm, P::exportar, "TForm19"},
        {"Action19", "&Vista tradicional", K::ToggleView, std::nullopt, nullptr},
        {"Action20", "S&eries y Folios", K::OpenForm, P::folios, "TForm10"},
        {"Action21", "&Clientes", K::OpenForm, P::clientes, "TForm21"},
        {"Action26", "Enviar por e-mail", K::OpenForm, P::buzon, "TCorreoConfiguracion"},
        {"Action27", "Soporte", K::Support, std::nullopt, nullptr},
        {"Action30", "R&eporte ERP", K::OpenForm, P::reporteerp, "TForm29"},
        {"Action31", "&Velmar ODBC", K::OpenForm, P::velmar, "TKORVIVelmar"},
        {"Action32", "Cr&ear Velmar", K::Invoicing, P::factvelmar, nullptr},
        {"Action33", "&Avanzadas", K::OpenForm, P::avanzadas, "TForm35"},
        {"Action34", "&CFD Viewer", K::OpenForm, P::visor, "TForm37"},
        {"Action35", "&MiniPrinters", K::OpenForm, P::printers, "TForm26"},
        {"Action36", "&Usuarios", K::OpenForm, P::usuarios, "TForm27"},
        {"Action37", "Logout", K::Logout, std::nullopt, nullptr},
        {"Action38", "Velmar &TXT", K::OpenForm, P::velmar, "TVelmarTXTForma"},
    };
    return list;
}

const ActionDef* findAction(const std::string& name) {
    for (const ActionDef& a : mainActions())
        if (name == a.name) return &a;
    return nullptr;
}

const std::vector<MenuDef>& mainMenus() {
    static const std::vector<MenuDef> menus = {
        {"&CFDI", {"Action32"}},
        {"&Reportes", {"Action8", "Action30"}},
        {"&Ver", {"Action5", "Action6", "Action19"}},
        {"C&onfiguración",
         {"Action1", "Action20", "Action21", "Action11", "Action36", "Action17", "Action18",
          "Action31", "Action38", "Action35", "Action2", "Action33", "Action26"}},
        {"V&isor", {"Action34"}},
        {"?", {"Action9"}, true},
        {"&Salir", {"Action10"}, true},
    };
    return menus;
}

bool usaSae30(const std::string& claveEmpresa) {
    if (!isPlainSegment(claveEmpresa)) return false;
    return IniFile(programFolder() / "db" / (claveEmpresa + "ODBC.ini")).readBool("SAE3.0", "conn", false);
}

std::optional<std::string> invoicingForm(TData& data) {
    if (!data.allowed(Permiso::factvelmar)) return std::nullopt;
    return std::string(usaSae30(data.claveEmpresa) ? kFormKorvi : kFormVelmar);
}

void liberaMemoria() { malloc_trim(0); }

}  // namespace travesa::shell
