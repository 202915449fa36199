#include "CatalogueForms.h"

#include "FormRegistry.h"
#include "TForm21.h"

namespace travesa::shell {

void registerCatalogueForms() {
    registerFormOpener("TForm21", [] { GlobalForm<TForm21>::open(); });
}

void releaseCatalogueForms() {
    GlobalForm<TForm21>::release();
}

}  // namespace travesa::shell
