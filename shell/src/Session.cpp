#include "shell/Session.h"

#include <memory>

#include "company/Data.h"

namespace travesa::shell {

namespace {
std::unique_ptr<TData>& holder() {
    static std::unique_ptr<TData> data;
    return data;
}
}  // namespace

TData& createDataModule() {
    if (!holder()) {
        holder() = std::make_unique<TData>();
        Data = holder().get();
    }
    return *holder();
}

void releaseDataModule() {
    Data = nullptr;
    holder().reset();
}

}  // namespace travesa::shell
