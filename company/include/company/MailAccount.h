#pragma once
// The outgoing mail account in the table dbMail, shared by every company:
// host, port and user of the last row, the row the mail form reads. The mail
// password is never stored: it is typed at each send.
#include <string>
#include <vector>

namespace travesa {
class Database;
struct TableRef;
}  // namespace travesa

namespace travesa {

struct MailAccount {
    std::string host, puerto, usuario;
};

// The last row's values; all empty when the table is empty.
MailAccount readMailAccount(Database& db, const TableRef& table);

// Writes the three values into the last row, inserting one when the table is
// empty; the row's other fields are left as they are. A value wider than its
// field throws FieldError and changes nothing.
void saveMailAccount(Database& db, const TableRef& table, const MailAccount& account);

// The mail servers offered in "Servidor de Correo": a few public providers
// and "otro", which empties host and port.
struct MailProvider {
    std::string entry;  // the list entry: the provider's mail domain
    std::string host;   // its SMTP server
    std::string puerto;
};
const std::vector<MailProvider>& mailProviders();

}  // namespace travesa
