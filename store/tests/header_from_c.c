/* The public header must serve C callers too: this file is compiled as C. */
#include "kestrom.h"

#include <stddef.h>

/* Sizes and the offset of the last field of each record, as C sees them. */
size_t kestromLayoutSeenFromC(int which) {
    switch (which) {
        case 0: return sizeof(TComprobante);
        case 1: return offsetof(TComprobante, uuid);
        case 2: return sizeof(TComprobantePadre);
        case 3: return offsetof(TComprobantePadre, uuid);
        case 4: return sizeof(TComprobanteParcialidad);
        case 5: return offsetof(TComprobanteParcialidad, totalParcialidad);
        case 6: return offsetof(TComprobanteParcialidadList, items);
        default: return 0;
    }
}

/* A C call through the header: nothing stored in a folder without files. */
int kestromCountFromC(const char* appPath) {
    TComprobanteParcialidadList* list = getComprobantesParcialidadByPadre("", appPath, "x");
    int count = list ? list->count : -1;
    freeComprobanteParcialidadList(list);
    return count;
}
