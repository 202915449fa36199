/*
 * Keeps one mail account as the newest row (highest rowid) of a given table and lists known mail
 * providers with their server and port; older rows are neither read nor changed.
 */
#include "company/MailAccount.h"

#include "company/CompanySchema.h"
#include "company/Data.h"
#include "core/Database.h"

namespace travesa {

MailAccount readMailAccount(Database& db, const TableRef& table) {
    MailAccount account;
    Statement st = db.prepare("SELECT host, puerto, usuario FROM " + table.quoted() +
                              " ORDER BY rowid DESC LIMIT 1");
    // An empty table yields a default-built account.
    if (st.step()) account = {st.text(0), st.text(1), st.text(2)};
    return account;
}

void saveMailAccount(Database& db, const TableRef& table, const MailAccount& account) {
    const Row row{{"host", account.host}, {"puerto", account.puerto}, {"usuario", account.usuario}};
    checkRow(*table.def, row, false);
    Transaction tx(db, Transaction::Immediate);
    db.exec("UPDATE " + table.quoted() + " SET host = ?, puerto = ?, usuario = ? WHERE rowid = "
            "(SELECT max(rowid) FROM " + table.quoted() + ")",
            {account.host, account.puerto, account.usuario});
    // changes() is 0 only when the table has no row to update, so the account is inserted just
    // then and later saves rewrite that row instead of adding more.
    if (db.changes() == 0) insertRow(db, *table.def, table.name, row);
    tx.commit();
}

const std::vector<MailProvider>& mailProviders() {
    static const std::vector<MailProvider> list = {
        {"gmail.com", "smtp.gmail.com", "465"},
        {"yahoo.com", "smtp.mail.yahoo.com", "465"},
        {"outlook.com", "smtp-mail.outlook.com", "587"},
        {"otro", "", ""},
    };
    return list;
}

}  // namespace travesa
