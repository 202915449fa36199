#pragma once
// The program's one data module: created by the company chooser when the
// person enters a company, alive until the program ends.
namespace travesa {
class TData;
class Prompter;
}  // namespace travesa

namespace travesa::shell {

// The data module, created (with the default prompter and clock) when it
// does not exist yet; travesa::Data points at it.
TData& createDataModule();
// Releases the data module at the end of the program (and between tests).
void releaseDataModule();

}  // namespace travesa::shell
