#pragma once
// The offices of the open company as the forms list them: every alias in
// the order stored, and the one a list selects first.
#include <string>
#include <vector>

namespace travesa {

class TData;

std::vector<std::string> sucursalAliases(TData& data);

// The index of "MATRIZ" when present, else 0; -1 for no offices.
int sucursalInicial(const std::vector<std::string>& aliases);

}  // namespace travesa
