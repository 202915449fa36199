/*
 * Hands out one process-wide DescripcionAdicional, built on first use.
 */
#include "company/DescripcionAdicional.h"

namespace travesa {

DescripcionAdicional& descripcionAdicional() {
    static DescripcionAdicional holder;
    return holder;
}

}  // namespace travesa
