#pragma once
// The mail account lives with the company data (the mail form reads it too);
// the shell's settings use it under their own names.
#include "company/MailAccount.h"

namespace travesa::shell {
using travesa::MailAccount;
using travesa::MailProvider;
using travesa::mailProviders;
using travesa::readMailAccount;
using travesa::saveMailAccount;
}  // namespace travesa::shell
