#pragma once
// "Exportar Archivos": writes the product or customer catalogue to a
// delimited text file.
#include "CatalogueFileForm.h"

namespace travesa::shell {

class TForm19 : public CatalogueFileForm {
    Q_OBJECT
public:
    TForm19();

public slots:
    void Action1Execute();  // "Articulos"
    void Action2Execute();  // "Clientes"
};

}  // namespace travesa::shell
