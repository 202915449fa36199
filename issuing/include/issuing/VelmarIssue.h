#pragma once
// The SQL Server road's part of an issue: its CFDI text from the loaded
// sale, its addenda and its registration rows, handed to the shared pipeline.
#include <string>

#include "issuing/Pipeline.h"
#include "issuing/VelmarSale.h"

namespace travesa {

// The request for the loaded sale, its office and chosen series. The sale
// must outlive the run.
IssueRequest velmarIssueRequest(const VelmarSale& sale, const std::string& personalizacion);

}  // namespace travesa
