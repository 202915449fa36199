#include "CatalogueForms.h"

#include "FormRegistry.h"
#include "TForm11.h"
#include "TForm17.h"
#include "TForm19.h"
#include "TForm21.h"
#include "TForm27.h"

namespace travesa::shell {

void registerCatalogueForms() {
    registerFormOpener("TForm21", [] { GlobalForm<TForm21>::open(); });
    registerFormOpener("TForm17", [] { GlobalForm<TForm17>::open(); });
    registerFormOpener("TForm19", [] { GlobalForm<TForm19>::open(); });
    registerFormOpener("TForm27", [] { GlobalForm<TForm27>::open(); });
}

void releaseCatalogueForms() {
    GlobalForm<TForm21>::release();
    GlobalForm<TForm17>::release();
    GlobalForm<TForm19>::release();
    GlobalForm<TForm11>::release();
    GlobalForm<TForm27>::release();
}

void createStampCreditForm() { GlobalForm<TForm11>::createKept(); }

}  // namespace travesa::shell
