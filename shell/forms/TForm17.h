#pragma once
// "Importar Archivos": loads the product or customer catalogue from a
// delimited text file.
#include "CatalogueFileForm.h"

namespace travesa::shell {

class TForm17 : public CatalogueFileForm {
    Q_OBJECT
public:
    TForm17();

public slots:
    void Action2Execute();  // "Articulos"
    void Action1Execute();  // "Clientes"
};

}  // namespace travesa::shell
